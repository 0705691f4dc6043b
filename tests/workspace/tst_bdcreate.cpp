/*
 * Drives the window that builds and runs a CREATE DATABASE script: the tests fill its edits, click
 * its buttons, then compare the script text, the dialogs asked and the files left on disk. One
 * responder, installed before the first test, answers folder and yes/no dialogs from two fields
 * that init() resets, so a test sets its answer before the click that asks. The statements a run
 * goes through are collected from mmoParse by record(). The tests that create a database first
 * bind the session's data module to the local or the server connection, and afterwards read the
 * result through a fresh attachment.
 */
#include "accessibilitycheck.h"
#include "bdcreate.h"
#include "datamodule.h"
#include "dbtest.h"
#include "connectionsession.h"
#include "dialogs.h"
#include "frametop.h"
#include "installsettings.h"
#include "sqleditor.h"
#include "statement.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace quillet;

namespace {

// Finds the first line of the CREATE DATABASE statement; its USER and PAGE_SIZE lines are separate
// and not returned. A script without the statement gives a null string, which matches none of the
// expected statements.
QString createLine(const QStringList &lines)
{
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("CREATE DATABASE")))
            return l;
    return QString();
}

// Page size of a database, read through a fresh attachment.
int pageSize(const QString &databaseName, const QString &user, const QString &password)
{
    // Declared before the transaction and the statement that use it, so it is destroyed after
    // both.
    db::DatabaseConnection c;
    test::configure(c, databaseName, user, password);
    c.setConnected(true);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::SqlStatement q(c, tr);
    // The monitoring table describes the database this connection is attached to, so no name has
    // to be passed in the query.
    q.prepare(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE"));
    q.execute();
    // No row gives -1, which can never equal a real page size, so the caller's comparison fails
    // instead of passing by chance.
    const int size = q.fetch() ? q.value(0).toInt() : -1;
    // Closed from the inside out: the cursor, then its transaction, then the connection, leaving
    // the file free for the next attachment.
    q.closeCursor();
    tr.Commit();
    c.setConnected(false);
    return size;
}

} // namespace

// Tests share only the answers, the list of parsed statements and the global request log; init()
// resets them all, so the tests do not depend on their order.
class BDCreateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void createsWindowInItsInitialState();
    void generatedScript_data();
    void generatedScript();
    void gerarScriptDiscardsEdits();
    void criarNestaPastaTakesTheChosenFolder();
    void executeDoesNothingBeforeInicializar();
    void existingFileAskedAndKeptOnNo();
    void executeCreatesEmbeddedDatabase();
    void executeFailureKeepsScript();
    void executeCreatesDatabaseOnServer();

private:
    // Reply to the folder chooser; empty stands for a cancelled dialog.
    QString answerFolder;
    // Reply to yes/no questions, "yes" or "no"; read when the question is asked, so it can change
    // between two clicks of one test.
    QString answerYesNo;
    // Each text mmoParse has taken since record() was called, oldest first.
    QStringList parsed;
    void record(TfrmBDCreate &w);
};

// Runs once before all tests, so the lock folder is set before any of them opens the embedded
// engine.
void BDCreateTest::initTestCase()
{
    // The embedded engine needs a lock folder it can write.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        // Static so that the folder lasts until the program ends; a local one would be deleted on
        // return while the variable still named it.
        static QTemporaryDir lock;
        qputenv("FIREBIRD_LOCK", lock.path().toUtf8());
    }
    // Captures the test object, which outlives every test, and reads its fields at the time of the
    // request. Dialogs of other kinds get an empty answer.
    ui::setResponder([this](const ui::DialogRequest &r) -> QString {
        switch (r.kind) {
        case ui::DialogKind::Folder:
            return answerFolder;
        case ui::DialogKind::YesNo:
            return answerYesNo;
        default:
            return QString();
        }
    });
}

// Runs before each test and each data row. The defaults are the harmless ones: the folder chooser
// is cancelled and no file may be deleted.
void BDCreateTest::init()
{
    ui::requests().clear();
    answerFolder.clear();
    answerYesNo = QStringLiteral("no");
    parsed.clear();
}

