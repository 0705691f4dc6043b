// quillet-cli monitor: the database's attachments and their running
// statements once, as text or (--json) as one JSON object; with
// --cancel-statement ID or --disconnect ID it does what the monitor window's
// buttons do. Its own attachment is never ended. A statement or attachment
// that is gone, or is the command's own, is exit 2: nothing was done.

#include "commands.h"

#include "connection.h"
#include "monitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace quillet::cli {

namespace {

QString stateName(bool active) { return active ? QStringLiteral("active") : QStringLiteral("idle"); }

// Only Stalled has a word of its own; every other value reads as "running", so a state added to
// the enum would be reported as running until it is handled here.
QString statementState(db::MonitorStatement::State s)
{
    return s == db::MonitorStatement::Stalled ? QStringLiteral("stalled") : QStringLiteral("running");
}

// Builds one element of the "attachments" array, with the attachment's statements nested inside
// it. Empty fields stay empty strings here, where the text form prints "-" for a missing address
// or process. The SQL goes in unaltered and start times carry milliseconds.
QJsonObject toJson(const db::MonitorAttachment &a)
{
    QJsonArray statements;
    for (const db::MonitorStatement &s : a.statements)
        statements.append(QJsonObject{{QStringLiteral("id"), s.id},
                                      {QStringLiteral("state"), statementState(s.state)},
                                      {QStringLiteral("sql"), s.sql},
                                      {QStringLiteral("started"), s.started.toString(Qt::ISODateWithMs)}});
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("user"), a.user},
            {QStringLiteral("role"), a.role},
            {QStringLiteral("remote_address"), a.remoteAddress},
            {QStringLiteral("remote_process"), a.remoteProcess},
            {QStringLiteral("state"), stateName(a.active)},
            {QStringLiteral("own"), a.own},
            {QStringLiteral("statements"), statements}};
}

// Counters come first, then one line per attachment with its statements indented below it. The
// note about seeing only one's own attachments keeps a short list from being taken for a quiet
// server.
QString plainText(const db::MonitorSnapshot &snap)
{
    QString out;
    const db::MonitorCounters &c = snap.counters;
    out += QStringLiteral("next transaction %1, oldest active %2 (%3 behind), oldest snapshot %4 (%5 behind)\n")
               .arg(c.nextTransaction)
               .arg(c.oldestActive)
               .arg(c.activeGap())
               .arg(c.oldestSnapshot)
               .arg(c.snapshotGap());
    if (snap.onlyOwn())
        out += QStringLiteral("only your own attachments are shown: %1 is not an administrator\n").arg(snap.user);
    for (const db::MonitorAttachment &a : snap.attachments) {
        // The texts go in through one arg() call with several strings, which replaces all their
        // markers in a single pass: a user name or process path holding "%3" is printed as it is,
        // not filled in by a later value. User ANNA with role CLERK prints as "ANNA/CLERK"; with
        // an empty role or NONE it is just "ANNA".
        out += QStringLiteral("attachment %1  %2%3  %4  %5  %6%7\n")
                   .arg(a.id)
                   .arg(a.user, a.role.isEmpty() || a.role == QLatin1String("NONE") ? QString() : u'/' + a.role,
                        a.remoteAddress.isEmpty() ? QStringLiteral("-") : a.remoteAddress,
                        a.remoteProcess.isEmpty() ? QStringLiteral("-") : a.remoteProcess, stateName(a.active),
                        a.own ? QStringLiteral("  (this program)") : QString());
        // simplified() folds line breaks and runs of blanks so that each statement takes one line.
        // It does so inside string literals too, so the exact SQL is found only in the JSON form.
        for (const db::MonitorStatement &s : a.statements)
            out += QStringLiteral("  statement %1  %2  since %3\n    %4\n")
                       .arg(s.id)
                       .arg(statementState(s.state), s.started.toString(Qt::ISODate),
                            s.sql.simplified());
    }
    return out;
}

} // namespace

// Attaches, does one action or one reading, and detaches. The result is 0 or 2; a database error
// is not caught here but goes up to runSubcommand, which prints it.
int runMonitor(const Options &options)
{
    db::DatabaseConnection connection;
    configureConnection(options, connection);
    connection.setConnected(true);
    db::MonitorReader reader(connection);
    int status = 0;
    // An ID of 0 means the option was not given. With cancelStatement 0 and disconnect 42, cancel
    // is false and id is 42; if both were set, the statement would win and the disconnect be
    // ignored.
    if (options.cancelStatement || options.disconnect) {
        const bool cancel = options.cancelStatement != 0;
        const qint64 id = cancel ? options.cancelStatement : options.disconnect;
        const db::MonitorAction outcome = cancel ? reader.cancelStatement(id) : reader.disconnect(id);
        const char *what = cancel ? "statement" : "attachment";
        switch (outcome) {
        case db::MonitorAction::Done:
            writeOut(QStringLiteral("%1 %2 %3\n")
                         .arg(QLatin1String(what))
                         .arg(id)
                         .arg(QLatin1String(cancel ? "cancelled" : "disconnected")));
            break;
        case db::MonitorAction::Gone:
            std::fprintf(stderr, "no %s %lld on the server (ended, or not visible to this user)\n", what,
                         static_cast<long long>(id));
            status = 2;
            break;
        case db::MonitorAction::RefusedOwn:
            std::fprintf(stderr, "%s %lld belongs to quillet-cli's own attachment: refused\n", what,
                         static_cast<long long>(id));
            status = 2;
            break;
        }
    } else {
        const db::MonitorSnapshot snap = reader.read();
        // The JSON object holds the attachments alone; the transaction counters and the note about
        // limited visibility appear only in the text form.
        if (options.json) {
            QJsonArray attachments;
            for (const db::MonitorAttachment &a : snap.attachments)
                attachments.append(toJson(a));
            writeOut(QJsonDocument(QJsonObject{{QStringLiteral("attachments"), attachments}}).toJson());
        } else {
            writeOut(plainText(snap));
        }
    }
    connection.setConnected(false);
    return status;
}

} // namespace quillet::cli
