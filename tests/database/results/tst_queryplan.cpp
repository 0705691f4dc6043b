// Plans before running and what a run cost after it, against the private
// server: the classic plan as isql prints it, the detailed plan's tree, the
// full-scan warnings, the exact per-table counters of a run, the script
// runner's per-statement timing, and quillet-cli query --plan/--stats and
// run --stats.

#include "dbtest.h"
#include "query.h"
#include "queryplan.h"
#include "runstats.h"
#include "scriptrunner.h"
#include "testenv.h"

#include <QProcess>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

namespace {

// Departments, employees (joined through named indexes) and a larger table.
const QStringList kFixture = {
    QStringLiteral("CREATE TABLE DEPARTMENT (DEPT_NO CHAR(3) NOT NULL CONSTRAINT PK_DEPARTMENT PRIMARY KEY, "
                   "DEPARTMENT VARCHAR(25))"),
    QStringLiteral("CREATE TABLE EMPLOYEE (EMP_NO INTEGER NOT NULL CONSTRAINT PK_EMPLOYEE PRIMARY KEY, "
                   "LAST_NAME VARCHAR(20), DEPT_NO CHAR(3) CONSTRAINT FK_EMP_DEPT REFERENCES DEPARTMENT, "
                   "SALARY NUMERIC(10,2))"),
    QStringLiteral("CREATE INDEX IX_EMP_NAME ON EMPLOYEE (LAST_NAME)"),
    QStringLiteral("CREATE TABLE BIG (ID INTEGER NOT NULL CONSTRAINT PK_BIG PRIMARY KEY, V INTEGER)"),
    QStringLiteral("CREATE TABLE SCRATCH (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)"),
};
// Runs after every table of kFixture is committed. Employee numbers map onto departments 100 to
// 500, for example 7 to MOD(7, 5) * 100 + 100 = 300, so the foreign key holds. Salaries run from
// 10 to 420 and are never 0, which cliPlan relies on.
const QStringList kRows = {
    QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                   "WHILE (I <= 5) DO BEGIN INSERT INTO DEPARTMENT VALUES (:I * 100, 'Dept ' || :I); I = I + 1; END "
                   "I = 1; WHILE (I <= 42) DO BEGIN "
                   "INSERT INTO EMPLOYEE VALUES (:I, 'Name ' || :I, MOD(:I, 5) * 100 + 100, :I * 10); I = I + 1; END "
                   "I = 1; WHILE (I <= 1500) DO BEGIN INSERT INTO BIG VALUES (:I, :I); I = I + 1; END "
                   "I = 1; WHILE (I <= 20) DO BEGIN INSERT INTO SCRATCH VALUES (:I, 0); I = I + 1; END END"),
    // The big table's statistics are current: its size can be estimated.
    QStringLiteral("SET STATISTICS INDEX PK_BIG"),
};
// Must equal the upper bound of the EMPLOYEE loop in kRows; the expected read and row counts are
// built on it.
constexpr int kEmployees = 42;

// Has no WHERE clause, so detailedPlanTree can append one.
const QString kJoin = QStringLiteral(
    "SELECT E.LAST_NAME, D.DEPARTMENT FROM EMPLOYEE E JOIN DEPARTMENT D ON D.DEPT_NO = E.DEPT_NO");

// Lists each node before its children, in plan order. The pointers lead into the given tree and
// are good only while it lives unchanged.
void flatten(const std::vector<PlanNode> &nodes, std::vector<const PlanNode *> &out)
{
    for (const PlanNode &n : nodes) {
        out.push_back(&n);
        flatten(n.children, out);
    }
}

// Returns the first match in plan order, or null. An empty table name matches every table; the
// pointer belongs to the caller's tree.
const PlanNode *findNode(const std::vector<PlanNode> &nodes, PlanNode::Kind kind, const QString &table = {})
{
    std::vector<const PlanNode *> all;
    flatten(nodes, all);
    for (const PlanNode *n : all)
        if (n->kind == kind && (table.isEmpty() || n->table == table))
            return n;
    return nullptr;
}

