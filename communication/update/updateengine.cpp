#include "updateengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace quillet::update {

namespace {

const qint64 kMaxControlBytes = 1024 * 1024;

bool renamePath(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The nearest folder of path that exists (path itself when it is one).
QString nearestExisting(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (!QFileInfo::exists(p) && p != QLatin1String("/") && !p.isEmpty())
        p = QFileInfo(p).path();
    return p;
}

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

UpdateEngine::UpdateEngine(FtpServer server, QByteArray publicKey, QString installRoot, QString workFolder)
    : m_server(std::move(server)), m_publicKey(std::move(publicKey)), m_root(QDir::cleanPath(installRoot)),
      m_work(std::move(workFolder))
{
    if (QCoreApplication::instance())
        m_program = QCoreApplication::applicationFilePath();
}

QString UpdateEngine::stagingFolder() const { return m_root + QStringLiteral("/.quillet-update/staging"); }
QString UpdateEngine::previousFolder() const { return m_root + QStringLiteral("/.quillet-update/previous"); }
QString UpdateEngine::logFile() const { return QDir(m_work).filePath(QStringLiteral("WUPDATE.LOG")); }

void UpdateEngine::log(const QString &line) const
{
    QDir().mkpath(m_work);
    QFile f(logFile());
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&f);
    out << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) << u' ' << line << u'\n';
}

CheckOutcome UpdateEngine::fetchControl(const QString &currentVersion, const std::atomic_bool *cancel)
{
    CheckOutcome out;
    log(QStringLiteral("Verificando ") + remoteUrl(m_server, controlFileName()));
    QByteArray bytes;
    const FetchResult got = fetchBytes(m_server, controlFileName(), &bytes, kMaxControlBytes, cancel);
    if (!got.ok) {
        out.status = got.remoteMissing ? CheckOutcome::NothingToUpdate
                     : got.noConnection ? CheckOutcome::NoConnection
                                        : CheckOutcome::Failed;
        out.error = got.error;
        log(QStringLiteral("Falha: ") + got.error);
        return out;
    }
    const ControlResult parsed = parseControlFile(bytes, m_publicKey);
    if (!parsed.ok) {
        out.error = parsed.error;
        log(QStringLiteral("Recusado: ") + parsed.error);
        return out;
    }
    out.control = parsed.control;
    // Only a newer version is offered: an older signed control file replayed
    // by the server never takes the program back.
    if (compareVersions(out.control.version, currentVersion) <= 0)
        out.status = CheckOutcome::NoNewVersion;
    else if (out.control.files.isEmpty())
        out.status = CheckOutcome::NothingToUpdate;
    else
        out.status = CheckOutcome::NewVersion;
    log(QStringLiteral("Versão no servidor: %1; versão atual: %2").arg(out.control.version, currentVersion));
    return out;
}

bool UpdateEngine::ownedByPackage() const
{
    if (m_program.isEmpty())
        return false;
    const QString program = QFileInfo(m_program).canonicalFilePath();
    const QDir info(m_dpkgInfo);
    for (const QString &list : info.entryList({QStringLiteral("*.list")}, QDir::Files)) {
        QFile f(info.filePath(list));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (!line.isEmpty() && (line == m_program || line == program))
                return true;
        }
    }
    return false;
}

bool UpdateEngine::canPatchInPlace(const ControlFile &control, QString *why) const
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (ownedByPackage())
        return refuse(QStringLiteral("O programa foi instalado pelo gerenciador de pacotes do sistema."));
    if (!QFileInfo(m_root).isDir() || !writable(m_root))
        return refuse(QStringLiteral("Sem permissão de escrita em ") + m_root);
    for (const UpdateFile &f : control.files) {
        const QString target = m_root + u'/' + f.path;
        const QString check = QFileInfo::exists(target) ? target : nearestExisting(QFileInfo(target).path());
        if (!writable(check) || (QFileInfo::exists(target) && !writable(QFileInfo(target).path())))
            return refuse(QStringLiteral("Sem permissão de escrita em ") + check);
    }
    return true;
}

