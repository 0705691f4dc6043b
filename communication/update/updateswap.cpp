/*
 * Replaces a set of installed files as one transaction that survives a crash. planSwap() turns the
 * file list into ordered steps, and runSwap() writes them to a journal, carries them out, rewrites
 * the journal with a commit mark and cleans up. That mark is the turning point: recoverSwap()
 * undoes the steps of a journal without it and finishes the clean-up of one with it. Undo and
 * clean-up read from the disk how far they had come, so both can be repeated after another
 * interruption. A file lock keeps two swaps or recoveries apart, and paths that pass through
 * symbolic links are refused.
 */
#include "updateswap.h"

#include "exceptions.h"
#include "filesave.h"
#include "updatecontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::update {

namespace {

// A journal lists a few steps per file; anything this large was not written here.
const qint64 kMaxJournalBytes = 16 * 1024 * 1024;

QString journalName() { return updateFolderName() + QStringLiteral("/journal"); }
QString lockName() { return updateFolderName() + QStringLiteral("/lock"); }
QString retiredName() { return updateFolderName() + QStringLiteral("/retired"); }
// Holds second names of the replaced files while a swap runs; finishSwap() renames the whole
// folder to previous/ after the commit.
QString keptName() { return updateFolderName() + QStringLiteral("/kept"); }

QByteArray native(const QString &root, const QString &relative)
{
    return QFile::encodeName(root + u'/' + relative);
}

// lstat() looks at the name itself, so a symbolic link whose target is missing still counts as
// present.
bool present(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Reads errno, so it must be called before any other system call can change it.
QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The exclusive lock of the update folder, held while a swap or a recovery runs.
class SwapLock {
public:
    // Opening creates the lock file but not its folder, so the update folder must exist already.
    // The kernel drops the lock when the descriptor closes or the process ends; a lock file left
    // by a crash therefore blocks nobody.
    explicit SwapLock(const QString &root)
    {
        m_fd = ::open(native(root, lockName()).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_error = systemReason();
            return;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // LOCK_NB makes flock() return at once, and EWOULDBLOCK then means that someone else
            // holds the lock. Both values are taken before close(), which may change errno.
            m_busy = errno == EWOULDBLOCK;
            m_error = systemReason();
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SwapLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }
    bool busy() const { return m_busy; }
    const QString &error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_busy = false;
    QString m_error;
};

// Counts the changes made to the disk and tells the hook of each.
struct Changes {
    // Kept by reference, so the hook must outlive this object. A Replace step counts twice: a
    // journal that makes kept/ and replaces one file reports 1 for the folder, 2 for the link and
    // 3 for the rename.
    const SwapHook &hook;
    int count = 0;
    void made()
    {
        ++count;
        if (hook)
            hook(count);
    }
};

QStringList stepPaths(const SwapStep &s)
{
    QStringList paths{s.target};
    if (!s.source.isEmpty())
        paths << s.source;
    if (!s.keep.isEmpty())
        paths << s.keep;
    return paths;
}

// The first symbolic link on the update's own files or on a path of the steps.
QString firstLink(const QString &root, const QList<SwapStep> &steps)
{
    // The update's own names are checked even when there are no steps; recoverSwap() relies on
    // that before it opens the lock and the journal.
    for (const QString &own :
         {journalName(), lockName(), retiredName(), keptName(), stagingFolderName(), previousFolderName()})
        if (const QString link = linkOnPath(root, own); !link.isEmpty())
            return link;
    for (const SwapStep &s : steps)
        for (const QString &p : stepPaths(s))
            if (const QString link = linkOnPath(root, p); !link.isEmpty())
                return link;
    return {};
}

QString linkRefusal(const QString &link)
{
    return QStringLiteral("A atualização não segue links simbólicos: ") + link;
}

bool doStep(const QString &root, const SwapStep &s, Changes &changes, QString *error)
{
    const QByteArray target = native(root, s.target);
    switch (s.kind) {
    case SwapStep::Folder:
        // A folder that already exists is an error here, because planSwap() lists only those that
        // will be missing when the steps run.
        if (::mkdir(target.constData(), 0755) != 0) {
            *error = QStringLiteral("Não foi possível criar %1: %2").arg(s.target, systemReason());
            return false;
        }
        changes.made();
        return true;
    case SwapStep::Move:
        if (::rename(native(root, s.source).constData(), target.constData()) != 0) {
            *error = QStringLiteral("Não foi possível instalar %1: %2").arg(s.target, systemReason());
            return false;
        }
        changes.made();
        return true;
    case SwapStep::Replace:
        // The old file stays in place while a second name keeps it, and the
        // new one replaces it in one rename: the file is never missing.
        if (::link(target.constData(), native(root, s.keep).constData()) != 0) {
            *error = QStringLiteral("Não foi possível guardar %1: %2").arg(s.target, systemReason());
            return false;
        }
        // At this point both names refer to the same file. undoSteps() recognises that state by
        // the equal device and inode numbers.
        changes.made();
        if (::rename(native(root, s.source).constData(), target.constData()) != 0) {
            *error = QStringLiteral("Não foi possível instalar %1: %2").arg(s.target, systemReason());
            return false;
        }
        changes.made();
        return true;
    }
    return false;
}

// Undoes the steps backwards, each as far as the disk shows it was done, so
// an undo cut short can be run again. *changedFiles: something was put back.
bool undoSteps(const QString &root, const QList<SwapStep> &steps, Changes &changes, bool *changedFiles,
               QString *error)
{
    // Backwards, so that files have left a folder before the step that made it is undone with
    // rmdir().
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        const SwapStep &s = steps[i];
        const QByteArray target = native(root, s.target);
        bool failed = false;
        switch (s.kind) {
        // ENOENT means the folder was never made or is already removed, which is what an undo
        // wants.
        case SwapStep::Folder:
            // A folder that holds something is not the one made here (a
            // previous/ already put back), or holds what others put there.
            if (::rmdir(target.constData()) == 0)
                changes.made();
            else
                failed = errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST;
            break;
        case SwapStep::Move: {
            const QByteArray source = native(root, s.source);
            // A missing source with a target in place shows that the rename happened. If the
            // source is still there, the step never ran or was undone before, and nothing is to be
            // done.
            if (!present(source) && present(target)) {
                failed = ::rename(target.constData(), source.constData()) != 0;
                if (!failed) {
                    *changedFiles = true;
                    changes.made();
                }
            }
            break;
        }
        case SwapStep::Replace: {
            const QByteArray keep = native(root, s.keep);
            struct stat kept, now;
            if (::lstat(keep.constData(), &kept) != 0)
                break; // never linked, or already put back
            // The two cases must be told apart: rename() between two names of the same file
            // succeeds without doing anything, so the kept name would stay behind. Otherwise the
            // new file has arrived, and renaming the kept one over it brings the old one back in a
            // single move.
            if (::lstat(target.constData(), &now) == 0 && now.st_dev == kept.st_dev && now.st_ino == kept.st_ino) {
                // The new file never arrived: the second name goes.
                failed = ::unlink(keep.constData()) != 0;
            } else {
                failed = ::rename(keep.constData(), target.constData()) != 0;
                *changedFiles = *changedFiles || !failed;
            }
            if (!failed)
                changes.made();
            break;
        }
        }
        // Stops at the first failure. The callers then leave the journal in place, so the next
        // recovery can try the undo again.
        if (failed) {
            *error = QStringLiteral("Não foi possível desfazer a atualização em %1: %2").arg(s.target, systemReason());
            return false;
        }
    }
    return true;
}

bool writeJournal(const QString &root, const SwapJournal &j, QString *error)
{
    // saveFileAtomically() reports failure by an exception, which is turned into the error text
    // that the rest of this code passes along.
    try {
        saveFileAtomically(root + u'/' + journalName(), j.text());
        return true;
    } catch (const Exception &e) {
        *error = QStringLiteral("Não foi possível gravar o diário da atualização: ") + e.message();
        return false;
    }
}

// The renames reach the disk before the journal says they are done.
void syncFolders(const QString &root, const QList<SwapStep> &steps)
{
    // A rename changes the folder it leaves and the one it enters, so the parent of each path in a
    // step is collected, once each. For bin/quillet that is "bin"; a file directly in the root
    // gives ".", which stands for the root itself.
    QSet<QString> folders{updateFolderName()};
    for (const SwapStep &s : steps)
        for (const QString &p : stepPaths(s))
            folders << QFileInfo(p).path();
    for (const QString &f : std::as_const(folders))
        syncFolder(f == QLatin1String(".") ? QFile::encodeName(root) : native(root, f));
}

bool removeJournal(const QString &root, QString *error)
{
    // A journal that is already gone counts as removed, so a repeated clean-up passes.
    if (::unlink(native(root, journalName()).constData()) != 0 && errno != ENOENT) {
        *error = systemReason();
        return false;
    }
    return true;
}

// What follows the commit: the last update's files set aside for the kept
// ones, the old version's name beside these, the leftovers removed, the
// journal last. Each part can be run again.
bool finishSwap(const QString &root, const SwapJournal &j, Changes &changes, QString *error)
{
    const QByteArray kept = native(root, keptName()), previous = native(root, previousFolderName());
    // The names on the disk tell how far an earlier run came. If kept/ is there but previous/ is
    // not, the first rename is done and only the second is left; if kept/ is gone, both are done
    // and the work goes on with VERSION.
    if (present(kept)) {
        if (present(previous)) {
            // previous/ is moved aside because rename() cannot put a folder over one that holds
            // files. The name retired/ is free, as runSwap() removed any old one before it began.
            if (::rename(previous.constData(), native(root, retiredName()).constData()) != 0) {
                *error = systemReason();
                return false;
            }
            changes.made();
        }
        if (::rename(kept.constData(), previous.constData()) != 0) {
            *error = systemReason();
            return false;
        }
        changes.made();
    }
    try {
        saveFileAtomically(root + u'/' + previousFolderName() + QStringLiteral("/VERSION"),
                           j.oldVersion.toUtf8() + '\n');
    } catch (const Exception &e) {
        *error = e.message();
        return false;
    }
    changes.made();
    for (const QString &leftover : {retiredName(), stagingFolderName()}) {
        if (!removeTree(root + u'/' + leftover, error))
            return false;
        changes.made();
    }
    // Once the journal is gone recoverSwap() returns at once, so clean-up placed after this point
    // would not be resumed after a crash.
    if (!removeJournal(root, error))
        return false;
    changes.made();
    return true;
}

// After an undo: the journal and the staged files go.
bool closeRolledBack(const QString &root, QString *error)
{
    // If the journal cannot be removed, the staged files stay too. A crash between the two leaves
    // only the staging folder, which the next download() clears before it fetches anything.
    return removeJournal(root, error) && removeTree(root + u'/' + stagingFolderName(), error);
}

// Works from an open folder descriptor instead of a full path, and a symbolic link is removed as a
// link, without being entered. A name that is already missing counts as success.
bool removeAt(int folderFd, const char *name, QString *error)
{
    const auto fail = [&] {
        *error = QStringLiteral("%1: %2").arg(QFile::decodeName(name), systemReason());
        return false;
    };
    struct stat st;
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || fail();
    if (S_ISDIR(st.st_mode)) {
        const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return fail();
        // On success the stream owns fd and closedir() closes it. On failure fd is closed by hand,
        // after fail() has read errno.
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            fail();
            ::close(fd);
            return false;
        }
        bool ok = true;
        while (const dirent *e = ::readdir(dir)) {
            // The recursive call comes before "&& ok", so the remaining entries are still removed
            // after one has failed. The folder itself is removed only when all of them succeeded.
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ok = removeAt(::dirfd(dir), e->d_name, error) && ok;
        }
        ::closedir(dir);
        if (!ok)
            return false;
    }
    if (::unlinkat(folderFd, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        return fail();
    return true;
}

} // namespace

QString updateFolderName() { return QStringLiteral(".quillet-update"); }
QString stagingFolderName() { return updateFolderName() + QStringLiteral("/staging"); }
QString previousFolderName() { return updateFolderName() + QStringLiteral("/previous"); }

// The order of the fields in a line differs from the order in SwapStep, and parse() must mirror
// it: move has source then target, replace has target, keep, source. Replacing bin/quillet gives
// "replace", "bin/quillet", ".quillet-update/kept/bin/quillet" and
// ".quillet-update/staging/bin/quillet", separated by TABs.
QByteArray SwapJournal::text() const
{
    QByteArray out = "QUILLET-SWAP\t1\nold\t" + oldVersion.toUtf8() + "\nnew\t" + newVersion.toUtf8() + '\n';
    for (const SwapStep &s : steps) {
        switch (s.kind) {
        case SwapStep::Folder:
            out += "folder\t" + s.target.toUtf8() + '\n';
            break;
        case SwapStep::Move:
            out += "move\t" + s.source.toUtf8() + '\t' + s.target.toUtf8() + '\n';
            break;
        case SwapStep::Replace:
            out += "replace\t" + s.target.toUtf8() + '\t' + s.keep.toUtf8() + '\t' + s.source.toUtf8() + '\n';
            break;
        }
    }
    if (committed)
        out += "commit\n";
    return out;
}

bool SwapJournal::parse(const QByteArray &bytes, SwapJournal *out, QString *error)
{
    *out = {};
    // Splitting text that ends in LF leaves an empty last element: two complete lines give three
    // parts. That element is the proof of completeness tested next, and it is dropped before the
    // loop.
    QList<QByteArray> lines = bytes.split('\n');
    // A complete journal ends in LF; a torn last line is no step.
    if (lines.size() < 2 || !lines.last().isEmpty() || lines.first() != "QUILLET-SWAP\t1") {
        *error = QStringLiteral("formato desconhecido");
        return false;
    }
    lines.removeLast();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        // Holds the fields after the kind, so paths[0] is f[1]. Each branch tests the number of
        // fields before it uses an index.
        QStringList paths;
        for (qsizetype k = 1; k < f.size(); ++k)
            paths << QString::fromUtf8(f[k]);
        const QByteArray &kind = f.first();
        bool ok = true;
        if (kind == "old" && f.size() == 2) {
            out->oldVersion = paths[0];
            continue;
        }
        if (kind == "new" && f.size() == 2) {
            out->newVersion = paths[0];
            continue;
        }
        // Accepted only as the last line. Anywhere else it matches none of the step kinds below
        // and the journal is refused as invalid.
        if (kind == "commit" && f.size() == 1 && i == lines.size() - 1) {
            out->committed = true;
            continue;
        }
        // These paths are joined to the root and then renamed or removed, so each must be a safe
        // relative path. The version lines have left the loop body before this, as their text is
        // not a path.
        for (const QString &p : std::as_const(paths))
            ok = ok && safeRelativePath(p);
        if (ok && kind == "folder" && f.size() == 2)
            out->steps.append({SwapStep::Folder, paths[0], {}, {}});
        else if (ok && kind == "move" && f.size() == 3)
            out->steps.append({SwapStep::Move, paths[1], paths[0], {}});
        else if (ok && kind == "replace" && f.size() == 4)
            out->steps.append({SwapStep::Replace, paths[0], paths[2], paths[1]});
        else {
            *error = QStringLiteral("linha %1 inválida").arg(i + 1);
            return false;
        }
    }
    return true;
}

QString swapLinkRefusal(const QString &root, const QList<UpdateFile> &files)
{
    // Every file is treated as a replacement, so its target, staged and kept paths are all looked
    // at, whether or not the file is installed yet. This needs no staged files and can run before
    // the download.
    QList<SwapStep> steps;
    for (const UpdateFile &f : files)
        steps.append({SwapStep::Replace, f.path, stagingFolderName() + u'/' + f.path, keptName() + u'/' + f.path});
    const QString link = firstLink(root, steps);
    return link.isEmpty() ? QString() : linkRefusal(link);
}

// Tests each leading part in turn: for a/b/c that is a, a/b and a/b/c. A missing part ends the
// walk, as nothing can lie below it. The root itself is not tested, so an installation reached
// through a link still works.
QString linkOnPath(const QString &root, const QString &relative)
{
    QString prefix;
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        prefix += (prefix.isEmpty() ? QString() : QStringLiteral("/")) + part;
        struct stat st;
        if (::lstat(native(root, prefix).constData(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode))
            return prefix;
    }
    return {};
}

bool removeTree(const QString &path, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    const QFileInfo info(QDir::cleanPath(path));
    // The tree is removed by its last name within the opened parent. When even the parent is
    // missing, there is nothing to remove and the call succeeds.
    const int parent = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        if (errno == ENOENT)
            return true;
        reason = QStringLiteral("%1: %2").arg(info.path(), systemReason());
        return false;
    }
    const bool ok = removeAt(parent, QFile::encodeName(info.fileName()).constData(), &reason);
    ::close(parent);
    return ok;
}

