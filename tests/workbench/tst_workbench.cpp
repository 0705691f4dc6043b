// The workbench window driven by its controls on an embedded database made
// from the fixture schema: controls, tree, selection, tool panel, drag from
// the tree, script page with its register, markers, code blocks and a long
// script cancelled half way.

#include "accessibilitycheck.h"
#include "codeblockswindow.h"
#include "codepage.h"
#include "datamodule.h"
#include "frametop.h"
#include "fulldisk.h"
#include "meta.h"
#include "scriptspage.h"
#include "sqleditor.h"
#include "statement.h"
#include "templatelist.h"
#include "textfile.h"
#include "treepage.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

using namespace quillet;
using namespace quillet::test;
using workbench::ScriptsPage;
using workbench::TemplateList;

namespace {

// Walks down from `from`, matching one element of the path per level against the exact text of
// column 0. An empty path gives back `from` itself, which the "top node" row of selection_data
// relies on. A level that isn't found ends the walk with nullptr, so callers check the result
// before using it.
QTreeWidgetItem *findItem(QTreeWidgetItem *from, const QStringList &path)
{
    QTreeWidgetItem *item = from;
    for (const QString &text : path) {
        QTreeWidgetItem *next = nullptr;
        // The test of next in the loop condition stops at the first match, so of two children with
        // the same text the upper one is taken.
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == text)
                next = item->child(i);
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

// For group nodes, whose caption ends in a count: after a CREATE TABLE "Tables: TMetaTable(2)"
// reads differently, but the prefix "Tables:" still finds it. Looks at direct children only and
// gives nullptr when none fits.
QTreeWidgetItem *childStartingWith(QTreeWidgetItem *item, const QString &prefix)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0).startsWith(prefix))
            return item->child(i);
    return nullptr;
}

// Direct children only, in the order the tree shows them, so comparing the whole list checks the
// order as well.
QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Texts in row order. Comparing against a whole list therefore also catches a wrong order or an
// entry listed twice.
QStringList listTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// QIcon has no comparison of its own, so icons are compared by their pixels. Both sides must be
// rendered at the same size, here 16 by 16.
QImage picture(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }

// Rows of a table, counted on the session's worker.
qint64 countRows(ConnectionSession &session, const QString &table)
{
    // The lambda runs where the session's data module is used, and its result comes back through
    // call(), so the count is complete when this function returns.
    return session.worker().call([&session, table] {
        db::TDMPrinc &dm = *session.dataModule();
        db::SqlStatement q(*dm.UIBTransaction1->DataBase(), *dm.UIBTransaction1);
        // A table name can't be a statement parameter, so it is joined into the text. Callers pass
        // plain upper case names such as REG1.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.execute();
        q.fetch();
        const qint64 n = q.value(0).toLongLong();
        // The cursor is closed before the commit, and the commit ends the transaction, so neither
        // stays open on the session's data module between two counts.
        q.closeCursor();
        dm.UIBTransaction1->Commit();
        return n;
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and each row of test data. One database and one connected session serve the whole run,
// while every test opens a workbench of its own and loses its project files afterwards. What a
// script commits to the database stays for the tests after it.
class WorkbenchTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before everything else. If a check in it fails, Qt Test runs none of the tests.
    void initTestCase();
    void init();
    void cleanup();
    void controls();
    void treeTextsAndImages();
    void selection_data();
    void selection();
    void selectionWithGeneratorHistory();
    void dateTimeAndToolPanel();
    void dropTreeNode();
    // From here on tests leave tables behind in the shared database: REG1, FAIL1, LONG1. Tests
    // that look for the caption "Tables: TMetaTable(2)" have to be declared above this one, or the
    // count in the caption no longer fits.
    void scriptRunRegisteredAndListed();
    void scriptSaveOnFullDisk();
    void scriptTitleAndCodeChecks();
    void scriptSameTitleIgnoringCase();
    void scriptFailsAtThirdStatement();
    void historyEditAndDelete();
    void markers();
    void codeBlocks();
    void wholeDatabaseScript();
    void connectionLostLabelAndNotes();
    void longScriptCancelled();
    void treeFollowsDdl();

private:
    // Makes the bench of the running test and returns it. The reference is good only until m_bench
    // is reset or open() is called again.
    Bench &open();
    // Needs an open bench. The index is that of the tab "Procedures e Triggers e Scripts", and the
    // cast gives null should another kind of page stand there.
    ScriptsPage *scripts() const { return qobject_cast<ScriptsPage *>(m_bench->wb->page(2)); }
    // True means that the run came to its end in time, not that the script succeeded:
    // scriptFailsAtThirdStatement gets true as well. The outcome has to be read from
    // lblExecProcTrig.
    bool runScript(const QString &title, const QStringList &lines);

    // Members are destroyed in reverse order: the bench before the session it was built on, and
    // the session before the environment that supplied the path of its database. Keep that order
    // when adding members.
    TestEnv m_env;
    QString m_db;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Bench> m_bench;
    Answers m_answers;
};

void WorkbenchTest::initTestCase()
{
    m_db = m_env.file(QStringLiteral("wb.fdb"));
    createFixtureDatabase(m_db);
    // ProjectsFolder is a global of the program. It is pointed into the test's own folder before
    // any workbench opens, because the code block templates are kept there and the user's own file
    // must not be read or changed.
    ProjectsFolder = m_env.file(QStringLiteral("user"));
    QDir().mkpath(ProjectsFolder);
    m_session = std::make_unique<Session>();
    QVERIFY(m_session->connectLocal(m_db));
}

// Installed anew for each test, since cleanup() takes the responder away again. With it, questions
// and messages are answered and recorded instead of waiting for a user.
void WorkbenchTest::init() { m_answers.install(); }

void WorkbenchTest::cleanup()
{
    // The window goes first, so the files below aren't taken from under an open workbench. Qt Test
    // calls cleanup() after a failed test too, so the next one starts from the same state.
    m_bench.reset();
    // Without this file the next workbench writes the default templates again. codeBlocks()
    // depends on that: it wants no file before opening and ten templates after.
    QFile::remove(ProjectsFolder + QStringLiteral("/CodeBlocks.iniEx"));
    // Holds the registers of scripts and generators. Left in place, the history of one test would
    // show up in the next, where lists are compared entry by entry.
    QDir(m_env.file(QStringLiteral("Projetos"))).removeRecursively();
    ui::setResponder(nullptr);
}

Bench &WorkbenchTest::open()
{
    // The new bench is built before the assignment destroys the old one. A test that opens a
    // second workbench and wants the first one closed by then calls m_bench.reset() beforehand.
    m_bench = std::make_unique<Bench>(m_session->session, m_env.file(QStringLiteral("Projetos")));
    // QVERIFY returns without a value and so can't be used in a function that returns a reference.
    // qFatal ends the whole program, as no test could go on without the metadata.
    if (!m_bench->open())
        qFatal("the metadata did not arrive");
    return *m_bench;
}

bool WorkbenchTest::runScript(const QString &title, const QStringList &lines)
{
    ScriptsPage *page = scripts();
    page->cxtextedtSCTitle->setText(title);
    page->advMemoProcTrig->setTextLines(lines);
    // "Execute" is enabled for an editor of more than one line, or of code.
    if (!page->cxbtnExecScript->isEnabled())
        return false;
    // The spy is made before the click so that no signal is missed. wait() counts only signals
    // that arrive after it is called, so this relies on the run ending through the event loop and
    // not inside click().
    QSignalSpy finished(page, &ScriptsPage::scriptFinished);
    page->cxbtnExecScript->click();
    return finished.wait(kDeadlineMs);
}

void WorkbenchTest::controls()
{
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    QCOMPARE(wb->windowTitle(), QStringLiteral("Orvan - Gerenciamento de Script SQL"));
    QCOMPARE(wb->frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Meta Dados"));
    // Its size on creation; shown, it fits the screen (tst_workbench_keys).
    QCOMPARE(QSize(wb->p_Width(), wb->p_Height()), QSize(1024, 768));
    // The path has no separator at its end, so code that opens a register in it adds u'/' itself.
    QCOMPARE(wb->p_path(), m_env.file(QStringLiteral("Projetos/TESTE")));
    QVERIFY(wb->FInitiated);
    // The text "None", not an empty string, stands for "nothing chosen". The selection tests
    // expect the same word back when a node isn't a usable field.
    QCOMPARE(wb->FTable, QStringLiteral("None"));
    QCOMPARE(wb->FCampo, QStringLiteral("None"));
    QVERIFY(b.get<QTreeWidget>("TreeView")->toolTip().contains(u'\n'));
    // What screen readers are given: the hint as the description.
    QCOMPARE(b.get<QTreeWidget>("TreeView")->accessibleDescription(), b.get<QTreeWidget>("TreeView")->toolTip());

    auto *pages = b.get<QTabWidget>("cxPageControlMaster");
    // The tests reach pages by index, 0 for "Code" and 2 for the scripts, so a tab inserted
    // between them would shift page(2) and the expectations built on it.
    QCOMPARE(pages->count(), 5);
    const QStringList texts{"Code", "Generators", "Procedures e Triggers e Scripts", "Grants", "Consultas"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pages->tabText(i), texts[i]);
    QCOMPARE(pages->currentIndex(), 0);
    // Every page's labels are announced as they read.
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(wb);

    // Each of these buttons must be shown and carry a name for screen readers. The name of the
    // button is passed to QVERIFY2 so that a failure in the loop tells which one it was.
    for (const char *name : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton5", "SpeedButton6",
                             "SpeedButton8", "SpeedButton9", "btnDate"}) {
        auto *button = b.get<QToolButton>(name);
        QVERIFY2(button->isVisible(), name);
        QVERIFY2(!button->accessibleName().isEmpty(), name);
    }
    // isVisible() is also false when a parent is hidden. SpeedButtonOpenScript belongs in this
    // list only because the first page is the current one at this point.
    for (const char *name : {"SpeedButton3", "SpeedButton7", "SpeedButton10", "SpeedButtonOpenScript"})
        QVERIFY2(!b.get<QToolButton>(name)->isVisible(), name);
    QVERIFY(!b.get<QCheckBox>("chkClipboardView")->isVisible());
    QVERIFY(!b.get<QLabel>("lblConnectionLost")->isVisible());
    QCOMPARE(b.get<QLabel>("lblConnectionLost")->text(), QStringLiteral("Conexão perdida"));
    QVERIFY(b.get<QLabel>("lblWarning")->text().startsWith(QStringLiteral("Não é necessário usar SET")));
    QCOMPARE(b.get<QPushButton>("cxbtnOK")->text(), QStringLiteral("OK"));
    QCOMPARE(b.get<QPushButton>("cxbtnRefresh")->text(), QStringLiteral("Atualizar"));
    QCOMPARE(b.get<QPushButton>("cxbtnNotes")->text(), QStringLiteral("Anotações"));

    // The open-script button shows on the scripts page's "Script" tab only.
    pages->setCurrentIndex(2);
    QVERIFY(wb->SpeedButtonOpenScript->isVisible());
    // Index 0 is the script and index 1 its note. currentEditor() has to follow this inner tab as
    // well as the page, because the buttons of the tool panel act on the editor it returns.
    scripts()->cxPageControlSCSCNOTE->setCurrentIndex(1);
    QVERIFY(!wb->SpeedButtonOpenScript->isVisible());
    QCOMPARE(wb->currentEditor(), scripts()->advMemoScriptNote);
    scripts()->cxPageControlSCSCNOTE->setCurrentIndex(0);
    QVERIFY(wb->SpeedButtonOpenScript->isVisible());
    QCOMPARE(wb->currentEditor(), scripts()->advMemoProcTrig);
    // Drops only where the page shows.
    QVERIFY(scripts()->advMemoProcTrig->acceptDrops());
    QVERIFY(scripts()->advCodeListProcTrig->dragEnabled());
    pages->setCurrentIndex(0);
    // Both ends are switched off with the page: the editor takes no drops and the template list
    // starts no drags.
    QVERIFY(!scripts()->advMemoProcTrig->acceptDrops());
    QVERIFY(!scripts()->advCodeListProcTrig->dragEnabled());

    auto *note = scripts()->advMemoScriptNote;
    // A new workbench starts with a note of nine lines. scriptRunRegisteredAndListed() counts on
    // that number when it looks for the script behind the note.
    QCOMPARE(note->textLines().size(), 9);
    QCOMPARE(note->textLines().at(1), QStringLiteral("Company :      Orvan"));
    QCOMPARE(scripts()->lblExecProcTrig->text(), QStringLiteral("Ainda não executado"));
    // The editor holds no code yet, so there is nothing to run.
    QVERIFY(!scripts()->cxbtnExecScript->isEnabled());

    // The three registers belong to the connection's folder.
    QVERIFY(wb->FSCRegister && wb->FGenRegister && wb->FSCTemplates);
    QCOMPARE(wb->FSCRegister->FullFileName(), m_env.file(QStringLiteral("Projetos/TESTE/Scripts.SQLScripts")));
    QCOMPARE(wb->FGenRegister->FullFileName(), m_env.file(QStringLiteral("Projetos/TESTE/Generators.Generators")));
}

void WorkbenchTest::treeTextsAndImages()
{
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    QTreeWidget *tree = wb->TreeView;
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *top = tree->topLevelItem(0);
    QCOMPARE(top->text(0), m_db);
    // A group's caption is made of its name, the class of its objects and their number, so the
    // fixture's two tables give "Tables: TMetaTable(2)". The check needs each caption to be
    // present but not in a given order.
    const QStringList groups = childTexts(top);
    for (const QString &g : {"Tables: TMetaTable(2)", "Views: TMetaView(1)", "Procedures: TMetaProcedure(1)",
                             "Generators: TMetaGenerator(1)", "Exceptions: TMetaException(1)", "Roles: TMetaRole(2)"})
        QVERIFY2(groups.contains(g), qPrintable(groups.join(u',')));
    // A group without objects gets no node at all, rather than one with a count of 0.
    QVERIFY(!groups.contains(QStringLiteral("UDFs: TMetaUDF(0)")));

    QTreeWidgetItem *clientes = findItem(top, {"Tables: TMetaTable(2)", "CLIENTES"});
    QTreeWidgetItem *pedidos = findItem(top, {"Tables: TMetaTable(2)", "PEDIDOS"});
    QVERIFY(clientes && pedidos);
    // A table without triggers has no trigger group.
    QCOMPARE(childTexts(clientes), (QStringList{"Fields: TMetaTableField(4)", "Primary keys: TMetaPrimary(1)",
                                                "Table/View Grants: TMetaTableGrant(1)"}));
    QVERIFY(childTexts(pedidos).contains(QStringLiteral("Triggers: TMetaTrigger(1)")));

    // Pairs a node with the index of its picture in treeImage(). ID, NOME, CLIENTE_ID and
    // VENDEDOR_ID are all fields of tables and yet expect four different pictures, 16, 2, 13 and
    // 17, so the picture depends on the field itself and not just on the kind of node.
    const struct {
        QTreeWidgetItem *item;
        int image;
    } images[] = {
        {top, 1},
        {clientes, 3},
        {findItem(clientes, {"Fields: TMetaTableField(4)", "ID"}), 16},
        {findItem(clientes, {"Fields: TMetaTableField(4)", "NOME"}), 2},
        {findItem(pedidos, {"Fields: TMetaTableField(4)", "CLIENTE_ID"}), 13},
        {findItem(pedidos, {"Fields: TMetaTableField(4)", "VENDEDOR_ID"}), 17},
        {findItem(pedidos, {"Triggers: TMetaTrigger(1)", "PEDIDOS_BI"}), 14},
        {findItem(top, {"Roles: TMetaRole(2)"}), 9},
        {findItem(top, {"Views: TMetaView(1)", "V_CLIENTES"}), 4},
    };
    for (const auto &i : images) {
        // findItem() gives null for a wrong path. Checked here, that fails the test instead of
        // crashing at icon() below.
        QVERIFY(i.item);
        QVERIFY2(picture(i.item->icon(0)) == picture(wb->treeImage(i.image)), qPrintable(i.item->text(0)));
    }

    QCOMPARE(listTexts(wb->checkListBoxTables), (QStringList{"CLIENTES", "PEDIDOS"}));
    QCOMPARE(listTexts(wb->checkListBoxProc), QStringList{"P_TOTAL"});
    // The view is expected in checkListBoxFunc, beside the procedure in checkListBoxProc.
    QCOMPARE(listTexts(wb->checkListBoxFunc), QStringList{"V_CLIENTES"});
    // The two lists of roles are filled alike, so a change in how roles are loaded has to reach
    // both.
    QCOMPARE(listTexts(wb->checkListBoxRoles), (QStringList{"AUDITOR", "GERENTE"}));
    QCOMPARE(listTexts(wb->checkListBoxRoleUm), (QStringList{"AUDITOR", "GERENTE"}));
    QCOMPARE(wb->checkListBoxTables->item(0)->checkState(), Qt::Unchecked);
    // FCodes keeps the DDL as lines, found by section, key and a header that joins group and
    // object name. Only the first line is compared, so the layout of the columns may change.
    QVERIFY(wb->FCodes->ReadMult("Codes", "CLIENTES", "TablesCLIENTES").first().startsWith("CREATE TABLE CLIENTES"));

    // "Atualizar" builds everything again, once.
    QSignalSpy loaded(wb, &TfrmScriptSQL::metadataLoaded);
    // The reload ends with a signal, so the counts can be checked only after it. They catch a list
    // that is filled without being emptied first: the two tables would then show as four.
    b.get<QPushButton>("cxbtnRefresh")->click();
    QVERIFY(loaded.wait(kDeadlineMs));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(wb->checkListBoxTables->count(), 2);
    QCOMPARE(wb->checkListBoxRoles->count(), 2);
}

// The path starts below the top node. info and field are the texts of the two labels, table is the
// expected FTable, and ddl tells whether the code page shows the node's DDL or stays empty.
void WorkbenchTest::selection_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("ddl");
    // A group has no DDL of its own, so selecting it must empty the editor.
    QTest::newRow("group node") << QStringList{"Tables: TMetaTable(2)", "CLIENTES", "Fields: TMetaTableField(4)"}
                                << "Caminho inválido." << "Erro." << "None" << false;
    // The one row that sets FTable: path and type both fit. No generator is registered for the
    // field in this test, hence the ending "Ainda não gerado."; selectionWithGeneratorHistory()
    // covers the other case.
    QTest::newRow("integer field") << QStringList{"Tables: TMetaTable(2)", "CLIENTES", "Fields: TMetaTableField(4)", "ID"}
                                   << "Tabela: CLIENTES OK." << "O campo: ID é um inteiro. Ainda não gerado."
                                   << "CLIENTES" << true;
    QTest::newRow("numeric field") << QStringList{"Tables: TMetaTable(2)", "CLIENTES", "Fields: TMetaTableField(4)", "PESO"}
                                   << "Tabela: CLIENTES OK." << "O campo: PESO não é um inteiro." << "None" << true;
    // A smallint isn't accepted as an integer here. The table is recognised, as the first label
    // says, yet FTable stays "None".
    QTest::newRow("smallint field") << QStringList{"Tables: TMetaTable(2)", "CLIENTES", "Fields: TMetaTableField(4)", "CODIGO"}
                                    << "Tabela: CLIENTES OK." << "O campo: CODIGO não é um inteiro." << "None" << true;
    // The view has a field ID too, but the path doesn't lead through a table, so the name alone
    // must not be enough.
    QTest::newRow("field of a view") << QStringList{"Views: TMetaView(1)", "V_CLIENTES", "Fields: TMetaField(2)", "ID"}
                                     << "Caminho inválido." << "Erro." << "None" << true;
    // This node lies as deep below the table as a field does, so a check of depth alone would let
    // it pass. It still has DDL to show.
    QTest::newRow("no field of the table") << QStringList{"Tables: TMetaTable(2)", "CLIENTES", "Primary keys: TMetaPrimary(1)", "PK_CLIENTES"}
                                           << "Caminho inválido." << "Erro." << "None" << true;
    // An empty path makes findItem() return the top node. This is also the row in which the button
    // for saving the script has to be visible.
    QTest::newRow("top node") << QStringList{} << "Caminho inválido." << "Erro." << "None" << true;
}

void WorkbenchTest::selection()
{
    QFETCH(QStringList, path);
    QFETCH(QString, info);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(bool, ddl);
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    // Parents are expanded, as a user would have done to reach the node.
    QTreeWidgetItem *item = findItem(wb->TreeView->topLevelItem(0), path);
    QVERIFY(item);
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    // The selection is handled before setCurrentItem() returns, so the labels and the editor are
    // compared without waiting.
    wb->TreeView->setCurrentItem(item);
    QCOMPARE(wb->lblInfo->text(), info);
    QCOMPARE(wb->lblInfoCampo->text(), field);
    QCOMPARE(wb->FTable, table);
    auto *code = qobject_cast<workbench::CodePage *>(wb->page(0));
    if (ddl)
        QCOMPARE(code->advMemoScript->text(), workbench::MetaTreeView::nodeOf(item)->AsDDL());
    else
        QVERIFY(code->advMemoScript->text().isEmpty());
    // Only the top node offers to save its script; it stands for the whole database.
    // wholeDatabaseScript() presses the button.
    QCOMPARE(code->btnSaveScript->isVisible(), path.isEmpty());
}

void WorkbenchTest::selectionWithGeneratorHistory()
{
    const QString folder = m_env.file(QStringLiteral("Projetos/TESTE"));
    // The register has to be on disk before the workbench opens, and the folder doesn't exist yet
    // because cleanup() removes it after each test.
    QDir().mkpath(folder);
    {
        // The block ends the manager's life before the workbench reads the same file.
        TIniManager reg(folder + u'/', QStringLiteral("Generators"), QStringLiteral(".Generators"));
        // The section is the table and the last argument the field, which the list then shows as
        // "CLIENTES(ID)".
        reg.WriteKey("CLIENTES", "Campo", "ID", ktString, "ID");
        reg.WriteKey("CLIENTES", "Status", "Gerado", ktString, "ID");
        QVERIFY(reg.Save(QStringLiteral("Generators Info"), toNone, toNone));
    }
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    QCOMPARE(listTexts(wb->cxListBoxGenList), QStringList{"CLIENTES(ID)"});
    QTreeWidgetItem *clientes = findItem(wb->TreeView->topLevelItem(0), {"Tables: TMetaTable(2)", "CLIENTES"});
    wb->TreeView->expandItem(clientes->parent());
    wb->TreeView->expandItem(clientes);
    wb->TreeView->setCurrentItem(findItem(clientes, {"Fields: TMetaTableField(4)", "ID"}));
    // The stored status "Gerado" follows the full stop directly, without a space, unlike the fixed
    // text "Ainda não gerado." in selection_data.
    QCOMPARE(wb->lblInfoCampo->text(), QStringLiteral("O campo: ID é um inteiro.Gerado"));
    QCOMPARE(wb->FCampo, QStringLiteral("ID"));
}

void WorkbenchTest::dateTimeAndToolPanel()
{
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    auto *code = qobject_cast<workbench::CodePage *>(wb->page(0));
    wb->TreeView->setCurrentItem(wb->TreeView->topLevelItem(0));
    const QString ddl = code->advMemoScript->text();
    wb->btnDate->click();
    // The code page shows generated DDL, so the date button must leave it as it is although that
    // page is the current one.
    QCOMPARE(code->advMemoScript->text(), ddl);

    wb->cxPageControlMaster->setCurrentIndex(2);
    SqlEditor *editor = scripts()->advMemoProcTrig;
    editor->setText(QStringLiteral("select"));
    // The caret is put behind the six letters of "select", so whatever the button inserts starts
    // at offset 6, where mid(6) picks it up.
    editor->setCursorPosition(0, 6);
    wb->btnDate->click();
    const QString stamp = editor->text().mid(6);
    // The stamp is read back with the system's short format instead of being compared with a fixed
    // text, so the test holds for any regional setting and for any minute it runs in.
    QVERIFY(QLocale::system().toDateTime(stamp, QLocale::ShortFormat).isValid());
    // A single undo has to take the whole stamp away, so it must go in as one step.
    wb->SpeedButton1->click(); // undo
    QCOMPARE(editor->text(), QStringLiteral("select"));
    wb->SpeedButton2->click(); // redo
    QCOMPARE(editor->text(), QStringLiteral("select") + stamp);

    // Find on the current editor, with the message when nothing is found.
    wb->SpeedButton8->click();
    QVERIFY(editor->findBar()->isVisible());
    editor->findBar()->edtFind->setText(QStringLiteral("nada disso"));
    editor->findBar()->btnFindNext->click();
    QCOMPARE(Answers::messages().last(), QStringLiteral("Text nada disso not found"));
    wb->SpeedButton9->click();
    // The replace button uses the same find bar and brings up its second field. When nothing is
    // replaced the message is a general one and doesn't repeat the text searched for.
    QVERIFY(editor->findBar()->edtReplace->isVisible());
    editor->findBar()->btnReplaceAll->click();
    QCOMPARE(Answers::messages().last(), QStringLiteral("Text not found"));
}

void WorkbenchTest::dropTreeNode()
{
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    wb->cxPageControlMaster->setCurrentIndex(2);
    QTreeWidgetItem *clientes = findItem(wb->TreeView->topLevelItem(0), {"Tables: TMetaTable(2)", "CLIENTES"});
    wb->TreeView->setCurrentItem(clientes);
    // Asks the model for the data that a drag of this node would carry, without starting a drag,
    // which would run a loop of its own. The caller owns the result, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(wb->TreeView->model()->mimeData({wb->TreeView->currentIndex()}));
    QCOMPARE(data->text(), QStringLiteral("CLIENTES"));

    SqlEditor *editor = scripts()->advMemoProcTrig;
    editor->setText(QStringLiteral("select * from "));
    // The editor is a scroll area, and drag events reach such a widget at its viewport; sent to
    // the editor itself they wouldn't take the path of a real drop.
    QWidget *target = editor->viewport();
    const QPoint at = target->rect().center();
    // Enter, move and drop are sent in the order in which Qt delivers them. All three share the
    // same data object, which must outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Where the name lands depends on the middle of the viewport and the size of the font, so only
    // its presence is checked.
    QVERIFY2(editor->text().contains(QStringLiteral("CLIENTES")), qPrintable(editor->text()));
    QVERIFY(!editor->text().contains(QStringLiteral("CREATE TABLE")));

    // A template of the list drags its lines.
    TemplateList *list = scripts()->advCodeListProcTrig;
    // Row 2 is the template "Add Field". Its title comes first as a comment, then the lines, then
    // a closing line break.
    list->setCurrentRow(2);
    std::unique_ptr<QMimeData> tpl(list->model()->mimeData({list->currentIndex()}));
    QCOMPARE(tpl->text(), QStringLiteral("/*Add Field*/\nALTER TABLE nomeTabela add nomeCampo TipoCampo;\nCOMMIT WORK;\n"));
}

void WorkbenchTest::scriptRunRegisteredAndListed()
{
    Bench &b = open();
    ScriptsPage *page = scripts();
    QVERIFY(runScript(QStringLiteral("Cria tabela"),
                      {"CREATE TABLE REG1 (A INTEGER);", "INSERT INTO REG1 VALUES (1);", "COMMIT WORK;"}));
    QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("executado"));
    // After a good run the same script can't be started again by a second click. After a failed
    // one the button stays enabled; see scriptFailsAtThirdStatement().
    QVERIFY(!page->cxbtnExecScript->isEnabled());
    QCOMPARE(listTexts(page->cxListBoxSCList), QStringList{"Cria tabela"});
    QCOMPARE(countRows(m_session->session, QStringLiteral("REG1")), 1);

    // A manager of its own reads the file from disk, so this shows that the entry was written and
    // not just kept in the workbench's register.
    TIniManager file(b.wb->p_path() + u'/', QStringLiteral("Scripts"), QStringLiteral(".SQLScripts"));
    QCOMPARE(file.ReadMult("Scripts", "Script", "Cria tabela").first(), QStringLiteral("CREATE TABLE REG1 (A INTEGER);"));
    QCOMPARE(file.ReadMult("Scripts", "Nota", "Cria tabela").size(), 9);

    // Viewing the entry: the note in a comment, then the script.
    page->cxListBoxSCList->setCurrentRow(0);
    // setCurrentRow() doesn't emit itemClicked, so the signal is sent by hand to reach the code
    // that shows the entry.
    emit page->cxListBoxSCList->itemClicked(page->cxListBoxSCList->item(0));
    const QStringList shown = page->advMemoScriptHistory->textLines();
    QCOMPARE(shown.first(), QStringLiteral("/*"));
    QCOMPARE(shown.at(10), QStringLiteral("*/"));
    QCOMPARE(shown.at(11), QStringLiteral("CREATE TABLE REG1 (A INTEGER);"));

    // A title of blanks is a title: registered, listed trimmed.
    QVERIFY(runScript(QStringLiteral("   "), {"INSERT INTO REG1 VALUES (2);", ""}));
    QCOMPARE(listTexts(page->cxListBoxSCList), (QStringList{"Cria tabela", ""}));

    // One line typed is a script: "Execute" needs no line break; the status
    // says the run went well until the next action says something else.
    page->cxtextedtSCTitle->setText(QStringLiteral("Uma linha"));
    page->advMemoProcTrig->clear();
    page->advMemoProcTrig->setFocus();
    QTest::keyClicks(page->advMemoProcTrig, QStringLiteral("INSERT INTO REG1 VALUES (2);"));
    QCOMPARE(page->advMemoProcTrig->lines(), 1);
    QVERIFY(page->cxbtnExecScript->isEnabled());
    // Gives anything delayed the time to overwrite the status; it must still read "executado"
    // afterwards.
    QTest::qWait(1200);
    QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("executado"));
    QSignalSpy finished(page, &ScriptsPage::scriptFinished);
    page->cxbtnExecScript->click();
    // The run ends through the event loop, so directly after the click the label still shows the
    // state of a script in progress.
    QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("Executando..."));
    QVERIFY(finished.wait(kDeadlineMs));
    QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("executado"));
    // Three scripts put in one row each: the values 1, 2 and 2. The table has no key, so the
    // repeated value counts as well.
    QCOMPARE(countRows(m_session->session, QStringLiteral("REG1")), 3);
}

