// "Usa" / "Usado por" and "Procurar no banco" in the workbench, on an
// embedded database made from the dependencies fixture: the lists, each
// entry jumping to its object in the tree, a hit opening its source at the
// line.

#include "codepage.h"
#include "meta.h"
#include "schemafind.h"
#include "sqleditor.h"
#include "treepage.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;
using namespace quillet::workbench;

namespace {

// Row order is kept, so comparing the result with a literal list also checks the order in which
// the dialog shows its entries.
QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Walks the whole tree and returns the first item whose node has both this kind and this exact
// name, or null. Items without a node are skipped. A name that several tables share, such as a
// column's, gives whichever comes first in the tree.
QTreeWidgetItem *findItem(QTreeWidget *tree, db::MetaKind kind, const QString &name)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const db::TMetaNode *node = MetaTreeView::nodeOf(*it); node && node->Kind() == kind && node->Name() == name)
            return *it;
    return nullptr;
}

// Activates a list's entry as Enter does.
void activate(QListWidget *list, const QString &text)
{
    // MatchExactly is zero, so the prefix match decides: "trigger ITEMS_BI:4" finds "trigger
    // ITEMS_BI:4  NEW.QTY = 1;". Keep the prefix long enough to be unique, as the first match is
    // taken.
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly | Qt::MatchStartsWith);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    list->setCurrentItem(items.first());
    QTest::keyClick(list, Qt::Key_Return);
}

const db::TMetaNode *selectedNode(const Bench &b) { return MetaTreeView::nodeOf(b.wb->TreeView->currentItem()); }

} // namespace

class SchemaFindTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void usedByJumpsToEachObject();
    void searchOpensSourceAtLine();

private:
    // Outside the slots section, so QtTest does not run it as a test.
    Bench &open();

    // Declaration order matters: members are destroyed in reverse, so the bench goes before the
    // session it uses, and the session before the environment that supplied the database path.
    TestEnv m_env;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Bench> m_bench;
};

// Runs once before the tests, which then share this one connection and database. ProjectsFolder is
// set here so that it is in place before a bench is built.
void SchemaFindTest::initTestCase()
{
    const QString db = m_env.file(QStringLiteral("deps.fdb"));
    createFixtureDatabase(db);
    ProjectsFolder = m_env.file(QStringLiteral("user"));
    QDir().mkpath(ProjectsFolder);
    m_session = std::make_unique<Session>();
    QVERIFY(m_session->connectLocal(db));
}

// Gives each test a new workbench on the shared session, replacing the previous one. It returns a
// reference, so the QVERIFY macros, which return nothing, cannot be used; qFatal ends the run
// instead.
Bench &SchemaFindTest::open()
{
    m_bench = std::make_unique<Bench>(m_session->session, m_env.file(QStringLiteral("Projetos")));
    if (!m_bench->open())
        qFatal("the metadata did not arrive");
    m_bench->wb->activateWindow();
    if (!QTest::qWaitForWindowActive(m_bench->wb.get()))
        qFatal("the workbench did not become active");
    return *m_bench;
}

