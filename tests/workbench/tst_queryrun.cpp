// The query page's run: a statement runs once, with or without a result set.

#include "dbtest.h"
#include "query.h"
#include "querymodel.h"
#include "queryrun.h"
#include "statement.h"
#include "testenv.h"

#include <QFile>
#include <QTest>

using namespace quillet;
using namespace quillet::workbench;

// Runs statements through RunQueryOnce and ExportQuery on a small database made in the test's own
// folder, and checks what the query page's grid shows for each kind of value. A SELECT must leave
// the query open for reading, while any other statement must be applied once, be committed and
// report its row count. The tests share one connection, one query and one table, and the update
// rows build on each other's balances, so they depend on running in the order they are declared.
class TestQueryRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void selectOpensWithFieldNames();
    void updateRunsOnce_data();
    void updateRunsOnce();
    void failureLeavesQueryClosed();
    void unavailableLines();
    void exportWritesWholeResult();
    void gridTexts_data();
    void gridTexts();

private:
    qint64 scalar(const QString &sql);

    test::TestEnv m_env;
    QString m_db;
    db::QueryConnection m_connection;
    // Declared after the connection it points to, so that it is destroyed first.
    db::SqlQuery m_query;
};

void TestQueryRun::initTestCase()
{
    // Firebird takes the folder for its lock files from this variable, so it is set before the
    // first connection of the process.
    qputenv("FIREBIRD_LOCK", m_env.file(QStringLiteral("lock")).toLocal8Bit());
    m_db = m_env.file(QStringLiteral("q.fdb"));
    db::DatabaseConnection c;
    test::configure(c, m_db);
    c.createDatabase(test::createStatement(m_db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")), 3);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    for (const char *sql : {"CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), "
                            "SALDO NUMERIC(9,2))",
                            "COMMIT", "INSERT INTO CLIENTES VALUES (1, 'Ana', 10)",
                            "INSERT INTO CLIENTES VALUES (2, 'Rui', 20)"}) {
        // The COMMIT entry isn't sent as SQL but ends the transaction here: Firebird lets rows go
        // into a new table only after the CREATE TABLE is committed.
        if (QByteArray(sql) == "COMMIT")
            tr.Commit();
        else
            db::SqlStatement::executeImmediate(c, tr, QString::fromLatin1(sql), 3);
    }
    tr.Commit();
    // The setup connection is closed before the shared one opens; from here on the tests use
    // m_connection.
    c.setConnected(false);

    m_connection.setParams({QStringLiteral("Database=") + m_db, QStringLiteral("User_Name=SYSDBA"),
                            QStringLiteral("Password=masterkey"), QStringLiteral("SQLDialect=3")});
    m_connection.setConnected(true);
    m_query.setSQLConnection(&m_connection);
}

void TestQueryRun::cleanupTestCase()
{
    m_query.Close();
    m_connection.setConnected(false);
}

qint64 TestQueryRun::scalar(const QString &sql)
{
    // A query of its own keeps m_query as the test left it. Without a row the answer is -1, which
    // no balance or count checked here can be mistaken for.
    db::SqlQuery q;
    q.setSQLConnection(&m_connection);
    q.setSQL({sql});
    q.Open();
    std::vector<QVariant> row;
    const bool got = q.fetchRow(row);
    q.Close();
    return got ? row.at(0).toLongLong() : -1;
}

void TestQueryRun::selectOpensWithFieldNames()
{
    const QueryRunResult r =
        RunQueryOnce(m_query, {QStringLiteral("SELECT ID, NOME, SALDO"), QStringLiteral("FROM CLIENTES")});
    QVERIFY(r.resultSet);
    QCOMPARE(r.fieldNames, (QStringList{"ID", "NOME", "SALDO"}));
    // Collecting the field names must not use up a row: the first fetch after the run still gives
    // Ana.
    QVERIFY(m_query.Active());
    std::vector<QVariant> row;
    QVERIFY(m_query.fetchRow(row));
    QCOMPARE(row.at(1).toString(), QStringLiteral("Ana"));
    m_query.Close();
}

// The expected balance of client 1 carries over from row to row: 10 becomes 11, then 12, and the
// DDL row leaves it at 12. A statement that ran twice would show at once, with 12 after the first
// row. The DDL row also shows that no affected count is given where none applies.
void TestQueryRun::updateRunsOnce_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("saldoAfter");
    QTest::newRow("update") << "UPDATE CLIENTES SET SALDO = SALDO + 1 WHERE ID = 1"
                            << "Executado. 1 linha(s) afetada(s)." << qint64(11);
    QTest::newRow("update all") << "UPDATE CLIENTES SET SALDO = SALDO + 1"
                                << "Executado. 2 linha(s) afetada(s)." << qint64(12);
    QTest::newRow("ddl") << "CREATE TABLE OUTRA (X INTEGER)" << "Executado." << qint64(12);
}