void WorkbenchTest::scriptSaveOnFullDisk()
{
    // The connection folder, where the register lives, on a small full disk.
    FullDisk disk(m_env.path(), 512 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    // Built here instead of through open(), because this test needs the projects folder on the
    // small disk.
    m_bench = std::make_unique<Bench>(m_session->session, disk.path());
    QVERIFY(m_bench->open());
    ScriptsPage *page = scripts();
    page->cxtextedtSCTitle->setText(QStringLiteral("Antes"));
    page->advMemoProcTrig->setTextLines({"select 1 from rdb$database;", ""});
    // This button saves the script without running it. The first save happens while there is room,
    // so that a good file exists which the failing save could damage.
    page->cxbtnProcTrigSoSalva->click();
    const QString file = m_bench->wb->p_path() + QStringLiteral("/Scripts.SQLScripts");
    const QByteArray before = readBytes(file);
    QVERIFY(!before.isEmpty());
    QVERIFY(disk.fill());
    // Forgets what was asked or reported so far, so that the count of one message below belongs to
    // the refused save alone.
    ui::requests().clear();

    page->cxtextedtSCTitle->setText(QStringLiteral("Depois"));
    page->advMemoProcTrig->setTextLines({"select 2 from rdb$database;", ""});
    page->cxbtnProcTrigSoSalva->click();
    QCOMPARE(Answers::messages().size(), 1);
    QVERIFY2(Answers::messages().first().contains(QStringLiteral("No space left on device")),
             qPrintable(Answers::messages().first()));
    // The refused save must leave the earlier file byte for byte as it was: neither shortened nor
    // emptied.
    QCOMPARE(readBytes(file), before);
    QCOMPARE(listTexts(page->cxListBoxSCList), QStringList{"Antes"});
    // The text that couldn't be saved stays in the editor, so the user loses nothing and can try
    // again.
    QCOMPARE(page->advMemoProcTrig->textLines().first(), QStringLiteral("select 2 from rdb$database;"));
    // The register holds what the file holds: a later save does not bring
    // the refused entry along.
    disk.release();
    // The editor still holds "select 2", now saved as "Outro". Had "Depois" stayed in the register
    // in memory, this save would write it too.
    page->cxtextedtSCTitle->setText(QStringLiteral("Outro"));
    page->cxbtnProcTrigSoSalva->click();
    QCOMPARE(listTexts(page->cxListBoxSCList), (QStringList{"Antes", "Outro"}));
    TIniManager saved(m_bench->wb->p_path() + u'/', QStringLiteral("Scripts"), QStringLiteral(".SQLScripts"));
    QVERIFY(saved.ReadMult("Scripts", "Script", "Depois").isEmpty());
}

void WorkbenchTest::scriptTitleAndCodeChecks()
{
    Bench &b = open();
    ScriptsPage *page = scripts();
    page->advMemoProcTrig->setTextLines({"select 1 from rdb$database;", ""});
    QVERIFY(page->cxbtnExecScript->isEnabled());
    // The test starts from the note tab to show that a missing title brings the user back to the
    // script tab, where the title is entered. The script isn't run.
    page->cxPageControlSCSCNOTE->setCurrentIndex(1);
    page->cxbtnExecScript->click();
    QCOMPARE(page->cxPageControlSCSCNOTE->currentIndex(), 0);
    QCOMPARE(Answers::messages(),
             QStringList{"É necessário um título para o script para que ele seja registrado.\rScript não executado."});

    // "Limpar": blanks only, so no code.
    page->cxtextedtSCTitle->setText(QStringLiteral("X"));
    page->cxbtnClearScript->click();
    // The script is filled with 26 lines of one blank and the note with 11, not left without
    // lines. Comparing the text with an empty string would therefore not tell that there is no
    // code.
    QCOMPARE(page->advMemoProcTrig->textLines(), QStringList(26, QStringLiteral(" ")));
    QCOMPARE(page->advMemoScriptNote->textLines(), QStringList(11, QStringLiteral(" ")));
    QVERIFY(page->cxtextedtSCTitle->text().isEmpty());
    QVERIFY(!page->cxbtnExecScript->isEnabled());
    page->cxtextedtSCTitle->setText(QStringLiteral("X"));
    // Saving can be pressed without code, unlike "Execute", and answers through the status label.
    page->cxbtnProcTrigSoSalva->click();
    QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("Sem código"));
    // A refused save must not even create the register file.
    QVERIFY(!QFileInfo::exists(b.wb->FSCRegister->FullFileName()));

    // "Limpar" on the note tab empties the note only.
    page->advMemoProcTrig->setText(QStringLiteral("select 2 from rdb$database;"));
    page->cxPageControlSCSCNOTE->setCurrentIndex(1);
    page->cxbtnClearScript->click();
    QCOMPARE(page->advMemoProcTrig->text(), QStringLiteral("select 2 from rdb$database;"));
    QCOMPARE(page->cxtextedtSCTitle->text(), QStringLiteral("X"));
}