bool planSwap(const QString &root, const QList<UpdateFile> &files, const QString &oldVersion,
              const QString &newVersion, SwapJournal *journal, QString *error)
{
    // Built in a local and copied out only at the end, so a refused plan leaves the caller's
    // journal as it was.
    SwapJournal j;
    j.oldVersion = oldVersion;
    j.newVersion = newVersion;
    QList<SwapStep> folders, placing;
    // kept/ counts as planned from the start because its step is put in front of all others
    // further down; needFolders() must not list it a second time.
    QSet<QString> planned{keptName()};
    // The folders leading to relative that are missing, outermost first;
    // kept/ is made anew, so every folder below it is.
    const auto needFolders = [&](const QString &relative) {
        QString prefix;
        const QStringList parts = relative.split(u'/');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            prefix += (i ? QStringLiteral("/") : QString()) + parts[i];
            // A kept/ left by an earlier swap may still be on the disk now, but runSwap() removes
            // it before the first step. Asking the disk would then skip folders that are needed.
            // For .quillet-update/kept/bin/quillet this lists .quillet-update/kept/bin; the last
            // part is the file and gets no folder.
            const bool fresh = prefix.startsWith(keptName() + u'/');
            if (!planned.contains(prefix) && (fresh || !present(native(root, prefix)))) {
                planned << prefix;
                folders.append({SwapStep::Folder, prefix, {}, {}});
            }
        }
    };
    for (const UpdateFile &f : files) {
        const QString staged = stagingFolderName() + u'/' + f.path;
        struct stat st;
        // What is on the disk decides the kind of step: an existing regular file is replaced and
        // its old content kept, a missing one is simply moved in. A folder, link or device at that
        // path refuses the whole plan.
        if (::lstat(native(root, f.path).constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                *error = QStringLiteral("Não é um arquivo: ") + f.path;
                return false;
            }
            const QString keep = keptName() + u'/' + f.path;
            needFolders(keep);
            placing.append({SwapStep::Replace, f.path, staged, keep});
        } else {
            needFolders(f.path);
            placing.append({SwapStep::Move, f.path, staged, {}});
        }
    }
    // All folders come before the first file, so each link and rename finds the folder it needs.
    // Undoing in reverse empties the folders before removing them.
    j.steps.append({SwapStep::Folder, keptName(), {}, {}});
    j.steps += folders;
    j.steps += placing;
    if (const QString link = firstLink(root, j.steps); !link.isEmpty()) {
        *error = linkRefusal(link);
        return false;
    }
    *journal = j;
    return true;
}

