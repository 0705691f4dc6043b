// Saves on a full disk keep the old file, and files for secrets stay private.
#include "eventlog.h"
#include "exceptions.h"
#include "filesave.h"
#include "fulldisk.h"
#include "testenv.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace quillet;

namespace {

// Qt's QIODevice buffer (QIODEVICE_BUFFERSIZE): a save of up to this many
// bytes used to sit in the buffer until commit, where a full disk went unseen.
constexpr int kQtBufferSize = 16384;

// Lines that take exactly `bytes` bytes on disk (Windows-1252, CR LF).
QStringList linesOfSize(qsizetype bytes, char fill)
{
    // Cuts the size into lines of 100 bytes and one shorter last line: 739 gives seven lines of
    // 100 and one of 39. That last line must have at least 2 bytes to hold its CR LF, so a size of
    // 101 or 201 would come out one byte too long.
    QStringList lines;
    while (bytes > 0) {
        const qsizetype line = std::min<qsizetype>(bytes, 100);
        // Two bytes of the share belong to the CR LF that writeTextLines adds, so a 100-byte line
        // has 98 fill characters.
        lines << QString(line - 2, QLatin1Char(fill));
        bytes -= line;
    }
    return lines;
}

// Follows symbolic links, since it uses stat and not lstat. The mask drops the file type bits and
// keeps the permission bits. A failed stat gives 0, which equals none of the modes expected here,
// so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Hidden files are listed too, because the filler's name starts with a dot and a leftover
// temporary file could have such a name as well. Sorting by name gives the fixed order that the
// comparison needs.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test builds its own TestEnv and the class has no fields. The event log test also works on
// the program-wide LogFileName and PendingLog, so it sets both up itself before it starts.
class TestFileSave : public QObject {
    Q_OBJECT

private slots:
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void fullDiskKeepsEventLog();
    void permissions_data();
    void permissions();
    void symbolicLinkStays();
    void ownerOnlyFolder();
};

void TestFileSave::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    QTest::newRow("small") << 739 << 760;
    QTest::newRow("exactly Qt's buffer") << 739 << kQtBufferSize;
    QTest::newRow("one byte over the buffer") << kQtBufferSize << kQtBufferSize + 2;
    // Old and new content together take about 1.3 MiB, so the 2 MiB disk has room for both at once
    // when the save is repeated after the release.
    QTest::newRow("large") << 300 * 1024 << 1024 * 1024;
}

void TestFileSave::fullDiskKeepsOldFile()
{
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
    test::TestEnv env;
    test::FullDisk disk(env.path(), 2 * 1024 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);

    const QString name = disk.file(QStringLiteral("Local.ConfigConex"));
    writeTextLines(name, linesOfSize(oldSize, 'a'));
    const QByteArray before = test::readBytes(name);
    // Shows that linesOfSize and the writer agree on the size on disk. Without this the rows would
    // not be testing the sizes they give.
    QCOMPARE(before.size(), oldSize);
    // The disk is filled after the old file is written, so the lack of space hits the second save
    // and not the first.
    QVERIFY(disk.fill());

    try {
        writeTextLines(name, linesOfSize(newSize, 'b'));
        // Reached when nothing was thrown, which would mean the caller was told that lost data had
        // been saved.
        QFAIL("a save on a full disk reported success");
    } catch (const EFCreateError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("No space left on device")), qPrintable(e.message()));
        QVERIFY(e.message().contains(name));
    }
    QCOMPARE(test::readBytes(name), before);
    // No temporary file is left behind to eat the space.
    QCOMPARE(folderEntries(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("Local.ConfigConex")}));

    // With room again the same save goes through.
    disk.release();
    writeTextLines(name, linesOfSize(newSize, 'b'));
    // The expected bytes are built without writeTextLines. join puts CR LF between lines and not
    // after the last one, so one more is added at the end.
    QCOMPARE(test::readBytes(name), QByteArray(encodeWindows1252(linesOfSize(newSize, 'b').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))));
}