void WorkbenchTest::scriptSameTitleIgnoringCase()
{
    {
        open();
        ScriptsPage *page = scripts();
        page->advMemoProcTrig->setText(QStringLiteral("select 1 from rdb$database;"));
        page->cxtextedtSCTitle->setText(QStringLiteral("TESTE"));
        page->cxbtnProcTrigSoSalva->click();
        page->advMemoProcTrig->setText(QStringLiteral("select 2 from rdb$database;"));
        page->cxtextedtSCTitle->setText(QStringLiteral("Teste"));
        page->cxbtnProcTrigSoSalva->click();
        // While the workbench stays open the list holds both spellings, as each save adds its
        // title.
        QCOMPARE(listTexts(page->cxListBoxSCList), (QStringList{"TESTE", "Teste"}));
        QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("Ainda não executado"));
    }
    m_bench.reset();
    open();
    // Read back from the file there is one entry, under the spelling saved first: the register
    // finds an existing title without regard to case, so the second save went into the same entry.
    QCOMPARE(listTexts(scripts()->cxListBoxSCList), QStringList{"TESTE"});
}

void WorkbenchTest::scriptFailsAtThirdStatement()
{
    Bench &b = open();
    ScriptsPage *page = scripts();
    const QStringList lines{"CREATE TABLE FAIL1 (A INTEGER);", "INSERT INTO FAIL1 VALUES (1);", "",
                            "INSERT INTO NO_SUCH_TABLE", "  VALUES (2);", "INSERT INTO FAIL1 VALUES (3);"};
    QVERIFY(runScript(QStringLiteral("Falha"), lines));
    QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("Ainda não executado. Except"));
    const QStringList now = page->advMemoProcTrig->textLines();
    QCOMPARE(now.mid(0, lines.size()), lines);
    // The error text is appended behind the six lines of the script, so it starts at index 6 and
    // leaves the script itself unchanged.
    QVERIFY2(now.at(lines.size()).startsWith(QStringLiteral("Erro: ")), qPrintable(now.join(u'\n')));
    // The failing statement's first line is marked and the caret is there.
    QVERIFY(page->advMemoProcTrig->hasErrorMarker(3));
    QVERIFY(!page->advMemoProcTrig->hasErrorMarker(0));
    int line = -1, index = -1;
    page->advMemoProcTrig->getCursorPosition(&line, &index);
    QCOMPARE(line, 3);
    // The button stays enabled so that the script can be corrected and started again at once.
    QVERIFY(page->cxbtnExecScript->isEnabled());
    // Nothing registered; what ran before stays as the runner left it.
    QVERIFY(page->cxListBoxSCList->count() == 0);
    QVERIFY(!QFileInfo::exists(b.wb->FSCRegister->FullFileName()));
    // The row with value 1 went in before the failure and stays; the one with 3 was never reached.
    // Hence one row, not two or none.
    QCOMPARE(countRows(m_session->session, QStringLiteral("FAIL1")), 1);
    // A new run clears the mark.
    page->advMemoProcTrig->setTextLines({"INSERT INTO FAIL1 VALUES (4);", ""});
    page->cxbtnExecScript->click();
    // Checked directly after the click: the mark goes when the run starts, not when it ends.
    QVERIFY(!page->advMemoProcTrig->hasErrorMarker(3));
    // The spy can be made after the click because the signal comes through the event loop. Waiting
    // for it keeps cleanup() from closing the window in the middle of a run.
    QSignalSpy finished(page, &ScriptsPage::scriptFinished);
    QVERIFY(finished.wait(kDeadlineMs));
}