// The defaults are also the result for a program that could not be started: exit code -1 and no
// output.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end, with the input given on its standard input.
Run runProgram(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // isql reads its script from standard input and ends at the end of it, so the channel has to
    // be closed before waiting.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // A crash is reported as -1, so it cannot be taken for an ordinary exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The lines of a text without its blank lines at either end.
QStringList trimmedLines(const QString &text)
{
    // Only the ends are trimmed; blank lines between two plans stay and count in the comparison. A
    // text of nothing but blank lines gives an empty list.
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The tests share one database, one connection and one transaction object. Each test that uses
// m_tr ends it with a commit or rollback, so the next starts on a fresh view of the data. Some
// tests change BIG and SCRATCH, and the later ones touch only SCRATCH rows that the delete of ID >
// 15 leaves alone.
class QueryPlanTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void classicPlanAsIsql_data();
    void classicPlanAsIsql();
    void detailedPlanTree();
    void detailedPlanText();
    void fullScanWarnings_data();
    void fullScanWarnings();
    void runCounters_data();
    void runCounters();
    void scriptStatementTiming();
    void cliPlan();
    void cliStats();

private:
    QStringList login() const
    {
        return {QStringLiteral("--user"), m_server.user, QStringLiteral("--password"), m_server.password};
    }
    QStringList isqlPlan(const QString &sql);
    void openQuery(QueryConnection &c);

    test::TestEnv m_env;
    test::TestServer m_server;
    QString m_db;
    // Declared before m_tr on purpose or not, the order matters: members are destroyed in reverse,
    // so the transaction goes before the connection it points to.
    DatabaseConnection m_conn;
    DatabaseTransaction m_tr;
};

void QueryPlanTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    // The process ID in the name keeps two test runs on the same server from using one database.
    m_db = m_server.databaseName(QStringLiteral("plans-%1.fdb").arg(QCoreApplication::applicationPid()));
    test::configure(m_conn, m_db, m_server.user, m_server.password);
    m_conn.createDatabase(test::createStatement(m_db, m_server.user, m_server.password), 3);
    m_tr.setDataBase(&m_conn);
    // Committed one by one: the foreign key, the index and the rows need their tables committed,
    // and isql and quillet-cli, which attach on their own, see only committed work.
    for (const QString &sql : kFixture) {
        SqlStatement::executeImmediate(m_conn, m_tr, sql, 3);
        m_tr.Commit();
    }
    for (const QString &sql : kRows) {
        SqlStatement::executeImmediate(m_conn, m_tr, sql, 3);
        m_tr.Commit();
    }
}

// The reference for the classic plan. With PLANONLY on, isql prepares the statement and prints its
// plan without running it, so the UPDATE cases change no data.
QStringList QueryPlanTest::isqlPlan(const QString &sql)
{
    const Run isql = runProgram(QStringLiteral("isql-fb"),
                                {QStringLiteral("-q"), QStringLiteral("-u"), m_server.user, QStringLiteral("-p"),
                                 m_server.password, m_db},
                                ("SET PLANONLY ON;\n" + sql + ";\n").toUtf8());
    // A failing isql is only logged here; the test then fails on comparing the lines, with the
    // reason already in the log.
    if (isql.exitCode != 0)
        qWarning() << isql.err;
    return trimmedLines(isql.out);
}

void QueryPlanTest::classicPlanAsIsql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mustName"); // an index or table the plan names
    // Asks only for some index access, because the test does not fix which of the two tables the
    // optimizer reads first.
    QTest::newRow("join through named indexes") << kJoin << "INDEX (";
    // SALARY is in no index, so the table can only be read in full.
    QTest::newRow("column without an index") << "SELECT * FROM EMPLOYEE WHERE SALARY > 5" << "EMPLOYEE NATURAL";
    // The two subqueries and the outer query have a plan each, so this case checks their order and
    // line breaks against isql, and not just one line.
    QTest::newRow("subqueries: one line per plan")
        << "SELECT (SELECT COUNT(*) FROM DEPARTMENT D WHERE D.DEPT_NO = E.DEPT_NO), "
           "(SELECT MAX(B.V) FROM BIG B WHERE B.ID = E.EMP_NO) FROM EMPLOYEE E WHERE E.LAST_NAME = 'x' ORDER BY 1"
        << "IX_EMP_NAME";
    QTest::newRow("update by key") << "UPDATE EMPLOYEE SET SALARY = SALARY + 1 WHERE EMP_NO = 3" << "PK_EMPLOYEE";
}