// Collects the statements of a run by listening to mmoParse, which shows them one after another;
// reading it at the end would give only the last. Call it just before the run and keep the window
// alive while it goes on, since the slot holds a reference to it.
void BDCreateTest::record(TfrmBDCreate &w)
{
    connect(w.mmoParse, &QPlainTextEdit::textChanged, this,
            [this, &w] { parsed << w.mmoParse->toPlainText(); });
}

void BDCreateTest::createsWindowInItsInitialState()
{
    TfrmBDCreate w(nullptr);
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvan - Criação de Database"));
    QCOMPARE(w.frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Criando BD..."));
    QCOMPARE(w.size(), QSize(636, 547));
    QVERIFY(!w.p_Initiated());
    // Looks a control up by object name among the four classes used here. A missing one yields
    // "<missing>", so the comparison fails with a readable text instead of a null pointer being
    // followed.
    auto text = [&w](const char *name) {
        if (auto *l = w.findChild<QLabel *>(QLatin1String(name)))
            return l->text();
        if (auto *e = w.findChild<QLineEdit *>(QLatin1String(name)))
            return e->text();
        if (auto *b = w.findChild<QPushButton *>(QLatin1String(name)))
            return b->text();
        if (auto *m = w.findChild<QPlainTextEdit *>(QLatin1String(name)))
            return m->toPlainText();
        return QStringLiteral("<missing>");
    };
    QCOMPARE(text("cxlbl1"), QStringLiteral("Pasta do Banco"));
    QCOMPARE(text("cxTextEditBDFolder"), QStringLiteral("/Path/"));
    QCOMPARE(text("cxlblNomedoBanco"), QStringLiteral("Nome do banco"));
    QCOMPARE(text("cxTextEditBDName"), QStringLiteral("DataBase.FDB"));
    QCOMPARE(text("cxbtnPath"), QStringLiteral("Criar nesta pasta"));
    QCOMPARE(text("cxBtnGerar"), QStringLiteral("Gerar Script"));
    QCOMPARE(text("cxbtnExecScript"), QStringLiteral("Execute"));
    QCOMPARE(text("lblExecProcTrig"), QStringLiteral("Ainda não executado"));
    QCOMPARE(text("mmoParse"), QStringLiteral("mmoParse"));
    QVERIFY(w.findChild<SqlEditor *>(QStringLiteral("advMemoScript")));
    w.show();
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&w);

    // The passed path never reaches the script: the folder edit does.
    w.Inicializar(QStringLiteral("/somewhere/else/DB.FDB"));
    QVERIFY(w.p_Initiated());
    const QStringList expected{
        QStringLiteral("/*"),
        QStringLiteral("Este script não é salvo... apenas executado."),
        QStringLiteral("Faça as alterações de usuário e senha caso seja necessário"),
        QStringLiteral("Por favor! Use o botão gerar script para usar os edits"),
        QStringLiteral("*/"),
        QString(),
        QStringLiteral("SET SQL DIALECT 3;"),
        QString(),
        QStringLiteral("CREATE DATABASE '/Path/DataBase.FDB'"),
        QStringLiteral("USER 'SYSDBA' PASSWORD '") + InstallSettings::defaultAdminPassword() + u'\'',
        QStringLiteral("PAGE_SIZE 4096;"),
    };
    QCOMPARE(w.advMemoScript->textLines(), expected);
    // The expected USER line is built from the same function, so an empty default password would
    // still match above; this check rules that out.
    QVERIFY(!InstallSettings::defaultAdminPassword().isEmpty());
}

// Rows pair the two edits with the statement they must give. The path is plain text joining:
// folder, a "/" if it does not end in one, then the name. So "srv/3051:/db" and "X.FDB" give
// "srv/3051:/db/X.FDB", with the host part left as typed.
void BDCreateTest::generatedScript_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("statement");
    QTest::newRow("trailing separator kept") << "/data/" << "Vendas.fdb" << "CREATE DATABASE '/data/Vendas.fdb'";
    QTest::newRow("separator added") << "/data" << "Vendas.fdb" << "CREATE DATABASE '/data/Vendas.fdb'";
    QTest::newRow("None names DATABASE.GDB") << "/data" << "None" << "CREATE DATABASE '/data/DATABASE.GDB'";
    QTest::newRow("none is just a name") << "/data" << "none" << "CREATE DATABASE '/data/none'";
    QTest::newRow("empty name names the folder") << "/data" << "" << "CREATE DATABASE '/data/'";
    QTest::newRow("server form") << "srv/3051:/db" << "X.FDB" << "CREATE DATABASE 'srv/3051:/db/X.FDB'";
}

