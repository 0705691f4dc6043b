// The main window against the private test server: connecting, a refused
// login, and a server that goes away while connected and comes back.
#include "apptest.h"
#include "cipher.h"
#include "dbtest.h"
#include "eventlog.h"
#include "installsettings.h"
#include "profiles.h"
#include "queriespage.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "textfile.h"

#include <QPointer>
#include <QProgressBar>
#include <QUuid>

using namespace quillet;
using namespace quillet::test;

// Each test builds its own environment, scripted answers and application, works the window through
// its widgets, and then checks the window, the data module, the splash lines or the log. What the
// tests share is the server description and one database, which initTestCase creates before any of
// them runs. connectThroughWindow is the common way to a connection; the refused login calls
// fillFields directly, because it needs another password. The two tests that lose a connection
// also shorten the static reconnection interval, which outlives their App, and set it to 5000 at
// their end.
class MainWindowServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectToServer();
    void wrongPasswordEnablesFieldsAgain();
    void lostConnectionAndRecovery();
    void lostQueryConnectionMended();

private:
    // Fills the profile fields for the test database through the window.
    void fillFields(App &a, const QString &password);
    // Chooses a project folder, fills the fields and presses "Conectar"; the folder.
    QString connectThroughWindow(App &a, Answers &answers, const TestEnv &env);

    TestServer m_server;
    // Bare file name, set once in initTestCase. databaseName() makes the full database name from
    // it, and fillFields joins it to the server's data folder.
    QString m_file;
};

void MainWindowServerTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    // Id128 gives 32 hex digits without braces or dashes, so the first eight can go straight into
    // a file name, for example h6main-1a2b3c4d.fdb. A new name for each run keeps it from meeting
    // a database left by another.
    m_file = QStringLiteral("h6main-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    db::DatabaseConnection c;
    configure(c, m_server.databaseName(m_file), m_server.user, m_server.password);
    c.createDatabase(createStatement(m_server.databaseName(m_file), m_server.user, m_server.password), 3);
    // Only the database is needed from here on; the tests open their own connections to it through
    // the window.
    c.setConnected(false);
}

void MainWindowServerTest::fillFields(App &a, const QString &password)
{
    a.get<QComboBox>("cxComboBoxRemote")->setCurrentText(QStringLiteral("Remota"));
    a.get<QLineEdit>("cxTextHost")->setText(m_server.host);
    a.get<QLineEdit>("cxtextedtPorta")->setText(m_server.port);
    // With the type "Remota" the program puts host and port in front of this path, so the name it
    // connects with must equal m_server.databaseName(m_file). connectToServer checks that.
    a.get<QLineEdit>("cxtextedtNomeBD")->setText(QDir(m_server.dataDir).filePath(m_file));
    a.get<QLineEdit>("cxtextedtUsr")->setText(m_server.user);
    a.get<QLineEdit>("cxtextedtSenha")->setText(password);
    // This name also becomes the profile's folder and file, SERVIDOR/SERVIDOR.ConfigConex under
    // the project folder.
    a.get<QLineEdit>("cxtextedtNomeCon")->setText(QStringLiteral("SERVIDOR"));
}

// Returns without waiting for the outcome of the attempt, so each caller checks settle() before it
// looks at any result.
QString MainWindowServerTest::connectThroughWindow(App &a, Answers &answers, const TestEnv &env)
{
    const QString project = env.file(QStringLiteral("Projetos"));
    QDir().mkpath(project);
    // The folder button asks for a path and gets its reply from this list, so the path has to be
    // queued before the click.
    answers.choices << project;
    a.get<QPushButton>("cxbtnProcurarPastaProjeto")->click();
    fillFields(a, m_server.password);
    a.get<QPushButton>("cxbtnConectar")->click();
    return project;
}