void QueryPlanTest::classicPlanAsIsql()
{
    QFETCH(QString, sql);
    QFETCH(QString, mustName);
    const StatementPlan plan = planStatement(m_conn, m_tr, sql);
    // planStatement worked in the shared transaction; ending it here leaves nothing open for the
    // next test.
    m_tr.RollBack();
    // isqlPlan drops blank lines at both ends, so the classic plan must not have them itself.
    QCOMPARE(plan.classic.split(u'\n'), isqlPlan(sql));
    QVERIFY2(plan.classic.contains(mustName), qPrintable(plan.classic));
    QVERIFY(plan.classic.startsWith(QLatin1String("PLAN ")));
}

// With one employee fixed by primary key, each table is reached through a unique index. The plan
// then has no full scan and so no warning.
void QueryPlanTest::detailedPlanTree()
{
    const StatementPlan plan = planStatement(m_conn, m_tr, kJoin + QStringLiteral(" WHERE E.EMP_NO = 7"));
    m_tr.RollBack();
    // Finding the join also shows that the tree is not empty, which front() on the next line
    // needs.
    QVERIFY2(findNode(plan.nodes, PlanNode::Kind::Join), qPrintable(plan.detailed));
    QCOMPARE(plan.nodes.front().kind, PlanNode::Kind::Statement);
    const PlanNode *employee = findNode(plan.nodes, PlanNode::Kind::TableAccess, QStringLiteral("EMPLOYEE"));
    QVERIFY2(employee, qPrintable(plan.detailed));
    QCOMPARE(employee->alias, QStringLiteral("E"));
    // The plan text names an index on a line below the table; the parser also puts the name on the
    // table's node, which is what is read here.
    QCOMPARE(employee->index, QStringLiteral("PK_EMPLOYEE"));
    const PlanNode *department = findNode(plan.nodes, PlanNode::Kind::TableAccess, QStringLiteral("DEPARTMENT"));
    QVERIFY2(department, qPrintable(plan.detailed));
    QCOMPARE(department->index, QStringLiteral("PK_DEPARTMENT"));
    // The Index line in the plan names no table. The node gets it from the table access above it,
    // so it can be found by table.
    const PlanNode *unique = findNode(plan.nodes, PlanNode::Kind::IndexUnique, QStringLiteral("DEPARTMENT"));
    QVERIFY(unique);
    QCOMPARE(unique->index, QStringLiteral("PK_DEPARTMENT"));
    QVERIFY(!findNode(plan.nodes, PlanNode::Kind::FullScan));
    QVERIFY(plan.warnings.empty());
}