void WorkbenchTest::historyEditAndDelete()
{
    open();
    ScriptsPage *page = scripts();
    // The leading blanks are there on purpose: read back from the register, the lines come without
    // them, as the comparison further down shows.
    page->advMemoProcTrig->setTextLines({"   select 1", "   from rdb$database;"});
    page->advMemoScriptNote->setTextLines({"  nota um"});
    page->cxtextedtSCTitle->setText(QStringLiteral("Um"));
    page->cxbtnProcTrigSoSalva->click();
    page->advMemoProcTrig->setTextLines({"select 2 from rdb$database;"});
    page->advMemoScriptNote->setTextLines({"nota dois"});
    page->cxtextedtSCTitle->setText(QStringLiteral("Dois"));
    page->cxbtnProcTrigSoSalva->click();
    // Loading the list again replaces its entries; otherwise both titles would appear twice.
    page->ScriptListLoad();
    QCOMPARE(listTexts(page->cxListBoxSCList), (QStringList{"Um", "Dois"}));

    page->cxPageControlSCControl->setCurrentIndex(1);
    page->cxListBoxSCList->setCurrentRow(0);
    // The action works on the current row and switches back from the history to the page with the
    // editors, which it fills with title, script and note.
    page->actEditEntry->trigger();
    QCOMPARE(page->cxPageControlSCControl->currentIndex(), 0);
    QCOMPARE(page->cxtextedtSCTitle->text(), QStringLiteral("Um"));
    QCOMPARE(page->advMemoProcTrig->textLines(), (QStringList{"select 1", "from rdb$database;"}));
    QCOMPARE(page->advMemoScriptNote->textLines(), QStringList{"nota um"});
    QVERIFY(!page->pnlInfo->isVisible());

    page->cxListBoxSCList->setCurrentRow(0);
    page->actDeleteEntry->trigger();
    QCOMPARE(listTexts(page->cxListBoxSCList), QStringList{"Dois"});
    TIniManager file(m_bench->wb->p_path() + u'/', QStringLiteral("Scripts"), QStringLiteral(".SQLScripts"));
    // GetSection() makes the section current, and p_Section() is used only after that succeeded.
    // The section itself must survive the deletion of one of its entries.
    QVERIFY(file.GetSection(QStringLiteral("Scripts")));
    QVERIFY(!file.p_Section()->GetHeader(QStringLiteral("Um")));
}

