// The generator, grants and query pages of the workbench, driven by their
// controls against an embedded database made from the fixture schema.

#include "connectionsession.h"
#include "datamodule.h"
#include "fulldisk.h"
#include "dialogs.h"
#include "generatorscript.h"
#include "generatorspage.h"
#include "globals.h"
#include "grantspage.h"
#include "inimanager.h"
#include "pagewidgets.h"
#include "queriespage.h"
#include "querymodel.h"
#include "queryrun.h"
#include "resultgrid.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "statement.h"
#include "templatelist.h"
#include "treepage.h"
#include "wbtest.h"
#include "wbwindow.h"
#include "windowcontext.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QProgressBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace quillet;
using namespace quillet::workbench;

namespace {
using test::kDeadlineMs;

// Texts of the messages said so far, oldest first. The tests that compare the whole list empty
// ui::requests() just before the action; the others look at last() and so need no clearing.
QStringList messages()
{
    return test::Answers::messages();
}

// A field name such as ID can occur under several tables, so the name alone does not identify an
// item. The search goes through the whole tree and accepts the match whose grandparent is the
// table, the levels being table, group, field. Gives nullptr when there is none, which selectField
// turns into a failure.
QTreeWidgetItem *fieldItem(MetaTreeView *tree, const QString &table, const QString &field)
{
    for (QTreeWidgetItem *item : tree->findItems(field, Qt::MatchExactly | Qt::MatchRecursive)) {
        // A match near the root may have no parent or no grandparent, for instance a table that
        // shares its name with the field, so both pointers are tested before the table's text is
        // read.
        QTreeWidgetItem *group = item->parent();
        if (group && group->parent() && group->parent()->text(0) == table)
            return item;
    }
    return nullptr;
}

// The first line the run appended that starts with "Erro:" (messages can
// span several lines).
QString errorLine(SqlEditor *editor)
{
    // The prefix has no space after the colon because the pages differ: the generator page writes
    // "Erro: ", while grantExecute expects a line without that space. An empty result means that
    // no error was written into the editor, and queryLargeResultAndCancel relies on that.
    for (const QString &line : editor->textLines())
        if (line.startsWith(u"Erro:"))
            return line;
    return QString();
}

// Ticks or clears the entry with exactly this text. The QVERIFY2 guards first() against an empty
// list; on failure it marks the test as failed and returns from this helper, not from the test
// that called it.
void check(QListWidget *list, const QString &text, bool on = true)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
} // namespace

// The database and the projects folder live as long as the object, while the session and the
// workbench are new for each test function. What a test writes is therefore still there for the
// later ones, and QtTest runs the slots in the order they are declared. Moving a slot can change
// results: grantCodeViewerAndGeneration expects GERENTE as the sole role, and grantExecute
// afterwards creates R_TESTE.
class TestToolPages : public QObject {
    Q_OBJECT

private slots:
    // Called once, before the first test. init and cleanup are called around each test function,
    // and for queryStatusLines around each row of its table.
    void initTestCase();
    void init();
    void cleanup();

    void generatorForIntegerKeyEndToEnd();
    void generatorMessages();
    void generatorRunFailsAndLimpar();
    void grantCheckBoxRules();
    void grantCodeViewerAndGeneration();
    void grantExecute();
    void queryGridAndUpdate();
    void queryUnavailable();
    void queryLargeResultAndCancel();
    void queryRowsTheFileRefusedOrLost();
    void queryColumnsSizedAndRowCount();
    void queryReadAheadAndReadAll();
    void queryReadAllCancelled();
    void queryPlanAndStatistics();
    void queryExportChoices();
    // QtTest pairs the two by the "_data" suffix: this one fills the table, then queryStatusLines
    // runs once per row. Renaming one without the other breaks the pair.
    void queryStatusLines_data();
    void queryStatusLines();

private:
    bool openWorkbench();
    void closeWorkbench();
    void selectField(const QString &table, const QString &field);
    template <typename T>
    T *get(const char *name) const
    {
        return m_bench->get<T>(name);
    }
    QStringList registerKeys(const QString &table, const QString &field);
    qint64 scalar(const QString &sql);

    test::TestEnv m_env;
    test::Answers m_answers;
    QString m_db;
    // Declared before m_bench because the bench is built on this session. Members are destroyed in
    // reverse order, so the bench goes first even when closeWorkbench was not reached.
    std::unique_ptr<test::Session> m_session;
    std::unique_ptr<test::Bench> m_bench;
    // Borrowed from m_bench, which owns the window. openWorkbench sets it and closeWorkbench
    // clears it, so it must not be kept across a reopening; pages obtained through get() have the
    // same lifetime.
    TfrmScriptSQL *m_wb = nullptr;
};

// ProjectsFolder is a global of the program and must point into the test's own folder before the
// first openWorkbench, which hands it to the bench. The fixture database is made once here; the
// tests connect to the same file in turn.
void TestToolPages::initTestCase()
{
    ProjectsFolder = m_env.file(QStringLiteral("projects"));
    QDir().mkpath(ProjectsFolder);
    m_db = m_env.file(QStringLiteral("tools.fdb"));
    test::createFixtureDatabase(m_db);
}

// The session has to be connected before the workbench opens, since the bench is built on it. A
// QVERIFY that fails here keeps the test function from running on a half-made setup.
void TestToolPages::init()
{
    m_answers.install();
    m_session = std::make_unique<test::Session>();
    QVERIFY(m_session->connectLocal(m_db));
    QVERIFY(openWorkbench());
}

// The order matters: closeWorkbench waits on the worker of m_session, so the session may be
// released only after it.
void TestToolPages::cleanup()
{
    closeWorkbench();
    m_session.reset();
}

// m_wb is set whether or not open() succeeded; the result goes back to the caller, which checks
// it. Tests that reopen call closeWorkbench first, so that the old window is gone and the worker
// idle before the new bench is made.
bool TestToolPages::openWorkbench()
{
    m_bench = std::make_unique<test::Bench>(m_session->session, ProjectsFolder);
    const bool opened = m_bench->open();
    m_wb = m_bench->wb.get();
    return opened;
}

// Destroys the window first and then waits for the worker, not the other way round. With no bench
// there is nothing to close, and m_session is not touched.
void TestToolPages::closeWorkbench()
{
    if (!m_bench)
        return;
    // Jobs still on the worker answer to nobody once the window is gone.
    m_bench.reset();
    m_wb = nullptr;
    // Runs the event loop until the worker's queue is empty. Without the wait, cleanup could
    // release the session, or a test could open the next workbench, while a job of the old window
    // was still running.
    QTRY_COMPARE_WITH_TIMEOUT(m_session->session.worker().pending(), 0, kDeadlineMs);
}

// Chooses a field as a user would: the ancestors are opened and the item becomes the current one,
// which makes the workbench take over table and field. Choosing the item that is current already
// is no change for the tree, so a test that wants the choice handled again goes through another
// field first.
void TestToolPages::selectField(const QString &table, const QString &field)
{
    QTreeWidgetItem *item = fieldItem(m_wb->TreeView, table, field);
    QVERIFY(item);
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    m_wb->TreeView->setCurrentItem(item);
}

QStringList TestToolPages::registerKeys(const QString &table, const QString &field)
{
    TIniManager store(m_bench->ctx.connectionFolder() + u'/', QStringLiteral("Generators"), QStringLiteral(".Generators"));
    QStringList out;
    for (const QString key : {QStringLiteral("Campo"), QStringLiteral("Generator"), QStringLiteral("Procedure"),
                              QStringLiteral("Status")})
        out << store.ReadKey(table, key, field, QStringLiteral("<none>"), ktString)->AsString();
    return out;
}

