// bench_workbench DATABASE [RUNS]: opening the workbench (creation step,
// metadata load, tree, code register, check lists, Inicializar) against the
// metadata read alone (TMetaDatabase loading the same database on the same
// worker), alternated, in one run. Prints the medians and their ratio, then
// how long expanding and selecting take on the built tree, and "Editar
// seleção" of a 20,000-line history entry against QsciScintilla::setText of
// the same text into the same editor, alternated.

#include "connectionsession.h"
#include "datamodule.h"
#include "globals.h"
#include "meta.h"
#include "scriptregister.h"
#include "scriptspage.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "treepage.h"
#include "windowcontext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QAction>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillet;

namespace {

// Sorts its own copy, so the caller's samples keep their run order. An even count gives the upper
// of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and index 4 / 2 = 2 picks 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Looks at direct children only and returns the first whose column 0 text begins with the prefix,
// or null when none does.
QTreeWidgetItem *childNamed(QTreeWidgetItem *item, const QString &prefix)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0).startsWith(prefix))
            return item->child(i);
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // This has to come before QApplication is constructed, because the constructor picks the
    // platform plugin. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_workbench DATABASE [RUNS]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, and max lifts that to 1, so the medians below
    // have at least one sample.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir home;
    ProjectsFolder = home.path();

    ConnectionSession session;
    profiles::ConnectionInputs in;
    in.type = QStringLiteral("Local");
    in.path = QString::fromLocal8Bit(argv[1]);
    in.password = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("masterkey"));
    // The spy is attached before Connect() so that it records the signal whenever it comes. A
    // timeout and a false first argument both end the program with 1.
    QSignalSpy connected(&session, &ConnectionSession::connectFinished);
    session.ConfigureConnection(in);
    session.Connect();
    if (!connected.wait(120000) || !connected.first().at(0).toBool()) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }

    WindowContext ctx;
    ctx.session = &session;
    ctx.projectFolder = home.path();
    ctx.connectionName = QStringLiteral("BENCH");
    QDir().mkpath(ctx.connectionFolder());

    // The clock runs on the calling thread around the whole call, so the figure includes the
    // hand-over to the worker, the commit and the destruction of meta, as well as the read.
    auto readAlone = [&session] {
        QElapsedTimer t;
        t.start();
        session.worker().call([&session] {
            db::TMetaDatabase meta;
            db::TDMPrinc &dm = *session.dataModule();
            meta.LoadFromDatabase(*dm.UIBTransaction1);
            dm.UIBTransaction1->Commit();
        });
        return t.nsecsElapsed() / 1e6;
    };
    std::unique_ptr<TfrmScriptSQL> wb;
    auto openWorkbench = [&] {
        // The previous workbench is destroyed before the clock starts, so its teardown is not
        // counted and two never exist together.
        wb.reset();
        QElapsedTimer t;
        t.start();
        wb.reset(createWorkbench(ctx));
        // The spy can only be attached once createWorkbench has returned, so this relies on
        // metadataLoaded arriving later, from the event loop that wait() runs. A signal emitted
        // during creation would be missed and the wait would run its full 300 seconds.
        QSignalSpy loaded(wb.get(), &TfrmScriptSQL::metadataLoaded);
        if (!loaded.wait(300000)) {
            std::fprintf(stderr, "the workbench did not load\n");
            std::exit(1);
        }
        return t.nsecsElapsed() / 1e6;
    };

    // One round of each with the results dropped, so that first-time costs do not fall on the
    // first sample.
    readAlone();
    openWorkbench();
    std::vector<double> alone, open;
    for (int i = 0; i < runs; ++i) {
        alone.push_back(readAlone());
        open.push_back(openWorkbench());
    }
    const double a = median(alone), o = median(open);
    std::printf("metadata read alone: %.1f ms, workbench open: %.1f ms, ratio %.3f (target at most 1.5)\n",
                a, o, o / a);

    // Expanding the tables group and selecting a field of the last table.
    wb->show();
    // Handles the events that show() queued, which would otherwise be counted in the expand time.
    QApplication::processEvents();
    QTreeWidget *tree = wb->TreeView;
    QTreeWidgetItem *tables = childNamed(tree->topLevelItem(0), QStringLiteral("Tables:"));
    QElapsedTimer t;
    t.start();
    tree->expandItem(tables);
    // Inside the timed span on purpose: layout and painting that the expansion queues are part of
    // what the user waits for.
    QApplication::processEvents();
    const double expand = t.nsecsElapsed() / 1e6;
    QTreeWidgetItem *last = tables->child(tables->childCount() - 1);
    tree->expandItem(last);
    QTreeWidgetItem *fields = childNamed(last, QStringLiteral("Fields:"));
    tree->expandItem(fields);
    // Restarting drops the time spent opening the last table and its fields, so the second figure
    // covers the selection and the events it causes.
    t.restart();
    tree->setCurrentItem(fields->child(0));
    QApplication::processEvents();
    const double select = t.nsecsElapsed() / 1e6;
    std::printf("expand %d tables: %.1f ms, select a field: %.1f ms\n", tables->childCount(), expand, select);

    // "Editar seleção" of a long history entry.
    auto *scripts = qobject_cast<workbench::ScriptsPage *>(wb->page(2));
    // arg() replaces both %1 marks at once: for i = 7 the line ends in VALUES (7, 'cliente 7');
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("INSERT INTO CLIENTE (ID, NOME) VALUES (%1, 'cliente %1');").arg(i);
    if (!workbench::ScriptRegister(*wb->FSCRegister).save(QStringLiteral("Longo"), lines, {QStringLiteral("nota")})) {
        std::fprintf(stderr, "the script register was not saved\n");
        return 1;
    }
    // The entry was written straight to the register and not through the page, so the page's list
    // is reloaded before the entry is looked up in it.
    scripts->ScriptListLoad();
    QListWidget *list = scripts->cxListBoxSCList;
    list->setCurrentItem(list->findItems(QStringLiteral("Longo"), Qt::MatchExactly).value(0));
    QAction *edit = scripts->findChild<QAction *>(QStringLiteral("actEditEntry"));
    SqlEditor *editor = scripts->advMemoProcTrig;
    const QString text = lines.join(u'\n');
    // Both loads start from an empty editor, and clearing it happens before the clock starts.
    // Events handled after load() do count, so work that a load defers to the event loop is
    // charged to it.
    auto timed = [&](const std::function<void()> &load) {
        editor->clear();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        load();
        QApplication::processEvents();
        return clock.nsecsElapsed() / 1e6;
    };
    std::vector<double> entry, plain, ratios;
    for (int i = 0; i < runs; ++i) {
        entry.push_back(timed([edit] { edit->trigger(); }));
        // The qualified name calls the base class's setText directly, bypassing any override in
        // SqlEditor, which makes it the baseline.
        plain.push_back(timed([editor, &text] { editor->QsciScintilla::setText(text); }));
        // Each ratio compares neighbouring runs: 60 ms against 50 ms gives 1.20. The median is
        // then taken over these ratios, unlike the opening figure above, which divides two
        // medians.
        ratios.push_back(entry.back() / plain.back());
    }
    if (editor->lines() < 20000) {
        std::fprintf(stderr, "the entry was not loaded (%d lines)\n", editor->lines());
        return 1;
    }
    std::printf("edit a 20,000-line history entry: %.1f ms, setText of the same text: %.1f ms, "
                "median ratio %.2f (aim at most 1.2)\n",
                median(entry), median(plain), median(ratios));
    // The workbench uses the session through ctx, so it goes first, while the session is still
    // connected.
    wb.reset();
    session.Disconnect();
    return 0;
}