void WorkbenchTest::markers()
{
    open();
    ScriptsPage *page = scripts();
    SqlEditor *editor = page->advMemoProcTrig;
    editor->setTextLines(QStringList(10, QStringLiteral("select 1 from rdb$database;")));
    // The click on the margin is sent as a signal. Lines count from 0 here but from 1 in the menu,
    // so 1, 3 and 5 become "Marca (2)", "Marca (4)" and "Marca (6)".
    for (int line : {1, 3, 5})
        emit editor->marginClicked(1, line, Qt::NoModifier);
    QStringList entries;
    for (QAction *a : page->pmMarcas->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{"Remove All", "Marcas", "Marca (2)", "Marca (4)", "Marca (6)"}));
    QCOMPARE(m_bench->wb->FIconMarker, 3);
    QVERIFY(editor->markersAtLine(3) != 0);

    // An entry moves the caret to its marker, also after lines were added above it.
    editor->insertAt(QStringLiteral("\n"), 0, 0);
    page->pmMarcas->actions().at(3)->trigger();
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 4);

    // A click on a marked line removes its marker and its entry.
    emit editor->marginClicked(1, 4, Qt::NoModifier);
    // Five entries less the one removed: two fixed ones and two markers.
    QCOMPARE(page->pmMarcas->actions().size(), 4);
    QCOMPARE(editor->markersAtLine(4), 0);

    page->actRemoveAllMarks->trigger();
    // "Remove All" and "Marcas" belong to the menu and have to stay.
    QCOMPARE(page->pmMarcas->actions().size(), 2);
    for (int l = 0; l < editor->lines(); ++l)
        QCOMPARE(editor->markersAtLine(l), 0);
    // The next marker takes the next picture.
    emit editor->marginClicked(1, 0, Qt::NoModifier);
    // Removing markers doesn't set the counter back, so after three markers the next one makes it
    // 4 although none of them is left.
    QCOMPARE(m_bench->wb->FIconMarker, 4);
}