// Runs one query on the session's worker, where the connection is used, and hands the first column
// of the first row back to the test. The tests use it to ask the server itself, independently of
// what the pages show.
qint64 TestToolPages::scalar(const QString &sql)
{
    ConnectionSession &session = m_session->session;
    return session.worker().call([&session, sql] {
        db::TDMPrinc &dm = *session.dataModule();
        db::SqlStatement st(*dm.UIBTransaction1->DataBase(), *dm.UIBTransaction1);
        st.prepare(sql);
        st.execute();
        // A query without rows gives -1, which the counts compared in these tests cannot be, so a
        // missing row is not mistaken for a zero.
        const qint64 v = st.fetch() ? st.value(0).toLongLong() : -1;
        st.closeCursor();
        // Ends the transaction after the cursor is closed, so that the next call starts a new one
        // and sees what the pages have committed in the meantime.
        dm.UIBTransaction1->Commit();
        return v;
    });
}

// Follows one field through its whole life: generate, run, look at the register, drop, delete the
// entry. Each step needs the state left by the one before, and the last one leaves the register
// empty, which generatorRunFailsAndLimpar counts on.
void TestToolPages::generatorForIntegerKeyEndToEnd()
{
    auto *page = get<GeneratorsPage>("cxTabSheetGenerators");
    QSignalSpy done(page, &GeneratorsPage::generatorFinished);
    selectField(QStringLiteral("CLIENTES"), QStringLiteral("ID"));
    QCOMPARE(m_wb->lblInfoCampo->text(), QStringLiteral("O campo: ID é um inteiro. Ainda não gerado."));

    page->cxbtnGen->click();
    QCOMPARE(page->advMemoGen->textLines(), DefaultGeneratorScript(QStringLiteral("ID")));
    QVERIFY(page->cxbtnExecGen->isEnabled());
    // Made before the click because the reload may have been signalled by the time the end of the
    // run is noticed. The check below therefore accepts a signal already caught and waits only if
    // there is none.
    QSignalSpy reloaded(m_wb, &TfrmScriptSQL::metadataLoaded);
    page->cxbtnExecGen->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblExecGen->text(), QStringLiteral("Executado."));
    QVERIFY(!page->cxbtnExecGen->isEnabled());
    QCOMPARE(m_wb->lblInfoCampo->text(), QStringLiteral("O campo: ID foi gerado"));
    // The tree reloads after the DDL; the field stays chosen and the message stays.
    QVERIFY(!reloaded.isEmpty() || reloaded.wait(kDeadlineMs));
    QCOMPARE(m_wb->FCampo, QStringLiteral("ID"));
    QCOMPARE(m_wb->lblInfoCampo->text(), QStringLiteral("O campo: ID foi gerado"));
    QCOMPARE(registerKeys(QStringLiteral("CLIENTES"), QStringLiteral("ID")),
             (QStringList{"ID", "GenID", "GeraID", "Gerado"}));
    QCOMPARE(m_wb->cxListBoxGenList->count(), 1);
    QCOMPARE(m_wb->cxListBoxGenList->item(0)->text(), QStringLiteral("CLIENTES(ID)"));
    // The label falls back to its idle text by itself some time after the run. "Executado." is
    // therefore checked right after the finished signal, and this change is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(page->lblExecGen->text(), QStringLiteral("Ainda não executado."), 5000);
    // The first number drawn is 1. This proves that the procedure exists on the server and can
    // draw from its generator, beyond the page's word for it.
    QCOMPARE(scalar(QStringLiteral("SELECT ID FROM GERAID")), qint64(1));

    // Not dropped yet: the entry stays.
    m_wb->cxListBoxGenList->setCurrentRow(0);
    // The register still says "Gerado" for this field, so deleting is refused with a message and
    // the list keeps its entry.
    page->actDeleteGenEntry->trigger();
    QCOMPARE(messages().last(), QStringLiteral("Para apagar um registro você deve dropar o campo antes."));
    QCOMPARE(m_wb->cxListBoxGenList->count(), 1);

    // The history shows what ran.
    emit m_wb->cxListBoxGenList->itemClicked(m_wb->cxListBoxGenList->item(0));
    // Seven lines of heading are compared; the script that follows "Código = " is left out of the
    // comparison.
    QCOMPARE(page->advMemoGenHistory->textLines().mid(0, 7),
             (QStringList{"[GeneratorInfo]", "Tabela=CLIENTES", "Campo=ID", "Generator=GenID", "Procedure=GeraID",
                          "Status=Gerado", "Código = "}));

    // Going to NOME and back makes ID a new choice, so the line about the field is built afresh.
    // It changes from the message of the run, "foi gerado", to the description with the registered
    // state, "é um inteiro.Gerado".
    selectField(QStringLiteral("CLIENTES"), QStringLiteral("NOME"));
    selectField(QStringLiteral("CLIENTES"), QStringLiteral("ID"));
    QCOMPARE(m_wb->lblInfoCampo->text(), QStringLiteral("O campo: ID é um inteiro.Gerado"));
    page->cxbtnGenDrop->click();
    QCOMPARE(page->advMemoGen->textLines(), DropGeneratorScript(QStringLiteral("ID")));
    page->cxbtnExecGen->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblExecGen->text(), QStringLiteral("Executado."));
    QCOMPARE(m_wb->lblInfoCampo->text(), QStringLiteral("O generator do campo: ID foi dropado"));
    // last() is the Status key. A drop keeps the entry and marks it "Droped", spelled that way in
    // the store, and this mark is what lets the entry be deleted further down.
    QCOMPARE(registerKeys(QStringLiteral("CLIENTES"), QStringLiteral("ID")).last(), QStringLiteral("Droped"));
    QVERIFY(!m_wb->FDrop);

    // Deleted after the workbench was opened again.
    closeWorkbench();
    QVERIFY(openWorkbench());
    // The old page was destroyed with its window, so the pointer is fetched again. The spy made on
    // the old page is not used from here on.
    page = get<GeneratorsPage>("cxTabSheetGenerators");
    QCOMPARE(m_wb->cxListBoxGenList->count(), 1);
    m_wb->cxListBoxGenList->setCurrentRow(0);
    page->actDeleteGenEntry->trigger();
    QCOMPARE(m_wb->cxListBoxGenList->count(), 0);
    // Opened once more to show that the deletion reached the stored register; an entry removed
    // from the list alone would be back now.
    closeWorkbench();
    QVERIFY(openWorkbench());
    QCOMPARE(m_wb->cxListBoxGenList->count(), 0);
}

// Goes through the refusals, which come back within the click, so nothing is waited for. The steps
// build on each other: the text left in the editor by one case is the input of the next.
void TestToolPages::generatorMessages()
{
    auto *page = get<GeneratorsPage>("cxTabSheetGenerators");
    QSignalSpy done(page, &GeneratorsPage::generatorFinished);
    const QString missing = QStringLiteral("Informações obrigatórias não preenchidas. Não posso executar o script.");
    // The instructions without a tree choice.
    QCOMPARE(page->advMemoGen->textLines(), GeneratorInstructions());
    QVERIFY(!page->cxbtnExecGen->isEnabled());
    // click() does nothing on a disabled button, and the button is disabled while the instructions
    // stand untouched. Appending a blank counts as an edit and enables it without adding any code.
    page->advMemoGen->append(QStringLiteral(" "));
    page->cxbtnExecGen->click();
    QCOMPARE(messages().last(), missing);

    // A template whose "Generator= " stays blank.
    page->cxbtnClear->click();
    page->advCodeListGen->setCurrentRow(1);
    page->actInsertGenTemplate->trigger();
    QStringList lines = page->advMemoGen->textLines();
    // Fills in the other fields of the registration block and leaves "Generator= " as it came, so
    // the blank generator is the one thing the refusal can be about.
    for (QString &l : lines) {
        if (l.startsWith(u"Tabela="))
            l = QStringLiteral("Tabela=CLIENTES");
        else if (l.startsWith(u"Campo="))
            l = QStringLiteral("Campo=ID");
        else if (l.startsWith(u"Procedure="))
            l = QStringLiteral("Procedure= TRG");
    }
    page->advMemoGen->setTextLines(lines);
    // Emptied so that the comparison below can take the whole list and show that the click gave
    // exactly one message.
    ui::requests().clear();
    page->cxbtnExecGen->click();
    QCOMPARE(messages(), QStringList{missing});

    // A tree choice and a registration block disagree.
    selectField(QStringLiteral("CLIENTES"), QStringLiteral("ID"));
    // The block typed above is still in the editor while the tree now has a choice of its own. The
    // run is refused and the choice is reset, which shows in FTable becoming "None".
    page->cxbtnExecGen->click();
    QCOMPARE(messages().last(), QStringLiteral("Inconsistencia no script. Tente novamente agora."));
    QCOMPARE(m_wb->FTable, QStringLiteral("None"));

    // Fields that are no integer, and no table.
    selectField(QStringLiteral("CLIENTES"), QStringLiteral("NOME"));
    page->cxbtnGen->click();
    QCOMPARE(messages().last(), QStringLiteral("O campo: NOME não é um inteiro."));
    // The first top-level item is not a field, so there is no table to work on. The name between
    // the two checked ends of the message is left open.
    m_wb->TreeView->setCurrentItem(m_wb->TreeView->topLevelItem(0));
    page->cxbtnGenDrop->click();
    QVERIFY(messages().last().startsWith(u"Tabela: "));
    QVERIFY(messages().last().endsWith(u" não encontrada."));
    // Matches the three clicks on cxbtnExecGen in this test: the finished signal comes for refused
    // runs too. The clicks on cxbtnGen and cxbtnGenDrop, which end in messages as well, add
    // nothing to it.
    QCOMPARE(done.count(), 3);
}

