// The "Comparar bancos" window on the private server: the sample employee
// schema (the connected database) against a changed copy chosen by its
// profile. The tree of differences with its counts, the two DDLs with the
// differing lines marked, an object left out of the script, the script
// saved (and a save that fails), refused when edited to commit on its way,
// run with a failure forced in the middle (nothing changes), then run on the
// copy, after which only the object left out still differs.

#include "dbtest.h"
#include "dialogs.h"
#include "frmcompare.h"
#include "profiles.h"
#include "scriptrunner.h"
#include "sqleditor.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace quillet;
using namespace quillet::compare;

namespace {

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &group, const QString &name)
{
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *top = tree->topLevelItem(g);
        if (!top->text(0).startsWith(group + QStringLiteral(" (")))
            continue;
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == name)
                return top->child(i);
    }
    return nullptr;
}

QStringList groupTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        texts.append(tree->topLevelItem(g)->text(0));
    return texts;
}

} // namespace

class FrmCompareTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { ui::setResponder(nullptr); }
    void mainPath();

private:
    QString makeDatabase(const QString &name, const QStringList &scripts);

    test::TestEnv m_env;
    test::TestServer m_server;
    QString m_source, m_targetPath, m_project;
};

QString FrmCompareTest::makeDatabase(const QString &name, const QStringList &scripts)
{
    const QString file = QDir(m_server.dataDir)
                             .filePath(QStringLiteral("%1-%2.fdb").arg(name).arg(QCoreApplication::applicationPid()));
    const QString database = m_server.databaseName(QFileInfo(file).fileName());
    db::DatabaseConnection c;
    test::configure(c, database, m_server.user, m_server.password);
    c.createDatabase(test::createStatement(database, m_server.user, m_server.password), 3);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::ScriptRunner runner;
    runner.setTransaction(&tr);
    for (const QString &script : scripts) {
        runner.setScript(QString::fromUtf8(test::readBytes(QStringLiteral(COMPARE_FIXTURES "/") + script)).split(u'\n'));
        runner.ExecuteScript();
        tr.Commit();
    }
    c.setConnected(false);
    return file;
}

void FrmCompareTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    m_source = m_server.databaseName(QFileInfo(makeDatabase(QStringLiteral("win-employee"),
                                                            {QStringLiteral("employee.sql")}))
                                         .fileName());
    m_targetPath = makeDatabase(QStringLiteral("win-copy"), {QStringLiteral("employee.sql"), QStringLiteral("changes.sql")});
    // The project's profiles: the connected one, another, and the copy, reached over TCP.
    m_project = m_env.file(QStringLiteral("projeto"));
    QVERIFY(QDir().mkpath(m_project));
    const std::unique_ptr<TIniManager> list = profiles::openFolderList(m_project);
    QVERIFY(profiles::writeFolderList(*list, {QStringLiteral("EMPLOYEE"), QStringLiteral("OUTRO"), QStringLiteral("COPIA")},
                                      QStringLiteral("EMPLOYEE")));
    const std::unique_ptr<TIniManager> profile = profiles::openProfile(m_project, QStringLiteral("COPIA"));
    QVERIFY(profiles::writeProfile(*profile, QStringLiteral("COPIA"),
                                   {QStringLiteral("Firebird"), QStringLiteral("Remota"), m_server.port, m_server.user,
                                    m_server.password, QString(), QStringLiteral("3"), m_server.host, m_targetPath}));
}