void WorkbenchTest::codeBlocks()
{
    const QString file = ProjectsFolder + QStringLiteral("/CodeBlocks.iniEx");
    QVERIFY(!QFileInfo::exists(file));
    Bench &b = open();
    // Opening the workbench writes the default templates when the file is missing.
    QVERIFY(QFileInfo::exists(file));
    ScriptsPage *page = scripts();
    TemplateList *list = page->advCodeListProcTrig;
    QCOMPARE(list->count(), 10);
    QCOMPARE(list->item(0)->text(), QString());
    list->setCurrentRow(0);
    QCOMPARE(list->currentLines().first(), QStringLiteral("/**/"));

    // A double click inserts the template at the caret and empties the title.
    page->cxtextedtSCTitle->setText(QStringLiteral("antes"));
    page->advMemoProcTrig->clear();
    list->setCurrentRow(7);
    // Sent by hand, like a click in the history list: setCurrentRow() alone inserts nothing.
    emit list->itemDoubleClicked(list->item(7));
    QCOMPARE(page->advMemoProcTrig->text(), QStringLiteral("/*Drop Table*/\nDROP TABLE nomeTabela;\nCOMMIT WORK;\n"));
    QVERIFY(page->cxtextedtSCTitle->text().isEmpty());
    QVERIFY(page->cxbtnExecScript->isEnabled());

    // "Cancelar" after "Adicionar": nothing changes.
    const QByteArray before = readBytes(file);
    page->cxbtnCriaTemplate->click();
    TfrmCodeBlocks *w = page->frmCodeBlocks();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->cxlstBoxLista->count(), 10);
    w->cxTextEditTitle->setText(QStringLiteral("Teste"));
    w->advMemoProcTrig->setTextLines({"select 1", "from rdb$database"});
    w->cxBtnAdd->click();
    // The added entry exists in the window's list only. The file and the list on the scripts page
    // change when the window is closed with its OK button, not before.
    QCOMPARE(w->cxlstBoxLista->count(), 11);
    w->cxBtnCancel->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(readBytes(file), before);
    QCOMPARE(list->count(), 10);

    // "Adicionar" then "Fechar": written, and the list ends with it.
    page->cxbtnCriaTemplate->click();
    // Opened again, the window reads the stored templates, so the entry dropped by "Cancelar" is
    // gone. The pointer taken at the first opening is still used here: the page keeps its window.
    QCOMPARE(w->cxlstBoxLista->count(), 10);
    w->cxBtnNovo->click();
    QCOMPARE(w->advMemoProcTrig->textLines(), QStringList{"/*Novo*/"});
    w->cxTextEditTitle->setText(QStringLiteral("Teste"));
    w->advMemoProcTrig->setTextLines({"select 1", "from rdb$database"});
    w->cxBtnAdd->click();
    w->cxlstBoxLista->setCurrentRow(10);
    emit w->cxlstBoxLista->itemClicked(w->cxlstBoxLista->item(10));
    QCOMPARE(w->pnlTitle->text(), QStringLiteral("Teste"));
    QCOMPARE(w->advmemoView->textLines(), (QStringList{"select 1", "from rdb$database"}));
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(w);
    // Deleting an entry touches the list only.
    w->cxlstBoxLista->setCurrentRow(9);
    w->actDeleteBlock->trigger();
    QCOMPARE(w->cxlstBoxLista->count(), 10);
    w->cxBtnOK->click();
    QCOMPARE(list->count(), 10);
    list->setCurrentRow(9);
    // The title comment is put in front when the list hands out the lines. It isn't stored, as the
    // comparison with the file below shows.
    QCOMPARE(list->currentLines(), (QStringList{"/*Teste*/", "select 1", "from rdb$database"}));
    TIniManager stored(ProjectsFolder + u'/', QStringLiteral("CodeBlocks"), QStringLiteral(".iniEx"));
    QCOMPARE(stored.ReadMult("Scripts Templates", "Script", "Teste"), (QStringList{"select 1", "from rdb$database"}));
    QVERIFY(!stored.p_Section()->GetHeader(QStringLiteral("Foreign Key")));

    // A second workbench opens the window afresh.
    m_bench.reset();
    // The old bench is already gone, so the reference b must not be used from here on; the page is
    // fetched again through scripts().
    open();
    scripts()->cxbtnCriaTemplate->click();
    QCOMPARE(scripts()->frmCodeBlocks()->cxlstBoxLista->count(), 10);
    scripts()->frmCodeBlocks()->cxBtnCancel->click();
    Q_UNUSED(b);
}

void WorkbenchTest::wholeDatabaseScript()
{
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    wb->TreeView->setCurrentItem(wb->TreeView->topLevelItem(0));
    auto *code = qobject_cast<workbench::CodePage *>(wb->page(0));
    QVERIFY(code->btnSaveScript->isVisible());
    QCOMPARE(code->btnSaveScript->text(), QStringLiteral("Salvar script…"));
    const QString target = m_env.file(QStringLiteral("inteiro"));
    // The queued answer is the file name the user would choose. It is given without an ending, and
    // the page has to add ".sql".
    m_answers.choices = {target};
    code->btnSaveScript->click();
    const QByteArray bytes = readBytes(target + QStringLiteral(".sql"));
    // Line ends are made alike and blanks at both ends dropped, so the comparison is about the
    // script and not about how the platform writes text files.
    QCOMPARE(QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed(),
             wb->FMetaData->WholeDDL().trimmed());
    // The three bytes are the UTF-8 byte order mark, which must not stand in front of the script.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
}

