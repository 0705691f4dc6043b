// quillet-cli run: runs a script file with the script runner and commits.
// --stats prints what the whole run cost to standard error.

#include "commands.h"

#include "connection.h"
#include "runstats.h"
#include "scriptrunner.h"
#include "scriptfile.h"

#include <QElapsedTimer>
#include <cstdio>

namespace quillet::cli {

namespace {

// The whole run's cost: the counters of the attachment from before the
// script (zero when it attaches on its way) to its end.
struct ScriptMeter {
    db::DatabaseConnection &connection;
    bool on;
    db::DatabaseCounters before;
    quint64 serial = 0;
    QElapsedTimer clock;

    void begin()
    {
        if (on && connection.Connected()) {
            before = db::readDatabaseCounters(connection);
            serial = connection.attachmentSerial();
        }
        clock.start();
    }
    void print()
    {
        if (!on)
            return;
        db::RunStatistics stats;
        stats.elapsedUs = clock.nsecsElapsed() / 1000;
        try {
            if (connection.Connected()) {
                if (serial != connection.attachmentSerial())
                    before = db::DatabaseCounters();
                stats.add(before, db::readDatabaseCounters(connection));
                db::RelationNames names;
                stats.resolveNames(connection, names);
            }
        } catch (const db::EDatabaseError &e) {
            std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        }
        printStatistics(stats);
    }
};

} // namespace

int runScript(const Options &options)
{
    // Script files written on this platform are often UTF-8 without a mark;
    // one that mixes UTF-8 with another encoding is not guessed at.
    const ScriptFile script = readScriptFile(options.arguments.first(), options.encoding);
    if (!script.ok()) {
        QString message = QStringLiteral("quillet-cli run: ") + script.message;
        if (script.problem == ScriptFile::MixedEncoding)
            message += QStringLiteral("; choose with --encoding UTF-8 or --encoding WIN1252");
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return 2;
    }
    const QStringList &lines = script.lines;

    db::DatabaseConnection connection;
    configureConnection(options, connection);
    db::DatabaseTransaction transaction;
    transaction.setDataBase(&connection);

    db::ScriptRunner runner;
    runner.setTransaction(&transaction);
    // Attach on the first statement that needs it, so a script that starts
    // with CREATE DATABASE does not need the file to exist.
    runner.setAutoConnect(true);
    // QUILLET_PREPARED_SHAPES=0 sends every statement as text (the script
    // benchmark compares both ways in one run).
    if (qEnvironmentVariable("QUILLET_PREPARED_SHAPES") == QLatin1String("0"))
        runner.setPreparedShapes(false);
    runner.setScript(lines);
    ScriptMeter meter{connection, options.stats};
    meter.begin();
    try {
        runner.ExecuteScript();
    } catch (const db::EScriptError &e) {
        meter.print();
        std::fprintf(stderr, "%s\n", failureText(options, e.message(), e.statement()).toLocal8Bit().constData());
        // What ran before the failing statement keeps its effect, as in the
        // program; a connection that broke has nothing left to commit. A
        // script that turned AUTODDL off keeps its work for its own COMMIT,
        // which it never reached: its work since its last COMMIT is undone.
        if (connection.Connected()) {
            const bool undo = !runner.runAutoDDL();
            try {
                if (undo) {
                    transaction.RollBack();
                    std::fprintf(stderr, "Rolled back: nothing the script did since its last COMMIT was kept.\n");
                } else {
                    transaction.Commit();
                }
            } catch (const db::EDatabaseError &endError) {
                std::fprintf(stderr, "%s\n", endError.message().toLocal8Bit().constData());
            }
        }
        return 1;
    }
    if (runner.unterminatedStatement() > 0)
        std::fprintf(stderr, "Statement %d, line %d, has no terminator; it ran as the last statement.\n",
                     runner.unterminatedStatement(), runner.unterminatedLine());
    if (connection.Connected())
        transaction.Commit();
    meter.print();
    if (connection.Connected())
        connection.setConnected(false);
    return 0;
}

} // namespace quillet::cli
