#include "connectionsession.h"

#include "datamodule.h"
#include "exceptions.h"
#include "globals.h"
#include "myexception.h"

#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace quillet {

int ConnectionSession::ReconnectIntervalMs = 5000;
int ConnectionSession::DetachGraceMs = 2000;

namespace {

// What ConfigureConnection sets on the data module's components, worked out
// on the window thread and applied by a job on the worker.
struct ComponentSettings {
    int dialect = 3;
    profiles::ConnectionInputs in;
    profiles::AccessForm form;
    profiles::ClientLibraries libs;
};

// The driver settings and parameter lines of one query connection attempt.
QStringList applyQueryParams(db::QueryConnection &query, const profiles::ConnectionInputs &in, int attempt)
{
    query.setParams({});
    const profiles::QueryDriverSettings s = profiles::queryDriverSettings(in.kind, attempt, query.DriverName());
    if (s.applies) {
        query.setDriverName(s.driverName);
        query.setConnectionName(s.connectionName);
        query.setGetDriverFunc(s.driverEntry);
    }
    const QStringList lines = profiles::queryParamLines(in);
    query.setParams(lines);
    return lines;
}

// The database connection's side of the settings (on the database worker).
void applyDatabaseSettings(db::TDMPrinc &dm, const ComponentSettings &c)
{
    for (db::DatabaseConnection *db : {dm.UIBDB1, dm.UIBDBLocal}) {
        db->setSQLDialect(c.dialect);
        db->setUserName(c.in.user);
        db->setPassWord(c.in.password);
        db->setDatabaseName(c.form.databaseName);
        db->setRole(c.in.role);
        db->setLibraryName(c.libs.client);
    }
    db::SecurityService *security = dm.UIBSecurity1;
    security->setUserName(c.in.user);
    security->setPassWord(c.in.password);
    security->setHost(c.in.host + u'/' + c.in.port);
    security->setLibraryName(c.libs.client);
    security->setProtocol(c.form.protocol);
    dm.bindTo(c.form.tcp ? dm.UIBDB1 : dm.UIBDBLocal);
}

// The query connection's side (on the query worker).
void applyQuerySettings(db::TDMPrinc &dm, const ComponentSettings &c)
{
    applyQueryParams(*dm.SqlConConsulta, c.in, 0);
    db::QueryConnection *query = dm.SqlConConsulta;
    query->setLibraryName(c.libs.driverLibrary);
    query->setVendorLib(c.libs.vendor);
    if (c.in.kind != QLatin1String("Firebird"))
        query->setGetDriverFunc(QStringLiteral("getSQLDriverINTERBASE"));
}

// Runs a step whose failure changes nothing for the caller: closing what is
// about to be opened anew or let go of for good.
template <typename Step>
void letGo(Step step)
{
    try {
        step();
    } catch (const std::exception &e) {
        qInfo("connection session: %s", e.what());
    }
}

struct QueryAttempts {
    bool queryOpen = false;
    bool unexpected = false; // an error the sequence does not handle
    QStringList params;      // the lines of the last query attempt
};

struct DatabaseOutcome {
    bool databaseOpen = false;
    bool unexpected = false;
};

// Closes the query connection and its query (on the query worker).
void closeQuery(db::TDMPrinc &dm)
{
    letGo([&dm] { dm.sqlqryConsulta->Close(); });
    if (dm.SqlConConsulta->Connected())
        dm.SqlConConsulta->Close();
}

} // namespace

ConnectionSession::ConnectionSession(QObject *parent)
    : QObject(parent), m_worker(new db::DatabaseWorker), m_queryWorker(new db::DatabaseWorker),
      m_dm(new db::TDMPrinc), m_reconnect(new QTimer(this))
{
    m_worker->workerThread()->setObjectName(QStringLiteral("DatabaseWorker"));
    m_queryWorker->workerThread()->setObjectName(QStringLiteral("QueryWorker"));
    m_myDB = m_dm->UIBDB1;
    m_dm->dsConsulta->setWorker(m_queryWorker);
    // The module's objects take their events on the database worker; the
    // query connection's objects are called only from the query worker's jobs.
    m_dm->moveToThread(m_worker->workerThread());
    db::TDMPrinc *dm = m_dm;
    m_worker->setCancelHandlers(
        [this] {
            m_dm->UIBScript1->cancel();
            m_myDB->cancelOperation();
        },
        [dm] {
            for (db::DatabaseConnection *db : {dm->UIBDB1, dm->UIBDBLocal})
                db->clearCancel();
        });
    m_queryWorker->setCancelHandlers([dm] { dm->SqlConConsulta->database().cancelOperation(); },
                                     [dm] { dm->SqlConConsulta->database().clearCancel(); });
    // The module's events come from the worker's thread; these run here.
    connect(m_dm, &db::TDMPrinc::AfterConnect, this, [this] {
        ConnectionLost = false;
        m_lost = false;
        m_reconnect->stop();
    });
    connect(m_dm, &db::TDMPrinc::OnConnectionLost, this, [this] {
        m_dbAttached = false;
        markLost(false);
    });
    // The query connection breaks on its own (its attachment ended, its
    // server process died): it is said and mended like the database's.
    connect(m_dm->SqlConConsulta, &db::QueryConnection::OnConnectionLost, this, [this] {
        if (!m_holds || !m_queryOpen)
            return;
        m_queryOpen = false;
        m_queryReady = false;
        QueryConnectionReady = false;
        m_queryLost = true;
        startReconnecting();
        emit connectionLost();
    });
    m_reconnect->setObjectName(QStringLiteral("tmrConnectionLost"));
    connect(m_reconnect, &QTimer::timeout, this, &ConnectionSession::tmrConnectionLostTimer);
}

