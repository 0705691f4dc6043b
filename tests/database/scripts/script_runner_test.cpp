/*
 * Runs SQL scripts against real Firebird databases and checks which statements ran, what the error
 * reports and what the tables hold afterwards. Each test builds a Fixture on a database of its
 * own, embedded or on the test server, and hands script text to its runner. Work the script leaves
 * open stays in the fixture's transaction until the test commits or rolls it back. Results are
 * read through a second transaction, which sees committed work only, so a test must commit before
 * it looks for its rows. The later tests also hook handlers into a run, cancel it, and create
 * databases whose names go beyond ASCII.
 */
#include "dbtest.h"
#include "scriptrunner.h"
#include "statement.h"
#include "testenv.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

namespace {

// A fresh database (embedded path or host/port:path) with the runner on it.
struct Fixture {
    // The order of these three matters: members are destroyed in reverse, so the runner goes
    // before the transaction it was given, and the transaction before its connection.
    DatabaseConnection db;
    DatabaseTransaction tr;
    ScriptRunner runner;

    // With create false the connection is set up but not attached, for scripts that hold their own
    // CREATE DATABASE.
    Fixture(const QString &name, const QString &user, const QString &password, bool create = true)
    {
        test::configure(db, name, user, password);
        tr.setDataBase(&db);
        runner.setTransaction(&tr);
        if (create)
            db.createDatabase(test::createStatement(name, user, password), 3);
    }

    // Leaves the transaction open: DML run here is still pending when the call returns, and errors
    // pass through to the caller.
    void run(const QString &script)
    {
        // One list item per line of text, so the line numbers in errors count from 1 in the script
        // as written.
        runner.setScript(script.split(u'\n'));
        runner.ExecuteScript();
    }

    // Gives the first column of the result as text, an empty list when there are no rows. Reading
    // in a transaction of its own leaves the pending work in tr as it is. Without ORDER BY in the
    // query the order of the values is not settled.
    QStringList column(const QString &sql)
    {
        DatabaseTransaction reader;
        reader.setDataBase(&db);
        SqlStatement q(db, reader);
        q.prepare(sql);
        q.execute();
        QStringList values;
        while (q.fetch())
            values << q.text(0);
        reader.Commit();
        return values;
    }

    // The name is compared as the system table stores it, so a table created without quotes has to
    // be given in upper case. A table whose creation is not committed counts as missing.
    bool tableExists(const QString &table)
    {
        return !column(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                           .arg(table))
                    .isEmpty();
    }
};

const char *const kFailingThird = "CREATE TABLE T (ID INTEGER);\n"
                                  "INSERT INTO T VALUES (1);\n"
                                  "\n"
                                  "/* the next one names a table that is not there */\n"
                                  "INSERT INTO NOPE\n"
                                  "  VALUES (2);\n"
                                  "INSERT INTO T VALUES (3);";

} // namespace

class ScriptRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failingThirdStatementKeepsTheFirstTwo();
    void createDatabaseInScript();
    void psqlBodiesWithAndWithoutSetTerm();
    void clientCommandsAndLongerForms();
    void autoDdl();
    void statementsReturningData();
    void longDmlRunFailureFindsTheStatement();
    void qStringsWithLoneQuotes();
    void unterminatedFragmentIsNotRun();
    void onParseOrder();
    void onParseReceiverDeletedMidRun();
    void onParseReplacedFromInside();
    void overTcp();
    void batchesWithHandlers();
    void cancelBetweenStatements();
    void unterminatedTail();
    void accentedFileNames_data();
    void accentedFileNames();

private:
    // Shared by all tests of the run, so each embedded database needs a file name no other test
    // uses.
    test::TestEnv m_env;
};

void ScriptRunnerTest::initTestCase()
{
    // When this check fails, Qt Test skips the test functions, which could not create their files.
    QVERIFY(m_env.isValid());
}

