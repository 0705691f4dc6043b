/*
 * Carries one update through its steps: read the control file, decide whether the installed files
 * can be replaced where they are, then either stage and swap them or fetch the package. The
 * ControlFile that fetchControl() returns is passed into the later calls, and apply() relies on
 * the staging folder left by a successful download(). Between those steps the state lives on the
 * disk: staging folder and swap journal under the root, the log in the work folder. Both
 * download() and apply() begin by settling an interrupted swap, because settling one removes the
 * staging folder.
 */
#include "updateengine.h"

#include "updateswap.h"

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

// The limit handed to fetchBytes(), 1 MiB: the control file is held in memory and is still
// unverified while it arrives.
const qint64 kMaxControlBytes = 1024 * 1024;

// The nearest folder of path that exists (path itself when it is one).
QString nearestExisting(const QString &path)
{
    // Climbs one folder at a time: with only /opt/q on the disk, /opt/q/a/b becomes /opt/q/a and
    // then /opt/q, which is returned. The tests for "/" and for an empty text end the loop when
    // nothing on the way exists.
    QString p = QDir::cleanPath(path);
    while (!QFileInfo::exists(p) && p != QLatin1String("/") && !p.isEmpty())
        p = QFileInfo(p).path();
    return p;
}

// For a folder, write permission decides whether entries can be created, renamed or removed in it,
// which is what the swap needs. access() judges by the real user id, not the effective one.
bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

UpdateEngine::UpdateEngine(FtpServer server, QByteArray publicKey, QString installRoot, QString workFolder)
    : m_server(std::move(server)), m_publicKey(std::move(publicKey)), m_root(QDir::cleanPath(installRoot)),
      m_work(std::move(workFolder))
{
    // applicationFilePath() needs an application object. Without one m_program stays empty, and
    // ownedByPackage() answers false until setProgramFile() names a file.
    if (QCoreApplication::instance())
        m_program = QCoreApplication::applicationFilePath();
}

QString UpdateEngine::stagingFolder() const { return m_root + u'/' + stagingFolderName(); }
QString UpdateEngine::previousFolder() const { return m_root + u'/' + previousFolderName(); }
QString UpdateEngine::logFile() const { return QDir(m_work).filePath(QStringLiteral("WUPDATE.LOG")); }

void UpdateEngine::log(const QString &line) const
{
    // The file is opened and closed for each line, so lines already written survive a crash of the
    // program. When it cannot be opened the line is dropped and the step that wanted to log goes
    // on.
    QDir().mkpath(m_work);
    QFile f(logFile());
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    // Locals are destroyed in reverse order, so the stream flushes its buffer while the file is
    // still open.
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
        // A server without a control file is an ordinary answer and is told apart from a lost
        // connection; whatever else went wrong counts as Failed.
        out.status = got.remoteMissing ? CheckOutcome::NothingToUpdate
                     : got.noConnection ? CheckOutcome::NoConnection
                                        : CheckOutcome::Failed;
        out.error = got.error;
        log(QStringLiteral("Falha: ") + got.error);
        return out;
    }
    // A refused file returns with the status Failed that CheckOutcome starts with, and out.control
    // stays empty, so no unverified field reaches the caller.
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

// Looks the program up in dpkg's *.list files, which name one installed path per line. Where that
// folder does not exist there are no lists, and the program counts as not owned by a package.
bool UpdateEngine::ownedByPackage() const
{
    if (m_program.isEmpty())
        return false;
    // Both spellings of the path are compared because the program may have been started through a
    // symbolic link. canonicalFilePath() is empty for a file that does not exist, so a blank line
    // must not count as a match below.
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
    // The root itself must be writable because the update folder is created directly inside it.
    if (!QFileInfo(m_root).isDir() || !writable(m_root))
        return refuse(QStringLiteral("Sem permissão de escrita em ") + m_root);
    if (const QString link = swapLinkRefusal(m_root, control.files); !link.isEmpty())
        return refuse(link);
    for (const UpdateFile &f : control.files) {
        const QString target = m_root + u'/' + f.path;
        // An existing file and its folder must both be writable, since a rename changes the
        // folder. For a new share/x/y.txt with no share/x yet, share is tested instead, because
        // the missing folder will be created there.
        const QString check = QFileInfo::exists(target) ? target : nearestExisting(QFileInfo(target).path());
        if (!writable(check) || (QFileInfo::exists(target) && !writable(QFileInfo(target).path())))
            return refuse(QStringLiteral("Sem permissão de escrita em ") + check);
    }
    return true;
}

