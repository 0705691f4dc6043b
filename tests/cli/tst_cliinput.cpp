// quillet-cli refuses what it cannot run with one line that names the
// problem and exit status 2, before anything reaches the database; a script
// that mixes encodings runs once the user chose how to read it.
#include "testenv.h"

#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace quillet;

namespace {

// What one run of the program left behind. The exit code stays -1 when the process did not start,
// ran out of time or crashed, so such a run matches none of the statuses 0, 1 and 2 that the tests
// expect.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Standard output goes to outFile when one is given (/dev/full: every write fails).
Run runCli(const QStringList &args, const QString &outFile = QString())
{
    QProcess p;
    // With the output redirected to a file, readAllStandardOutput() has nothing to return and
    // Run::out stays empty; such a run can be judged by its exit code and its error text only.
    if (!outFile.isEmpty())
        p.setStandardOutputFile(outFile);
    // The login travels in the environment, so the argument lists need no user or password.
    // insert() replaces values inherited from the shell, which keeps the result independent of who
    // runs the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("masterkey"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUILLET_CLI_PATH), args);
    if (!p.waitForStarted())
        return {};
    // Closes the child's standard input: a command that tried to read it would get end of file
    // instead of waiting until the deadline.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        // After kill() the process still has to be waited for, or the QProcess would be destroyed
        // while its child is running. Whatever was printed before the deadline is dropped.
        p.kill();
        p.waitForFinished();
        return {};
    }
    // exitCode() means nothing after a crash, so a crash is reported as -1 and cannot pass for a
    // regular status.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The mixed script: line 1 in UTF-8, line 2 in Windows-1252.
const QByteArray kMixed("INSERT INTO T VALUES (10, 'a\xc3\xa7\xc3\xa3o');\n"
                        "INSERT INTO T VALUES (11, 'caf\xe9');\n");

} // namespace

// The tests share one database whose table T holds the single row (1, 'um') between them. Qt Test
// runs the slots in the order declared here, and a test that adds rows deletes them again, because
// the later ones compare the whole table with that one row.
class CliInputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refused_data();
    void refused();
    void endOfOptions();
    void mixedEncodingChosen_data();
    void mixedEncodingChosen();
    void outputLost_data();
    void outputLost();
    void outputFile();
    void charsetHint();

private:
    // The rows of T as CSV text, read through the program itself.
    QByteArray contents() const;
    // A database without tables, made on first use.
    QString emptyDatabase();
    QString path(const QString &name) const { return m_env.file(name); }

    test::TestEnv m_env;
    // Path of the shared database, set once in initTestCase() and put in place of "{db}" in the
    // data rows.
    QString m_db;
};

// Builds the database with the program's own "run" command, then writes the scripts that the rows
// of refused_data() name. If a check fails here, Qt Test skips the test functions.
void CliInputTest::initTestCase()
{
    m_db = path(QStringLiteral("cli.fdb"));
    // The database defaults to WIN1252 but column S is UTF8, so S can also hold characters outside
    // Windows-1252, such as the U+FFFD that mixedEncodingChosen() expects.
    test::writeBytes(path(QStringLiteral("create.sql")),
                     "CREATE DATABASE '" + m_db.toUtf8() +
                         "' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1252;\n"
                         "CREATE TABLE T (ID INTEGER, S VARCHAR(20) CHARACTER SET UTF8);\n"
                         "INSERT INTO T VALUES (1, 'um');\n");
    const Run created = runCli({"run", "--database", m_db, path(QStringLiteral("create.sql"))});
    QVERIFY2(created.exitCode == 0, created.err.constData());

    // A valid script on purpose: if a command that should be refused ran it after all, row 2 would
    // appear in T and the comparison at the end of refused() would fail.
    test::writeBytes(path(QStringLiteral("insert.sql")), "INSERT INTO T VALUES (2, 'dois');\n");
    test::writeBytes(path(QStringLiteral("mixed.sql")), kMixed);
    // The NUL is appended as a single char because a QByteArray built from a plain literal ends at
    // the first NUL. It lands on the second line, the one the expected message names.
    test::writeBytes(path(QStringLiteral("nul.sql")), QByteArray("INSERT INTO T VALUES (3, 'tr');\n"
                                                                 "INSERT INTO T VALUES (4, 'a") +
                                                          '\0' + "b');\n");
    // Beyond the size limit without taking the space: a sparse file.
    const QString huge = path(QStringLiteral("huge.sql"));
    test::writeBytes(huge, "INSERT INTO T VALUES (5, 'x');\n");
    // truncate() lengthens the existing file to 513 MiB, 537919488 bytes, which is 1 MiB over the
    // limit named in the message. The added part reads as zero bytes.
    QCOMPARE(::truncate(QFile::encodeName(huge).constData(), 513LL * 1024 * 1024), 0);
    // The state that the other tests start from and return to.
    QCOMPARE(contents(), QByteArray("ID,S\n1,um\n"));
}

