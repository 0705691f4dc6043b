#pragma once
// The server monitor's own attachment on a worker of its own, so that a
// refresh never waits behind the user's script or a long query of the
// session, and the monitor never delays them. Made when the monitor window
// opens, detached when it closes. Jobs receive the reader; outcomes come back
// on the window thread as DatabaseWorker::post says.

#include "connection.h"
#include "databaseworker.h"
#include "monitor.h"

#include <QObject>

#include <memory>

namespace quillet {

class ConnectionSession;

namespace monitor {

class MonitorSession : public QObject {
    Q_OBJECT
public:
    // An attachment configured like the session's database connection; the
    // session's attachments count as the program's own.
    explicit MonitorSession(ConnectionSession *session, QObject *parent = nullptr);
    // An attachment configured by the caller (tools, benchmarks).
    explicit MonitorSession(std::function<void(db::DatabaseConnection &)> configure, QObject *parent = nullptr);
    // Cancels what runs, detaches and stops the worker.
    ~MonitorSession() override;

    db::DatabaseWorker &worker() { return *m_worker; }

    // Runs job(reader) on the worker, attaching first when needed, with the
    // program's attachments as they are now.
    template <typename Job, typename Done>
    db::JobHandle run(QObject *receiver, Job job, Done done, db::DatabaseWorker::ErrorHandler failed = {})
    {
        std::shared_ptr<State> state = m_state;
        const QSet<qint64> own = ownAttachments();
        return m_worker->post(
            receiver,
            [state, own, job = std::move(job)]() mutable {
                state->attach();
                state->reader.setOwnAttachments(own);
                return job(state->reader);
            },
            std::move(done), std::move(failed));
    }

private:
    struct State {
        db::DatabaseConnection connection;
        db::MonitorReader reader{connection};
        void attach();
    };
    QSet<qint64> ownAttachments() const;
    void setUp();

    ConnectionSession *m_session = nullptr;
    db::DatabaseWorker *m_worker;
    std::shared_ptr<State> m_state;
};

} // namespace monitor
} // namespace quillet