void QueryPlanTest::detailedPlanText()
{
    // Siblings at one depth, a deeper branch closed by a shallower line,
    // and a second statement.
    const QString text = QStringLiteral(
        "Select Expression\n"
        "    -> Filter\n"
        "        -> Nested Loop Join (outer)\n"
        "            -> Filter\n"
        "                -> Table \"EMPLOYEE\" as \"E\" Access By ID\n"
        "                    -> Bitmap Or\n"
        "                        -> Bitmap\n"
        "                            -> Index \"PK_EMPLOYEE\" Unique Scan\n"
        "                        -> Bitmap\n"
        "                            -> Index \"IX_EMP_NAME\" Range Scan (full match)\n"
        "            -> Table \"DEPARTMENT\" as \"D\" Full Scan\n"
        "Select Expression\n"
        "    -> Sort (record length: 60, key length: 12)\n"
        "        -> Table \"BIG\" Full Scan");
    // Needs no server: the text is parsed as it stands. Each unindented line starts a new root,
    // and every four spaces are one level.
    const std::vector<PlanNode> nodes = parseDetailedPlan(text);
    QCOMPARE(nodes.size(), size_t(2));
    // Down from Select Expression through the Filter to the join.
    const PlanNode &join = nodes[0].children.at(0).children.at(0);
    QCOMPARE(join.kind, PlanNode::Kind::Join);
    QCOMPARE(join.children.size(), size_t(2));
    const PlanNode &employee = join.children[0].children.at(0);
    // Both indexes under the Bitmap Or are gathered on the table's node, in the order of their
    // lines.
    QCOMPARE(employee.index, QStringLiteral("PK_EMPLOYEE, IX_EMP_NAME"));
    QCOMPARE(employee.children.at(0).children.size(), size_t(2));
    // The second Bitmap's index, three levels below the table, still carries the table's name.
    QCOMPARE(employee.children[0].children[1].children.at(0).table, QStringLiteral("EMPLOYEE"));
    // This line is indented by 12 spaces and follows one with 28, so it has to close four levels
    // and become the second child of the join, beside the Filter.
    QCOMPARE(join.children[1].kind, PlanNode::Kind::FullScan);
    QCOMPARE(join.children[1].alias, QStringLiteral("D"));
    QCOMPARE(nodes[1].children.at(0).kind, PlanNode::Kind::Sort);
    // Collected over both statements in text order: DEPARTMENT first, then BIG.
    const std::vector<const PlanNode *> scans = fullScans(nodes);
    QCOMPARE(scans.size(), size_t(2));
    QCOMPARE(scans[1]->table, QStringLiteral("BIG"));
}

void QueryPlanTest::fullScanWarnings_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("countRows");
    QTest::addColumn<QString>("warnedTable"); // empty: no warning
    QTest::addColumn<qint64>("rows");
    // A table of unknown size is warned about all the same, with -1 for its rows. EMPLOYEE's
    // indexes were made while it was empty and their statistics were not renewed since, so they
    // give no size.
    QTest::newRow("no index, size unknown") << "SELECT * FROM EMPLOYEE WHERE SALARY > 5" << false << "EMPLOYEE"
                                            << qint64(-1);
    // Counting finds 42 rows, too few for a warning.
    QTest::newRow("no index, counted: small") << "SELECT * FROM EMPLOYEE WHERE SALARY > 5" << true << "" << qint64(-1);
    // No counting here: the 1500 comes from the statistics of PK_BIG, which kRows brings up to
    // date after the rows are in.
    QTest::newRow("size from index statistics") << "SELECT * FROM BIG WHERE V > 5" << false << "BIG" << qint64(1500);
    QTest::newRow("counted: large") << "SELECT * FROM BIG WHERE V > 5" << true << "BIG" << qint64(1500);
    QTest::newRow("lookup by key") << "SELECT * FROM BIG WHERE ID = 5" << false << "" << qint64(-1);
}

void QueryPlanTest::fullScanWarnings()
{
    QFETCH(QString, sql);
    QFETCH(bool, countRows);
    QFETCH(QString, warnedTable);
    QFETCH(qint64, rows);
    const StatementPlan plan = planStatement(m_conn, m_tr, sql, countRows);
    m_tr.RollBack();
    // An empty name stands for no warning at all, so there is nothing further to compare and rows
    // is not used.
    if (warnedTable.isEmpty()) {
        QVERIFY(plan.warnings.empty());
        return;
    }
    QCOMPARE(plan.warnings.size(), size_t(1));
    QCOMPARE(plan.warnings[0].table, warnedTable);
    QCOMPARE(plan.warnings[0].rows, rows);
    QVERIFY(plan.warnings[0].text.contains(warnedTable));
}

// Opens a separate attachment through the query layer, so the counters in runCounters are not
// mixed with the work of m_conn.
void QueryPlanTest::openQuery(QueryConnection &c)
{
    c.setParams({QStringLiteral("Database=") + m_db, QStringLiteral("User_Name=") + m_server.user,
                 QStringLiteral("Password=") + m_server.password});
    c.Open();
}

