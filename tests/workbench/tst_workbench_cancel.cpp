// A statement that runs for minutes on the database connection, against the
// private test server: the query connection stays free meanwhile, and
// "Cancelar", closing the workbench and disconnecting each stop it on the
// server, leaving the session usable. A result left open by a stopped
// "Ler todas" goes with the window.

#include "datamodule.h"
#include "pagewidgets.h"
#include "queriespage.h"
#include "remoteinputs.h"
#include "scriptrunner.h"
#include "scriptspage.h"
#include "sqleditor.h"
#include "statement.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace quillet;
using namespace quillet::test;
using workbench::QueriesPage;
using workbench::ScriptsPage;

namespace {

constexpr int kBigRows = 200000;
// Every row against every other: far longer than any test waits.
const QStringList kLongScript{
    QStringLiteral("SET AUTODDL ON;"),
    QStringLiteral("DELETE FROM BIG WHERE ID IN (SELECT A.ID FROM BIG A CROSS JOIN BIG B "
                   "WHERE A.ID + B.ID < 0);")};

} // namespace

class WorkbenchCancelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void cancelWhileQueryRuns();
    void closingCancels();
    void disconnectCancels();
    void closingReleasesResult();

private:
    // One value read on an attachment of the test's own.
    qint64 scalar(const QString &sql);
    // Statements of the session's attachments that the server still runs.
    qint64 runningStatements();
    ScriptsPage *startLongScript();

    TestServer m_server;
    std::unique_ptr<TestEnv> m_env;
    QString m_file;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Bench> m_bench;
    Answers m_answers;
};

qint64 WorkbenchCancelTest::scalar(const QString &sql)
{
    return firstValueAside(m_server, m_server.databaseName(m_file), sql).value_or(QVariant(-1)).toLongLong();
}

qint64 WorkbenchCancelTest::runningStatements()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                 "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                 "AND MON$SQL_TEXT CONTAINING 'CROSS JOIN BIG'"));
}

void WorkbenchCancelTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    m_env = std::make_unique<TestEnv>();
    ProjectsFolder = m_env->file(QStringLiteral("user"));
    m_file = QStringLiteral("cancel-%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(QDir(m_server.dataDir).filePath(m_file));
    createFixtureDatabase(m_server.databaseName(m_file), m_server.user, m_server.password);
    db::DatabaseConnection c;
    configure(c, m_server.databaseName(m_file), m_server.user, m_server.password);
    c.setConnected(true);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::ScriptRunner runner;
    runner.setTransaction(&tr);
    runner.setScript({QStringLiteral("CREATE TABLE BIG (ID INTEGER NOT NULL, N INTEGER);"),
                      QStringLiteral("SET TERM ^ ;"),
                      QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                     "WHILE (I < %1) DO BEGIN INSERT INTO BIG VALUES (:I, :I); I = I + 1; END END^")
                          .arg(kBigRows),
                      QStringLiteral("SET TERM ; ^")});
    runner.ExecuteScript();
    tr.Commit();
    c.setConnected(false);
}

void WorkbenchCancelTest::init()
{
    m_answers.install();
    m_session = std::make_unique<Session>();
    QVERIFY(m_session->connect(serverInputs(m_server, m_file, m_server.password)));
    m_bench = std::make_unique<Bench>(m_session->session, m_env->file(QStringLiteral("Projetos")));
    QVERIFY(m_bench->open());
}

void WorkbenchCancelTest::cleanup()
{
    m_bench.reset();
    if (m_session)
        m_session->session.Disconnect();
    m_session.reset();
    ui::setResponder(nullptr);
}

void WorkbenchCancelTest::cleanupTestCase()
{
    QFile::remove(QDir(m_server.dataDir).filePath(m_file));
}

ScriptsPage *WorkbenchCancelTest::startLongScript()
{
    auto *page = qobject_cast<ScriptsPage *>(m_bench->wb->page(2));
    m_bench->wb->cxPageControlMaster->setCurrentIndex(2);
    page->cxtextedtSCTitle->setText(QStringLiteral("Longo"));
    page->advMemoProcTrig->setTextLines(kLongScript);
    page->cxbtnExecScript->click();
    if (!page->running())
        return nullptr;
    // The statement runs on the server.
    QElapsedTimer clock;
    clock.start();
    while (runningStatements() == 0) {
        if (clock.elapsed() > kDeadlineMs)
            return nullptr;
        QTest::qWait(100);
    }
    return page;
}

