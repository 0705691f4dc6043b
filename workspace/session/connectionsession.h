#pragma once
// The program's connection: the data module, the connection state, the
// connect sequence with the query connection's three attempts, the liveness
// probe and the reconnection timer. Every client call runs on a worker of the
// attachment it uses: the database worker (database connection, script
// runner, metadata, security service) or the query worker (query connection
// and the grid's rows), so a long call on one never delays the other. The
// window thread only posts work and hears the outcome through the signals
// below. Windows never read the connection state from another window: they
// ask the session or listen to it.

#include "databaseworker.h"
#include "profiles.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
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
    // The query connection broke while the user held the connection; the
    // reconnection timer opens it again.
    bool queryConnectionLost() const { return m_queryLost; }

    // The database connection's worker and the query connection's.
    db::DatabaseWorker &worker() { return *m_worker; }
    db::DatabaseWorker &queryWorker() { return *m_queryWorker; }
    // The data module. Touch its objects only inside jobs: the database
    // connection's (UIBDB1, UIBDBLocal, UIBTransaction1, UIBScript1,
    // UIBSecurity1) through worker() or run(), the query connection's
    // (SqlConConsulta, sqlqryConsulta) through queryWorker() or runQuery().
    db::TDMPrinc *dataModule() const { return m_dm; }
    // The connection in use (UIBDB1 or UIBDBLocal) as ConfigureConnection chose it.
    db::DatabaseConnection *MyDB() const { return m_myDB; }

    // Runs job(dataModule) on the database worker, then done(result) on the
    // window thread while receiver exists; errors as DatabaseWorker::post
    // says. The handle cancels it (cancel()).
    template <typename Job, typename Done>
    db::JobHandle run(QObject *receiver, Job job, Done done, db::DatabaseWorker::ErrorHandler failed = {})
    {
        return post(*m_worker, receiver, std::move(job), std::move(done), std::move(failed));
    }
    // The same on the query worker. The grid's open result takes the
    // statistics reading it waits for between chunks first, so the job's
    // work is never counted as the result's.
    template <typename Job, typename Done>
    db::JobHandle runQuery(QObject *receiver, Job job, Done done, db::DatabaseWorker::ErrorHandler failed = {})
    {
        return post(
            *m_queryWorker, receiver,
            [job = std::move(job)](db::TDMPrinc &dm) mutable {
                settleGridStatistics(dm);
                return job(dm);
            },
            std::move(done), std::move(failed));
    }
    // Cancels a job of run() or runQuery(): a queued one does not run and
    // reports db::EOperationCancelled; a running one gets the client's cancel
    // on its attachment (and the script runner stops before its next
    // statement), then reports what its call raised or its partial result.
    void cancel(const db::JobHandle &job);

    // The profile fields of the last ConfigureConnection.
    const profiles::ConnectionInputs &inputs() const { return m_inputs; }
    // The query connection's parameter lines (FParams).
    const QStringList &Params() const { return m_params; }

    // Gives a connection of a window's own (the server monitor's attachment)
    // the database connection's settings of the last ConfigureConnection;
    // its text travels as UTF8.
    void configureAttachment(db::DatabaseConnection &connection) const;
    // The server's ids of the database and query attachments while attached.
    QSet<qint64> attachmentIds() const;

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
    // Detaches both connections; the reconnection stops. Work under way is
    // cancelled first; a call still running after DetachGraceMs is aborted
    // (the client closes its side of the attachment).
    void Disconnect();
    static int DetachGraceMs;
    // Re-reads the metadata of the connection in use; done(alive) on the
    // window thread. A failure while the user holds a connection marks it
    // lost and starts the reconnection.
    void ProbeConnection(QObject *receiver, std::function<void(bool alive)> done);
    // Cancels whatever runs on either attachment.
    void CancelOperation();
    // How long the longest running call of either worker has run, in ms (0: none).
    qint64 commandRunningMs() const
    {
        return std::max(m_worker->runningForMs(), m_queryWorker->runningForMs());
    }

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
    // The database or the query connection broke, or a probe failed:
    // lost-connection labels show "Conexão perdida... Tentando reconectar.".
    void connectionLost();
    // A reconnection attempt succeeded: the labels hide.
    void reconnected();
    // Every reconnection tick, after its attempt (the beep).
    void reconnectTick();

private:
    template <typename Job, typename Done>
    db::JobHandle post(db::DatabaseWorker &worker, QObject *receiver, Job job, Done done,
                       db::DatabaseWorker::ErrorHandler failed)
    {
        db::TDMPrinc *dm = m_dm;
        return worker.post(
            receiver, [dm, job = std::move(job)]() mutable { return job(*dm); }, std::move(done),
            std::move(failed));
    }
    static void settleGridStatistics(db::TDMPrinc &dm);
    void setState(ConnectionState state);
    void connectDatabase(bool queryOpen);
    void reopenQueryConnection();
    // Aborts the calls of jobs that still run DetachGraceMs after a cancel.
    void abortLater(const QList<db::JobHandle> &database, const QList<db::JobHandle> &query);
    void abortRunning(const QList<db::JobHandle> &database, const QList<db::JobHandle> &query);
    void updateState();
    void markLost(bool showLabels);
    void startReconnecting();

    db::DatabaseWorker *m_worker;
    db::DatabaseWorker *m_queryWorker;
    db::TDMPrinc *m_dm;
    db::DatabaseConnection *m_myDB = nullptr;
    QTimer *m_reconnect;
    ConnectionState m_state = ConnectionState::Disconnected;
    profiles::ConnectionInputs m_inputs;
    QStringList m_params;
    QString m_driverLibrary;
    QString m_clientLibrary = QStringLiteral("FBCLIENT.DLL");
    // Mirrors of what the worker's objects know, kept on the window thread.
    bool m_connecting = false;
    bool m_holds = false;      // "Desconectar" enabled
    bool m_dbAttached = false; // the connection in use is attached
    bool m_queryOpen = false;
    bool m_queryReady = false;
    bool m_lost = false;
    bool m_queryLost = false;
    bool m_reconnecting = false;
    bool m_lastConnectUnexpected = false;
};

} // namespace quillet
