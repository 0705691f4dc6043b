// The main window's side of the control panel and the update check: the
// panel made and docked once at start and shown from the two pictures, the
// options stored on "Aceitar", the driver library handed to the session,
// and the version file fetched at start from a real FTP server on loopback.

#include "accessibilitycheck.h"
#include "apptest.h"
#include "controlpanel.h"
#include "downloaddialog.h"
#include "frametop.h"
#include "installsettings.h"
#include "ftppeer.h"
#include "inetconnection.h"
#include "inimanager.h"
#include "query.h"
#include "smtpconfig.h"
#include "smtppeer.h"
#include "sobre.h"
#include "sugestoes.h"
#include "textfile.h"
#include "versioncheck.h"
#include "versioninfo.h"
#include "versioninfoform.h"
#include "windowcontext.h"

#include <QTabWidget>

using namespace quillet;
using namespace quillet::test;

namespace {

const QString kFolder = QStringLiteral("/public_ftp/apps/quillet/32/");

void writeOptions(const QString &appData, bool onCreate, bool showDialog)
{
    QDir().mkpath(appData);
    TIniManager ini(appData + u'/', QStringLiteral("Quillet"), QStringLiteral(".iniEx"));
    const QString s = QStringLiteral("Configurações"), n = QStringLiteral("None");
    ini.WriteKey(s, QStringLiteral("VIOnCreate"), onCreate, ktBool, n);
    ini.WriteKey(s, QStringLiteral("VIShowDialog"), showDialog, ktBool, n);
    if (!ini.Save(QStringLiteral("Configurações do Quillet"), toNone, toNone))
        qFatal("%s", qPrintable(ini.SaveError()));
}

// What a click on the label shows: the dialog's text, or "(none)".
QString clickLabel(App &a)
{
    QString shown = QStringLiteral("(none)");
    onNextModal([&shown](QWidget *w) {
        if (auto *info = qobject_cast<TfrmVersionInfo *>(w)) {
            shown = info->mmoVersionInfo->toPlainText();
            QUILLET_VERIFY_LABELS_READ_AS_SHOWN(info);
            info->cxbtnClose->click();
        }
    });
    QTest::mouseClick(a.w->lblVersionUPD, Qt::LeftButton);
    // A click that shows nothing leaves the watcher waiting: give it no modal window.
    QCoreApplication::processEvents();
    return shown;
}

// The installation settings the test started with (the loopback file of the test command).
const QByteArray kStartSettings = qgetenv("QUILLET_INSTALL_SETTINGS");

void restoreInstallSettings()
{
    if (kStartSettings.isEmpty())
        qunsetenv("QUILLET_INSTALL_SETTINGS");
    else
        qputenv("QUILLET_INSTALL_SETTINGS", kStartSettings);
    InstallSettings::reload();
}

QString programVersion()
{
    QStringList versionList;
    ReadVersionInfo(QCoreApplication::applicationFilePath(), versionList);
    return VersionValue(QStringLiteral("FileVersion"), versionList);
}

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void panelAtStart();
    void picturesShowPanel();
    void aceitarStoresOptions();
    void checkOff();
    void checkAtStart_data();
    void checkAtStart();
};

