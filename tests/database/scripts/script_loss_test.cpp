// Kills the test server under an attached connection and brings it back on
// the same port. Registered RUN_SERIAL: no other test may use the server
// meanwhile.

#include "dbtest.h"
#include "scriptrunner.h"
#include "statement.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

class ConnectionLossTest : public QObject {
    Q_OBJECT
private slots:
    void serverKilledWhileAttached();
};

void ConnectionLossTest::serverKilledWhileAttached()
{
    const test::TestServer server;
    if (!server.available() || server.serverDir.isEmpty())
        QSKIP("no test server to stop (QUILLET_FB_PORT or QUILLET_FB_SERVER_DIR unset)");

    const QString name = server.databaseName(
        QStringLiteral("loss_%1.fdb").arg(QCoreApplication::applicationPid()));
    DatabaseConnection db;
    test::configure(db, name, server.user, server.password);
    DatabaseTransaction tr;
    tr.setDataBase(&db);
    ScriptRunner runner;
    runner.setTransaction(&tr);
    QSignalSpy after(&db, &DatabaseConnection::AfterConnect);
    QSignalSpy lost(&db, &DatabaseConnection::OnConnectionLost);

    db.createDatabase(test::createStatement(name, server.user, server.password), 3);
    runner.setScript({QStringLiteral("CREATE TABLE T (ID INTEGER);"),
                      QStringLiteral("INSERT INTO T VALUES (1);")});
    runner.ExecuteScript();
    tr.Commit();
    tr.StartTransaction(); // a transaction open at the moment of the loss
    QCOMPARE(after.count(), 1);

    test::ServerGuard guard{server};
    QVERIFY(guard.stop());

    // The next call notices: the error says so, the handles are gone and the
    // event fires once.
    runner.setScript({QStringLiteral("INSERT INTO T VALUES (2);")});
    try {
        runner.ExecuteScript();
        QFAIL("no error after the server went away");
    } catch (const EScriptError &e) {
        QVERIFY2(e.isConnectionLost(), qPrintable(QString::number(e.gdsCode()) + u' ' + e.message()));
        QCOMPARE(e.statementNumber(), 1);
    }
    QCOMPARE(lost.count(), 1);
    QVERIFY(!db.Connected());
    QVERIFY(!tr.InTransaction());

    // Later calls fail plainly, without another event.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.GetMetadata(true));
    QVERIFY_THROWS_EXCEPTION(EScriptError, runner.ExecuteScript());
    // An attach while the server is down fails and reports no new loss.
    try {
        db.setConnected(true);
        QFAIL("attached to a stopped server");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.isConnectionLost());
    }
    QCOMPARE(lost.count(), 1);
    QCOMPARE(after.count(), 1);
    QVERIFY(!db.Connected());

    QVERIFY(guard.start());
    db.setConnected(true);
    QVERIFY(db.Connected());
    QCOMPARE(after.count(), 2);
    db.GetMetadata(true);
    runner.ExecuteScript();
    tr.Commit();

    // Committed work survived; the row of the failed attempt was never written.
    {
        SqlStatement q(db, tr);
        q.prepare(QStringLiteral("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"));
        q.execute();
        QVERIFY(q.fetch());
        QCOMPARE(q.text(0), QStringLiteral("1,2"));
    }
    tr.Commit();

    // A second loss is reported again.
    QVERIFY(guard.stop());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.GetMetadata(true));
    QCOMPARE(lost.count(), 2);
    QVERIFY(guard.start());
    db.setConnected(true);
    QCOMPARE(after.count(), 3);

    Status st;
    db.client().isc_drop_database(st, db.handle());
    QVERIFY(!st.failed());
}

QTEST_GUILESS_MAIN(ConnectionLossTest)
#include "script_loss_test.moc"