void ScriptRunnerTest::failingThirdStatementKeepsTheFirstTwo()
{
    Fixture f(m_env.file(QStringLiteral("fail3.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    try {
        f.run(QString::fromLatin1(kFailingThird));
        QFAIL("no error");
    } catch (const EScriptError &e) {
        QCOMPARE(e.statementNumber(), 3);
        // Neither the blank line nor the comment before the statement counts as its start.
        QCOMPARE(e.line(), 5);
        QVERIFY2(e.reason().contains(QStringLiteral("NOPE")), qPrintable(e.reason()));
        QVERIFY(e.message().contains(QStringLiteral("Statement 3, line 5")));
        // The statement comes back without its terminator but with its own line break.
        QCOMPARE(e.statement(), QStringLiteral("INSERT INTO NOPE\n  VALUES (2)"));
        QVERIFY(e.gdsCode() != 0);
    }
    // The failed statement is not counted.
    QCOMPARE(f.runner.executedCount(), 2);
    f.tr.Commit(); // the caller commits what ran
    QCOMPARE(f.column(QStringLiteral("SELECT ID FROM T")), QStringList{QStringLiteral("1")});
}

void ScriptRunnerTest::createDatabaseInScript()
{
    const QString file = m_env.file(QStringLiteral("created.fdb"));
    // The script attaches by itself, so the fixture must not create the file first.
    Fixture f(file, QStringLiteral("SYSDBA"), QStringLiteral("x"), false);
    QVERIFY(!f.db.Connected());
    QSignalSpy after(&f.db, &DatabaseConnection::AfterConnect);
    const QStringList script{
        QStringLiteral("SET SQL DIALECT 3;"), QString(),
        QStringLiteral("CREATE DATABASE '%1'").arg(file),
        QStringLiteral("USER 'SYSDBA' PASSWORD 'x'"), QStringLiteral("PAGE_SIZE 4096"),
        QStringLiteral("DEFAULT CHARACTER SET WIN1252;"),
        QStringLiteral("CREATE TABLE X (A VARCHAR(10));"),
        QStringLiteral("INSERT INTO X VALUES ('Ação');")};
    f.runner.setScript(script);
    f.runner.ExecuteScript();
    QVERIFY(f.db.Connected());
    // Creating the database from a script raises the event just as an ordinary attach does, and
    // once only.
    QCOMPARE(after.count(), 1);
    f.tr.Commit();
    QVERIFY(QFile::exists(file));
    QCOMPARE(f.column(QStringLiteral("SELECT A FROM X")), QStringList{QStringLiteral("Ação")});
    QCOMPARE(f.column(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")),
             QStringList{QStringLiteral("4096")});
    QCOMPARE(f.column(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")),
             QStringList{QStringLiteral("WIN1252")});
    QCOMPARE(f.column(QStringLiteral("SELECT TRIM(MON$CHARACTER_SET_ID) FROM MON$ATTACHMENTS "
                                     "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
             QStringList{QStringLiteral("53")}); // WIN1252: the attachment converts text

    // A file that exists already is an error of that statement.
    f.db.setConnected(false);
    try {
        // The runner still holds the script from above, so the same text runs a second time, now
        // without an attachment.
        f.runner.ExecuteScript();
        QFAIL("no error");
    } catch (const EScriptError &e) {
        QCOMPARE(e.statementNumber(), 2);
        QCOMPARE(e.line(), 3);
    }
}

void ScriptRunnerTest::psqlBodiesWithAndWithoutSetTerm()
{
    Fixture f(m_env.file(QStringLiteral("psql.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    // The procedure comes before any SET TERM, so its end has to be found from the text: the
    // semicolons in the body, the quoted one in 'big;', the END of the CASE and that of the inner
    // block must not cut it short. The trigger then uses ^ as terminator. The last block declares
    // a function with a BEGIN and END of its own ahead of the main body.
    f.run(QStringLiteral(
        "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20));\n"
        "CREATE OR ALTER PROCEDURE ADD_ROW (A INTEGER) AS\n"
        "  DECLARE VARIABLE V VARCHAR(20);\n"
        "BEGIN\n"
        "  V = CASE WHEN A > 10 THEN 'big;' ELSE 'tiny' END;\n"
        "  IF (A > 0) THEN\n"
        "  BEGIN\n"
        "    INSERT INTO T VALUES (:A, :V);\n"
        "  END\n"
        "END;\n"
        "EXECUTE PROCEDURE ADD_ROW(20);\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\n"
        "BEGIN\n"
        "  NEW.NAME = UPPER(NEW.NAME);\n"
        "END^\n"
        "SET TERM ; ^\n"
        "EXECUTE PROCEDURE ADD_ROW(3);\n"
        "EXECUTE BLOCK AS\n"
        "  DECLARE FUNCTION TWICE (N INTEGER) RETURNS INTEGER AS\n"
        "  BEGIN\n"
        "    RETURN N * 2;\n"
        "  END\n"
        "BEGIN\n"
        "  EXECUTE PROCEDURE ADD_ROW(TWICE(4));\n"
        "END;\n"));
    f.tr.Commit();
    // ADD_ROW(20) ran before the trigger existed, so 'big;' kept its lower case. The calls with 3
    // and TWICE(4) = 8 are not above 10, give 'tiny', and the trigger turns that into TINY.
    QCOMPARE(f.column(QStringLiteral("SELECT ID || ':' || NAME FROM T ORDER BY ID")),
             (QStringList{QStringLiteral("3:TINY"), QStringLiteral("8:TINY"), QStringLiteral("20:big;")}));
}

void ScriptRunnerTest::clientCommandsAndLongerForms()
{
    Fixture f(m_env.file(QStringLiteral("client.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    // COMMIT WORK keeps row 1 and ROLLBACK drops row 2. Going back to the savepoint drops row 4
    // but not row 3, which was inserted before it, so 1 and 3 are left.
    f.run(QStringLiteral("CREATE TABLE T (ID INTEGER);\n"
                         "INSERT INTO T VALUES (1);\n"
                         "COMMIT WORK;\n"
                         "INSERT INTO T VALUES (2);\n"
                         "ROLLBACK;\n"
                         "INSERT INTO T VALUES (3);\n"
                         "SAVEPOINT S1;\n"
                         "INSERT INTO T VALUES (4);\n"
                         "ROLLBACK TO SAVEPOINT S1;\n"
                         "SET NAMES WIN1252;\n"
                         "SET SQL DIALECT 3;"));
    // Row 3 came after the last COMMIT or ROLLBACK of the script and is still pending here.
    f.tr.Commit();
    QCOMPARE(f.column(QStringLiteral("SELECT ID FROM T ORDER BY ID")),
             (QStringList{QStringLiteral("1"), QStringLiteral("3")}));

    // Forms the runner does not know are the server's to judge.
    try {
        f.run(QStringLiteral("SET ECHO OFF;"));
        QFAIL("no error");
    } catch (const EScriptError &e) {
        QCOMPARE(e.statementNumber(), 1);
    }
    try {
        f.run(QStringLiteral("SET SQL DIALECT 7;"));
        QFAIL("no error");
    } catch (const EScriptError &e) {
        // The reason has to name the dialect that was refused.
        QVERIFY(e.reason().contains(QStringLiteral("7")));
    }
}

void ScriptRunnerTest::autoDdl()
{
    Fixture f(m_env.file(QStringLiteral("ddl.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    // DDL is committed as it runs: a rollback by the caller keeps the table,
    // and the table can be used by the next statement.
    f.run(QStringLiteral("CREATE TABLE A1 (ID INTEGER);\nINSERT INTO A1 VALUES (1);"));
    f.tr.RollBack();
    QVERIFY(f.tableExists(QStringLiteral("A1")));
    // The commit came with the CREATE TABLE, before the insert, so the row was still pending and
    // went with the rollback.
    QVERIFY(f.column(QStringLiteral("SELECT ID FROM A1")).isEmpty());

    f.run(QStringLiteral("SET AUTODDL OFF;\nCREATE TABLE A2 (ID INTEGER);"));
    // With AUTODDL off the CREATE TABLE is part of the caller's transaction and is undone with it.
    f.tr.RollBack();
    QVERIFY(!f.tableExists(QStringLiteral("A2")));

    // Each run starts with the runner's setting; a bare SET AUTODDL toggles.
    f.run(QStringLiteral("SET AUTODDL;\nCREATE TABLE A3 (ID INTEGER);\nROLLBACK;\n"
                         "SET AUTODDL;\nCREATE TABLE A4 (ID INTEGER);"));
    // The first toggle turns AUTODDL off, so the script's own ROLLBACK removes A3. The second
    // turns it on again, so A4 is already committed when this rollback comes. Had the OFF of the
    // run before carried over, the two results would be swapped.
    f.tr.RollBack();
    QVERIFY(!f.tableExists(QStringLiteral("A3")));
    QVERIFY(f.tableExists(QStringLiteral("A4")));

    // Changes the setting each run starts with, so the next script needs no SET AUTODDL for its
    // table to be undone.
    f.runner.setAutoDDL(false);
    f.run(QStringLiteral("CREATE TABLE A5 (ID INTEGER);"));
    f.tr.RollBack();
    QVERIFY(!f.tableExists(QStringLiteral("A5")));
}

void ScriptRunnerTest::statementsReturningData()
{
    Fixture f(m_env.file(QStringLiteral("returning.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    // Statements that hand back one row, several rows through SUSPEND, or a plain result set are
    // mixed with DML. Nobody reads their data, and the script still has to go on to its last
    // insert.
    f.run(QStringLiteral(
        "CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, V INTEGER);\n"
        "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = 5; END;\n"
        "CREATE PROCEDURE S RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; R = 2; SUSPEND; END;\n"
        "INSERT INTO T (V) VALUES (10) RETURNING ID;\n"
        "EXECUTE PROCEDURE P;\n"
        "SELECT * FROM S;\n"
        "WITH X AS (SELECT 1 AS A FROM RDB$DATABASE) SELECT A FROM X;\n"
        "EXECUTE BLOCK RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; R = 2; SUSPEND; END;\n"
        "UPDATE T SET V = 11 WHERE ID = 1 RETURNING V;\n"
        "INSERT INTO T (V) VALUES (12);"));
    f.tr.Commit();
    // The identity column gives the first row ID 1, so the UPDATE finds it and turns 10 into 11.
    // This shows that a statement with RETURNING takes effect though its result is not read.
    QCOMPARE(f.column(QStringLiteral("SELECT V FROM T ORDER BY ID")),
             (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
}

// The client library's own look at immediate statements cannot read a
// q-string holding a lone quote; such statements must still run, in the
// script's dialect.
void ScriptRunnerTest::qStringsWithLoneQuotes()
{
    Fixture f(m_env.file(QStringLiteral("qstrings.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    // An opening bracket is closed by its partner, any other character by itself. The quote and
    // the semicolon inside q'{it's; fine}' are therefore plain text, and the statement ends only
    // at the semicolon after the closing parenthesis.
    f.run(QStringLiteral(
        "CREATE TABLE T (ID INTEGER, S VARCHAR(30));\n"
        "INSERT INTO T VALUES (1, q'{it's; fine}');\n"
        "INSERT INTO T VALUES (2, Q'!a \"b!');\n"
        "UPDATE T SET S = S || q'(')' WHERE ID = 1;"));
    f.tr.Commit();
    // The literal q'(')' is a single quote, which the UPDATE adds to the end of row 1.
    QCOMPARE(f.column(QStringLiteral("SELECT S FROM T ORDER BY ID")),
             (QStringList{QStringLiteral("it's; fine'"), QStringLiteral("a \"b")}));
}

void ScriptRunnerTest::longDmlRunFailureFindsTheStatement()
{
    // Long runs of plain DML go to the server in blocks; a failure inside one
    // must still name its own statement and keep everything before it.
    Fixture f(m_env.file(QStringLiteral("dml.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    QStringList script{QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, S VARCHAR(30));")};
    for (int k = 1; k <= 250; ++k) {
        // The terminator needs a line of its own, since the -- note would swallow it. This pass
        // updates instead of inserting, so there is no row 50.
        if (k == 50)
            script << QStringLiteral("UPDATE T SET S = 'upd' WHERE ID = 1 -- a note") << QStringLiteral(";");
        else if (k == 180)
            script << QStringLiteral("INSERT INTO T VALUES (1, 'duplicate');");
        else
            script << QStringLiteral("INSERT INTO T VALUES (%1, 'a;b:c ''%1''');").arg(k);
    }
    f.runner.setScript(script);
    try {
        f.runner.ExecuteScript();
        QFAIL("no error");
    } catch (const EScriptError &e) {
        QCOMPARE(e.statementNumber(), 181);
        QCOMPARE(e.line(), 182); // the UPDATE took two lines
        QCOMPARE(e.statement(), QStringLiteral("INSERT INTO T VALUES (1, 'duplicate')"));
        QVERIFY2(e.reason().contains(QStringLiteral("PRIMARY")) || e.reason().contains(QStringLiteral("unique")),
                 qPrintable(e.reason()));
    }
    // CREATE TABLE and passes 1 to 179 ran.
    QCOMPARE(f.runner.executedCount(), 180);
    f.tr.Commit();
    // Passes 1 to 179 less the UPDATE at 50 make 178 rows.
    QCOMPARE(f.column(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("178")});
    // The semicolon and the colon inside the literal stay text, and each doubled quote is stored
    // as one.
    QCOMPARE(f.column(QStringLiteral("SELECT S FROM T WHERE ID IN (1, 2) ORDER BY ID")),
             (QStringList{QStringLiteral("upd"), QStringLiteral("a;b:c '2'")}));
    // Rows from 181 on would show up here if the rest of the failing block had been kept.
    QVERIFY(f.column(QStringLiteral("SELECT ID FROM T WHERE ID > 179")).isEmpty());
}

void ScriptRunnerTest::unterminatedFragmentIsNotRun()
{
    Fixture f(m_env.file(QStringLiteral("unterminated.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    try {
        f.run(QStringLiteral("CREATE TABLE T (S VARCHAR(20));\n"
                             "INSERT INTO T VALUES ('a');\n"
                             "INSERT INTO T VALUES ('b);\n"
                             "INSERT INTO T VALUES (NULL);"));
        QFAIL("no error");
    } catch (const EScriptError &e) {
        // Both numbers point to where the broken statement starts, not to the end of the script
        // where the missing quote is noticed.
        QCOMPARE(e.statementNumber(), 3);
        QCOMPARE(e.line(), 3);
        QVERIFY2(e.reason().contains(QStringLiteral("Unterminated string")), qPrintable(e.reason()));
    }
    f.tr.Commit();
    // Statements before the fragment ran; the string swallowed the rest.
    QCOMPARE(f.column(QStringLiteral("SELECT S FROM T")), QStringList{QStringLiteral("a")});

    // A last statement without terminator runs.
    f.run(QStringLiteral("INSERT INTO T VALUES ('z')\n  -- trailing note"));
    f.tr.Commit();
    QCOMPARE(f.column(QStringLiteral("SELECT S FROM T ORDER BY S")),
             (QStringList{QStringLiteral("a"), QStringLiteral("z")}));
}

void ScriptRunnerTest::onParseOrder()
{
    Fixture f(m_env.file(QStringLiteral("parse.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    QStringList seen;
    QObject window;
    // The handler is tied to window and is called only while that object lives. The text arrives
    // without its terminator.
    f.runner.setOnParse(&window, [&](const QString &text) {
        // Called before the statement runs: the table of statement 2 is not there yet.
        if (text.startsWith(QLatin1String("CREATE TABLE")))
            QVERIFY(!f.tableExists(QStringLiteral("T")));
        // A failed QVERIFY above returns from this lambda only: the run goes on and the text is
        // missing from the list.
        seen << text;
    });
    QVERIFY(f.runner.hasOnParse());
    f.run(QStringLiteral("SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER);\n"
                         "SET TERM ^ ;\nINSERT INTO T VALUES (1)^"));
    // Commands such as SET TERM are announced like the statements sent to the server, and the
    // insert ended by ^ loses that terminator.
    QCOMPARE(seen, (QStringList{QStringLiteral("SET SQL DIALECT 3"), QStringLiteral("CREATE TABLE T (ID INTEGER)"),
                                QStringLiteral("SET TERM ^"), QStringLiteral("INSERT INTO T VALUES (1)")}));
    // The callback stays set for the next run; a failing statement is still announced.
    seen.clear();
    QVERIFY_THROWS_EXCEPTION(EScriptError, f.run(QStringLiteral("INSERT INTO NOPE VALUES (1);\nCOMMIT;")));
    // COMMIT is not announced, because the run ended at the statement before it.
    QCOMPARE(seen, QStringList{QStringLiteral("INSERT INTO NOPE VALUES (1)")});
}

void ScriptRunnerTest::onParseReceiverDeletedMidRun()
{
    Fixture f(m_env.file(QStringLiteral("deleted.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    // Allocated on the heap because the handler deletes it during the run.
    auto *window = new QObject;
    int calls = 0;
    f.runner.setOnParse(window, [&calls, window](const QString &) {
        ++calls;
        if (calls == 2)
            delete window; // the window closes while the script runs
    });
    f.run(QStringLiteral("CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);"));
    // The second call deletes the receiver, so the third statement runs without being announced. A
    // handler must not be called once its receiver is gone.
    QCOMPARE(calls, 2);
    QCOMPARE(f.runner.executedCount(), 3);
    QVERIFY(!f.runner.hasOnParse());
    f.run(QStringLiteral("INSERT INTO T VALUES (3);"));
    // The dropped handler does not come back with a new run.
    QCOMPARE(calls, 2);
}

void ScriptRunnerTest::onParseReplacedFromInside()
{
    Fixture f(m_env.file(QStringLiteral("replaced.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    QStringList first, second;
    QObject window;
    f.runner.setOnParse(&window, [&](const QString &text) {
        first << text;
        // Replaces itself; the captures of this handler stay valid until it returns.
        f.runner.setOnParse([&](const QString &t) {
            second << t;
            if (second.size() == 2)
                f.runner.clearOnParse();
        });
        first << QStringLiteral("still here");
    });
    f.run(QStringLiteral("SET SQL DIALECT 3;\nSET AUTODDL ON;\nCOMMIT;\nCOMMIT;"));
    // The first handler sees one statement. Its last line still runs after the replacement, which
    // shows that the running handler was not destroyed under its own call.
    QCOMPARE(first, (QStringList{QStringLiteral("SET SQL DIALECT 3"), QStringLiteral("still here")}));
    // The second handler takes statements 2 and 3 and clears itself when its list reaches two, so
    // the last COMMIT goes unannounced.
    QCOMPARE(second, (QStringList{QStringLiteral("SET AUTODDL ON"), QStringLiteral("COMMIT")}));
    QVERIFY(!f.runner.hasOnParse());
}

void ScriptRunnerTest::overTcp()
{
    const test::TestServer server;
    QUILLET_REQUIRE_TEST_SERVER(server);
    // The process id keeps test runs that share a server from using the same file.
    const QString file = QStringLiteral("script_tcp_%1.fdb").arg(QCoreApplication::applicationPid());
    const QString name = server.databaseName(file);
    Fixture f(name, server.user, server.password, false);
    // The creation script names a plain path, as the creation window writes
    // it: it is created on the profile's server.
    f.runner.setScript({QStringLiteral("SET SQL DIALECT 3;"),
                        QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 8192;")
                            .arg(QDir(server.dataDir).filePath(file), server.user, server.password)});
    f.runner.ExecuteScript();
    QVERIFY(f.db.Connected());
    // The protocol column is empty for an embedded attachment, so TCPv4 proves that the plain path
    // in the script was created through the server.
    QCOMPARE(f.column(QStringLiteral("SELECT TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS "
                                     "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
             QStringList{QStringLiteral("TCPv4")});
    try {
        f.run(QString::fromLatin1(kFailingThird));
        QFAIL("no error");
    } catch (const EScriptError &e) {
        QCOMPARE(e.statementNumber(), 3);
        QCOMPARE(e.line(), 5);
        // An ordinary SQL error over the network must not be taken for a lost connection.
        QVERIFY(!e.isConnectionLost());
    }
    f.tr.Commit();
    QCOMPARE(f.column(QStringLiteral("SELECT ID FROM T")), QStringList{QStringLiteral("1")});
    // Detach and drop the file again through the server.
    f.db.setConnected(false);
    f.db.setConnected(true);
    Status st;
    // The call deletes the database behind an open attachment, which is why the connection was
    // made again just before.
    f.db.client().isc_drop_database(st, f.db.handle());
    QVERIFY(!st.failed());
}

void ScriptRunnerTest::batchesWithHandlers()
{
    Fixture f(m_env.file(QStringLiteral("batches.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    f.run(QStringLiteral("CREATE TABLE T (ID INTEGER);"));
    QString script;
    for (int i = 1; i <= 250; ++i)
        script += QStringLiteral("INSERT INTO T VALUES (%1);\n").arg(i);
    f.runner.setScript(script.split(u'\n'));
    // The script ends in a line break, so the split leaves an empty last line, which must not
    // count as a statement.
    QCOMPARE(f.runner.statementCount(), 250); // known before the run
    QStringList announced;
    QList<int> progress;
    QObject window;
    f.runner.setOnParse(&window, [&](const QString &text) { announced << text; });
    f.runner.setOnProgress(&window, [&](int done, int total) {
        QCOMPARE(total, 250);
        progress << done;
    });
    // A handler no longer keeps the run off the batched path: progress comes
    // once per block of 100 statements.
    f.runner.ExecuteScript();
    // Sending statements in blocks does not thin out the announcements: there is still one for
    // each statement.
    QCOMPARE(announced.size(), 250);
    QCOMPARE(announced.first(), QStringLiteral("INSERT INTO T VALUES (1)"));
    QCOMPARE(announced.last(), QStringLiteral("INSERT INTO T VALUES (250)"));
    // The first call comes with nothing done, then one follows each full block, and the last block
    // of 50 ends at 250.
    QCOMPARE(progress, (QList<int>{0, 100, 200, 250}));
    QCOMPARE(f.runner.executedCount(), 250);
    f.tr.Commit();
    QCOMPARE(f.column(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("250")});
}

void ScriptRunnerTest::cancelBetweenStatements()
{
    Fixture f(m_env.file(QStringLiteral("cancel.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    f.run(QStringLiteral("CREATE TABLE T (ID INTEGER);"));
    // Cancelled from the handler, as another thread would: the statement
    // announced still runs, the next one does not.
    f.runner.setOnParse([&](const QString &text) {
        if (text.contains(QLatin1String("(2)")))
            f.runner.cancel();
    });
    try {
        f.run(QStringLiteral("INSERT INTO T VALUES (1) RETURNING ID;\nINSERT INTO T VALUES (2) RETURNING ID;\n"
                             "INSERT INTO T VALUES (3) RETURNING ID;"));
        QFAIL("not cancelled");
    } catch (const EScriptCancelled &e) {
        // The error names the statement that was not started, 3, rather than the one during which
        // cancel was called.
        QCOMPARE(e.statementNumber(), 3);
        QCOMPARE(e.line(), 3);
    }
    QCOMPARE(f.runner.executedCount(), 2);
    f.tr.Commit();
    // Cancelling does not roll back: the two rows were still pending and the caller's commit keeps
    // them.
    QCOMPARE(f.column(QStringLiteral("SELECT ID FROM T ORDER BY ID")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The next run starts afresh.
    f.runner.clearOnParse();
    f.run(QStringLiteral("INSERT INTO T VALUES (3);"));
    // The count belongs to one run: it is 1 here, not 3.
    QCOMPARE(f.runner.executedCount(), 1);
}

void ScriptRunnerTest::unterminatedTail()
{
    Fixture f(m_env.file(QStringLiteral("tail.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
    f.run(QStringLiteral("CREATE TABLE T (ID INTEGER);\n\nINSERT INTO T VALUES (1)"));
    QCOMPARE(f.runner.unterminatedStatement(), 2);
    QCOMPARE(f.runner.unterminatedLine(), 3);
    f.run(QStringLiteral("INSERT INTO T VALUES (2);"));
    // Zero means that the latest run had no such tail; the value of the run before is not kept.
    QCOMPARE(f.runner.unterminatedStatement(), 0);
    // A SET TERM block without its end: named, and nothing of the tail is sent.
    try {
        f.run(QStringLiteral("SET TERM ^ ;\nINSERT INTO T VALUES (3)^\nINSERT INTO T VALUES (4);\n"
                             "INSERT INTO T VALUES (5);"));
        QFAIL("no error");
    } catch (const EScriptError &e) {
        QVERIFY2(e.reason().contains(QStringLiteral("terminator \"^\" set on line 1 was never used")),
                 qPrintable(e.reason()));
        QCOMPARE(e.line(), 3);
    }
    f.tr.Commit();
    // The error left the transaction open, so the commit keeps row 3 along with the rows pending
    // from the two runs before.
    QCOMPARE(f.column(QStringLiteral("SELECT ID FROM T ORDER BY ID")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

void ScriptRunnerTest::accentedFileNames_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("name");
    for (const char *form : {"embedded", "tcp"})
        for (const char *charset : {"WIN1252", "UTF8", "NONE"}) {
            // The label joins form, charset and kind of name, so each of the twelve rows can be
            // told apart and run on its own.
            const auto row = [&](const char *label, const QString &name) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(form), QLatin1String(charset),
                                                                      QLatin1String(label))))
                    << QString::fromLatin1(form) << QString::fromLatin1(charset) << name;
            };
            // The charset in the file name keeps the rows of one form from sharing a file, as they
            // all use the same folder.
            row("Portuguese", QStringLiteral("Vendas_ção_%1.fdb").arg(QLatin1String(charset)));
            // Cyrillic and Greek letters have no place in WIN1252, so this name only works if the
            // path does not depend on the charset of the connection.
            row("beyond Windows-1252", QStringLiteral("Продажи_Ωμέγα_%1.fdb").arg(QLatin1String(charset)));
        }
}

void ScriptRunnerTest::accentedFileNames()
{
    QFETCH(QString, form);
    QFETCH(QString, charset);
    QFETCH(QString, name);
    const test::TestServer server;
    if (form == QLatin1String("tcp") && !server.available())
        QSKIP("no test server (QUILLET_FB_PORT unset)");
    // For the tcp form the folder lies in the server's data directory, yet it is created and
    // checked from this process, so the server must share this machine's file system.
    const QString folder = form == QLatin1String("tcp") ? QDir(server.dataDir).filePath(QStringLiteral("pastaçã"))
                                                        : m_env.file(QStringLiteral("pastaçã"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // A file left by a run that broke off would make CREATE DATABASE fail.
    QFile::remove(path);
    const QString user = form == QLatin1String("tcp") ? server.user : QStringLiteral("SYSDBA");
    const QString password = form == QLatin1String("tcp") ? server.password : QStringLiteral("x");
    const QString databaseName =
        form == QLatin1String("tcp") ? server.host + u'/' + server.port + u':' + path : path;
    {
        // Created by a script, as the creation window and quillet-cli do.
        Fixture f(databaseName, user, password, false);
        // Set after the Fixture has configured the connection and before the script attaches, so
        // that this row's charset is the one in use.
        f.db.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=%1").arg(charset)});
        f.runner.setAutoConnect(true);
        f.run(QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3';\nCREATE TABLE T (ID INTEGER);")
                  .arg(path, user, password));
        f.tr.Commit();
        // Detaches before the file is looked for and opened again, so the second connection does
        // not lean on the first.
        f.db.setConnected(false);
    }
    // Looks for the name as Qt spells it: a file created under a wrongly converted name would not
    // be found.
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    // Attached again by name.
    DatabaseConnection c;
    test::configure(c, databaseName, user, password);
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=%1").arg(charset)});
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement q(c, tr);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"));
    q.execute();
    QVERIFY(q.fetch());
    // Finding the script's table shows that the name leads back to the same database.
    QCOMPARE(q.text(0), QStringLiteral("1"));
    // The cursor is closed first and the transaction ended next, so nothing is left open on the
    // attachment when the database is dropped.
    q.closeCursor();
    tr.Commit();
    Status st;
    c.client().isc_drop_database(st, c.handle());
    QVERIFY(!st.failed());
}

QTEST_GUILESS_MAIN(ScriptRunnerTest)
#include "script_runner_test.moc"
