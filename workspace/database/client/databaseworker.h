#pragma once
// The thread on which the client calls of one attachment run. Jobs run one
// at a time, in the order they were posted, so an attachment is never used by
// two threads at once. A job's result (or its error) comes back on the thread
// that owns the worker (the window thread) and is handed to the receiver that
// posted it, or dropped when that receiver no longer exists.

#include "exceptions.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class QThread;
class QTimer;

namespace quillet::db {

// What a job cancelled before it started reports instead of its result.
class EOperationCancelled : public Exception {
public:
    EOperationCancelled() : Exception(QStringLiteral("Cancelado.")) {}
    const char *className() const noexcept override { return "EOperationCancelled"; }
};

// The error of a job that a cancel stopped: dropped before it ran, or its
// call stopped by the server (isc_cancelled).
bool isCancellation(std::exception_ptr error);

// A job as the one who posted it sees it: queued, running or over.
class WorkerJob {
public:
    bool running() const { return m_phase.load() == Running; }
    bool over() const { return m_phase.load() >= Finished; }

private:
    friend class DatabaseWorker;
    // True when the job had not started: it will not run.
    bool drop()
    {
        int queued = Queued;
        return m_phase.compare_exchange_strong(queued, Dropped);
    }
    enum Phase { Queued, Running, Finished, Dropped };
    bool start()
    {
        int queued = Queued;
        return m_phase.compare_exchange_strong(queued, Running);
    }
    std::atomic<int> m_phase{Queued};
    const void *m_owner = nullptr; // the worker it was posted to
};
using JobHandle = std::shared_ptr<WorkerJob>;

class DatabaseWorker : public QObject {
    Q_OBJECT
public:
    explicit DatabaseWorker(QObject *parent = nullptr);
    // Stops the worker: the jobs already queued run, then the thread ends.
    // False when they did not end within the grace period (a
    // server that never answers): the thread then runs on to the process's
    // end, and the worker and what its jobs use must not be deleted.
    bool stop();
    // Stops the worker; a worker whose thread could not stop leaves it running.
    ~DatabaseWorker() override;

    QThread *workerThread() const { return m_thread; }
    bool onWorkerThread() const;
    // Jobs posted and not yet finished.
    int pending() const { return m_pending.load(); }
    // A job is running or waiting.
    bool busy() const { return m_pending.load() > 0; }
    // A job's body runs on the thread now.
    bool runningJob() const;
    // How long the running job has run, in ms; 0 when none runs.
    qint64 runningForMs() const;

    // How a call running on the worker's attachment is stopped (from the
    // owner's thread), and how a stop that came after the call ended is
    // cleared (on the worker, before the next job). Set before jobs run.
    void setCancelHandlers(std::function<void()> cancelRunning, std::function<void()> clearLeftover);
    // Cancels a job posted to this worker (others are left alone): a queued
    // one does not run and reports
    // EOperationCancelled to its failed handler; a running one gets the
    // cancel handler, again every kCancelRepeatMs while it runs (a cancel
    // that reaches the server between two calls is lost), and reports what
    // its call then raises. From the owner's thread.
    void cancel(const JobHandle &job);
    // The same for every job posted and not yet over; returns the one that
    // runs (none when the worker was idle).
    QList<JobHandle> cancelAll();
    // From inside a job: the cancel reached it (it stops as cancelled): no
    // further cancel is sent, and one on its way is cleared, so the job's
    // last calls (a commit) run. Does nothing outside a worker.
    static void cancelReceived();
    // Waits up to ms for the running job to end, sending a cancel asked for
    // again meanwhile (for callers without an event loop); false when it
    // still runs.
    bool waitForRunningJob(int ms);
    static constexpr int kCancelRepeatMs = 250;

    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // Runs job() on the worker, then done(result) (done() for a job returning
    // void) on the owner's thread while receiver exists. An error raised by
    // the job goes to failed when given; otherwise it is raised again on the
    // owner's thread, where the application's exception handler reports it.
    // The handle tells whether the job runs yet and can drop it while queued.
    template <typename Job, typename Done>
    JobHandle post(QObject *receiver, Job job, Done done, ErrorHandler failed = {});
    // Runs job() on the worker and nothing on return.
    template <typename Job>
    void post(Job job)
    {
        post(this, std::move(job), [](auto &&...) {});
    }
    // From a job: runs what on the owner's thread while receiver exists, in
    // order with everything else the job hands back (progress, lines).
    void notify(QObject *receiver, std::function<void()> what);

