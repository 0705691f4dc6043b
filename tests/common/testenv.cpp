#include "testenv.h"

#include "eventlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quillet::test {

TestEnv::TestEnv()
{
    // HOME and XDG folders point into the temporary folder, so documents and
    // configuration lookups stay inside it.
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(m_dir.path()).filePath(QStringLiteral(".local/share")).toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
    // Windows tested without the main window still report through the event
    // log; it goes to a file of the test run's own.
    if (LogFileName.isEmpty()) {
        static QTemporaryDir logs;
        LogFileName = logs.filePath(QStringLiteral("Log.log"));
    }
}

TempFolder::TempFolder(const QString &path)
    : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(path));
}

TempFolder::~TempFolder()
{
    if (m_wasSet)
        qputenv("TMPDIR", m_old);
    else
        qunsetenv("TMPDIR");
}

QByteArray readBytes(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QString uniqueName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
}

} // namespace quillet::test