void FrmCompareTest::mainPath()
{
    const QString source = m_source;
    const test::TestServer server = m_server;
    const auto session = [source, server] {
        return std::make_unique<CompareSession>([source, server](db::DatabaseConnection &c) {
            test::configure(c, source, server.user, server.password);
        });
    };
    TfrmCompare w(session(), source, m_project);
    w.show();
    // The connected database is not proposed as its own target.
    QCOMPARE(w.cbxTarget->currentText(), QStringLiteral("OUTRO"));
    w.cbxTarget->setCurrentText(QStringLiteral("COPIA"));
    QVERIFY(!w.btnGenerate->isEnabled());

    QSignalSpy compared(&w, &TfrmCompare::compared);
    w.btnCompare->click();
    QVERIFY(!w.btnCompare->isEnabled()); // one comparison at a time
    QVERIFY(compared.wait(60000));
    QVERIFY2(w.diff(), qPrintable(w.lblStatus->text()));
    QCOMPARE(w.lblStatus->text(), QStringLiteral("27 diferença(s) com COPIA."));
    QCOMPARE(groupTexts(w.treeDiff),
             (QStringList{"Domínios (1)", "Generators (2)", "Exceções (1)", "Tabelas (3)", "Colunas (5)",
                          "Restrições (4)", "Índices (2)", "Views (1)", "Procedures (4)", "Triggers (1)",
                          "Permissões (1)", "Descrições (2)"}));
    // An unnamed constraint is shown with its table.
    QVERIFY(findItem(w.treeDiff, QStringLiteral("Restrições"),
                     QStringLiteral("SALARY_HISTORY: PRIMARY KEY (EMP_NO, CHANGE_DATE, UPDATER_ID)")));
    // The next window proposes the target compared with last.
    QCOMPARE(TfrmCompare(session(), source, m_project).cbxTarget->currentText(), QStringLiteral("COPIA"));

    // The view side by side: the source's column the copy lacks is marked.
    QTreeWidgetItem *view = findItem(w.treeDiff, QStringLiteral("Views"), QStringLiteral("PHONE_LIST"));
    QVERIFY(view);
    QCOMPARE(view->text(1), QStringLiteral("alterado: colunas, código"));
    w.treeDiff->setCurrentItem(view);
    QVERIFY(w.memoSource->toPlainText().startsWith(QLatin1String("CREATE VIEW PHONE_LIST")));
    QVERIFY(w.memoTarget->toPlainText().startsWith(QLatin1String("CREATE VIEW PHONE_LIST")));
    const QStringList sourceLines = w.memoSource->toPlainText().split(u'\n');
    // Long lines wrap in the narrow panes rather than run out of sight.
    QCOMPARE(w.memoSource->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!w.markedLines(true).isEmpty());
    for (int line : w.markedLines(true))
        QVERIFY2(sourceLines[line].contains(QLatin1String("LOCATION")), qPrintable(sourceLines[line]));
    QVERIFY(!w.markedLines(false).isEmpty());
    // A table only in the target: all of it on one side.
    w.treeDiff->setCurrentItem(findItem(w.treeDiff, QStringLiteral("Tabelas"), QStringLiteral("PROJECT_NOTES")));
    QCOMPARE(w.memoSource->toPlainText(), QString());
    QVERIFY(w.memoTarget->toPlainText().startsWith(QLatin1String("CREATE TABLE PROJECT_NOTES")));

    // A new table left out takes its keys and index along, unchecked and named.
    QTreeWidgetItem *table = findItem(w.treeDiff, QStringLiteral("Tabelas"), QStringLiteral("SALARY_HISTORY"));
    QVERIFY(table);
    table->setCheckState(0, Qt::Unchecked);
    w.btnGenerate->click();
    QVERIFY2(!w.edtScript->text().contains(QLatin1String("SALARY_HISTORY")), qPrintable(w.edtScript->text()));
    QTreeWidgetItem *index = findItem(w.treeDiff, QStringLiteral("Índices"), QStringLiteral("CHANGEX"));
    QVERIFY(index);
    QCOMPARE(index->checkState(0), Qt::Unchecked);
    QVERIFY2(w.lblRun->text().startsWith(QStringLiteral("Também deixados de fora, porque dependem do que foi desmarcado: ")) &&
                 w.lblRun->text().contains(QLatin1String("CHANGEX")),
             qPrintable(w.lblRun->text()));
    for (QTreeWidgetItem *item : {table, index})
        item->setCheckState(0, Qt::Checked);
    for (const char *key :
         {"SALARY_HISTORY: FOREIGN KEY (EMP_NO)", "SALARY_HISTORY: PRIMARY KEY (EMP_NO, CHANGE_DATE, UPDATER_ID)"}) {
        QTreeWidgetItem *constraint = findItem(w.treeDiff, QStringLiteral("Restrições"), QLatin1String(key));
        QVERIFY2(constraint, key);
        constraint->setCheckState(0, Qt::Checked);
    }

    // A generator left out, drops asked for.
    QTreeWidgetItem *generator = findItem(w.treeDiff, QStringLiteral("Generators"), QStringLiteral("CUST_NO_GEN"));
    QVERIFY(generator);
    generator->setCheckState(0, Qt::Unchecked);
    w.chkDrops->setChecked(true);
    w.btnGenerate->click();
    const QString script = w.edtScript->text();
    QVERIFY2(script.contains(QLatin1String("\nDROP TABLE PROJECT_NOTES;\n")), qPrintable(script));
    QVERIFY2(!script.contains(QLatin1String("CUST_NO_GEN")), qPrintable(script));
    QVERIFY(w.btnSave->isEnabled() && w.btnRun->isEnabled());

    // Saved as written; a save that cannot be made says so and leaves no file.
    const QString saved = m_env.file(QStringLiteral("changes.sql"));
    QString answer = saved;
    ui::requests().clear();
    ui::setResponder([&answer](const ui::DialogRequest &r) {
        return r.kind == ui::DialogKind::SaveFile ? answer : QStringLiteral("yes");
    });
    w.btnSave->click();
    QCOMPARE(QString::fromUtf8(test::readBytes(saved)), script);
    answer = saved + QStringLiteral("/inside-a-file.sql");
    w.btnSave->click();
    QCOMPARE(ui::requests().last().kind, ui::DialogKind::Error);
    QVERIFY(ui::requests().last().text.startsWith(QStringLiteral("Não foi possível salvar o script: ")));
    QCOMPARE(QString::fromUtf8(test::readBytes(saved)), script);

    // A script edited to commit on its way cannot run as one transaction:
    // refused before anything runs.
    w.edtScript->setText(QStringLiteral("COMMIT WORK;\n") + script);
    w.btnRun->click();
    QVERIFY(!w.running());
    QVERIFY2(w.lblRun->text().startsWith(QStringLiteral("O script não pode ser executado em uma só transação")),
             qPrintable(w.lblRun->text()));

    // A statement failing late rolls back all that ran before it: the copy
    // still differs in everything.
    QStringList lines = script.split(u'\n');
    lines.insert(lines.indexOf(QStringLiteral("/* Comments */")), QStringLiteral("ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;"));
    w.edtScript->setText(lines.join(u'\n'));
    QSignalSpy ran(&w, &TfrmCompare::runFinished);
    w.btnRun->click();
    QVERIFY(ran.wait(120000));
    QVERIFY2(w.lblRun->text().startsWith(QLatin1String("Falhou, e nada foi mudado no destino")),
             qPrintable(w.lblRun->text()));
    compared.clear();
    w.btnCompare->click();
    QVERIFY(compared.wait(60000));
    QCOMPARE(w.lblStatus->text(), QStringLiteral("27 diferença(s) com COPIA."));
    findItem(w.treeDiff, QStringLiteral("Generators"), QStringLiteral("CUST_NO_GEN"))->setCheckState(0, Qt::Unchecked);
    w.btnGenerate->click();
    QCOMPARE(w.edtScript->text(), script);

    // Run on the copy (after the question), then compared again by itself.
    ran.clear();
    compared.clear();
    w.btnRun->click();
    QCOMPARE(ui::requests().last().kind, ui::DialogKind::YesNo);
    QVERIFY(w.running());
    QVERIFY(ran.wait(120000));
    QVERIFY2(w.lblRun->text().startsWith(QStringLiteral("Executado no destino em uma só transação: ")),
             qPrintable(w.lblRun->text()));
    QVERIFY(compared.wait(60000));
    QCOMPARE(groupTexts(w.treeDiff), QStringList{"Generators (1)"});
    QVERIFY(findItem(w.treeDiff, QStringLiteral("Generators"), QStringLiteral("CUST_NO_GEN")));
}

QTEST_MAIN(FrmCompareTest)
#include "tst_frmcompare.moc"
