#include "scriptrun.h"

#include "scriptrunner.h"
#include "scriptsplitter.h"

namespace quillet::workbench {

namespace {

// Thrown from the runner's statement announcement to stop before the
// statement runs; not a database error, so the runner passes it through.
struct ScriptCancelled {};

// Clears the runner's statement handler however the run ends.
struct ParseHandlerReset {
    db::ScriptRunner &runner;
    ~ParseHandlerReset() { runner.clearOnParse(); }
};

} // namespace

ScriptRunResult runScript(db::ScriptRunner &runner, const QStringList &lines, ScriptProgress &progress)
{
    ScriptRunResult result;
    result.total = int(db::StatementSplitter(lines).statements().size());
    progress.total = result.total;
    progress.started = 0;
    runner.setScript(lines);
    // Each statement is announced before it runs: the place to count and to
    // stop between statements.
    runner.setOnParse([&progress](const QString &) {
        if (progress.cancel.load())
            throw ScriptCancelled{};
        ++progress.started;
    });
    ParseHandlerReset reset{runner};
    try {
        runner.ExecuteScript();
    } catch (const ScriptCancelled &) {
        result.cancelled = true;
    }
    result.executed = runner.executedCount();
    if (db::DatabaseTransaction *tr = runner.Transaction())
        tr->Commit();
    return result;
}

} // namespace quillet::workbench
