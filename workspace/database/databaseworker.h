#pragma once
// The thread on which every client call of one data module runs. Jobs run one
// at a time, in the order they were posted, so an attachment is never used by
// two threads at once. A job's result (or its error) comes back on the thread
// that owns the worker (the window thread) and is handed to the receiver that
// posted it, or dropped when that receiver no longer exists.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace quillet::db {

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

    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // Runs job() on the worker, then done(result) (done() for a job returning
    // void) on the owner's thread while receiver exists. An error raised by
    // the job goes to failed when given; otherwise it is raised again on the
    // owner's thread, where the application's exception handler reports it.
    template <typename Job, typename Done>
    void post(QObject *receiver, Job job, Done done, ErrorHandler failed = {});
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

    QThread *m_thread;
    bool m_stopped = false;
    bool m_stoppedCleanly = false;
    QObject *m_context; // lives on m_thread; jobs are queued to it
    std::atomic<int> m_pending{0};
    // Cleared when the worker goes away: a job still running then (a client
    // call that never returned) must not deliver to a worker that is gone.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

template <typename Job, typename Done>
void DatabaseWorker::post(QObject *receiver, Job job, Done done, ErrorHandler failed)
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
    enqueue([this, alive = m_alive, state] {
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
