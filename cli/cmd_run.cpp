// quillet-cli run: runs a script file with the script runner and commits.

#include "commands.h"

#include "connection.h"
#include "scriptrunner.h"
#include "scriptfile.h"

#include <cstdio>

namespace quillet::cli {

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
    try {
        runner.ExecuteScript();
    } catch (const db::EScriptError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        // What ran before the failing statement keeps its effect, as in the
        // program; a connection that broke has nothing left to commit.
        if (connection.Connected()) {
            try {
                transaction.Commit();
            } catch (const db::EDatabaseError &commitError) {
                std::fprintf(stderr, "%s\n", commitError.message().toLocal8Bit().constData());
            }
        }
        return 1;
    }
    if (runner.unterminatedStatement() > 0)
        std::fprintf(stderr, "Statement %d, line %d, has no terminator; it ran as the last statement.\n",
                     runner.unterminatedStatement(), runner.unterminatedLine());
    if (connection.Connected()) {
        transaction.Commit();
        connection.setConnected(false);
    }
    return 0;
}

} // namespace quillet::cli