// Covers a run that the server rejects and the way "Limpar" resets the page. It expects an empty
// register, which holds because generatorForIntegerKeyEndToEnd deletes its entry at the end.
void TestToolPages::generatorRunFailsAndLimpar()
{
    auto *page = get<GeneratorsPage>("cxTabSheetGenerators");
    QSignalSpy done(page, &GeneratorsPage::generatorFinished);
    selectField(QStringLiteral("PEDIDOS"), QStringLiteral("NUMERO"));
    // The instructions are sent as they stand and the server refuses them.
    page->advMemoGen->setTextLines(GeneratorInstructions());
    page->cxbtnExecGen->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblExecGen->text(), QStringLiteral("Ainda não executado. Except"));
    QVERIFY(errorLine(page->advMemoGen).startsWith(u"Erro: "));
    // A failed run must not be registered: the field has no generator on the server, so an entry
    // would be wrong.
    QCOMPARE(m_wb->cxListBoxGenList->count(), 0);

    // "Limpar" after an abandoned "Drop": blank lines, no drop mark.
    page->cxbtnGenDrop->click();
    // The mark is set as soon as the drop script is written, before anything runs. If it outlived
    // "Limpar", the next script would be taken for a drop.
    QVERIFY(m_wb->FDrop);
    page->cxbtnClear->click();
    QVERIFY(!m_wb->FDrop);
    QCOMPARE(page->advMemoGen->textLines(), ClearedGeneratorText());
    QVERIFY(!page->cxbtnExecGen->isEnabled());
    // Blank text again, just enough to enable the button. The run then finds no code and says so
    // at once, without a job to wait for.
    page->advMemoGen->append(QStringLiteral("\n "));
    selectField(QStringLiteral("PEDIDOS"), QStringLiteral("NUMERO"));
    page->cxbtnExecGen->click();
    QCOMPARE(page->lblExecGen->text(), QStringLiteral("Sem código"));
}

// The boxes act on each other through their signals, so the test changes one and looks at the
// rest. The object lists are checked by index, not by name.
void TestToolPages::grantCheckBoxRules()
{
    auto *page = get<GrantsPage>("cxTabSheetGrants");
    QCheckBox *singles[] = {page->cxcheckboxGSel, page->cxcheckboxGUpd, page->cxcheckboxGDel, page->cxcheckboxGIns,
                            page->cxcheckboxGRef};
    for (QCheckBox *b : singles)
        b->setChecked(true);
    QVERIFY(page->cxcheckboxGAll->isChecked());
    // Unchecking one box clears "all", and clearing "all" clears the rest: from five boxes on, one
    // click leads to none on, not to four.
    page->cxcheckboxGSel->setChecked(false);
    QVERIFY(!page->cxcheckboxGAll->isChecked());
    for (QCheckBox *b : singles)
        QVERIFY(!b->isChecked());
    page->cxcheckboxGAll->setChecked(true);
    for (QCheckBox *b : singles)
        QVERIFY(b->isChecked());

    // Exactly one of Grant and Revoke.
    QVERIFY(page->cxcheckboxGGrant->isChecked() && !page->cxcheckboxGRevoke->isChecked());
    page->cxcheckboxGGrant->click();
    QVERIFY(!page->cxcheckboxGGrant->isChecked() && page->cxcheckboxGRevoke->isChecked());
    page->cxcheckboxGRevoke->click();
    QVERIFY(page->cxcheckboxGGrant->isChecked() && !page->cxcheckboxGRevoke->isChecked());
    // Two clicks in a row on the same box: the first hands over to Revoke, the second takes it
    // back. The check after them compares the two states with !=, which holds exactly when one of
    // the two is on.
    page->cxcheckboxGGrant->click();
    page->cxcheckboxGGrant->click();
    QVERIFY(page->cxcheckboxGGrant->isChecked() != page->cxcheckboxGRevoke->isChecked());

    // Object pages: "Roles" control page with "Tabelas", "Execute" with "Procedures".
    QVERIFY(!page->cxPageControlGControls->isTabVisible(2));
    page->cxPageControlGrants->setCurrentIndex(1);
    // Changing to the procedures page sets "Execute" and changing back clears it, so the privilege
    // does not linger for a kind of object it does not apply to.
    QVERIFY(page->cxcheckboxGProcExec->isChecked());
    QVERIFY(!page->cxPageControlGControls->isTabVisible(2));
    page->cxPageControlGrants->setCurrentIndex(0);
    QVERIFY(!page->cxcheckboxGProcExec->isChecked());
    QVERIFY(page->cxPageControlGControls->isTabVisible(2));

    // The role lists mirror each other by position.
    QVERIFY(m_wb->checkListBoxRoles->count() >= 2);
    // Changes are made from both sides, once in each list, since a link in one direction would
    // pass half of this check. Index 1 is why at least two roles are required above.
    m_wb->checkListBoxRoleUm->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(m_wb->checkListBoxRoles->item(1)->checkState(), Qt::Checked);
    m_wb->checkListBoxRoles->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(m_wb->checkListBoxRoleUm->item(1)->checkState(), Qt::Unchecked);

    // The list menu on the active object page.
    page->actSelectAll->trigger();
    for (int i = 0; i < m_wb->checkListBoxTables->count(); ++i)
        QCOMPARE(m_wb->checkListBoxTables->item(i)->checkState(), Qt::Checked);
    // One entry is cleared before the inversion so that both directions are seen: entry 0 goes
    // from off to on and entry 1 from on to off.
    m_wb->checkListBoxTables->item(0)->setCheckState(Qt::Unchecked);
    page->actInvert->trigger();
    QCOMPARE(m_wb->checkListBoxTables->item(0)->checkState(), Qt::Checked);
    QCOMPARE(m_wb->checkListBoxTables->item(1)->checkState(), Qt::Unchecked);
    page->actDeselectAll->trigger();
    QCOMPARE(m_wb->checkListBoxTables->item(0)->checkState(), Qt::Unchecked);
}

