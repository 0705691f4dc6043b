// quillet-cli query: runs one SQL statement and prints its result on
// standard output (or --output FILE): as CSV (header line, RFC 4180 quoting, UTF-8), or with
// --format json as a JSON array of objects, or with --format insert[=TABLE]
// as INSERT statements into TABLE (by default the one table the result's
// columns come from) that `quillet-cli run` reads back. A statement
// without a result set is run and committed; the rows it changed go to
// standard error. The SQL comes from the arguments (joined by blanks) or,
// when there are none or the only one is "-", from standard input.
// --plan prepares the statement without running it and prints its classic
// plan (as isql's SET PLANONLY ON does), an empty line and the detailed plan;
// --stats runs as usual and then prints what the run cost to standard error.

#include "commands.h"

#include "queryexport.h"
#include "queryplan.h"
#include "runstats.h"
#include "statement.h"

#include <QFile>
#include <cstdio>

namespace quillet::cli {

using namespace quillet::db;

namespace {

QString readSql(const Options &options)
{
    if (!options.arguments.isEmpty() && options.arguments != QStringList{QStringLiteral("-")})
        return options.arguments.join(u' ');
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

int printPlan(DatabaseConnection &db, DatabaseTransaction &tr, const QString &sql)
{
    const StatementPlan plan = planStatement(db, tr, sql);
    tr.RollBack();
    db.setConnected(false);
    writeOut(plan.classic + QLatin1String("\n\n") + plan.detailed + QLatin1Char('\n'));
    for (const PlanWarning &w : plan.warnings)
        std::fprintf(stderr, "%s\n", w.text.toUtf8().constData());
    return 0;
}

} // namespace

void printStatistics(const RunStatistics &stats)
{
    std::fputs("table", stderr);
    for (int i = 0; i < TableCounterCount; ++i)
        std::fprintf(stderr, "\t%s", tableCounterKey(TableCounter(i)));
    std::fputs("\n", stderr);
    for (const TableStatistics &t : stats.tables) {
        std::fputs(t.table.toUtf8().constData(), stderr);
        for (qint64 n : t.counts)
            std::fprintf(stderr, "\t%lld", static_cast<long long>(n));
        std::fputs("\n", stderr);
    }
    std::fprintf(stderr, "elapsed_ms\t%lld\nfetches\t%lld\nreads\t%lld\nwrites\t%lld\nmarks\t%lld\n",
                 static_cast<long long>(stats.elapsedUs / 1000), static_cast<long long>(stats.fetches),
                 static_cast<long long>(stats.reads), static_cast<long long>(stats.writes),
                 static_cast<long long>(stats.marks));
}

int runQuery(const Options &options)
{
    QString sql = readSql(options);
    // Terminators as isql wants them are not part of the statement, nor are
    // the blanks around them.
    while (!sql.isEmpty() && (sql.back() == u';' || sql.back().isSpace()))
        sql.chop(1);
    sql = sql.trimmed();
    if (sql.isEmpty()) {
        std::fputs("quillet-cli query: no SQL given\n", stderr);
        return 2;
    }

    DatabaseConnection db;
    configureConnection(options, db);
    db.setConnected(true);

    DatabaseTransaction tr;
    tr.setDataBase(&db);
    if (options.plan)
        return printPlan(db, tr, sql);
    RunMeter meter;
    {
        SqlStatement st(db, tr);
        st.prepare(sql);
        if (options.stats)
            meter.begin(db);
        st.execute();
        if (st.returnsRows()) {
            const ExportFormat format = options.format == QLatin1String("json")     ? ExportFormat::Json
                                        : options.format == QLatin1String("insert") ? ExportFormat::Insert
                                                                                    : ExportFormat::Csv;
            const auto out = makeResultWriter(format, outputStream(), st, tableNameFromInput(options.insertTable));
            meter.statistics().rowsFetched = out->writeResult(st);
            out->flush();
        } else if (st.countsRows()) {
            std::fprintf(stderr, "%lld rows affected\n", static_cast<long long>(st.rowsAffected()));
        }
        meter.end(db);
    }
    tr.Commit();
    if (options.stats) {
        RelationNames names;
        meter.statistics().resolveNames(db, names);
        printStatistics(meter.statistics());
    }
    db.setConnected(false);
    return 0;
}

} // namespace quillet::cli
