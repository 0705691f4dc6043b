// The query connection with its parameter lines, the query, the on-demand
// result model and the data module, on the embedded engine and over TCP.

#include "datamodule.h"
#include "dbtest.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace quillet;
using namespace quillet::db;

namespace {

// 1000 rows of N from a recursive CTE; crossed with itself for bigger results.
const QString kRows = QStringLiteral(
    "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
    "SELECT N + 1 FROM R WHERE N < 1000) ");

// Flattens the parsed settings into one line, so a data row can state all seven values in a single
// string. Enums and booleans are printed as integers: isolation 0 is read committed and 1 is
// snapshot, as the rows of settingsFromParams_data show.
QString summary(const QueryConnectionSettings &s)
{
    return QStringLiteral("cs=%1 d=%2 iso=%3 wait=%4 retain=%5 blob=%6 trim=%7")
        .arg(s.charset)
        .arg(s.dialect)
        .arg(int(s.isolation))
        .arg(int(s.waitOnLocks))
        .arg(int(s.commitRetain))
        .arg(s.blobLimit)
        .arg(int(s.trimChar));
}

// The lines the main window builds for the query connection, in its order;
// "Name=Value" overrides replace a line of that name or are added.
QStringList queryParams(const QString &database, const QString &user, const QString &password,
                        const QStringList &overrides = {})
{
    // The values here are the baseline that the rows of settingsFromParams_data and
    // paramsHonoured_data vary. ServerCharSet is left empty on purpose, because the parser has to
    // turn that into WIN1252.
    QStringList lines = {QStringLiteral("DriverName=Firebird"), QStringLiteral("Database=") + database,
                         QStringLiteral("RoleName="), QStringLiteral("User_Name=") + user,
                         QStringLiteral("Password=") + password, QStringLiteral("ServerCharSet="),
                         QStringLiteral("SQLDialect=3"), QStringLiteral("ErrorResourceFile="),
                         QStringLiteral("LocaleCode=0000"), QStringLiteral("BlobSize=-1"),
                         QStringLiteral("CommitRetain=False"), QStringLiteral("WaitOnLocks=True"),
                         QStringLiteral("IsolationLevel=ReadCommitted"),
                         QStringLiteral("Trim Char=False")};
    for (const QString &o : overrides) {
        // The name keeps its '=', so "SQLDialect=1" looks for lines that start with "SQLDialect="
        // and cannot hit a longer name with the same beginning. Each override must contain '=';
        // without one the name is empty and matches every line.
        const QString name = o.left(o.indexOf(u'=') + 1);
        bool replaced = false;
        for (QString &line : lines)
            if (line.startsWith(name, Qt::CaseInsensitive)) {
                line = o;
                replaced = true;
            }
        if (!replaced)
            lines << o;
    }
    return lines;
}

QString memoText()
{
    QString s = QStringLiteral("Ação;");
    // Each pass doubles the text, so 5 characters become 5 * 2^14 = 81,920. createFixture builds
    // the same text on the server with the same 14 doublings, and the two loops must stay in step
    // for textBlobs to pass.
    for (int i = 0; i < 14; ++i)
        s += s;
    return s; // 81,920 characters, more than one blob segment
}

// Data-driven tests run on both access forms; TCP needs the test server.
#define REQUIRE_FORM(form)                                                                         \
    if (databaseFor(form).isEmpty())                                                               \
        QSKIP("no test server (QUILLET_FB_PORT unset)");

} // namespace

// Checks the query side of the program from parameter parsing up to the data module. Qt Test runs
// initTestCase first, which builds one fixture database per access form, and then the slots in the
// order declared, calling a slot's _data function before it. The tests share these databases:
// table T is only read, while COUNTER is changed by execThenOpen, so a test must not count on a
// fixed value there. Each test opens its own connections, through openConnection or directly, and
// rows for TCP are skipped when no test server is set up.
class QueryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void settingsFromParams_data();
    void settingsFromParams();

    void paramsHonoured_data();
    void paramsHonoured();
    void execThenOpen_data() { accessForms(); }
    void execThenOpen();
    void missingDatabaseLine();

    void chunkedFetch_data() { accessForms(); }
    void chunkedFetch();
    void readAheadAndReadAll_data() { accessForms(); }
    void readAheadAndReadAll();
    void cancelCloseAndDisable();
    void fetchErrorKeepsRows();
    void textBlobs_data() { accessForms(); }
    void textBlobs();
    void cancelRunningCall_data() { accessForms(); }
    void cancelRunningCall();

    void dataModule();
    void dataModuleConnectionLost();

