// The server monitor against the private test server: a second attachment of
// the test runs a query that would take hours; the window lists it with its
// text, "Cancelar comando" stops it with the server's cancel error,
// "Desconectar" ends that attachment, and the program's own attachments are
// never ended. A user without administrator rights sees only its own.

#include "connectionsession.h"
#include "dbtest.h"
#include "dialogs.h"
#include "frmmonitor.h"
#include "monitorsession.h"
#include "remoteinputs.h"
#include "statement.h"
#include "testenv.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::test;

namespace {

// Limit for a single wait. refreshUntil applies it to its whole loop and again to each wait
// inside, so a failing call there can take nearly twice as long.
constexpr int kDeadlineMs = 60000;
constexpr ISC_STATUS kCancelled = 335544794;    // isc_cancelled
constexpr ISC_STATUS kAttShutdown = 335544856; // isc_att_shutdown

// Every row of a system table against every other, four times over: hours.
const QString kLongQuery = QStringLiteral(
    "SELECT COUNT(*) AS MONITOR_PROBE FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D");

// An attachment of the test's own, on a worker of its own, so its call can
// run while the window works.
struct Other {
    // Declared before worker because members are destroyed in reverse order: the job posted by
    // runLong holds a raw pointer to this connection, so the connection has to outlive the worker.
    db::DatabaseConnection connection;
    db::DatabaseWorker worker;
    QObject receiver;
    std::exception_ptr error;
    bool ended = false;

    // Runs the long query; ended and error tell how it finished.
    void runLong()
    {
        // The struct is used for more than one run. Without this reset a second wait on ended
        // would succeed at once and errorCode would report the previous run.
        ended = false;
        error = nullptr;
        db::DatabaseConnection *c = &connection;
        worker.post(
            &receiver,
            [c] {
                // The transaction is declared before the statement, so when the query ends in an
                // exception the statement is destroyed first, while its transaction still exists.
                db::DatabaseTransaction tr;
                tr.setDataBase(c);
                db::SqlStatement st(*c, tr);
                st.prepare(kLongQuery);
                st.execute();
                // Executing a select in Firebird opens the cursor; the count is worked out when
                // the first row is asked for, so the long wait is here.
                st.fetch();
            },
            [this] { ended = true; },
            [this](std::exception_ptr e) {
                // error is stored before ended is set, so that code which sees ended as true also
                // finds the reason.
                error = e;
                ended = true;
            });
    }
    // Gives the server's code for a database error, -1 for another kind of exception and 0 for no
    // error. 0 is also the answer while the query is still running, so wait for ended before
    // relying on it.
    ISC_STATUS errorCode() const
    {
        try {
            // An exception_ptr can't be inspected directly; rethrowing it lets the catch clauses
            // sort it by type.
            if (error)
                std::rethrow_exception(error);
        } catch (const db::EDatabaseError &e) {
            return e.gdsCode();
        } catch (...) {
            return -1;
        }
        return 0;
    }
};

} // namespace

// The tests share one database and one connected session, both made in initTestCase, and each
// opens its own window or attachment on them. A test must therefore leave m_session connected for
// those that follow.
class MonitorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cancelAndDisconnectFromWindow();
    void ownAttachmentsRefused();
    void refreshesEveryInterval();
    void nonAdminSeesOnlyOwn();
    void commandLine();

private:
    // Refreshes until the window's snapshot satisfies what, or the deadline.
    template <typename Pred>
    bool refreshUntil(monitor::TfrmMonitor &w, Pred what);
    std::unique_ptr<monitor::TfrmMonitor> openWindow(std::unique_ptr<monitor::MonitorSession> session);
    void sysdbaExecute(const QString &sql);

    TestServer m_server;
    std::unique_ptr<TestEnv> m_env;
    QString m_file;
    std::unique_ptr<ConnectionSession> m_session;
    // Read by the responder at the moment a dialog is asked, so a test changes the reply by
    // assigning here, without installing a new responder.
    QString m_answer;
    // Server users outlive the test database's connections, so their names are kept here for
    // cleanupTestCase to drop.
    QStringList m_users;
};

void MonitorTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    m_env = std::make_unique<TestEnv>();
    // The process id keeps two simultaneous runs on the same server from using one file. Ids come
    // round again, hence the removal of a leftover file before the database is created.
    m_file = QStringLiteral("monitor-%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(QDir(m_server.dataDir).filePath(m_file));
    db::DatabaseConnection c;
    configure(c, m_server.databaseName(m_file), m_server.user, m_server.password);
    c.createDatabase(createStatement(m_server.databaseName(m_file), m_server.user, m_server.password), 3);
    c.setConnected(false);

    m_session = std::make_unique<ConnectionSession>();
    // The spy is attached before Connect so that it records the result; both of the signal's flags
    // must be true before the tests go on.
    QSignalSpy finished(m_session.get(), &ConnectionSession::connectFinished);
    m_session->ConfigureConnection(serverInputs(m_server, m_file, m_server.password));
    m_session->Connect();
    QVERIFY(finished.wait(kDeadlineMs));
    QVERIFY(finished.first().at(0).toBool());
    QVERIFY(finished.first().at(1).toBool());
    // The tests rely on these two attachments: they must be marked as the program's own, and
    // ownAttachmentsRefused counts its results from them.
    QCOMPARE(m_session->attachmentIds().size(), 2);
}

void MonitorTest::init()
{
    // Tests compare the exact number of dialogs asked, so each one starts from an empty list.
    ui::requests().clear();
    m_answer = QStringLiteral("yes");
    ui::setResponder([this](const ui::DialogRequest &) { return m_answer; });
}

// Also matters when a check fails midway: cancelAndDisconnectFromWindow installs a responder that
// refers to its local window, and it must not remain once that window is gone.
void MonitorTest::cleanup() { ui::setResponder(nullptr); }

void MonitorTest::cleanupTestCase()
{
    // The session doesn't exist if initTestCase stopped before creating it.
    if (m_session)
        m_session->Disconnect();
    m_session.reset();
    for (const QString &user : std::as_const(m_users)) {
        // A user that can't be dropped must not keep the remaining ones from being dropped.
        try {
            sysdbaExecute(QStringLiteral("DROP USER %1").arg(user));
        } catch (...) {
        }
    }
}

void MonitorTest::sysdbaExecute(const QString &sql)
{
    executeAside(m_server, m_server.databaseName(m_file), sql);
}

std::unique_ptr<monitor::TfrmMonitor> MonitorTest::openWindow(std::unique_ptr<monitor::MonitorSession> session)
{
    auto w = std::make_unique<monitor::TfrmMonitor>(std::move(session));
    // The test refreshes by hand.
    w->chkAutoRefresh->setChecked(false);
    w->show();
    return w;
}