ConnectionSession::~ConnectionSession()
{
    m_reconnect->stop();
    // Work under way is cancelled, given the grace period, then aborted.
    const QList<db::JobHandle> database = m_worker->cancelAll();
    const QList<db::JobHandle> query = m_queryWorker->cancelAll();
    if (!m_worker->waitForRunningJob(DetachGraceMs) | !m_queryWorker->waitForRunningJob(DetachGraceMs))
        abortRunning(database, query);
    // Detach on each worker, then stop them; the module goes once no job can use it.
    db::TDMPrinc *dm = m_dm;
    m_queryWorker->post([dm] { letGo([dm] { closeQuery(*dm); }); });
    m_worker->post([dm] {
        for (db::DatabaseConnection *db : {dm->UIBDB1, dm->UIBDBLocal})
            letGo([db] { db->setConnected(false); });
    });
    const bool queryStopped = m_queryWorker->stop();
    const bool databaseStopped = m_worker->stop();
    if (queryStopped && databaseStopped) {
        delete m_queryWorker;
        delete m_worker;
        delete m_dm;
    }
    // Otherwise a client call never returned: workers and module stay to the
    // end of the process rather than being pulled from under it.
}

void ConnectionSession::abortRunning(const QList<db::JobHandle> &database, const QList<db::JobHandle> &query)
{
    const auto runs = [](const QList<db::JobHandle> &jobs) {
        return std::any_of(jobs.cbegin(), jobs.cend(), [](const db::JobHandle &j) { return j->running(); });
    };
    if (runs(database)) {
        qWarning("connection session: a call on the database connection ignored the cancel; aborting it");
        m_myDB->abortOperation();
    }
    if (runs(query)) {
        qWarning("connection session: a call on the query connection ignored the cancel; aborting it");
        m_dm->SqlConConsulta->database().abortOperation();
    }
}

void ConnectionSession::abortLater(const QList<db::JobHandle> &database, const QList<db::JobHandle> &query)
{
    if (database.isEmpty() && query.isEmpty())
        return;
    QTimer::singleShot(DetachGraceMs, this, [this, database, query] { abortRunning(database, query); });
}

void ConnectionSession::settleGridStatistics(db::TDMPrinc &dm)
{
    if (dm.sqlqryConsulta)
        dm.sqlqryConsulta->settleStatistics();
}

void ConnectionSession::cancel(const db::JobHandle &job)
{
    if (!job)
        return;
    // A job belongs to one worker; the other leaves it alone.
    m_worker->cancel(job);
    m_queryWorker->cancel(job);
}

bool ConnectionSession::isUsable() const
{
    return m_dbAttached && !m_lost;
}

bool ConnectionSession::holdsConnection() const
{
    return m_holds;
}

void ConnectionSession::setState(ConnectionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void ConnectionSession::updateState()
{
    if (m_connecting)
        setState(ConnectionState::Connecting);
    else if (m_lost && m_holds)
        setState(ConnectionState::Lost);
    else if (!m_holds)
        setState(ConnectionState::Disconnected);
    else
        setState(m_queryOpen ? ConnectionState::Connected : ConnectionState::PartlyConnected);
}

void ConnectionSession::BuildQueryParams(int attempt)
{
    const profiles::ConnectionInputs in = m_inputs;
    m_params = profiles::queryParamLines(in);
    db::TDMPrinc *dm = m_dm;
    m_queryWorker->post([dm, in, attempt] { applyQueryParams(*dm->SqlConConsulta, in, attempt); });
}

void ConnectionSession::ConfigureConnection(const profiles::ConnectionInputs &in, const QString &panelDriverLibrary)
{
    ComponentSettings c;
    bool ok = false;
    c.dialect = in.dialect.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(in.dialect));
    c.in = in;
    c.form = profiles::accessForm(in);
    // The driver library the query connection holds now is only known on the
    // worker; what a window passes (the panel's field) or the last choice stands.
    c.libs = profiles::clientLibraries(in.kind, m_driverLibrary, panelDriverLibrary, QDir::currentPath());
    m_driverLibrary = c.libs.driverLibrary;
    m_clientLibrary = c.libs.client;
    m_inputs = in;
    m_params = profiles::queryParamLines(in);
    emit splashLine(in.kind == QLatin1String("Firebird") ? QStringLiteral("Configurando Firebird")
                                                         : QStringLiteral("Configurando Interbase"));
    m_myDB = c.form.tcp ? m_dm->UIBDB1 : m_dm->UIBDBLocal;
    db::TDMPrinc *dm = m_dm;
    m_queryWorker->post([dm, c] { applyQuerySettings(*dm, c); });
    m_worker->post([dm, c] { applyDatabaseSettings(*dm, c); });
}