private:
    void accessForms();
    QString databaseFor(const QString &form);
    void createFixture(const QString &databaseName);
    void openConnection(QueryConnection &c, const QString &form, const QStringList &overrides = {});

    test::TestEnv m_env;
    test::TestServer m_server;
    // Both names are set once by initTestCase. m_tcp stays empty without a test server, and an
    // empty name from databaseFor is what makes REQUIRE_FORM skip a row.
    QString m_embedded;
    QString m_tcp;
};

// Supplies the "form" column for tests that differ only in how the database is reached.
// paramsHonoured_data has more columns and builds its own rows for the two forms.
void QueryTest::accessForms()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("tcp") << QStringLiteral("tcp");
}

QString QueryTest::databaseFor(const QString &form)
{
    if (form == u"tcp") {
        if (!m_server.available())
            return {};
        return m_tcp;
    }
    return m_embedded;
}

// Builds the same tables, role and data in whichever database it is given, so that a test can
// expect equal results from both forms. It throws on any SQL error the statement layer reports,
// which then fails initTestCase.
void QueryTest::createFixture(const QString &databaseName)
{
    DatabaseConnection c;
    test::configure(c, databaseName, m_server.user, m_server.password);
    c.createDatabase(test::createStatement(databaseName, m_server.user,
                                           m_server.password.isEmpty() ? QStringLiteral("x")
                                                                       : m_server.password),
                     3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, C CHAR(5), "
                       "MEMO BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY)"),
        QStringLiteral("CREATE TABLE COUNTER (N INTEGER)"),
        QStringLiteral("CREATE ROLE R1"),
        QStringLiteral("GRANT R1 TO SYSDBA"),
    };
    // Each DDL statement is committed by itself because Firebird lets a new table be used by other
    // statements only after the commit that creates it. The inserts below would fail without this.
    for (const QString &sql : ddl) {
        SqlStatement::executeImmediate(c, tr, sql, 3);
        tr.Commit();
    }
    // Two hex digits per byte for 300 bytes, with the value wrapping after 255: byte 255 is ff and
    // byte 256 is 00 again. textBlobs relies on this length and on byte 255.
    QString bin;
    for (int i = 0; i < 300; ++i)
        bin += QStringLiteral("%1").arg(i % 256, 2, 16, QLatin1Char('0'));
    // Order matters: row 1 of T has to exist before the block updates its MEMO. An UPDATE that
    // finds no row is not an error, so a wrong order would only show up later, as an empty memo in
    // textBlobs.
    const QStringList dml = {
        QStringLiteral("INSERT INTO COUNTER VALUES (0)"),
        QStringLiteral("INSERT INTO T (ID, C, BIN) VALUES (1, 'ab', CAST(X'%1' AS BLOB SUB_TYPE BINARY))")
            .arg(bin),
        // Doubling in PSQL: the text grows past a single segment.
        QStringLiteral("EXECUTE BLOCK AS DECLARE S BLOB SUB_TYPE TEXT = 'Ação;'; DECLARE I INTEGER = 0; "
                       "BEGIN WHILE (I < 14) DO BEGIN S = S || S; I = I + 1; END "
                       "UPDATE T SET MEMO = :S WHERE ID = 1; END"),
    };
    for (const QString &sql : dml)
        SqlStatement::executeImmediate(c, tr, sql, 3);
    tr.Commit();
}

void QueryTest::initTestCase()
{
    m_embedded = m_env.file(QStringLiteral("query.fdb"));
    createFixture(m_embedded);
    if (m_server.available()) {
        // The TCP database lives in the server's data folder, which can outlast this run, so a
        // random number keeps CREATE DATABASE from meeting a file of the same name.
        m_tcp = m_server.databaseName(
            QStringLiteral("query-%1.fdb").arg(QRandomGenerator::global()->generate()));
        createFixture(m_tcp);
    }
}

// Connects the way the main window does, with the driver names set first and the parameter lines
// next. Setting Connected comes last because that step opens the attachment using the lines. The
// caller must have checked the form with REQUIRE_FORM, otherwise the Database= line is empty.
void QueryTest::openConnection(QueryConnection &c, const QString &form, const QStringList &overrides)
{
    const QString db = databaseFor(form);
    c.setDriverName(QStringLiteral("Firebird"));
    c.setConnectionName(QStringLiteral("MyFirebird"));
    c.setGetDriverFunc(QStringLiteral("getSQLDriverFirebird"));
    c.setLibraryName(QStringLiteral("dbxfb.dll"));
    c.setVendorLib(QStringLiteral("FBCLIENT.DLL"));
    c.setParams(queryParams(db, m_server.user, m_server.password, overrides));
    c.setConnected(true);
}

