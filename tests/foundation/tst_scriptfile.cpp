// Script files from elsewhere: the encoding guess and what is refused.
#include "scriptfile.h"
#include "testenv.h"

#include <QTest>

#include <sys/stat.h>

using namespace quillet;

// The guess and decode tests feed byte arrays straight to guessEncoding and decodeScript, without
// touching a file. The last test goes through readScriptFile, because what it refuses depends on
// the kind and size of a real file.
class TestScriptFile : public QObject {
    Q_OBJECT

private slots:
    void guess_data();
    void guess();
    void decode_data();
    void decode();
    void refusesWhatIsNoScript();
};

void TestScriptFile::guess_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("guess");
    // Counted from 1, the line of the first byte that is not valid UTF-8; 0 when there is none or
    // when a byte-order mark has settled the matter.
    QTest::addColumn<int>("line");
    using G = EncodingGuess;
    QTest::newRow("empty") << QByteArray() << int(G::Ascii) << 0;
    QTest::newRow("ascii") << QByteArray("select 1\r\n") << int(G::Ascii) << 0;
    QTest::newRow("utf-8") << QByteArray("a\xc3\xa7\xc3\xa3o\n") << int(G::Utf8) << 0;
    QTest::newRow("windows-1252") << QByteArray("a\xe7\xe3o\n") << int(G::Windows1252) << 1;
    QTest::newRow("utf-8 with one stray byte on line 3")
        << QByteArray("-- a\xc3\xa7\xc3\xa3o\r\nselect 1;\r\n'\xe9';\n") << int(G::Mixed) << 3;
    QTest::newRow("stray byte before the utf-8") << QByteArray("x\ry\xe9\n\xc3\xa7") << int(G::Mixed) << 2;
    QTest::newRow("truncated sequence at the end") << QByteArray("\xc3\xa7\xc3") << int(G::Mixed) << 1;
    // C0 AF would spell "/" (2F) in two bytes, which UTF-8 forbids. With no valid multi-byte
    // character elsewhere the guess falls to Windows-1252.
    QTest::newRow("overlong form is no utf-8") << QByteArray("\xc0\xaf") << int(G::Windows1252) << 1;
    // These three bytes would decode to U+D800, half of a UTF-16 pair and not a character.
    QTest::newRow("surrogate is no utf-8") << QByteArray("\xed\xa0\x80") << int(G::Windows1252) << 1;
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x98\x80") << int(G::Utf8) << 0;
    // The E9 after the mark is not valid UTF-8, yet it is not reported, as the mark ends the
    // guessing.
    QTest::newRow("byte-order mark decides") << QByteArray("\xef\xbb\xbf\xe9") << int(G::Marked) << 0;
}

void TestScriptFile::guess()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, guess);
    QFETCH(int, line);
    const EncodingReport r = guessEncoding(bytes);
    QCOMPARE(int(r.guess), guess);
    QCOMPARE(r.firstInvalidLine, line);
}

void TestScriptFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("firstLine"); // or the message's telling part
    const QByteArray mixed("insert into t values ('a\xc3\xa7\xc3\xa3o');\ninsert into t values ('caf\xe9');\n");
    using C = ScriptEncoding;
    QTest::newRow("mixed is refused") << mixed << int(C::Detect) << int(ScriptFile::MixedEncoding)
                                      << QStringLiteral("line 2: byte 0xE9 is not UTF-8");
    QTest::newRow("mixed read as UTF-8") << mixed << int(C::Utf8) << int(ScriptFile::None)
                                         << QStringLiteral("insert into t values ('ação');");
    // Each UTF-8 pair turns into two characters: C3 A7 reads as "Ã§" and C3 A3 as "Ã£". An
    // explicit choice is followed even where it garbles the text.
    QTest::newRow("mixed read as WIN1252") << mixed << int(C::Windows1252) << int(ScriptFile::None)
                                           << QStringLiteral("insert into t values ('aÃ§Ã£o');");
    QTest::newRow("plain windows-1252") << QByteArray("'a\xe7\xe3o'\n") << int(C::Detect) << int(ScriptFile::None)
                                        << QStringLiteral("'ação'");
    // The length is given because the array would otherwise end at the NUL: 10 bytes for the first
    // line and 14 for the second.
    QTest::newRow("NUL named by its line") << QByteArray("select 1;\nselect 'a\0b';\n", 24) << int(C::Detect)
                                           << int(ScriptFile::NulCharacter) << QStringLiteral("line 2: NUL character");
    QTest::newRow("NUL in a UTF-16 file") << QByteArray("\xff\xfe" "a\0\n\0\0\0", 8) << int(C::Utf8)
                                          << int(ScriptFile::NulCharacter) << QStringLiteral("line 2: NUL character");
}

void TestScriptFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, choice);
    QFETCH(int, problem);
    QFETCH(QString, firstLine);
    const ScriptFile r = decodeScript(bytes, QStringLiteral("s.sql"), ScriptEncoding(choice));
    QCOMPARE(int(r.problem), problem);
    // The firstLine column has two uses: the first decoded line when the script is accepted, or a
    // part of the message when it is refused. A refusal must also name the file in quotes.
    if (r.ok())
        QCOMPARE(r.lines.value(0), firstLine);
    else
        QVERIFY2(r.message.contains(firstLine) && r.message.contains(QStringLiteral("\"s.sql\"")),
                 qPrintable(r.message));
}

void TestScriptFile::refusesWhatIsNoScript()
{
    test::TestEnv env;
    // This device never reaches an end, so reading it before checking its kind would not finish.
    QCOMPARE(int(readScriptFile(QStringLiteral("/dev/zero")).problem), int(ScriptFile::NotRegular));
    QCOMPARE(int(readScriptFile(env.path()).problem), int(ScriptFile::NotRegular));
    // A named pipe is refused before opening it, which would wait for a writer.
    const QString fifo = env.file(QStringLiteral("pipe.sql"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(int(readScriptFile(fifo).problem), int(ScriptFile::NotRegular));

    const ScriptFile missing = readScriptFile(env.file(QStringLiteral("missing.sql")));
    QCOMPARE(int(missing.problem), int(ScriptFile::CannotOpen));
    QVERIFY(missing.message.contains(QStringLiteral("missing.sql")));

    const QString big = env.file(QStringLiteral("big.sql"));
    test::writeBytes(big, QByteArray(4096, ' '));
    // The limit is inclusive: a file of 4096 bytes is refused at 4095 and accepted at 4096.
    QCOMPARE(int(readScriptFile(big, ScriptEncoding::Detect, 4095).problem), int(ScriptFile::TooLarge));
    QVERIFY(readScriptFile(big, ScriptEncoding::Detect, 4096).ok());
    // The default limit also lets this file through, and a script that was read leaves no message
    // behind.
    QVERIFY(readScriptFile(big).message.isEmpty());
}

QTEST_GUILESS_MAIN(TestScriptFile)
#include "tst_scriptfile.moc"
