// The main window on its own and with the embedded engine: start-up,
// restoring the last state, project folders and profiles, connecting.
#include "accessibilitycheck.h"
#include "apptest.h"
#include "cipher.h"
#include "dbtest.h"
#include "eventlog.h"
#include "fbclient.h"
#include "inimanager.h"
#include "installsettings.h"
#include "profiles.h"
#include "textfile.h"
#include "versioninfo.h"

#include <QAbstractItemView>

using namespace quillet;
using namespace quillet::test;

// Drives start-up, profiles and connecting through real App objects. Each test slot makes its own
// TestEnv before its App, so it does not build on another slot's files. Where an Answers object is
// used it is declared before the App and so outlives the window whose dialogs it answers. App's
// members are destroyed window first, then session, also when a failed check leaves the slot
// early.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstStart();
    void restartRestoresFolderProfileAndStyle();
    void lastFolderNotAmongFolders();
    void projectFoldersAndProfiles();
    void updateLabel_data();
    void updateLabel();
    void hoverLiftAndBalloons();
    void connectionsComboWarnsOncePerVisit();
    void tour();
    void startSplashAndLinks();
    void badConnectionNames_data();
    void badConnectionNames();
    void resizesAndNamesEveryControl();
    void windowsNeedAConnection();
    void openedWindows();
    void connectEmbeddedAndDisconnect();
    void partlyConnected();
    void badDialectLeavesFieldsUsable();
};

namespace {

// Reads the file anew at each call, so it shows what has been logged up to then.
QString logText(const App &a) { return readTextLines(a.appData() + QStringLiteral("/Log.log")).join(u'\n'); }

// A project folder chosen through "Procurar".
QString chooseProject(App &a, Answers &answers, const QString &folder)
{
    QDir().mkpath(folder);
    // Queued before the click, since the responder takes it while click() runs; with an empty
    // queue the choice counts as cancelled.
    answers.choices << folder;
    a.get<QPushButton>("cxbtnProcurarPastaProjeto")->click();
    return folder;
}

// Writes the main settings file without a window. Call it before the App is made, which reads the
// file at start.
void writeMainSettings(const QString &appData, const QString &style, const QStringList &folders,
                       const QString &last, bool checkUpdates = false)
{
    QDir().mkpath(appData);
    TIniManager ini(appData + u'/', QStringLiteral("Quillet"), QStringLiteral(".iniEx"));
    const QString s = QStringLiteral("Configurações"), n = QStringLiteral("None");
    ini.WriteKey(s, QStringLiteral("StyleForm"), style, ktString, n);
    ini.WriteMult(s, QStringLiteral("Pastas de Projetos"), folders, n);
    ini.WriteKey(s, QStringLiteral("Last project folder"), last, ktString, n);
    ini.WriteKey(s, QStringLiteral("VIOnCreate"), checkUpdates, ktBool, n);
    // Ends the program instead of using QVERIFY, which would only return from this helper and let
    // the test go on without its settings.
    if (!ini.Save(QStringLiteral("Configurações do Quillet"), toNone, toNone))
        qFatal("%s", qPrintable(ini.SaveError()));
}

// A database file for the embedded engine, left detached.
void createEmbeddedDatabase(const QString &file)
{
    db::DatabaseConnection c;
    configure(c, file);
    c.createDatabase(createStatement(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")), 3);
    // The window under test has to attach on its own, so the creating connection is let go first.
    c.setConnected(false);
}

} // namespace

// Starts with no settings file, so what is checked here are the built-in defaults and what
// start-up creates.
void MainWindowTest::firstStart()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    QVERIFY(QFileInfo(a.documents() + QStringLiteral("/Orvan/Quillet")).isDir());
    QVERIFY(QFileInfo(a.appData()).isDir());
    QCOMPARE(ProjectsFolder, a.documents() + QStringLiteral("/Orvan/Quillet"));
    QCOMPARE(AppDataFolder, a.appData());
    QCOMPARE(LogFileName, a.appData() + QStringLiteral("/Log.log"));
    const QString log = logText(a);
    QVERIFY2(log.contains(QStringLiteral("Inicialização do aplicativo")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("-OK=")));

    QCOMPARE(a.get<QComboBox>("cxComboBoxProjetos")->count(), 0);
    // Stays disabled until a project folder is chosen, as restartRestoresFolderProfileAndStyle
    // shows.
    QVERIFY(!a.get<QWidget>("pnlBDConfig")->isEnabled());
    QCOMPARE(a.get<QLabel>("lblVersionUPD")->text(), QStringLiteral("Verificação de UPD desativada."));
    // App() has set another style just before, so "Windows" shows that the window applies its own
    // default.
    QCOMPARE(ActiveStyleName(), QStringLiteral("Windows"));
    QCOMPARE(a.get<QComboBox>("cxComboBoxStyleForm")->count(), 18);
    // DelayFactor is 0 from the test's main(), so no splash is left after start;
    // startSplashAndLinks raises it to see one.
    QVERIFY(!CurrentSplash);

    // The profile fields as created.
    QCOMPARE(a.get<QLineEdit>("cxTextHost")->text(), QStringLiteral("localhost"));
    QCOMPARE(a.get<QLineEdit>("cxtextedtPorta")->text(), QStringLiteral("3050"));
    QCOMPARE(a.get<QLineEdit>("cxtextedtUsr")->text(), QStringLiteral("sysdba"));
    // Compared with the installation setting instead of a fixed text, so the test holds where
    // another default is installed.
    QCOMPARE(a.get<QLineEdit>("cxtextedtSenha")->text(), InstallSettings::defaultAdminPassword());
    QCOMPARE(a.get<QLineEdit>("cxtextedtSenha")->echoMode(), QLineEdit::Password);
    QCOMPARE(a.get<QLineEdit>("cxtextedtSQLDialect")->text(), QStringLiteral("3"));
    QCOMPARE(a.get<QComboBox>("cxComboBoxBD")->currentText(), QStringLiteral("Firebird"));
    QCOMPARE(a.get<QComboBox>("cxComboBoxRemote")->currentText(), QStringLiteral("Local"));
    // The panel is disabled as a whole; its own controls are in the disconnected state.
    auto *panel = a.get<QWidget>("pnlBDConfig");
    // isEnabled() would answer false for each child of a disabled panel; isEnabledTo() leaves the
    // panel's own state out.
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabledTo(panel));
    QVERIFY(!a.get<QPushButton>("cxbtnDesconectar")->isEnabledTo(panel));
    QVERIFY(a.get<QLineEdit>("cxtextedtNomeBD")->isEnabledTo(panel));
    // The window is not shown in this test, so isVisible() would be false whatever the control's
    // state; isHidden() asks for the control's own setting.
    QVERIFY(a.get<QPushButton>("cxbtnIP")->isHidden());
    QVERIFY(a.get<QLabel>("lblConnectionLost")->isHidden());
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Disconnected);
    // Depends on the machine: the label must be hidden exactly when its client library is
    // available.
    QCOMPARE(a.get<QLabel>("lblFBNotFounded")->isHidden(),
             db::FirebirdClientLibrary::isAvailable(QStringLiteral("FBCLIENT.DLL")));
    QCOMPARE(a.get<QLabel>("lblIBNotFounded")->isHidden(),
             db::FirebirdClientLibrary::isAvailable(QStringLiteral("GDS32.DLL")));
    QVERIFY(!a.get<QTimer>("tmrConnectionLost")->isActive());
    QVERIFY(a.get<QTimer>("tmrRede")->isActive());
    // Nothing was asked at start.
    QVERIFY(requestTexts(ui::DialogKind::Message).isEmpty());

    // Closing writes the main settings file.
    a.close();
    // close() has destroyed window and session, so what they write on the way out is on disk by
    // now.
    const QString ini = readTextLines(env.path() + QStringLiteral("/Documents/Orvan/Apps/Quillet/Quillet.iniEx"))
                            .join(u'\n');
    QVERIFY(ini.contains(QStringLiteral("Configurações do Quillet")));
    QVERIFY(ini.contains(QStringLiteral("StyleForm")));
}