void MainWindowServerTest::connectToServer()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    const QString project = connectThroughWindow(a, answers, env);
    QVERIFY(a.settle());

    // The splash keeps its newest line first; the copy is turned round to compare the steps in the
    // order they happened.
    QStringList lines = splashLines();
    std::reverse(lines.begin(), lines.end());
    QCOMPARE(lines, (QStringList{"Inicializando componentes", "Configurando Firebird", "Tentando conectar",
                                 "SQLCon: OK", "UIBCon: OK", "Conexão bem sucedida.", "Registrando conexão",
                                 "Finalizando..."}));
    QCOMPARE(a.w->MyDB(), a.dm->UIBDB1);
    QCOMPARE(a.dm->UIBDB1->DatabaseName(), m_server.databaseName(m_file));
    QCOMPARE(a.dm->UIBSecurity1->Host(), m_server.serviceHost());
    QCOMPARE(a.dm->UIBSecurity1->Protocol(), db::proTCPIP);
    QVERIFY(!a.get<QPushButton>("cxbtnConectar")->isEnabled());
    QVERIFY(a.get<QPushButton>("cxbtnDesconectar")->isEnabled());
    QVERIFY(!a.get<QWidget>("cxTextHost")->isEnabled());
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Connected);

    // A connection that succeeds registers its profile, so the password can now be read back from
    // the project folder just chosen.
    auto store = profiles::openProfile(project, QStringLiteral("SERVIDOR"));
    const TIniKeyPtr pw = store->ReadKey(QStringLiteral("SERVIDOR"), QStringLiteral("Password"),
                                         QStringLiteral("None"), QString(), ktString);
    // An empty value would pass the next check too, since it also differs from the password, so it
    // is ruled out first. The third check deciphers the stored text with the install's profile key
    // and must get the typed password back.
    QVERIFY(!pw->AsString().isEmpty());
    QVERIFY(pw->AsString() != m_server.password);
    QCOMPARE(CipherText(QStringLiteral("D"), pw->AsString(), InstallSettings::cipherProfileKey()), m_server.password);
    QCOMPARE(a.get<QComboBox>("advComboBoxFolders")->count(), 1);
    // The password never reaches the log.
    QVERIFY(!readTextLines(LogFileName).join(u'\n').contains(m_server.password));
    a.get<QPushButton>("cxbtnDesconectar")->click();
    QVERIFY(a.settle());
    QVERIFY(!a.dm->UIBDB1->Connected());
}

void MainWindowServerTest::wrongPasswordEnablesFieldsAgain()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    const QString project = env.file(QStringLiteral("Projetos"));
    QDir().mkpath(project);
    answers.choices << project;
    a.get<QPushButton>("cxbtnProcurarPastaProjeto")->click();
    // The prefix makes the password differ from the real one whatever that is.
    // connectThroughWindow cannot be used here, as it fills in the right password.
    fillFields(a, QStringLiteral("errada-") + m_server.password);
    a.get<QPushButton>("cxbtnConectar")->click();
    QVERIFY(a.settle());

    // Left newest first here, so lines.first() further down is the last step of the attempt.
    const QStringList lines = splashLines();
    const auto uib = std::find_if(lines.begin(), lines.end(),
                                  [](const QString &l) { return l.startsWith(QStringLiteral("Erro no UIB:")); });
    QVERIFY2(uib != lines.end(), qPrintable(lines.join(u'|')));
    // The prefix is 12 characters long, at positions 0 to 11. A longer line proves that the
    // server's message follows, and makes at(12) below a valid position.
    QVERIFY(uib->size() > QStringLiteral("Erro no UIB:").size());
    // "Erro no UIB:" directly followed by the server's message, on one line.
    QVERIFY2(!uib->contains(u'\n') && !uib->at(12).isSpace(), qPrintable(*uib));
    // contains() on a string list compares whole entries, so the trailing space has to match as
    // well.
    QVERIFY(lines.contains(QStringLiteral("SQLCon: Configuração alternativa II ")));
    QVERIFY(std::any_of(lines.begin(), lines.end(),
                        [](const QString &l) { return l.startsWith(QStringLiteral("Erro no SQLCon:")); }));
    QVERIFY(lines.contains(QStringLiteral("Conexão mal sucedida.")));
    QCOMPARE(lines.first(), QStringLiteral("Finalizando..."));
    QVERIFY(!lines.contains(QStringLiteral("Registrando conexão")));
    QVERIFY(!QueryConnectionReady);
    QVERIFY(a.get<QWidget>("cxTextHost")->isEnabled());
    QVERIFY(a.get<QWidget>("cxtextedtSenha")->isEnabled());
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabled());
    QVERIFY(!a.get<QPushButton>("cxbtnDesconectar")->isEnabled());
    // A refused login must register nothing, neither as a splash line nor as a profile file.
    QVERIFY(!QFileInfo::exists(project + QStringLiteral("/SERVIDOR/SERVIDOR.ConfigConex")));
    // The splash ends at the sequence's last step and stays still: nothing
    // in it repaints or runs a timer by itself once the attempt is over.
    QPointer<TfrmSplashFB> splash = CurrentSplash;
    QVERIFY(splash && splash->isVisible());
    QCOMPARE(splash->SplashProgress->value(), 0);
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy indicator; a maximum
    // of 100 rules that out.
    QCOMPARE(splash->SplashProgress->maximum(), 100);
    // Installed on the application, so it sees the events of the splash and of all its children
    // without a filter on each one. It only takes notes: returning false lets every event go on to
    // its receiver.
    struct Stillness : QObject {
        QWidget *watched = nullptr;
        QStringList moved;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::Paint && e->type() != QEvent::Timer)
                return false;
            // Climbs from the receiver through its parents, so a child widget or a timer object
            // owned by the splash counts as the splash moving.
            for (QObject *p = o; p; p = p->parent())
                if (p == watched)
                    moved << o->objectName() + QStringLiteral(" event %1").arg(int(e->type()));
            return false;
        }
    } still;
    still.watched = splash;
    qApp->installEventFilter(&still);
    // qWait keeps the event loop running, so a repaint or timer still due in these 1.5 seconds is
    // delivered and noted. A plain sleep would hide it.
    QTest::qWait(1500);
    qApp->removeEventFilter(&still);
    QVERIFY2(still.moved.isEmpty(), qPrintable(still.moved.join(u'\n')));
    splash->btnFechar->click();
    // Closing may hide the splash or delete it. In the second case the QPointer has turned null,
    // so both outcomes pass.
    QVERIFY(!splash || !splash->isVisible());
}