SwapOutcome runSwap(const QString &root, const SwapJournal &journal, const SwapHook &hook)
{
    SwapOutcome out;
    const SwapLock lock(root);
    if (!lock.held()) {
        out.error = lock.busy() ? QStringLiteral("Outra atualização está em andamento.")
                                : QStringLiteral("Não foi possível reservar a pasta de atualização: ") + lock.error();
        return out;
    }
    // Checked again although planSwap() did so, because the disk may have changed since the plan
    // was made.
    if (const QString link = firstLink(root, journal.steps); !link.isEmpty()) {
        out.error = linkRefusal(link);
        return out;
    }
    // Leftovers of a swap whose clean-up failed are no one's files.
    for (const QString &leftover : {keptName(), retiredName()})
        if (!removeTree(root + u'/' + leftover, &out.error))
            return out;
    // The journal must be on the disk before the first step, or a crash in between would leave
    // changes that no recovery knows of.
    if (!writeJournal(root, journal, &out.error))
        return out;
    Changes changes{hook};
    QString error;
    // Back to where it was: the first count steps undone, the journal and the staged files removed.
    const auto rollBack = [&](qsizetype count) {
        // When the undo fails, closeRolledBack() is not reached: the journal stays for the next
        // recovery, and the reason is added to the error that started the rollback.
        bool changed = false;
        QString undoError;
        if (!undoSteps(root, journal.steps.first(count), changes, &changed, &undoError) ||
            !closeRolledBack(root, &undoError))
            error += QStringLiteral("; ") + undoError;
    };
    // If the step at index 3 fails, a Folder step leads to undoing steps 0 to 2 and the other
    // kinds to undoing 0 to 3. Undoing a failed mkdir() could remove an empty folder that was
    // there before.
    for (qsizetype i = 0; i < journal.steps.size(); ++i)
        if (!doStep(root, journal.steps[i], changes, &error)) {
            // A replacement may be half done; a folder that failed was not made.
            rollBack(journal.steps[i].kind == SwapStep::Folder ? i : i + 1);
            break;
        }
    if (error.isEmpty()) {
        syncFolders(root, journal.steps);
        SwapJournal done = journal;
        done.committed = true;
        // Until this write succeeds a crash leads to an undo, so a failure here takes back all
        // steps as well.
        if (!writeJournal(root, done, &error))
            rollBack(journal.steps.size());
    }
    if (!error.isEmpty()) {
        out.error = error;
        return out;
    }
    changes.made();
    // The new version is complete; a failed clean-up is finished at the next start.
    QString cleanup;
    finishSwap(root, journal, changes, &cleanup);
    out.ok = true;
    return out;
}