// Two App objects run one after the other in one TestEnv, so the second starts from what the first
// wrote.
void MainWindowTest::restartRestoresFolderProfileAndStyle()
{
    TestEnv env;
    Answers answers;
    answers.install();
    const QString project = env.file(QStringLiteral("Meus Projetos"));
    {
        App a;
        chooseProject(a, answers, project);
        QVERIFY(a.get<QWidget>("pnlBDConfig")->isEnabled());
        a.get<QComboBox>("cxComboBoxStyleForm")->setCurrentText(QStringLiteral("Luna"));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Luna"));
        a.get<QLineEdit>("cxtextedtNomeCon")->setText(QStringLiteral("VENDAS"));
        a.get<QLineEdit>("cxTextHost")->setText(QStringLiteral("srv"));
        a.get<QLineEdit>("cxtextedtNomeBD")->setText(QStringLiteral("/data/vendas.fdb"));
        a.get<QComboBox>("cxComboBoxRemote")->setCurrentText(QStringLiteral("Remota"));
        a.get<QLineEdit>("cxtextedtSenha")->setText(QStringLiteral("s3nh@"));
        // Saving needs no connection: the fields go into the profile under the project folder as
        // they stand.
        a.w->SaveProfile(QStringLiteral("VENDAS"), project);
        // Must come before the second App: the main settings, with the folder and the style, are
        // written when the first one closes.
        a.close();
    }
    App b;
    b.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.w.get()));
    QCOMPARE(b.get<QComboBox>("cxComboBoxProjetos")->currentText(), project);
    // Index 0 tells that the folder matched a listed item; in lastFolderNotAmongFolders the text
    // is shown with index -1.
    QCOMPARE(b.get<QComboBox>("cxComboBoxProjetos")->currentIndex(), 0);
    QVERIFY(b.get<QWidget>("pnlBDConfig")->isEnabled());
    QCOMPARE(b.get<QComboBox>("advComboBoxFolders")->count(), 1);
    QCOMPARE(b.get<QLineEdit>("cxtextedtNomeCon")->text(), QStringLiteral("VENDAS"));
    QCOMPARE(b.get<QLineEdit>("cxTextHost")->text(), QStringLiteral("srv"));
    QCOMPARE(b.get<QLineEdit>("cxtextedtNomeBD")->text(), QStringLiteral("/data/vendas.fdb"));
    QCOMPARE(b.get<QLineEdit>("cxtextedtSenha")->text(), QStringLiteral("s3nh@"));
    QCOMPARE(b.get<QComboBox>("cxComboBoxRemote")->currentText(), QStringLiteral("Remota"));
    // A "Remota" profile hides "Force Localhost" at start.
    QVERIFY(b.get<QCheckBox>("cxCheckBoxLocalhost")->isHidden());
    QCOMPARE(b.get<QComboBox>("cxComboBoxStyleForm")->currentText(), QStringLiteral("Luna"));
    // The constructor of b has set another style first, so this one has to come from the settings
    // file.
    QCOMPARE(ActiveStyleName(), QStringLiteral("Luna"));
}

// The settings name folder B as the last one but list only A, so the window has to show a folder
// that is not among its items.
void MainWindowTest::lastFolderNotAmongFolders()
{
    TestEnv env;
    Answers answers;
    answers.install();
    const QString listed = env.file(QStringLiteral("A")), other = env.file(QStringLiteral("B"));
    {
        // A connection saved in the folder that is not listed.
        auto list = profiles::openFolderList(other);
        // The folder has to exist before writeFolderList saves into it.
        QDir().mkpath(other);
        QVERIFY(profiles::writeFolderList(*list, {QStringLiteral("X1"), QStringLiteral("X2")}, QStringLiteral("X2")));
    }
    // The two leading spaces are there to show that listed folders are trimmed.
    writeMainSettings(env.path() + QStringLiteral("/Documents/Orvan/Apps/Quillet"), QStringLiteral("Windows"),
                      {QStringLiteral("  ") + listed}, other);
    App a;
    auto *projects = a.get<QComboBox>("cxComboBoxProjetos");
    QCOMPARE(projects->count(), 1);
    QCOMPARE(projects->itemText(0), listed); // trimmed
    QCOMPARE(projects->currentText(), other);
    QCOMPARE(projects->currentIndex(), -1);
    // X1 and X2 come from B's own list, where X2 is stored as the last connection and so is the
    // one loaded.
    QCOMPARE(a.get<QComboBox>("advComboBoxFolders")->count(), 2);
    QCOMPARE(a.get<QLineEdit>("cxtextedtNomeCon")->text(), QStringLiteral("X2"));
    // Loading a connection whose folder is missing creates the empty folder.
    QVERIFY(QFileInfo(other + QStringLiteral("/X2")).isDir());
}

