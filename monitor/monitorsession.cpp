/*
 * Keeps a database attachment on a worker thread of its own and hands jobs a reader over it. Each
 * job attaches first if needed, so opening costs nothing until the first job runs. The connection
 * and the reader sit in a shared state that every job holds, which lets them outlive this object.
 */
#include "monitorsession.h"

#include "connectionsession.h"

#include <QPointer>
#include <QThread>

namespace quillet::monitor {

void MonitorSession::State::attach()
{
    // A lost attachment was dropped by the connection: attach anew.
    if (!connection.Connected())
        connection.setConnected(true);
}

MonitorSession::MonitorSession(ConnectionSession *session, QObject *parent)
    : QObject(parent), m_session(session), m_worker(new db::DatabaseWorker), m_state(std::make_shared<State>())
{
    session->configureAttachment(m_state->connection);
    setUp();
}

MonitorSession::MonitorSession(std::function<void(db::DatabaseConnection &)> configure, QObject *parent)
    : QObject(parent), m_worker(new db::DatabaseWorker), m_state(std::make_shared<State>())
{
    configure(m_state->connection);
    setUp();
}

void MonitorSession::setUp()
{
    m_worker->workerThread()->setObjectName(QStringLiteral("MonitorWorker"));
    db::DatabaseConnection *c = &m_state->connection;
    m_worker->setCancelHandlers([c] { c->cancelOperation(); }, [c] { c->clearCancel(); });
}

QSet<qint64> MonitorSession::ownAttachments() const
{
    return m_session ? m_session->attachmentIds() : QSet<qint64>();
}

MonitorSession::~MonitorSession()
{
    const QList<db::JobHandle> running = m_worker->cancelAll();
    // Cancelling is the gentle way out; abortOperation follows only if a job was running and the
    // grace time ran out. The detach is posted after cancelAll so that it is not cancelled with
    // the rest.
    if (!m_worker->waitForRunningJob(ConnectionSession::DetachGraceMs) && !running.isEmpty())
        m_state->connection.abortOperation();
    std::shared_ptr<State> state = m_state;
    m_worker->post([state] {
        try {
            state->connection.setConnected(false);
        } catch (const std::exception &e) {
            qInfo("server monitor: %s", e.what());
        }
    });
    if (m_worker->stop())
        delete m_worker;
    // Otherwise a call never returned: the worker and the state it holds
    // stay to the end of the process.
}

} // namespace quillet::monitor
