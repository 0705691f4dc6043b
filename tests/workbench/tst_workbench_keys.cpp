// The workbench for a user at the keyboard, on an embedded database made from
// the fixture schema: drafts of the editors kept on closing and taken back on
// opening, the Execute and close keys, the result grid's keys and copying,
// and the window inside a small screen.

#include "eventlog.h"
#include "frametop.h"
#include "generatorspage.h"
#include "grantspage.h"
#include "gridcopy.h"
#include "queriespage.h"
#include "scriptspage.h"
#include "treepage.h"
#include "sqleditor.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

using namespace quillet;
using namespace quillet::test;
using namespace quillet::workbench;

// Drives the whole workbench window with synthetic keys and clicks, then checks what is left on
// screen, on the clipboard, in the log and in the draft files. One database and one session are
// made at the start and shared by the tests. A test that needs a window gets a new one from
// open(), so a second call within a test shows what a later start would read back from disk. After
// each test or data row, cleanup drops the window and then the project folder, so no draft reaches
// the next one.
class WorkbenchKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void draftsKeptOnClose_data();
    void draftsKeptOnClose();
    void draftDroppedWhenSavedOrRun();
    void draftWriteFailureLogged();
    void executeKeys_data();
    void executeKeys();
    void escapeClosesOnlyTheFindBar();
    void resultGridKeyboardAndCopy();
    void copiedCells_data();
    void copiedCells();
    void fitsSmallScreen();

private:
    Bench &open();
    // The TESTE folder lies under the same Projetos root that open() hands to Bench and cleanup
    // deletes.
    QString folder() const { return m_env.file(QStringLiteral("Projetos/TESTE")); }
    // draft("Scripts") gives .../Projetos/TESTE/Scripts.draft.sql.
    QString draft(const char *name) const { return folder() + u'/' + QLatin1String(name) + ".draft.sql"; }
    // The cast gives null when the page at that index is of another class, so index and type go as
    // a pair: 1 generators, 2 scripts, 3 grants, 4 queries.
    template <typename P>
    P *page(int index) const { return qobject_cast<P *>(m_bench->wb->page(index)); }

    // Members are destroyed in reverse order: the window goes before the session it uses, and the
    // session before m_env, where the database file lies.
    TestEnv m_env;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Bench> m_bench;
    Answers m_answers;
};

void WorkbenchKeysTest::initTestCase()
{
    const QString db = m_env.file(QStringLiteral("wb.fdb"));
    createFixtureDatabase(db);
    // A program-wide setting, pointed into the test's own folder before the session and the first
    // window are made.
    ProjectsFolder = m_env.file(QStringLiteral("user"));
    QDir().mkpath(ProjectsFolder);
    m_session = std::make_unique<Session>();
    // Qt Test runs none of the test functions when this check fails, so they can count on a
    // connected session.
    QVERIFY(m_session->connectLocal(db));
}

void WorkbenchKeysTest::init() { m_answers.install(); }

// Qt Test calls this after each data row, also after a failed one, so the tests need no tidying of
// their own.
void WorkbenchKeysTest::cleanup()
{
    // The window goes before its folder, so whatever it still does there on the way out is deleted
    // too.
    m_bench.reset();
    QDir(m_env.file(QStringLiteral("Projetos"))).removeRecursively();
    ui::setResponder(nullptr);
}

Bench &WorkbenchKeysTest::open()
{
    // The new Bench is built before the assignment destroys the old one, so both exist on one
    // session for a moment. By the time open() runs below, the old window and all pointers into it
    // are dead.
    m_bench = std::make_unique<Bench>(m_session->session, m_env.file(QStringLiteral("Projetos")));
    // QVERIFY leaves a function with a bare return, which does not compile where a reference is
    // due; qFatal ends the program instead.
    if (!m_bench->open())
        qFatal("the metadata did not arrive");
    m_bench->wb->activateWindow();
    // Focus checks such as hasFocus() hold only in the active window, so the tests must not go on
    // before this.
    if (!QTest::qWaitForWindowActive(m_bench->wb.get()))
        qFatal("the workbench did not become active");
    return *m_bench;
}