void WorkbenchTest::connectionLostLabelAndNotes()
{
    Bench &b = open();
    int notes = 0;
    // The lambda holds a reference to the local counter, so it may be called only while this
    // function runs.
    b.wb->setNotesAction([&notes] { ++notes; });
    b.get<QPushButton>("cxbtnNotes")->click();
    QCOMPARE(notes, 1);

    auto *label = b.get<QLabel>("lblConnectionLost");
    // The session's signals are sent by hand; the connection itself isn't touched and stays usable
    // for the tests that follow.
    emit m_session->session.connectionLost();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Conexão perdida... Tentando reconectar."));
    emit m_session->session.reconnected();
    QVERIFY(!label->isVisible());

    b.get<QPushButton>("cxbtnOK")->click();
    QVERIFY(!b.wb->isVisible());
}

void WorkbenchTest::longScriptCancelled()
{
    open();
    m_bench->wb->cxPageControlMaster->setCurrentIndex(2);
    ScriptsPage *page = scripts();
    // The table is created by a script of its own, so that the long one consists of inserts only
    // and the number of rows equals the number of statements executed.
    QVERIFY(runScript(QStringLiteral("Tabela longa"), {"CREATE TABLE LONG1 (A INTEGER);", ""}));
    QStringList lines;
    const int n = 20000;
    // Each value an expression, so no two statements share a prepared shape
    // and the run is long enough to be cancelled half way.
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("INSERT INTO LONG1 VALUES (%1 + 0);").arg(i);
    page->cxtextedtSCTitle->setText(QStringLiteral("Longo"));
    page->advMemoProcTrig->setTextLines(lines);
    QSignalSpy finished(page, &ScriptsPage::scriptFinished);
    page->cxbtnExecScript->click();
    // The state while running is checked before the event loop gets control, so the run can't have
    // ended yet. The editor is locked so that its text stays the one being executed.
    QVERIFY(page->running());
    QVERIFY(page->cxbtnCancelScript->isVisible());
    QVERIFY(page->advMemoProcTrig->isReadOnly());
    // The window goes on while the script runs: the progress moves.
    QTRY_VERIFY_WITH_TIMEOUT(page->advProgBarInfo->value() > 200, kDeadlineMs);
    // Progress counts statements, one step for each of the 20000 lines.
    QCOMPARE(page->advProgBarInfo->maximum(), n);
    // The click only asks for the end. The run stops some statements later and reports it through
    // scriptFinished, so the number executed is known after the wait.
    page->cxbtnCancelScript->click();
    QVERIFY(finished.wait(kDeadlineMs));
    const QString status = page->lblExecProcTrig->text();
    QVERIFY2(status.startsWith(QStringLiteral("Cancelado: ")), qPrintable(status));
    // Splitting "Cancelado: 1234 de 20000 comandos executados." at the blanks gives "1234" as part
    // 1. Text that isn't a number would give 0 and fail the next check.
    const int executed = status.section(u' ', 1, 1).toInt();
    QVERIFY(executed > 200 && executed < n);
    QCOMPARE(status, QStringLiteral("Cancelado: %1 de %2 comandos executados.").arg(executed).arg(n));
    // The rows of the statements before the cancel are there, nothing after.
    QCOMPARE(countRows(m_session->session, QStringLiteral("LONG1")), qint64(executed));
    // A cancelled script isn't registered; only the one that created the table is listed.
    QCOMPARE(listTexts(page->cxListBoxSCList), QStringList{"Tabela longa"});
    QVERIFY(!page->advMemoProcTrig->isReadOnly());
    QVERIFY(!page->pnlInfo->isVisible());
}

void WorkbenchTest::treeFollowsDdl()
{
    Bench &b = open();
    TfrmScriptSQL *wb = b.wb.get();
    workbench::MetaTreeView *tree = wb->TreeView;
    tree->resize(260, 120); // a short tree, so that it scrolls
    // Looks the group up at each call, because a reload replaces the items and the count in the
    // caption changes with every table created or dropped.
    const auto tables = [tree] { return childStartingWith(tree->topLevelItem(0), QStringLiteral("Tables:")); };
    QTreeWidgetItem *pedidos = findItem(tables(), {"PEDIDOS"});
    QVERIFY(pedidos);
    tables()->setExpanded(true);
    pedidos->setExpanded(true);
    QTreeWidgetItem *fields = childStartingWith(pedidos, QStringLiteral("Fields:"));
    fields->setExpanded(true);
    tree->setCurrentItem(findItem(fields, {"CLIENTE_ID"}));
    tree->scrollToItem(pedidos, QAbstractItemView::PositionAtTop);
    // Confirms the starting position. If the tree hadn't scrolled, the same check after the reload
    // would prove nothing.
    QCOMPARE(tree->itemAt(0, 0), pedidos);

    // DDL among the statements: the tree is read again by itself, and the
    // user finds it as he left it.
    QSignalSpy loaded(wb, &TfrmScriptSQL::metadataLoaded);
    QVERIFY(runScript(QStringLiteral("Arvore"), {"CREATE TABLE ARVORE1 (A INTEGER);",
                                                 "COMMENT ON TABLE ARVORE1 IS 'nova';", ""}));
    // The reload may end after the script does, so the count is polled instead of read once. The
    // spy was made before the run and so sees the signal in either case.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kDeadlineMs);
    QVERIFY(findItem(tables(), {"ARVORE1"}));
    // The reload has replaced the items, so the earlier pointer can't be used any more.
    pedidos = findItem(tables(), {"PEDIDOS"});
    QVERIFY(tables()->isExpanded() && pedidos->isExpanded());
    QVERIFY(childStartingWith(pedidos, QStringLiteral("Fields:"))->isExpanded());
    // A node that was closed stays closed: the state is restored, not everything opened.
    QVERIFY(!findItem(tables(), {"CLIENTES"})->isExpanded());
    // Compared by path, since the current item after the reload is another object than the one
    // selected before.
    QCOMPARE(workbench::MetaTreeView::pathOf(tree->currentItem()),
             workbench::MetaTreeView::pathOf(findItem(pedidos, {"Fields: TMetaTableField(4)", "CLIENTE_ID"})));
    QCOMPARE(wb->lblInfo->text(), QStringLiteral("Tabela: PEDIDOS OK."));
    QCOMPARE(tree->itemAt(0, 0), pedidos);

    // Data alone: no reload.
    QVERIFY(runScript(QStringLiteral("Dados"), {"INSERT INTO ARVORE1 VALUES (1); -- DROP TABLE PEDIDOS", ""}));
    // wait() gives false when no signal comes within the half second, which is what is wanted
    // here.
    QVERIFY(!loaded.wait(500));

    // The selected table dropped: nothing is chosen any more.
    tree->setCurrentItem(findItem(tables(), {"ARVORE1"}));
    // The restored selection would point to a node that no longer exists. The labels and FTable
    // must then go back to "nothing chosen" instead of keeping the values of the dropped table.
    QVERIFY(runScript(QStringLiteral("Apaga"), {"DROP TABLE ARVORE1;", ""}));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, kDeadlineMs);
    QVERIFY(!findItem(tables(), {"ARVORE1"}));
    QCOMPARE(tree->currentItem(), nullptr);
    QCOMPARE(wb->lblInfo->text(), QStringLiteral("Caminho inválido."));
    QCOMPARE(wb->FTable, QStringLiteral("None"));
}

QTEST_MAIN(WorkbenchTest)
#include "tst_workbench.moc"
