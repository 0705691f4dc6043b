/*
 * Mounts a size-limited tmpfs and uses up its space, so a test can make writes fail with ENOSPC.
 * The constructor either mounts it or keeps the reason in m_error, and the destructor unmounts
 * only what was mounted. fill() and release() work through the same filler file.
 */
#include "fulldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quillet::test {

namespace {
const QString kFiller = QStringLiteral(".filler");
}

FullDisk::FullDisk(const QString &parent, qint64 bytes)
    : m_path(QDir(parent).filePath(QStringLiteral("fulldisk")))
{
    if (!QDir().mkpath(m_path)) {
        m_error = QStringLiteral("cannot create ") + m_path;
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_error = QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    // MNT_DETACH lets the unmount succeed while files on it are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool FullDisk::fill()
{
    const int fd = ::open(QFile::encodeName(file(kFiller)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Page by page, then byte by byte, so not even a part of a page is left.
    static const char block[4096] = {};
    // Set by the last write that fails, and true only for ENOSPC. Without a failure the loops end
    // after 4 GiB plus 1 MiB and the answer stays false.
    bool full = false;
    for (size_t size : {sizeof block, size_t(1)}) {
        for (int i = 0; i < 1 << 20; ++i) {
            if (::write(fd, block, size) < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
    }
    ::close(fd);
    return full;
}

void FullDisk::release() { QFile::remove(file(kFiller)); }

} // namespace quillet::test
