// The server monitor's refresh with many attachments: the benchmark attaches
// N connections of its own (every other one with a cursor left open, so
// the statement list is not empty), then reads the monitoring tables on a
// database worker as the monitor window does, timing each read inside the
// job. Prints the median as a ratio to the window's 2 s refresh interval;
// asserts nothing.
//
//   bench_monitor --database DB --user U --password P [--attachments 50] [--runs 21]

#include "connection.h"
#include "databaseworker.h"
#include "monitor.h"
#include "statement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quillet;

namespace {

constexpr double kIntervalMs = 2000.0;

struct Attachment {
    db::DatabaseConnection connection;
    db::DatabaseTransaction transaction;
    std::unique_ptr<db::SqlStatement> statement;
};

void configure(db::DatabaseConnection &c, const QString &database, const QString &user, const QString &password)
{
    c.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    c.setDatabaseName(database);
    c.setUserName(user);
    c.setPassWord(password);
    c.setSQLDialect(3);
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=UTF8")});
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("database"), QStringLiteral("database"), QStringLiteral("DB")},
                  {QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("U"), QStringLiteral("SYSDBA")},
                  {QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("P")},
                  {QStringLiteral("attachments"), QStringLiteral("attachments"), QStringLiteral("N"),
                   QStringLiteral("50")},
                  {QStringLiteral("runs"), QStringLiteral("runs"), QStringLiteral("N"), QStringLiteral("21")}});
    p.process(app);
    const QString database = p.value(QStringLiteral("database"));
    const QString user = p.value(QStringLiteral("user"));
    const QString password = p.value(QStringLiteral("password"));
    const int count = p.value(QStringLiteral("attachments")).toInt();
    const int runs = std::max(1, p.value(QStringLiteral("runs")).toInt());

    std::vector<std::unique_ptr<Attachment>> others;
    for (int i = 0; i < count; ++i) {
        auto a = std::make_unique<Attachment>();
        configure(a->connection, database, user, password);
        a->connection.setConnected(true);
        a->transaction.setDataBase(&a->connection);
        if (i % 2 == 0) {
            a->statement = std::make_unique<db::SqlStatement>(a->connection, a->transaction);
            // Far more rows than one fetch brings: the cursor stays open on the server.
            a->statement->prepare(QStringLiteral("SELECT T.RDB$TYPE_NAME, F.RDB$FIELD_NAME FROM RDB$TYPES T "
                                                 "CROSS JOIN RDB$RELATION_FIELDS F WHERE T.RDB$TYPE >= %1")
                                      .arg(i % 3));
            a->statement->execute();
            a->statement->fetch();
        }
        others.push_back(std::move(a));
    }

    db::DatabaseWorker worker;
    db::DatabaseConnection monitor;
    configure(monitor, database, user, password);
    worker.call([&monitor] { monitor.setConnected(true); });
    db::MonitorReader reader(monitor);

    std::vector<double> times;
    qsizetype listed = 0;
    qsizetype statements = 0;
    for (int run = 0; run < runs + 1; ++run) {
        const auto [ms, snap] = worker.call([&reader] {
            QElapsedTimer clock;
            clock.start();
            db::MonitorSnapshot s = reader.read();
            return std::make_pair(double(clock.nsecsElapsed()) / 1e6, std::move(s));
        });
        if (run == 0)
            continue; // the first read prepares what the server caches
        times.push_back(ms);
        listed = snap.attachments.size();
        statements = 0;
        for (const db::MonitorAttachment &a : snap.attachments)
            statements += a.statements.size();
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("monitor refresh: %lld attachments listed, %lld statements; median %.1f ms, min %.1f ms, "
                "max %.1f ms over %d reads\n",
                static_cast<long long>(listed), static_cast<long long>(statements), median, times.front(),
                times.back(), runs);
    std::printf("ratio to the 2 s refresh interval: %.3f (aim <= 0.2)\n", median / kIntervalMs);

    worker.call([&monitor] { monitor.setConnected(false); });
    for (auto &a : others) {
        a->statement.reset();
        a->transaction.RollBack();
        a->connection.setConnected(false);
    }
    return 0;
}