// One long run in which the steps build on each other: the host "keep" typed near the start is
// saved with the profile and is the value expected after the later loads and after "Novo".
void MainWindowTest::projectFoldersAndProfiles()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    const QString p1 = chooseProject(a, answers, env.file(QStringLiteral("Proj")));
    auto *name = a.get<QLineEdit>("cxtextedtNomeCon");
    auto *role = a.get<QLineEdit>("cxtextedtRole");
    auto *port = a.get<QLineEdit>("cxtextedtPorta");
    auto *host = a.get<QLineEdit>("cxTextHost");
    auto *path = a.get<QLineEdit>("cxtextedtNomeBD");
    auto *conns = a.get<QComboBox>("advComboBoxFolders");
    auto *projects = a.get<QComboBox>("cxComboBoxProjetos");

    // A folder without a connection list: no connections, fields as they were, no file written.
    host->setText(QStringLiteral("keep"));
    QVERIFY(!QFileInfo::exists(p1 + QStringLiteral("/Conexoes da pasta.ConexFolders")));
    QCOMPARE(conns->count(), 0);
    QCOMPARE(host->text(), QStringLiteral("keep"));

    // Save under one name, then under the same name in another letter case.
    name->setText(QStringLiteral("Vendas"));
    role->setText(QStringLiteral("R1"));
    a.get<QLineEdit>("cxtextedtSenha")->clear();
    a.w->SaveProfile(QStringLiteral("Vendas"), p1);
    // The list ignores letter case and keeps the first spelling, while the files are written under
    // the spelling of this call. So the checks look for one entry "Vendas" and for a file
    // VENDAS.ConfigConex.
    a.w->SaveProfile(QStringLiteral("VENDAS"), p1);
    QCOMPARE(conns->count(), 1);
    QCOMPARE(conns->itemText(0), QStringLiteral("Vendas"));
    QVERIFY(QFileInfo::exists(p1 + QStringLiteral("/VENDAS/VENDAS.ConfigConex")));
    QVERIFY(QFileInfo::exists(p1 + QStringLiteral("/Conexoes da pasta.ConexFolders")));
    // The empty password is stored empty and loads empty.
    a.w->LoadProfile(QStringLiteral("Vendas"), p1);
    QCOMPARE(a.get<QLineEdit>("cxtextedtSenha")->text(), QString());

    // A profile edited to lack "Role" leaves the role field and still loads the rest.
    {
        auto store = profiles::openProfile(p1, QStringLiteral("Vendas"));
        // Selects the section that p_Section() then works on.
        QVERIFY(store->GetSection(QStringLiteral("Vendas")));
        store->p_Section()->DelKey(QStringLiteral("Role"), true, QStringLiteral("None"));
        QVERIFY(store->Save(profiles::profileDescription(), toNone, toNone));
        // Makes sure that the key is gone from the file itself; otherwise the load below would
        // prove nothing about a missing key.
        QVERIFY(!readTextLines(p1 + QStringLiteral("/Vendas/Vendas.ConfigConex")).join(u'\n').contains(u"Role"));
    }
    // Both fields get values the profile does not hold: the role must stay, as its key is missing,
    // and the host must come back as "keep".
    role->setText(QStringLiteral("untouched"));
    host->setText(QString());
    a.w->LoadProfile(QStringLiteral("Vendas"), p1);
    QCOMPARE(role->text(), QStringLiteral("untouched"));
    QCOMPARE(host->text(), QStringLiteral("keep"));
    QCOMPARE(a.get<QLineEdit>("cxtextedtSQLDialect")->text(), QStringLiteral("3"));

    // "Force Localhost" is not part of a profile; "Novo" keeps the other fields.
    auto *force = a.get<QCheckBox>("cxCheckBoxLocalhost");
    force->setChecked(true);
    a.w->LoadProfile(QStringLiteral("Vendas"), p1);
    QVERIFY(force->isChecked());
    path->setText(QStringLiteral("/x.fdb"));
    a.get<QPushButton>("cxBtnNovo")->click();
    QCOMPARE(name->text(), QString());
    QCOMPARE(path->text(), QString());
    QCOMPARE(host->text(), QStringLiteral("keep"));
    QCOMPARE(conns->currentIndex(), -1);

    // "Carregar item selecionado" loads only a listed name (letter case ignored).
    conns->setEditText(QStringLiteral("nada"));
    // get() stops the test program when the label is missing; the click itself is made by calling
    // the slot.
    a.get<QLabel>("lblNaoEditar"); // exists
    a.w->lblNaoEditarClick();
    QCOMPARE(name->text(), QString());
    conns->setEditText(QStringLiteral("vendas"));
    a.w->lblNaoEditarClick();
    // The field takes the name as typed, not the list's "Vendas".
    QCOMPARE(name->text(), QStringLiteral("vendas"));
    QCOMPARE(host->text(), QStringLiteral("keep"));

    // Reset keeps the port.
    port->setText(QStringLiteral("3999"));
    a.w->ResetProfileFields();
    // 3999 is not the default 3050, so a reset of the port would show; the host does go back to
    // its default.
    QCOMPARE(port->text(), QStringLiteral("3999"));
    QCOMPARE(host->text(), QStringLiteral("localhost"));
    QCOMPARE(conns->count(), 0);

    // Choosing a listed folder in another letter case adds nothing.
    answers.choices << p1.toUpper();
    // Uses up the one queued choice. The next click finds the queue empty, which the responder
    // answers with an empty text, as for a cancelled dialog.
    a.get<QPushButton>("cxbtnProcurarPastaProjeto")->click();
    QCOMPARE(projects->count(), 1);
    QCOMPARE(projects->currentText(), p1);
    // The reset had emptied this list, so the count of 1 shows that choosing a listed folder loads
    // its connections again.
    QCOMPARE(conns->count(), 1);

    // A cancelled choice changes nothing.
    a.get<QPushButton>("cxbtnProcurarPastaProjeto")->click();
    QCOMPARE(projects->count(), 1);
    const QList<ui::DialogRequest> &rq = ui::requests();
    QCOMPARE(rq.last().kind, ui::DialogKind::Folder);
    QCOMPARE(rq.last().title, QStringLiteral("Projetos"));
    QCOMPARE(rq.last().startPath, ProjectsFolder);
}

