#include "databaseworker.h"

#include <QCoreApplication>
#include <QThread>

namespace quillet::db {

namespace {
// How long the window thread waits for a running job when the worker goes
// away; a client call that is still blocked after that is left to the end of
// the process.
constexpr unsigned long kGraceMs = 3000;
} // namespace

DatabaseWorker::DatabaseWorker(QObject *parent) : QObject(parent), m_thread(new QThread), m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("DatabaseWorker"));
    m_context->moveToThread(m_thread);
    m_thread->start();
}

bool DatabaseWorker::stop()
{
    if (m_stopped)
        return m_stoppedCleanly;
    m_stopped = true;
    // Behind the jobs already queued, so they still run (a last detach).
    QMetaObject::invokeMethod(
        m_context,
        [ctx = m_context] {
            delete ctx;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_stoppedCleanly = m_thread->wait(kGraceMs);
    m_alive->store(false);
    if (m_stoppedCleanly)
        delete m_thread;
    else
        qWarning("DatabaseWorker: a database call is still running; it is left to the end of the process");
    return m_stoppedCleanly;
}

DatabaseWorker::~DatabaseWorker()
{
    stop();
}

bool DatabaseWorker::onWorkerThread() const
{
    return QThread::currentThread() == m_thread;
}

void DatabaseWorker::enqueue(std::function<void()> work)
{
    if (m_pending.fetch_add(1) == 0)
        emit busyChanged(true);
    // Jobs still queued when a stop gave up on the thread are dropped.
    QMetaObject::invokeMethod(
        m_context, [alive = m_alive, work = std::move(work)] {
            if (alive->load())
                work();
        },
        Qt::QueuedConnection);
}

void DatabaseWorker::deliver(std::function<void()> result)
{
    // Delivered through the worker object itself (it lives on the owner's
    // thread), so a receiver deleted meanwhile is checked on its own thread.
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
            struct Done {
                DatabaseWorker *w;
                ~Done() { w->finished(); }
            } done{this};
            result();
        },
        Qt::QueuedConnection);
}

void DatabaseWorker::notify(QObject *receiver, std::function<void()> what)
{
    // A worker given up on (its owner gone) hands nothing back.
    if (!m_alive->load())
        return;
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(
        this,
        [guard, what = std::move(what)] {
            if (guard)
                what();
        },
        Qt::QueuedConnection);
}

void DatabaseWorker::finished()
{
    if (m_pending.fetch_sub(1) == 1)
        emit busyChanged(false);
}

void DatabaseWorker::runBlocking(const std::function<void()> &work)
{
    m_pending.fetch_add(1);
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
    m_pending.fetch_sub(1);
}

} // namespace quillet::db