StepOutcome UpdateEngine::download(const ControlFile &control, const DownloadProgress &progress,
                                   const std::atomic_bool *cancel)
{
    StepOutcome out;
    QDir(stagingFolder()).removeRecursively();
    const qint64 total = control.totalSize();
    qint64 before = 0;
    for (int i = 0; i < control.files.size(); ++i) {
        const UpdateFile &f = control.files[i];
        const QString local = stagingFolder() + u'/' + f.path;
        log(QStringLiteral("Baixando ") + f.path);
        const Progress fileProgress = [&](qint64 done, qint64) {
            if (progress)
                progress(i, done, f.size, before + done, total);
        };
        // A file larger than listed is cut off at once.
        const FetchResult got = fetchFile(m_server, f.path, local, fileProgress, cancel, f.size + 1);
        QString error;
        if (!got.ok)
            error = got.error;
        else if (!fileMatches(local, f))
            error = QStringLiteral("O arquivo baixado não confere com o arquivo de controle: ") + f.path;
        if (!error.isEmpty()) {
            log(QStringLiteral("Falha: ") + error);
            QDir(stagingFolder()).removeRecursively();
            out.error = error;
            return out;
        }
        before += f.size;
        if (progress)
            progress(i, f.size, f.size, before, total);
    }
    out.ok = true;
    return out;
}

StepOutcome UpdateEngine::apply(const ControlFile &control, const QString &currentVersion)
{
    StepOutcome out;
    // Everything is checked once more right before the swap.
    for (const UpdateFile &f : control.files)
        if (!fileMatches(stagingFolder() + u'/' + f.path, f)) {
            out.error = QStringLiteral("O arquivo baixado não confere com o arquivo de controle: ") + f.path;
            log(QStringLiteral("Falha: ") + out.error);
            return out;
        }
    const QString previous = previousFolder();
    QDir(previous).removeRecursively();
    if (!QDir().mkpath(previous)) {
        out.error = QStringLiteral("Não foi possível criar ") + previous;
        log(QStringLiteral("Falha: ") + out.error);
        return out;
    }
    QStringList kept;   // paths whose old file went to previous/
    QStringList placed; // paths whose new file is in place
    QString error;
    for (const UpdateFile &f : control.files) {
        const QString target = m_root + u'/' + f.path;
        const QString staged = stagingFolder() + u'/' + f.path;
        const QString keep = previous + u'/' + f.path;
        const QFileInfo old(target);
        QFileDevice::Permissions mode = f.path.startsWith(QLatin1String("bin/"))
                                            ? QFileDevice::Permissions::fromInt(0x7755)
                                            : QFileDevice::Permissions::fromInt(0x6644);
        if (old.exists()) {
            mode = old.permissions();
            if (!QDir().mkpath(QFileInfo(keep).path()) || !renamePath(target, keep)) {
                error = QStringLiteral("Não foi possível mover ") + target;
                break;
            }
            kept << f.path;
        }
        if (!QDir().mkpath(QFileInfo(target).path()) || !renamePath(staged, target)) {
            error = QStringLiteral("Não foi possível instalar ") + target;
            break;
        }
        placed << f.path;
        QFile::setPermissions(target, mode);
    }
    if (!error.isEmpty()) {
        // Back to where it was: new files out, kept files in.
        for (const QString &p : std::as_const(placed))
            QFile::remove(m_root + u'/' + p);
        for (const QString &p : std::as_const(kept))
            renamePath(previous + u'/' + p, m_root + u'/' + p);
        QDir(previous).removeRecursively();
        QDir(stagingFolder()).removeRecursively();
        out.error = error;
        log(QStringLiteral("Falha, versão anterior restaurada: ") + error);
        return out;
    }
    QFile version(previous + QStringLiteral("/VERSION"));
    if (version.open(QIODevice::WriteOnly | QIODevice::Truncate))
        version.write(currentVersion.toUtf8() + '\n');
    QDir(stagingFolder()).removeRecursively();
    log(QStringLiteral("Atualização %1 aplicada; versão %2 guardada em %3").arg(control.version, currentVersion,
                                                                              previous));
    out.ok = true;
    return out;
}

StepOutcome UpdateEngine::fetchPackage(const ControlFile &control, QString *savedAs, const DownloadProgress &progress,
                                       const std::atomic_bool *cancel)
{
    StepOutcome out;
    if (!control.package) {
        out.error = QStringLiteral("Nenhum pacote disponível para esta atualização");
        return out;
    }
    const UpdateFile &p = *control.package;
    const QString local = QDir(m_work).filePath(p.path);
    log(QStringLiteral("Baixando o pacote ") + p.path);
    const FetchResult got = fetchFile(
        m_server, p.path, local,
        [&](qint64 done, qint64) {
            if (progress)
                progress(0, done, p.size, done, p.size);
        },
        cancel, p.size + 1);
    if (!got.ok || !fileMatches(local, p)) {
        out.error = got.ok ? QStringLiteral("O pacote baixado não confere com o arquivo de controle") : got.error;
        QFile::remove(local);
        log(QStringLiteral("Falha: ") + out.error);
        return out;
    }
    if (savedAs)
        *savedAs = local;
    log(QStringLiteral("Pacote salvo em ") + local);
    out.ok = true;
    return out;
}

} // namespace quillet::update