void TestFileSave::fullDiskKeepsEventLog()
{
    test::TestEnv env;
    test::FullDisk disk(env.path(), 64 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    LogFileName = disk.file(QStringLiteral("Log.log"));
    // The pending list is shared by the whole program. An entry left from earlier would break the
    // exact comparison with "second" below.
    PendingLog().clear();
    LogAdd(QStringLiteral("first"));
    LogWrite(QStringLiteral("start"), PendingLog(), LogFileName, QStringLiteral("OK"));
    const QByteArray before = test::readBytes(LogFileName);
    QVERIFY(before.contains("first"));
    QVERIFY(disk.fill());

    LogAdd(QStringLiteral("second"));
    try {
        LogWrite(QStringLiteral("again"), PendingLog(), LogFileName, QStringLiteral("OK"));
        QFAIL("a log write on a full disk reported success");
    } catch (const EFCreateError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("No space left on device")), qPrintable(e.message()));
    }
    QCOMPARE(test::readBytes(LogFileName), before);
    // The failed write must keep its entry for the next try. That "first" is gone also shows that
    // the successful write emptied the list.
    QCOMPARE(PendingLog(), QStringList{QStringLiteral("second")});

    disk.release();
    LogWrite(QStringLiteral("again"), PendingLog(), LogFileName, QStringLiteral("OK"));
    const QStringList lines = readTextLines(LogFileName);
    QVERIFY(lines.contains(QStringLiteral("second")) && lines.contains(QStringLiteral("first")));
    QVERIFY(PendingLog().isEmpty());
}

void TestFileSave::permissions_data()
{
    QTest::addColumn<bool>("existing");   // a file there before, 0644
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<int>("expected");
    // A new file gets the usual 0666 less the umask that the test sets: 0666 without 0022 is 0644.
    QTest::newRow("new file, usual access") << false << false << int(0666 & ~0022);
    QTest::newRow("old file keeps its access") << true << false << 0644;
    QTest::newRow("new secret") << false << true << 0600;
    QTest::newRow("old 0644 secret tightened") << true << true << 0600;
}

void TestFileSave::permissions()
{
    QFETCH(bool, existing);
    QFETCH(bool, ownerOnly);
    QFETCH(int, expected);
    test::TestEnv env;
    const QString name = env.file(QStringLiteral("f.txt"));
    // The umask belongs to the whole process. Fixing it makes the expected modes independent of
    // the user's setting, and it is put back before the results are compared, since a failed
    // QCOMPARE leaves the function.
    const mode_t oldMask = ::umask(0022);
    if (existing) {
        test::writeBytes(name, "old");
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0644), 0);
    }
    writeTextLines(name, {QStringLiteral("new")}, TextEncoding::Windows1252,
                   ownerOnly ? FileAccess::OwnerOnly : FileAccess::Keep);
    ::umask(oldMask);
    QCOMPARE(int(modeOf(name)), expected);
    QCOMPARE(test::readBytes(name), QByteArray("new\r\n"));
}

// A save that puts a new file in place of the given name would turn the link into a plain file and
// leave the target with its old text. Both ends are checked for that reason.
void TestFileSave::symbolicLinkStays()
{
    test::TestEnv env;
    const QString target = env.file(QStringLiteral("real.txt"));
    const QString link = env.file(QStringLiteral("link.txt"));
    test::writeBytes(target, "old");
    QVERIFY(QFile::link(target, link));
    writeTextLines(link, {QStringLiteral("new")});
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(test::readBytes(target), QByteArray("new\r\n"));
}

void TestFileSave::ownerOnlyFolder()
{
    test::TestEnv env;
    // A folder made new, and an old 0755 one tightened.
    const QString fresh = env.file(QStringLiteral("a/b"));
    // The parent "a" does not exist yet, so the call has to make two levels. The mode is checked
    // on the last one.
    QVERIFY(makeOwnerOnlyFolder(fresh));
    QCOMPARE(int(modeOf(fresh)), 0700);
    const QString old = env.file(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(old));
    ::chmod(QFile::encodeName(old).constData(), 0755);
    QVERIFY(makeOwnerOnlyFolder(old));
    QCOMPARE(int(modeOf(old)), 0700);
}

QTEST_GUILESS_MAIN(TestFileSave)
#include "tst_filesave.moc"
