/*
 * Checks the event log file: where a new entry goes, how the file's encoding is kept, and what
 * happens to pending lines when writing succeeds or fails. LogAdd() collects lines in the shared
 * pending list, LogWrite() puts them under a titled entry at the top of the file, and the reporter
 * does both in one call. LogFileName and the pending list are global, so init() renews them before
 * each row. Since entries carry the time of writing, a Clock started before the write and stopped
 * after it gives the times that compareLines() accepts.
 */
#include "eventlog.h"
#include "exceptions.h"
#include "myexception.h"
#include "testenv.h"
#include "textfile.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

using namespace quillet;

// The log's time text is whatever second the write happened in; a written
// time is accepted when it is the text of one of the seconds around the call.
struct Clock {
    // Taken when the Clock is created, so a Clock has to be created before the write it is to
    // cover.
    QDateTime before = QDateTime::currentDateTime();
    QDateTime after;
    void stop() { after = QDateTime::currentDateTime(); }
    // Day and month have no leading zeros, as in "1/1/2001".
    QString day() const
    {
        const QDate d = before.date();
        return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
    }
    // stop() must have run first. One second is added at each end: a write between 10:00:05.3 and
    // 10:00:05.9 accepts the texts for 10:00:04, 10:00:05 and 10:00:06.
    QStringList times() const
    {
        QStringList t;
        for (QDateTime s = before.addSecs(-1); s <= after.addSecs(1); s = s.addSecs(1))
            t.append(longTimeText(s.time()));
        return t;
    }
};

class TestEventLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writeLayout_data();
    void writeLayout();
    void keepsEncoding_data();
    void keepsEncoding();
    void reporterWritesTwoIdenticalEntries();
    void unwritableLogKeepsPendingLines();
    void callerListIsNotTouched();

private:
    std::unique_ptr<test::TestEnv> m_env;
    // Checks that a file's lines match a pattern in which "{D}" is today and
    // "{T}" a time within the clock's range.
    void compareLines(const QStringList &actual, const QStringList &pattern, const Clock &clock);
};

void TestEventLog::init()
{
    m_env = std::make_unique<test::TestEnv>();
    LogFileName = m_env->file(QStringLiteral("Log.log"));
    // Lines kept by an earlier failed write would otherwise turn up in this row's entry.
    PendingLog().clear();
}

void TestEventLog::compareLines(const QStringList &actual, const QStringList &pattern, const Clock &clock)
{
    // Keeps the indexes below in range. A failed check returns only from this helper, but QtTest
    // still records it against the running test.
    QCOMPARE(actual.size(), pattern.size());
    const QStringList times = clock.times();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QString expected = pattern[i];
        expected.replace(QStringLiteral("{D}"), clock.day());
        if (expected.contains(QStringLiteral("{T}"))) {
            const qsizetype at = expected.indexOf(QStringLiteral("{T}"));
            // Skips the three characters of "{T}". For "{T}-OK=x" the tail is "-OK=x", so
            // "9:00:00-OK=x" leaves "9:00:00" to be looked up among the accepted times.
            const QString tail = expected.mid(at + 3);
            QVERIFY2(actual[i].endsWith(tail), qPrintable(actual[i]));
            const QString time = actual[i].left(actual[i].size() - tail.size());
            QVERIFY2(times.contains(time), qPrintable(QStringLiteral("time '%1' not in %2").arg(time, times.join(u','))));
        } else {
            QCOMPARE(actual[i], expected);
        }
    }
}

// New entries go above older ones, directly under today's line. Each "|" at the end of a pattern
// stands for one more empty line, so "b||" means two empty lines after b.
void TestEventLog::writeLayout_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("before");   // lines joined by "|", {D} = today
    QTest::addColumn<QString>("after");

    QTest::newRow("missing file") << false << "" << "[LogOrvan]|[{D}]|{T}-OK=x|a|b||";
    QTest::newRow("empty file") << true << "" << "[LogOrvan]|[{D}]|{T}-OK=x|a|b||";
    QTest::newRow("only the header") << true << "[LogOrvan]" << "[LogOrvan]|[{D}]|{T}-OK=x|a|b||";
    QTest::newRow("same day: no empty line added")
        << true << "[LogOrvan]|[{D}]|9:00:00-OK=old|old1||"
        << "[LogOrvan]|[{D}]|{T}-OK=x|a|b|9:00:00-OK=old|old1||";
    QTest::newRow("new day goes under the header, one more empty line")
        << true << "[LogOrvan]|[1/1/2001]|9:00:00-OK=old||"
        << "[LogOrvan]|[{D}]|{T}-OK=x|a|b|[1/1/2001]|9:00:00-OK=old|||";
    QTest::newRow("foreign first line")
        << true << "hello|world" << "[LogOrvan]|[{D}]|{T}-OK=x|a|b|hello|world|";
    QTest::newRow("day line is the last line")
        << true << "[LogOrvan]|[{D}]" << "[LogOrvan]|[{D}]|{T}-OK=x|a|b|";
}