void QueryPlanTest::runCounters_data()
{
    // Run first: the server reads what it needs of the table's metadata
    // (RDB$INDICES, on the first change) once per attachment.
    QTest::addColumn<QString>("warmUp");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    // An index into TableStatistics::counts, kept as an int in the data table.
    QTest::addColumn<int>("counter");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("rowsFetched");
    QTest::addColumn<bool>("workBetweenFetches"); // another statement on the attachment between two fetches
    // The warm-up changes one row of the same table. The expected value is 250 and not 251, so the
    // counters must cover the last run alone.
    QTest::newRow("update of N rows") << "UPDATE BIG SET V = V WHERE ID = 1"
                                      << "UPDATE BIG SET V = V + 1 WHERE ID <= 250" << "BIG" << int(Updates)
                                      << qint64(250) << qint64(0) << false;
    QTest::newRow("full scan of R rows") << "SELECT COUNT(*) FROM EMPLOYEE" << "SELECT * FROM EMPLOYEE" << "EMPLOYEE"
                                         << int(NonIndexedReads) << qint64(kEmployees) << qint64(kEmployees) << false;
    QTest::newRow("full scan, other work between fetches")
        << "SELECT COUNT(*) FROM EMPLOYEE" << "SELECT * FROM EMPLOYEE" << "EMPLOYEE" << int(NonIndexedReads)
        << qint64(kEmployees) << qint64(kEmployees) << true;
    QTest::newRow("lookup by primary key") << "SELECT COUNT(*) FROM EMPLOYEE"
                                           << "SELECT * FROM EMPLOYEE WHERE EMP_NO = 7" << "EMPLOYEE"
                                           << int(IndexedReads) << qint64(1) << qint64(1) << false;
    // SCRATCH starts with IDs 1 to 20, so rows 16 to 20 go.
    QTest::newRow("delete") << "UPDATE SCRATCH SET V = V WHERE ID = 1" << "DELETE FROM SCRATCH WHERE ID > 15"
                            << "SCRATCH" << int(Deletes) << qint64(5) << qint64(0) << false;
}

void QueryPlanTest::runCounters()
{
    QFETCH(QString, warmUp);
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(int, counter);
    QFETCH(qint64, expected);
    QFETCH(qint64, rowsFetched);
    QFETCH(bool, workBetweenFetches);
    QueryConnection c;
    openQuery(c);
    SqlQuery q;
    q.setSQLConnection(&c);
    q.setCollectStatistics(true);
    // The warm-up and the measured statement go through the same query object and attachment; only
    // the figures of the second are read after the loop.
    for (const QString &text : {warmUp, sql}) {
        q.setSQL({text});
        const QueryOutcome outcome = q.Run();
        if (outcome.resultSet) {
            // As the grid reads: the rows in chunks.
            std::vector<QVariant> row;
            // Chunks of ten: the 42 employees take four full chunks and a fifth of two rows, in
            // which fetchRow returns false and ends both loops.
            bool more = true;
            while (more) {
                q.beginFetches();
                for (int i = 0; i < 10 && (more = q.fetchRow(row)); ++i) {
                }
                q.endFetches();
                if (workBetweenFetches && text == sql) {
                    // Not the run's: its reads of DEPARTMENT must not count.
                    // Other work settles the run's counters first, as the
                    // session's query jobs do.
                    q.settleStatistics();
                    // Uses the query's own attachment and transaction, so its reads of DEPARTMENT
                    // land in the same server counters as the run's.
                    SqlStatement other(c.database(), c.transaction());
                    other.prepare(QStringLiteral("SELECT COUNT(*) FROM DEPARTMENT"));
                    other.execute();
                    while (other.fetch()) {
                    }
                }
            }
        }
    }
    // Read before Close(), while the query still holds the run.
    const RunStatistics stats = q.statistics();
    q.Close();
    // Null if the run did not touch the table, hence the check before it is used.
    const TableStatistics *t = stats.table(table);
    QVERIFY2(t, qPrintable(QString::number(stats.tables.size())));
    QCOMPARE(t->counts[size_t(counter)], expected);
    // No other table moved, nor any other counter of a change.
    QStringList moved;
    for (const TableStatistics &m : stats.tables)
        moved << m.table;
    // Any table besides the expected one fails the test, system tables included, which is why the
    // warm-up has to come first.
    QVERIFY2(moved == QStringList{table}, qPrintable(moved.join(u' ')));
    // Reads are not checked for a change, since an UPDATE or DELETE has to read the rows it finds.
    if (counter == Updates || counter == Deletes)
        QCOMPARE(t->counts[Inserts], qint64(0));
    QCOMPARE(stats.rowsFetched, rowsFetched);
    QVERIFY(stats.elapsedUs > 0);
    QVERIFY(stats.fetches > 0);
    QVERIFY(stats.maxMemory > 0);
    // The time of the first row means something only if a row was fetched.
    if (rowsFetched > 0)
        QVERIFY(stats.firstRowUs >= 0 && stats.firstRowUs <= stats.elapsedUs);
}