// The file itself marks that the database was made, so a second call returns its path at once. An
// empty string means that creating it failed; callers check for that before using the path.
QString CliInputTest::emptyDatabase()
{
    const QString empty = path(QStringLiteral("empty.fdb"));
    if (QFile::exists(empty))
        return empty;
    test::writeBytes(path(QStringLiteral("empty.sql")),
                     "CREATE DATABASE '" + empty.toUtf8() + "' USER 'SYSDBA' PASSWORD 'masterkey';\n");
    return runCli({"run", "--database", empty, path(QStringLiteral("empty.sql"))}).exitCode == 0 ? empty : QString();
}

// The exit code is not looked at: a query that fails shows up as text that differs from the
// expected rows. ORDER BY fixes the row order, so the text can be compared byte for byte.
QByteArray CliInputTest::contents() const
{
    return runCli({"query", "--database", m_db, "--charset", "UTF8", "SELECT ID, S FROM T ORDER BY ID"}).out;
}

// Each row is a command line and a piece of the message it must cause. The file column fills
// "{file}"; in rows without that placeholder its value has no effect.
void CliInputTest::refused_data()
{
    QTest::addColumn<QStringList>("args"); // "{db}" and "{file}" stand for the database and a file
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    const QString ins = QStringLiteral("insert.sql");
    // The typed parameters let the rows pass braced lists and plain literals, which are converted
    // to the column types before they are streamed into the row.
    auto row = [](const char *name, QStringList args, QString file, QString message) {
        QTest::newRow(name) << args << file << message;
    };
    row("dialect not a number", {"run", "--database", "{db}", "--dialect", "abc", "{file}"}, ins,
        "quillet-cli: --dialect must be 1, 2 or 3, not \"abc\"");
    row("dialect out of range", {"query", "--database", "{db}", "--dialect", "4", "SELECT 1 FROM RDB$DATABASE"},
        ins, "--dialect must be 1, 2 or 3, not \"4\"");
    row("unknown option", {"run", "--database", "{db}", "--verbose", "{file}"}, ins,
        "quillet-cli: unknown option \"--verbose\"");
    row("unknown command", {"frobnicate", "--database", "{db}"}, ins, "quillet-cli: unknown command \"frobnicate\"");
    row("last option without value", {"query", "--database"}, ins, "quillet-cli: option --database needs a value");
    row("no database", {"run", "{file}"}, ins, "quillet-cli: run needs --database");
    row("two script files", {"run", "--database", "{db}", "{file}", "{file}"}, ins,
        "run takes one script file, not 2 arguments");
    row("no script file", {"run", "--database", "{db}"}, ins, "run needs a script file");
    row("argument where none is taken", {"tree", "--database", "{db}", "extra"}, ins,
        "unexpected argument \"extra\"");
    // The argument holds a real line break, while the expected message holds a backslash and an n:
    // the program must escape it, or the report would take two lines. endOfOptions() has the
    // accepted form of such a text.
    row("SQL that looks like an option",
        {"query", "--database", "{db}", "-- c\nINSERT INTO T VALUES (6, 'x')"}, ins,
        "quillet-cli: unknown option \"-- c\\nINSERT INTO T VALUES (6, 'x')\"");
    // Blanks and semicolons count as no SQL at all, not as a series of empty statements.
    row("only terminators", {"query", "--database", "{db}", " ;; ; "}, ins, "quillet-cli query: no SQL given");
    row("encoding of another command", {"query", "--database", "{db}", "--encoding", "UTF-8", "SELECT 1"}, ins,
        "--encoding applies to run only");
    row("plan of a script", {"run", "--plan", "--database", "{db}", "{file}"}, ins, "--plan applies to query only");
    row("plan and statistics", {"query", "--plan", "--stats", "--database", "{db}", "SELECT 1 FROM RDB$DATABASE"},
        ins, "--plan runs nothing: it takes no --stats");
    row("statistics of the tree", {"tree", "--stats", "--database", "{db}"}, ins,
        "--stats applies to query and run only");
    row("unknown encoding", {"run", "--database", "{db}", "--encoding", "latin9", "{file}"}, ins,
        "--encoding must be UTF-8 or WIN1252, not \"latin9\"");
    row("json of another command", {"query", "--database", "{db}", "--json", "SELECT 1"}, ins,
        "quillet-cli: --json applies to monitor, stats, deps and search only");
    row("deps without object", {"deps", "--database", "{db}", "--transitive"}, ins, "deps needs --object");
    row("object of another command", {"search", "--database", "{db}", "--object", "T", "T"}, ins,
        "--object and --column apply to deps only");
    row("transitive of search", {"search", "--database", "{db}", "--transitive", "T"}, ins,
        "--transitive applies to deps only");
    row("code only of deps", {"deps", "--database", "{db}", "--object", "T", "--code-only"}, ins,
        "--code-only applies to search only");
    row("search without text", {"search", "--database", "{db}", "--regex"}, ins,
        "search needs the text to search for");
    row("search of two texts", {"search", "--database", "{db}", "A", "B"}, ins, "search takes one text, not 2");
    // A leading number is not enough: "12a" must not be taken as statement 12.
    row("monitor id not a number", {"monitor", "--database", "{db}", "--cancel-statement", "12a"}, ins,
        "--cancel-statement needs a positive id, not \"12a\"");
    row("monitor id zero", {"monitor", "--database", "{db}", "--disconnect", "0"}, ins,
        "--disconnect needs a positive id, not \"0\"");
    row("monitor cancel and disconnect",
        {"monitor", "--database", "{db}", "--cancel-statement", "5", "--disconnect", "6"}, ins,
        "monitor takes one --cancel-statement or --disconnect");
    row("disconnect of another command", {"tree", "--database", "{db}", "--disconnect", "6"}, ins,
        "--disconnect applies to monitor only");
    row("monitor without database", {"monitor", "--json"}, ins, "monitor needs --database");
    row("compare without target", {"compare", "--database", "{db}", "--drops"}, ins, "compare needs --target");
    row("target of another command", {"ddl", "--database", "{db}", "--target", "{db}"}, ins,
        "--target, --target-user and --target-password apply to compare only");
    row("drops of another command", {"ddl", "--database", "{db}", "--drops"}, ins, "--drops applies to compare only");
    row("file of compare", {"compare", "--database", "{db}", "--target", "{db}", "--file", "out.sql"}, ins,
        "--file applies to backup and restore only");
    row("file of stats", {"stats", "--database", "{db}", "--file", "x"}, ins, "--file applies to backup and restore only");
    row("file of query", {"query", "--database", "{db}", "--file", "x", "SELECT 1"}, ins, "--file applies to backup");
    row("file of monitor", {"monitor", "--database", "{db}", "--file", "x"}, ins, "--file applies to backup");
    row("output of monitor", {"monitor", "--database", "{db}", "--output", "x"}, ins,
        "--output applies to compare, ddl and query only");
    row("role of a service", {"sweep", "--database", "{db}", "--role", "R"}, ins,
        "--role applies to run, query, tree, ddl, compare, monitor, deps and search only");
    row("host of a query", {"query", "--database", "{db}", "--host", "h", "SELECT 1"}, ins, "--host applies to users only");
    row("mixed encoding", {"run", "--database", "{db}", "{file}"}, "mixed.sql",
        "mixed.sql\" line 2: byte 0xE9 is not UTF-8, while other characters of the file are; its encoding is "
        "unclear; choose with --encoding UTF-8 or --encoding WIN1252");
    row("NUL byte", {"run", "--database", "{db}", "{file}"}, "nul.sql", "nul.sql\" line 2: NUL character");
    // /dev/zero never reaches an end, so it has to be refused for its kind; reading it whole to
    // find its size would not finish.
    row("not a regular file", {"run", "--database", "{db}", "/dev/zero"}, ins,
        "quillet-cli run: \"/dev/zero\" is not a regular file");
    // The name "." turns "{file}" into a folder instead of a script.
    row("folder", {"run", "--database", "{db}", "{file}"}, ".", "is not a regular file");
    row("too large", {"run", "--database", "{db}", "{file}"}, "huge.sql", "is larger than 512 MiB");
    // No script of this name is written by initTestCase().
    row("missing file", {"run", "--database", "{db}", "{file}"}, "missing.sql", "Cannot open file");
}

