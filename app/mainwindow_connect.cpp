// The main window's side of connecting: the shown profile's fields go to
// the connection session, and what the session reports goes to the splash,
// the buttons and the indicator.
#include "mainwindow.h"

#include "connectionsession.h"
#include "controlpanel.h"
#include "dialogs.h"
#include "globals.h"
#include "splash.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillet {

namespace {
const QString kLostText = QStringLiteral("Conexão perdida... Tentando reconectar.");
} // namespace

profiles::ConnectionInputs TfrmPrincipal::connectionInputs() const
{
    profiles::ConnectionInputs in;
    in.kind = cxComboBoxBD->currentText();
    in.type = cxComboBoxRemote->currentText();
    in.host = cxTextHost->text();
    in.port = cxtextedtPorta->text();
    in.path = cxtextedtNomeBD->text();
    in.user = cxtextedtUsr->text();
    in.password = cxtextedtSenha->text();
    in.role = cxtextedtRole->text();
    in.dialect = cxtextedtSQLDialect->text();
    in.forceLocalhost = cxCheckBoxLocalhost->isChecked();
    return in;
}

void TfrmPrincipal::BuildQueryParams(int attempt)
{
    FSession->BuildQueryParams(attempt);
}

void TfrmPrincipal::ConfigureConnection()
{
    // The control panel's "DLL do firebird (dbxfb.dll)" field, for this run only.
    FSession->ConfigureConnection(connectionInputs(), controlPanel() ? controlPanel()->edtFBDll->text() : QString());
}

db::DatabaseConnection *TfrmPrincipal::MyDB() const
{
    return FSession->MyDB();
}

const QStringList &TfrmPrincipal::Params() const
{
    return FSession->Params();
}

void TfrmPrincipal::splashInfo(const QString &text)
{
    if (CurrentSplash)
        CurrentSplash->AddInfo(text);
}

void TfrmPrincipal::cxbtnConectarClick()
{
    // A name that cannot be a folder and a file is refused before anything is written.
    const QString nameProblem = profiles::connectionNameProblem(cxtextedtNomeCon->text());
    if (!nameProblem.isEmpty()) {
        ui::showMessage(this, nameProblem, ui::DialogKind::Warning);
        cxtextedtNomeCon->setFocus();
        return;
    }
    EnableProfileFields(false);
    // A failure before the attempts (a splash picture, a dialect that is not a
    // number) leaves the fields usable so the profile can be corrected.
    try {
        auto *splash = new TfrmSplashFB(this);
        // It stays until the user closes it, and goes with its closing.
        splash->setAttribute(Qt::WA_DeleteOnClose);
        CurrentSplash = splash;
        splash->ChangeIcon(ExeFolder + QStringLiteral("Images/Trabalhando.gif"));
        splash->ShowIcon(true);
        splash->ShowInfo(true);
        splash->ChangeWelcome(ExeFolder + QStringLiteral("Images/Trabalhando.png"));
        splash->ShowWelcome(true);
        splash->ShowProgress(true);
        splash->AddInfo(QStringLiteral("Inicializando componentes"));
        splash->IncProgress(1);
        splash->show();
        splash->repaint();
        ConfigureConnection();
    } catch (...) {
        EnableProfileFields(true);
        throw;
    }
    cxbtnConectar->setEnabled(false);
    CurrentSplash->IncProgress(20);
    splashInfo(QStringLiteral("Tentando conectar"));
    // The attempts run on the session's worker; connectFinished goes on.
    FSession->Connect();
}

void TfrmPrincipal::connectFinished(bool databaseOpen, bool queryOpen)
{
    QPointer<TfrmSplashFB> splash = CurrentSplash;
    if (FSession->lastConnectUnexpected()) {
        EnableProfileFields(true);
        setIndicator(Failed);
        cxbtnConectar->setEnabled(true);
    } else if (databaseOpen && queryOpen) {
        setIndicator(Connected);
        cxbtnConectar->setEnabled(false);
        cxbtnDesconectar->setEnabled(true);
    } else {
        EnableProfileFields(true);
        cxbtnConectar->setEnabled(true);
        cxbtnDesconectar->setEnabled(false);
    }
    if (splash) {
        splash->IncProgress(50);
        splash->repaint();
        splash->raise();
    }
    if (databaseOpen) {
        splashInfo(QStringLiteral("Registrando conexão"));
        SaveProfile(cxtextedtNomeCon->text(), cxComboBoxProjetos->currentText());
        EnableProfileFields(false);
        cxbtnDesconectar->setEnabled(true);
    } else {
        EnableProfileFields(true);
    }
    if (splash) {
        splash->IncProgress(100);
        splash->IncProgress(0);
        splashInfo(QStringLiteral("Finalizando..."));
        splash->raise();
        splash->repaint();
    }
}

void TfrmPrincipal::cxbtnDesconectarClick()
{
    EnableProfileFields(true);
    // Nothing is lost once the user let go of the connection.
    showConnectionLost(false);
    if (FSession->databaseAttached())
        setIndicator(Disconnected);
    FSession->Disconnect();
    cxbtnConectar->setEnabled(true);
    cxbtnDesconectar->setEnabled(false);
}

void TfrmPrincipal::showConnectionLost(bool show)
{
    if (show)
        lblConnectionLost->setText(kLostText);
    lblConnectionLost->setVisible(show);
}

void TfrmPrincipal::ProbeConnection(std::function<void(bool)> done)
{
    FSession->ProbeConnection(this, std::move(done));
}

} // namespace quillet