void WorkbenchCancelTest::cancelWhileQueryRuns()
{
    ScriptsPage *scripts = startLongScript();
    QVERIFY(scripts);

    // The query connection does not wait for the database connection.
    auto *queries = qobject_cast<QueriesPage *>(m_bench->wb->page(4));
    QSignalSpy queried(queries, &QueriesPage::queryFinished);
    queries->advMemoConsulta->setTextLines({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    queries->cxbtnConsultaExec->click();
    QVERIFY(queried.wait(kDeadlineMs));
    QTRY_COMPARE_WITH_TIMEOUT(queries->cxgrd1->model()->rowCount(), 1, kDeadlineMs);
    QVERIFY(scripts->running());
    QCOMPARE(runningStatements(), 1);
    // Neither does the probe before a window opens.
    bool alive = false;
    bool answered = false;
    m_session->session.ProbeConnection(this, [&](bool a) {
        alive = a;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, kDeadlineMs);
    QVERIFY(alive);
    QVERIFY(scripts->running());

    QSignalSpy finished(scripts, &ScriptsPage::scriptFinished);
    scripts->cxbtnCancelScript->click();
    QVERIFY(finished.wait(kDeadlineMs));
    QCOMPARE(scripts->lblExecProcTrig->text(), QStringLiteral("Cancelado: 1 de 2 comandos executados."));
    QVERIFY(!scripts->pnlInfo->isVisible());
    QVERIFY(!scripts->advMemoProcTrig->isReadOnly());
    QCOMPARE(runningStatements(), 0);
    // Nothing of the cancelled statement stays.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM BIG")), qint64(kBigRows));

    // The next run works on the same attachment.
    scripts->cxtextedtSCTitle->setText(QStringLiteral("Depois"));
    scripts->advMemoProcTrig->setTextLines({QStringLiteral("UPDATE BIG SET N = -1 WHERE ID = 7;"), QString()});
    scripts->cxbtnExecScript->click();
    QVERIFY(finished.wait(kDeadlineMs));
    QCOMPARE(scripts->lblExecProcTrig->text(), QStringLiteral("executado"));
    QCOMPARE(scalar(QStringLiteral("SELECT N FROM BIG WHERE ID = 7")), qint64(-1));
}

void WorkbenchCancelTest::closingCancels()
{
    QVERIFY(startLongScript());
    QPointer<TfrmScriptSQL> window = m_bench->wb.get();
    m_bench->get<QPushButton>("cxbtnOK")->click();
    QVERIFY(Answers::messages().contains(QStringLiteral("Há um comando em execução. Cancelar e fechar?")));
    QVERIFY(!window->isVisible());
    // The window goes at once; its run's outcome must reach nothing.
    m_bench->wb.reset();
    QVERIFY(!window);
    QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), 0, kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->session.worker().busy(), kDeadlineMs);
    // Opening it again finds the connection alive and free.
    QVERIFY(m_bench->open());
}

void WorkbenchCancelTest::disconnectCancels()
{
    ScriptsPage *scripts = startLongScript();
    QVERIFY(scripts);
    QSignalSpy finished(scripts, &ScriptsPage::scriptFinished);
    ConnectionSession &session = m_session->session;
    session.Disconnect();
    QCOMPARE(session.state(), ConnectionState::Disconnected);
    QVERIFY(finished.wait(kDeadlineMs));
    QVERIFY(scripts->lblExecProcTrig->text().startsWith(QStringLiteral("Cancelado: ")));
    QTRY_VERIFY_WITH_TIMEOUT(!session.worker().busy() && !session.queryWorker().busy(), kDeadlineMs);
    QCOMPARE(runningStatements(), 0);
    // "Conectar" afterwards does not wait behind anything.
    QVERIFY(m_session->connect(serverInputs(m_server, m_file, m_server.password)));
    QVERIFY(session.isUsable());
}

// "Ler todas" stopped by "Cancelar" keeps the result open on the query
// connection; closing the window lets go of its statement and transaction.
void WorkbenchCancelTest::closingReleasesResult()
{
    auto *queries = qobject_cast<QueriesPage *>(m_bench->wb->page(4));
    m_bench->wb->cxPageControlMaster->setCurrentIndex(4);
    QSignalSpy queried(queries, &QueriesPage::queryFinished);
    queries->advMemoConsulta->setTextLines({QStringLiteral("SELECT A.ID, B.N FROM BIG A CROSS JOIN BIG B")});
    queries->cxbtnConsultaExec->click();
    QVERIFY(queried.wait(kDeadlineMs));
    QTRY_VERIFY_WITH_TIMEOUT(queries->cxbtnConsultaLerTodas->isEnabled(), kDeadlineMs);
    QSignalSpy readAll(queries, &QueriesPage::readAllFinished);
    queries->cxbtnConsultaLerTodas->click();
    QTest::qWait(300);
    queries->cxbtnConsultaCancel->click();
    QVERIFY(readAll.wait(kDeadlineMs));
    QCOMPARE(readAll.first().at(0).toBool(), false);

    const qint64 query = m_session->session.dataModule()->SqlConConsulta->database().attachmentId();
    QVERIFY(query != 0);
    const QString statements = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE <> 0 "
                                              "AND MON$ATTACHMENT_ID = %1").arg(query);
    const QString transactions =
        QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = %1").arg(query);
    QCOMPARE(scalar(statements), qint64(1)); // stalled between fetches
    QCOMPARE(scalar(transactions), qint64(1));
    m_bench->get<QPushButton>("cxbtnOK")->click();
    m_bench->wb.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->session.queryWorker().busy(), kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(scalar(statements), qint64(0), kDeadlineMs);
    QCOMPARE(scalar(transactions), qint64(0));
    // The query connection itself stays, ready for the next window.
    QCOMPARE(m_session->session.dataModule()->SqlConConsulta->database().attachmentId(), query);
    QVERIFY(m_bench->open());
}

QTEST_MAIN(WorkbenchCancelTest)
#include "tst_workbench_cancel.moc"
