#pragma once
// The program's connection: the data module, the connection state, the
// connect sequence with the query connection's three attempts, the liveness
// probe and the reconnection timer. Every client call runs on the session's
// database worker; the window thread only posts work and hears the outcome
// through the signals below. Windows never read the connection state from
// another window: they ask the session or listen to it.

#include "databaseworker.h"
#include "profiles.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QTimer;

namespace quillet {

namespace db {
class DatabaseConnection;
class TDMPrinc;
} // namespace db

enum class ConnectionState {
    Disconnected,    // nothing attached (start, after Disconnect, after a failed connect)
    Connecting,      // the connect sequence runs on the worker
    Connected,       // database connection and query connection open
    PartlyConnected, // database connection open, query connection not
    Lost,            // the database connection broke; a reconnection runs every ReconnectIntervalMs
};

class ConnectionSession : public QObject {
    Q_OBJECT
public:
    explicit ConnectionSession(QObject *parent = nullptr);
    ~ConnectionSession() override;

    // Interval of the reconnection timer (tests shorten it).
    static int ReconnectIntervalMs;

    ConnectionState state() const { return m_state; }
    // Connected or partly connected, and not known to be lost: what a window
    // that needs the database asks before it opens.
    bool isUsable() const;
    // The user holds a connection (connected, partly connected or lost and
    // retrying): "Desconectar" is enabled.
    bool holdsConnection() const;
    bool isLost() const { return m_lost; }
    // The connection in use counts as attached (a loss the client noticed detaches it).
    bool databaseAttached() const { return m_dbAttached; }
    bool queryConnectionReady() const { return m_queryReady; }

    db::DatabaseWorker &worker() { return *m_worker; }
    // The data module. Its objects live on the worker thread: touch them only
    // inside jobs run through worker() or run().
    db::TDMPrinc *dataModule() const { return m_dm; }
    // The connection in use (UIBDB1 or UIBDBLocal) as ConfigureConnection chose it.
    db::DatabaseConnection *MyDB() const { return m_myDB; }

    // Runs job(dataModule) on the worker, then done(result) on the window
    // thread while receiver exists; errors as DatabaseWorker::post says.
    template <typename Job, typename Done>
    void run(QObject *receiver, Job job, Done done, db::DatabaseWorker::ErrorHandler failed = {})
    {
        db::TDMPrinc *dm = m_dm;
        m_worker->post(
            receiver, [dm, job = std::move(job)]() mutable { return job(*dm); }, std::move(done),
            std::move(failed));
    }

    // The profile fields of the last ConfigureConnection.
    const profiles::ConnectionInputs &inputs() const { return m_inputs; }
    // The query connection's parameter lines (FParams).
    const QStringList &Params() const { return m_params; }

    // Fills FParams and the query connection's driver settings for attempt 0, 1 or 2.
    void BuildQueryParams(int attempt);
    // Turns the profile fields into the settings of the data module's
    // components. Raises EConvertError for a dialect that is not a whole
    // number, before anything changes. panelDriverLibrary: the control
    // panel's "DLL do firebird" field.
    void ConfigureConnection(const profiles::ConnectionInputs &in, const QString &panelDriverLibrary = QString());
    // The connect sequence on the last configuration: splash lines and
    // progress as it goes, then connectFinished.
    void Connect();
    // Detaches both connections; the reconnection stops.
    void Disconnect();
    // Re-reads the metadata of the connection in use; done(alive) on the
    // window thread. A failure while the user holds a connection marks it
    // lost and starts the reconnection.
    void ProbeConnection(QObject *receiver, std::function<void(bool alive)> done);
    // Asks the server to cancel the running call on the query connection and
    // the script runner to stop between statements; from any thread.
    void CancelOperation();

    // One tick of the reconnection timer (tmrConnectionLost).
    void tmrConnectionLostTimer();

    // The last Connect met an error its steps do not handle (indicator "failed").
    bool lastConnectUnexpected() const { return m_lastConnectUnexpected; }
    QTimer *reconnectionTimer() const { return m_reconnect; }

signals:
    void stateChanged(quillet::ConnectionState state);
    // A line for the progress splash of the connect sequence.
    void splashLine(const QString &text);
    void progress(int value);
    // End of Connect (before the profile is saved by the caller).
    void connectFinished(bool databaseOpen, bool queryOpen);
    // The connection broke or a probe failed: lost-connection labels show
    // "Conexão perdida... Tentando reconectar.".
    void connectionLost();
    // A reconnection attempt succeeded: the labels hide.
    void reconnected();
    // Every reconnection tick, after its attempt (the beep).
    void reconnectTick();

private:
    void setState(ConnectionState state);
    void updateState();
    void markLost(bool showLabels);

    db::DatabaseWorker *m_worker;
    db::TDMPrinc *m_dm;
    db::DatabaseConnection *m_myDB = nullptr;
    QTimer *m_reconnect;
    ConnectionState m_state = ConnectionState::Disconnected;
    profiles::ConnectionInputs m_inputs;
    QStringList m_params;
    QString m_driverLibrary;
    // Mirrors of what the worker's objects know, kept on the window thread.
    bool m_connecting = false;
    bool m_holds = false;      // "Desconectar" enabled
    bool m_dbAttached = false; // the connection in use is attached
    bool m_queryOpen = false;
    bool m_queryReady = false;
    bool m_lost = false;
    bool m_reconnecting = false;
    bool m_lastConnectUnexpected = false;
};

} // namespace quillet