// Runs one refused command and checks both sides of the refusal: what the user sees, and that the
// table did not change.
void CliInputTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QString, message);
    // Replaces the placeholder wherever it occurs, also twice in one command, as in the rows that
    // compare the database with itself.
    args.replaceInStrings(QStringLiteral("{db}"), m_db);
    args.replaceInStrings(QStringLiteral("{file}"), path(file));
    const Run r = runCli(args);
    // Status 2 stands for a command that was refused; a statement that fails in the database gives
    // 1, as outputFile() and charsetHint() check.
    QCOMPARE(r.exitCode, 2);
    const QString err = QString::fromLocal8Bit(r.err);
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(err.count(u'\n'), 1); // one line
    // The message belongs on standard error only, so that a caller reading the output never takes
    // it for a result.
    QVERIFY(r.out.isEmpty());
    QCOMPARE(contents(), QByteArray("ID,S\n1,um\n"));
}

void CliInputTest::endOfOptions()
{
    // After "--" an SQL text may start with a comment.
    const Run r = runCli({"query", "--database", m_db, "--", "-- c\nINSERT INTO T VALUES (6, 'seis')"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Row 6 shows that the line break reached the server intact: the comment ends there and the
    // INSERT after it runs.
    QCOMPARE(contents(), QByteArray("ID,S\n1,um\n6,seis\n"));
    // Takes the row out again, since later tests expect only row 1.
    QCOMPARE(runCli({"query", "--database", m_db, "DELETE FROM T WHERE ID = 6"}).exitCode, 0);
}

void CliInputTest::mixedEncodingChosen_data()
{
    QTest::addColumn<QString>("encoding");
    // The rows expected after row 1, as the UTF-8 bytes that contents() prints.
    QTest::addColumn<QByteArray>("rows");
    // Read as UTF-8 the stray byte becomes U+FFFD; read as Windows-1252 the
    // UTF-8 line turns into its bytes' characters. The user chose.
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("10,a\xc3\xa7\xc3\xa3o\n11,caf\xef\xbf\xbd\n");
    // The bytes C3 A7 are two characters in Windows-1252, which UTF-8 writes as C3 83 C2 A7; C3 A3
    // likewise becomes C3 83 C2 A3. The single E9 is one character, written as C3 A9.
    QTest::newRow("WIN1252") << "WIN1252"
                             << QByteArray("10,a\xc3\x83\xc2\xa7\xc3\x83\xc2\xa3o\n11,caf\xc3\xa9\n");
}

void CliInputTest::mixedEncodingChosen()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, rows);
    // The two options differ: --encoding says how the script's bytes are read, --charset what the
    // connection carries. The connection needs UTF8 here because U+FFFD has no code in
    // Windows-1252.
    const Run r = runCli({"run", "--database", m_db, "--charset", "UTF8", "--encoding", encoding,
                          path(QStringLiteral("mixed.sql"))});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(contents(), QByteArray("ID,S\n1,um\n") + rows);
    // Removes rows 10 and 11, so the next encoding inserts them into the same starting table.
    QCOMPARE(runCli({"query", "--database", m_db, "DELETE FROM T WHERE ID > 1"}).exitCode, 0);
}

