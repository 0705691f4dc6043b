#pragma once
// The update's swap as a journaled transaction, and its recovery at start.
//
// Before the first change the whole list of steps is written to
// .quillet-update/journal and synced. Every step only renames or links
// inside the installation, so nothing is deleted until the new version is
// complete: the replaced files are hard-linked into kept/ before the new one
// is renamed over them (the program file is never missing, so the program
// can always start and recover), and the previous/ of an earlier update is
// not touched. When every step is done the journal gets its "commit" line;
// then previous/ is renamed to retired/ and kept/ to previous/,
// previous/VERSION is written, staging/ and retired/ are removed, and the
// journal goes last.
//
// Recovery (at program start, and before an update is applied): a journal
// without "commit" is undone step by step backwards, each undo checking what
// is on disk so a recovery cut short is simply run again; a committed one has
// its clean-up finished. An update in another process holds
// .quillet-update/lock (flock), and recovery leaves its journal alone.
//
// No step follows a symbolic link: a link on any path the swap touches
// (below the installation root) refuses the update or the recovery.
//
// Journal lines (UTF-8, LF, fields separated by TAB; paths relative to the
// root, in the form safeRelativePath accepts):
//   QUILLET-SWAP<TAB>1
//   old<TAB>version                       the version being replaced
//   new<TAB>version
//   folder<TAB>path                       a folder created
//   move<TAB>from<TAB>to                  a rename
//   replace<TAB>target<TAB>keep<TAB>staged  link target to keep, then rename staged over target
//   commit                                every step done

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillet::update {

struct UpdateFile;

// Folders under the installation root.
QString updateFolderName();   // ".quillet-update"
QString stagingFolderName();  // ".quillet-update/staging"
QString previousFolderName(); // ".quillet-update/previous"

struct SwapStep {
    enum Kind { Folder, Move, Replace };
    Kind kind = Folder;
    QString target; // Folder: the folder; Move: where to; Replace: the installed file
    QString source; // Move: what moves; Replace: the staged file
    QString keep;   // Replace: where the replaced file is kept
};

struct SwapJournal {
    QString oldVersion;
    QString newVersion;
    QList<SwapStep> steps;
    bool committed = false;

    QByteArray text() const;
    // False (with the reason) for a journal this code did not write.
    static bool parse(const QByteArray &bytes, SwapJournal *out, QString *error);
};

// Called after every change to the disk with its number (1, 2, ...); tests
// stop the process there to see that every state is recovered.
using SwapHook = std::function<void(int step)>;

struct SwapOutcome {
    bool ok = false;
    QString error;
};

// The steps that put the staged files (staging/<path>) in place of the
// installed ones, keeping those in previous/. Refuses (with the reason) when
// a path passes through a symbolic link.
bool planSwap(const QString &root, const QList<UpdateFile> &files, const QString &oldVersion,
              const QString &newVersion, SwapJournal *journal, QString *error);
// Runs the plan under the journal; on a failed step everything done is undone.
SwapOutcome runSwap(const QString &root, const SwapJournal &journal, const SwapHook &hook = {});

struct RecoveryOutcome {
    enum Kind {
        Nothing,    // no journal
        RolledBack, // an unfinished swap was undone
        Finished,   // a complete swap had its clean-up finished
        Busy,       // an update runs in another process
        Failed      // the journal stays; error says why
    };
    Kind kind = Nothing;
    QString error;
    // Some installed file was changed back.
    bool changedFiles = false;
};
RecoveryOutcome recoverSwap(const QString &root, const SwapHook &hook = {});

// The refusal when a path the swap of these files would touch (installed,
// staged or kept, and the update's own files) is or passes through a
// symbolic link; empty when none does.
QString swapLinkRefusal(const QString &root, const QList<UpdateFile> &files);

// The first path, relative to root, among relative and the folders leading to
// it that is a symbolic link; empty when none is (missing parts are no links).
QString linkOnPath(const QString &root, const QString &relative);

// Removes path and everything below it without following a symbolic link
// anywhere: a link is removed itself, never what it points to. A missing path
// is no error.
bool removeTree(const QString &path, QString *error = nullptr);

// The installation root of a program file (the folder above its bin/).
QString installRootOf(const QString &programFile);
// The file of the running program (empty when the system does not say).
QByteArray runningProgram();
// The first thing the program does: recovers an interrupted update of its
// own installation. When files were changed back, the program starts again
// from its file (execv with argv), so old files never run beside a newer
// program. Failures go to standard error; the program then starts as it is.
void recoverUpdateAtStart(char **argv);
// The same for an explicit installation root and program file.
RecoveryOutcome recoverUpdateAtStart(const QString &root, const QByteArray &programFile, char **argv);

} // namespace quillet::update