// Asks for a refresh, waits for the window's signal and hands the new snapshot to what, pausing
// 100 ms between tries. The predicate may run many times, and some callers use it to store an id
// they find.
template <typename Pred>
bool MonitorTest::refreshUntil(monitor::TfrmMonitor &w, Pred what)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kDeadlineMs) {
        // A new spy for each turn, in place before the refresh is requested, so that signals from
        // earlier turns don't count.
        QSignalSpy refreshed(&w, &monitor::TfrmMonitor::refreshed);
        w.refresh();
        if (!refreshed.wait(kDeadlineMs))
            return false;
        if (what(w.snapshot()))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void MonitorTest::cancelAndDisconnectFromWindow()
{
    Other other;
    configure(other.connection, m_server.databaseName(m_file), m_server.user, m_server.password);
    // Connecting must be complete when call returns, since the attachment id is read on the next
    // line and identifies this attachment throughout the test.
    other.worker.call([&other] { other.connection.setConnected(true); });
    const qint64 otherId = other.connection.attachmentId();
    QVERIFY(otherId != 0);
    other.runLong();

    auto w = openWindow(std::make_unique<monitor::MonitorSession>(m_session.get()));
    qint64 statementId = 0;
    QVERIFY(refreshUntil(*w, [&](const db::MonitorSnapshot &s) {
        const db::MonitorAttachment *a = s.attachment(otherId);
        // If the attachment isn't in the snapshot yet, the conditional gives an empty list and the
        // loop does nothing. Only a running statement is accepted, since the cancel below needs
        // something to stop.
        for (const db::MonitorStatement &st : a ? a->statements : QList<db::MonitorStatement>())
            if (st.sql.contains(QLatin1String("MONITOR_PROBE")) && st.state == db::MonitorStatement::Running)
                statementId = st.id;
        return statementId != 0;
    }));
    // The rows: the program's attachments marked, the other not; admin sees all.
    const db::MonitorSnapshot &snap = w->snapshot();
    QVERIFY(!snap.onlyOwn());
    QVERIFY(w->lblOnlyOwn->isHidden());
    for (const qint64 own : m_session->attachmentIds())
        QVERIFY(snap.attachment(own) && snap.attachment(own)->own);
    QVERIFY(!snap.attachment(otherId)->own);
    QCOMPARE(snap.attachment(otherId)->user, QStringLiteral("SYSDBA"));
    // The long query's transaction is still active, so the oldest active number has already been
    // handed out and lies below the next one.
    QVERIFY(snap.counters.nextTransaction > snap.counters.oldestActive);
    QVERIFY(w->lblTransactions->text().contains(QLatin1String("Ativa mais antiga")));

    // The statement's text and statistics in the details.
    QVERIFY(w->selectStatement(statementId));
    QVERIFY(w->memoStatement->toPlainText().contains(kLongQuery));
    // The text is expected at once after the selection, but the plan may come later, so it is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(w->memoStatement->toPlainText().contains(QLatin1String("PLAN")), kDeadlineMs);

    // "Cancelar comando", answered "no", does nothing; "yes" cancels.
    m_answer = QStringLiteral("no");
    w->cxbtnCancelStatement->click();
    QCOMPARE(ui::requests().size(), 1);
    const QString question = ui::requests().first().text;
    QVERIFY2(question.contains(QLatin1String("SYSDBA")) && question.contains(QLatin1String("MONITOR_PROBE")) &&
                 question.contains(QString::number(statementId)),
             qPrintable(question));
    // Leaves time for a cancel sent in spite of the "no" to reach the query, which would set
    // ended.
    QTest::qWait(300);
    QVERIFY(!other.ended);
    // With the automatic refresh on, two reads replace the snapshot while
    // the question is open, as they do while a user reads it.
    m_answer = QStringLiteral("yes");
    w->spinInterval->setValue(1);
    w->chkAutoRefresh->setChecked(true);
    ui::requests().clear();
    ui::setResponder([this, &w](const ui::DialogRequest &r) {
        if (r.kind == ui::DialogKind::YesNo) {
            // The wait runs an event loop inside the dialog's callback, so the timer and the reads
            // go on while the click is still being handled. The result message isn't a YesNo
            // request and is answered without waiting.
            QSignalSpy refreshed(w.get(), &monitor::TfrmMonitor::refreshed);
            while (refreshed.size() < 2 && refreshed.wait(kDeadlineMs)) {
            }
        }
        return m_answer;
    });
    QSignalSpy acted(w.get(), &monitor::TfrmMonitor::actionFinished);
    w->cxbtnCancelStatement->click();
    QVERIFY(acted.wait(kDeadlineMs));
    QTRY_VERIFY_WITH_TIMEOUT(other.ended, kDeadlineMs);
    QCOMPARE(other.errorCode(), kCancelled);
    // Two dialogs: the question and the message with the result. The message must name the
    // statement chosen before the snapshots were replaced.
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(ui::requests().last().text, QStringLiteral("O comando %1 foi cancelado.").arg(statementId));
    w->chkAutoRefresh->setChecked(false);
    ui::setResponder([this](const ui::DialogRequest &) { return m_answer; });

    // The attachment lives on: it runs again, then "Desconectar" ends it.
    other.runLong();
    QVERIFY(refreshUntil(*w, [&](const db::MonitorSnapshot &s) {
        const db::MonitorAttachment *a = s.attachment(otherId);
        return a && !a->statements.isEmpty();
    }));
    QVERIFY(w->selectAttachment(otherId));
    QVERIFY(w->cxbtnDisconnect->isEnabled());
    ui::requests().clear();
    w->cxbtnDisconnect->click();
    // The spy already holds the signal from the cancel, but wait returns true only for one that
    // arrives during this call.
    QVERIFY(acted.wait(kDeadlineMs));
    QCOMPARE(ui::requests().size(), 2);
    QVERIFY(ui::requests().first().text.contains(QString::number(otherId)));
    QCOMPARE(ui::requests().last().text, QStringLiteral("A conexão %1 foi encerrada.").arg(otherId));
    QTRY_VERIFY_WITH_TIMEOUT(other.ended, kDeadlineMs);
    // The end of the attachment can reach the running query as a shutdown, as a cancel or as a
    // broken connection, so all three are accepted.
    QVERIFY2(other.errorCode() == kAttShutdown || other.errorCode() == kCancelled ||
                 db::isConnectionLostCode(other.errorCode()),
             qPrintable(QString::number(other.errorCode())));
    QVERIFY(refreshUntil(*w, [&](const db::MonitorSnapshot &s) { return !s.attachment(otherId); }));
    // The connection knows it is gone.
    other.worker.call([&other] {
        // The error is expected. Using the ended attachment is what lets the connection find out,
        // and Connected is checked afterwards.
        try {
            other.connection.GetMetadata();
        } catch (const db::EDatabaseError &) {
        }
    });
    QVERIFY(!other.connection.Connected());
}

void MonitorTest::ownAttachmentsRefused()
{
    auto w = openWindow(std::make_unique<monitor::MonitorSession>(m_session.get()));
    const QSet<qint64> own = m_session->attachmentIds();
    QVERIFY(refreshUntil(*w, [&](const db::MonitorSnapshot &s) { return s.attachment(*own.begin()); }));
    // The button stays off on the program's own rows, the monitor's included.
    for (const db::MonitorAttachment &a : w->snapshot().attachments) {
        if (!a.own)
            continue;
        QVERIFY(w->selectAttachment(a.id));
        QVERIFY2(!w->cxbtnDisconnect->isEnabled(), qPrintable(QString::number(a.id)));
    }
    // Below the window the reader refuses them too.
    monitor::MonitorSession session(m_session.get());
    const QSet<qint64> ids = own;
    QObject receiver;
    QList<db::MonitorAction> outcomes;
    session.run(
        &receiver,
        [ids](db::MonitorReader &reader) {
            QList<db::MonitorAction> out;
            for (const qint64 id : ids)
                out << reader.disconnect(id);
            // The reader works through an attachment of its own, which is not in ids, and it must
            // refuse to end that one too.
            out << reader.disconnect(reader.read().currentAttachment);
            out << reader.cancelStatement(2147483000) << reader.disconnect(2147483000);
            return out;
        },
        [&outcomes](QList<db::MonitorAction> out) { outcomes = out; });
    // With two session ids there are five results: indexes 0 and 1 for the session, 2 for the
    // reader's own attachment, 3 and 4 for the made-up number. The loop below runs to ids.size()
    // inclusive to take in index 2.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), int(ids.size()) + 3, kDeadlineMs);
    for (int i = 0; i <= int(ids.size()); ++i)
        QCOMPARE(outcomes.at(i), db::MonitorAction::RefusedOwn);
    QCOMPARE(outcomes.at(ids.size() + 1), db::MonitorAction::Gone);
    QCOMPARE(outcomes.at(ids.size() + 2), db::MonitorAction::Gone);
    // The session still works.
    bool alive = false;
    m_session->ProbeConnection(this, [&alive](bool ok) { alive = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(alive, kDeadlineMs);
}

// Every N seconds while the box is ticked, never while it is not.
void MonitorTest::refreshesEveryInterval()
{
    auto w = openWindow(std::make_unique<monitor::MonitorSession>(m_session.get()));
    QCOMPARE(w->spinInterval->value(), 2);
    QSignalSpy refreshed(w.get(), &monitor::TfrmMonitor::refreshed);
    QVERIFY(refreshed.wait(kDeadlineMs)); // the first read, at opening
    w->spinInterval->setValue(1);
    w->chkAutoRefresh->setChecked(true);
    // Drops the signal from opening, so that the two counted next come from the timer.
    refreshed.clear();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.size() >= 2, kDeadlineMs);
    QVERIFY(w->lblStatus->text().startsWith(QLatin1String("Atualizado")));
    w->chkAutoRefresh->setChecked(false);
    QTest::qWait(200); // one already posted may still arrive
    refreshed.clear();
    // Longer than two intervals of one second, so a timer still running would be noticed.
    QTest::qWait(2500);
    QCOMPARE(refreshed.size(), 0);
}

void MonitorTest::nonAdminSeesOnlyOwn()
{
    const QString user = uniqueName("QTMON");
    const QString password = QStringLiteral("pw%1").arg(QRandomGenerator::global()->bounded(1000, 9999));
    sysdbaExecute(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(user, password));
    // Noted only once the user has been created, so cleanup doesn't try to drop one that never
    // existed.
    m_users << user;

    const QString database = m_server.databaseName(m_file);
    // The callback refers to the local strings, so they are declared before the window and outlive
    // it.
    auto w = openWindow(std::make_unique<monitor::MonitorSession>([&](db::DatabaseConnection &c) {
        configure(c, database, user, password);
    }));
    QVERIFY(refreshUntil(*w, [](const db::MonitorSnapshot &s) { return !s.attachments.isEmpty(); }));
    const db::MonitorSnapshot &snap = w->snapshot();
    QVERIFY(!snap.admin);
    QVERIFY(snap.onlyOwn());
    // The session's SYSDBA attachments exist, but this user is not shown them.
    QCOMPARE(snap.attachments.size(), 1);
    QCOMPARE(snap.attachments.first().user, user);
    QVERIFY(snap.attachments.first().current);
    QVERIFY(w->lblOnlyOwn->isVisible());
    QCOMPARE(w->lblOnlyOwn->text(),
             QStringLiteral("Somente as suas conexões são mostradas: o usuário não é administrador."));
    QVERIFY(w->lblStatus->text().startsWith(QLatin1String("Atualizado")));
    QCOMPARE(w->gridAttachments->rowCount(), 1);
}

// quillet-cli monitor as a process: the JSON lists the test's attachment
// with its statement; --cancel-statement stops it, --disconnect ends it.
void MonitorTest::commandLine()
{
    // Runs the program to its end and returns exit code, output and error text. Output stays as
    // bytes for the JSON parser.
    const auto cli = [this](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(QUILLET_CLI_PATH),
                QStringList{QStringLiteral("monitor"), QStringLiteral("--database"), m_server.databaseName(m_file),
                            QStringLiteral("--user"), m_server.user, QStringLiteral("--password"),
                            m_server.password} +
                    args);
        p.waitForFinished(kDeadlineMs);
        return std::make_tuple(p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()));
    };
    Other other;
    configure(other.connection, m_server.databaseName(m_file), m_server.user, m_server.password);
    other.worker.call([&other] { other.connection.setConnected(true); });
    const qint64 otherId = other.connection.attachmentId();
    other.runLong();

    qint64 statementId = 0;
    QElapsedTimer clock;
    clock.start();
    // The query may not have started when the first listing is made, so the program is run again
    // until the statement shows up.
    while (!statementId && clock.elapsed() < kDeadlineMs) {
        const auto [code, out, err] = cli({QStringLiteral("--json")});
        QCOMPARE(code, 0);
        const QJsonArray attachments = QJsonDocument::fromJson(out).object().value(QLatin1String("attachments")).toArray();
        // Output that isn't valid JSON also ends here, because parsing it gives an empty document
        // and so an empty array.
        QVERIFY(!attachments.isEmpty());
        for (const QJsonValue &v : attachments) {
            const QJsonObject a = v.toObject();
            for (const char *key : {"id", "user", "role", "remote_address", "remote_process", "state", "own",
                                    "statements"})
                QVERIFY2(a.contains(QLatin1String(key)), key);
            if (a.value(QLatin1String("id")).toInteger() != otherId)
                continue;
            QVERIFY(!a.value(QLatin1String("own")).toBool());
            for (const QJsonValue &sv : a.value(QLatin1String("statements")).toArray()) {
                const QJsonObject st = sv.toObject();
                if (st.value(QLatin1String("sql")).toString() == kLongQuery) {
                    QCOMPARE(st.value(QLatin1String("state")).toString(), QStringLiteral("running"));
                    QVERIFY(!st.value(QLatin1String("started")).toString().isEmpty());
                    statementId = st.value(QLatin1String("id")).toInteger();
                }
            }
        }
    }
    QVERIFY(statementId);
    // The session's attachments are listed as the program's only by the
    // program: to the command line they are others'.
    {
        const auto [code, out, err] = cli({QStringLiteral("--cancel-statement"), QString::number(statementId)});
        QCOMPARE(code, 0);
        QVERIFY2(out.contains("cancelled"), out.constData());
    }
    QTRY_VERIFY_WITH_TIMEOUT(other.ended, kDeadlineMs);
    QCOMPARE(other.errorCode(), kCancelled);
    {
        // Cancelling ended the statement but not the attachment: the same statement id now finds
        // nothing, while the disconnect below still has something to end.
        const auto [code, out, err] = cli({QStringLiteral("--cancel-statement"), QString::number(statementId)});
        QCOMPARE(code, 2); // nothing done
        QVERIFY2(err.contains(QLatin1String("no statement")), qPrintable(err));
    }
    {
        const auto [code, out, err] = cli({QStringLiteral("--disconnect"), QString::number(otherId)});
        QCOMPARE(code, 0);
    }
    other.worker.call([&other] {
        try {
            other.connection.GetMetadata();
        } catch (const db::EDatabaseError &) {
        }
    });
    QVERIFY(!other.connection.Connected());
    // Plain text names the attachments.
    const auto [code, out, err] = cli({});
    QCOMPARE(code, 0);
    QVERIFY2(out.contains("(this program)"), out.constData());
    // The trailing space keeps a longer id from matching: "attachment 12 " is not found in
    // "attachment 123 ".
    QVERIFY(!out.contains("attachment " + QByteArray::number(otherId) + ' '));
}

QTEST_MAIN(MonitorTest)
#include "tst_monitor.moc"