void QueryTest::settingsFromParams_data()
{
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<QString>("expected"); // summary, or "error"
    // No overrides: the empty ServerCharSet line already has to come out as WIN1252.
    QTest::newRow("the main window's lines")
        << QStringList() << "cs=WIN1252 d=3 iso=0 wait=1 retain=0 blob=-1 trim=0";
    QTest::newRow("charset, dialect")
        << QStringList{"ServerCharSet=utf8", "SQLDialect=1"}
        << "cs=UTF8 d=1 iso=0 wait=1 retain=0 blob=-1 trim=0";
    QTest::newRow("snapshot, no wait, retain")
        << QStringList{"IsolationLevel=RepeatableRead", "WaitOnLocks=False", "CommitRetain=True"}
        << "cs=WIN1252 d=3 iso=1 wait=0 retain=1 blob=-1 trim=0";
    // Firebird has no dirty read, so the nearest level it offers is expected, which is the same
    // iso=0 as the default.
    QTest::newRow("dirty read reads committed")
        << QStringList{"IsolationLevel=DirtyRead"} << "cs=WIN1252 d=3 iso=0 wait=1 retain=0 blob=-1 trim=0";
    // The line gives kilobytes and the setting holds bytes: 2 * 1024 = 2048. A value of -1 is
    // passed on unscaled, as the other rows show, while other negative values such as -5 are
    // rejected.
    QTest::newRow("blob size in KB, trim")
        << QStringList{"BlobSize=2", "Trim Char=True"}
        << "cs=WIN1252 d=3 iso=0 wait=1 retain=0 blob=2048 trim=1";
    QTest::newRow("empty values keep defaults")
        << QStringList{"SQLDialect=", "IsolationLevel=", "WaitOnLocks=", "BlobSize="}
        << "cs=WIN1252 d=3 iso=0 wait=1 retain=0 blob=-1 trim=0";
    QTest::newRow("bad dialect") << QStringList{"SQLDialect=x"} << "error";
    QTest::newRow("dialect out of range") << QStringList{"SQLDialect=4"} << "error";
    QTest::newRow("bad isolation") << QStringList{"IsolationLevel=Chaos"} << "error";
    QTest::newRow("bad boolean") << QStringList{"WaitOnLocks=maybe"} << "error";
    QTest::newRow("bad blob size") << QStringList{"BlobSize=-5"} << "error";
    QTest::newRow("charset cannot smuggle DPB text")
        << QStringList{"ServerCharSet=WIN1252;x"} << "error";
}

void QueryTest::settingsFromParams()
{
    QFETCH(QStringList, overrides);
    QFETCH(QString, expected);
    // Only the parser runs here; nothing is opened, so "db", "u" and "p" need not exist. They are
    // compared afterwards to show that overrides leave the login lines alone.
    const QStringList lines = queryParams(QStringLiteral("db"), QStringLiteral("u"), QStringLiteral("p"), overrides);
    if (expected == u"error") {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, QueryConnectionSettings::fromParams(lines));
        return;
    }
    const QueryConnectionSettings s = QueryConnectionSettings::fromParams(lines);
    QCOMPARE(summary(s), expected);
    QCOMPARE(s.database, QStringLiteral("db"));
    QCOMPARE(s.userName, QStringLiteral("u"));
    QCOMPARE(s.password, QStringLiteral("p"));
}

