/*
 * Answers settings from one process-wide cache of "Group/Key" texts. The first value() call fills
 * it through load(), which merges the built-in file, the one in the data folder and the user's
 * file in that order, so a later file wins for each key it defines. reload() only lowers the
 * loaded flag, and the next value() call then clears and refills the cache.
 */
#include "installsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

// Resource initialisation must sit outside any namespace.
static void initFoundationResources() { Q_INIT_RESOURCE(foundation); }

namespace quillet {

namespace {

QHash<QString, QString> &cache()
{
    static QHash<QString, QString> values;
    return values;
}

bool &loaded()
{
    static bool done = false;
    return done;
}

// A missing file is skipped without notice. A key present with an empty value still replaces the
// earlier one.
void merge(const QString &file)
{
    if (!QFileInfo::exists(file))
        return;
    QSettings s(file, QSettings::IniFormat);
    for (const QString &k : s.allKeys())
        cache().insert(k, s.value(k).toString());
}

void load()
{
    cache().clear();
    initFoundationResources();
    merge(QStringLiteral(":/quillet/install.ini"));
    // The data folder is found from the program's path, which Qt knows only once an application
    // object exists. Values asked for earlier are cached without this file until reload().
    if (QCoreApplication::instance())
        merge(InstallSettings::dataFolder() + QStringLiteral("install.ini"));
    // The variable takes the place of the user's configuration file: when it is set, that file is
    // not read, even if the named one does not exist.
    const QString user = qEnvironmentVariable("QUILLET_INSTALL_SETTINGS");
    if (!user.isEmpty()) {
        merge(user);
    } else {
        const QString cfg = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!cfg.isEmpty())
            merge(QDir(cfg).filePath(QStringLiteral("Quillet/install.ini")));
    }
    loaded() = true;
}

} // namespace

QString InstallSettings::value(const QString &key)
{
    if (!loaded())
        load();
    return cache().value(key);
}

// "0x1F" gives 31 and "010" gives 10, as only the 0x prefix changes the base. Missing, malformed
// or out-of-range text gives the fallback.
int InstallSettings::intValue(const QString &key, int fallback)
{
    bool ok = false;
    const QString v = value(key).trimmed();
    const int n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16)
                                                                           : v.toInt(&ok, 10);
    return ok ? n : fallback;
}

QString InstallSettings::dataFolder()
{
    const QString exe = QCoreApplication::applicationDirPath();
    // The build folder copies the files beside the programs; an installed
    // program finds them under the prefix.
    if (QFileInfo::exists(QDir(exe).filePath(QStringLiteral("install.ini"))))
        return exe + u'/';
    const QString shared = QDir::cleanPath(exe + QStringLiteral("/../share/quillet"));
    if (QFileInfo(shared).isDir())
        return shared + u'/';
    return exe + u'/';
}

void InstallSettings::reload() { loaded() = false; }

// The lookup is case-sensitive and the name is upper-cased first, so the keys under
// ClientLibraries must be written in capitals.
QString InstallSettings::clientLibraryFile(const QString &libraryName)
{
    const QString mapped = value(QStringLiteral("ClientLibraries/") + libraryName.toUpper());
    return mapped.isEmpty() ? libraryName : mapped;
}

} // namespace quillet