void MainWindowServerTest::lostConnectionAndRecovery()
{
    if (m_server.serverDir.isEmpty())
        QSKIP("QUILLET_FB_SERVER_DIR is not set: the server cannot be restarted");
    TestEnv env;
    Answers answers;
    answers.install();
    // Set before the App exists, so the session finds 300 ms whenever it reads the value.
    ConnectionSession::ReconnectIntervalMs = 300;
    App a;
    a.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.w.get()));
    connectThroughWindow(a, answers, env);
    QVERIFY(a.settle());
    QVERIFY(a.dm->UIBDB1->Connected());

    test::ServerGuard server{m_server};
    QVERIFY(server.stop());

    // Opening the workbench probes the connection first.
    ui::requests().clear();
    QTest::mouseClick(a.get<QLabel>("jvImgScript"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!requestTexts(ui::DialogKind::Message).isEmpty(), 30000);
    // The requests were emptied before the click, so the exact match means one message and no
    // second one.
    QCOMPARE(requestTexts(ui::DialogKind::Message), QStringList{QStringLiteral("Você não está conectado")});
    auto *lost = a.get<QLabel>("lblConnectionLost");
    QVERIFY(lost->isVisible());
    QCOMPARE(lost->text(), QStringLiteral("Conexão perdida... Tentando reconectar."));
    QVERIFY(ConnectionLost);
    QVERIFY(a.get<QTimer>("tmrConnectionLost")->isActive());

    // While the server is down every tick fails and says so in the log.
    QTRY_VERIFY_WITH_TIMEOUT(readTextLines(LogFileName).join(u'\n').contains(QStringLiteral("Erro ao conectar ao BD.")),
                             20000);
    // Both must still hold after a failed attempt, because the attempts go on until the server
    // answers again.
    QVERIFY(lost->isVisible());
    QVERIFY(a.get<QPushButton>("cxbtnDesconectar")->isEnabled());

    QVERIFY(server.start());
    // The hidden label is taken as the sign that the recovery came through. The flag, both
    // connections and the timer are looked at only after settle().
    QTRY_VERIFY_WITH_TIMEOUT(!lost->isVisible(), 30000);
    QVERIFY(a.settle());
    QVERIFY(!ConnectionLost);
    QVERIFY(a.dm->UIBDB1->Connected());
    QVERIFY(a.dm->SqlConConsulta->Connected());
    QVERIFY(!a.get<QTimer>("tmrConnectionLost")->isActive());
    QVERIFY(a.probe());
    ConnectionSession::ReconnectIntervalMs = 5000;
}

