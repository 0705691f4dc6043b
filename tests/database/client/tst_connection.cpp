/*
 * Checks connections, transactions and statements end to end against databases created for the
 * purpose, plus the error for a client library that cannot be loaded. The database tests share one
 * path: configure a connection, create the file, which also attaches to it, tie a transaction to
 * the connection, then run statements on the pair. Changes are committed before anything depends
 * on them, be it a statement using a new table or a second connection reading rows. No state
 * passes between tests, as each builds its own objects.
 */
#include "dbtest.h"
#include "statement.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

class ConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void embeddedRoundTrip();
    void missingLibraryIsClearError();
    void characterSets_data();
    void characterSets();
    void overLongParameterIsRefused();
};

void ConnectionTest::embeddedRoundTrip()
{
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("a.fdb"));
    DatabaseConnection c;
    test::configure(c, file);
    // The spy has to exist before createDatabase, which emits the first AfterConnect; the
    // reconnect at the end brings the count to 2.
    QSignalSpy after(&c, &DatabaseConnection::AfterConnect);
    c.createDatabase(test::createStatement(file, QStringLiteral("SYSDBA"), QStringLiteral("x")), 3);
    QVERIFY(c.Connected());
    QCOMPARE(after.count(), 1);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement::executeImmediate(c, tr, QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), V NUMERIC(18,4), D DATE, B BLOB SUB_TYPE TEXT)"), 3);
    tr.Commit();
    SqlStatement ins(c, tr);
    ins.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?)"));
    QCOMPARE(ins.parameterCount(), 5);
    ins.bind(0, 7);
    ins.bind(1, QStringLiteral("Ação"));
    // A number and a date are bound as strings and converted to the column's type. With scale 4,
    // "-12.5" reads back as "-12.5000".
    ins.bind(2, QStringLiteral("-12.5"));
    ins.bind(3, QStringLiteral("2015-03-05"));
    ins.bind(4, QStringLiteral("long text"));
    ins.execute();
    QCOMPARE(ins.rowsAffected(), 1);
    tr.Commit();
    SqlStatement sel(c, tr);
    sel.prepare(QStringLiteral("SELECT ID, NAME, V, D, B, CAST(NULL AS INTEGER) AS N FROM T"));
    QCOMPARE(sel.type(), StatementType::Select);
    QCOMPARE(sel.columnCount(), 6);
    QCOMPARE(sel.column(5).alias, QStringLiteral("N"));
    sel.execute();
    QVERIFY(sel.fetch());
    QCOMPARE(sel.value(0).toInt(), 7);
    QCOMPARE(sel.value(1).toString(), QStringLiteral("Ação"));
    QCOMPARE(sel.text(2), QStringLiteral("-12.5000"));
    QCOMPARE(sel.text(3), QStringLiteral("2015-03-05"));
    QCOMPARE(sel.value(4).toString(), QStringLiteral("long text"));
    QVERIFY(sel.isNull(5));
    // A second fetch returning false proves that exactly one row was stored.
    QVERIFY(!sel.fetch());
    tr.Commit();
    c.GetMetadata(true);
    // The transaction and both statements still exist when the connection closes, and the same
    // connection object must then attach again with the settings it already has.
    c.setConnected(false);
    QVERIFY(!c.Connected());
    c.setConnected(true);
    QCOMPARE(after.count(), 2);
}

// The database path does not exist either, so finding the library's name in the message shows that
// loading failed before the path mattered.
void ConnectionTest::missingLibraryIsClearError()
{
    DatabaseConnection c;
    test::configure(c, QStringLiteral("/nowhere.fdb"));
    c.setLibraryName(QStringLiteral("libdoesnotexist.so.9"));
    try {
        c.setConnected(true);
        // Reached only if connecting did not throw.
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.message().contains(QStringLiteral("libdoesnotexist.so.9")));
    }
    QVERIFY(!c.Connected());
}

void ConnectionTest::characterSets_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    // The euro sign tells WIN1252 from Latin-1, which has no such character. Each row's text must
    // be representable in its own character set, or the insert could not succeed.
    QTest::newRow("WIN1252") << "WIN1252" << QStringLiteral("Ação € ÿ");
    QTest::newRow("UTF8") << "UTF8" << QStringLiteral("Ação → 日本");
    QTest::newRow("WIN1251") << "WIN1251" << QStringLiteral("Привет, мир");
    QTest::newRow("ISO8859_2") << "ISO8859_2" << QStringLiteral("Łódź Žluťoučký");
}

// Text written through a connection in one character set reads back the same
// through a UTF8 connection: the conversion sent what the server expects.
void ConnectionTest::characterSets()
{
    QFETCH(QString, charset);
    QFETCH(QString, text);
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("cs.fdb"));
    DatabaseConnection c;
    test::configure(c, file);
    // The connection's character set is given before createDatabase, because that call already
    // attaches.
    c.setParams({QStringLiteral("lc_ctype=") + charset});
    c.createDatabase(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x' "
                                    "DEFAULT CHARACTER SET %2").arg(file, charset), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement::executeImmediate(c, tr, QStringLiteral("CREATE TABLE T (S VARCHAR(40))"), 3);
    tr.Commit();
    // The text travels two ways, inside the SQL here and as a bound parameter below, so both
    // conversions are covered. It is pasted in unescaped, so a test text must not contain an
    // apostrophe.
    SqlStatement::executeImmediate(c, tr, QStringLiteral("INSERT INTO T VALUES ('%1')").arg(text), 3);
    SqlStatement ins(c, tr);
    ins.prepare(QStringLiteral("INSERT INTO T VALUES (?)"));
    ins.bind(0, text);
    ins.execute();
    tr.Commit();

    // A separate UTF8 connection does the reading: going back through the first one, a wrong
    // conversion could cancel itself out.
    DatabaseConnection u;
    test::configure(u, file);
    u.setParams({QStringLiteral("lc_ctype=UTF8")});
    u.setConnected(true);
    DatabaseTransaction ut;
    ut.setDataBase(&u);
    SqlStatement sel(u, ut);
    sel.prepare(QStringLiteral("SELECT S FROM T"));
    sel.execute();
    int rows = 0;
    while (sel.fetch()) {
        QCOMPARE(sel.value(0).toString(), text);
        ++rows;
    }
    // One row per way of writing; the count also keeps the loop from passing when nothing was
    // fetched.
    QCOMPARE(rows, 2);
}

// Tries one length on each side of the limit: 40000 characters must throw and 32767 must pass.
// Lengths in between are not tested.
void ConnectionTest::overLongParameterIsRefused()
{
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("p.fdb"));
    DatabaseConnection c;
    test::configure(c, file);
    c.createDatabase(test::createStatement(file, QStringLiteral("SYSDBA"), QStringLiteral("x")), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement st(c, tr);
    st.prepare(QStringLiteral("SELECT CAST(? AS BLOB SUB_TYPE TEXT) FROM RDB$DATABASE"));
    // The refusal comes from bind itself, before anything is executed, and the same prepared
    // statement must stay usable for the next bind.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, st.bind(0, QString(40000, u'x')));
    st.bind(0, QString(32767, u'x'));
    st.execute();
    QVERIFY(st.fetch());
    // The full length coming back shows that the value was not cut short on the way.
    QCOMPARE(st.value(0).toString().size(), 32767);
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