// @VERSION@ is a placeholder for this program's version, known at run time only; updateLabel puts
// it in. An empty file and a missing one must give the same text, double space included.
void MainWindowTest::updateLabel_data()
{
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("up to date") << true << "@VERSION@" << "Você está atualizado.";
    QTest::newRow("newer") << true << "9.9.9.9\nnotas" << "Versão disponível para UPDATE: 9.9.9.9";
    QTest::newRow("empty file") << true << "" << "Versão disponível para UPDATE:  1.0.0.0";
    QTest::newRow("no file") << false << "" << "Versão disponível para UPDATE:  1.0.0.0";
}

void MainWindowTest::updateLabel()
{
    QFETCH(bool, writeFile);
    QFETCH(QString, content);
    TestEnv env;
    Answers answers;
    answers.install();
    const QString appData = env.path() + QStringLiteral("/Documents/Orvan/Apps/Quillet");
    // Turns on the check at start, which is off by default as firstStart shows. The check reads
    // version.upd, so both files must be there before the App is made.
    writeMainSettings(appData, QStringLiteral("Windows"), {}, QString(), true);
    if (writeFile) {
        // This test program carries no version table, so its version reads "None".
        QStringList versionList;
        ReadVersionInfo(QCoreApplication::applicationFilePath(), versionList);
        content.replace(QStringLiteral("@VERSION@"), VersionValue(QStringLiteral("FileVersion"), versionList));
        // split() of an empty text would give one empty line, so the empty file needs the empty
        // list.
        writeTextLines(appData + QStringLiteral("/version.upd"),
                       content.isEmpty() ? QStringList() : content.split(u'\n'));
    }
    App a;
    // QTEST compares with the row's "expected" column, which is why that column is not fetched
    // above.
    QTEST(a.get<QLabel>("lblVersionUPD")->text(), "expected");
    QVERIFY(a.w->checkUpdatesAtStart());
}

void MainWindowTest::hoverLiftAndBalloons()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.w.get()));
    auto *ini = a.get<QLabel>("jvImgINI");
    // Taken once the window is exposed, when the layout has placed the picture; later positions
    // are compared with it.
    const QPoint rest = ini->pos();
    // The events are made by hand and handled before sendEvent returns, so the test does not have
    // to move the real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(ini, &enter);
    QCOMPARE(ini->pos(), rest - QPoint(10, 10));
    QCoreApplication::sendEvent(ini, &enter); // lifted once only
    QCOMPARE(ini->pos(), rest - QPoint(10, 10));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(ini, &leave);
    QCOMPARE(ini->pos(), rest);
    QCoreApplication::sendEvent(ini, &enter);
    // A press puts the lifted picture back without a Leave event.
    QTest::mousePress(ini, Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(ini->pos(), rest);
    // All stand on one row.
    for (const char *n : {"jvImgScript", "jvImgNotes", "jvImgUsers", "jvImgMonitor", "jvImgMaintenance", "jvImgCompare",
                          "jvImgConfig"})
        QCOMPARE(a.get<QLabel>(n)->y(), rest.y());

    // Hints come as balloons with the default header.
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), ini->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(ini, &tip);
    QCOMPARE(ui::requests().last().kind, ui::DialogKind::Balloon);
    QCOMPARE(ui::requests().last().title, QStringLiteral("Informação"));
    // The hint, then the picture's Alt key.
    QCOMPARE(ui::requests().last().text,
             QStringLiteral("Configuração atual.\n\nVer Script e editar manualmente.\n\nAtalho: Alt+C"));

    // Entering the connection combo warns for 5000 ms.
    a.w->setEnabled(true);
    // Without a project folder the panel is disabled, and a disabled combo cannot take the focus.
    a.get<QWidget>("pnlBDConfig")->setEnabled(true);
    auto *connections = a.get<QComboBox>("advComboBoxFolders");
    // Focus handed back by a closing window warns nobody.
    ui::requests().clear();
    QFocusEvent handedBack(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // Sends the event only; the focus itself does not move, so setFocus below still has a change
    // to make.
    QCoreApplication::sendEvent(connections, &handedBack);
    QVERIFY(requestTexts(ui::DialogKind::Balloon).isEmpty());
    connections->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const ui::DialogRequest warn = ui::requests().last();
    QCOMPARE(warn.title, QStringLiteral("ATENÇÂO!"));
    QCOMPARE(warn.text, QStringLiteral("Não editar diretamente. Dá PAU!"));
    QCOMPARE(warn.timeoutMs, 5000);
    QCOMPARE(warn.anchor, QStringLiteral("advComboBoxFolders"));

    // The database kind pictures set the kind.
    QTest::mouseClick(a.get<QLabel>("jvImgIB"), Qt::LeftButton);
    // Firebird is the kind at start, so the InterBase picture is clicked first to make a change
    // visible, then the other one to go back.
    QCOMPARE(a.get<QComboBox>("cxComboBoxBD")->currentText(), QStringLiteral("Interbase"));
    QTest::mouseClick(a.get<QLabel>("jvImgFB"), Qt::LeftButton);
    QCOMPARE(a.get<QComboBox>("cxComboBoxBD")->currentText(), QStringLiteral("Firebird"));
}