void WorkbenchKeysTest::draftsKeptOnClose_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"OK", "Escape", "X", "Ctrl+W"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void WorkbenchKeysTest::draftsKeptOnClose()
{
    QFETCH(QString, how);
    open();
    // Two lines and a final line break: the exact comparison after reopening shows that the draft
    // keeps line ends.
    const QString script = QStringLiteral("CREATE TABLE RASCUNHO (ID INTEGER);\nCOMMIT WORK;\n");
    page<ScriptsPage>(2)->advMemoProcTrig->setText(script);
    // The Ç lies outside ASCII, so the comparison after reopening also covers the encoding of the
    // draft file.
    page<GeneratorsPage>(1)->advMemoGen->setText(QStringLiteral("create generator genÇ;"));
    m_bench->wb->cxPageControlMaster->setCurrentIndex(4);
    SqlEditor *query = page<QueriesPage>(4)->advMemoConsulta;
    query->setFocus();
    // This editor is filled by typing, the other two by setText: a draft must be kept either way.
    QTest::keyClicks(query, QStringLiteral("select 1 from rdb$database"));

    TfrmScriptSQL *wb = m_bench->wb.get();
    // Escape goes to the tree and Ctrl+W to the query editor, so both keys must close the window
    // from a child widget that has them first.
    if (how == QLatin1String("OK"))
        wb->cxbtnOK->click();
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(wb->TreeView, Qt::Key_Escape);
    else if (how == QLatin1String("X"))
        wb->frameTopBasic->btnCloseForm->click();
    else
        QTest::keyClick(query, Qt::Key_W, Qt::ControlModifier);
    // Closing hides the window; the object lives on in m_bench until the next open(), so wb may
    // still be read here.
    QVERIFY(!wb->isVisible());

    // The user alone reads them.
    for (const char *name : {"Scripts", "Generators", "Consultas"}) {
        QVERIFY2(QFileInfo::exists(draft(name)), name);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        // The mask leaves the group's and others' read and write bits. A file of mode 0644 would
        // leave the two read bits and fail; 0600 leaves nothing.
        QCOMPARE(QFileInfo(draft(name)).permissions() & others, QFile::Permissions());
    }
    // Untouched editors leave none.
    QVERIFY(!QFileInfo::exists(draft("Grants")));

    open();
    QCOMPARE(page<ScriptsPage>(2)->advMemoProcTrig->text(), script);
    // Text taken back from a draft must enable Execute just as text entered by hand does.
    QVERIFY(page<ScriptsPage>(2)->cxbtnExecScript->isEnabled());
    QCOMPARE(page<GeneratorsPage>(1)->advMemoGen->text(), QStringLiteral("create generator genÇ;"));
    QCOMPARE(page<QueriesPage>(4)->advMemoConsulta->text(), QStringLiteral("select 1 from rdb$database"));
}

void WorkbenchKeysTest::draftDroppedWhenSavedOrRun()
{
    // Written by hand before the window exists, so that open() finds them as if an earlier run had
    // left them.
    test::writeBytes(draft("Scripts"), "CREATE TABLE SALVO (ID INTEGER);\nCOMMIT WORK;\n");
    test::writeBytes(draft("Consultas"), "SELECT 1 FROM RDB$DATABASE");
    test::writeBytes(draft("Generators"), "create generator genK;");
    open();
    ScriptsPage *scripts = page<ScriptsPage>(2);
    QCOMPARE(scripts->advMemoProcTrig->text(), QStringLiteral("CREATE TABLE SALVO (ID INTEGER);\nCOMMIT WORK;\n"));

    // "Só Salvar" registers the script: its draft goes at once.
    scripts->cxtextedtSCTitle->setText(QStringLiteral("Salvo"));
    // There is no wait after this click: the draft must be gone when the click returns.
    scripts->cxbtnProcTrigSoSalva->click();
    QVERIFY(!QFileInfo::exists(draft("Scripts")));
    // Running the query does the same.
    QueriesPage *queries = page<QueriesPage>(4);
    // The spy must exist before the click, or it could miss the signal. The query finishes later,
    // in the event loop, which wait() runs.
    QSignalSpy ran(queries, &QueriesPage::queryFinished);
    queries->cxbtnConsultaExec->click();
    QVERIFY(ran.wait(kDeadlineMs));
    QVERIFY(!QFileInfo::exists(draft("Consultas")));

    // The saved and the run text still stand in their editors, and closing must not write them out
    // again. The generator text was neither saved nor run, so its draft stays byte for byte.
    m_bench->wb->cxbtnOK->click();
    QVERIFY(!QFileInfo::exists(draft("Scripts")));
    QVERIFY(!QFileInfo::exists(draft("Consultas")));
    QCOMPARE(test::readBytes(draft("Generators")), QByteArray("create generator genK;"));

    // "Limpar" leaves nothing worth keeping.
    open();
    page<GeneratorsPage>(1)->cxbtnClear->click();
    m_bench->wb->cxbtnOK->click();
    QVERIFY(!QFileInfo::exists(draft("Generators")));
}