void ConnectionSession::configureAttachment(db::DatabaseConnection &connection) const
{
    profiles::configureAttachment(m_inputs, m_clientLibrary, connection);
}

QSet<qint64> ConnectionSession::attachmentIds() const
{
    QSet<qint64> ids;
    // The ids are read and written atomically; the objects live as long as the session.
    for (const qint64 id : {m_dm->UIBDB1->attachmentId(), m_dm->UIBDBLocal->attachmentId(),
                            m_dm->SqlConConsulta->database().attachmentId()})
        if (id != 0)
            ids.insert(id);
    return ids;
}

void ConnectionSession::Connect()
{
    m_connecting = true;
    updateState();
    db::TDMPrinc *dm = m_dm;
    const profiles::ConnectionInputs in = m_inputs;
    // The query connection's attempts on its worker, then the database
    // connection on its own. Splash lines are handed back from each worker as
    // the steps happen; they reach the window thread in order, before the
    // outcome that starts the next step.
    db::DatabaseWorker *worker = m_queryWorker;
    m_queryWorker->post(
        this,
        [this, worker, dm, in] {
            const auto splashLine = [this, worker](const QString &line) {
                worker->notify(this, [this, line] { emit this->splashLine(line); });
            };
            QueryAttempts out;
            db::QueryConnection *query = dm->SqlConConsulta;
            try {
                QString queryError;
                for (int attempt = 0; attempt < 3 && !out.queryOpen; ++attempt) {
                    if (attempt == 1) {
                        splashLine(QStringLiteral("SQLCon: Configuração alternativa"));
                        out.params = applyQueryParams(*query, in, 1);
                    } else if (attempt == 2) {
                        splashLine(QStringLiteral("SQLCon: Configuração alternativa II "));
                        out.params = applyQueryParams(*query, in, 2);
                    }
                    try {
                        query->Open();
                        out.queryOpen = true;
                    } catch (...) {
                        queryError = errorMessage(std::current_exception());
                    }
                }
                splashLine(out.queryOpen ? QStringLiteral("SQLCon: OK")
                                         : QStringLiteral("Erro no SQLCon:") + queryError);
                out.queryOpen = query->Connected();
            } catch (...) {
                out.unexpected = true;
            }
            return out;
        },
        [this](QueryAttempts out) {
            if (!out.params.isEmpty())
                m_params = out.params;
            m_queryReady = out.queryOpen;
            QueryConnectionReady = out.queryOpen;
            m_queryOpen = out.queryOpen;
            m_queryLost = false;
            m_lastConnectUnexpected = out.unexpected;
            connectDatabase(out.queryOpen);
        });
}

void ConnectionSession::connectDatabase(bool queryOpen)
{
    db::DatabaseConnection *myDB = m_myDB;
    db::DatabaseWorker *worker = m_worker;
    const bool unexpectedBefore = m_lastConnectUnexpected;
    m_worker->post(
        this,
        [this, worker, myDB, queryOpen, unexpectedBefore] {
            const auto splashLine = [this, worker](const QString &line) {
                worker->notify(this, [this, line] { emit this->splashLine(line); });
            };
            DatabaseOutcome out;
            out.unexpected = unexpectedBefore;
            try {
                if (!unexpectedBefore) {
                    try {
                        myDB->setConnected(true);
                        splashLine(QStringLiteral("UIBCon: OK"));
                    } catch (...) {
                        splashLine(QStringLiteral("Erro no UIB:") + errorMessage(std::current_exception()));
                    }
                }
                out.databaseOpen = myDB->Connected();
            } catch (...) {
                out.unexpected = true;
            }
            splashLine(out.databaseOpen && queryOpen && !out.unexpected ? QStringLiteral("Conexão bem sucedida.")
                                                                          : QStringLiteral("Conexão mal sucedida."));
            return out;
        },
        [this](DatabaseOutcome out) {
            m_connecting = false;
            m_dbAttached = out.databaseOpen;
            m_holds = out.databaseOpen;
            if (out.databaseOpen) {
                m_lost = false;
                ConnectionLost = false;
            }
            m_lastConnectUnexpected = out.unexpected;
            updateState();
            emit connectFinished(out.databaseOpen, m_queryOpen);
        });
}

