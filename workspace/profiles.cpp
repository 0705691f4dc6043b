/*
 * Stores connection profiles and a project's folder list through TIniManager, and turns the
 * connection inputs into the settings the database layers take. A profile is opened with
 * openProfile, then passed to readProfile or writeProfile, which encipher and decipher the
 * password on the way. The connecting half builds on databaseForm, so the attachment and the query
 * driver's parameters name the database in the same way.
 */
#include "profiles.h"

#include "cipher.h"
#include "connection.h"
#include "filesave.h"
#include "installsettings.h"
#include "textroutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillet::profiles {

namespace {
const QString kNone = QStringLiteral("None");
const QString kSep = QStringLiteral("/");
} // namespace

// These texts name files and sections on disk. Changing a spelling, odd ones included, would leave
// what is already saved unfound.
QString folderListFileName() { return QStringLiteral("Conexoes da pasta"); }
QString folderListExtension() { return QStringLiteral(".ConexFolders"); }
QString folderListSection() { return QStringLiteral("Conections folders"); }
QString folderListDescription() { return QStringLiteral("Pastas de projetos"); }
QString profileExtension() { return QStringLiteral(".ConfigConex"); }
QString profileDescription() { return QStringLiteral("Configuração de conexão"); }

// The order is part of the contract: readProfile and writeProfile use a ProfileKey as the index
// into this list, so a key added or moved here must change in the enum too.
const QStringList &profileKeyNames()
{
    static const QStringList names = {
        QStringLiteral("TipoBD"), QStringLiteral("TipoConex"), QStringLiteral("Porta"),
        QStringLiteral("User"),   QStringLiteral("Password"),  QStringLiteral("Role"),
        QStringLiteral("Dialect"), QStringLiteral("Host"),     QStringLiteral("BD")};
    return names;
}

QString withSeparator(const QString &folder) { return FixTrailing(folder, kSep, true); }

// Answers with the message to show, or an empty string when the name will do. The extension counts
// towards the limit: ".ConfigConex" takes 12 bytes, which leaves 243 for the name. In UTF-8 "ç"
// takes two bytes, so 122 of them (244 + 12 = 256) are already too long.
QString fileNameProblem(const QString &name, const QString &extension)
{
    if (name.contains(u'/') || name.contains(QChar(0)))
        return QStringLiteral("O nome \"%1\" não pode conter \"/\".").arg(name);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("O nome \"%1\" não pode ser usado como nome de arquivo.").arg(name);
    // File systems count bytes; 255 is the common limit of one name.
    if (QFile::encodeName(name + extension).size() > 255)
        return QStringLiteral("O nome é longo demais para um nome de arquivo (%1 caracteres).").arg(name.size());
    return QString();
}

// An empty name is accepted, because such a profile lies directly in the project folder.
QString connectionNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // The profile file carries the name and its extension.
    const QString problem = fileNameProblem(name, profileExtension());
    return problem.isEmpty() ? problem : QStringLiteral("Nome de conexão inválido. ") + problem;
}

QString connectionFolder(const QString &projectFolder, const QString &name)
{
    return withSeparator(projectFolder) + name;
}

// An empty password is stored as empty, not as enciphered text, and decipherPassword mirrors this.
// Both must use the same key, or stored passwords no longer read back.
QString encipherPassword(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    return CipherText(QStringLiteral("C"), plain, InstallSettings::cipherProfileKey());
}

QString decipherPassword(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    return CipherText(QStringLiteral("D"), stored, InstallSettings::cipherProfileKey());
}

std::unique_ptr<TIniManager> openFolderList(const QString &projectFolder)
{
    return std::make_unique<TIniManager>(withSeparator(projectFolder), folderListFileName(),
                                         folderListExtension());
}

bool restrictConnectionFolder(const QString &projectFolder, const QString &name)
{
    // Without a name the profile lies in the project folder itself, a folder
    // the user picked and may share: only the file is restricted then.
    if (name.isEmpty())
        return true;
    return makeOwnerOnlyFolder(connectionFolder(projectFolder, name));
}