void BDCreateTest::generatedScript()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, statement);
    TfrmBDCreate w(nullptr);
    w.Inicializar(QString());
    w.cxTextEditBDFolder->setText(folder);
    w.cxTextEditBDName->setText(name);
    QTest::mouseClick(w.cxBtnGerar, Qt::LeftButton);
    QCOMPARE(createLine(w.advMemoScript->textLines()), statement);
    // Five comment lines, a blank, the dialect, a blank, and three lines of CREATE DATABASE make
    // 11, whatever the edits hold.
    QCOMPARE(w.advMemoScript->textLines().size(), 11);
    // The file name must be the quoted path itself: mid(17) drops the 17 characters of "CREATE
    // DATABASE '" and chopped(1) the closing quote, which leaves "/data/Vendas.fdb" for the first
    // row.
    QCOMPARE(w.DatabaseFileName(), statement.mid(17).chopped(1));
}

void BDCreateTest::gerarScriptDiscardsEdits()
{
    TfrmBDCreate w(nullptr);
    w.Inicializar(QString());
    const QStringList generated = w.advMemoScript->textLines();
    // Replaces the whole text, so the comparison below holds only if the button rebuilds the
    // script from the edits and keeps nothing of the old content.
    w.advMemoScript->setTextLines({QStringLiteral("SELECT 1 FROM RDB$DATABASE;")});
    QTest::mouseClick(w.cxBtnGerar, Qt::LeftButton);
    QCOMPARE(w.advMemoScript->textLines(), generated);
}

// The folder button does three things in one click: it asks, fills the folder edit and regenerates
// the script. An empty answer must stop it after the first.
void BDCreateTest::criarNestaPastaTakesTheChosenFolder()
{
    TfrmBDCreate w(nullptr);
    w.Inicializar(QString());
    // Cancelled: nothing changes.
    QTest::mouseClick(w.cxbtnPath, Qt::LeftButton);
    QCOMPARE(w.cxTextEditBDFolder->text(), QStringLiteral("/Path/"));
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Folder);

    answerFolder = QStringLiteral("/home/dev/bancos");
    QTest::mouseClick(w.cxbtnPath, Qt::LeftButton);
    QCOMPARE(w.cxTextEditBDFolder->text(), answerFolder);
    // The edit keeps the folder as chosen; the separator is added only in the path derived from
    // it.
    QCOMPARE(w.p_Path(), QStringLiteral("/home/dev/bancos/"));
    QCOMPARE(createLine(w.advMemoScript->textLines()),
             QStringLiteral("CREATE DATABASE '/home/dev/bancos/DataBase.FDB'"));
}

// Everything a run needs is there, a script and an existing file of that name, but Inicializar was
// not called. The click must then neither ask about the file nor touch it.
void BDCreateTest::executeDoesNothingBeforeInicializar()
{
    test::TestEnv env;
    test::writeBytes(env.file(QStringLiteral("DataBase.FDB")), "old");
    ConnectionSession session;
    db::TDMPrinc &dm = *session.dataModule();
    TfrmBDCreate w(&session);
    w.cxTextEditBDFolder->setText(env.path());
    w.GenerateScript(w.cxTextEditBDName->text());
    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    QVERIFY(ui::requests().isEmpty());
    QCOMPARE(w.lblExecProcTrig->text(), QStringLiteral("Ainda não executado"));
    QCOMPARE(test::readBytes(env.file(QStringLiteral("DataBase.FDB"))), QByteArray("old"));
}