QString UpdateEngine::settleInterruptedSwap(bool *settled) const
{
    const RecoveryOutcome recovered = recoverSwap(m_root);
    // Set before the errors are looked at, so the caller gets a value on every path. True also
    // means that the staged files are gone, since finishing and rolling back both remove them.
    if (settled)
        *settled = recovered.kind == RecoveryOutcome::RolledBack || recovered.kind == RecoveryOutcome::Finished;
    if (recovered.kind == RecoveryOutcome::Failed)
        return recovered.error;
    if (recovered.kind == RecoveryOutcome::Busy)
        return QStringLiteral("Outra atualização está em andamento.");
    return {};
}

StepOutcome UpdateEngine::download(const ControlFile &control, const DownloadProgress &progress,
                                   const std::atomic_bool *cancel)
{
    StepOutcome out;
    // A swap a crash cut short (and that no start has settled) is settled
    // now: settling it later would remove the files downloaded here.
    if (const QString error = settleInterruptedSwap(); !error.isEmpty()) {
        out.error = error;
        log(QStringLiteral("Falha: ") + error);
        return out;
    }
    if (const QString link = swapLinkRefusal(m_root, control.files); !link.isEmpty()) {
        out.error = link;
        log(QStringLiteral("Falha: ") + link);
        return out;
    }
    removeTree(stagingFolder());
    const qint64 total = control.totalSize();
    // Bytes of the files already finished. With files of 100 and 50 bytes, 20 bytes into the
    // second one the progress reads 120 of 150.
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
        // One bad file discards the whole staging folder: apply() needs the complete set, so a
        // partial one is of no use.
        if (!error.isEmpty()) {
            log(QStringLiteral("Falha: ") + error);
            removeTree(stagingFolder());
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
    const auto fail = [&](const QString &error) {
        out.error = error;
        log(QStringLiteral("Falha: ") + error);
        return out;
    };
    // A swap a crash cut short since the download is settled before another
    // starts; settling it removed the staged files, which are fetched again.
    bool settled = false;
    if (const QString error = settleInterruptedSwap(&settled); !error.isEmpty())
        return fail(error);
    if (settled)
        return fail(QStringLiteral("Uma atualização interrompida foi resolvida agora; os arquivos baixados precisam ser "
                                   "baixados outra vez."));
    if (const QString link = swapLinkRefusal(m_root, control.files); !link.isEmpty())
        return fail(link);
    // Everything is checked once more right before the swap, and each new
    // file gets the permissions of the one it replaces before it moves.
    for (const UpdateFile &f : control.files) {
        const QString staged = stagingFolder() + u'/' + f.path;
        if (!fileMatches(staged, f))
            return fail(QStringLiteral("O arquivo baixado não confere com o arquivo de controle: ") + f.path);
        const QFileInfo old(m_root + u'/' + f.path);
        // A rename carries the file's mode along, so the mode is set while the file is still
        // staged. The hexadecimal digits are Qt's groups for owner, user, group and others: 0x7755
        // gives rwxr-xr-x to new files below bin/, 0x6644 gives rw-r--r-- to other new ones.
        const QFileDevice::Permissions mode = old.exists() ? old.permissions()
                                              : f.path.startsWith(QLatin1String("bin/"))
                                                  ? QFileDevice::Permissions::fromInt(0x7755)
                                                  : QFileDevice::Permissions::fromInt(0x6644);
        if (!QFile::setPermissions(staged, mode))
            return fail(QStringLiteral("Não foi possível preparar ") + staged);
    }
    SwapJournal journal;
    QString error;
    // planSwap() only reads the disk, so a refusal here leaves nothing to undo; runSwap() is the
    // first call that touches installed files.
    if (!planSwap(m_root, control.files, currentVersion, control.version, &journal, &error))
        return fail(error);
    const SwapOutcome swapped = runSwap(m_root, journal, m_swapHook);
    if (!swapped.ok) {
        out.error = swapped.error;
        log(QStringLiteral("Falha, versão anterior restaurada: ") + swapped.error);
        return out;
    }
    log(QStringLiteral("Atualização %1 aplicada; versão %2 guardada em %3").arg(control.version, currentVersion,
                                                                              previousFolder()));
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
    // The package goes to the work folder because it is the way out when the installation cannot
    // be written.
    const QString local = QDir(m_work).filePath(p.path);
    log(QStringLiteral("Baixando o pacote ") + p.path);
    const FetchResult got = fetchFile(
        m_server, p.path, local,
        [&](qint64 done, qint64) {
            if (progress)
                progress(0, done, p.size, done, p.size);
        },
        cancel, p.size + 1);
    // A package that is incomplete or does not match is deleted, so savedAs is filled in only for
    // a verified file.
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