// Opening has an effect on disk even when the caller only means to read: a missing folder is
// created. Only a folder created here is restricted at this point; one that already exists is left
// until writeProfile.
std::unique_ptr<TIniManager> openProfile(const QString &projectFolder, const QString &name)
{
    const QString folder = connectionFolder(projectFolder, name);
    if (!QFileInfo(folder).isDir()) {
        ForceFolders(folder, kSep);
        restrictConnectionFolder(projectFolder, name);
    }
    auto store = std::make_unique<TIniManager>(withSeparator(folder), name, profileExtension());
    store->setOwnerOnly(true);
    return store;
}

// Compares with the store's current key, so ask right after ReadKey, before another read on the
// same store.
bool lastReadFound(const TIniManager &store, const TIniKeyPtr &key)
{
    return key && store.p_Key() == key;
}

void readProfile(TIniManager &store, const QString &name,
                 const std::function<void(ProfileKey, const QString &)> &apply)
{
    const QStringList &keys = profileKeyNames();
    for (int i = 0; i < ProfileKeyCount; ++i) {
        const TIniKeyPtr key = store.ReadKey(name, keys[i], kNone, QString(), ktString);
        // A key that was not found never reaches apply, so the caller's present value for it stays
        // as it is.
        if (!lastReadFound(store, key))
            continue;
        QString value = key->AsString().trimmed();
        if (i == Password)
            value = decipherPassword(value);
        apply(ProfileKey(i), value);
    }
}

// values follows the ProfileKey order, with the password in plain text. A list that is too short
// is no error: value(i) gives an empty string for each missing entry, and that is written.
bool writeProfile(TIniManager &store, const QString &name, const QStringList &values)
{
    const QStringList &keys = profileKeyNames();
    for (int i = 0; i < ProfileKeyCount; ++i) {
        const QString value = i == Password ? encipherPassword(values.value(i)) : values.value(i);
        store.WriteKey(name, keys[i], value, ktString, kNone);
    }
    // A folder made before profiles were kept private is tightened now.
    if (!name.isEmpty() && QFileInfo(store.p_Path()).isDir())
        makeOwnerOnlyFolder(store.p_Path());
    // Repeated here for a store that did not come from openProfile; it has to precede Save.
    store.setOwnerOnly(true);
    return store.Save(profileDescription(), toNone, toNone);
}

QStringList readFolderNames(TIniManager &store)
{
    QStringList names;
    for (const QString &line : store.ReadMult(folderListSection(), QStringLiteral("Folders"), kNone))
        names << line.trimmed();
    return names;
}

// When nothing is stored, name is left untouched and the answer is false.
bool readLastConnection(TIniManager &store, QString &name)
{
    const TIniKeyPtr key =
        store.ReadKey(folderListSection(), QStringLiteral("Last conection"), kNone, QString(), ktString);
    if (!lastReadFound(store, key))
        return false;
    name = key->AsString().trimmed();
    return true;
}

// The names and the last connection are trimmed alike, so the last one still matches its entry in
// the list after a save.
bool writeFolderList(TIniManager &store, const QStringList &names, const QString &last)
{
    QStringList trimmed;
    for (const QString &n : names)
        trimmed << n.trimmed();
    store.WriteMult(folderListSection(), QStringLiteral("Folders"), trimmed, kNone);
    store.WriteKey(folderListSection(), QStringLiteral("Last conection"), last.trimmed(), ktString, kNone);
    return store.Save(folderListDescription(), toNone, toNone);
}

// The first match wins when several items compare equal; -1 means none.
int indexOfName(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (SameTextAscii(items[i], text))
            return i;
    return -1;
}

// ---------------------------------------------------------------- connecting

namespace {

// The database as the server is asked for it: host/port:path over TCP, or the path alone.
QString databaseForm(const ConnectionInputs &in)
{
    // Anything but exactly "Local" goes over TCP: host srv, port 3050 and path /data/a.fdb give
    // "srv/3050:/data/a.fdb".
    if (in.type != QLatin1String("Local"))
        return in.host + u'/' + in.port + u':' + in.path;
    // A local database is then reached over TCP through this computer's own address, using the
    // port from the inputs.
    if (in.forceLocalhost)
        return QStringLiteral("localhost/") + in.port + u':' + in.path;
    return in.path;
}

} // namespace