void QueryTest::paramsHonoured_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // These queries ask the server what it has in force for this very attachment and transaction.
    // Comparing the client's own settings would not show whether they reached the server.
    const QString charset = QStringLiteral(
        "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
        "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    const QString isolation =
        QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') FROM RDB$DATABASE");
    const QString lockTimeout = QStringLiteral(
        "SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
    // Eleven cases for each of the two forms, 22 rows in all. The form is part of the row name, so
    // the names stay distinct in the test log.
    for (const char *form : {"embedded", "tcp"}) {
        // Returns the new row with the form already filled in, so that each call below streams
        // only the remaining three columns: overrides, SQL and expected text.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(form), QLatin1String(name))))
                   << QString::fromLatin1(form);
        };
        row("empty charset is WIN1252") << QStringList() << charset << "WIN1252";
        row("charset UTF8") << QStringList{"ServerCharSet=UTF8"} << charset << "UTF8";
        row("read committed") << QStringList() << isolation << "READ COMMITTED";
        row("repeatable read") << QStringList{"IsolationLevel=RepeatableRead"} << isolation << "SNAPSHOT";
        row("serializable") << QStringList{"IsolationLevel=Serializable"} << isolation << "CONSISTENCY";
        // In MON$TRANSACTIONS a lock timeout of -1 means wait without limit and 0 means do not
        // wait at all.
        row("waits on locks") << QStringList() << lockTimeout << "-1";
        row("no wait") << QStringList{"WaitOnLocks=False"} << lockTimeout << "0";
        // The same division tells the dialects apart: dialect 3 divides integers as integers and
        // gives 0, dialect 1 gives the fraction 0.5.
        row("dialect 3") << QStringList() << "SELECT 1/2 FROM RDB$DATABASE" << "0";
        row("dialect 1") << QStringList{"SQLDialect=1"} << "SELECT 1/2 FROM RDB$DATABASE" << "0.5";
        // Depends on createFixture, which creates R1 and grants it to SYSDBA. CURRENT_ROLE would
        // not be R1 without the grant.
        row("role") << QStringList{"RoleName=R1"} << "SELECT CURRENT_ROLE FROM RDB$DATABASE" << "R1";
        // Markers and colons reach the server as typed.
        row("text unchanged") << QStringList()
                               << "SELECT ':p' || '?' -- :q ?\nFROM RDB$DATABASE" << ":p?";
    }
}

void QueryTest::paramsHonoured()
{
    QFETCH(QString, form);
    REQUIRE_FORM(form);
    QFETCH(QStringList, overrides);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QueryConnection c;
    openConnection(c, form, overrides);
    SqlQuery q;
    q.setSQLConnection(&c);
    // Split into lines as an editor would hand them over. In the "text unchanged" row the line
    // break has to survive, since it ends the -- comment; joined with a blank, the FROM clause
    // would become part of the comment.
    q.setSQL(sql.split(u'\n'));
    q.Open();
    std::vector<QVariant> row;
    QVERIFY(q.fetchRow(row));
    QCOMPARE(QueryResultModel::displayText(row.at(0)).trimmed(), expected);
    q.Close();
    c.setConnected(false);
    QVERIFY(!c.Connected());
}

void QueryTest::execThenOpen()
{
    QFETCH(QString, form);
    REQUIRE_FORM(form);
    QueryConnection c;
    openConnection(c, form);
    SqlQuery q;
    q.setSQLConnection(&c);
    q.setSQL({QStringLiteral("SELECT N FROM COUNTER")});
    q.Open();
    std::vector<QVariant> row;
    QVERIFY(q.fetchRow(row));
    // Remembered instead of assuming 0, so the checks below hold whatever value the counter has
    // when this row starts.
    const int before = row.at(0).toInt();

    // The window runs the text directly, then opens it: an UPDATE is applied
    // once and the opening step fails.
    q.setSQL({QStringLiteral("UPDATE COUNTER"), QStringLiteral("SET N = N + 1")});
    QCOMPARE(q.ExecSQL(), 1);
    QVERIFY(!c.transaction().InTransaction()); // CommitRetain=False ends it
    // Opening an UPDATE fails because it gives no result set, and it must not be applied a second
    // time. The later check for before + 1 would see before + 2 if it were.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
    QVERIFY(!q.Active());

    q.setSQL({QStringLiteral("SELECT N FROM COUNTER")});
    QCOMPARE(q.ExecSQL(), 0); // a SELECT run directly returns nothing
    q.Open();
    QCOMPARE(q.FieldNames(), QStringList{QStringLiteral("N")});
    QVERIFY(q.fetchRow(row));
    QCOMPARE(row.at(0).toInt(), before + 1);
    // COUNTER holds one row. The end is known only once a further fetch finds nothing, so this
    // call has to come before the check of Eof.
    QVERIFY(!q.fetchRow(row));
    QVERIFY(q.Eof());

    // CommitRetain=True keeps the transaction context after each statement.
    QueryConnection r;
    openConnection(r, form, {QStringLiteral("CommitRetain=True")});
    SqlQuery qr;
    qr.setSQLConnection(&r);
    qr.setSQL({QStringLiteral("UPDATE COUNTER SET N = N - 1")});
    QCOMPARE(qr.ExecSQL(), 1);
    QVERIFY(r.transaction().InTransaction());

    // A syntax error is the server's message.
    q.setSQL({QStringLiteral("SELEC 1 FROM RDB$DATABASE")});
    // Written out by hand because the text of the error matters, not just its type. QFAIL returns
    // from the test, so a statement that wrongly succeeds cannot pass unnoticed.
    try {
        q.Open();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Token unknown")), qPrintable(e.message()));
    }
}

