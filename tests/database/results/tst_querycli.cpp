// quillet-cli query and users, run as a separate process the way a script
// runs them.

#include "clirun.h"
#include "dbtest.h"
#include "querycsv.h"
#include "statement.h"
#include "testenv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

namespace {

using Run = test::CliRun;
using test::runCli;

} // namespace

// Runs the command line tool as a child process and compares its exit code and raw output.
// initTestCase fills one embedded database that most tests share, so their order counts:
// statementsAndErrors changes column F of rows 5 and 6, and csvQuoting, which expects those fields
// empty, is declared before it. runSummary creates its own databases by script, and the TCP tests
// are skipped without a test server.
class QueryCliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void csvQuoting();
    void fastFormatsMatchText();
    void statementsAndErrors_data();
    void statementsAndErrors();
    void tcpWithEnvironmentLogin();
    void users();
    void runSummary_data();
    void runSummary();

private:
    test::TestEnv m_env;
    test::TestServer m_server;
    QString m_db;
};

void QueryCliTest::initTestCase()
{
    m_db = m_env.file(QStringLiteral("cli.fdb"));
    DatabaseConnection c;
    test::configure(c, m_db);
    c.createDatabase(test::createStatement(m_db, QStringLiteral("SYSDBA"), QStringLiteral("x")), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement::executeImmediate(
        c, tr,
        QStringLiteral("CREATE TABLE T (ID INTEGER, S VARCHAR(40), C CHAR(4), N NUMERIC(9,2), "
                       "D DATE, F DOUBLE PRECISION, M BLOB SUB_TYPE TEXT)"),
        3);
    // The table has to be committed before the inserts can use it, and the rows again at the end,
    // because the tool reads them from another process and sees committed data only.
    tr.Commit();
    // Each row brings its own quoting case: a comma, a NULL, double quotes, a line feed, a lone
    // carriage return, and outer blanks with accented letters. The count of six and the IDs are
    // also used by statementsAndErrors_data.
    const QStringList rows = {
        QStringLiteral("INSERT INTO T VALUES (1, 'plain', 'ab', 1.5, '2015-03-05', 0.25, 'memo')"),
        QStringLiteral("INSERT INTO T VALUES (2, 'a,b', NULL, -0.05, NULL, NULL, 'x\"y')"),
        QStringLiteral("INSERT INTO T VALUES (3, 'say \"hi\"', '', NULL, NULL, NULL, '')"),
        QStringLiteral("INSERT INTO T VALUES (4, 'line1' || ASCII_CHAR(10) || 'line2', 'ç', 0, NULL, NULL, NULL)"),
        QStringLiteral("INSERT INTO T VALUES (5, 'cr' || ASCII_CHAR(13), NULL, NULL, NULL, NULL, NULL)"),
        QStringLiteral("INSERT INTO T VALUES (6, '  Ação  ', NULL, NULL, NULL, NULL, NULL)"),
    };
    for (const QString &sql : rows)
        SqlStatement::executeImmediate(c, tr, sql, 3);
    tr.Commit();
}

void QueryCliTest::csvQuoting()
{
    const Run r = runCli({QStringLiteral("query"), QStringLiteral("--database"), m_db,
                          QStringLiteral("--user"), QStringLiteral("SYSDBA"),
                          QStringLiteral("SELECT ID, S, C, N, D, F, M AS \"Memo, text\" FROM T ORDER BY ID")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // NULL is written as nothing and an empty text as "", which is how row 3's memo differs from
    // row 4's. CHAR(4) keeps its padding, counted in characters: the c with cedilla takes two
    // bytes and still gets three blanks. Commas, quotes, LF and CR cause quoting; blanks alone do
    // not. Values keep the column's scale, so 1.5 becomes 1.50.
    const QByteArray expected =
        "ID,S,C,N,D,F,\"Memo, text\"\n"
        "1,plain,ab  ,1.50,2015-03-05,0.25,memo\n"
        "2,\"a,b\",,-0.05,,,\"x\"\"y\"\n"
        "3,\"say \"\"hi\"\"\",    ,,,,\"\"\n"
        "4,\"line1\nline2\",\xc3\xa7   ,0.00,,,\n"
        "5,\"cr\r\",,,,,\n"
        "6,  A\xc3\xa7\xc3\xa3o  ,,,,,\n";
    QCOMPARE(r.out, expected);
    QVERIFY(r.err.isEmpty());
}

// The command formats numbers, dates and plain text itself; it must write
// exactly what the general text conversion gives.
void QueryCliTest::fastFormatsMatchText()
{
    // Each string is one row, and the columns gather values that hand-written formatting easily
    // gets wrong: the limits of each integer type, the smallest 64-bit number with four decimals,
    // and the first and last dates. -0.05 is there because its whole part is 0 and carries no
    // sign. 1858-11-17 is day zero of Firebird's date count, so earlier dates have negative
    // numbers.
    const QStringList values = {
        "CAST(-2147483648 AS INTEGER), CAST(-32768 AS SMALLINT), CAST(-9223372036854775808 AS BIGINT), "
        "CAST(-0.05 AS NUMERIC(9,2)), CAST(0 AS NUMERIC(18,4)), DATE '0001-01-01', CAST('' AS VARCHAR(5)), CAST('x' AS CHAR(3))",
        "CAST(2147483647 AS INTEGER), CAST(32767 AS SMALLINT), CAST(9223372036854775807 AS BIGINT), "
        "CAST(-922337203685477.5808 AS NUMERIC(18,4)), CAST(0.0001 AS NUMERIC(18,4)), DATE '9999-12-31', 'a,b', 'q\"'",
        "CAST(0 AS INTEGER), CAST(-1 AS SMALLINT), CAST(1 AS BIGINT), "
        "CAST(12345.67 AS NUMERIC(9,2)), CAST(-1 AS NUMERIC(4,1)), DATE '1858-11-17', 'Ação', 'tab\there'",
        "CAST(7 AS INTEGER), NULL, CAST(-100 AS BIGINT), "
        "CAST(-0.5 AS DECIMAL(3,1)), CAST(100 AS NUMERIC(18,2)), DATE '2000-02-29', 'line' || ASCII_CHAR(10), NULL",
        "CAST(1 AS INTEGER), CAST(0 AS SMALLINT), CAST(0 AS BIGINT), "
        "CAST(5 AS NUMERIC(9,2)), CAST(-0.0001 AS NUMERIC(18,4)), DATE '1900-03-01', '', 'ç'",
    };
    QStringList selects;
    for (const QString &v : values)
        selects << QStringLiteral("SELECT ") + v + QStringLiteral(" FROM RDB$DATABASE");
    // One statement with UNION ALL gives all columns a common type across the rows and needs just
    // one header line. All rows must therefore keep the same number of columns with matching
    // kinds.
    const QString sql = selects.join(QStringLiteral(" UNION ALL "));

    QByteArray expected;
    {
        DatabaseConnection c;
        test::configure(c, m_db);
        c.setConnected(true);
        DatabaseTransaction tr;
        tr.setDataBase(&c);
        SqlStatement st(c, tr);
        st.prepare(sql);
        st.execute();
        for (int i = 0; i < st.columnCount(); ++i) {
            if (i)
                expected += ',';
            CsvWriter::appendField(expected, st.column(i).alias);
        }
        expected += '\n';
        while (st.fetch()) {
            for (int i = 0; i < st.columnCount(); ++i) {
                if (i)
                    expected += ',';
                // The null flag is passed separately because the text alone cannot tell NULL from
                // an empty string, and the two are written differently.
                CsvWriter::appendField(expected, st.text(i), st.isNull(i));
            }
            expected += '\n';
        }
        tr.Commit();
    }
    // Guards the comparison itself: if the extreme values did not come through the general
    // conversion as written, both sides could agree on a wrong text.
    QVERIFY(expected.contains("0001-01-01"));
    QVERIFY(expected.contains("-922337203685477.5808"));
    const Run r = runCli({QStringLiteral("query"), QStringLiteral("--database"), m_db,
                          QStringLiteral("--user"), QStringLiteral("SYSDBA"), sql});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.out, expected);
}

void QueryCliTest::statementsAndErrors_data()
{
    QTest::addColumn<QStringList>("args"); // after --database DB --user SYSDBA
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("errContains");
    // The argument "-" makes the tool read the statement from standard input. The 6 is the number
    // of rows initTestCase inserts.
    QTest::newRow("sql from standard input, terminator dropped")
        << QStringList{"-"} << QByteArray("SELECT COUNT(*) AS N\nFROM T;\n") << 0
        << QByteArray("N\n6\n") << QString();
    QTest::newRow("several arguments form the text")
        << QStringList{"SELECT", "ID", "FROM", "T", "WHERE", "ID", "=", "2"} << QByteArray() << 0
        << QByteArray("ID\n2\n") << QString();
    QTest::newRow("empty result keeps the header")
        << QStringList{"SELECT ID, S FROM T WHERE ID < 0"} << QByteArray() << 0
        << QByteArray("ID,S\n") << QString();
    // IDs 5 and 6 match. The count goes to stderr so that standard output stays empty and holds
    // nothing but CSV when a script pipes it.
    QTest::newRow("update reports rows on stderr")
        << QStringList{"UPDATE T SET F = 1 WHERE ID > 4"} << QByteArray() << 0 << QByteArray()
        << QStringLiteral("2 rows affected");
    QTest::newRow("server error") << QStringList{"SELEC 1 FROM T"} << QByteArray() << 1
                                  << QByteArray() << QStringLiteral("Token unknown");
    // Exit code 2 stands for a call that cannot be run as given, here with blank input, and 1 for
    // an error from the server, as in the row above.
    QTest::newRow("no sql") << QStringList{"-"} << QByteArray(" ") << 2 << QByteArray()
                            << QStringLiteral("no SQL");
}

void QueryCliTest::statementsAndErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QString, errContains);
    const Run r = runCli(QStringList{QStringLiteral("query"), QStringLiteral("--database"), m_db,
                                     QStringLiteral("--user"), QStringLiteral("SYSDBA")} + args,
                         input);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
    if (!errContains.isEmpty())
        QVERIFY2(QString::fromUtf8(r.err).contains(errContains), r.err.constData());

    // Independent of the data row, so it repeats with each one: leaving out --database is a usage
    // error with exit code 2.
    const Run noDb = runCli({QStringLiteral("query"), QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    QCOMPARE(noDb.exitCode, 2);
}

void QueryCliTest::tcpWithEnvironmentLogin()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    const QString db = m_server.databaseName(QStringLiteral("cli-%1.fdb").arg(QCoreApplication::applicationPid()));
    {
        DatabaseConnection c;
        test::configure(c, db, m_server.user, m_server.password);
        c.createDatabase(test::createStatement(db, m_server.user, m_server.password), 3);
    }
    // Starts from the system environment, since the child process may need its other variables to
    // start and to find its libraries. Only the two login variables are added, and no --user is
    // given, so the login can come from nowhere else on the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), m_server.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), m_server.password);
    const Run r = runCli({QStringLiteral("query"), QStringLiteral("--database"), db,
                          QStringLiteral("SELECT 'a''b' AS \"X\", CURRENT_USER AS U FROM RDB$DATABASE")},
                         {}, env);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The doubled apostrophe is SQL's escape and comes back as one. An apostrophe has no special
    // meaning in CSV, so the field is not quoted.
    QCOMPARE(r.out, QByteArray("X,U\na'b,SYSDBA\n"));

    env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("not-the-password"));
    const Run bad = runCli({QStringLiteral("query"), QStringLiteral("--database"), db,
                            QStringLiteral("SELECT 1 FROM RDB$DATABASE")},
                           {}, env);
    QCOMPARE(bad.exitCode, 1);
    QVERIFY(bad.out.isEmpty());
    // The error text may end up in a script's log, so the rejected password must not be part of
    // it.
    QVERIFY(!bad.err.contains("not-the-password"));
}