    // Runs job() on the worker and waits for it; rethrows its error. For
    // callers without an event loop of their own (command line, tests) and
    // for the worker thread itself (runs at once).
    template <typename Job>
    std::invoke_result_t<Job &> call(Job job);

signals:
    // Emitted on the owner's thread when the worker goes from idle to busy
    // and back.
    void busyChanged(bool busy);

private:
    void enqueue(std::function<void()> work);
    void runBlocking(const std::function<void()> &work);
    void deliver(std::function<void()> result);
    void finished();
    JobHandle track();
    // On the worker thread, around each job's body.
    void jobStarted(WorkerJob *job);
    void jobEnded();
    void resendCancel();

    QThread *m_thread;
    bool m_stopped = false;
    bool m_stoppedCleanly = false;
    QObject *m_context; // lives on m_thread; jobs are queued to it
    std::atomic<int> m_pending{0};
    // Cleared when the worker goes away: a job still running then (a client
    // call that never returned) must not deliver to a worker that is gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

    // Guards the running job, the jobs not yet over and the cancel state, so
    // a cancel never reaches a call of the job after the one it was meant for.
    mutable std::mutex m_jobsMutex;
    WorkerJob *m_running = nullptr;
    std::chrono::steady_clock::time_point m_runningSince;
    bool m_cancelSent = false;
    std::weak_ptr<WorkerJob> m_cancelTarget;
    QList<std::weak_ptr<WorkerJob>> m_jobs;
    std::function<void()> m_cancelRunning;
    std::function<void()> m_clearLeftover;
    QTimer *m_resend;
};

template <typename Job, typename Done>
JobHandle DatabaseWorker::post(QObject *receiver, Job job, Done done, ErrorHandler failed)
{
    using Result = std::invoke_result_t<Job &>;
    struct State {
        Job job;
        Done done;
        ErrorHandler failed;
        QPointer<QObject> receiver;
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>(State{std::move(job), std::move(done), std::move(failed), receiver});
    JobHandle handle = track();
    enqueue([this, alive = m_alive, state, handle] {
        if (!handle->start()) {
            // Cancelled while queued.
            if (alive->load())
                deliver([state] {
                    if (state->receiver && state->failed)
                        state->failed(std::make_exception_ptr(EOperationCancelled()));
                });
            return;
        }
        jobStarted(handle.get());
        try {
            if constexpr (std::is_void_v<Result>) {
                state->job();
                state->result = true;
            } else {
                state->result.emplace(state->job());
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        handle->m_phase.store(WorkerJob::Finished);
        jobEnded();
        if (!alive->load())
            return;
        deliver([state] {
            if (!state->receiver)
                return;
            if (state->error) {
                if (state->failed)
                    state->failed(state->error);
                else
                    std::rethrow_exception(state->error);
            } else if constexpr (std::is_void_v<Result>) {
                state->done();
            } else {
                state->done(std::move(*state->result));
            }
        });
    });
    return handle;
}

template <typename Job>
std::invoke_result_t<Job &> DatabaseWorker::call(Job job)
{
    using Result = std::invoke_result_t<Job &>;
    if (onWorkerThread())
        return job();
    std::exception_ptr error;
    if constexpr (std::is_void_v<Result>) {
        runBlocking([&] {
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<Result> result;
        runBlocking([&] {
            try {
                result.emplace(job());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace quillet::db