void WorkbenchKeysTest::draftWriteFailureLogged()
{
    // A folder stands where the draft goes: writing it fails.
    QDir().mkpath(draft("Scripts"));
    open();
    page<ScriptsPage>(2)->advMemoProcTrig->setText(QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n"));
    m_bench->wb->cxbtnOK->click();
    QVERIFY(!m_bench->wb->isVisible());
    // The failure neither holds the window open nor shows a message; the log is where it can be
    // found.
    QVERIFY(Answers::messages().isEmpty());
    QFile log(LogFileName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromLatin1(log.readAll()).contains(QStringLiteral("Scripts.draft.sql")));
}

void WorkbenchKeysTest::executeKeys_data()
{
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    // Keys and modifiers travel through the table as int and are cast back when the key is sent; 0
    // means no modifier.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("scripts F9") << 2 << int(Qt::Key_F9) << 0 << QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n");
    QTest::newRow("scripts Ctrl+Enter") << 2 << int(Qt::Key_Return) << ctrl << QStringLiteral("COMMIT WORK;\n");
    QTest::newRow("generators F9") << 1 << int(Qt::Key_F9) << 0 << QStringLiteral("COMMIT WORK;\nCOMMIT WORK;");
    // Key_Enter is the keypad's key and Key_Return the main one; the rows use both, since Qt
    // reports them as different keys.
    QTest::newRow("grants Ctrl+Enter") << 3 << int(Qt::Key_Enter) << ctrl << QStringLiteral("COMMIT WORK;\n");
    QTest::newRow("queries F9") << 4 << int(Qt::Key_F9) << 0 << QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    QTest::newRow("queries Ctrl+Enter") << 4 << int(Qt::Key_Return) << ctrl << QStringLiteral("SELECT 2 FROM RDB$DATABASE");
}

void WorkbenchKeysTest::executeKeys()
{
    QFETCH(int, pageIndex);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    open();
    TfrmScriptSQL *wb = m_bench->wb.get();
    wb->cxPageControlMaster->setCurrentIndex(pageIndex);
    // Indexed by page, so the order must follow the pages; place 0 is empty because no row uses
    // page 0. Signals are named as strings because each page class has its own.
    const char *finished[] = {nullptr, SIGNAL(generatorFinished()), SIGNAL(scriptFinished()),
                              SIGNAL(grantsFinished()), SIGNAL(queryFinished())};
    QSignalSpy ran(wb->page(pageIndex), finished[pageIndex]);
    if (auto *scripts = page<ScriptsPage>(2); pageIndex == 2)
        scripts->cxtextedtSCTitle->setText(QStringLiteral("Teclas"));
    SqlEditor *editor = wb->currentEditor();
    editor->setText(text);
    editor->setFocus();
    // Read back from the editor instead of using text, so that a change made by setText itself is
    // not blamed on the key.
    const QString before = editor->text();
    // A completion list open then closes: what it offered is over.
    QVERIFY(editor->showCompletions());
    // Without a list really on screen, the later check that it has closed would prove nothing.
    QVERIFY(editor->isCompletionListShown());
    // The key reaches "Execute" from inside the editor, which adds no line.
    QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // wait() looks for a new signal. If the run already ended inside keyClick, it would run into
    // the deadline, so the count is asked first.
    QVERIFY(ran.count() == 1 || ran.wait(kDeadlineMs));
    // Text added at the end is accepted, but a line break put before or inside the old text breaks
    // the prefix.
    QVERIFY(editor->text().startsWith(before));
    QVERIFY(!editor->isCompletionListShown());
    QVERIFY(wb->isVisible());
}

void WorkbenchKeysTest::escapeClosesOnlyTheFindBar()
{
    open();
    m_bench->wb->cxPageControlMaster->setCurrentIndex(2);
    SqlEditor *editor = page<ScriptsPage>(2)->advMemoProcTrig;
    editor->showFindBar(false);
    QVERIFY(editor->findBar()->isVisible());
    // The same key closes the window when the tree gets it, so the find bar must use it up and not
    // pass it on.
    QTest::keyClick(editor->findBar()->edtFind, Qt::Key_Escape);
    QVERIFY(!editor->findBar()->isVisible());
    QVERIFY(m_bench->wb->isVisible());
}

void WorkbenchKeysTest::resultGridKeyboardAndCopy()
{
    open();
    TfrmScriptSQL *wb = m_bench->wb.get();
    wb->cxPageControlMaster->setCurrentIndex(4);
    QueriesPage *queries = page<QueriesPage>(4);
    // RDB$RELATIONS lists the system tables too, which gives enough rows to scroll whatever the
    // fixture holds.
    queries->advMemoConsulta->setText(
        QStringLiteral("SELECT RDB$RELATION_ID, RDB$RELATION_NAME FROM RDB$RELATIONS ORDER BY 1"));
    QSignalSpy ran(queries, &QueriesPage::queryFinished);
    queries->cxbtnConsultaExec->click();
    QVERIFY(ran.wait(kDeadlineMs));
    QTableView *grid = queries->cxgrd1;
    QVERIFY(grid->model()->rowCount() > 20);

    // Tab reaches the grid; the keys move through it.
    QVERIFY(grid->focusPolicy() & Qt::TabFocus);
    grid->setFocus(Qt::TabFocusReason);
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    // A known starting cell: Down and Right from here must land on row 1, column 1.
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));
    QTest::keyClick(grid, Qt::Key_PageDown);
    // The current row was 1, so a row above 2 means a real jump; the scroll bar shows that the
    // view followed.
    QVERIFY(grid->currentIndex().row() > 2);
    QVERIFY(grid->verticalScrollBar()->value() > 0);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->verticalScrollBar()->value(), 0);

    // Shift and the arrows select three rows of both columns; Ctrl+C copies them.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    // Emptied first, so that text from an earlier copy cannot pass for this one.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QString expected;
    // Cells are parted by a tab and each row ends in a line feed, the last one included.
    for (int row = 0; row < 3; ++row)
        expected += grid->model()->index(row, 0).data().toString() + u'\t' +
                    grid->model()->index(row, 1).data().toString() + u'\n';
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void WorkbenchKeysTest::copiedCells_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // column, row
    QTest::addColumn<QString>("text");
    QTest::newRow("one cell") << QList<QPoint>{{0, 0}} << QStringLiteral("a\n");
    // Row 0 is "a" and a null, which gives a, tab, line feed. In row 1 the null comes first, then
    // x"y, which is put in quotes with its own quote doubled.
    QTest::newRow("a block") << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}} << QStringLiteral("a\t\n\t\"x\"\"y\"\n");
    // Selected cells stand in columns 0 and 2. Column 1 has none and is left out, so each row has
    // one tab, and the unselected corners come out empty. A cell that holds a tab is quoted.
    QTest::newRow("gap is empty") << QList<QPoint>{{0, 0}, {2, 1}} << QStringLiteral("a\t\n\t\"tab\there\"\n");
    QTest::newRow("nothing") << QList<QPoint>{} << QString();
}