// The query connection's attachment is ended on the server while the
// database connection lives: the query that meets it says so in the page's
// status, never in the editor; the indicator and the labels tell, and the
// reconnection timer opens the query connection again.
void MainWindowServerTest::lostQueryConnectionMended()
{
    TestEnv env;
    Answers answers;
    answers.install();
    ConnectionSession::ReconnectIntervalMs = 1000;
    App a;
    a.w->show();
    connectThroughWindow(a, answers, env);
    QVERIFY(a.settle());
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Connected);
    QTest::mouseClick(a.get<QLabel>("jvImgScript"), Qt::LeftButton);
    TfrmScriptSQL *wb = nullptr;
    // The click may return before the workbench exists, so the search is repeated until it finds
    // one. The assignment inside the condition keeps the pointer for the steps below.
    QTRY_VERIFY_WITH_TIMEOUT((wb = a.w->findChild<TfrmScriptSQL *>()) != nullptr, 30000);
    auto *page = qobject_cast<workbench::QueriesPage *>(wb->page(4));
    QVERIFY(page);
    // The same index as in page(4) above. The page has to be the current one, in an active window,
    // for its editor to take the focus and the key press.
    wb->cxPageControlMaster->setCurrentIndex(4);
    wb->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(wb));

    // Read while the connection lives, because it names the row to delete. It is used once more
    // after the mending, where a different id proves that a new attachment was opened.
    const qint64 queryId = a.dm->SqlConConsulta->database().attachmentId();
    QVERIFY(queryId != 0);
    // Firebird ends an attachment when its row in MON$ATTACHMENTS is deleted. The main connection
    // has an id of its own, so it lives on and only the query connection is lost.
    executeAside(m_server, m_server.databaseName(m_file),
                 QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(queryId));

    const QString sql = QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    page->advMemoConsulta->setText(sql);
    page->advMemoConsulta->setFocus();
    // Created before the key press, so the signal cannot be missed, and used again for the second
    // query below.
    QSignalSpy finished(page, &workbench::QueriesPage::queryFinished);
    QTest::keyClick(page->advMemoConsulta, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(finished.wait(30000));
    QVERIFY2(page->lblConsultaExec->text().startsWith(QStringLiteral("Erro: ")),
             qPrintable(page->lblConsultaExec->text()));
    QCOMPARE(page->advMemoConsulta->text(), sql);

    // Said: the labels, the indicator half red, its tool tip per connection.
    QTRY_VERIFY_WITH_TIMEOUT(a.get<QLabel>("lblConnectionLost")->isVisible(), 10000);
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Partial);
    QCOMPARE(a.get<QLabel>("jvImgConectado")->toolTip(),
             QStringLiteral("Conexão principal: conectada\nConexão de consultas: perdida, tentando reconectar"));
    // Mended: the next ticks open it again, and the query runs.
    QTRY_VERIFY_WITH_TIMEOUT(a.session->queryConnectionReady(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!a.get<QLabel>("lblConnectionLost")->isVisible(), 10000);
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Connected);
    QVERIFY(!a.get<QTimer>("tmrConnectionLost")->isActive());
    QVERIFY(a.dm->SqlConConsulta->database().attachmentId() != queryId);
    page->cxbtnConsultaExec->click();
    QVERIFY(finished.wait(30000));
    // RDB$DATABASE holds exactly one row, so the query must give one. The model is polled because
    // its rows may arrive after the signal.
    QTRY_COMPARE_WITH_TIMEOUT(page->cxgrd1->model()->rowCount(), 1, 30000);
    QCOMPARE(page->advMemoConsulta->text(), sql);
    wb->cxbtnOK->click();
    ConnectionSession::ReconnectIntervalMs = 5000;
}

QUILLET_APP_TEST_MAIN(MainWindowServerTest)
#include "tst_mainwindow_server.moc"
