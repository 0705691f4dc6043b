#pragma once
// Installation settings: endpoints, accounts, keys and library names that
// ship with the program. Defaults come from the install.ini built into the
// program; an install.ini beside the program file overrides them, and the
// user's own file (QUILLET_INSTALL_SETTINGS, or install.ini in the user's
// configuration folder for Quillet) overrides both, key by key.

#include <QString>
#include <QStringList>

namespace quillet {

class InstallSettings {
public:
    // The value of "Group/Key", or an empty text when no file defines it.
    static QString value(const QString &key);
    static int intValue(const QString &key, int fallback = 0);
    // The folder of the program's read-only files (pictures, help pages,
    // default installation settings), with a trailing "/": beside the program
    // when it runs from the build folder, share/quillet/ under the install
    // prefix when installed.
    static QString dataFolder();
    // Forgets the cached values (tests that point QUILLET_INSTALL_SETTINGS elsewhere).
    static void reload();

    // Frequently used values.
    static QString defaultAdminPassword() { return value(QStringLiteral("Admin/DefaultPassword")); }
    static QString cipherBaseKey() { return value(QStringLiteral("Cipher/BaseKey")); }
    static QString cipherProfileKey() { return value(QStringLiteral("Cipher/ProfileKey")); }
    // The client library file for a name the profiles use ("FBCLIENT.DLL",
    // "GDS32.DLL", letter case ignored); other names are returned unchanged.
    static QString clientLibraryFile(const QString &libraryName);
};

} // namespace quillet
