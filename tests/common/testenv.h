#pragma once
// Test environment: every test runs in its own temporary folder, with the
// documents and configuration folders pointed into it so nothing touches the
// real home folder.

#include <QString>
#include <QTemporaryDir>

namespace quillet::test {

class TestEnv {
public:
    TestEnv();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Points the temporary folder (TMPDIR, where QTemporaryFile and QDir::tempPath
// look) at a folder while it lives.
class TempFolder {
public:
    explicit TempFolder(const QString &path);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

private:
    bool m_wasSet;
    QByteArray m_old;
};

// Reads a whole file's bytes ("" when missing).
QByteArray readBytes(const QString &fileName);
// Writes bytes to a file, creating it and its folders.
void writeBytes(const QString &fileName, const QByteArray &bytes);
// A name no earlier run left behind on a shared server (users, roles):
// the prefix and six random digits.
QString uniqueName(const char *prefix);

} // namespace quillet::test