void BDCreateTest::existingFileAskedAndKeptOnNo()
{
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("Velho.fdb"));
    test::writeBytes(file, "not a database");
    ConnectionSession session;
    db::TDMPrinc &dm = *session.dataModule();
    // The binding is made on the session's worker, not on the test's own thread.
    session.worker().call([&] { dm.bindTo(dm.UIBDBLocal); });
    TfrmBDCreate w(&session);
    w.Inicializar(QString());
    // Set before the folder click, because that click regenerates the script from both edits;
    // replaceAll below then has "Velho.fdb" to find.
    w.cxTextEditBDName->setText(QStringLiteral("Velho.fdb"));
    answerFolder = env.path();
    QTest::mouseClick(w.cxbtnPath, Qt::LeftButton);
    // The editor names another file; the question follows the edits.
    w.advMemoScript->replaceAll(QStringLiteral("Velho.fdb"), QStringLiteral("Outro.fdb"));
    // Drops the folder request just recorded, so that the indexes below count from the click on
    // Execute.
    ui::requests().clear();

    answerYesNo = QStringLiteral("no");
    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    // Answering "no" gives two requests: the question, then the notice that the run was given up.
    // Neither the file named in the edits nor the one named in the script may have been touched.
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(ui::requests()[0].kind, ui::DialogKind::YesNo);
    QCOMPARE(ui::requests()[0].text, QStringLiteral("Arquivo existe. Apagar?"));
    QCOMPARE(ui::requests()[1].text, QStringLiteral("ABORTANDO"));
    QCOMPARE(test::readBytes(file), QByteArray("not a database"));
    QCOMPARE(w.lblExecProcTrig->text(), QStringLiteral("Ainda não executado"));
    QVERIFY(!QFile::exists(env.file(QStringLiteral("Outro.fdb"))));

    // A name that is a folder is not a file to delete: no question.
    QDir(env.path()).mkdir(QStringLiteral("pasta.fdb"));
    w.cxTextEditBDName->setText(QStringLiteral("pasta.fdb"));
    // A script that creates nothing, so this click tests only whether the question is asked.
    w.advMemoScript->setTextLines({QStringLiteral("SET SQL DIALECT 3;")});
    ui::requests().clear();
    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    QVERIFY(ui::requests().isEmpty());
    QVERIFY(QFileInfo(env.file(QStringLiteral("pasta.fdb"))).isDir());
}

