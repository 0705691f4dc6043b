#include "fbclient.h"

#include "installsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <dlfcn.h>

namespace quillet::db {

bool isConnectionLostCode(ISC_STATUS code)
{
    switch (code) {
    case isc_net_read_err:      // 335544726: the server died under us
    case isc_net_write_err:     // 335544727
    case isc_att_shutdown:      // 335544856: the attachment was killed
    case isc_network_error:     // 335544721: the server is down at attach
    case isc_net_connect_err:   // 335544722
    case isc_lost_db_connection: // 335544741
        return true;
    default:
        return false;
    }
}

namespace {

// The embedded engine keeps lock files in FIREBIRD_LOCK, by default a folder
// that only the server's account may write. A user who cannot write there gets
// a folder of their own, so plain paths attach without a server; a file that
// a server holds open is still refused by the engine.
void useWritableLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QFileInfo standard(QStringLiteral("/tmp/firebird"));
    if (!standard.exists() ? QFileInfo(QStringLiteral("/tmp")).isWritable() : standard.isWritable())
        return;
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = QDir(base).filePath(QStringLiteral("quillet-firebird-lock"));
    if (QDir().mkpath(folder))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

} // namespace

std::shared_ptr<FirebirdClientLibrary> FirebirdClientLibrary::load(const QString &libraryName)
{
    // Each attachment's worker may load the library.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QHash<QString, std::weak_ptr<FirebirdClientLibrary>> loaded;
    const QString file = InstallSettings::clientLibraryFile(libraryName.trimmed());
    if (auto existing = loaded.value(file).lock())
        return existing;

    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("No client library given."));
    useWritableLockFolder();
    void *handle = dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EDatabaseError(QStringLiteral("Cannot load the client library \"%1\": %2")
                                 .arg(file, QString::fromLocal8Bit(dlerror())));

    std::shared_ptr<FirebirdClientLibrary> lib(new FirebirdClientLibrary);
    lib->m_handle = handle;
    lib->m_fileName = file;
    QStringList missing;
#define QUILLET_FB_RESOLVE(name)                                                                   \
    lib->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                        \
    if (!lib->name)                                                                                \
        missing << QStringLiteral(#name);
    QUILLET_FB_FUNCTIONS(QUILLET_FB_RESOLVE)
#undef QUILLET_FB_RESOLVE
    // fb_cancel_operation is missing from older clients; everything else is required.
    missing.removeAll(QStringLiteral("fb_cancel_operation"));
    if (!missing.isEmpty())
        throw EDatabaseError(QStringLiteral("The client library \"%1\" lacks %2.")
                                 .arg(file, missing.join(QStringLiteral(", "))));
    loaded.insert(file, lib);
    return lib;
}

bool FirebirdClientLibrary::isAvailable(const QString &libraryName)
{
    try {
        return load(libraryName) != nullptr;
    } catch (const EDatabaseError &) {
        return false;
    }
}

FirebirdClientLibrary::~FirebirdClientLibrary()
{
    // The library stays mapped: the client keeps threads and handlers of its own
    // that must not lose their code while the process runs.
}

EDatabaseError FirebirdClientLibrary::error(const ISC_STATUS *status) const
{
    const ISC_STATUS gds = status[1];
    const int sqlCode = isc_sqlcode(status);
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        QString line = QString::fromLocal8Bit(buffer);
        if (!lines.isEmpty() && !line.startsWith(u'-'))
            line.prepend(u'-');
        lines << line;
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Unknown database error %1").arg(gds);
    return EDatabaseError(lines.join(u'\n'), gds, sqlCode);
}

} // namespace quillet::db
