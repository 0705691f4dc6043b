// The connection session without any window: its states through a connect,
// a failed one, a partial one, a server that goes away and comes back, a
// disconnect while it retries, and a server that never answers.

#include "connectionsession.h"
#include "datamodule.h"
#include "dbtest.h"
#include "remoteinputs.h"
#include "eventlog.h"
#include "globals.h"
#include "installsettings.h"
#include "testenv.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace quillet;

Q_DECLARE_METATYPE(quillet::ConnectionState)

namespace {

// Records the states and splash lines a session reports.
struct Recorder {
    QList<ConnectionState> states;
    QStringList lines;
    explicit Recorder(ConnectionSession &s)
    {
        QObject::connect(&s, &ConnectionSession::stateChanged, &s, [this](ConnectionState st) { states << st; });
        QObject::connect(&s, &ConnectionSession::splashLine, &s, [this](const QString &l) { lines << l; });
    }
};

bool waitFinished(ConnectionSession &s, int ms = 60000)
{
    QSignalSpy spy(&s, &ConnectionSession::connectFinished);
    return spy.wait(ms);
}

void createEmbedded(const QString &file)
{
    db::DatabaseConnection c;
    test::configure(c, file);
    c.createDatabase(test::createStatement(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")), 3);
    c.setConnected(false);
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectEmbedded();
    void partlyConnected();
    void badDialectChangesNothing();
    void wrongPassword();
    void lostRetryingAndBack();
    void silentServerKeepsWindowThreadFree();

private:
    test::TestServer m_server;
    QString m_serverFile;
};

void SessionTest::initTestCase()
{
    qRegisterMetaType<ConnectionState>();
    // Failed reconnection attempts are reported to the event log.
    static QTemporaryDir logDir;
    LogFileName = logDir.filePath(QStringLiteral("Log.log"));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        static QTemporaryDir lock;
        qputenv("FIREBIRD_LOCK", lock.path().toUtf8());
    }
}

void SessionTest::connectEmbedded()
{
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("sessao.fdb"));
    createEmbedded(file);
    ConnectionSession s;
    Recorder r(s);
    profiles::ConnectionInputs in;
    in.path = file;
    in.password = QStringLiteral("masterkey");
    s.ConfigureConnection(in);
    s.Connect();
    QCOMPARE(s.state(), ConnectionState::Connecting);
    QVERIFY(waitFinished(s));
    QCOMPARE(r.lines, (QStringList{"Configurando Firebird", "SQLCon: OK", "UIBCon: OK", "Conexão bem sucedida."}));
    QCOMPARE(r.states, (QList<ConnectionState>{ConnectionState::Connecting, ConnectionState::Connected}));
    QVERIFY(s.isUsable());
    QVERIFY(s.queryConnectionReady());
    QCOMPARE(s.MyDB(), s.dataModule()->UIBDBLocal);

    // Work runs on the worker thread, results come back here.
    QThread *ran = nullptr;
    bool attached = false;
    s.run(
        &s, [&ran](db::TDMPrinc &dm) {
            ran = QThread::currentThread();
            return dm.UIBDBLocal->Connected();
        },
        [&attached](bool a) { attached = a; });
    QTRY_VERIFY(ran != nullptr);
    QTRY_VERIFY(attached);
    QVERIFY(ran != QThread::currentThread());

    s.Disconnect();
    QCOMPARE(s.state(), ConnectionState::Disconnected);
    QVERIFY(!s.worker().call([&s] { return s.dataModule()->UIBDBLocal->Connected(); }));
    QVERIFY(!s.queryWorker().call([&s] { return s.dataModule()->SqlConConsulta->Connected(); }));
}

// A kind typed as "firebird" is neither kind: the query connection has no
// database line and fails, the database connection opens.
void SessionTest::partlyConnected()
{
    test::TestEnv env;
    const QString overrides = env.file(QStringLiteral("install.ini"));
    writeTextLines(overrides, {QStringLiteral("[ClientLibraries]"), QStringLiteral("GDS32.DLL=libfbclient.so.2")});
    qputenv("QUILLET_INSTALL_SETTINGS", overrides.toUtf8());
    InstallSettings::reload();
    auto restore = qScopeGuard([] {
        qunsetenv("QUILLET_INSTALL_SETTINGS");
        InstallSettings::reload();
    });
    const QString file = env.file(QStringLiteral("parte.fdb"));
    createEmbedded(file);
    ConnectionSession s;
    Recorder r(s);
    profiles::ConnectionInputs in;
    in.kind = QStringLiteral("firebird");
    in.path = file;
    s.ConfigureConnection(in);
    s.Connect();
    QVERIFY(waitFinished(s));
    QCOMPARE(r.states.last(), ConnectionState::PartlyConnected);
    QVERIFY(s.holdsConnection());
    QVERIFY(!s.queryConnectionReady());
    QVERIFY(!QueryConnectionReady);
    QCOMPARE(r.lines.last(), QStringLiteral("Conexão mal sucedida."));
}

void SessionTest::badDialectChangesNothing()
{
    ConnectionSession s;
    profiles::ConnectionInputs in;
    in.dialect = QStringLiteral("três");
    QVERIFY_THROWS_EXCEPTION(EConvertError, s.ConfigureConnection(in));
    QCOMPARE(s.state(), ConnectionState::Disconnected);
    QCOMPARE(s.worker().pending(), 0);
}

void SessionTest::wrongPassword()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    ConnectionSession s;
    Recorder r(s);
    s.ConfigureConnection(test::serverInputs(m_server, QStringLiteral("nenhum.fdb"), QStringLiteral("errada")));
    s.Connect();
    QVERIFY(waitFinished(s));
    QCOMPARE(r.states, (QList<ConnectionState>{ConnectionState::Connecting, ConnectionState::Disconnected}));
    QVERIFY(std::any_of(r.lines.begin(), r.lines.end(),
                        [](const QString &l) { return l.startsWith(QStringLiteral("Erro no UIB:")); }));
    QVERIFY(!s.holdsConnection());
}

