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

} // namespace

int backupDatabase(const Options &o)
{
    CliService v;
    BackupOptions b;
    b.file = o.file;
    b.metadataOnly = o.metadataOnly;
    b.noGarbageCollect = o.noGarbageCollect;
    v.service.backup(serviceDatabase(o, o.database), b);
    return 0;
}

int restoreDatabase(const Options &o)
{
    CliService v;
    RestoreOptions r;
    r.file = o.file;
    r.replace = o.replace;
    r.pageSize = o.pageSize;
    try {
        v.service.restore(serviceDatabase(o, o.database), r);
    } catch (const EDatabaseError &e) {
        if (!MaintenanceService::isTargetExists(e))
            throw;
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

int validateDatabase(const Options &o)
{
    CliService v;
    const MaintenanceOutcome outcome = v.service.validate(serviceDatabase(o, o.database));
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
