#include "filesave.h"

#include "exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

QString reason(int code) { return qt_error_string(code); }

[[noreturn]] void fail(const QString &fileName, int code)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason(code)));
}

// Closes the temporary file and removes it unless it was renamed into place.
struct TemporaryFile {
    QByteArray path;
    int fd = -1;
    bool renamed = false;
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!renamed && !path.isEmpty())
            ::unlink(path.constData());
    }
};

// The file a save replaces: a symbolic link's target, so the link stays a link.
QString saveTarget(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink())
        return fileName;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

void syncFolder(const QByteArray &folder)
{
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void saveFileAtomically(const QString &fileName, QByteArrayView bytes, FileAccess access)
{
    if (fileName.isEmpty())
        fail(fileName, ENOENT);
    const QString target = saveTarget(fileName);
    const QByteArray targetPath = QFile::encodeName(target);

    struct stat old {};
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        fail(fileName, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // A file its owner made read-only is not replaced behind his back.
    if (exists && ::access(targetPath.constData(), W_OK) != 0)
        fail(fileName, errno);

    // A secret, or a file that already exists, is created 0600 so nobody else
    // can open it while it is written; its final permissions are set before
    // the rename. A new ordinary file gets the usual 0666 less the umask.
    const bool fresh = access == FileAccess::Keep && !exists;
    TemporaryFile tmp;
    for (int attempt = 0; tmp.fd < 0; ++attempt) {
        tmp.path = targetPath + '.' +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        tmp.fd = ::open(tmp.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        fresh ? 0666 : 0600);
        if (tmp.fd < 0 && (errno != EEXIST || attempt > 100)) {
            const int code = errno;
            tmp.path.clear(); // nothing was created
            fail(fileName, code);
        }
    }

    if (!writeAll(tmp.fd, bytes))
        fail(fileName, errno);
    if (!fresh && ::fchmod(tmp.fd, access == FileAccess::OwnerOnly ? 0600 : old.st_mode & 07777) != 0)
        fail(fileName, errno);
    // Another user's file saved by root stays his; where the owner cannot be
    // kept, the permissions above still hold.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(tmp.fd, old.st_uid, old.st_gid) != 0) {
    }
    if (::fsync(tmp.fd) != 0 && errno != EINVAL)
        fail(fileName, errno);
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(fileName, errno);
    if (::rename(tmp.path.constData(), targetPath.constData()) != 0)
        fail(fileName, errno);
    tmp.renamed = true;
    syncFolder(QFile::encodeName(QFileInfo(target).absolutePath()));
}

bool makeOwnerOnlyFolder(const QString &folder, QString *error)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create folder \"%1\".").arg(folder);
        return false;
    }
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("Cannot restrict folder \"%1\". %2").arg(folder, reason(errno));
        return false;
    }
    return true;
}

} // namespace quillet