void QueryTest::missingDatabaseLine()
{
    // A kind that is neither "Firebird" nor "Interbase" gets no Database= line.
    QueryConnection c;
    c.setParams({QStringLiteral("RoleName="), QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=x")});
    // The message has to name the line that is missing, but must not repeat the other lines it was
    // given, as they include the password.
    try {
        c.setConnected(true);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.message().contains(QStringLiteral("Database=")));
        QVERIFY(!e.message().contains(QStringLiteral("Password")));
    }
    QVERIFY(!c.Connected());
    QCOMPARE(c.LoginPrompt(), false);
}

void QueryTest::chunkedFetch()
{
    QFETCH(QString, form);
    REQUIRE_FORM(form);
    QueryConnection c;
    openConnection(c, form);
    SqlQuery q;
    q.setSQLConnection(&c);
    // A.N runs to 1000 and B.N to 100, giving 100,000 rows with IDs 1 to 100000 and no gaps: the
    // last is 999 * 100 + 100. With ORDER BY 1 the model row i holds ID i + 1, which the checks
    // below use.
    q.setSQL({kRows + QStringLiteral("SELECT (A.N - 1) * 100 + B.N AS ID, 'row ' || ((A.N - 1) * 100 + B.N) AS TXT "
                                     "FROM R A CROSS JOIN R B WHERE B.N <= 100 ORDER BY 1")});
    QueryResultModel model;
    model.setDataSet(&q);
    q.Open();
    QCOMPARE(model.rowCount(), 0); // disabled: nothing shown, nothing read
    QCOMPARE(model.chunkSize(), 256);
    model.setEnabled(true);
    QCOMPARE(model.rowCount(), 256);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("TXT"));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toInt(), 1);
    QCOMPARE(model.data(model.index(255, 1)).toString(), QStringLiteral("row 256"));
    QVERIFY(model.canFetchMore(QModelIndex()));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    int afterTester = 0;
    {
        // The tester checks the first chunks; it revisits every row on each
        // insert, too slow to keep for the whole result.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        afterTester = model.rowCount();
        QVERIFY(afterTester % 256 == 0); // the tester fetches too
        for (int i = 0; i < 4; ++i)
            model.fetchMore(QModelIndex());
        // Four plain chunks hold only while an eighth of the rows read is at most 256, that is up
        // to 2048 rows. The fourth fetch starts at afterTester + 768, so the tester may have read
        // 1280 rows at most; a tester that reads more would need another expectation here.
        QCOMPARE(model.rowCount(), afterTester + 4 * 256);
        afterTester = model.rowCount();
    }
    // A small budget sends the rows scrolled past to the file.
    model.rowStore().setMemoryBudget(64 * 1024);
    // Created after the tester's block, so it records just the fetches of the loop below, the
    // first of which starts at row afterTester.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    int rounds = 0;
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        ++rounds;
    }
    QCOMPARE(model.rowCount(), 100000);
    QCOMPARE(inserted.count(), rounds);
    // Each fetch reads an eighth of the rows read so far, at least a chunk.
    int expectedFirst = afterTester;
    // The arguments are parent, first and last row, with last included. For example, a fetch
    // starting at row 4096 must bring 4096 / 8 = 512 rows, and the final one only what is left up
    // to 100,000. Checking first against the running total also rules out gaps and overlaps.
    for (const QList<QVariant> &insert : std::as_const(inserted)) {
        const int first = insert.at(1).toInt();
        const int size = insert.at(2).toInt() - first + 1;
        QCOMPARE(first, expectedFirst);
        QCOMPARE(size, std::min(std::max(first / 8, 256), 100000 - first));
        expectedFirst += size;
    }
    // Growing by an eighth each time, about 2,300 rows reach 100,000 in some 32 fetches. Fixed
    // chunks of 256 would take more than 300.
    QVERIFY(rounds < 50);
    QCOMPARE(model.data(model.index(99999, 0), Qt::EditRole).toInt(), 100000);
    QCOMPARE(model.data(model.index(99999, 1)).toString(), QStringLiteral("row 100000"));
    // First makes sure that rows really went to the file; only then do the reads of row 0 and row
    // 50000 below show that jumping back works with a store over its budget.
    QVERIFY(model.rowStore().spilledBlocks() > 0);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("row 1"));
    QCOMPARE(model.data(model.index(50000, 0), Qt::EditRole).toInt(), 50001);
    QVERIFY(q.Eof());
    QVERIFY(!c.transaction().InTransaction()); // reaching the end ends the transaction
    QVERIFY(model.lastError().isEmpty());
}