void TestQueryRun::updateRunsOnce()
{
    QFETCH(QString, sql);
    QFETCH(QString, status);
    QFETCH(qint64, saldoAfter);
    const QueryRunResult r = RunQueryOnce(m_query, {sql});
    QVERIFY(!r.resultSet);
    QVERIFY(r.fieldNames.isEmpty());
    QCOMPARE(QueryExecutedStatus(r), status);
    // Committed and applied exactly once.
    QCOMPARE(scalar(QStringLiteral("SELECT CAST(SALDO AS INTEGER) FROM CLIENTES WHERE ID = 1")), saldoAfter);
}

void TestQueryRun::failureLeavesQueryClosed()
{
    // A result is open when the failing run starts, so the check below proves that the old result
    // is closed and not left behind as if it were the new one.
    RunQueryOnce(m_query, {QStringLiteral("SELECT ID FROM CLIENTES")});
    QVERIFY(m_query.Active());
    try {
        RunQueryOnce(m_query, {QStringLiteral("SELECT NADA FROM CLIENTES")});
        QFAIL("no error");
    } catch (const db::EDatabaseError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"NADA"), e.what());
    }
    QVERIFY(!m_query.Active());
    // The connection stays usable.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), qint64(2));
}

void TestQueryRun::unavailableLines()
{
    QCOMPARE(QueryUnavailableLines(), (QStringList{"Erro: Consulta não disponível",
                                                   "Erro: Conexão de consulta não estabelecida."}));
}

void TestQueryRun::exportWritesWholeResult()
{
    const QString file = m_env.file(QStringLiteral("out.csv"));
    // The file already has content, which a successful export replaces entirely. The returned 2
    // counts rows, without the header line.
    test::writeBytes(file, "old");
    QCOMPARE(ExportQuery(m_connection, QStringLiteral("SELECT ID, NOME FROM CLIENTES ORDER BY ID"), file), qint64(2));
    QCOMPARE(test::readBytes(file), QByteArray("ID,NOME\n1,Ana\n2,Rui\n"));
    // A failing export keeps the old file.
    QVERIFY_THROWS_EXCEPTION(db::EDatabaseError,
                             ExportQuery(m_connection, QStringLiteral("SELECT NADA FROM CLIENTES"), file));
    QCOMPARE(test::readBytes(file), QByteArray("ID,NOME\n1,Ana\n2,Rui\n"));
    // A failed export may leave neither a changed file nor its unfinished .part file behind.
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
}

void TestQueryRun::gridTexts_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right"); // aligned to the right
    // The expression is an integer, yet the cell isn't aligned to the right: NULL is shown as
    // text.
    QTest::newRow("null") << "CAST(NULL AS INTEGER)" << "<null>" << false;
    QTest::newRow("integer, no grouping") << "CAST(1234567 AS INTEGER)" << "1234567" << true;
    // The number of decimals comes from the field's scale, so 10 at scale 2 gives 10,00 and
    // -1234.5 at scale 3 gives -1234,500. Doubles and floats show only the digits they need.
    QTest::newRow("numeric") << "CAST(10 AS NUMERIC(9,2))" << "10,00" << true;
    QTest::newRow("negative numeric") << "CAST(-1234.5 AS NUMERIC(18,3))" << "-1234,500" << true;
    QTest::newRow("double") << "CAST(2.5 AS DOUBLE PRECISION)" << "2,5" << true;
    QTest::newRow("float") << "CAST(0.1 AS FLOAT)" << "0,1" << true;
    // The decimal comma is for numbers only; a point inside text must survive.
    QTest::newRow("text with a point stays") << "CAST('v1.5' AS VARCHAR(10))" << "v1.5" << false;
    QTest::newRow("date") << "DATE '2024-02-29'" << "29/02/2024" << false;
    QTest::newRow("time") << "TIME '08:30:00'" << "08:30:00" << false;
    QTest::newRow("time with fraction") << "TIME '08:30:00.250'" << "08:30:00,250" << false;
    QTest::newRow("timestamp") << "TIMESTAMP '2024-02-29 13:05:09'" << "29/02/2024 13:05:09" << false;
}

void TestQueryRun::gridTexts()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(bool, right);
    // One expression from one row makes a single cell, so every check below looks at index (0, 0).
    m_query.setSQL({QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM CLIENTES WHERE ID = 1")});
    db::QueryResultModel source;
    source.setDataSet(&m_query);
    m_query.Open();
    source.setEnabled(true);
    QueryGridModel grid;
    grid.setSourceModel(&source);
    const QModelIndex cell = grid.index(0, 0);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(bool(cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight), right);
    // The expected text doubles as the NULL flag: only the row expecting the null text may have a
    // foreground colour of its own.
    QCOMPARE(cell.data(Qt::ForegroundRole).isValid(), text == QueryGridModel::nullText());
    QVERIFY(!(grid.flags(cell) & Qt::ItemIsEditable));
    m_query.Close();
}

QTEST_GUILESS_MAIN(TestQueryRun)
#include "tst_queryrun.moc"