void BDCreateTest::executeCreatesEmbeddedDatabase()
{
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("Novo.fdb"));
    // A file that is no database stands in the way, so the run can succeed only if the "yes"
    // really removes it.
    test::writeBytes(file, "stale");
    ConnectionSession session;
    db::TDMPrinc &dm = *session.dataModule();
    session.worker().call([&] { dm.bindTo(dm.UIBDBLocal); }); // local access, as ConfigureConnection binds it
    TfrmBDCreate w(&session);
    w.Inicializar(QString());
    w.cxTextEditBDFolder->setText(env.path());
    w.cxTextEditBDName->setText(QStringLiteral("Novo.fdb"));
    QTest::mouseClick(w.cxBtnGerar, Qt::LeftButton);
    // An edit runs as it stands: a table on the new database.
    w.advMemoScript->append(QStringLiteral("\nCREATE TABLE CLIENTES (ID INTEGER NOT NULL);"));
    record(w);

    answerYesNo = QStringLiteral("yes");
    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests()[0].text, QStringLiteral("Arquivo existe. Apagar?"));
    // The run may still be going when the click returns, so the label is polled for up to a
    // minute.
    QTRY_COMPARE_WITH_TIMEOUT(w.lblExecProcTrig->text(), QStringLiteral("Executado."), 60000);
    const QString create = QStringLiteral("CREATE DATABASE '") + file + QStringLiteral("'\nUSER 'SYSDBA' PASSWORD '")
        + InstallSettings::defaultAdminPassword() + QStringLiteral("'\nPAGE_SIZE 4096");
    // Statements arrive without the closing semicolon and without the comment block at the top,
    // but with their inner line breaks kept.
    QCOMPARE(parsed, (QStringList{QStringLiteral("SET SQL DIALECT 3"), create,
                                  QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL)")}));
    QCOMPARE(w.mmoParse->toPlainText(), parsed.last());
    QVERIFY(!dm.UIBDBLocal->Connected());
    QVERIFY(!dm.UIBDB1->Connected());

    // A real database with the page size asked for and the table committed.
    QCOMPARE(pageSize(file, QStringLiteral("SYSDBA"), QStringLiteral("x")), 4096);
    db::DatabaseConnection c;
    test::configure(c, file);
    c.setConnected(true);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::SqlStatement q(c, tr);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CLIENTES'"));
    q.execute();
    QVERIFY(q.fetch());
    // A separate connection sees only committed work, so a count of 1 proves that the run
    // committed the table.
    QCOMPARE(q.value(0).toInt(), 1);
}

void BDCreateTest::executeFailureKeepsScript()
{
    test::TestEnv env;
    ConnectionSession session;
    db::TDMPrinc &dm = *session.dataModule();
    session.worker().call([&] { dm.bindTo(dm.UIBDBLocal); });
    TfrmBDCreate w(&session);
    w.Inicializar(QString());
    // Nothing here creates this folder, so the engine has no place to put the file and CREATE
    // DATABASE fails.
    w.cxTextEditBDFolder->setText(env.file(QStringLiteral("sem/pasta")));
    QTest::mouseClick(w.cxBtnGerar, Qt::LeftButton);
    const QStringList script = w.advMemoScript->textLines();
    record(w);

    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.lblExecProcTrig->text(), QStringLiteral("Ainda não executado. Except"), 60000);
    QCOMPARE(w.advMemoScript->textLines(), script);
    // The last statement shown is the one that failed. In the generated script it starts at index
    // 8, after five comment lines, a blank, the dialect and another blank; the marker is looked
    // for there.
    QVERIFY(parsed.last().startsWith(QLatin1String("CREATE DATABASE")));
    // The failing statement is marked and the reason is at hand.
    QVERIFY(w.advMemoScript->hasErrorMarker(8));
    QVERIFY(!w.lblExecProcTrig->toolTip().isEmpty());
    // The statement that failed contains the password, so the reason shown to the user must not
    // repeat it.
    QVERIFY(!w.lblExecProcTrig->toolTip().contains(InstallSettings::defaultAdminPassword()));

    // Without a data module the run fails the same way.
    TfrmBDCreate alone(nullptr);
    alone.Inicializar(QString());
    QTest::mouseClick(alone.cxbtnExecScript, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(alone.lblExecProcTrig->text(), QStringLiteral("Ainda não executado. Except"), 10000);
}

void BDCreateTest::executeCreatesDatabaseOnServer()
{
    const test::TestServer server;
    QUILLET_REQUIRE_TEST_SERVER(server);
    // The process id keeps two test runs on the same server from using one file.
    const QString name = QStringLiteral("criado_%1.fdb").arg(QCoreApplication::applicationPid());
    const QString serverFile = QDir(server.dataDir).filePath(name);
    // A leftover file would bring up the question, and the default "no" would abort the run.
    QFile::remove(serverFile);

    ConnectionSession session;
    db::TDMPrinc &dm = *session.dataModule();
    // TCP access as ConfigureConnection leaves it: the profile's database on
    // the server; the folder typed is a path on that server.
    session.worker().call([&] {
        dm.UIBDB1->setDatabaseName(server.databaseName(QStringLiteral("perfil.fdb")));
        dm.bindTo(dm.UIBDB1);
    });
    TfrmBDCreate w(&session);
    w.Inicializar(QString());
    w.cxTextEditBDFolder->setText(server.dataDir);
    w.cxTextEditBDName->setText(name);
    // Must come before the password is replaced, since generating discards edits made in the
    // script.
    QTest::mouseClick(w.cxBtnGerar, Qt::LeftButton);
    // The script says to change user and password where needed.
    w.advMemoScript->replaceAll(QStringLiteral("PASSWORD '") + InstallSettings::defaultAdminPassword() + u'\'',
                                QStringLiteral("PASSWORD '") + server.password + u'\'', true);
    record(w);

    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.lblExecProcTrig->text(), QStringLiteral("Executado."), 60000);
    QCOMPARE(parsed.size(), 2);
    QVERIFY(parsed.last().startsWith(QStringLiteral("CREATE DATABASE '") + serverFile + u'\''));
    QVERIFY(!dm.UIBDB1->Connected());
    // Looks for the server's file through the local file system, so the test needs the server's
    // data folder to be reachable from here under the same path.
    QVERIFY(QFileInfo::exists(serverFile));
    QCOMPARE(pageSize(server.databaseName(name), server.user, server.password), 4096);

    // The file now exists in the server's folder: the question comes first.
    answerYesNo = QStringLiteral("no");
    ui::requests().clear();
    QTest::mouseClick(w.cxbtnExecScript, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(ui::requests()[1].text, QStringLiteral("ABORTANDO"));
    QVERIFY(QFileInfo::exists(serverFile));
    QFile::remove(serverFile);
}

QTEST_MAIN(BDCreateTest)
#include "tst_bdcreate.moc"