// The server goes away under a connection: lost and retrying, then back
// when it returns; a disconnect while retrying stops the retries.
void SessionTest::lostRetryingAndBack()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    if (m_server.serverDir.isEmpty())
        QSKIP("QUILLET_FB_SERVER_DIR is not set: the server cannot be restarted");
    const QString file = QStringLiteral("sessao_%1.fdb").arg(QCoreApplication::applicationPid());
    {
        db::DatabaseConnection c;
        test::configure(c, m_server.databaseName(file), m_server.user, m_server.password);
        c.createDatabase(test::createStatement(m_server.databaseName(file), m_server.user, m_server.password), 3);
        c.setConnected(false);
    }
    const int interval = ConnectionSession::ReconnectIntervalMs;
    ConnectionSession::ReconnectIntervalMs = 200;
    auto resetInterval = qScopeGuard([interval] { ConnectionSession::ReconnectIntervalMs = interval; });
    ConnectionSession s;
    Recorder r(s);
    QSignalSpy lost(&s, &ConnectionSession::connectionLost);
    QSignalSpy back(&s, &ConnectionSession::reconnected);
    s.ConfigureConnection(test::serverInputs(m_server, file, m_server.password));
    s.Connect();
    QVERIFY(waitFinished(s));
    QCOMPARE(s.state(), ConnectionState::Connected);

    test::ServerGuard server{m_server};
    QVERIFY(server.stop());
    bool alive = true;
    s.ProbeConnection(&s, [&alive](bool a) { alive = a; });
    QTRY_VERIFY_WITH_TIMEOUT(!alive, 30000);
    QCOMPARE(s.state(), ConnectionState::Lost);
    QVERIFY(!s.isUsable());
    QVERIFY(lost.count() >= 1);
    QVERIFY(s.reconnectionTimer()->isActive());
    // Retries fail while the server is down.
    QTRY_VERIFY_WITH_TIMEOUT(lost.count() >= 3, 30000);
    QCOMPARE(back.count(), 0);

    QVERIFY(server.start());
    QTRY_VERIFY_WITH_TIMEOUT(back.count() >= 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(s.state(), ConnectionState::Connected, 30000);
    QVERIFY(!s.reconnectionTimer()->isActive());
    QVERIFY(s.isUsable());

    // Lost again, then the user lets go while it retries.
    QVERIFY(server.stop());
    s.ProbeConnection(&s, [](bool) {});
    QTRY_COMPARE_WITH_TIMEOUT(s.state(), ConnectionState::Lost, 30000);
    s.Disconnect();
    QCOMPARE(s.state(), ConnectionState::Disconnected);
    const int lostBefore = int(lost.count());
    QTest::qWait(1000);
    QCOMPARE(int(lost.count()), lostBefore); // no more retries
    QVERIFY(server.start());
}

// A peer that accepts the TCP connection and never answers: the attach
// hangs on the worker while the window thread goes on, and the session can
// still be destroyed (the program can quit).
void SessionTest::silentServerKeepsWindowThreadFree()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *c = silent.nextPendingConnection())
            held << c; // kept open, never answered
    });
    auto session = std::make_unique<ConnectionSession>();
    profiles::ConnectionInputs in;
    in.type = QStringLiteral("Remota");
    in.host = QStringLiteral("127.0.0.1");
    in.port = QString::number(silent.serverPort());
    in.path = QStringLiteral("/nada/silencio.fdb");
    session->ConfigureConnection(in);
    session->Connect();

    // A 10 ms timer keeps ticking while the attach waits.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 10000);
    QTest::qWait(1000);
    QVERIFY2(ticks >= 40, qPrintable(QString::number(ticks)));
    QCOMPARE(session->state(), ConnectionState::Connecting);

    QElapsedTimer quitting;
    quitting.start();
    session.reset();
    QVERIFY(quitting.elapsed() < 10000);
    // Letting the peer go ends the blocked attach; nothing reaches the dead session.
    qDeleteAll(held);
    QTest::qWait(200);
}

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