// The runner may send neighbouring INSERTs of one shape as a block and report them together. The
// test therefore accepts any grouping, as long as the records cover statements 1 to 6 without gap
// or overlap.
void QueryPlanTest::scriptStatementTiming()
{
    ScriptRunner runner;
    runner.setTransaction(&m_tr);
    runner.setScript({QStringLiteral("UPDATE SCRATCH SET V = 1 WHERE ID <= 10;"),
                      QStringLiteral("SELECT COUNT(*) FROM SCRATCH;"),
                      QStringLiteral("UPDATE SCRATCH SET V = 2 WHERE ID <= 3;"),
                      QStringLiteral("INSERT INTO SCRATCH VALUES (101, 0);"),
                      QStringLiteral("INSERT INTO SCRATCH VALUES (102, 0);"),
                      QStringLiteral("CREATE TABLE SCRATCH2 (ID INTEGER);")});
    std::vector<StatementTiming> timings;
    runner.setOnStatementTimed([&](const StatementTiming &t) { timings.push_back(t); });
    runner.ExecuteScript();
    // The script ran in the shared transaction and has no COMMIT of its own.
    m_tr.Commit();
    // Every statement is covered once, in order, a block by one record.
    int next = 1;
    qint64 rows = 0;
    // Each record must start right after the last one ended. If the two INSERTs come as one record
    // from 4 to 5, next becomes 6, the number of the CREATE TABLE.
    for (const StatementTiming &t : timings) {
        QCOMPARE(t.number, next);
        QVERIFY(t.lastNumber >= t.number);
        QVERIFY(t.elapsedUs >= 0);
        QVERIFY(t.rowsChanged >= 0);
        next = t.lastNumber + 1;
        rows += t.rowsChanged;
    }
    // Six statements, so the number after the last is 7.
    QCOMPARE(next, 7);
    QCOMPARE(timings.front().rowsChanged, qint64(10)); // the UPDATE before a SELECT runs alone
    QCOMPARE(timings[1].rowsChanged, qint64(0));
    QCOMPARE(timings.back().rowsChanged, qint64(0)); // DDL changes no user table
    // Ten rows from the first UPDATE, three from the second and one from each INSERT, however the
    // INSERTs were grouped.
    QCOMPARE(rows, qint64(10 + 3 + 2));
}

