// The main window's control panel: its pages made at start, the update
// options it holds, the update label and the version information.
#include "mainwindow.h"

#include "controlpanel.h"
#include "frametop.h"
#include "globals.h"
#include "inetconnection.h"
#include "smtpconfig.h"
#include "sobre.h"
#include "sugestoes.h"
#include "versioncheck.h"
#include "versioninfoform.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

namespace quillet {

// These accessors hand out the held pointers as they are. The control panel and the pages docked
// in it are made by CreateControlPanelPages, so a caller that may run before it must allow for
// null.
TfrmControlPanel *TfrmPrincipal::controlPanel() const { return FControlPanel; }
TfrmSMTPConfig *TfrmPrincipal::smtpConfig() const { return FSMTPConfig; }
TfrmiNetConnection *TfrmPrincipal::iNetConnection() const { return FiNetConnection; }
TfrmSobre *TfrmPrincipal::sobre() const { return FSobre; }
TfrmSugestoesFB *TfrmPrincipal::sugestoes() const { return FSugestoes; }
TfrmVersionInfo *TfrmPrincipal::versionInfo() const { return FVersionInfo; }

// With no control panel the answer is false, so the start-up check counts as switched off instead
// of reading a check box that isn't there.
bool TfrmPrincipal::checkUpdatesAtStart() const
{
    return FControlPanel && FControlPanel->cxcheckboxVIUPDOnCreate->isChecked();
}

bool TfrmPrincipal::showUpdateDialog() const
{
    return FControlPanel && FControlPanel->cxcheckboxVIUPDShowDialog->isChecked();
}

// Each object is deleted before its replacement is made, so a second call rebuilds the panel
// rather than piling up windows; on the first call the delete meets null and does nothing.
void TfrmPrincipal::CreateControlPanelPages()
{
    delete FControlPanel.data();
    FControlPanel = new TfrmControlPanel(this);

    delete FiNetConnection.data();
    FiNetConnection = new TfrmiNetConnection(this);
    FiNetConnection->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Checagem de rede e internet"));
    FiNetConnection->inicializar(AppDataFolder);

    delete FSMTPConfig.data();
    FSMTPConfig = new TfrmSMTPConfig(this);
    FSMTPConfig->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Configuração de SMTP e Info para Feedback"));
    FSMTPConfig->Inicializar(AppDataFolder);

    delete FSobre.data();
    FSobre = new TfrmSobre(this);
    FSobre->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Sobre o aplicativo"));
    FSobre->setP_Project(AppTitle());
    FSobre->setP_Version(AppVersion);
    FSobre->setP_Title(AppTitle());

    delete FSugestoes.data();
    // The suggestions page is given the SMTP page's pointer, so FSMTPConfig has to be made first.
    FSugestoes = new TfrmSugestoesFB(FSMTPConfig, this);
    FSugestoes->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Sugestões e afins"));
    FSugestoes->inicializar(ProjectsFolder);

    FControlPanel->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Painel de Controle"));
    FControlPanel->cxPageControl1->setCurrentIndex(0);
    FiNetConnection->MostraDocked(FControlPanel->tsiNet);
    FSMTPConfig->MostraDocked(FControlPanel->tsSMTP);
    FSobre->MostraDocked(FControlPanel->tsSobre);
    FSugestoes->MostraDocked(FControlPanel->tsSugestoes);
    // The panel is only built here; showControlPanel opens it later. The connection below belongs
    // to this panel object, so a rebuilt panel doesn't make one click save twice.
    FControlPanel->hide();
    // "Aceitar" stores the options with the rest of the main settings.
    connect(FControlPanel, &TfrmControlPanel::aceitarClicked, this, &TfrmPrincipal::saveSettings);
}

void TfrmPrincipal::ReadUpdateLabel()
{
    if (!checkUpdatesAtStart()) {
        lblVersionUPD->setText(QStringLiteral("Verificação de UPD desativada."));
        return;
    }
    // What an earlier run left is shown at once; the download runs on a
    // worker meanwhile, and the file as it then stands (replaced, or left as
    // it was when the download failed) decides the label.
    const QString formText = lblVersionUPD->text();
    // formText is copied before the first call replaces the label, so the call made after the
    // download still works from the label's earlier text and not from the first call's result.
    const auto showVersionFile = [this, formText] {
        FVersion = update::readVersionFile(AppDataFolder);
        // first() must not be called on an empty list, which is what this guards against.
        vVersion = FVersion.isEmpty() ? QString() : FVersion.first();
        lblVersionUPD->setText(update::versionLabelText(FVersion, AppVersion, formText));
    };
    showVersionFile();
    FVersionCheck = new update::VersionCheck(this);
    // Connected before start(), so that the end of the download can't be missed.
    connect(FVersionCheck, &update::VersionCheck::finished, this, showVersionFile);
    FVersionCheck->start(AppDataFolder, showUpdateDialog());
}

void TfrmPrincipal::lblVersionUPDClick()
{
    QStringList lines;
    // The label's present text and FVersion together decide whether there is something to show; on
    // false the click does nothing. The form is made at the first useful click and reused
    // afterwards.
    if (!update::versionInfoLines(lblVersionUPD->text(), FVersion, &lines))
        return;
    if (!FVersionInfo)
        FVersionInfo = new TfrmVersionInfo(this);
    FVersionInfo->setLines(lines);
    FVersionInfo->exec();
}

// An empty aPage opens the panel on the tab it already has. The page is chosen before exec(),
// which returns only when the panel is closed.
void TfrmPrincipal::showControlPanel(const QString &aPage)
{
    if (!FControlPanel)
        return;
    if (!aPage.isEmpty())
        FControlPanel->ShowPage(aPage);
    FControlPanel->exec();
}

} // namespace quillet
