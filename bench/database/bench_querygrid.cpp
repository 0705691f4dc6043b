// The query page's grid against isql-fb on the same query: the time from
// "Execute" until the first rows are shown (run and first rows read on the
// database worker, painted in the grid, which is on screen already as on the
// query page) as a ratio to the time isql-fb needs to print as many rows,
// also with the grid's attach timed; and the program's peak memory above its
// idle size while the grid scrolls to the end of the result. Prints the
// figures; asserts nothing.
//
//   bench_querygrid --database DB --user U --password P [--rows 256] [--runs 5] SQL

#include "databaseworker.h"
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

// The query page's parts: the connection and its query live on the database
// worker, the model and the grid (on screen) on this thread.
struct Grid {
    db::DatabaseWorker worker;
    db::QueryConnection *connection = nullptr;
    db::SqlQuery *query = nullptr;
    db::QueryResultModel model;
    workbench::QueryGridModel shown;
    QTableView view;

    Grid(const QString &database, const QString &user, const QString &password)
    {
        worker.call([&] {
            connection = new db::QueryConnection;
            connection->setParams({QStringLiteral("Database=") + database, QStringLiteral("User_Name=") + user,
                                   QStringLiteral("Password=") + password, QStringLiteral("SQLDialect=3")});
            query = new db::SqlQuery;
            query->setSQLConnection(connection);
        });
        model.setWorker(&worker);
        model.setDataSet(query);
        shown.setSourceModel(&model);
        workbench::SetUpResultGrid(view);
        view.setModel(&shown);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
    }
    ~Grid()
    {
        model.setDataSet(nullptr);
        worker.call([this] {
            delete query;
            delete connection;
        });
    }
    // As the page's "Execute": attaches when needed and runs the text on the
    // worker, then shows the result. Returns once `rows` rows are in the
    // model or the result has no more; with `scroll` the grid follows the
    // last row twenty times a second, as a user dragging the scroll bar down
    // would.
    void run(const QString &sql, int rows, bool scroll = false)
    {
        model.setEnabled(false);
        bool ran = false;
        QElapsedTimer sinceScroll;
        sinceScroll.start();
        worker.post(
            &model,
            [this, sql] {
                connection->setConnected(true);
                return workbench::RunQueryOnce(*query, {sql});
            },
            [&](const workbench::QueryRunResult &) {
                ran = true;
                model.setEnabled(true);
            });
        while (!ran || model.fetching() || (model.rowCount() < rows && model.canFetchMore(QModelIndex()))) {
            if (ran && !model.fetching()) {
                if (scroll && sinceScroll.elapsed() >= 50) {
                    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
                    view.repaint();
                    sinceScroll.restart();
                }
                model.fetchMore(QModelIndex());
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    void close()
    {
        model.setEnabled(false);
        worker.call([this] {
            query->Close();
            connection->setConnected(false);
        });
        QCoreApplication::processEvents();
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
    if (db.isEmpty() || sql.isEmpty() || rows < 1) {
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

    // Each run: the grid after "Execute" on a connected session (the query
    // connection is attached when the session connects), the same with the
    // attach timed as well, and isql-fb from its start.
    std::vector<double> connected, attaching, isql;
    Grid g(db, user, password);
    const auto showFirstRows = [&](std::vector<double> &times, bool attached) {
        if (attached)
            g.worker.call([&] { g.connection->setConnected(true); });
        QElapsedTimer t;
        t.start();
        g.run(sql, rows);
        g.view.scrollTo(g.shown.index(rows - 1, 0));
        g.view.grab(); // the paint that shows them
        times.push_back(t.nsecsElapsed() / 1e9);
        g.close();
    };
    for (int run = 0; run < runs; ++run) {
        showFirstRows(connected, true);
        showFirstRows(attaching, false);
        // isql-fb prints a heading and a rule line before the rows.
        QElapsedTimer t;
        t.start();
        QProcess isqlProcess;
        isqlProcess.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), user,
                                                      QStringLiteral("-password"), password, db,
                                                      QStringLiteral("-i"), script});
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
    const double cm = medianOf(connected), am = medianOf(attaching), im = medianOf(isql);
    std::printf("first %d rows after \"Execute\": grid %.3f s, isql-fb %.3f s, ratio %.2f (aim 1.0)\n", rows, cm, im,
                cm / im);
    std::printf("the same with the grid's attach timed too: grid %.3f s, ratio %.2f\n", am, am / im);

    // Memory while the grid scrolls through the whole result.
    const qint64 idle = statusKb("VmRSS");
    resetPeak();
    QElapsedTimer t;
    t.start();
    g.run(sql, std::numeric_limits<int>::max(), true);
    const qint64 peak = std::max(statusKb("VmHWM"), statusKb("VmRSS"));
    const int blocks = (g.model.rowCount() + g.model.chunkSize() - 1) / g.model.chunkSize();
    const db::RowStore &store = g.model.rowStore();
    std::printf("scrolled to the end: %d rows in %.1f s; peak memory %.1f MB above idle (%.1f MB; aim < 200 MB); "
                "rows packed in %.1f MB of memory, %d of %d blocks in the file\n",
                g.model.rowCount(), t.nsecsElapsed() / 1e9, (peak - idle) / 1024.0, idle / 1024.0,
                store.residentBytes() / 1048576.0, store.spilledBlocks(), blocks);
    g.close();
    return 0;
}
