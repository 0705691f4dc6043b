/*
 * Runs database jobs one after another on a thread of its own and brings their results back to the
 * thread the worker object lives on. Work is queued to m_context, which lives on the job thread;
 * results and notices are queued to the worker itself. m_pending counts jobs from enqueue() until
 * their result is delivered and drives busyChanged. For cancelling, m_jobsMutex guards which job
 * runs, which one is to be stopped and whether a cancel was sent, so that a late one can be
 * cleared before it hits the next job.
 */
#include "databaseworker.h"

#include "fbclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace quillet::db {

namespace {
// How long the window thread waits for a running job when the worker goes
// away; a client call that is still blocked after that is left to the end of
// the process.
constexpr unsigned long kGraceMs = 3000;
// The worker whose thread this is.
thread_local DatabaseWorker *t_current = nullptr;
} // namespace

DatabaseWorker::DatabaseWorker(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_context(new QObject), m_resend(new QTimer(this))
{
    m_resend->setInterval(kCancelRepeatMs);
    connect(m_resend, &QTimer::timeout, this, &DatabaseWorker::resendCancel);
    m_thread->setObjectName(QStringLiteral("DatabaseWorker"));
    m_context->moveToThread(m_thread);
    m_thread->start();
    // Queued ahead of the jobs, so t_current is set on the new thread before the first of them
    // runs.
    QMetaObject::invokeMethod(m_context, [this] { t_current = this; }, Qt::QueuedConnection);
}

// Later calls return the first result. The queued step deletes m_context on its own thread, so no
// job may be queued after this.
bool DatabaseWorker::stop()
{
    if (m_stopped)
        return m_stoppedCleanly;
    m_stopped = true;
    m_resend->stop();
    // Behind the jobs already queued, so they still run (a last detach).
    QMetaObject::invokeMethod(
        m_context,
        [ctx = m_context] {
            delete ctx;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_stoppedCleanly = m_thread->wait(kGraceMs);
    // Set only after the wait, so jobs queued earlier still run within the grace time. After a
    // timeout the thread object is left undeleted, because its thread is still running.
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
    // Only the step from 0 to 1 signals. With two jobs queued, the count goes 0, 1, 2 and back to
    // 0, giving one true here and one false from finished().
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
            // The destructor calls finished() even when result() throws, so the count cannot stay
            // too high.
            struct Done {
                DatabaseWorker *w;
                ~Done() { w->finished(); }
            } done{this};
            result();
        },
        Qt::QueuedConnection);
}

// Unlike deliver(), this leaves m_pending alone, so a job may send several notices. The receiver
// is tested when the call runs, not when it is queued.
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

// Waits until the work is done, so it must not be called on the job thread, which would wait for
// itself. The count changes without a busyChanged signal.
void DatabaseWorker::runBlocking(const std::function<void()> &work)
{
    m_pending.fetch_add(1);
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
    m_pending.fetch_sub(1);
}

// Rethrows the error to learn its type. A cancel shows either as EOperationCancelled or as a
// database error with the code isc_cancelled; a null pointer gives false.
bool isCancellation(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const EOperationCancelled &) {
        return true;
    } catch (const EDatabaseError &e) {
        return e.gdsCode() == isc_cancelled;
    } catch (...) {
        return false;
    }
}

JobHandle DatabaseWorker::track()
{
    auto job = std::make_shared<WorkerJob>();
    job->m_owner = this;
    const std::lock_guard lock(m_jobsMutex);
    // The list holds weak pointers and does not keep jobs alive; finished and released ones are
    // swept out on each new entry.
    m_jobs.removeIf([](const std::weak_ptr<WorkerJob> &j) {
        const JobHandle h = j.lock();
        return !h || h->over();
    });
    m_jobs.append(job);
    return job;
}

bool DatabaseWorker::runningJob() const
{
    const std::lock_guard lock(m_jobsMutex);
    return m_running != nullptr;
}

void DatabaseWorker::setCancelHandlers(std::function<void()> cancelRunning, std::function<void()> clearLeftover)
{
    const std::lock_guard lock(m_jobsMutex);
    m_cancelRunning = std::move(cancelRunning);
    m_clearLeftover = std::move(clearLeftover);
}