void SchemaFindTest::usedByJumpsToEachObject()
{
    Bench &b = open();
    QTreeWidgetItem *items = findItem(b.wb->TreeView, db::MetaKind::Table, QStringLiteral("ITEMS"));
    QVERIFY(items);
    // The button works on the tree's current item, so the selection has to come before the click.
    b.wb->TreeView->setCurrentItem(items);
    b.get<QPushButton>("btnUsadoPor")->click();
    auto *dialog = b.get<SchemaFindDialog>("frmDependencias");
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Usado por: ITEMS"));
    const QStringList users = itemTexts(dialog->lstFound);
    // Then the key and foreign key constraints, which the engine names.
    QCOMPARE(users.mid(0, 5), (QStringList{"view BIG_ITEMS", "function ORDER_TOTAL", "trigger ITEMS_BI",
                                           "package SHOP", "constraint CK_QTY"}));
    // Five names above, two constraints with engine-made names, and the index checked below make
    // 8.
    QCOMPARE(users.size(), 8);
    QCOMPARE(users.last(), QStringLiteral("index IX_ITEMS_QTY"));

    activate(dialog->lstFound, QStringLiteral("view BIG_ITEMS"));
    // Checked first because the lines below dereference the node.
    QVERIFY(selectedNode(b));
    QCOMPARE(selectedNode(b)->Name(), QStringLiteral("BIG_ITEMS"));
    auto *code = b.get<SqlEditor>("advMemoScript");
    QVERIFY2(code->text().contains(QLatin1String("CREATE VIEW BIG_ITEMS")), qPrintable(code->text()));
    activate(dialog->lstFound, QStringLiteral("trigger ITEMS_BI"));
    QCOMPARE(selectedNode(b)->Kind(), db::MetaKind::Trigger);
    QCOMPARE(selectedNode(b)->Name(), QStringLiteral("ITEMS_BI"));
    QCOMPARE(b.wb->cxPageControlMaster->currentIndex(), 0);

    // A column from the tree's own menu: what the computed column reads.
    QTreeWidgetItem *total = findItem(b.wb->TreeView, db::MetaKind::TableField, QStringLiteral("TOTAL"));
    QVERIFY(total);
    b.wb->TreeView->setCurrentItem(total);
    b.wb->TreeView->findChild<QAction *>(QStringLiteral("actUsa"))->trigger();
    // The same dialog pointer is read again: the second query must refill the window already open,
    // not make another.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Usa: ITEMS.TOTAL"));
    QCOMPARE(itemTexts(dialog->lstFound), (QStringList{"table ITEMS.PRICE", "table ITEMS.QTY"}));
    activate(dialog->lstFound, QStringLiteral("table ITEMS.QTY"));
    // The entry says "table", yet the jump must land on the column's own node.
    QCOMPARE(selectedNode(b)->Kind(), db::MetaKind::TableField);
    QCOMPARE(selectedNode(b)->Name(), QStringLiteral("QTY"));
}

void SchemaFindTest::searchOpensSourceAtLine()
{
    Bench &b = open();
    QTest::keyClick(b.wb->TreeView, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto *dialog = b.get<SchemaFindDialog>("frmProcurarNoBanco");
    QVERIFY(dialog->isVisible());
    // Lower case on purpose: the hits below are in upper case, so the default search must ignore
    // case.
    QTest::keyClicks(dialog->edtProcurar, QStringLiteral("new.qty"));
    QTest::keyClick(dialog->edtProcurar, Qt::Key_Return);
    QCOMPARE(itemTexts(dialog->lstFound),
             (QStringList{"trigger ITEMS_BI:3  IF (NEW.QTY IS NULL) THEN", "trigger ITEMS_BI:4  NEW.QTY = 1;"}));

    activate(dialog->lstFound, QStringLiteral("trigger ITEMS_BI:4"));
    QCOMPARE(selectedNode(b)->Name(), QStringLiteral("ITEMS_BI"));
    auto *code = b.get<SqlEditor>("advMemoScript");
    int line = -1, index = -1;
    code->getCursorPosition(&line, &index);
    // The line comes from the cursor and is read back through the same editor, so the test need
    // not convert the hit's 4 to the editor's own numbering.
    QCOMPARE(code->text(line).trimmed(), QStringLiteral("NEW.QTY = 1;"));
    QCOMPARE(code->selectedText().trimmed(), QStringLiteral("NEW.QTY = 1;"));

    // Only in code: the comment and the string of CLOSE_ORDER are left out.
    dialog->edtProcurar->setText(QStringLiteral("ITEMS"));
    dialog->chkCodeOnly->setChecked(true);
    QTest::keyClick(dialog->edtProcurar, Qt::Key_Return);
    // An empty list would pass this too; the repeat with the box cleared shows that CLOSE_ORDER
    // does mention ITEMS.
    QVERIFY(!itemTexts(dialog->lstFound).join(u'\n').contains(QLatin1String("CLOSE_ORDER")));
    dialog->chkCodeOnly->setChecked(false);
    QTest::keyClick(dialog->edtProcurar, Qt::Key_Return);
    QVERIFY(itemTexts(dialog->lstFound).join(u'\n').contains(QLatin1String("CLOSE_ORDER")));
    dialog->chkRegex->setChecked(true);
    dialog->edtProcurar->setText(QStringLiteral("(unclosed"));
    QTest::keyClick(dialog->edtProcurar, Qt::Key_Return);
    QVERIFY(dialog->lblFindStatus->text().startsWith(QLatin1String("Erro: ")));
    // The previous search left hits in the list, so zero shows that a bad pattern clears them as
    // well as reporting the error.
    QCOMPARE(dialog->lstFound->count(), 0);
}

QTEST_MAIN(SchemaFindTest)
#include "tst_schemafind.moc"
