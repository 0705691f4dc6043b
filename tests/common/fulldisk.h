#pragma once
// A small tmpfs mounted for one test and filled to the last byte, to see what
// saves do when the disk is full. Mounting needs root (CI runs the tests as
// root); a test skips with the reason when it is not allowed.

#include <QString>

namespace quillet::test {

class FullDisk {
public:
    // Mounts a tmpfs of the given size on a new folder under parent.
    FullDisk(const QString &parent, qint64 bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; } // why it could not be mounted
    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + u'/' + name; }

    // Fills the file system with a filler file until a write fails; false
    // when it never filled up.
    bool fill();
    // Removes the filler, so there is room again.
    void release();

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

} // namespace quillet::test

// Skips the calling test function with the reason when no tmpfs could be mounted.
#define QUILLET_REQUIRE_FULLDISK(disk)                                                           \
    do {                                                                                         \
        if (!(disk).mounted())                                                                   \
            QSKIP(qPrintable(QStringLiteral("needs a small tmpfs (run as root): ") + (disk).error())); \
    } while (false)
