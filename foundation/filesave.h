#pragma once
// Saving a whole file so that a failure never leaves less than there was, and
// files that hold secrets (enciphered passwords) kept readable by their owner
// only.

#include <QByteArrayView>
#include <QString>

namespace quillet {

// Who may read a saved file. Keep: a new file gets the usual permissions (the
// process umask applies), an existing one keeps its own. OwnerOnly: 0600,
// also for an existing file that was wider.
enum class FileAccess { Keep, OwnerOnly };

// Replaces the file's content with bytes. They go to a temporary file in the
// same folder, every write is checked, the data is synced to the disk, and
// only then is the temporary file renamed over the old one. On any failure
// the temporary file is removed, the old file is left exactly as it was, and
// EFCreateError is raised with the system's reason ("No space left on device").
// A symbolic link is followed: its target is replaced, the link stays.
void saveFileAtomically(const QString &fileName, QByteArrayView bytes,
                        FileAccess access = FileAccess::Keep);

// Folders and files for secrets. Each answers false, with the system's reason
// in *error when given, when the change could not be made.
// The folder with every missing level created; the last level is set to 0700
// (created so, or tightened when it exists).
bool makeOwnerOnlyFolder(const QString &folder, QString *error = nullptr);
// Brings a folder's entries (a rename, a new file) to the disk; a folder that
// cannot be synced (some file systems refuse) is left as it is.
void syncFolder(const QByteArray &folder);

} // namespace quillet