void UpdateCheckTest::panelAtStart()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    TfrmControlPanel *panel = a.w->controlPanel();
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Painel de Controle"));
    QCOMPARE(panel->cxPageControl1->currentIndex(), 0);
    // Each window docked in its page, with its title.
    QCOMPARE(a.w->iNetConnection()->parentWidget(), panel->tsiNet);
    QCOMPARE(a.w->smtpConfig()->parentWidget(), panel->tsSMTP);
    QCOMPARE(a.w->sobre()->parentWidget(), panel->tsSobre);
    QCOMPARE(a.w->sugestoes()->parentWidget(), panel->tsSugestoes);
    QCOMPARE(a.w->iNetConnection()->frameTopBasic->p_FrameTopTitle(),
             QStringLiteral("Orvan - Checagem de rede e internet"));
    QCOMPARE(a.w->smtpConfig()->frameTopBasic->p_FrameTopTitle(),
             QStringLiteral("Orvan - Configuração de SMTP e Info para Feedback"));
    QCOMPARE(a.w->sobre()->frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Sobre o aplicativo"));
    QCOMPARE(a.w->sugestoes()->frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Sugestões e afins"));
    QCOMPARE(a.w->sobre()->p_Project(), QStringLiteral("Quillet"));
    QCOMPARE(a.w->sobre()->p_Version(), AppVersion);
    QCOMPARE(a.w->sobre()->windowTitle(), QStringLiteral("Sobre - Quillet"));
    // Their files in the per-user folders.
    QCOMPARE(a.w->smtpConfig()->iniFileName(), a.appData() + QStringLiteral("/SMTPConfig.ini"));
    QCOMPARE(a.w->iNetConnection()->iniFileName(), a.appData() + QStringLiteral("/CheckLan.ini"));

    // The notes are signed with the mail settings' user name.
    a.w->smtpConfig()->edtNome->setText(QStringLiteral("Maria"));
    QCOMPARE(a.w->windowContext().userName, QStringLiteral("Maria"));

    // The driver library of the panel goes to the query connection for this run.
    panel->edtFBDll->setText(QStringLiteral("/opt/fb/libfbclient.so.2"));
    a.w->ConfigureConnection();
    QVERIFY(a.settle());
    QCOMPARE(a.dm->SqlConConsulta->LibraryName(), QStringLiteral("/opt/fb/libfbclient.so.2"));
    a.close();
    QVERIFY(!readTextLines(a.appData() + QStringLiteral("/Quillet.iniEx")).join(u'\n').contains(QStringLiteral("libfbclient")));
}

void UpdateCheckTest::picturesShowPanel()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    a.w->show();
    // The settings picture lies on the profile panel, enabled once a project folder is chosen.
    answers.choices << env.file(QStringLiteral("projetos"));
    QDir().mkpath(answers.choices.first());
    a.w->cxbtnProcurarPastaProjetoClick();
    TfrmControlPanel *panel = a.w->controlPanel();
    panel->ShowPage(QStringLiteral("SMTP"));
    auto showFrom = [&](QLabel *picture) {
        int page = -1;
        onNextModal([&page, panel](QWidget *w) {
            if (w == panel) {
                page = panel->cxPageControl1->currentIndex();
                panel->cxbtnOK->click();
            }
        });
        QTest::mouseClick(picture, Qt::LeftButton);
        return page;
    };
    // The settings picture keeps the page last shown; the logo shows the about page.
    QCOMPARE(showFrom(a.w->jvImgConfig), 2);
    QCOMPARE(showFrom(a.w->jvImg1), 1);
    QCOMPARE(showFrom(a.w->jvImgConfig), 1);
    QVERIFY(!panel->isVisible());
    // Every page of the panel as the program docks them.
    panel->show();
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(panel);
    panel->hide();
}

void UpdateCheckTest::aceitarStoresOptions()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    TfrmControlPanel *panel = a.w->controlPanel();
    panel->cxcheckboxVIUPDOnCreate->setChecked(true);
    panel->cxcheckboxVIUPDShowDialog->setChecked(true);
    panel->cxbtnAceitar->click();
    {
        TIniManager ini(a.appData() + u'/', QStringLiteral("Quillet"), QStringLiteral(".iniEx"));
        const QString s = QStringLiteral("Configurações"), n = QStringLiteral("None");
        QVERIFY(ini.ReadKey(s, QStringLiteral("VIOnCreate"), n, QString(), ktBool)->AsBool());
        QVERIFY(ini.ReadKey(s, QStringLiteral("VIShowDialog"), n, QString(), ktBool)->AsBool());
    }
    a.close();
    // The next start reads them back into the panel.
    useInstallSettings(env.path(), {QStringLiteral("[Update]"), QStringLiteral("Server=127.0.0.1"),
                                    QStringLiteral("Port=9"), QStringLiteral("[Check]"),
                                    QStringLiteral("Url=http://127.0.0.1:9/")});
    App b;
    QVERIFY(b.w->controlPanel()->cxcheckboxVIUPDOnCreate->isChecked());
    QVERIFY(b.w->controlPanel()->cxcheckboxVIUPDShowDialog->isChecked());
    QVERIFY(b.w->versionCheck());
    QTRY_COMPARE_WITH_TIMEOUT(b.w->versionCheck()->completed(), 1, 20000);
    restoreInstallSettings();
}

