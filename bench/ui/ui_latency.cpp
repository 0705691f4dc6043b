// The longest stall of the window thread's event loop (the largest gap
// between ticks of a 10 ms timer) while the connection session works:
//   1. a connect to a peer that accepts TCP and never answers;
//   2. a script of INSERT statements run the way windows run scripts (the
//      session's database worker, with a statement callback), and its time
//      against `quillet-cli run` on the same script: five pairs, the two runs
//      of a pair back to back, the median of the pairs' ratios;
//   3. a large query shown in a QTableView over the result model until its
//      first rows are visible;
//   4. a 1,000-row query on the query connection while a statement that
//      never ends runs on the database connection, against the same query
//      on an idle session: time to its first rows.
// Prints the figures; asserts nothing. Run by bench/ui/ui_latency.sh.

#include "connectionsession.h"
#include "datamodule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace quillet;

namespace {

// Watches the event loop: the largest gap between ticks of a 10 ms timer.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return double(m_worst) / 1e6 - 10.0; // beyond the timer's own interval
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Sleeps in the event loop as an application's window thread does: spinning
// here would take a core from the workers being measured. The 5 ms timer only
// bounds how late a condition that no event announces is seen.
void waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(5);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

profiles::ConnectionInputs embedded(const QString &file)
{
    profiles::ConnectionInputs in;
    in.path = file;
    in.password = QStringLiteral("x");
    return in;
}

// A session connected to a database file through the embedded engine.
std::unique_ptr<ConnectionSession> connectEmbedded(const QString &file)
{
    auto s = std::make_unique<ConnectionSession>();
    s->ConfigureConnection(embedded(file));
    bool finished = false;
    QObject::connect(s.get(), &ConnectionSession::connectFinished, [&finished] { finished = true; });
    s->Connect();
    waitUntil([&finished] { return finished; }, 60000);
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A grid on the query result, as the Queries page shows it.
void showGrid(QTableView &view, db::QueryResultModel *model)
{
    view.setModel(model);
    view.resize(800, 600);
    view.show();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: ui_latency CLI TEMPLATE_DB SCRIPT QUERY_DB\n");
        return 2;
    }
    const QString cli = QString::fromLocal8Bit(argv[1]);
    const QString templateDb = QString::fromLocal8Bit(argv[2]);
    const QString script = QString::fromLocal8Bit(argv[3]);
    const QString queryDb = QString::fromLocal8Bit(argv[4]);
    StallMeter meter;

    // 1. A peer that never answers.
    {
        QTcpServer silent;
        silent.listen(QHostAddress::LocalHost);
        QList<QTcpSocket *> held;
        QObject::connect(&silent, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *c = silent.nextPendingConnection())
                held << c;
        });
        auto s = std::make_unique<ConnectionSession>();
        profiles::ConnectionInputs in;
        in.type = QStringLiteral("Remota");
        in.host = QStringLiteral("127.0.0.1");
        in.port = QString::number(silent.serverPort());
        in.path = QStringLiteral("/nada.fdb");
        meter.start();
        s->ConfigureConnection(in);
        s->Connect();
        waitUntil([] { return false; }, 2000);
        std::printf("connect to a silent peer: longest stall %.1f ms (aim at most 50)\n", meter.stop());
        s.reset();
        qDeleteAll(held);
    }

    // 2. The script through the session, as windows run it; then quillet-cli.
    const QStringList lines = [&] {
        QFile f(script);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n');
    }();
    std::vector<double> windowed, command, ratios;
    double worstScript = 0;
    const QString db = templateDb + QStringLiteral(".run.fdb");
    const auto runWindowed = [&] {
        QFile::remove(db);
        QFile::copy(templateDb, db);
        ConnectionSession s;
        s.ConfigureConnection(embedded(db));
        bool done = false;
        int parsed = 0;
        QElapsedTimer t;
        meter.start();
        t.start();
        s.run(
            &s,
            [lines, &parsed](db::TDMPrinc &dm) {
                dm.UIBDBLocal->setConnected(true);
                dm.UIBScript1->setScript(lines);
                dm.UIBScript1->setOnParse([&parsed](const QString &) {
                    QMetaObject::invokeMethod(qApp, [&parsed] { ++parsed; }, Qt::QueuedConnection);
                });
                dm.UIBScript1->ExecuteScript();
                dm.UIBTransaction1->Commit();
                dm.UIBScript1->clearOnParse();
                dm.UIBDBLocal->setConnected(false);
            },
            [&done] { done = true; },
            [&done](std::exception_ptr e) {
                done = true;
                std::fprintf(stderr, "script failed: %s\n", qPrintable(errorMessage(e)));
            });
        waitUntil([&done] { return done; }, 600000);
        worstScript = std::max(worstScript, meter.stop());
        return t.elapsed() / 1000.0;
    };
    const auto runCommand = [&] {
        QFile::remove(db);
        QFile::copy(templateDb, db);
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(cli, {QStringLiteral("run"), QStringLiteral("--database"), db, QStringLiteral("--user"),
                      QStringLiteral("SYSDBA"), QStringLiteral("--password"), QStringLiteral("x"), script});
        p.waitForFinished(-1);
        return t.elapsed() / 1000.0;
    };
    // Pairs back to back, the first of a pair alternating, so a change in the
    // machine's load falls on both runs of a pair.
    for (int pair = 0; pair < 5; ++pair) {
        double w = 0, c = 0;
        if (pair % 2 == 0) {
            w = runWindowed();
            c = runCommand();
        } else {
            c = runCommand();
            w = runWindowed();
        }
        windowed.push_back(w);
        command.push_back(c);
        ratios.push_back(w / c);
    }
    QFile::remove(db);
    std::printf("script run through the session: longest stall %.1f ms (aim at most 50)\n", worstScript);
    std::printf("script run: median windowed %.3f s, quillet-cli %.3f s, median of 5 pair ratios %.2f "
                "(aim at most 1.1)\n",
                median(windowed), median(command), median(ratios));

    // 3. A large query in a grid until its first rows show.
    {
        const std::unique_ptr<ConnectionSession> session = connectEmbedded(queryDb);
        ConnectionSession &s = *session;
        db::QueryResultModel *model = s.dataModule()->dsConsulta;
        QTableView view;
        showGrid(view, model);
        model->setEnabled(true);
        meter.start();
        QElapsedTimer t;
        t.start();
        s.runQuery(&s, [](db::TDMPrinc &dm) {
            dm.sqlqryConsulta->setSQL({QStringLiteral("SELECT ID, NAME, AMOUNT, CREATED FROM BIG")});
            dm.sqlqryConsulta->Open();
        }, [] {});
        waitUntil([model] { return model->rowCount() > 0; }, 120000);
        const double firstRows = t.elapsed();
        QCoreApplication::processEvents();
        std::printf("1,000,000-row query in a grid: first %d rows after %.0f ms, longest stall %.1f ms "
                    "(aim at most 50)\n",
                    model->rowCount(), firstRows, meter.stop());
        s.CancelOperation();
    }

    // 4. The query connection while the database connection is busy.
    {
        const std::unique_ptr<ConnectionSession> session = connectEmbedded(queryDb);
        ConnectionSession &s = *session;
        db::QueryResultModel *model = s.dataModule()->dsConsulta;
        QTableView view;
        showGrid(view, model);
        const auto firstRows = [&] {
            model->setEnabled(false);
            QElapsedTimer t;
            t.start();
            bool opened = false;
            s.runQuery(&s, [](db::TDMPrinc &dm) {
                dm.sqlqryConsulta->setSQL({QStringLiteral("SELECT FIRST 1000 ID, NAME, AMOUNT, CREATED FROM BIG")});
                dm.sqlqryConsulta->Open();
            }, [&opened] { opened = true; });
            waitUntil([&opened] { return opened; }, 60000);
            model->setEnabled(true);
            waitUntil([model] { return model->rowCount() > 0; }, 60000);
            return double(t.nsecsElapsed()) / 1e6;
        };
        std::vector<double> idle, busy;
        for (int i = 0; i < 5; ++i)
            idle.push_back(firstRows());
        bool longDone = false;
        const db::JobHandle longJob = s.run(
            &s,
            [](db::TDMPrinc &dm) {
                dm.UIBScript1->setScript({QStringLiteral(
                    "DELETE FROM BIG WHERE ID IN (SELECT A.ID FROM BIG A CROSS JOIN BIG B WHERE A.ID + B.ID < 0);")});
                dm.UIBScript1->ExecuteScript();
            },
            [&longDone] { longDone = true; }, [&longDone](std::exception_ptr) { longDone = true; });
        waitUntil([&s] { return s.worker().runningForMs() > 500; }, 10000);
        meter.start();
        for (int i = 0; i < 5; ++i)
            busy.push_back(firstRows());
        const double stall = meter.stop();
        s.cancel(longJob);
        waitUntil([&longDone] { return longDone; }, 60000);
        std::printf("1,000-row query while a statement runs on the database connection: first rows after "
                    "%.1f ms, idle session %.1f ms, ratio %.2f (aim at most 1.2); longest stall %.1f ms "
                    "(aim at most 50)\n",
                    median(busy), median(idle), median(busy) / median(idle), stall);
    }
    return 0;
}