void QueryCliTest::runSummary_data()
{
    QTest::addColumn<QString>("database"); // in the test's folder
    QTest::addColumn<QString>("script");   // %1: the database's path
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // on stderr
    QTest::newRow("last statement without terminator runs and is named")
        << "tail.fdb"
        << "CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x';\nCREATE TABLE U (ID INTEGER);\n\nINSERT INTO U VALUES (1)"
        << 0 << "Statement 3, line 4, has no terminator";
    // Once ^ is the terminator, the semicolons after the two INSERTs end nothing, so both stay in
    // one unfinished text and the run fails with 1. CREATE TABLE did end with ^ and has already
    // been run, which is why the table check in runSummary holds for this row too.
    QTest::newRow("SET TERM block without its end")
        << "block.fdb"
        << "CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x';\nSET TERM ^ ;\nCREATE TABLE U (ID INTEGER)^\n"
           "INSERT INTO U VALUES (1);\nINSERT INTO U VALUES (2);"
        << 1 << "The terminator \"^\" set on line 2 was never used to end the block";
    QTest::newRow("accented database path")
        << "Vendas_ção_Ωμέγα.fdb"
        << "CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x';\nCREATE TABLE U (ID INTEGER);" << 0 << "";
}

void QueryCliTest::runSummary()
{
    QFETCH(QString, database);
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString db = m_env.file(database);
    const QString file = m_env.file(QStringLiteral("script.sql"));
    test::writeBytes(file, script.arg(db).toUtf8());
    const Run r = runCli({QStringLiteral("run"), QStringLiteral("--database"), db, QStringLiteral("--user"),
                          QStringLiteral("SYSDBA"), QStringLiteral("--password"), QStringLiteral("x"), file});
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    // The row with an empty message passes here in any case, because every string contains the
    // empty one; that row is about the path and the exit code.
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(message), r.err.constData());
    QVERIFY(QFileInfo::exists(db));
    // Asks through a second process whether table U is in the database under the exact path given.
    // This holds for all the rows, including the one whose script ends with an error.
    const Run q = runCli({QStringLiteral("query"), QStringLiteral("--database"), db, QStringLiteral("--user"),
                          QStringLiteral("SYSDBA"), QStringLiteral("--password"), QStringLiteral("x"),
                          QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'U'")});
    QCOMPARE(q.out, QByteArray("COUNT\n1\n"));
}

void QueryCliTest::users()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    const Run r = runCli({QStringLiteral("users"), QStringLiteral("--host"), m_server.serviceHost(),
                          QStringLiteral("--user"), m_server.user, QStringLiteral("--password"),
                          m_server.password});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.first(), QByteArray("UserName,FirstName,MiddleName,LastName,UserID,GroupID"));
    // Looks for the line anywhere in the list, as the server may have other users and their order
    // is not fixed. The four commas in a row stand for three empty name fields.
    QVERIFY(lines.contains(QByteArray("SYSDBA,,,,0,0")));

    // The server's host taken from a host/port:path database name.
    const Run fromDb = runCli({QStringLiteral("users"), QStringLiteral("--database"),
                               m_server.databaseName(QStringLiteral("x.fdb")), QStringLiteral("--user"),
                               m_server.user, QStringLiteral("--password"), m_server.password});
    QCOMPARE(fromDb.out, r.out);

    const Run bad = runCli({QStringLiteral("users"), QStringLiteral("--host"), m_server.serviceHost(),
                            QStringLiteral("--user"), m_server.user, QStringLiteral("--password"),
                            QStringLiteral("wrong-one")});
    QCOMPARE(bad.exitCode, 1);
    QVERIFY(!bad.err.contains("wrong-one"));
}

QTEST_GUILESS_MAIN(QueryCliTest)
#include "tst_querycli.moc"