void TestEventLog::writeLayout()
{
    QFETCH(bool, exists);
    QFETCH(QString, before);
    QFETCH(QString, after);

    Clock clock;
    if (exists) {
        // An empty pattern makes a file of zero bytes, not one holding a single empty line.
        QString text = before.isEmpty() ? QString() : before.split(u'|').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        text.replace(QStringLiteral("{D}"), clock.day());
        test::writeBytes(LogFileName, text.toLatin1());
    }
    LogAdd(QStringLiteral("a"));
    LogAdd(QStringLiteral("b"));
    // The entry is titled with the type and the message, "OK=x", followed by the pending lines in
    // the order they were added.
    LogWrite(QStringLiteral("x"), PendingLog(), LogFileName, QStringLiteral("OK"));
    clock.stop();

    QVERIFY(PendingLog().isEmpty());
    const QByteArray bytes = test::readBytes(LogFileName);
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains("\n\n") && !bytes.contains("\r\r"));  // CR LF only
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the final CR LF
    compareLines(lines, after.split(u'|'), clock);
}

void TestEventLog::keepsEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bom");
    QTest::newRow("Windows-1252") << int(TextEncoding::Windows1252) << QByteArray();
    QTest::newRow("UTF-8") << int(TextEncoding::Utf8Bom) << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-16LE") << int(TextEncoding::Utf16LE) << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16BE") << int(TextEncoding::Utf16BE) << QByteArray("\xFE\xFF");
}

// Starts from a file in the given encoding with an older day in it, lets the reporter add an
// entry, and expects the old and the new text in that same encoding.
void TestEventLog::keepsEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, bom);
    writeTextLines(LogFileName, {QStringLiteral("[LogOrvan]"), QStringLiteral("[1/1/2001]"),
                                 QStringLiteral("9:00:00-OK=início"), QString()},
                   TextEncoding(encoding));

    // Setting the text is enough to write an entry; no separate call to LogWrite() is needed.
    Reporter().SetiLogString(QStringLiteral("ação"));

    const QByteArray bytes = test::readBytes(LogFileName);
    // True for an empty mark too, so the Windows-1252 row relies on the byte checks below.
    QVERIFY(bytes.startsWith(bom));
    if (bom.isEmpty()) {
        // Windows-1252 byte for byte: one byte per accented letter.
        QVERIFY(bytes.contains("=Ocorreu uma exce\xE7\xE3o\r\na\xE7\xE3o\r\n"));
        // The literal is split because the "c" after \xED is itself a hexadecimal digit and would
        // be read as part of the escape.
        QVERIFY(bytes.contains("OK=in\xED" "cio\r\n"));
    }
    TextEncoding found;
    const QStringList lines = readTextLines(LogFileName, &found);
    QCOMPARE(int(found), encoding);
    // Four lines were there before. The new day line, the title and the text make seven, and the
    // change of day adds one empty line.
    QCOMPARE(lines.size(), 8);
    QVERIFY(lines[2].endsWith(QStringLiteral("-Exception=Ocorreu uma exceção")));
    QCOMPARE(lines[3], QStringLiteral("ação"));
    QCOMPARE(lines[5], QStringLiteral("9:00:00-OK=início"));
}

// SetiLogString() writes one entry and RegisterException() writes the same text again. Both fall
// under one day line, giving the 8 lines that the reporter's own tests count on.
void TestEventLog::reporterWritesTwoIdenticalEntries()
{
    TMyException &r = Reporter();
    Clock clock;
    r.SetiLogString(QStringLiteral("x"));
    QCOMPARE(r.iLogString(), QStringLiteral("x"));
    r.RegisterException();
    clock.stop();
    QVERIFY(PendingLog().isEmpty());
    compareLines(readTextLines(LogFileName),
                 {QStringLiteral("[LogOrvan]"), QStringLiteral("[{D}]"),
                  QStringLiteral("{T}-Exception=Ocorreu uma exceção"), QStringLiteral("x"),
                  QStringLiteral("{T}-Exception=Ocorreu uma exceção"), QStringLiteral("x"),
                  QString(), QString()},
                 clock);
}

void TestEventLog::unwritableLogKeepsPendingLines()
{
    // The folders do not exist, so the log file cannot be created.
    LogFileName = m_env->file(QStringLiteral("missing/folder/Log.log"));
    LogAdd(QStringLiteral("keep me"));
    QVERIFY_THROWS_EXCEPTION(EFCreateError,
                             LogWrite(QStringLiteral("x"), PendingLog(), LogFileName, QStringLiteral("OK")));
    // The pending list is emptied only after a successful write, so the line is still there for a
    // later attempt.
    QCOMPARE(PendingLog(), QStringList{QStringLiteral("keep me")});

    // Through the reporter nothing is raised; the line stays pending.
    Reporter().SetiLogString(QStringLiteral("y"));
    // The reporter adds its line before it tries to write, so the new line joins the one kept from
    // the failed call.
    QCOMPARE(PendingLog(), (QStringList{QStringLiteral("keep me"), QStringLiteral("y")}));
    QCOMPARE(Reporter().iLogString(), QStringLiteral("y"));
}

void TestEventLog::callerListIsNotTouched()
{
    QStringList own{QStringLiteral("own line")};
    LogAdd(QStringLiteral("pending"));
    LogWrite(QStringLiteral("m"), own, LogFileName, QStringLiteral("OK"));
    QCOMPARE(own, QStringList{QStringLiteral("own line")});
    // A successful write empties the pending list even when the lines written came from another
    // list.
    QVERIFY(PendingLog().isEmpty());
    // Index 3 is the first line of the entry's body, after the header, the day and the title.
    QCOMPARE(readTextLines(LogFileName).at(3), QStringLiteral("own line"));
}

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