// Warnings are counted in two ways: ui::requests() keeps a record of the balloons asked for, while
// the balloons() lambda counts the balloon windows that exist at the moment.
void MainWindowTest::connectionsComboWarnsOncePerVisit()
{
    TestEnv env;
    App a;
    // Real balloons: the requests are still recorded.
    ui::setResponder(nullptr);
    // What start-up recorded is not part of the counts below.
    ui::requests().clear();
    a.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.w.get()));
    a.get<QWidget>("pnlBDConfig")->setEnabled(true);
    auto *combo = a.get<QComboBox>("advComboBoxFolders");
    combo->addItems({QStringLiteral("VENDAS"), QStringLiteral("ESTOQUE")});
    const auto balloons = [&] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("balloon") ? 1 : 0;
        return n;
    };

    // A click on the arrow opens the list, and no balloon covers it.
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
    // The click fell four pixels from the right edge, on the arrow; nearer the middle it would hit
    // the edit field.
    QCoreApplication::processEvents();
    QVERIFY(combo->view()->isVisible());
    QCOMPARE(balloons(), 0);
    combo->hidePopup();
    QVERIFY(requestTexts(ui::DialogKind::Balloon).isEmpty());

    // Focus handed to and fro by windows, lists and balloons, even with the
    // reasons a window manager gives, never warns twice in one visit.
    a.get<QWidget>("cxTextHost")->setFocus(Qt::TabFocusReason);
    // Host first, combo second: that starts a new visit, and Tab into the combo gives the one
    // warning expected after the loop.
    combo->setFocus(Qt::TabFocusReason);
    // Even rounds lose the focus to a popup and regain it with the window, odd rounds lose it with
    // the window and regain it with the mouse reason. None of these losses is the user leaving, so
    // the count must stay at 1.
    for (int i = 0; i < 50; ++i) {
        QFocusEvent out(QEvent::FocusOut, i % 2 ? Qt::ActiveWindowFocusReason : Qt::PopupFocusReason);
        QCoreApplication::sendEvent(combo, &out);
        QFocusEvent in(QEvent::FocusIn, i % 2 ? Qt::MouseFocusReason : Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(combo, &in);
        QCoreApplication::processEvents();
    }
    QCOMPARE(requestTexts(ui::DialogKind::Balloon).size(), 1);
    // At most one, since a balloon may be gone by now; the number of requests is what must be
    // exact.
    QVERIFY(balloons() <= 1);

    // The user leaves and comes back: one warning again, still one balloon.
    a.get<QWidget>("cxTextHost")->setFocus(Qt::TabFocusReason);
    // Sent by hand as well, because an inactive window gets no focus events from setFocus. The Tab
    // reason marks the user's own leaving, unlike the reasons used in the loop.
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(combo, &left);
    combo->setFocus(Qt::MouseFocusReason);
    QFocusEvent back(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(combo, &back);
    QCoreApplication::processEvents();
    // The requests were not cleared in between, so 2 means one for each visit.
    QCOMPARE(requestTexts(ui::DialogKind::Balloon).size(), 2);
    QVERIFY(balloons() <= 1);

    // A closed balloon is gone, not hidden.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("balloon"))
            w->close();
    // Carries out the pending deleteLater() calls. A balloon merely hidden would still be among
    // the top-level widgets and be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(balloons(), 0);
}

void MainWindowTest::tour()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    // The responder holds a pointer to the Answers object, so changing the field is enough; no
    // second install() is needed.
    answers.yesNo = QStringLiteral("no");
    a.get<QPushButton>("cxbtnTour")->click();
    QCOMPARE(requestTexts(ui::DialogKind::YesNo),
             QStringList{QStringLiteral("Por favor! Espere o Tour terminar. Deseja prosseguir?")});
    QVERIFY(requestTexts(ui::DialogKind::Balloon).isEmpty());

    // Drops the refused question, so the balloons below are those of the accepted tour.
    ui::requests().clear();
    answers.yesNo = QStringLiteral("yes");
    a.get<QPushButton>("cxbtnTour")->click();
    // The balloons follow one another on a timer; the window stays usable.
    QTRY_VERIFY(requestTexts(ui::DialogKind::Message).contains(QStringLiteral("Final do Tour.")));
    // QTRY_VERIFY has run the event loop until the closing message came, so the requests hold the
    // whole tour by now.
    QList<ui::DialogRequest> balloons;
    for (const ui::DialogRequest &r : ui::requests())
        if (r.kind == ui::DialogKind::Balloon)
            balloons << r;
    // Tested before the list is indexed: the highest index used below is 15.
    QCOMPARE(balloons.size(), 16);
    QCOMPARE(balloons[0].anchor, QStringLiteral("cxComboBoxProjetos"));
    QCOMPARE(balloons[0].title, QStringLiteral("Pastas de projetos"));
    QCOMPARE(balloons[1].timeoutMs, 15000);
    QCOMPARE(balloons[9].title, QStringLiteral("Informação")); // no title of its own
    QCOMPARE(balloons[10].anchor, QStringLiteral("cxbtnConectar"));
    QCOMPARE(balloons[15].anchor, QStringLiteral("jvImgConfig"));
    QCOMPARE(balloons[15].text, QStringLiteral("Painel de controle do aplicativo"));
    QCOMPARE(requestTexts(ui::DialogKind::Message).last(), QStringLiteral("Final do Tour."));
}

// The start splash shows the program's version, in dark text on its light
// background whatever the style; the network labels look disabled.
void MainWindowTest::startSplashAndLinks()
{
    TestEnv env;
    Answers answers;
    answers.install();
    // Must be set before the App is made, since the splash is shown during its start.
    TfrmPrincipal::DelayFactor = 1; // the splash stays its second
    // The factor is static and would stay for the tests that follow, and a failed check returns
    // early, so a guard sets it back.
    auto reset = qScopeGuard([] { TfrmPrincipal::DelayFactor = 0; });
    SetVisualStyle(QStringLiteral("Obsidian"));
    App a;
    auto *splash = a.w->findChild<TfrmSplashFB *>();
    QVERIFY(splash);
    // Two empty texts would compare equal below.
    QVERIFY(!AppVersion.isEmpty());
    QCOMPARE(splash->SplashlblVersao->text(), AppVersion);
    // Lightness runs from 0 to 255; a value below 100 counts as dark text here.
    QVERIFY(splash->SplashlblVersao->palette().color(QPalette::WindowText).lightness() < 100);
    // Waits for the splash to be deleted: a hidden one would still be found as a child of the
    // window.
    QTRY_VERIFY(!a.w->findChild<TfrmSplashFB *>());

    for (const char *style : {"Obsidian", "Light"}) {
        SetVisualStyle(QLatin1String(style));
        for (const char *name : {"jvlblInternet", "jvlblRede"}) {
            auto *link = a.get<QLabel>(name);
            link->setEnabled(false);
            // The role the label really draws with is looked up: disabled it must have the colour
            // of plain disabled text, enabled that of a link.
            const QColor off = link->palette().color(QPalette::Disabled, link->foregroundRole());
            QCOMPARE(off, link->palette().color(QPalette::Disabled, QPalette::WindowText));
            link->setEnabled(true);
            QCOMPARE(link->palette().color(QPalette::Active, link->foregroundRole()),
                     link->palette().color(QPalette::Active, QPalette::Link));
        }
    }
}

void MainWindowTest::badConnectionNames_data()
{
    QTest::addColumn<QString>("name");
    // Three kinds of bad name: characters that separate or are reserved in paths, a name longer
    // than the 255 that usual file systems take, and one that would lead out of the project
    // folder.
    QTest::newRow("separators") << QStringLiteral("a/b\\c:*?");
    QTest::newRow("300 characters") << QString(300, u'a');
    QTest::newRow("parent folder") << QStringLiteral("..");
}

