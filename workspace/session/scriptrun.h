#pragma once
// Running a script on the database worker with progress and cancel. The
// window thread reads the progress and sets the cancel flag; the worker runs
// the statements and checks the flag between them.

#include "scriptrunner.h"

#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

namespace quillet::db {
class DatabaseTransaction;
} // namespace quillet::db

namespace quillet {

struct ScriptProgress {
    std::atomic<int> total{0};   // statements of the script
    std::atomic<int> started{0}; // statements handed to the server so far
    std::atomic<bool> cancel{false};
    // Each statement's (or block's) time and changed rows, as they ran.
    std::mutex timingLock;
    std::vector<db::StatementTiming> timings;
    std::vector<db::StatementTiming> takeTimings()
    {
        const std::lock_guard<std::mutex> hold(timingLock);
        return std::move(timings);
    }
};

struct ScriptRunResult {
    bool cancelled = false;
    int executed = 0; // statements that ran (before the cancel)
    int total = 0;
};

// Runs the lines through the runner and commits its transaction. A cancel
// stops before the next statement; what ran is committed, or rolled back
// with undoCancelled. Raises the runner's EScriptError for a failing
// statement (nothing committed then). Runs on the worker thread.
ScriptRunResult runScript(db::ScriptRunner &runner, const QStringList &lines, ScriptProgress &progress,
                          bool undoCancelled = false);

// The run's log: a line per statement (or block of DML sent as one) with
// its time and the rows it changed, then the slowest ones.
QStringList ScriptRunLog(const QStringList &lines, const std::vector<db::StatementTiming> &timings,
                         int slowest = 5);

// The script changes metadata: one of its statements is DDL (CREATE, ALTER,
// DROP, RECREATE, COMMENT, GRANT, REVOKE, ...) as the statement splitter
// tags it; words inside strings and comments do not count.
bool HoldsDdl(const QStringList &lines);

} // namespace quillet