void CliInputTest::outputLost_data()
{
    QTest::addColumn<QStringList>("args"); // "{db}" stands for the database
    QTest::newRow("ddl") << QStringList{"ddl", "--database", "{db}"};
    QTest::newRow("tree") << QStringList{"tree", "--database", "{db}"};
    // "{empty}" stands for the database without tables. Against it the comparison finds table T,
    // so there is a script to print and to lose.
    QTest::newRow("compare") << QStringList{"compare", "--database", "{db}", "--target", "{empty}"};
    QTest::newRow("monitor") << QStringList{"monitor", "--database", "{db}"};
    QTest::newRow("monitor json") << QStringList{"monitor", "--database", "{db}", "--json"};
    QTest::newRow("stats") << QStringList{"stats", "--database", "{db}"};
    QTest::newRow("query") << QStringList{"query", "--database", "{db}", "SELECT ID, S FROM T"};
    QTest::newRow("query json") << QStringList{"query", "--database", "{db}", "--format", "json", "SELECT ID FROM T"};
    QTest::newRow("query plan") << QStringList{"query", "--database", "{db}", "--plan", "SELECT ID FROM T"};
}

// Output that cannot be written must end in status 2 even when the command itself succeeded, or a
// caller would take a cut or empty result for a whole one.
void CliInputTest::outputLost()
{
    QFETCH(QStringList, args);
    const QString empty = emptyDatabase();
    QVERIFY(!empty.isEmpty());
    args.replaceInStrings(QStringLiteral("{db}"), m_db);
    args.replaceInStrings(QStringLiteral("{empty}"), empty);
    const Run r = runCli(args, QStringLiteral("/dev/full"));
    QCOMPARE(r.exitCode, 2);
    const QString err = QString::fromLocal8Bit(r.err);
    // The expected reason comes from strerror() at run time, so the system's wording is not fixed
    // in the test.
    QVERIFY2(err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(err));
}

