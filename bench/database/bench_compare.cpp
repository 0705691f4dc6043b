// What comparing two databases costs beside reading them: each run reads
// both catalogues (the two metadata reads) and then compares them and writes
// the change script, timing the two parts apart. Prints the medians, the
// number of differences and the ratio (compare + script) / (two reads);
// asserts nothing.
//
//   bench_compare --source DB --target DB --user U --password P [--runs 5]

#include "metacatalog.h"
#include "schemacompare.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillet;

namespace {

double median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

// Reads one catalogue; the time of the reading alone (attaching left out).
qint64 readTimed(const QString &database, const QString &user, const QString &password, db::catalog::Catalog &c)
{
    db::DatabaseConnection connection;
    connection.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    connection.setDatabaseName(database);
    connection.setUserName(user);
    connection.setPassWord(password);
    connection.setSQLDialect(3);
    connection.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=WIN1252")});
    connection.setConnected(true);
    db::DatabaseTransaction transaction;
    transaction.setDataBase(&connection);
    QElapsedTimer clock;
    clock.start();
    db::catalog::readCatalog(transaction, c);
    const qint64 elapsed = clock.nsecsElapsed();
    transaction.Commit();
    connection.setConnected(false);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("source"), QStringLiteral("source database"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("target"), QStringLiteral("target database"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("name"), QStringLiteral("SYSDBA")});
    parser.addOption({QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("text")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs"), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const QString user = parser.value(QStringLiteral("user"));
    const QString password = parser.value(QStringLiteral("password"));
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    std::vector<qint64> reads, compares;
    std::vector<double> ratios;
    size_t differences = 0;
    qsizetype scriptSize = 0;
    for (int i = 0; i <= runs; ++i) {
        db::catalog::Catalog source, target;
        qint64 read = readTimed(parser.value(QStringLiteral("source")), user, password, source);
        read += readTimed(parser.value(QStringLiteral("target")), user, password, target);
        QElapsedTimer clock;
        clock.start();
        const db::compare::SchemaComparison comparison(source, target);
        const QString script = comparison.script();
        const qint64 compare = clock.nsecsElapsed();
        differences = comparison.diff().objects.size();
        scriptSize = script.size();
        if (i == 0)
            continue; // warming up
        reads.push_back(read);
        compares.push_back(compare);
        ratios.push_back(double(compare) / double(read));
    }
    std::vector<qint64> ratioKeys;
    for (double r : ratios)
        ratioKeys.push_back(qint64(r * 1e9));
    std::printf("%zu differences, script of %lld characters, %d runs: two reads %.1f ms, compare and script "
                "%.1f ms (medians), ratio %.3f (median of the runs; aim at most 0.1)\n",
                differences, static_cast<long long>(scriptSize), runs, median(reads) / 1e6,
                median(compares) / 1e6, median(ratioKeys) / 1e9);
    return 0;
}
