// The workbench once against the private test server over TCP: the tree of
// the fixture schema arrives and a script runs and is registered.

#include "scriptspage.h"
#include "sqleditor.h"
#include "remoteinputs.h"
#include "treepage.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace quillet;
using namespace quillet::test;

// Takes one path through the workbench over a real TCP connection: it makes the fixture database
// on the test server, connects, opens the window, runs a script and loads the metadata again. The
// steps build on each other, since the last table count includes the table made by the script. The
// window must be gone before the session disconnects.
class WorkbenchServerTest : public QObject {
    Q_OBJECT
private slots:
    void treeAndScriptOverTcp();
};

void WorkbenchServerTest::treeAndScriptOverTcp()
{
    TestServer server;
    // Without a test server there is nothing to connect to, so this comes before any other step.
    QUILLET_REQUIRE_TEST_SERVER(server);
    TestEnv env;
    ProjectsFolder = env.file(QStringLiteral("user"));
    // The process number keeps runs at the same time apart; a file left under a reused number is
    // removed first.
    const QString file = QStringLiteral("workbench-%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(QDir(server.dataDir).filePath(file));
    createFixtureDatabase(server.databaseName(file), server.user, server.password);

    Session s;
    QVERIFY(s.connect(serverInputs(server, file, server.password)));
    Answers answers;
    answers.install();
    {
        // The inner block ends the window's life before Disconnect() below.
        Bench b(s.session, env.file(QStringLiteral("Projetos")));
        QVERIFY(b.open());
        QTreeWidgetItem *top = b.wb->TreeView->topLevelItem(0);
        QVERIFY(top);
        QStringList groups;
        for (int i = 0; i < top->childCount(); ++i)
            groups << top->child(i)->text(0);
        // The label carries the group's count, so this also checks that both fixture tables
        // arrived.
        QVERIFY2(groups.contains(QStringLiteral("Tables: TMetaTable(2)")), qPrintable(groups.join(u',')));
        QCOMPARE(b.wb->checkListBoxRoles->count(), 2);

        auto *page = qobject_cast<workbench::ScriptsPage *>(b.wb->page(2));
        page->cxtextedtSCTitle->setText(QStringLiteral("Servidor"));
        page->advMemoProcTrig->setTextLines({"CREATE TABLE SRV1 (A INTEGER);", "INSERT INTO SRV1 VALUES (1);"});
        // Made before the click, so the end of the run cannot be missed.
        QSignalSpy finished(page, &workbench::ScriptsPage::scriptFinished);
        page->cxbtnExecScript->click();
        QVERIFY(finished.wait(kDeadlineMs));
        QCOMPARE(page->lblExecProcTrig->text(), QStringLiteral("executado"));
        // The project folder is new, so the one entry is the script just run.
        QCOMPARE(page->cxListBoxSCList->count(), 1);

        // "Atualizar" shows the new table.
        QSignalSpy loaded(b.wb.get(), &TfrmScriptSQL::metadataLoaded);
        b.get<QPushButton>("cxbtnRefresh")->click();
        QVERIFY(loaded.wait(kDeadlineMs));
        // The two fixture tables and SRV1.
        QCOMPARE(b.wb->checkListBoxTables->count(), 3);
    }
    s.session.Disconnect();
    ui::setResponder(nullptr);
}

QTEST_MAIN(WorkbenchServerTest)
#include "tst_workbench_server.moc"
