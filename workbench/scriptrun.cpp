#include "scriptrun.h"

#include "databaseworker.h"
#include "scriptrunner.h"
#include "scriptsplitter.h"

#include <algorithm>

namespace quillet::workbench {

namespace {

// Clears the runner's progress handler however the run ends.
struct ProgressHandlerReset {
    db::ScriptRunner &runner;
    ~ProgressHandlerReset() { runner.setOnProgress(nullptr, nullptr); }
};

} // namespace

ScriptRunResult runScript(db::ScriptRunner &runner, const QStringList &lines, ScriptProgress &progress)
{
    ScriptRunResult result;
    runner.setScript(lines);
    result.total = runner.statementCount();
    progress.total = result.total;
    progress.started = 0;
    // Progress comes per statement or per batch of DML, so the windows take
    // the same batched path as the command line; a cancel asked for from the
    // window thread stops the run before its next statement or batch.
    runner.setOnProgress(nullptr, [&runner, &progress](int done, int) {
        progress.started = done;
        if (progress.cancel.load())
            runner.cancel();
    });
    ProgressHandlerReset reset{runner};
    try {
        runner.ExecuteScript();
    } catch (const db::EScriptCancelled &) {
        result.cancelled = true;
        // What ran before the cancel is committed; no late cancel may stop that.
        db::DatabaseWorker::cancelReceived();
    }
    result.executed = runner.executedCount();
    if (db::DatabaseTransaction *tr = runner.Transaction())
        tr->Commit();
    return result;
}

bool HoldsDdl(const QStringList &lines)
{
    const db::StatementSplitter split(lines);
    return std::any_of(split.statements().cbegin(), split.statements().cend(),
                       [](const db::ScriptStatement &s) { return s.kind == db::StatementKind::Ddl; });
}

} // namespace quillet::workbench