void DatabaseWorker::jobStarted(WorkerJob *job)
{
    const std::lock_guard lock(m_jobsMutex);
    m_running = job;
    m_runningSince = std::chrono::steady_clock::now();
}

qint64 DatabaseWorker::runningForMs() const
{
    const std::lock_guard lock(m_jobsMutex);
    if (!m_running)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_runningSince)
        .count();
}

void DatabaseWorker::jobEnded()
{
    bool clear = false;
    std::function<void()> clearLeftover;
    {
        const std::lock_guard lock(m_jobsMutex);
        m_running = nullptr;
        // A cancel sent just as the job ended may still be pending on the attachment and would
        // fail the next job's first call. The handler that clears it runs below, after the lock is
        // released.
        clear = std::exchange(m_cancelSent, false);
        clearLeftover = m_clearLeftover;
    }
    if (clear && clearLeftover) {
        try {
            clearLeftover();
        } catch (const std::exception &e) {
            qInfo("DatabaseWorker: %s", e.what());
        }
    }
}

// Call it on the worker object's own thread, since it starts a timer. When drop() succeeds,
// nothing has to be sent.
void DatabaseWorker::cancel(const JobHandle &job)
{
    if (!job || job->m_owner != this || job->drop())
        return;
    {
        const std::lock_guard lock(m_jobsMutex);
        if (job->over())
            return;
        m_cancelTarget = job;
        // A job that is only starting gets it from the resend.
        if (m_running == job.get() && m_cancelRunning) {
            m_cancelSent = true;
            m_cancelRunning();
        }
    }
    m_resend->start();
}

// Repeats the cancel until the target is over or released, then stops the timer.
void DatabaseWorker::resendCancel()
{
    const std::lock_guard lock(m_jobsMutex);
    const JobHandle target = m_cancelTarget.lock();
    if (!target || target->over()) {
        m_cancelTarget.reset();
        m_resend->stop();
        return;
    }
    if (m_running == target.get() && m_cancelRunning) {
        m_cancelSent = true;
        m_cancelRunning();
    }
}

QList<JobHandle> DatabaseWorker::cancelAll()
{
    QList<JobHandle> jobs;
    {
        const std::lock_guard lock(m_jobsMutex);
        for (const std::weak_ptr<WorkerJob> &j : std::as_const(m_jobs))
            if (JobHandle h = j.lock(); h && !h->over())
                jobs.append(h);
    }
    // Queued ones first, so none starts while the running one is being stopped.
    for (const JobHandle &job : std::as_const(jobs))
        if (!job->running())
            job->drop();
    // A job may have started since the list was copied, so the running state is asked again. The
    // jobs returned have been told to stop but may not have ended yet.
    jobs.removeIf([](const JobHandle &job) { return !job->running(); });
    for (const JobHandle &job : std::as_const(jobs))
        cancel(job);
    return jobs;
}

// Works on the job thread; elsewhere t_current is null and nothing happens. Forgetting the target
// keeps a resend from hitting what the job does next, such as a rollback.
void DatabaseWorker::cancelReceived()
{
    DatabaseWorker *w = t_current;
    if (!w)
        return;
    std::function<void()> clearLeftover;
    {
        const std::lock_guard lock(w->m_jobsMutex);
        w->m_cancelTarget.reset();
        if (!std::exchange(w->m_cancelSent, false))
            return;
        clearLeftover = w->m_clearLeftover;
    }
    if (clearLeftover) {
        try {
            clearLeftover();
        } catch (const std::exception &e) {
            qInfo("DatabaseWorker: %s", e.what());
        }
    }
}

bool DatabaseWorker::waitForRunningJob(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 resent = 0;
    while (runningJob()) {
        if (clock.elapsed() >= ms)
            return false;
        // The loop blocks the calling thread's events, so the timer cannot fire there and the
        // repeats are sent from here.
        if (clock.elapsed() - resent >= kCancelRepeatMs) {
            resent = clock.elapsed();
            resendCancel();
        }
        QThread::msleep(10);
    }
    return true;
}

} // namespace quillet::db