AccessForm accessForm(const ConnectionInputs &in)
{
    AccessForm f;
    f.databaseName = databaseForm(in);
    f.securityHost = in.host + u'/' + in.port;
    // Must stay the same test as in databaseForm, or the protocol would disagree with the database
    // name. "Local" with forceLocalhost therefore counts as TCP.
    const bool local = in.type == QLatin1String("Local") && !in.forceLocalhost;
    f.protocol = local ? db::proLocalHost : db::proTCPIP;
    f.tcp = !local;
    return f;
}

void configureAttachment(const ConnectionInputs &in, const QString &clientLibrary, db::DatabaseConnection &connection)
{
    // Parsed once so that the property and the sql_dialect parameter carry the same number; text
    // that is not a number gives 0.
    const int dialect = in.dialect.toInt();
    connection.setLibraryName(clientLibrary);
    connection.setDatabaseName(accessForm(in).databaseName);
    connection.setUserName(in.user);
    connection.setPassWord(in.password);
    connection.setRole(in.role);
    connection.setSQLDialect(dialect);
    connection.setParams({QStringLiteral("sql_dialect=%1").arg(dialect), QStringLiteral("lc_ctype=UTF8")});
}

ClientLibraries clientLibraries(const QString &kind, const QString &currentDriverLibrary,
                                const QString &panelDriverLibrary, const QString &workingFolder)
{
    ClientLibraries c;
    if (kind == QLatin1String("Firebird")) {
        c.client = QStringLiteral("FBCLIENT.DLL");
        c.vendor = c.client;
        // For Firebird the order is: dbxfb.dll if it exists in the working folder, then the
        // panel's library, then the current one. The folder serves only for the check; the bare
        // file name is what is returned.
        if (QFileInfo::exists(QDir(workingFolder).filePath(QStringLiteral("dbxfb.dll"))))
            c.driverLibrary = QStringLiteral("dbxfb.dll");
        else if (!panelDriverLibrary.isEmpty())
            c.driverLibrary = panelDriverLibrary;
        else
            c.driverLibrary = currentDriverLibrary;
    } else {
        // Every kind other than "Firebird" ends up here, not just Interbase.
        c.client = QStringLiteral("GDS32.DLL");
        c.vendor = c.client;
        c.driverLibrary = QStringLiteral("dbxint.dll");
    }
    return c;
}

// Gives the names to use on each successive attempt. For Firebird, attempt 0 has driver "Firebird"
// and connection "MyFirebird"; attempt 1 keeps the current driver name with connection "Firebird";
// later ones keep the current driver name and leave connectionName unset. An unknown kind returns
// before applies is set.
QueryDriverSettings queryDriverSettings(const QString &kind, int attempt, const QString &currentDriverName)
{
    QueryDriverSettings s;
    const bool firebird = kind == QLatin1String("Firebird");
    if (!firebird && kind != QLatin1String("Interbase"))
        return s;
    s.applies = true;
    const QString name = firebird ? QStringLiteral("Firebird") : QStringLiteral("Interbase");
    s.driverEntry = QStringLiteral("getSQLDriver") + name;
    switch (attempt) {
    case 0:
        s.driverName = name;
        s.connectionName = QStringLiteral("My") + name;
        break;
    case 1:
        s.driverName = currentDriverName;
        s.connectionName = name;
        break;
    default:
        s.driverName = currentDriverName;
        break;
    }
    return s;
}

QStringList queryParamLines(const ConnectionInputs &in)
{
    QStringList lines;
    // Another kind gets no driver or database line, but still all the lines that follow.
    if (in.kind == QLatin1String("Firebird") || in.kind == QLatin1String("Interbase")) {
        lines << QStringLiteral("DriverName=") + in.kind;
        lines << QStringLiteral("Database=") + databaseForm(in);
    }
    lines << QStringLiteral("RoleName=") + in.role
          << QStringLiteral("User_Name=") + in.user
          << QStringLiteral("Password=") + in.password
          << QStringLiteral("ServerCharSet=")
          << QStringLiteral("SQLDialect=") + in.dialect
          << QStringLiteral("ErrorResourceFile=")
          << QStringLiteral("LocaleCode=0000")
          << QStringLiteral("BlobSize=-1")
          << QStringLiteral("CommitRetain=False")
          << QStringLiteral("WaitOnLocks=True")
          << QStringLiteral("IsolationLevel=ReadCommitted")
          << QStringLiteral("Trim Char=False");
    return lines;
}

} // namespace quillet::profiles