void TestToolPages::grantCodeViewerAndGeneration()
{
    auto *page = get<GrantsPage>("cxTabSheetGrants");
    QListWidget *tables = m_wb->checkListBoxTables;
    QListWidgetItem *clientes = tables->findItems(QStringLiteral("CLIENTES"), Qt::MatchExactly).first();
    tables->setCurrentItem(clientes);
    // setCurrentItem makes the entry current but sends no itemClicked, so the signal a mouse click
    // would give is emitted here.
    emit tables->itemClicked(clientes);
    QVERIFY(page->advMemoGCodeInfo->text().contains(u"CREATE TABLE CLIENTES"));
    QStringList fields;
    for (int i = 0; i < page->checkListBoxTabField->count(); ++i)
        fields << page->checkListBoxTabField->item(i)->text();
    QCOMPARE(fields, (QStringList{"ID", "NOME", "PESO", "CODIGO"}));

    // Columns of the highlighted table.
    check(page->checkListBoxTabField, QStringLiteral("NOME"));
    check(page->checkListBoxTabField, QStringLiteral("PESO"));
    page->cxcheckboxGUpd->setChecked(true);
    page->cxcheckboxGToRole->setChecked(true);
    check(m_wb->checkListBoxRoles, QStringLiteral("GERENTE"));
    page->cxbtnGGrant->click();
    // The parts come from four places: the privilege from the Update box, the columns from the
    // ticked fields, the table from the highlighted entry and the receiver from the ticked role.
    // The columns keep the order of the list and are joined without a blank.
    QCOMPARE(page->advMemoGScript->textLines(), QStringList{"GRANT UPDATE(NOME,PESO) ON CLIENTES TO GERENTE;"});
    QVERIFY(page->cxbtnGExec->isEnabled());

    // The users grid lists the server's users (read on the worker when the
    // page opened); the selected row is the user. The embedded engine's
    // security database serves one process at a time, and another test
    // program may hold it for a while: ask again until it answers.
    QElapsedTimer waited;
    waited.start();
    // Each round waits a second with the event loop running and asks again if the grid is still
    // empty. The time is tested between rounds, so the loop can end somewhat after kDeadlineMs;
    // the check below then fails.
    while (page->advColumnGridUsr->rowCount() < 1 && waited.elapsed() < kDeadlineMs) {
        QTest::qWait(1000);
        // Tested again because an answer may have arrived during the wait, and then no second
        // request is needed.
        if (page->advColumnGridUsr->rowCount() < 1)
            page->UsersLoad();
    }
    QVERIFY(page->advColumnGridUsr->rowCount() >= 1);
    QCOMPARE(page->advColumnGridUsr->horizontalHeaderItem(0)->text(), QStringLiteral("Nome de usuário"));

    // Roles: the memo's names.
    page->edtRole->setText(QStringLiteral("R_NOVA"));
    page->cxbtnRoleAdd->click();
    QCOMPARE(page->edtRole->text(), QStringLiteral("R_NOVA"));
    page->cxbtnRoleGenCod->click();
    QCOMPARE(page->advMemoGScript->textLines(), (QStringList{"CREATE ROLE R_NOVA;", "COMMIT WORK;"}));
    // Replaces the names in the memo by the roles of the database. R_NOVA disappears because its
    // CREATE ROLE was written into the script but not executed.
    page->cxbtnRolesGet->click();
    QCOMPARE(page->mmoRole->toPlainText(), QStringLiteral("GERENTE"));

    // A role shows its grants.
    QListWidgetItem *gerente = m_wb->checkListBoxRoleUm->findItems(QStringLiteral("GERENTE"), Qt::MatchExactly).first();
    m_wb->checkListBoxRoleUm->setCurrentItem(gerente);
    emit m_wb->checkListBoxRoleUm->itemClicked(gerente);
    QVERIFY(page->advMemoGCodeInfo->text().contains(u"GERENTE"));
}

// Runs three scripts: one with no code, one that succeeds and one that the server refuses.
// R_TESTE, made by the second, is needed by the third and stays in the database.
void TestToolPages::grantExecute()
{
    auto *page = get<GrantsPage>("cxTabSheetGrants");
    QSignalSpy done(page, &GrantsPage::grantsFinished);
    QSignalSpy loaded(m_wb, &TfrmScriptSQL::metadataLoaded);
    page->advMemoGScript->setTextLines({QStringLiteral(" "), QString()});
    page->cxbtnGExec->click();
    QCOMPARE(page->lblGExec->text(), QStringLiteral("Sem código"));

    page->advMemoGScript->setTextLines(RoleStatements({QStringLiteral("R_TESTE")}, true));
    page->cxbtnGExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblGExec->text(), QStringLiteral("executado"));
    // After a successful run the metadata is read again, and the status then goes back to idle.
    // "executado" has to be checked between the two signals, in this order.
    QVERIFY(loaded.wait(kDeadlineMs));
    QCOMPARE(page->lblGExec->text(), QStringLiteral("Ainda não executado"));
    QVERIFY(!m_wb->checkListBoxRoles->findItems(QStringLiteral("R_TESTE"), Qt::MatchExactly).isEmpty());

    // The role exists by now, so the missing table NADA is what makes the statement fail.
    page->advMemoGScript->setTextLines({QStringLiteral("GRANT SELECT ON NADA TO R_TESTE;")});
    page->cxbtnGExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblGExec->text(), QStringLiteral("Ainda não executado. Except"));
    QVERIFY(!errorLine(page->advMemoGScript).isEmpty());
    // Together with the line above: there is an error line, but it has no blank after the colon,
    // unlike the one on the generator page.
    QVERIFY(!errorLine(page->advMemoGScript).startsWith(u"Erro: "));
}