void WorkbenchKeysTest::copiedCells()
{
    QFETCH(QList<QPoint>, cells);
    // Row 0: "a", a null; row 1: a null, a quote, a tab.
    QStandardItemModel model(2, 3);
    // The model takes ownership of the items. Places without an item have no data and play the
    // nulls.
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("x\"y")));
    model.setItem(1, 2, new QStandardItem(QStringLiteral("tab\there")));
    QTableView view;
    view.setModel(&model);
    for (const QPoint &c : cells)
        view.selectionModel()->select(model.index(c.y(), c.x()), QItemSelectionModel::Select);
    QTEST(SelectedCellsText(view), "text");
}

void WorkbenchKeysTest::fitsSmallScreen()
{
    // The screen of the report (see main): the workbench's 768 pixels do not fit.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Proves that the screen file was really read; on a screen of another size the checks below
    // would mean something else.
    QCOMPARE(area, QRect(0, 0, 1366, 768));
    open();
    TfrmScriptSQL *wb = m_bench->wb.get();
    // The stated size stays 1024 by 768 even though the window itself is maximized.
    QCOMPARE(wb->p_Width(), 1024);
    QCOMPARE(wb->p_Height(), 768);
    QVERIFY(wb->isMaximized());
    // The window system settles the geometry through the event loop, so the check is repeated
    // until it holds.
    QTRY_VERIFY(area.contains(wb->frameGeometry()));
    // A frame inside the screen does not prove that its buttons are, so each one is measured in
    // screen coordinates.
    for (QPushButton *b : {wb->cxbtnOK, wb->cxbtnRefresh, wb->cxbtnNotes})
        QTRY_VERIFY(area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
}

// A 1366x768 screen: the offscreen platform reads its screens from a file.
int main(int argc, char **argv)
{
    // Declared before the application, so the folder with the screen file outlives it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    test::writeBytes(config, R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1366, "height": 768,
                                              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The platform plugin is chosen while QApplication is built, so this must come first. It also
    // replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    WorkbenchKeysTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workbench_keys.moc"
