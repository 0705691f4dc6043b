#pragma once
// Project folders, connection profiles and the settings a profile turns into
// when connecting: the pieces of the main window that need no window.
//
// A project folder P holds the connection list "P/Conexoes da pasta.ConexFolders"
// and one folder per connection N with its profile "P/N/N.ConfigConex".

#include "inimanager.h"
#include "security.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillet {

namespace db {
class DatabaseConnection;
}

namespace profiles {

inline constexpr char16_t kSeparator = u'/';

// The connection list of a project folder.
QString folderListFileName();    // "Conexoes da pasta"
QString folderListExtension();   // ".ConexFolders"
QString folderListSection();     // "Conections folders"
QString folderListDescription(); // "Pastas de projetos"
// The profile file of a connection.
QString profileExtension();      // ".ConfigConex"
QString profileDescription();    // "Configuração de conexão"

// The nine profile keys in the order they are written and read.
enum ProfileKey { TipoBD, TipoConex, Porta, User, Password, Role, Dialect, Host, BD, ProfileKeyCount };
const QStringList &profileKeyNames();

// The folder with a trailing separator.
QString withSeparator(const QString &folder);
// Why a connection name cannot name its folder and profile file: a "/" or
// a NUL, "." or "..", or too long for the file system (with the profile's
// extension). Empty when the name is fine; an empty name is fine (the
// profile then lives in the project folder itself).
QString connectionNameProblem(const QString &name);
// The same for a file name typed in a window (no folder part), which gets
// the extension when saved.
QString fileNameProblem(const QString &name, const QString &extension = QString());

// Project folder + "/" + connection name (no trailing separator).
QString connectionFolder(const QString &projectFolder, const QString &name);

// The stored form of a profile password (enciphered with the profile key of
// the installation settings); an empty password stays empty.
QString encipherPassword(const QString &plain);
// Raises EConvertError for a stored text that is not a cipher text.
QString decipherPassword(const QString &stored);

// Opens the connection list store of a project folder (read when the file exists).
std::unique_ptr<TIniManager> openFolderList(const QString &projectFolder);
// A profile holds an enciphered password: its file is kept 0600 and the
// connection folder that holds it 0700 (a profile without a name lies in the
// project folder, which is left as the user has it). False when the folder
// could not be restricted.
bool restrictConnectionFolder(const QString &projectFolder, const QString &name);
// Opens the profile store of a connection, creating the connection folder
// with every missing level first (0700). The store saves owner-only.
std::unique_ptr<TIniManager> openProfile(const QString &projectFolder, const QString &name);

// Whether the last ReadKey found the key: the store keeps a found key as
// p_Key, a missing key comes back as a free-standing default.
bool lastReadFound(const TIniManager &store, const TIniKeyPtr &key);

// Reads the profile keys in order and hands each present one, trimmed, to
// apply ("Password" deciphered first). A password that cannot be deciphered
// raises and the keys after it are not read.
void readProfile(TIniManager &store, const QString &name,
                 const std::function<void(ProfileKey, const QString &)> &apply);
// Writes the nine values (plain password) into the section of the name and
// saves the file (0600, its connection folder tightened to 0700). Keys the
// file holds beyond the nine stay. False when the file could not be written:
// the failure is logged and the old file is left as it was.
[[nodiscard]] bool writeProfile(TIniManager &store, const QString &name, const QStringList &values);

// The connection names of a list store, trimmed, in order.
QStringList readFolderNames(TIniManager &store);
// The last connection, trimmed; false when the key is absent.
bool readLastConnection(TIniManager &store, QString &name);
// False when the file was not written (the store's SaveError() tells why).
[[nodiscard]] bool writeFolderList(TIniManager &store, const QStringList &names, const QString &last);

// Index of the first item equal to text without regard to ASCII letter case, or -1.
int indexOfName(const QStringList &items, const QString &text);

// ---------------------------------------------------------------- connecting

// The fields of the shown profile at the moment of use.
struct ConnectionInputs {
    QString kind = QStringLiteral("Firebird"); // "Firebird" / "Interbase", compared exactly
    QString type = QStringLiteral("Local");    // "Local" / "Remota", compared exactly
    QString host = QStringLiteral("localhost");
    QString port = QStringLiteral("3050");
    QString path;
    QString user = QStringLiteral("sysdba");
    QString password;
    QString role;
    QString dialect = QStringLiteral("3");
    bool forceLocalhost = false;
};

// How both database connections and the security service reach the database.
struct AccessForm {
    QString databaseName;
    QString securityHost;
    db::SecurityProtocol protocol = db::proTCPIP;
    bool tcp = true; // true: UIBDB1 is the connection in use, false: UIBDBLocal
};
AccessForm accessForm(const ConnectionInputs &in);

// Client libraries of the database kind. driverLibrary is what the query
// connection's driver library becomes (current when unchanged).
struct ClientLibraries {
    QString client;
    QString driverLibrary;
    QString vendor;
};
// workingFolder: where a "dbxfb.dll" is looked for; panelDriverLibrary: the
// control panel's field for it.
ClientLibraries clientLibraries(const QString &kind, const QString &currentDriverLibrary,
                                const QString &panelDriverLibrary, const QString &workingFolder);

// Driver settings of the query connection for an attempt (0, 1, 2);
// applies is false for a kind that is neither "Firebird" nor "Interbase".
// Values that stay unchanged are given as the current ones.
struct QueryDriverSettings {
    bool applies = false;
    QString driverName;
    QString connectionName;
    QString driverEntry;
};
QueryDriverSettings queryDriverSettings(const QString &kind, int attempt, const QString &currentDriverName);

// Gives a connection of a window's own the database connection's settings
// for these fields, through the client library named; its text travels as UTF8.
void configureAttachment(const ConnectionInputs &in, const QString &clientLibrary, db::DatabaseConnection &connection);

// The parameter lines of the query connection (password in clear: they go to
// the connection only and are never logged).
QStringList queryParamLines(const ConnectionInputs &in);

} // namespace profiles
} // namespace quillet