RecoveryOutcome recoverSwap(const QString &root, const SwapHook &hook)
{
    RecoveryOutcome out;
    // Without a journal nothing was interrupted, and the outcome is returned as it was
    // constructed, without taking the lock.
    if (!present(native(root, journalName())))
        return out;
    const auto fail = [&out](const QString &error) {
        out.kind = RecoveryOutcome::Failed;
        out.error = QStringLiteral("Atualização interrompida não recuperada: ") + error;
        return out;
    };
    if (const QString link = firstLink(root, {}); !link.isEmpty())
        return fail(linkRefusal(link));
    const SwapLock lock(root);
    if (!lock.held()) {
        // The journal then belongs to a swap that is still running, and undoing its steps would
        // take files away from it.
        if (lock.busy()) {
            out.kind = RecoveryOutcome::Busy;
            return out;
        }
        return fail(lock.error());
    }
    QFile file(root + u'/' + journalName());
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > kMaxJournalBytes)
        return fail(QStringLiteral("diário grande demais"));
    SwapJournal j;
    QString error;
    if (!SwapJournal::parse(file.readAll(), &j, &error))
        return fail(QStringLiteral("diário ilegível, ") + error);
    file.close();
    // The first check covered only the update's own names. The paths of the steps are known only
    // now, and must be checked before any of them is touched.
    if (const QString link = firstLink(root, j.steps); !link.isEmpty())
        return fail(linkRefusal(link));
    Changes changes{hook};
    if (j.committed) {
        if (!finishSwap(root, j, changes, &error))
            return fail(error);
        out.kind = RecoveryOutcome::Finished;
        return out;
    }
    // changedFiles tells recoverUpdateAtStart() whether installed files were put back, and so
    // whether the running program may be out of date.
    if (!undoSteps(root, j.steps, changes, &out.changedFiles, &error) || !closeRolledBack(root, &error))
        return fail(error);
    out.kind = RecoveryOutcome::RolledBack;
    return out;
}

