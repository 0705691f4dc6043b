#include "connectionsession.h"

#include "datamodule.h"
#include "exceptions.h"
#include "globals.h"
#include "myexception.h"

#include <QDir>
#include <QTimer>

namespace quillet {

int ConnectionSession::ReconnectIntervalMs = 5000;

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

void applySettings(db::TDMPrinc &dm, const ComponentSettings &c)
{
    applyQueryParams(*dm.SqlConConsulta, c.in, 0);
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
    db::QueryConnection *query = dm.SqlConConsulta;
    query->setLibraryName(c.libs.driverLibrary);
    query->setVendorLib(c.libs.vendor);
    if (c.in.kind != QLatin1String("Firebird"))
        query->setGetDriverFunc(QStringLiteral("getSQLDriverINTERBASE"));
    dm.bindTo(c.form.tcp ? dm.UIBDB1 : dm.UIBDBLocal);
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

struct ConnectOutcome {
    bool databaseOpen = false;
    bool queryOpen = false;
    bool unexpected = false; // an error the sequence does not handle
    QStringList params;      // the lines of the last query attempt
};

} // namespace

ConnectionSession::ConnectionSession(QObject *parent)
    : QObject(parent), m_worker(new db::DatabaseWorker), m_dm(new db::TDMPrinc), m_reconnect(new QTimer(this))
{
    m_myDB = m_dm->UIBDB1;
    m_dm->dsConsulta->setWorker(m_worker);
    m_dm->moveToThread(m_worker->workerThread());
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
    m_reconnect->setObjectName(QStringLiteral("tmrConnectionLost"));
    connect(m_reconnect, &QTimer::timeout, this, &ConnectionSession::tmrConnectionLostTimer);
}

ConnectionSession::~ConnectionSession()
{
    m_reconnect->stop();
    // Detach on the worker, then stop it; the module goes once no job can use it.
    db::TDMPrinc *dm = m_dm;
    m_worker->post([dm] {
        letGo([dm] { dm->sqlqryConsulta->Close(); });
        for (db::DatabaseConnection *db : {dm->UIBDB1, dm->UIBDBLocal})
            letGo([db] { db->setConnected(false); });
        letGo([dm] { dm->SqlConConsulta->Close(); });
    });
    if (m_worker->stop()) {
        delete m_worker;
        delete m_dm;
    }
    // Otherwise a client call never returned: worker and module stay to the
    // end of the process rather than being pulled from under it.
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
    m_worker->post([dm, in, attempt] { applyQueryParams(*dm->SqlConConsulta, in, attempt); });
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
    m_inputs = in;
    m_params = profiles::queryParamLines(in);
    emit splashLine(in.kind == QLatin1String("Firebird") ? QStringLiteral("Configurando Firebird")
                                                         : QStringLiteral("Configurando Interbase"));
    m_myDB = c.form.tcp ? m_dm->UIBDB1 : m_dm->UIBDBLocal;
    db::TDMPrinc *dm = m_dm;
    m_worker->post([dm, c] { applySettings(*dm, c); });
}

void ConnectionSession::Connect()
{
    m_connecting = true;
    updateState();
    db::TDMPrinc *dm = m_dm;
    db::DatabaseConnection *myDB = m_myDB;
    const profiles::ConnectionInputs in = m_inputs;
    // Splash lines are handed back from the worker as the steps happen; they
    // reach the window thread in order, before the outcome.
    db::DatabaseWorker *worker = m_worker;
    m_worker->post(
        this,
        [this, worker, dm, myDB, in] {
            const auto splashLine = [this, worker](const QString &line) {
                worker->notify(this, [this, line] { emit this->splashLine(line); });
            };
            ConnectOutcome out;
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
                try {
                    myDB->setConnected(true);
                    splashLine(QStringLiteral("UIBCon: OK"));
                } catch (...) {
                    splashLine(QStringLiteral("Erro no UIB:") + errorMessage(std::current_exception()));
                }
                out.databaseOpen = myDB->Connected();
                out.queryOpen = query->Connected();
                splashLine(out.databaseOpen && out.queryOpen ? QStringLiteral("Conexão bem sucedida.")
                                                                  : QStringLiteral("Conexão mal sucedida."));
            } catch (...) {
                out.unexpected = true;
                splashLine(QStringLiteral("Conexão mal sucedida."));
                out.databaseOpen = myDB->Connected();
            }
            return out;
        },
        [this](ConnectOutcome out) {
            m_connecting = false;
            if (!out.params.isEmpty())
                m_params = out.params;
            m_queryReady = out.queryOpen;
            QueryConnectionReady = out.queryOpen;
            m_queryOpen = out.queryOpen;
            m_dbAttached = out.databaseOpen;
            m_holds = out.databaseOpen;
            if (out.databaseOpen) {
                m_lost = false;
                ConnectionLost = false;
            }
            m_lastConnectUnexpected = out.unexpected;
            updateState();
            emit connectFinished(out.databaseOpen, out.queryOpen);
        });
}

void ConnectionSession::Disconnect()
{
    m_holds = false;
    m_dbAttached = false;
    m_queryOpen = false;
    m_reconnect->stop();
    updateState();
    db::TDMPrinc *dm = m_dm;
    db::DatabaseConnection *myDB = m_myDB;
    m_worker->post(this, [dm, myDB] {
        // Both steps run; the first error is reported after the second.
        std::exception_ptr error;
        try {
            if (myDB->Connected())
                myDB->setConnected(false);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            if (dm->SqlConConsulta->Connected())
                dm->SqlConConsulta->Close();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
    }, [] {});
}

void ConnectionSession::markLost(bool showLabels)
{
    ConnectionLost = true;
    m_lost = true;
    m_reconnect->setInterval(ReconnectIntervalMs);
    if (!m_reconnect->isActive())
        m_reconnect->start();
    updateState();
    if (showLabels)
        emit connectionLost();
}

void ConnectionSession::ProbeConnection(QObject *receiver, std::function<void(bool)> done)
{
    db::DatabaseConnection *myDB = m_myDB;
    QPointer<QObject> guard(receiver);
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
    if (!lost) {
        emit reconnectTick();
        return;
    }
    emit connectionLost();
    m_reconnecting = true;
    db::TDMPrinc *dm = m_dm;
    db::DatabaseConnection *myDB = m_myDB;
    m_worker->post(
        this,
        [dm, myDB] {
            myDB->setConnected(true);
            // The query attachment went down with the server: open it anew.
            db::QueryConnection *query = dm->SqlConConsulta;
            letGo([query] { query->Close(); });
            query->Open();
        },
        [this] {
            m_reconnecting = false;
            m_dbAttached = true;
            m_queryOpen = true;
            m_queryReady = true;
            QueryConnectionReady = true;
            updateState();
            emit reconnected();
            emit reconnectTick();
        },
        [this](std::exception_ptr) {
            m_reconnecting = false;
            Reporter().SetiLogString(QStringLiteral("Erro ao conectar ao BD."));
            emit reconnectTick();
        });
}

void ConnectionSession::CancelOperation()
{
    // Safe from any thread: the client's cancel call and an atomic flag.
    m_dm->UIBScript1->cancel();
    try {
        m_dm->SqlConConsulta->CancelOperation();
    } catch (const db::EDatabaseError &) {
        // Nothing was running on the query connection: there is nothing to stop.
    }
}

} // namespace quillet
