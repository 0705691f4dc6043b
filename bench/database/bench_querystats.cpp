// What taking a run's statistics costs: the same query run again and again
// through the query page's query, with the attachment's counters taken and
// without, the two kinds interleaved. The rows are read in one fetch (as
// "Ler todas" of a short result or the command line) and in the grid's first
// chunks of 256 rows; the counters are read when the execution starts and
// when the reading ends, not between chunks. A last case reads them after
// every chunk too, as the page does while its "Estatísticas" panel is shown
// (no aim: that is the price of watching). Prints the medians and their
// ratio (with / without); asserts nothing.
//
//   bench_querystats --database DB --user U --password P [--runs 200] SQL

#include "query.h"
#include "runstats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillet;

namespace {

// One run as the page makes it: execute, then the rows in chunks.
qint64 runOnce(db::SqlQuery &query, const QString &sql, bool statistics, int chunk, bool watched, qint64 &rows)
{
    QElapsedTimer clock;
    clock.start();
    query.setCollectStatistics(statistics);
    query.setSQL({sql});
    query.Run();
    std::vector<QVariant> row;
    rows = 0;
    bool more = true;
    while (more) {
        query.beginFetches();
        for (int i = 0; i < chunk && (more = query.fetchRow(row)); ++i)
            ++rows;
        query.endFetches();
        if (watched)
            query.settleStatistics();
    }
    query.Close();
    return clock.nsecsElapsed();
}

double median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : double(v[v.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("database"), QStringLiteral("database"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("name"), QStringLiteral("SYSDBA")});
    parser.addOption({QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("text")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs of each kind"), QStringLiteral("n"),
                      QStringLiteral("200")});
    parser.addPositionalArgument(QStringLiteral("sql"), QStringLiteral("the query"));
    parser.process(app);
    const QString sql = parser.positionalArguments().join(u' ');
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    db::QueryConnection connection;
    connection.setParams({QStringLiteral("Database=") + parser.value(QStringLiteral("database")),
                          QStringLiteral("User_Name=") + parser.value(QStringLiteral("user")),
                          QStringLiteral("Password=") + parser.value(QStringLiteral("password"))});
    connection.Open();
    db::SqlQuery query;
    query.setSQLConnection(&connection);

    qint64 rows = 0;
    struct Case {
        int chunk;
        bool watched;
        const char *name;
        const char *aim;
    };
    for (const Case &k : {Case{1 << 30, false, "one fetch", " (aim at most 1.05)"},
                          Case{256, false, "chunks of 256 rows", " (aim at most 1.05)"},
                          Case{256, true, "chunks of 256 rows, panel shown", ""}}) {
        // Warm up both paths (metadata, relation names, caches).
        for (int i = 0; i < 5; ++i) {
            runOnce(query, sql, false, k.chunk, k.watched, rows);
            runOnce(query, sql, true, k.chunk, k.watched, rows);
        }
        std::vector<qint64> with, without;
        for (int i = 0; i < runs; ++i) {
            // Which kind goes first alternates, so drift weighs on both alike.
            const bool first = i % 2 == 0;
            for (const bool statistics : {first, !first})
                (statistics ? with : without).push_back(runOnce(query, sql, statistics, k.chunk, k.watched, rows));
        }
        const double on = median(with), off = median(without);
        std::printf("%lld rows, %s, %d runs each: with statistics %.3f ms, without %.3f ms (medians), "
                    "ratio %.3f%s\n",
                    static_cast<long long>(rows), k.name, runs, on / 1e6, off / 1e6, on / off, k.aim);
    }
    const db::RunStatistics stats = query.statistics();
    // One reading of the counters alone.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i)
        db::readDatabaseCounters(connection.database());
    const double reading = double(clock.nsecsElapsed()) / 200 / 1e3;
    std::printf("last run measured: %lld rows fetched, %lld page fetches, %zu table(s); one reading of the "
                "counters %.1f us\n",
                static_cast<long long>(stats.rowsFetched), static_cast<long long>(stats.fetches),
                stats.tables.size(), reading);
    connection.Close();
    return 0;
}