// A name that cannot be a folder and a file is refused before anything is
// written: no folder, no list entry, the fields stay usable.
void MainWindowTest::badConnectionNames()
{
    QFETCH(QString, name);
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.w->show();
    const QString project = chooseProject(a, answers, env.file(QStringLiteral("Projetos")));
    // Listed again after the click, so that a folder or file left behind by the refused name shows
    // up.
    const QStringList before = QDir(project).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    a.get<QLineEdit>("cxtextedtNomeCon")->setText(name);
    // The database path is filled in, so the name is what the refusal is about.
    a.get<QLineEdit>("cxtextedtNomeBD")->setText(env.file(QStringLiteral("x.fdb")));
    ui::requests().clear();
    a.get<QPushButton>("cxbtnConectar")->click();
    // Waits for both workers, so that a write or a connection still under way would be caught by
    // the checks below.
    QVERIFY(a.settle());
    const QStringList warnings = requestTexts(ui::DialogKind::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("Nome de conexão inválido.")), qPrintable(warnings.first()));
    QCOMPARE(QDir(project).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(a.get<QComboBox>("advComboBoxFolders")->count(), 0);
    QVERIFY(a.get<QWidget>("cxtextedtNomeCon")->isEnabled());
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabled());
    // The splash object may outlive its closing, so a hidden one passes too.
    QVERIFY(!CurrentSplash || !CurrentSplash->isVisible());
}

// Laid out, the window shrinks to a minimum where every control is whole,
// and grows; every field and button has a name for screen readers.
void MainWindowTest::resizesAndNamesEveryControl()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.get<QWidget>("pnlBDConfig")->setEnabled(true);
    a.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.w.get()));
    // The lost-connection label with its longest text.
    auto *lost = a.get<QLabel>("lblConnectionLost");
    lost->setText(QStringLiteral("Conexão perdida... Tentando reconectar."));
    lost->show();
    for (const QSize size : {a.w->minimumSize(), QSize(500, 300), QSize(1200, 800)}) {
        // Qt bounds the new size by the minimum, so a size below it is not taken over; the width
        // test that follows checks this.
        a.w->resize(size);
        // The layout is redone by posted events, which must run before the controls are measured.
        QCoreApplication::processEvents();
        QVERIFY(a.w->width() >= a.w->minimumWidth());
        for (QWidget *c : a.w->findChildren<QWidget *>()) {
            // Left out are hidden controls, those without a name and Qt's own inner children,
            // whose names start with qt_.
            if (!c->isVisible() || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
                continue;
            if (!qobject_cast<QPushButton *>(c) && !qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c) &&
                !qobject_cast<QLabel *>(c) && !qobject_cast<QCheckBox *>(c))
                continue;
            // mapTo gives window coordinates; geometry() would be relative to the parent, such as
            // a panel, and could not be compared with the window's rectangle.
            const QRect inWindow(c->mapTo(a.w.get(), QPoint(0, 0)), c->size());
            QVERIFY2(a.w->rect().contains(inWindow), qPrintable(c->objectName()));
            if (auto *l = qobject_cast<QLabel *>(c); l && l->hasScaledContents())
                continue; // a picture drawn to the size it gets
            const QSize need = c->minimumSizeHint();
            // A label that wraps needs a height that depends on the width it got, so the height of
            // minimumSizeHint() is not the measure for it.
            const int needHeight = c->hasHeightForWidth() ? c->heightForWidth(c->width()) : need.height();
            QVERIFY2(c->width() >= need.width() && c->height() >= needHeight,
                     qPrintable(c->objectName() + QStringLiteral(" is cut")));
        }
    }
    // The helper gives a list, so one failure names the controls together instead of stopping at
    // the first.
    const QStringList unnamed = unnamedControls(a.w.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    // Labels are announced as they read, also after their text changed.
    a.get<QLabel>("jvlbl1")->setText(QStringLiteral("0.1.0.1"));
    a.get<QLabel>("lblVersionUPD")->setText(QStringLiteral("Verificação de UPD desativada."));
    // Runs after the two texts were changed, so an accessible name still holding an earlier text
    // would be reported.
    const QStringList misnamed = misnamedLabels(a.w.get());
    QVERIFY2(misnamed.isEmpty(), qPrintable(misnamed.join(u'\n')));
}

void MainWindowTest::windowsNeedAConnection()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.w.get()));
    // Enabled by hand: no project folder is chosen, so there is neither a connection nor a profile
    // to work with.
    a.get<QWidget>("pnlBDConfig")->setEnabled(true);
    for (const char *n : {"jvImgScript", "jvImgUsers"}) {
        ui::requests().clear();
        QTest::mouseClick(a.get<QLabel>(n), Qt::LeftButton);
        // Lets work that the click gave to the session finish, so the message is there and a
        // second one would be noticed.
        QVERIFY(a.settle());
        QCOMPARE(requestTexts(ui::DialogKind::Message), QStringList{QStringLiteral("Você não está conectado")});
    }
    // While disconnected a failed probe starts nothing.
    QVERIFY(!a.get<QTimer>("tmrConnectionLost")->isActive());
    QVERIFY(a.get<QLabel>("lblConnectionLost")->isHidden());
    ui::requests().clear();
    QTest::mouseClick(a.get<QLabel>("jvImgINI"), Qt::LeftButton);
    // Compared without settle(): this message has to come during the click itself.
    QCOMPARE(requestTexts(ui::DialogKind::Message), QStringList{QStringLiteral("Nenhuma conexão selecionada")});
}

