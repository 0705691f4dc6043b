// The query page's grid against isql-fb on the same query: the time until
// the first rows are shown (attach, execute, first rows painted in the
// grid) as a ratio to the time isql-fb needs to print as many rows, and the
// program's peak memory above its idle size while the grid scrolls to the
// end of the result. Prints the figures; asserts nothing.
//
//   bench_querygrid --database DB --user U --password P [--rows 256] [--runs 5] SQL

#include "query.h"
#include "querymodel.h"
#include "queryrun.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace quillet;

namespace {

// A line of /proc/self/status in KB ("VmRSS", "VmHWM").
qint64 statusKb(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the peak so that it measures from here on.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Grid {
    db::QueryConnection connection;
    db::SqlQuery query;
    db::QueryResultModel model;
    workbench::QueryGridModel shown;
    QTableView view;

    Grid(const QString &database, const QString &user, const QString &password)
    {
        connection.setParams({QStringLiteral("Database=") + database, QStringLiteral("User_Name=") + user,
                              QStringLiteral("Password=") + password, QStringLiteral("SQLDialect=3")});
        query.setSQLConnection(&connection);
        shown.setSourceModel(&model);
        view.setModel(&shown);
        view.resize(900, 700);
    }
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{"database", "database", "db"}, {"user", "user", "u", "SYSDBA"}, {"password", "password", "p"},
                  {"rows", "rows to show", "n", "256"}, {"runs", "runs", "n", "5"}});
    p.addPositionalArgument("sql", "the query");
    p.process(app);
    const QString db = p.value("database"), user = p.value("user"), password = p.value("password");
    const int rows = p.value("rows").toInt();
    const int runs = std::max(1, p.value("runs").toInt());
    const QString sql = p.positionalArguments().value(0);
    if (db.isEmpty() || sql.isEmpty()) {
        std::fprintf(stderr, "usage: bench_querygrid --database DB --user U --password P SQL\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("q.sql"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(sql.toUtf8() + ";\n");
    }

    std::vector<double> grid, isql;
    for (int run = 0; run < runs; ++run) {
        {
            QElapsedTimer t;
            t.start();
            Grid g(db, user, password);
            g.connection.setConnected(true);
            workbench::RunQueryOnce(g.query, {sql});
            g.model.setDataSet(&g.query);
            g.model.setEnabled(true);
            g.view.show();
            // The view asks for rows as it needs them; enough for the first screenfuls.
            while (g.model.rowCount() < rows && g.model.canFetchMore(QModelIndex()))
                g.model.fetchMore(QModelIndex());
            g.view.scrollTo(g.shown.index(rows - 1, 0));
            g.view.grab();
            grid.push_back(t.nsecsElapsed() / 1e9);
            g.query.Close();
            g.connection.setConnected(false);
        }
        {
            // isql-fb prints a heading and a rule line before the rows.
            QElapsedTimer t;
            t.start();
            QProcess isqlProcess;
            isqlProcess.start(QStringLiteral("isql-fb"),
                              {QStringLiteral("-q"), QStringLiteral("-user"), user, QStringLiteral("-password"),
                               password, db, QStringLiteral("-i"), script});
            int lines = 0;
            QByteArray pending;
            while (lines < rows + 3 && isqlProcess.waitForReadyRead(60000)) {
                pending += isqlProcess.readAllStandardOutput();
                lines += int(pending.count('\n'));
                pending = pending.mid(pending.lastIndexOf('\n') + 1);
            }
            isql.push_back(t.nsecsElapsed() / 1e9);
            isqlProcess.kill();
            isqlProcess.waitForFinished();
        }
    }
    const double g = medianOf(grid), i = medianOf(isql);
    std::printf("first %d rows: grid %.3f s, isql-fb %.3f s, ratio %.2f (aim 1.0)\n", rows, g, i, g / i);

    // Memory while the grid scrolls through the whole result.
    Grid m(db, user, password);
    m.view.show();
    QCoreApplication::processEvents();
    const qint64 idle = statusKb("VmRSS");
    resetPeak();
    m.connection.setConnected(true);
    workbench::RunQueryOnce(m.query, {sql});
    m.model.setDataSet(&m.query);
    m.model.setEnabled(true);
    QElapsedTimer t;
    t.start();
    while (m.model.canFetchMore(QModelIndex())) {
        m.model.fetchMore(QModelIndex());
        m.view.verticalScrollBar()->setValue(m.view.verticalScrollBar()->maximum());
    }
    const qint64 peak = std::max(statusKb("VmHWM"), statusKb("VmRSS"));
    std::printf("scrolled to the end: %d rows in %.1f s; peak memory %.1f MB above idle (%.1f MB; aim < 200 MB)\n",
                m.model.rowCount(), t.nsecsElapsed() / 1e9, (peak - idle) / 1024.0, idle / 1024.0);
    return 0;
}