void QueryTest::readAheadAndReadAll()
{
    QFETCH(QString, form);
    REQUIRE_FORM(form);
    QueryConnection c;
    openConnection(c, form);
    SqlQuery q;
    q.setSQLConnection(&c);
    q.setSQL({kRows + QStringLiteral("SELECT N FROM R ORDER BY 1")});
    QueryResultModel model;
    model.setDataSet(&q);
    q.Open();
    model.setEnabled(true);
    QCOMPARE(model.rowCount(), 256);
    // A read-ahead larger than the usual fetch is read in one.
    model.fetchAhead(300);
    // 256 + 300 = 556. The usual fetch would have stopped at 512, as an eighth of 256 is below the
    // chunk size.
    QCOMPARE(model.rowCount(), 556);
    QSignalSpy ended(&model, &QueryResultModel::readAllEnded);
    // readAll has finished when it returns, so the signal can be checked at once without an event
    // loop. Its argument is true because the end was reached, with the remaining 444 rows read.
    model.readAll();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toBool(), true);
    QCOMPARE(model.rowCount(), 1000);
    QVERIFY(!model.hasMore());
    QCOMPARE(model.data(model.index(999, 0), Qt::EditRole).toInt(), 1000);
}

void QueryTest::cancelCloseAndDisable()
{
    QueryConnection c;
    openConnection(c, QStringLiteral("embedded"));
    SqlQuery q;
    q.setSQLConnection(&c);
    // A million rows, so the result is far from its end whenever the test disables or cancels it.
    q.setSQL({kRows + QStringLiteral("SELECT A.N FROM R A CROSS JOIN R B")});
    QueryResultModel model;
    model.setDataSet(&q);
    model.setChunkSize(100);
    q.Open();
    model.setEnabled(true);
    QCOMPARE(model.rowCount(), 100);

    // Disabling hides the rows; enabling shows the same rows again.
    model.setEnabled(false);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(!model.canFetchMore(QModelIndex()));
    model.setEnabled(true);
    // Still 100 and not 200: enabling again shows the stored rows and does not read another chunk.
    QCOMPARE(model.rowCount(), 100);

    // Cancel keeps what was read, reads no more and frees the connection.
    model.cancel();
    QVERIFY(model.cancelled());
    QCOMPARE(model.rowCount(), 100);
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QVERIFY(!q.Active());
    QVERIFY(!c.transaction().InTransaction());

    // A new result replaces the old one; new text empties the model.
    q.setSQL({QStringLiteral("SELECT 1 AS ONE, 2 AS TWO FROM RDB$DATABASE")});
    QCOMPARE(model.rowCount(), 100); // the cancelled rows stay until a new result
    q.Open();
    QVERIFY(!model.cancelled());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 2);
    q.setSQL({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    // Unlike the cancelled rows above, a result that was not cancelled goes as soon as the text
    // changes, before anything new is opened.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);

    // Closing the connection closes the query.
    q.Open();
    c.setConnected(false);
    QVERIFY(!q.Active());
    QCOMPARE(model.rowCount(), 0);
}

void QueryTest::fetchErrorKeepsRows()
{
    QueryConnection c;
    openConnection(c, QStringLiteral("embedded"));
    SqlQuery q;
    q.setSQLConnection(&c);
    // Row N = 300 divides by zero, so 299 good rows come before the error. That is past the first
    // chunk of 256, which puts the failure in the second fetch and not in the opening.
    q.setSQL({kRows + QStringLiteral("SELECT N, 1000 / (300 - N) AS Q FROM R")});
    QueryResultModel model;
    model.setDataSet(&q);
    q.Open();
    model.setEnabled(true);
    QCOMPARE(model.rowCount(), 256);
    QSignalSpy failed(&model, &QueryResultModel::fetchFailed);
    model.fetchMore(QModelIndex());
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("divide")) ||
            failed.at(0).at(0).toString().contains(QStringLiteral("zero")));
    // The failed fetch still delivers the 43 rows it read before the error: 256 + 43 = 299.
    QCOMPARE(model.rowCount(), 299);
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QVERIFY(!model.lastError().isEmpty());
    // The connection is usable afterwards; the enabled model shows the new result.
    q.setSQL({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    QCOMPARE(model.rowCount(), 0);
    q.Open();
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.lastError().isEmpty());
}