void MainWindowTest::openedWindows()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.w->show();
    const QString project = chooseProject(a, answers, env.file(QStringLiteral("Projetos")));
    a.get<QLineEdit>("cxtextedtNomeCon")->setText(QStringLiteral("DIRETO"));
    a.get<QLineEdit>("cxtextedtNomeBD")->setText(QStringLiteral("/data/direto.fdb"));
    // Gives the direct editor further down a profile on disk to open.
    a.w->SaveProfile(QStringLiteral("DIRETO"), project);

    // "Obter IP" cancelled puts "localhost" into the host field.
    a.get<QLineEdit>("cxTextHost")->setText(QStringLiteral("srv"));
    // Set up before the window is opened, since openIpPicker() returns only after the modal window
    // has closed; meanwhile the 20 ms timer of onNextModal finds the window.
    onNextModal([](QWidget *w) {
        QCOMPARE(w->metaObject()->className(), "quillet::TfrmMyIPs");
        w->findChild<QPushButton *>(QStringLiteral("cxbtnCancel"))->click();
    });
    a.w->openIpPicker();
    QCOMPARE(a.get<QLineEdit>("cxTextHost")->text(), QStringLiteral("localhost"));

    // The profile picture opens the direct editor on the loaded profile; "OK" reloads it.
    a.get<QLineEdit>("cxtextedtNomeBD")->setText(QStringLiteral("changed"));
    onNextModal([](QWidget *w) {
        QCOMPARE(w->metaObject()->className(), "quillet::TfrmConfigScript");
        w->findChild<QPushButton *>(QStringLiteral("cxbtnOK"))->click();
    });
    QTest::mouseClick(a.get<QLabel>("jvImgINI"), Qt::LeftButton);
    // "changed" was typed but not saved, so the reload must bring the stored path back.
    QCOMPARE(a.get<QLineEdit>("cxtextedtNomeBD")->text(), QStringLiteral("/data/direto.fdb"));

    // "Criar" configures the components from the fields before its window opens.
    a.get<QComboBox>("cxComboBoxRemote")->setCurrentText(QStringLiteral("Remota"));
    onNextModal([](QWidget *w) {
        QCOMPARE(w->metaObject()->className(), "quillet::TfrmBDCreate");
        w->close();
    });
    a.get<QPushButton>("cxbtnCriarBD")->click();
    QVERIFY(a.settle());
    // Host, slash, port, colon and path: localhost was left by the cancelled picker, 3050 is the
    // default port, and the path came back with the reload.
    QCOMPARE(a.dm->UIBDB1->DatabaseName(), QStringLiteral("localhost/3050:/data/direto.fdb"));
    // A remote profile works with UIBDB1; connectEmbeddedAndDisconnect expects UIBDBLocal for a
    // local one.
    QCOMPARE(a.w->MyDB(), a.dm->UIBDB1);
}

void MainWindowTest::connectEmbeddedAndDisconnect()
{
    TestEnv env;
    Answers answers;
    answers.install();
    const QString dbFile = env.file(QStringLiteral("local.fdb"));
    // Made before the App, as "Conectar" attaches to a database that already exists.
    createEmbeddedDatabase(dbFile);
    App a;
    a.w->show();
    const QString project = chooseProject(a, answers, env.file(QStringLiteral("Projetos")));
    a.get<QLineEdit>("cxtextedtNomeCon")->setText(QStringLiteral("LOCALDB"));
    a.get<QLineEdit>("cxtextedtNomeBD")->setText(dbFile);
    a.get<QLineEdit>("cxtextedtSenha")->setText(QStringLiteral("masterkey"));
    a.get<QPushButton>("cxbtnConectar")->click();
    // The click hands the connecting to the session; its results can be checked once both workers
    // are idle.
    QVERIFY(a.settle());

    QVERIFY(CurrentSplash);
    QVERIFY(CurrentSplash->isVisible());
    QStringList lines = splashLines();
    // The splash lists its newest line first, so the order is turned round to read as it happened.
    std::reverse(lines.begin(), lines.end());
    QCOMPARE(lines, (QStringList{"Inicializando componentes", "Configurando Firebird", "Tentando conectar",
                                 "SQLCon: OK", "UIBCon: OK", "Conexão bem sucedida.", "Registrando conexão",
                                 "Finalizando..."}));
    // "Local" is the kind set at start and picks UIBDBLocal; its DatabaseName, checked below, is
    // the bare file path without host and port.
    QCOMPARE(a.w->MyDB(), a.dm->UIBDBLocal);
    QVERIFY(a.dm->UIBDBLocal->Connected());
    QVERIFY(a.dm->SqlConConsulta->Connected());
    QVERIFY(QueryConnectionReady);
    QVERIFY(!ConnectionLost);
    QCOMPARE(a.dm->UIBSecurity1->Protocol(), db::proLocalHost);
    QCOMPARE(a.dm->UIBDBLocal->DatabaseName(), dbFile);

    // The connected state.
    QVERIFY(!a.get<QPushButton>("cxbtnConectar")->isEnabled());
    QVERIFY(a.get<QPushButton>("cxbtnDesconectar")->isEnabled());
    // Controls that name the profile or the database are locked while connected; "Novo" stays
    // open.
    for (const char *n : {"cxtextedtNomeCon", "cxTextHost", "cxtextedtNomeBD", "cxComboBoxProjetos", "jvImgINI"})
        QVERIFY2(!a.get<QWidget>(n)->isEnabled(), n);
    QVERIFY(a.get<QPushButton>("cxBtnNovo")->isEnabled());
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Connected);

    // The profile and the connection list were written.
    const QString profile = project + QStringLiteral("/LOCALDB/LOCALDB.ConfigConex");
    const QString text = readTextLines(profile).join(u'\n');
    QVERIFY(text.contains(dbFile));
    // The path is stored readable, the password is not. The deciphering below shows that the
    // stored text still gives the typed one back.
    QVERIFY(!text.contains(QStringLiteral("masterkey")));
    auto store = profiles::openProfile(project, QStringLiteral("LOCALDB"));
    const TIniKeyPtr pw = store->ReadKey(QStringLiteral("LOCALDB"), QStringLiteral("Password"),
                                         QStringLiteral("None"), QString(), ktString);
    QCOMPARE(CipherText(QStringLiteral("D"), pw->AsString(), InstallSettings::cipherProfileKey()),
             QStringLiteral("masterkey"));
    QCOMPARE(a.get<QComboBox>("advComboBoxFolders")->itemText(0), QStringLiteral("LOCALDB"));
    auto list = profiles::openFolderList(project);
    QCOMPARE(profiles::readFolderNames(*list), QStringList{QStringLiteral("LOCALDB")});

    // The splash stays until "Fechar".
    QPointer<TfrmSplashFB> splash = CurrentSplash;
    // The pointer is used again after the click, so closing must hide the splash without deleting
    // it at once.
    splash->btnFechar->click();
    QVERIFY(!splash->isVisible());

    // The probe succeeds while connected.
    QVERIFY(a.probe());

    // Has to undo the connected state: both connections closed, the two buttons swapped and the
    // fields open again.
    a.get<QPushButton>("cxbtnDesconectar")->click();
    QVERIFY(a.settle());
    QVERIFY(!a.dm->UIBDBLocal->Connected());
    QVERIFY(!a.dm->SqlConConsulta->Connected());
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabled());
    QVERIFY(!a.get<QPushButton>("cxbtnDesconectar")->isEnabled());
    QVERIFY(a.get<QWidget>("cxtextedtNomeBD")->isEnabled());
    QCOMPARE(a.w->indicatorLook(), TfrmPrincipal::Disconnected);

    // Once started, the reconnection timer does nothing while disconnected.
    a.session->tmrConnectionLostTimer();
    // The slot was called directly instead of waiting for its timer. After the user's own
    // disconnect it must not attach again.
    QVERIFY(a.settle());
    QVERIFY(!a.dm->UIBDBLocal->Connected());
    QVERIFY(a.get<QLabel>("lblConnectionLost")->isHidden());
    // "Desconectar" with nothing attached only resets the buttons.
    a.w->cxbtnDesconectarClick();
    // The slot was called directly because the button is disabled here and click() would do
    // nothing.
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabled());
}