// Takes one page through a select, two writing statements and an error. The row with ID 900
// remains in the shared table, where later tests meet it.
void TestToolPages::queryGridAndUpdate()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    QSignalSpy done(page, &QueriesPage::queryFinished);
    page->advMemoConsulta->setTextLines({QStringLiteral("SELECT ID, NOME, PESO FROM CLIENTES")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QAbstractItemModel *grid = page->cxgrd1->model();
    QCOMPARE(m_wb->Flista, (QStringList{"ID", "NOME", "PESO"}));
    // The finished signal can come before the grid has taken over the columns, so these are waited
    // for; Flista is filled by then and is compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(grid->columnCount(), 3, kDeadlineMs);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(grid->headerData(c, Qt::Horizontal).toString(), m_wb->Flista.at(c));
    QCOMPARE(page->lblConsultaExec->text(), QStringLiteral("Executado."));
    QVERIFY(page->jvWaitGradient1->isHidden());

    // An UPDATE runs once and says so.
    const qint64 before = scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOME = 'X'"));
    page->advMemoConsulta->setTextLines({QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (900, 'X')")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblConsultaExec->text(), QStringLiteral("Executado. 1 linha(s) afetada(s)."));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOME = 'X'")), before + 1);
    // The row was inserted without a weight, so COALESCE(PESO, 0) + 1 gives 0 + 1 = 1. A second
    // execution would give 2, which is what the check on the stored value would notice. The
    // statement also spans two editor lines, so it must be sent as one.
    page->advMemoConsulta->setTextLines(
        {QStringLiteral("UPDATE CLIENTES SET PESO = COALESCE(PESO, 0) + 1"), QStringLiteral("WHERE ID = 900")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->lblConsultaExec->text(), QStringLiteral("Executado. 1 linha(s) afetada(s)."));
    QCOMPARE(scalar(QStringLiteral("SELECT CAST(PESO AS INTEGER) FROM CLIENTES WHERE ID = 900")), qint64(1));

    // A good run, then a failing one: the grid empties.
    page->advMemoConsulta->setTextLines({QStringLiteral("SELECT ID FROM CLIENTES")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    // The rows have to be seen first; otherwise the empty grid after the failing statement would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(page->cxgrd1->model()->rowCount() >= 1, kDeadlineMs);
    page->advMemoConsulta->setTextLines({QStringLiteral("SELECT NADA FROM CLIENTES")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QCOMPARE(page->cxgrd1->model()->rowCount(), 0);
    QCOMPARE(page->cxgrd1->model()->columnCount(), 0);
    // The error is said in the status; the user's SQL is left as it was.
    QVERIFY2(page->lblConsultaExec->text().startsWith(QStringLiteral("Erro: ")) &&
                 page->lblConsultaExec->text().contains(QStringLiteral("NADA")),
             qPrintable(page->lblConsultaExec->text()));
    QCOMPARE(page->advMemoConsulta->textLines(), QStringList{QStringLiteral("SELECT NADA FROM CLIENTES")});
}

void TestToolPages::queryUnavailable()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    // A workbench on a session whose query connection never opened.
    auto *other = new ConnectionSession(m_wb);
    // The same surroundings as the real workbench, with the session alone exchanged. The other
    // session is a child of m_wb and so outlives the second window, which is released at the end
    // of this test.
    WindowContext ctx = m_bench->ctx;
    ctx.session = other;
    std::unique_ptr<TfrmScriptSQL> wb(createWorkbench(ctx));
    page = wb->findChild<QueriesPage *>(QStringLiteral("cxTabSheetConsultas"));
    QVERIFY(page);
    page->advMemoConsulta->setTextLines({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    ui::requests().clear();
    // The two clicks need no wait between them: the refusal comes at once and leaves the button
    // usable. The message carries two lines and the status shows the first of them.
    page->cxbtnConsultaExec->click();
    page->cxbtnConsultaExec->click();
    // Said twice, in the status and a message; the editor keeps the SQL alone.
    QCOMPARE(page->advMemoConsulta->textLines(), QStringList{QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    QCOMPARE(page->lblConsultaExec->text(), QStringLiteral("Erro: Consulta não disponível"));
    const QString said = QStringLiteral("Erro: Consulta não disponível\nErro: Conexão de consulta não estabelecida.");
    QCOMPARE(messages(), (QStringList{said, said}));
    wb.reset();
}

// The joins have no conditions, so the row count grows with the power of the number of tables:
// with 50 tables, four of them would give 50 x 50 x 50 x 50 = 6,250,000 rows. Reading everything
// in one go would show clearly.
void TestToolPages::queryLargeResultAndCancel()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    QSignalSpy done(page, &QueriesPage::queryFinished);
    page->advMemoConsulta->setTextLines(
        {QStringLiteral("SELECT A.RDB$RELATION_ID, B.RDB$RELATION_ID FROM RDB$RELATIONS A, RDB$RELATIONS B, "
                        "RDB$RELATIONS C, RDB$RELATIONS D")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    QAbstractItemModel *grid = page->cxgrd1->model();
    QTRY_VERIFY_WITH_TIMEOUT(grid->rowCount() > 0, kDeadlineMs);
    const int first = grid->rowCount();
    // Only what the grid asks for is read.
    QVERIFY2(first <= 4096, qPrintable(QString::number(first)));
    // Scrolling to the end makes the view ask for more. The count must grow, but the upper bound
    // below shows that one such request does not read the whole result.
    page->cxgrd1->verticalScrollBar()->setValue(page->cxgrd1->verticalScrollBar()->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(grid->rowCount() > first, 10000);
    QVERIFY(grid->rowCount() < 100000);

    // A statement that takes long: "Cancelar" stops it.
    page->advMemoConsulta->setTextLines(
        {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS A, RDB$RELATIONS B, RDB$RELATIONS C, "
                        "RDB$RELATIONS D, RDB$RELATIONS E")});
    page->cxbtnConsultaExec->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->jvWaitGradient1->isHidden(), 5000);
    QVERIFY(page->running());
    QVERIFY(page->cxbtnConsultaCancel->isEnabled());
    // While it waits the button tells for how long.
    QTRY_VERIFY_WITH_TIMEOUT(page->cxbtnConsultaCancel->text().startsWith(QStringLiteral("Cancelar (")) &&
                                 page->cxbtnConsultaCancel->text().endsWith(QStringLiteral(" s)")),
                             5000);
    page->cxbtnConsultaCancel->click();
    QVERIFY(done.wait(kDeadlineMs));
    QVERIFY(page->lblConsultaExec->text().startsWith(QStringLiteral("Erro: ")));
    // The cancellation is reported in the status; the editor with the user's SQL gets no error
    // line.
    QVERIFY(errorLine(page->advMemoConsulta).isEmpty());
    QVERIFY(page->jvWaitGradient1->isHidden());
    QCOMPARE(page->cxbtnConsultaCancel->text(), QStringLiteral("Cancelar"));
    QVERIFY(!page->cxbtnConsultaCancel->isEnabled());
}

// Covers the two ways the temporary file can fail: its contents vanish after the rows were
// written, or it cannot take more. The first loses rows and must end the reading; in the second
// the rows stay complete.
void TestToolPages::queryRowsTheFileRefusedOrLost()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    db::QueryResultModel *source = m_session->session.dataModule()->dsConsulta;
    source->rowStore().setMemoryBudget(16 * 1024); // rows beyond it go to the temporary file
    QAbstractItemModel *grid = page->cxgrd1->model();
    QSignalSpy done(page, &QueriesPage::queryFinished);
    // R counts from 1 to 60 and is joined with itself, so ID runs from 1 to 60 x 60 = 3600: A.N =
    // 2 and B.N = 5 give 60 + 5 = 65 and the text "linha 65". Since the text follows from the row
    // number, a wrong or lost row can be recognised.
    const auto run = [&] {
        page->advMemoConsulta->setTextLines(
            {QStringLiteral("WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                            "SELECT N + 1 FROM R WHERE N < 60) "
                            "SELECT (A.N - 1) * 60 + B.N AS ID, 'linha ' || ((A.N - 1) * 60 + B.N) AS TXT "
                            "FROM R A CROSS JOIN R B ORDER BY 1")});
        page->cxbtnConsultaExec->click();
        return done.wait(kDeadlineMs) && QTest::qWaitFor([&] { return grid->rowCount() > 0; }, kDeadlineMs);
    };
    // Reads on until `until` holds or the result ends.
    const auto readOn = [&](auto until) {
        // fetchMore starts a fetch that ends later, so the loop lets events run until fetching()
        // is over before it looks again. It gives false if a fetch takes too long. Reading through
        // the source leaves the view's position alone.
        while (!until() && source->canFetchMore(QModelIndex())) {
            source->fetchMore(QModelIndex());
            if (!QTest::qWaitFor([&] { return !source->fetching(); }, kDeadlineMs))
                return false;
        }
        return true;
    };
    // Rows count from 0 and the texts from 1: row 0 must show "linha 1", row 299 "linha 300".
    const auto rowShown = [&](int row) {
        return grid->index(row, 1).data().toString() == QStringLiteral("linha %1").arg(row + 1);
    };

    // Rows the file no longer holds show no values, never "<null>", and the
    // reading stops there with the error.
    {
        const test::TempFolder temp(m_env.path());
        QVERIFY(run());
        // With two blocks written out, the row looked at below lies in the file and no longer in
        // memory.
        QVERIFY(readOn([&] { return source->rowStore().spilledBlocks() >= 2; }));
        // Rows must still be outstanding here. Otherwise the later check that nothing more can be
        // fetched would hold simply because the result had ended.
        QVERIFY(source->canFetchMore(QModelIndex()));
        const int rows = grid->rowCount();
        QVERIFY(QFile::resize(source->rowStore().fileName(), 0));
        const int lost = 300; // in the second block, which no view has asked for
        // Reading the cell is what discovers the loss. An invalid QVariant is expected for display
        // and editing alike, so that a lost value cannot pass for a NULL of the database.
        QCOMPARE(grid->index(lost, 1).data(), QVariant());
        QCOMPARE(grid->index(lost, 0).data(Qt::EditRole), QVariant());
        QTRY_VERIFY_WITH_TIMEOUT(
            page->lblConsultaExec->text().startsWith(
                u"Erro: a leitura das linhas parou (Linhas do resultado não puderam ser relidas"),
            kDeadlineMs);
        // The reading has ended for good, yet the row count stays as it was: rows already
        // announced to the view are not withdrawn.
        QVERIFY(!source->canFetchMore(QModelIndex()));
        QCOMPARE(grid->rowCount(), rows);
        QVERIFY(rowShown(rows - 1)); // still in memory
    }

    // The file fills up: every row stays in memory, and the page says so.
    test::FullDisk disk(m_env.path(), 16 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    const test::TempFolder temp(disk.path());
    QVERIFY(run());
    QVERIFY(page->lblConsultaMemoria->isHidden());
    // A condition that does not come true makes readOn go on to the end of the result.
    QVERIFY(readOn([] { return false; }));
    QCOMPARE(grid->rowCount(), 3600);
    // Some blocks did reach the file before it was full, so the comparison of the 3600 rows below
    // covers rows read back from the file as well as rows kept in memory.
    QVERIFY(source->rowStore().spilledBlocks() > 0);
    QVERIFY(!page->lblConsultaMemoria->isHidden());
    QVERIFY2(page->lblConsultaMemoria->text().startsWith(u"Resultado mantido em memória") &&
                 page->lblConsultaMemoria->text().contains(u"No space left on device"),
             qPrintable(page->lblConsultaMemoria->text()));
    for (int row = 0; row < 3600; ++row)
        QVERIFY2(rowShown(row), qPrintable(grid->index(row, 1).data().toString()));
}

namespace {

// Runs sql on the query page until its first rows are shown.
bool runQuery(QueriesPage *page, const QString &sql)
{
    // The spy is connected before the click so that a quick answer is not missed. Use this for
    // statements that return rows: an INSERT, or a select with an empty result, would wait for
    // rows until the deadline and give false.
    QSignalSpy done(page, &QueriesPage::queryFinished);
    page->advMemoConsulta->setTextLines({sql});
    page->cxbtnConsultaExec->click();
    return done.wait(kDeadlineMs) &&
           QTest::qWaitFor([page] { return page->cxgrd1->model()->rowCount() > 0; }, kDeadlineMs);
}

// 10,000 rows, numbered from 1.
const QString kTenThousand = QStringLiteral(
    "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 100) "
    "SELECT (A.N - 1) * 100 + B.N AS ID FROM R A CROSS JOIN R B ORDER BY 1");

} // namespace

void TestToolPages::queryColumnsSizedAndRowCount()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    QVERIFY(runQuery(page, QStringLiteral("SELECT 1 AS IDENTIFICADOR_LONGO, CAST(RPAD('x', 300, 'x') AS "
                                          "VARCHAR(300)) AS LONGO, 'a' AS C FROM RDB$DATABASE")));
    ResultGrid *grid = page->cxgrd1;
    // The header's text fits; a long text stops at the limit.
    QVERIFY(grid->columnWidth(0) > grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                                       QStringLiteral("IDENTIFICADOR_LONGO")));
    // The text of 300 characters would need more room than allowed, so this column ends exactly at
    // the limit, while the short third column stays narrower than the first: the widths are found
    // column by column.
    QCOMPARE(grid->columnWidth(1), grid->maxColumnWidth());
    QVERIFY(grid->columnWidth(2) < grid->columnWidth(0));
    QCOMPARE(page->lblConsultaLinhas->text(), QStringLiteral("1 linha lida"));
    // The single row was the whole result, so there is nothing left to read and the button is off.
    QVERIFY(!page->cxbtnConsultaLerTodas->isEnabled());
}

void TestToolPages::queryReadAheadAndReadAll()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    db::QueryResultModel *source = m_session->session.dataModule()->dsConsulta;
    QAbstractItemModel *grid = page->cxgrd1->model();
    QSignalSpy readAll(page, &QueriesPage::readAllFinished);
    QVERIFY(runQuery(page, kTenThousand));
    const int first = grid->rowCount();
    // Leaves room for the doubling checked below: with fewer than 5000 rows held, twice as many
    // still fit into the 10,000 of the result.
    QVERIFY(first < 5000);
    QCOMPARE(page->lblConsultaLinhas->text(), QStringLiteral("%1 linhas lidas, há mais").arg(first));
    QVERIFY(page->cxbtnConsultaLerTodas->isEnabled());

    // The slider dragged to the end, back and to the end again while rows
    // are read: one fetch, as many rows as were held.
    QSignalSpy fetched(source, &db::QueryResultModel::chunkFetched);
    QScrollBar *bar = page->cxgrd1->verticalScrollBar();
    // Marks the slider as held by the mouse, so that the changes of value that follow count as
    // dragging.
    bar->setSliderDown(true);
    bar->setValue(bar->maximum());
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    QVERIFY(fetched.wait(kDeadlineMs));
    bar->setSliderDown(false);
    // Reaching the end twice must not queue a second fetch. The number of rows doubles with the
    // one fetch: 256 rows held would become 512.
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(grid->rowCount(), 2 * first);

    // "Ler todas": the rest, then the last row.
    page->cxbtnConsultaLerTodas->click();
    // Reading the rest counts as running from the click on, which is what makes "Cancelar" apply
    // to it.
    QVERIFY(page->running());
    QVERIFY(readAll.wait(kDeadlineMs));
    QCOMPARE(readAll.last().at(0).toBool(), true);
    QCOMPARE(grid->rowCount(), 10000);
    QCOMPARE(page->lblConsultaLinhas->text(), QStringLiteral("10.000 linhas lidas"));
    // Rows are numbered from 0, so the last of 10,000 is 9999, and its ID is 10000.
    QCOMPARE(page->cxgrd1->currentIndex().row(), 9999);
    QCOMPARE(page->cxgrd1->currentIndex().data().toString(), QStringLiteral("10000"));
    QVERIFY(!page->running());
    QVERIFY(!page->cxbtnConsultaLerTodas->isEnabled());

    // Ctrl+End in the grid does the same.
    QVERIFY(runQuery(page, kTenThousand));
    // The query was run again so that rows are outstanding; on the result read to its end above,
    // the key would have had nothing to fetch.
    QTest::keyClick(page->cxgrd1, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(readAll.wait(kDeadlineMs));
    QCOMPARE(grid->rowCount(), 10000);
    QCOMPARE(page->cxgrd1->currentIndex().row(), 9999);
}

// Cancelling stops the reading but not the query: the rows read so far stay and the cursor remains
// usable. The signal's argument tells the two endings apart, false here and true in
// queryReadAheadAndReadAll.
void TestToolPages::queryReadAllCancelled()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    QAbstractItemModel *grid = page->cxgrd1->model();
    QSignalSpy readAll(page, &QueriesPage::readAllFinished);
    // Millions of rows.
    QVERIFY(runQuery(page, QStringLiteral("SELECT A.RDB$RELATION_ID FROM RDB$RELATIONS A, RDB$RELATIONS B, "
                                          "RDB$RELATIONS C, RDB$RELATIONS D")));
    const int first = grid->rowCount();
    page->cxbtnConsultaLerTodas->click();
    // Rows arrive and the count follows while the window goes on.
    QTRY_VERIFY_WITH_TIMEOUT(grid->rowCount() > first, kDeadlineMs);
    QVERIFY(page->lblConsultaLinhas->text().endsWith(QStringLiteral(" linhas lidas, há mais")));
    QVERIFY(page->cxbtnConsultaCancel->isEnabled());
    QVERIFY(!page->cxbtnConsultaLerTodas->isEnabled());
    page->cxbtnConsultaCancel->click();
    QVERIFY(readAll.wait(kDeadlineMs));
    QCOMPARE(readAll.last().at(0).toBool(), false);
    // Taken after the finished signal, since rows could still arrive between the click on
    // "Cancelar" and the actual end.
    const int kept = grid->rowCount();
    QVERIFY(kept > first);
    QVERIFY(!page->running());
    QCOMPARE(page->cxbtnConsultaCancel->text(), QStringLiteral("Cancelar"));
    // The result stays open: reading goes on from there.
    QVERIFY(page->cxbtnConsultaLerTodas->isEnabled());
    QCOMPARE(page->lblConsultaLinhas->text(),
             ui::displayLocale().toString(kept) + QStringLiteral(" linhas lidas, há mais"));
    page->cxgrd1->model()->fetchMore(QModelIndex());
    QTRY_VERIFY_WITH_TIMEOUT(grid->rowCount() > kept, kDeadlineMs);
}


// Checks three things in turn: the plan of a statement that is not executed, the plan by keyboard,
// and the counters after real runs. The warnings list belongs to the plan, the statistics to the
// run.
void TestToolPages::queryPlanAndStatistics()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    QCOMPARE(page->actConsultaPlano->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QSignalSpy planned(page, &QueriesPage::planFinished);
    // "Plano" prepares the UPDATE and shows its plan; nothing runs.
    page->advMemoConsulta->setTextLines({QStringLiteral("UPDATE CLIENTES SET PESO = 777")});
    page->cxbtnConsultaPlano->click();
    QVERIFY(planned.wait(kDeadlineMs));
    QCOMPARE(planned.last().at(0).toBool(), true);
    QCOMPARE(page->mmConsultaPlano->toPlainText(), QStringLiteral("PLAN (CLIENTES NATURAL)"));
    QTreeWidget *tree = page->tvConsultaPlano;
    QVERIFY(tree->topLevelItemCount() >= 1);
    // Column 1 of the plan tree holds the table, column 0 the kind of access and column 2 the
    // index, so the searches here name the column they mean.
    const QList<QTreeWidgetItem *> scans = tree->findItems(QStringLiteral("CLIENTES"), Qt::MatchExactly | Qt::MatchRecursive, 1);
    QCOMPARE(scans.size(), 1);
    QVERIFY(scans[0]->text(0).contains(QStringLiteral("Full Scan")));
    QCOMPARE(page->lstConsultaAvisos->count(), 1);
    QVERIFY(page->lstConsultaAvisos->item(0)->text().contains(QStringLiteral("CLIENTES")));
    // Asked of the server: had the UPDATE been executed, rows with the weight 777 would be found.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE PESO = 777")), qint64(0));
    // Counted, the small table is no longer worth a warning.
    page->chkConsultaContar->setChecked(true);
    page->cxbtnConsultaPlano->click();
    QVERIFY(planned.wait(kDeadlineMs));
    QCOMPARE(page->lstConsultaAvisos->count(), 0);
    page->chkConsultaContar->setChecked(false);

    // Ctrl+L in the editor: a key lookup names its index.
    page->advMemoConsulta->setTextLines({QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = 1")});
    m_wb->cxPageControlMaster->setCurrentWidget(page);
    // The shortcut is sent as a key press to the editor, so its page has to be the current one and
    // the editor has to have the focus. The text compared afterwards shows that the editor did not
    // act on the key itself.
    page->advMemoConsulta->setFocus();
    QTest::keyClick(page->advMemoConsulta, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(planned.wait(kDeadlineMs));
    QCOMPARE(page->advMemoConsulta->text(), QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = 1"));
    QVERIFY(!tree->findItems(QStringLiteral("PK_CLIENTES"), Qt::MatchExactly | Qt::MatchRecursive, 2).isEmpty());
    QCOMPARE(page->lstConsultaAvisos->count(), 0);

    // After a run, "Estatísticas" holds what it read, the grid's fetches included.
    const qint64 rows = scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENTES"));
    QSignalSpy done(page, &QueriesPage::queryFinished);
    page->advMemoConsulta->setTextLines({QStringLiteral("SELECT * FROM CLIENTES")});
    page->cxbtnConsultaExec->click();
    QVERIFY(done.wait(kDeadlineMs));
    const QList<QTreeWidgetItem *> read =
        page->tvConsultaEstatisticas->findItems(QStringLiteral("CLIENTES"), Qt::MatchExactly, 0);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0]->text(2), ui::displayLocale().toString(rows));
    QVERIFY(page->lblConsultaEstatisticas->text().contains(
        QStringLiteral("Linhas lidas: %1").arg(ui::displayLocale().toString(rows))));
    // The catalogue reads that find the result's table and key are not the query's.
    for (int i = 0; i < page->tvConsultaEstatisticas->topLevelItemCount(); ++i)
        QVERIFY2(!page->tvConsultaEstatisticas->topLevelItem(i)->text(0).startsWith(QStringLiteral("RDB$")),
                 qPrintable(page->tvConsultaEstatisticas->topLevelItem(i)->text(0)));

    // A result read in chunks takes no reading of the counters between them
    // unless the panel is shown: shown, it holds what the grid has read.
    page->pgcConsultaInfo->setCurrentIndex(1);
    // Being visible, and not merely selected, is the condition under which the counters are read
    // between chunks, so it is made sure of before the query starts.
    QVERIFY(page->tvConsultaEstatisticas->isVisible());
    QVERIFY(runQuery(page, QStringLiteral("SELECT A.RDB$RELATION_ID FROM RDB$RELATIONS A, RDB$RELATIONS B")));
    const int held = page->cxgrd1->model()->rowCount();
    // The result must not be finished; otherwise the statistics could come from its end and not
    // from the reading in between.
    QVERIFY(m_session->session.dataModule()->dsConsulta->hasMore());
    QTRY_VERIFY_WITH_TIMEOUT(page->lblConsultaEstatisticas->text().contains(
                                 QStringLiteral("Linhas lidas: %1").arg(ui::displayLocale().toString(held))),
                             kDeadlineMs);
    // The table occurs twice in the query but has one line in the statistics: the counters are
    // kept by table, not by alias.
    QCOMPARE(page->tvConsultaEstatisticas->findItems(QStringLiteral("RDB$RELATIONS"), Qt::MatchExactly, 0).size(), 1);
}

// The grid's exports besides CSV: JSON, and INSERT statements into the table
// asked for (the query's own offered); a write that fails keeps the old file.
void TestToolPages::queryExportChoices()
{
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    QSignalSpy done(page, &QueriesPage::queryFinished);
    // The names contain an apostrophe, doubled here for SQL, to test how each format writes it.
    // The rows stay in the shared table, and the queries below pick them out by ID.
    for (const char *values : {"701, 'cliente ''701', -0.25", "702, 'cliente ''702', -0.5"}) {
        page->advMemoConsulta->setTextLines(
            {QStringLiteral("INSERT INTO CLIENTES (ID, NOME, PESO) VALUES (%1)").arg(QLatin1String(values))});
        page->cxbtnConsultaExec->click();
        QVERIFY(done.wait(kDeadlineMs));
    }
    // The last statement was an INSERT, so there is no result to export.
    QVERIFY(!page->actExportJson->isEnabled());
    QVERIFY(runQuery(page, QStringLiteral("SELECT ID, NOME, PESO FROM CLIENTES WHERE ID IN (701, 702) ORDER BY ID")));
    QVERIFY(page->actExportJson->isEnabled() && page->actExportInsert->isEnabled());
    QSignalSpy exported(page, &QueriesPage::exportFinished);

    const QString json = m_env.file(QStringLiteral("clientes.json"));
    // The prepared answer to the dialog that asks for the file; the entries are used up in the
    // order in which the dialogs come.
    m_answers.choices = {json};
    page->actExportJson->trigger();
    QVERIFY(exported.wait(kDeadlineMs));
    QCOMPARE(exported.last().at(0).toBool(), true);
    // JSON leaves the apostrophe single, while the INSERT export further down doubles it again.
    // The weight entered as -0.5 is written as -0.50, with the two decimals of the column.
    QCOMPARE(test::readBytes(json), QByteArray("[\n{\"ID\":701,\"NOME\":\"cliente '701\",\"PESO\":-0.25},\n"
                                               "{\"ID\":702,\"NOME\":\"cliente '702\",\"PESO\":-0.50}\n]\n"));

    const QString sql = m_env.file(QStringLiteral("clientes.sql"));
    ui::requests().clear();
    // Two dialogs this time, first the table and then the file. The name is answered in quotation
    // marks and still appears plain in the statements, as CLIENTES needs none.
    m_answers.choices = {QStringLiteral("\"CLIENTES\""), sql};
    page->actExportInsert->trigger();
    QVERIFY(exported.wait(kDeadlineMs));
    QCOMPARE(exported.last().at(0).toBool(), true);
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(ui::requests().at(0).kind, ui::DialogKind::Text);
    QCOMPARE(ui::requests().at(0).value, QStringLiteral("CLIENTES"));
    QCOMPARE(ui::requests().at(1).title, QStringLiteral("Exportar Instruções INSERT"));
    QCOMPARE(test::readBytes(sql), QByteArray("INSERT INTO CLIENTES (ID, NOME, PESO) VALUES (701, 'cliente ''701', -0.25);\n"
                                              "INSERT INTO CLIENTES (ID, NOME, PESO) VALUES (702, 'cliente ''702', -0.50);\n"));

    // "Cancelar" stops an export of a million rows; no file is left behind.
    const QString cancelled = m_env.file(QStringLiteral("cancelled.json"));
    // Three times 1 to 100 give 100 x 100 x 100 = 1,000,000 rows. The export is still under way
    // when "Cancelar" comes.
    QVERIFY(runQuery(page, QStringLiteral("WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                                          "SELECT N + 1 FROM R WHERE N < 100) "
                                          "SELECT A.N * 10000 + B.N * 100 + C.N AS ID, 'linha' AS T "
                                          "FROM R A CROSS JOIN R B CROSS JOIN R C")));
    m_answers.choices = {cancelled};
    page->actExportJson->trigger();
    QVERIFY(page->running());
    // Lets events run for a moment so that the cancellation meets an export that has begun.
    QTest::qWait(50);
    page->cxbtnConsultaCancel->click();
    QVERIFY(exported.wait(kDeadlineMs));
    QCOMPARE(exported.last().at(0).toBool(), false);
    QVERIFY(!page->running());
    QVERIFY(!QFile::exists(cancelled));
    QVERIFY(!QFile::exists(cancelled + QStringLiteral(".part")));

    // A disk that fills up half-way: the old file stays, and the page says why.
    test::FullDisk disk(m_env.path(), 64 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    const QString full = QDir(disk.path()).filePath(QStringLiteral("big.json"));
    // The earlier file with its three bytes is the thing to be protected: it must read "old"
    // afterwards, and the unfinished ".part" beside it must be gone.
    test::writeBytes(full, "old");
    QVERIFY(runQuery(page, kTenThousand));
    m_answers.choices = {full};
    page->actExportJson->trigger();
    QVERIFY(exported.wait(kDeadlineMs));
    QCOMPARE(exported.last().at(0).toBool(), false);
    QVERIFY2(page->lblConsultaExec->text().contains(u"No space left on device"), qPrintable(page->lblConsultaExec->text()));
    QCOMPARE(test::readBytes(full), QByteArray("old"));
    QVERIFY(!QFile::exists(full + QStringLiteral(".part")));
}

// Each action's status replaces the last one's, every placeholder filled.
void TestToolPages::queryStatusLines_data()
{
    // A step is a word, or a word and a statement after a colon; queryStatusLines carries them out
    // in order. The status is what must stand at the end, so most rows put one action after
    // another to see the older text replaced.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statistics"); // how they begin; empty: not looked at
    // Two rows with the key in column 0 and the weight in column 1. The steps "null" and "change"
    // write into the first row at those positions, so the order of the columns matters.
    const QString select = QStringLiteral("run:SELECT FIRST 2 ID, PESO FROM CLIENTES ORDER BY ID");
    const QString plan = QStringLiteral("plan:SELECT ID FROM CLIENTES");
    QTest::newRow("a plan, then a run") << QStringList{plan, select} << "Executado." << "Tempo: ";
    QTest::newRow("a run, then a plan") << QStringList{select, plan} << "Plano preparado, nada executado." << "";
    // No row has the ID -1, so the update changes nothing. What counts is that its line about
    // affected rows gives way to the plain status of the select.
    QTest::newRow("an update, then a select")
        << QStringList{"run:UPDATE CLIENTES SET PESO = PESO WHERE ID = -1", select} << "Executado." << "";
    QTest::newRow("a failed apply, then a run") << QStringList{select, "null", "apply", select} << "Executado." << "";
    QTest::newRow("applied") << QStringList{select, "change", "apply"} << "Alterações aplicadas: 1." << "";
    QTest::newRow("an export, then a run") << QStringList{select, "export", select} << "Executado." << "";
    // A status ending in an opening parenthesis is compared as a beginning, because the server's
    // text follows it. The statistics must be back at their idle text, not show those of the
    // earlier run.
    QTest::newRow("a run, then a failed one")
        << QStringList{select, "run:SELECT NADA FROM CLIENTES"} << "Erro: a consulta falhou (" << "Ainda não executado";
    // The server's words after what failed, in parentheses (how they begin here).
    QTest::newRow("a failed plan") << QStringList{select, "plan:SELECT NADA FROM CLIENTES"}
                                   << "Erro: o plano não foi preparado (" << "";
    QTest::newRow("all rows read") << QStringList{plan, QStringLiteral("run:") + kTenThousand, "readall"}
                                   << "Executado." << "";
}

// Each row starts with a new session and workbench from init. The spies are made inside the steps,
// so a signal from an earlier step cannot satisfy a later wait.
void TestToolPages::queryStatusLines()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, status);
    QFETCH(QString, statistics);
    auto *page = get<QueriesPage>("cxTabSheetConsultas");
    auto *grid = page->gridModel();
    // Matches a percent sign followed by a digit, such as "%1", which is what a QString::arg
    // pattern shows when a value was not filled in.
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (const QString &step : steps) {
        if (step.startsWith(u"run:")) {
            QSignalSpy done(page, &QueriesPage::queryFinished);
            page->advMemoConsulta->setTextLines({step.mid(4)});
            page->cxbtnConsultaExec->click();
            QVERIFY(done.wait(kDeadlineMs));
        } else if (step.startsWith(u"plan:")) {
            QSignalSpy done(page, &QueriesPage::planFinished);
            page->advMemoConsulta->setTextLines({step.mid(5)});
            page->cxbtnConsultaPlano->click();
            QVERIFY(done.wait(kDeadlineMs));
        } else if (step == u"null" || step == u"change") {
            // NULL in the key cannot be written; a weight can.
            QVERIFY(step == u"null" ? grid->setData(grid->index(0, 0), QVariant())
                                    : grid->setData(grid->index(0, 1), QStringLiteral("3.25")));
        } else if (step == u"apply") {
            // A successful apply runs the query again, so both signals are watched from before the
            // call. Without waiting for the second one, the next step or the final check could
            // meet a query that is still running.
            QSignalSpy applied(page, &QueriesPage::changesApplied);
            QSignalSpy rerun(page, &QueriesPage::queryFinished);
            page->applyChanges();
            QVERIFY(applied.wait(kDeadlineMs));
            // After a refused apply the pending NULL is still in the grid; it is discarded so that
            // the following run starts without open changes.
            if (applied.first().at(0).toBool())
                QVERIFY(rerun.wait(kDeadlineMs));
            else
                grid->discardChanges();
        } else if (step == u"export") {
            QSignalSpy exported(page, &QueriesPage::exportFinished);
            m_answers.choices = {m_env.file(QStringLiteral("status.csv"))};
            page->actExportCsv->trigger();
            QVERIFY(exported.wait(kDeadlineMs));
        } else if (step == u"readall") {
            QSignalSpy read(page, &QueriesPage::readAllFinished);
            page->cxbtnConsultaLerTodas->click();
            QVERIFY(read.wait(kDeadlineMs));
        }
        // Looks at the labels of the whole page after each step, not just at the status line, so a
        // pattern left open is reported together with the step that caused it.
        for (QLabel *label : page->findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(placeholder), qPrintable(step + QStringLiteral(": ") + label->text()));
    }
    if (status.endsWith(u'('))
        QVERIFY2(page->lblConsultaExec->text().startsWith(status), qPrintable(page->lblConsultaExec->text()));
    else
        QCOMPARE(page->lblConsultaExec->text(), status);
    if (!statistics.isEmpty())
        QVERIFY2(page->lblConsultaEstatisticas->text().startsWith(statistics), qPrintable(page->lblConsultaEstatisticas->text()));
}

// Supplies main() with the application object the widgets need. The include after it brings in the
// generated meta-object code, required because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestToolPages)
#include "tst_toolpages.moc"