void CliInputTest::outputFile()
{
    // The result is saved whole; a command that fails leaves the file as it was.
    const QString out = path(QStringLiteral("out.csv"));
    QCOMPARE(runCli({"query", "--database", m_db, "--output", out, "SELECT ID, S FROM T ORDER BY ID"}).exitCode, 0);
    QCOMPARE(test::readBytes(out), QByteArray("ID,S\n1,um\n"));
    // The same output file as before, now with an unknown column: the error comes from the
    // database, hence status 1, and the earlier result must still be there afterwards.
    const Run failed = runCli({"query", "--database", m_db, "--output", out, "SELECT NOPE FROM T"});
    QCOMPARE(failed.exitCode, 1);
    QVERIFY(failed.out.isEmpty());
    QCOMPARE(test::readBytes(out), QByteArray("ID,S\n1,um\n"));

    const QString ddl = path(QStringLiteral("out.sql"));
    const Run printed = runCli({"ddl", "--database", m_db});
    QCOMPARE(runCli({"ddl", "--database", m_db, "--output", ddl}).exitCode, 0);
    // Saved and printed DDL must be the same bytes, with nothing added or converted on the way to
    // the file.
    QCOMPARE(test::readBytes(ddl), printed.out);
    // compare: exit 1 (they differ) still gives the script.
    const QString script = path(QStringLiteral("compare.sql"));
    const QString empty = emptyDatabase();
    QVERIFY(!empty.isEmpty());
    QCOMPARE(runCli({"compare", "--database", m_db, "--target", empty, "--output", script}).exitCode, 1);
    // The script turns the target into a copy of the first database: T exists only there, so it
    // has to be created in the target.
    QVERIFY(test::readBytes(script).contains("CREATE TABLE T"));
    // A folder that does not exist: nothing is written, exit 2 with the reason.
    const Run nowhere = runCli({"ddl", "--database", m_db, "--output", path(QStringLiteral("no/such/dir/x.sql"))});
    QCOMPARE(nowhere.exitCode, 2);
    QVERIFY(!nowhere.err.isEmpty());
}

// Checks that a failure caused by the connection's character set tells the user which option
// helps, and that other failures do not.
void CliInputTest::charsetHint()
{
    // Greek names in a UTF8 database, read and written with the default WIN1252.
    const QString greek = path(QStringLiteral("greek.fdb"));
    test::writeBytes(path(QStringLiteral("greek.sql")),
                     "CREATE DATABASE '" + greek.toUtf8() + "' USER 'SYSDBA' PASSWORD 'masterkey' "
                     "DEFAULT CHARACTER SET UTF8;\nCREATE TABLE \"Πίν\" (\"Ό\" INTEGER);\n");
    test::writeBytes(path(QStringLiteral("greekrow.sql")), "INSERT INTO \"Πίν\" VALUES (1);\n");
    // The setup itself passes --charset UTF8, because the Greek table name could not be sent with
    // the default.
    QCOMPARE(runCli({"run", "--charset", "UTF8", "--database", greek, path(QStringLiteral("greek.sql"))}).exitCode, 0);
    const QByteArray hint("use --charset UTF8");
    // One command that only reads the names and two that send one in their SQL: Windows-1252 has
    // no Greek letters, so both directions must lead to the hint.
    for (const QStringList &args : {QStringList{"tree", "--database", greek},
                                    QStringList{"run", "--database", greek, path(QStringLiteral("greekrow.sql"))},
                                    QStringList{"query", "--database", greek, QString::fromUtf8("SELECT * FROM \"Πίν\"")}}) {
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(hint), r.err.constData());
    }
    // With UTF8 it works; a failure of another cause gets no hint.
    QCOMPARE(runCli({"run", "--charset", "UTF8", "--database", greek, path(QStringLiteral("greekrow.sql"))}).exitCode, 0);
    // The name is plain ASCII and fails only because no such table exists, so a hint about
    // character sets would mislead.
    const Run other = runCli({"query", "--database", greek, "SELECT * FROM NOPE"});
    QCOMPARE(other.exitCode, 1);
    QVERIFY(!other.err.contains(hint));
}

// The tests only start processes and read files, so a QCoreApplication is enough and no display is
// needed.
QTEST_GUILESS_MAIN(CliInputTest)
#include "tst_cliinput.moc"