// Only the database connection opens: a kind typed as "firebird" is neither
// kind, so the query connection gets no Database= line and all three of its
// attempts fail, while the database connection uses the InterBase library
// name, mapped here onto the Firebird client.
void MainWindowTest::partlyConnected()
{
    TestEnv env;
    Answers answers;
    answers.install();
    const QString overrides = env.file(QStringLiteral("install.ini"));
    // The connectivity monitor of the control panel checks its address at
    // start: on loopback, as every endpoint of the tests.
    writeTextLines(overrides, {QStringLiteral("[ClientLibraries]"), QStringLiteral("GDS32.DLL=libfbclient.so.2"),
                               QStringLiteral("[Check]"), QStringLiteral("Url=http://127.0.0.1:9/"),
                               QStringLiteral("[Update]"), QStringLiteral("Server=127.0.0.1"),
                               QStringLiteral("Port=9")});
    // qgetenv gives an empty text for an unset variable, which is why the guard removes the
    // variable in that case.
    const QByteArray before = qgetenv("QUILLET_INSTALL_SETTINGS");
    qputenv("QUILLET_INSTALL_SETTINGS", overrides.toUtf8());
    // Reads the settings again under the new variable. This has to come before the App, so that it
    // starts with the mapped library and the loopback addresses.
    InstallSettings::reload();
    // Declared before the App, so it runs after the App is destroyed and the window works with the
    // overrides to its end.
    auto restore = qScopeGuard([before] {
        if (before.isEmpty())
            qunsetenv("QUILLET_INSTALL_SETTINGS");
        else
            qputenv("QUILLET_INSTALL_SETTINGS", before);
        InstallSettings::reload();
    });
    const QString dbFile = env.file(QStringLiteral("part.fdb"));
    createEmbeddedDatabase(dbFile);
    App a;
    a.w->show();
    const QString project = chooseProject(a, answers, env.file(QStringLiteral("Projetos")));
    a.get<QLineEdit>("cxtextedtNomeCon")->setText(QStringLiteral("PARTIAL"));
    a.get<QLineEdit>("cxtextedtNomeBD")->setText(dbFile);
    a.get<QComboBox>("cxComboBoxBD")->setCurrentText(QStringLiteral("firebird"));
    a.get<QPushButton>("cxbtnConectar")->click();
    QVERIFY(a.settle());

    QStringList lines = splashLines();
    std::reverse(lines.begin(), lines.end());
    // Ten lines: five fixed ones, the error line at index 5 and four more. The count is tested
    // first because lines[5] is read directly below.
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.mid(0, 5), (QStringList{"Inicializando componentes", "Configurando Interbase",
                                            "Tentando conectar", "SQLCon: Configuração alternativa",
                                            "SQLCon: Configuração alternativa II "}));
    // Compared by its start only, since the rest is the text of the failure.
    QVERIFY(lines[5].startsWith(QStringLiteral("Erro no SQLCon:")));
    QCOMPARE(lines.mid(6), (QStringList{"UIBCon: OK", "Conexão mal sucedida.", "Registrando conexão",
                                        "Finalizando..."}));
    QVERIFY(a.w->MyDB()->Connected());
    QVERIFY(!a.dm->SqlConConsulta->Connected());
    // The flag follows the query connection and must stay false although MyDB() is open.
    QVERIFY(!QueryConnectionReady);
    // The profile is saved; the fields end disabled, both buttons enabled.
    QVERIFY(QFileInfo::exists(project + QStringLiteral("/PARTIAL/PARTIAL.ConfigConex")));
    QVERIFY(!a.get<QWidget>("cxtextedtNomeBD")->isEnabled());
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabled());
    QVERIFY(a.get<QPushButton>("cxbtnDesconectar")->isEnabled());
    // Disconnecting has to work with one of the two connections open.
    a.get<QPushButton>("cxbtnDesconectar")->click();
    QVERIFY(a.settle());
    QVERIFY(!a.w->MyDB()->Connected());
}

void MainWindowTest::badDialectLeavesFieldsUsable()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.w.get()));
    a.get<QWidget>("pnlBDConfig")->setEnabled(true);
    // Not a number, so the attempt fails on converting the dialect and neither database component
    // may end up connected.
    a.get<QLineEdit>("cxtextedtSQLDialect")->setText(QStringLiteral("três"));
    // Through the event loop, as a user's click: the error goes to the reporter.
    QTest::mouseClick(a.get<QPushButton>("cxbtnConectar"), Qt::LeftButton);
    QVERIFY(a.get<QWidget>("cxtextedtSQLDialect")->isEnabled());
    // The failed attempt must leave the buttons as they were before the click, ready for another
    // try.
    QVERIFY(a.get<QPushButton>("cxbtnConectar")->isEnabled());
    QVERIFY(!a.get<QPushButton>("cxbtnDesconectar")->isEnabled());
    QVERIFY(!a.dm->UIBDB1->Connected() && !a.dm->UIBDBLocal->Connected());
    QVERIFY(logText(a).contains(QStringLiteral("Erro de Conversão de tipos.")));
    // The user is told too, once.
    const QStringList shown = requestTexts(ui::DialogKind::Error);
    // A second dialog for the same error would fail here.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(QStringLiteral("Erro de Conversão de tipos.")));
}

// Supplies main() with the program's own application object, which the log and dialog checks of
// badDialectLeavesFieldsUsable need, and sets DelayFactor to 0.
QUILLET_APP_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