void QueryTest::textBlobs()
{
    QFETCH(QString, form);
    REQUIRE_FORM(form);
    const QString memo = memoText();
    {
        QueryConnection c;
        openConnection(c, form);
        SqlQuery q;
        q.setSQLConnection(&c);
        q.setSQL({QStringLiteral("SELECT C, MEMO, BIN FROM T WHERE ID = 1")});
        QueryResultModel model;
        model.setDataSet(&q);
        q.Open();
        model.setEnabled(true);
        QCOMPARE(model.rowCount(), 1);
        const QString got = model.data(model.index(0, 1), Qt::EditRole).toString();
        // Sizes are compared first, and the text with a plain ==, so that a failure prints two
        // numbers and not tens of thousands of characters.
        QCOMPARE(got.size(), memo.size());
        QVERIFY(got == memo);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("ab   "));
        // The edit role gives the raw bytes, while the display role below gives hex text cut short
        // with an ellipsis. Code that needs the whole value must use the edit role.
        const QByteArray bin = model.data(model.index(0, 2), Qt::EditRole).toByteArray();
        QCOMPARE(bin.size(), 300);
        QCOMPARE(quint8(bin.at(255)), quint8(255));
        const QString shown = model.data(model.index(0, 2)).toString();
        QVERIFY(shown.startsWith(QStringLiteral("000102")));
        QVERIFY(shown.endsWith(QChar(0x2026)));
    }
    {
        // BlobSize in KB cuts blobs; Trim Char trims CHAR values.
        QueryConnection c;
        openConnection(c, form, {QStringLiteral("BlobSize=1"), QStringLiteral("Trim Char=True")});
        SqlQuery q;
        q.setSQLConnection(&c);
        q.setSQL({QStringLiteral("SELECT C, MEMO FROM T WHERE ID = 1")});
        q.Open();
        std::vector<QVariant> row;
        QVERIFY(q.fetchRow(row));
        QCOMPARE(row.at(0).toString(), QStringLiteral("ab"));
        // BlobSize=1 allows 1024 bytes. That equals 1024 characters only because the empty charset
        // line means WIN1252 with one byte per character; under UTF8 the accented letters would
        // take two.
        QCOMPARE(row.at(1).toString(), memo.left(1024));
    }
}

void QueryTest::cancelRunningCall()
{
    QFETCH(QString, form);
    REQUIRE_FORM(form);
    QueryConnection c;
    openConnection(c, form);
    SqlQuery q;
    q.setSQLConnection(&c);
    // A billion-row count: runs until it is cancelled.
    q.setSQL({kRows + QStringLiteral("SELECT COUNT(*) FROM R A CROSS JOIN R B CROSS JOIN R C")});
    q.Open();
    // Cancel until the fetch gives up: a cancel that comes before the call
    // starts may be dropped.
    std::atomic<bool> done = false;
    // CancelOperation has to come from a second thread, as this one is blocked inside fetchRow.
    // The 200 ms pause gives the call time to start, and the second look at done avoids a cancel
    // after the fetch has ended during the pause.
    std::thread canceller([&c, &done] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!done)
                c.CancelOperation();
        }
    });
    std::vector<QVariant> row;
    bool cancelled = false;
    try {
        q.fetchRow(row);
    } catch (const EDatabaseError &e) {
        // The error code is checked so that some other failure of the long query is not taken for
        // a cancel.
        cancelled = e.gdsCode() == isc_cancelled;
    }
    // The flag must be set before the join, or the loop would not end. Catching the exception
    // above matters too: leaving the function with the thread still joinable would terminate the
    // program.
    done = true;
    canceller.join();
    QVERIFY(cancelled);
    QVERIFY(c.Connected());
    q.setSQL({QStringLiteral("SELECT 7 FROM RDB$DATABASE")});
    q.Open();
    QVERIFY(q.fetchRow(row));
    QCOMPARE(row.at(0).toInt(), 7);
}

