// quillet-cli backup, restore, validate, stats, sweep: database maintenance
// through the service manager. A plain --database path uses the embedded
// engine's own service manager, host/port:path the server's. Verbose lines
// go to standard error; results (validation errors, statistics) to
// standard output.

#include "commands.h"

#include "maintenance.h"

#include <cstdio>

namespace quillet::cli {

using namespace quillet::db;

namespace {

void printLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

ServiceDatabase serviceDatabase(const Options &o, const QString &database)
{
    return ServiceDatabase::fromName(database, o.user, o.password, o.library);
}

// The service of one command, streaming its lines to standard error when
// verbose.
struct CliService {
    MaintenanceService service;
    explicit CliService(bool verbose = true)
    {
        if (verbose)
            QObject::connect(&service, &MaintenanceService::line, printLine);
    }
};

// Runs a backup or restore: exit 2 when it was refused before anything ran,
// 1 when it failed (the failure raised past here), 0 when done.
template <typename Action>
int runAction(Action action)
{
    try {
        const MaintenanceOutcome outcome = action();
        if (!outcome.targetState.isEmpty())
            printLine(outcome.targetState);
        return 0;
    } catch (const EMaintenanceRefused &e) {
        printLine(e.message());
        return 2;
    }
}

} // namespace

int backupDatabase(const Options &o)
{
    CliService v;
    BackupOptions b;
    b.file = o.file;
    b.replace = o.replace;
    b.metadataOnly = o.metadataOnly;
    b.noGarbageCollect = o.noGarbageCollect;
    return runAction([&] { return v.service.backup(serviceDatabase(o, o.database), b); });
}

int restoreDatabase(const Options &o)
{
    CliService v;
    RestoreOptions r;
    r.file = o.file;
    r.replace = o.replace;
    r.pageSize = o.pageSize;
    // On a server this machine cannot look into, --replace is the answer to
    // the question before the server's own replace; what a failure would
    // leave is said all the same.
    v.service.setReplaceQuestion([](const QString &question) {
        printLine(question);
        return true;
    });
    return runAction([&] { return v.service.restore(serviceDatabase(o, o.database), r); });
}

int validateDatabase(const Options &o)
{
    CliService v;
    MaintenanceOutcome outcome;
    try {
        outcome = v.service.validate(serviceDatabase(o, o.database), o.full ? ValidationMode::Full
                                                                            : ValidationMode::Online);
    } catch (const EDatabaseError &e) {
        // Could not check: never a finding.
        printLine(e.message());
        return 2;
    }
    for (const ValidationFinding &f : outcome.validation.findings)
        writeOut(QStringLiteral("%1\t%2\t%3\n")
                     .arg(QLatin1String(f.kind == ValidationFinding::Error ? "error" : "warning"), f.text)
                     .arg(f.count));
    return outcome.validation.hasErrors() ? 1 : 0;
}

int printStatistics(const Options &o)
{
    CliService v(false);
    const MaintenanceOutcome outcome = v.service.statistics(serviceDatabase(o, o.database));
    const DatabaseStatistics &s = outcome.statistics;
    if (o.json) {
        writeOut(statisticsJson(s));
        return 0;
    }
    QString out = QStringLiteral("table\trecords\taverage_length\tversions\tdata_pages\n");
    for (const TableStorageStatistics &t : s.tables)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                   .arg(t.name)
                   .arg(t.records)
                   .arg(t.averageRecordLength, 0, 'f', 2)
                   .arg(t.versions)
                   .arg(t.dataPages);
    out += QStringLiteral("\nindex\ttable\tdepth\tnodes\tdistinct_keys\n");
    for (const IndexStatistics &i : s.indices)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                   .arg(i.name, i.table)
                   .arg(i.depth)
                   .arg(i.nodes)
                   .arg(i.distinctKeys());
    writeOut(out);
    return 0;
}

int sweepDatabase(const Options &o)
{
    CliService v;
    v.service.sweep(serviceDatabase(o, o.database));
    return 0;
}

} // namespace quillet::cli