void ConnectionSession::Disconnect()
{
    // A connect under way is dropped with the rest.
    m_connecting = false;
    m_holds = false;
    m_dbAttached = false;
    m_queryOpen = false;
    m_queryLost = false;
    m_reconnect->stop();
    updateState();
    // What runs is cancelled, so the detach does not wait behind it; a call
    // that ignores the cancel is aborted after the grace period.
    abortLater(m_worker->cancelAll(), m_queryWorker->cancelAll());
    db::TDMPrinc *dm = m_dm;
    db::DatabaseConnection *myDB = m_myDB;
    // Each detach runs on its own worker; an error reaches the handler.
    m_worker->post(this, [myDB] {
        if (myDB->Connected())
            myDB->setConnected(false);
    }, [] {});
    m_queryWorker->post(this, [dm] { closeQuery(*dm); }, [] {});
}

void ConnectionSession::startReconnecting()
{
    m_reconnect->setInterval(ReconnectIntervalMs);
    if (!m_reconnect->isActive())
        m_reconnect->start();
    updateState();
}

void ConnectionSession::markLost(bool showLabels)
{
    ConnectionLost = true;
    m_lost = true;
    startReconnecting();
    if (showLabels)
        emit connectionLost();
}

void ConnectionSession::ProbeConnection(QObject *receiver, std::function<void(bool)> done)
{
    QPointer<QObject> guard(receiver);
    if (m_worker->busy()) {
        // A job holds the database connection: it counts as alive, and the
        // job reports a broken connection itself. The probe never waits
        // behind a user's work.
        QMetaObject::invokeMethod(this, [guard, done] {
            if (guard && done)
                done(true);
        }, Qt::QueuedConnection);
        return;
    }
    db::DatabaseConnection *myDB = m_myDB;
    m_worker->post(
        this,
        [myDB] {
            try {
                myDB->GetMetadata(true);
                return true;
            } catch (...) {
                return false;
            }
        },
        [this, guard, done](bool alive) {
            if (!alive && m_holds)
                markLost(true);
            if (guard && done)
                done(alive);
        });
}

void ConnectionSession::tmrConnectionLostTimer()
{
    // The user let go of the connection: the timer runs on, doing nothing.
    if (!m_holds || m_reconnecting)
        return;
    const bool lost = m_lost || !m_dbAttached;
    // A job still holds the database worker: the attempt waits for a tick
    // on which it is free, rather than queueing behind it.
    if ((!lost && !m_queryLost) || (lost && m_worker->busy())) {
        emit reconnectTick();
        return;
    }
    emit connectionLost();
    m_reconnecting = true;
    if (!lost) {
        // Only the query connection went down.
        reopenQueryConnection();
        return;
    }
    db::DatabaseConnection *myDB = m_myDB;
    m_worker->post(
        this, [myDB] { myDB->setConnected(true); },
        [this] {
            m_dbAttached = true;
            // The query attachment went down with the server: open it anew.
            reopenQueryConnection();
        },
        [this](std::exception_ptr) {
            m_reconnecting = false;
            Reporter().SetiLogString(QStringLiteral("Erro ao conectar ao BD."));
            emit reconnectTick();
        });
}

void ConnectionSession::reopenQueryConnection()
{
    db::TDMPrinc *dm = m_dm;
    m_queryWorker->post(
        this,
        [dm] {
            db::QueryConnection *query = dm->SqlConConsulta;
            letGo([query] { query->Close(); });
            query->Open();
        },
        [this] {
            m_reconnecting = false;
            m_queryOpen = true;
            m_queryReady = true;
            m_queryLost = false;
            QueryConnectionReady = true;
            if (!m_lost)
                m_reconnect->stop();
            updateState();
            emit reconnected();
            emit reconnectTick();
        },
        [this](std::exception_ptr) {
            m_reconnecting = false;
            Reporter().SetiLogString(QStringLiteral("Erro ao conectar ao BD."));
            // The database connection may be back while this one is not:
            // the next tick tries again.
            if (m_holds) {
                m_queryLost = true;
                startReconnecting();
            }
            updateState();
            emit reconnectTick();
        });
}

void ConnectionSession::CancelOperation()
{
    m_worker->cancelAll();
    m_queryWorker->cancelAll();
}

} // namespace quillet
