/*
 * Runs a script through a runner, reports on it while it runs, and settles its transaction at the
 * end. Progress and timings go out through a shared ScriptProgress, and a cancel request comes in
 * through the same object. The collected timings can then be turned into a text log, which splits
 * the script lines again to find each statement's text.
 */
#include "scriptrun.h"

#include "databaseworker.h"
#include "dialogs.h"
#include "scriptrunner.h"
#include "scriptsplitter.h"

#include <QLocale>

#include <algorithm>

namespace quillet {

namespace {

// Clears the runner's progress and timing handlers however the run ends.
struct ProgressHandlerReset {
    db::ScriptRunner &runner;
    // The handlers hold references to the caller's ScriptProgress, so a runner that outlives the
    // run must not keep them, even when an exception leaves runScript.
    ~ProgressHandlerReset()
    {
        runner.setOnProgress(nullptr, nullptr);
        runner.setOnStatementTimed(nullptr);
    }
};

QString timingLine(const db::StatementTiming &t, const QList<db::ScriptStatement> &statements)
{
    const QLocale locale = ui::displayLocale();
    // A batch covering statements 3 to 7 reads "#3–7", a single statement "#3".
    const QString number = t.lastNumber > t.number ? QStringLiteral("#%1–%2").arg(t.number).arg(t.lastNumber)
                                                   : QStringLiteral("#%1").arg(t.number);
    QString line = QStringLiteral("%1 (linha %2): %3 ms")
                       .arg(number)
                       .arg(t.line)
                       .arg(locale.toString(double(t.elapsedUs) / 1000.0, 'f', 1));
    // A negative count leaves the row part out, while zero is still printed.
    if (t.rowsChanged >= 0)
        line += QStringLiteral(", %1 linha(s)").arg(locale.toString(t.rowsChanged));
    // Statement numbers start at 1, and a batch shows only the text of its first statement.
    const qsizetype index = t.number - 1;
    if (index >= 0 && index < statements.size()) {
        QString text = statements[index].text.simplified();
        // A text of 80 characters stays whole; one of 81 becomes 77 plus the dots, again 80.
        if (text.size() > 80)
            text = text.left(77) + QStringLiteral("...");
        line += QStringLiteral(" – ") + text;
    }
    return line;
}

} // namespace

ScriptRunResult runScript(db::ScriptRunner &runner, const QStringList &lines, ScriptProgress &progress,
                          bool undoCancelled)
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
    runner.setOnStatementTimed([&progress](const db::StatementTiming &t) {
        // Shares the lock with takeTimings, so another thread can drain the list during the run.
        const std::lock_guard<std::mutex> hold(progress.timingLock);
        progress.timings.push_back(t);
    });
    ProgressHandlerReset reset{runner};
    try {
        // Only a cancel is caught here; any other exception skips the commit below.
        runner.ExecuteScript();
    } catch (const db::EScriptCancelled &) {
        result.cancelled = true;
        // What ran before the cancel is committed; no late cancel may stop that.
        db::DatabaseWorker::cancelReceived();
    }
    result.executed = runner.executedCount();
    if (db::DatabaseTransaction *tr = runner.Transaction()) {
        if (result.cancelled && undoCancelled)
            tr->RollBack();
        else
            tr->Commit();
    }
    return result;
}

QStringList ScriptRunLog(const QStringList &lines, const std::vector<db::StatementTiming> &timings, int slowest)
{
    const db::StatementSplitter split(lines);
    QStringList log;
    for (const db::StatementTiming &t : timings)
        log << timingLine(t, split.statements());
    // Sorts a copy because the input is in run order; the stable sort keeps that order for equal
    // times.
    std::vector<db::StatementTiming> order = timings;
    std::stable_sort(order.begin(), order.end(), [](const db::StatementTiming &a, const db::StatementTiming &b) {
        return a.elapsedUs > b.elapsedUs;
    });
    if (order.size() > size_t(slowest))
        order.resize(size_t(slowest));
    if (!order.empty()) {
        log << QString() << QStringLiteral("Mais lentos:");
        for (const db::StatementTiming &t : order)
            log << timingLine(t, split.statements());
    }
    return log;
}

bool HoldsDdl(const QStringList &lines)
{
    const db::StatementSplitter split(lines);
    return std::any_of(split.statements().cbegin(), split.statements().cend(),
                       [](const db::ScriptStatement &s) { return s.kind == db::StatementKind::Ddl; });
}

} // namespace quillet