// For /opt/quillet/bin/quillet the folder is /opt/quillet/bin, and its parent /opt/quillet is the
// root.
QString installRootOf(const QString &programFile)
{
    return QDir::cleanPath(QFileInfo(programFile).path() + QStringLiteral("/.."));
}

RecoveryOutcome recoverUpdateAtStart(const QString &root, const QByteArray &programFile, char **argv)
{
    const RecoveryOutcome r = recoverSwap(root);
    if (r.kind == RecoveryOutcome::Failed)
        std::fprintf(stderr, "%s\n", r.error.toLocal8Bit().constData());
    // Finished needs no restart, since the clean-up moves only kept files. The restart cannot
    // loop: RolledBack is returned only after the journal is gone, so the new process finds
    // nothing to recover.
    if (r.kind == RecoveryOutcome::RolledBack && r.changedFiles) {
        // This process may be the program file that was just taken back.
        std::fflush(nullptr);
        ::execv(programFile.constData(), argv);
        // execv() returns only on failure; the process then goes on with the program it already
        // has in memory. The stdio buffers were flushed first because a successful exec discards
        // them.
        std::fprintf(stderr, "Não foi possível reiniciar %s: %s\n", programFile.constData(), std::strerror(errno));
    }
    return r;
}

QByteArray runningProgram()
{
    char program[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program);
    // readlink() adds no terminating zero, so the length is passed on. A result that fills the
    // buffer may have been cut off and counts as unknown.
    return n > 0 && n < ssize_t(sizeof program) ? QByteArray(program, n) : QByteArray();
}

void recoverUpdateAtStart(char **argv)
{
    // The path must be read before the recovery. Once the undo has renamed the old file over the
    // running one, Linux reports the link with " (deleted)" at its end, and execv() would not find
    // that name.
    const QByteArray program = runningProgram();
    if (!program.isEmpty())
        recoverUpdateAtStart(installRootOf(QFile::decodeName(program)), program, argv);
}

} // namespace quillet::update