void QueryTest::dataModule()
{
    TDMPrinc dm;
    const QStringList names = {"UIBDB1", "UIBDBLocal", "UIBTransaction1", "UIBScript1",
                               "UIBSecurity1", "SqlConConsulta", "sqlqryConsulta"};
    // Looks the components up by object name among the module's children, so renaming or
    // reparenting one of them breaks this test.
    for (const QString &name : names)
        QVERIFY2(dm.findChild<QObject *>(name), qPrintable(name));
    // The grid's model is the module's but not its child: it stays on the
    // window thread when the module moves to a database worker.
    QCOMPARE(dm.dsConsulta->objectName(), QStringLiteral("dsConsulta"));
    const QStringList params = {QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=WIN1252")};
    QCOMPARE(dm.UIBDB1->Params(), params);
    QCOMPARE(dm.UIBDBLocal->Params(), params);
    QCOMPARE(dm.UIBDB1->CharacterSet(), QStringLiteral("WIN1252"));
    QCOMPARE(dm.UIBScript1->Transaction(), dm.UIBTransaction1);
    QCOMPARE(dm.sqlqryConsulta->SQLConnection(), dm.SqlConConsulta);
    QCOMPARE(dm.dsConsulta->DataSet(), dm.sqlqryConsulta);
    QVERIFY(!dm.dsConsulta->Enabled());
    QVERIFY(!dm.SqlConConsulta->LoginPrompt());

    // The connection in use: the local one, bound to the transaction and runner.
    dm.bindTo(dm.UIBDBLocal);
    QCOMPARE(dm.UIBTransaction1->DataBase(), dm.UIBDBLocal);
    QCOMPARE(dm.UIBScript1->DataBase(), dm.UIBDBLocal);
    // The signal carries the connection that was opened, which lets one handler serve both the
    // remote and the local one. The spy must exist before setConnected, as the signal is emitted
    // during that call.
    QSignalSpy after(&dm, &TDMPrinc::AfterConnect);
    dm.UIBDBLocal->setDatabaseName(m_embedded);
    dm.UIBDBLocal->setUserName(QStringLiteral("SYSDBA"));
    dm.UIBDBLocal->setConnected(true);
    QCOMPARE(after.count(), 1);
    QCOMPARE(after.at(0).at(0).value<DatabaseConnection *>(), dm.UIBDBLocal);
    // Adding 0 runs a real update through the script runner but leaves the counter's value as it
    // was for other tests.
    dm.UIBScript1->setScript({QStringLiteral("UPDATE COUNTER SET N = N + 0;")});
    dm.UIBScript1->ExecuteScript();
    dm.UIBTransaction1->Commit();

    // The query grid's run: text, direct run, open, field names, enable.
    dm.SqlConConsulta->setParams(queryParams(m_embedded, QStringLiteral("SYSDBA"), QString()));
    dm.SqlConConsulta->setConnected(true);
    // The grid is switched off before the run and on again only after the field names are known,
    // so rows are read into it at the last step. ExecSQL on a SELECT returns no rows, hence the
    // Open that follows.
    dm.dsConsulta->setEnabled(false);
    dm.sqlqryConsulta->setSQL({QStringLiteral("SELECT ID, C, MEMO FROM T")});
    dm.sqlqryConsulta->ExecSQL();
    dm.sqlqryConsulta->Open();
    QCOMPARE(dm.sqlqryConsulta->FieldNames(),
             (QStringList{QStringLiteral("ID"), QStringLiteral("C"), QStringLiteral("MEMO")}));
    dm.dsConsulta->setEnabled(true);
    QCOMPARE(dm.dsConsulta->rowCount(), 1);
}

void QueryTest::dataModuleConnectionLost()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    TDMPrinc dm;
    test::configure(*dm.UIBDB1, m_tcp, m_server.user, m_server.password);
    QSignalSpy lost(&dm, &TDMPrinc::OnConnectionLost);
    QSignalSpy after(&dm, &TDMPrinc::AfterConnect);
    dm.UIBDB1->setConnected(true);
    QCOMPARE(after.count(), 1);

    // Another attachment ends this one on the server.
    DatabaseTransaction *tr = dm.UIBTransaction1;
    // The attachment must tell its own number while it is still alive. The cursor is closed and
    // the transaction committed before the other connection steps in.
    SqlStatement id(*dm.UIBDB1, *tr);
    id.prepare(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    id.execute();
    QVERIFY(id.fetch());
    const QString attachment = id.text(0);
    id.closeCursor();
    tr->Commit();
    {
        DatabaseConnection killer;
        test::configure(killer, m_tcp, m_server.user, m_server.password);
        killer.setConnected(true);
        DatabaseTransaction ktr;
        ktr.setDataBase(&killer);
        // In Firebird, deleting a row of MON$ATTACHMENTS makes the server end that attachment. The
        // module's connection is not told; it finds out at its next call to the server.
        SqlStatement::executeImmediate(
            killer, ktr, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") + attachment, 3);
        ktr.Commit();
    }
    // This call meets the dead attachment. The error still reaches the caller, and besides that
    // the module reports the loss exactly once and marks the connection as closed, so that the
    // same object can connect again below.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.UIBDB1->GetMetadata(true));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).value<DatabaseConnection *>(), dm.UIBDB1);
    QVERIFY(!dm.UIBDB1->Connected());
    dm.UIBDB1->setConnected(true);
    QCOMPARE(after.count(), 2);
}

QTEST_GUILESS_MAIN(QueryTest)
#include "tst_query.moc"
