// What dependencies and source search cost once the metadata is read: each
// run loads the metadata as the workbench does (the tree with its catalogue),
// then builds the dependency index and asks for one table's and one
// procedure's dependencies (the transitive "used by" included), and searches
// every source three ways. Prints the medians and each part's ratio to the
// metadata read (lower is better; the aim is at most 0.1); asserts nothing.
//
//   bench_find --database DB --user U --password P [--runs 5]

#include "meta.h"
#include "metadeps.h"
#include "metasearch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

using namespace quillet;

namespace {

double median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (double(v[n / 2 - 1]) + double(v[n / 2])) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("database"), QStringLiteral("database"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("name"), QStringLiteral("SYSDBA")});
    parser.addOption({QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("text")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs"), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    db::DatabaseConnection connection;
    connection.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    connection.setDatabaseName(parser.value(QStringLiteral("database")));
    connection.setUserName(parser.value(QStringLiteral("user")));
    connection.setPassWord(parser.value(QStringLiteral("password")));
    connection.setSQLDialect(3);
    connection.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=WIN1252")});
    connection.setConnected(true);

    std::vector<qint64> reads, deps, searches;
    qsizetype found = 0, hits = 0;
    for (int i = 0; i <= runs; ++i) { // the first run warms up
        db::TMetaDatabase meta;
        db::DatabaseTransaction transaction;
        transaction.setDataBase(&connection);
        QElapsedTimer clock;
        clock.start();
        meta.LoadFromDatabase(transaction);
        const qint64 read = clock.nsecsElapsed();
        transaction.Commit();
        const db::catalog::Catalog &c = *meta.Catalogue();

        clock.restart();
        const db::DependencyIndex index(c);
        db::ObjectRef table, procedure;
        index.find(QStringLiteral("T0500"), table);
        index.find(QStringLiteral("Q0500"), procedure);
        found = index.usedBy(table).size() + index.uses(table).size() + index.uses(procedure).size() +
                index.usedBy(procedure).size() + index.usedByTransitive(procedure).size();
        const qint64 dep = clock.nsecsElapsed();

        clock.restart();
        hits = 0;
        for (const auto &[text, regex, codeOnly] : {std::tuple{"T0500", false, false},
                                                    std::tuple{"coalesce\\s*\\(c\\b", true, false},
                                                    std::tuple{"none found", false, true}}) {
            db::SourceSearch s;
            s.text = QString::fromLatin1(text);
            s.regex = regex;
            s.codeOnly = codeOnly;
            hits += db::searchSources(c, s).size();
        }
        const qint64 search = clock.nsecsElapsed() / 3;
        if (i == 0)
            continue;
        reads.push_back(read);
        deps.push_back(dep);
        searches.push_back(search);
    }
    connection.setConnected(false);
    const double read = median(reads), dep = median(deps), search = median(searches);
    std::printf("  metadata read %.1f ms\n", read / 1e6);
    std::printf("  dependency index and two objects' dependencies %.2f ms (%lld entries), ratio %.3f\n", dep / 1e6,
                static_cast<long long>(found), dep / read);
    std::printf("  one search over every source %.2f ms (%lld hits in three searches), ratio %.3f\n",
                search / 1e6, static_cast<long long>(hits), search / read);
    return 0;
}