void QueryPlanTest::cliPlan()
{
    const QString cli = QStringLiteral(QUILLET_CLI_PATH);
    // One query with a single plan and one with a subquery, whose classic plan has several lines;
    // the offsets below follow the length of isql's output.
    for (const QString &sql : {kJoin, QStringLiteral("SELECT (SELECT COUNT(*) FROM DEPARTMENT D WHERE D.DEPT_NO = "
                                                     "E.DEPT_NO) FROM EMPLOYEE E")}) {
        const Run r = runProgram(cli, QStringList{QStringLiteral("query"), QStringLiteral("--plan"),
                                                  QStringLiteral("--database"), m_db}
                                          + login() + QStringList{sql});
        QCOMPARE(r.exitCode, 0);
        const QStringList isql = isqlPlan(sql);
        const QStringList lines = r.out.split(u'\n');
        // The output is the classic plan exactly as isql prints it, then one blank line, then the
        // detailed plan.
        QCOMPARE(lines.mid(0, isql.size()), isql);
        QCOMPARE(lines.value(isql.size()), QString());
        QCOMPARE(lines.value(isql.size() + 1), QStringLiteral("Select Expression"));
    }
    // Prepared, never run: the UPDATE changes nothing.
    const Run r = runProgram(cli, QStringList{QStringLiteral("query"), QStringLiteral("--plan"),
                                              QStringLiteral("--database"), m_db}
                                      + login() + QStringList{QStringLiteral("UPDATE EMPLOYEE SET SALARY = 0")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith(QLatin1String("PLAN (EMPLOYEE NATURAL)\n\n")));
    QVERIFY(r.err.contains(QLatin1String("EMPLOYEE"))); // the full-scan warning
    // Asked after the program has ended, in a transaction that starts now, so a committed change
    // would be seen. The lowest salary in the fixture is 10, so any row with 0 could only come
    // from the UPDATE.
    SqlStatement st(m_conn, m_tr);
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE WHERE SALARY = 0"));
    st.execute();
    QVERIFY(st.fetch());
    QCOMPARE(st.value(0).toInt(), 0);
    // The cursor is closed before the commit that ends its transaction.
    st.closeCursor();
    m_tr.Commit();
}

// The figures go to standard error as tab-separated lines, so the result on standard output stays
// usable as it is.
void QueryPlanTest::cliStats()
{
    const QString cli = QStringLiteral(QUILLET_CLI_PATH);
    const QString header = QStringLiteral(
        "table\tindexed_reads\tnon_indexed_reads\tinserts\tupdates\tdeletes\tbackouts\tpurges\texpunges");
    Run r = runProgram(cli, QStringList{QStringLiteral("query"), QStringLiteral("--stats"),
                                        QStringLiteral("--database"), m_db}
                                + login() + QStringList{QStringLiteral("SELECT EMP_NO FROM EMPLOYEE")});
    QCOMPARE(r.exitCode, 0);
    // The 42 rows and the CSV header line.
    QCOMPARE(r.out.count(u'\n'), kEmployees + 1);
    QStringList err = r.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(err.value(0), header);
    // A full scan of 42 rows and nothing else: of the eight counters only the non-indexed reads
    // are not 0.
    QVERIFY2(err.contains(QStringLiteral("EMPLOYEE\t0\t%1\t0\t0\t0\t0\t0\t0").arg(kEmployees)), qPrintable(r.err));
    // Each total must appear exactly once, as a whole number.
    for (const char *key : {"elapsed_ms\t", "fetches\t", "reads\t", "writes\t", "marks\t"})
        QCOMPARE(err.filter(QRegularExpression(QStringLiteral("^%1\\d+$").arg(QLatin1String(key)))).size(), 1);

    const QString script = m_env.file(QStringLiteral("stats.sql"));
    // Both statements update rows with low IDs that earlier tests leave in place: four rows, then
    // two of them again.
    test::writeBytes(script, "UPDATE SCRATCH SET V = 7 WHERE ID <= 4;\nUPDATE SCRATCH SET V = 8 WHERE ID <= 2;\n");
    r = runProgram(cli, QStringList{QStringLiteral("run"), QStringLiteral("--stats"), QStringLiteral("--database"),
                                    m_db}
                            + login() + QStringList{script});
    QCOMPARE(r.exitCode, 0);
    err = r.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(err.value(0), header);
    const QStringList scratch = err.filter(QRegularExpression(QStringLiteral("^SCRATCH\t")));
    // One line for the table, although two statements changed it: the counters are summed over the
    // script.
    QCOMPARE(scratch.size(), 1);
    // Column 0 is the table name, so a counter stands at its index plus one. The 6 is 4 + 2,
    // counting updates and not distinct rows.
    QCOMPARE(scratch[0].split(u'\t').value(1 + Updates), QStringLiteral("6"));
    QVERIFY(err.last().startsWith(QLatin1String("marks\t")));
}

QTEST_GUILESS_MAIN(QueryPlanTest)
#include "tst_queryplan.moc"