void UpdateCheckTest::checkOff()
{
    TestEnv env;
    Answers answers;
    answers.install();
    App a;
    QCOMPARE(a.w->lblVersionUPD->text(), QStringLiteral("Verificação de UPD desativada."));
    QVERIFY(!a.w->versionCheck());
    const QString shown = clickLabel(a);
    QCOMPARE(shown.split(u'\n').size(), 12);
    QVERIFY(shown.startsWith(QStringLiteral("Para ativar acesse o painel de controle do aplicativo.\nAba Configurações.")));
    QVERIFY(shown.endsWith(QStringLiteral("\n\nAbraços\nBexo")));
    QCOMPARE(a.w->versionInfo()->windowTitle(), QStringLiteral("Informações sobre atualização disponível"));
    // Made on first use and kept.
    TfrmVersionInfo *first = a.w->versionInfo();
    clickLabel(a);
    QCOMPARE(a.w->versionInfo(), first);
}

void UpdateCheckTest::checkAtStart_data()
{
    QTest::addColumn<QString>("served");  // "-": no file on the server
    QTest::addColumn<QString>("earlier"); // "-": no file from an earlier run
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    const QString form = QStringLiteral("Versão disponível para UPDATE:  1.0.0.0");
    QTest::newRow("newer") << "9.9.9.9\nConsultas mais rápidas" << "-" << false
                           << "Versão disponível para UPDATE: 9.9.9.9" << "9.9.9.9\nConsultas mais rápidas";
    QTest::newRow("equal") << "@VERSION@\nnada" << "-" << true << "Você está atualizado." << "(none)";
    QTest::newRow("older") << "0.0.0.1" << "-" << false << "Versão disponível para UPDATE: 0.0.0.1" << "0.0.0.1";
    QTest::newRow("empty") << "" << "-" << false << form << "";
    QTest::newRow("empty replaces earlier file") << "" << "5.5.5.5" << false << form << "";
    QTest::newRow("missing") << "-" << "-" << true << form << "";
    QTest::newRow("failed, earlier file") << "-" << "5.5.5.5\nantigo" << false
                                          << "Versão disponível para UPDATE: 5.5.5.5" << "5.5.5.5\nantigo";
    QTest::newRow("replaces earlier file") << "9.9.9.9" << "5.5.5.5" << false
                                           << "Versão disponível para UPDATE: 9.9.9.9" << "9.9.9.9";
}

void UpdateCheckTest::checkAtStart()
{
    QFETCH(QString, served);
    QFETCH(QString, earlier);
    QFETCH(bool, dialog);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    TestEnv env;
    Answers answers;
    answers.install();
    const QString appData = env.path() + QStringLiteral("/Documents/Orvan/Apps/Quillet");
    writeOptions(appData, true, dialog);
    served.replace(QStringLiteral("@VERSION@"), programVersion());
    if (served != QLatin1String("-"))
        writeBytes(env.file(QStringLiteral("srv")) + kFolder + QStringLiteral("version.upd"), served.toUtf8());
    if (earlier != QLatin1String("-"))
        writeBytes(appData + QStringLiteral("/version.upd"), earlier.toUtf8());
    // Anonymous: an account with a password is only sent inside TLS.
    FtpPeer peer(env.file(QStringLiteral("srv")), QString(), QString());
    QCOMPARE(peer.start(), QString());
    useInstallSettings(env.path(), peer.installLines(kFolder));

    App a;
    // The window exists before the download ended: it never waited for it.
    QVERIFY(a.w->versionCheck());
    QCOMPARE(a.w->versionCheck()->completed(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(a.w->versionCheck()->completed(), 1, 20000);
    QCOMPARE(a.w->versionCheck()->result().ok, served != QLatin1String("-"));
    QCOMPARE(a.w->lblVersionUPD->text(), label);
    QCOMPARE(clickLabel(a), shown);
    if (dialog) {
        TVersionDownloadDialog *d = a.w->versionCheck()->dialog();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Baixando Version UPD Info"));
        QCOMPARE(d->lblArquivo->text(), QStringLiteral("version.upd"));
        QCOMPARE(d->lblDestino->text(), AppDataFolder);
        QCOMPARE(d->lblStatus->text() == QLatin1String("Completo"), served != QLatin1String("-"));
        QVERIFY(d->btnFechar->isEnabled());
        QUILLET_VERIFY_LABELS_READ_AS_SHOWN(d);
    } else {
        QVERIFY(!a.w->versionCheck()->dialog());
    }
    a.close();
    restoreInstallSettings();
}

QUILLET_APP_TEST_MAIN(UpdateCheckTest)
#include "tst_updatecheck.moc"
