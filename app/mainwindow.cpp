#include "mainwindow.h"

#include "connectionsession.h"
#include "controlpanel.h"
#include "frametop.h"
#include "inetconnection.h"
#include "launcher.h"
#include "smtpconfig.h"
#include "sobre.h"
#include "sugestoes.h"
#include "versioncheck.h"
#include "versioninfoform.h"
#include "tour.h"
#include "windowcontext.h"
#include "windowtable.h"

#include "dialogs.h"
#include "eventlog.h"
#include "exceptions.h"
#include "bdcreate.h"
#include "configscript.h"
#include "fbclient.h"
#include "globals.h"
#include "installsettings.h"
#include "myips.h"
#include "myexception.h"
#include "platformservices.h"
#include "quilletapplication.h"
#include "splash.h"
#include "styles.h"
#include "textfile.h"
#include "textroutines.h"
#include "versioninfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace quillet {

QPointer<TfrmSplashFB> CurrentSplash;

double TfrmPrincipal::DelayFactor = 1.0;

namespace {

const QString kSection = QStringLiteral("Configurações");
const QString kNone = QStringLiteral("None");

// Runs a step and, whatever happens, a closing step after it.
bool userFocus(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

template <typename F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <typename F>
Finally(F) -> Finally<F>;

} // namespace

// The windows opened from here are made anew on every opening, the previous one destroyed first.
template <typename T, typename... Args>
T *TfrmPrincipal::renew(QPointer<T> &slot, Args... args)
{
    delete slot.data();
    slot = new T(args..., this);
    return slot.data();
}

QString TfrmPrincipal::AppTitle() { return QStringLiteral("Quillet"); }

TfrmPrincipal::TfrmPrincipal(ConnectionSession *session, QWidget *parent) : QWidget(parent), FSession(session)
{
    buildControls();
    tmrConnectionLost = FSession->reconnectionTimer();
    // The session tells; the window shows.
    connect(FSession, &ConnectionSession::splashLine, this, &TfrmPrincipal::splashInfo);
    connect(FSession, &ConnectionSession::connectFinished, this, &TfrmPrincipal::connectFinished);
    connect(FSession, &ConnectionSession::connectionLost, this, [this] { showConnectionLost(true); });
    connect(FSession, &ConnectionSession::reconnected, this, [this] { showConnectionLost(false); });
    connect(FSession, &ConnectionSession::reconnectTick, this, [] { QApplication::beep(); });
    FTour = new Tour(this, DelayFactor);
    FLauncher = new Launcher(this);
    registerWindows(*FLauncher);
    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // FormDestroy: the window's settings and the connection list outlive it.
    try {
        IniWrite();
        SaveFolderList(cxtextedtNomeCon->text(), cxComboBoxProjetos->currentText());
    } catch (...) {
        Reporter().AppException(this, std::current_exception());
    }
}

// ---------------------------------------------------------------- start-up

void TfrmPrincipal::FormCreate()
{
    // 1. Client libraries: only the two labels depend on them.
    lblFBNotFounded->setVisible(!db::FirebirdClientLibrary::isAvailable(QStringLiteral("FBCLIENT.DLL")));
    lblIBNotFounded->setVisible(!db::FirebirdClientLibrary::isAvailable(QStringLiteral("GDS32.DLL")));

    // 2. The start splash.
    FVersion.clear();
    CurrentSplash = new TfrmSplashFB(this);
    FMaximumTop = jvImgINI->y();
    CurrentSplash->show();
    CurrentSplash->repaint();
    // The splash stays at least this long; the start goes on meanwhile.
    QElapsedTimer splashShown;
    splashShown.start();

    // 3. Errors reaching the message loop go to the reporter.
    fMyException = &Reporter();
    if (auto *app = qobject_cast<QuilletApplication *>(QCoreApplication::instance())) {
        app->installReporterHandler();
        // An error the handler logs is also shown, once, so a failed action never looks like success.
        QPointer<TfrmPrincipal> self(this);
        app->setErrorPresenter([self](const QString &line) {
            ui::showMessage(self, line, ui::DialogKind::Error);
        });
    }

    // 4. Folders.
    // The program's read-only files: beside it in the build folder, under share/quillet/ when installed.
    ExeFolder = InstallSettings::dataFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ProjectsFolder = documents + QStringLiteral("/Orvan/") + AppTitle();
    AppDataFolder = documents + QStringLiteral("/Orvan/Apps/") + AppTitle();
    ForceFolders(AppDataFolder, QStringLiteral("/"));
    ForceFolders(ProjectsFolder, QStringLiteral("/"));

    // 5. Event log.
    PendingLog().clear();
    LogFileName = AppDataFolder + QStringLiteral("/Log.log");
    LogAdd(QStringLiteral("Inicialização do aplicativo"));

    // 6. Version.
    QStringList versionList;
    ReadVersionInfo(QCoreApplication::applicationFilePath(), versionList);
    jvlbl1->setText(VersionValue(QStringLiteral("FileVersion"), versionList));
    jvlbl1->adjustSize();
    AppVersion = jvlbl1->text();
    // The start splash was made before the version was known.
    CurrentSplash->SplashlblVersao->setText(AppVersion);

    // 7. Main settings.
    try {
        FMyIni = std::make_unique<TIniManager>(AppDataFolder + u'/', AppTitle(), QStringLiteral(".iniEx"));
    } catch (...) {
        // A damaged file was logged by the store; start from an empty one.
        FMyIni = std::make_unique<TIniManager>(AppDataFolder + u'/', QStringList(), AppTitle(),
                                               QStringLiteral(".iniEx"));
    }
    ReadMainSettings();

    // 8 to 11.
    CreateControlPanelPages();
    jvlblInternet->setEnabled(InternetOnline);
    jvlblRede->setEnabled(NetworkOnline);
    ReadUpdateOptions();
    ReadUpdateLabel();

    // 12. The last project folder and its last connection.
    try {
        LoadProjectFolder(cxComboBoxProjetos->currentText());
    } catch (...) {
        // Ignored at start; the log keeps why.
        Reporter().SetiLogString(QStringLiteral("Pasta de projetos não carregada: ") +
                                 errorMessage(std::current_exception()));
    }
    if (cxComboBoxProjetos->count() > 0)
        pnlBDConfig->setEnabled(true);

    // 13. Style.
    fdefaultStyleName = QStringLiteral("Windows");
    if (FStyleActive.isEmpty())
        FStyleActive = QStringLiteral("Windows");
    try {
        ApplyStyle(FStyleActive);
    } catch (...) {
        try {
            LogWrite(QString(), PendingLog(), LogFileName, QStringLiteral("Exception"));
        } catch (const Exception &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }

    // 14. The start entry of the log.
    try {
        LogWrite(QString(), PendingLog(), LogFileName, QStringLiteral("OK"));
    } catch (const Exception &e) {
        qWarning("%s", qPrintable(e.message()));
    }

    // 15, 16.
    if (cxComboBoxRemote->currentText() == QLatin1String("Remota"))
        cxCheckBoxLocalhost->hide();
    CurrentSplash->IncProgress(0);
    QPointer<TfrmSplashFB> startSplash = CurrentSplash;
    CurrentSplash = nullptr;
    const int rest = qMax(0, int(1000 * DelayFactor) - int(splashShown.elapsed()));
    const auto closeSplash = [startSplash] {
        if (startSplash) {
            startSplash->close();
            delete startSplash.data();
        }
    };
    if (rest == 0)
        closeSplash();
    else
        QTimer::singleShot(rest, this, closeSplash);

    tmrRede->start();
}

void TfrmPrincipal::ReadMainSettings()
{
    const QSignalBlocker block(cxComboBoxProjetos);
    try {
        TIniKeyPtr key = FMyIni->ReadKey(kSection, QStringLiteral("StyleForm"), kNone, QString(), ktString);
        if (profiles::lastReadFound(*FMyIni, key)) {
            const QString style = key->AsString().trimmed();
            if (!style.isEmpty())
                cxComboBoxStyleForm->setCurrentText(style);
            FStyleActive = style;
            FCStyleShow = true;
        }
        for (const QString &line : FMyIni->ReadMult(kSection, QStringLiteral("Pastas de Projetos"), kNone))
            cxComboBoxProjetos->addItem(line.trimmed());
        key = FMyIni->ReadKey(kSection, QStringLiteral("Last project folder"), kNone, QString(), ktString);
        if (profiles::lastReadFound(*FMyIni, key)) {
            const QString last = key->AsString().trimmed();
            cxComboBoxProjetos->setCurrentIndex(cxComboBoxProjetos->findText(last, Qt::MatchExactly));
            cxComboBoxProjetos->setEditText(last);
        }
    } catch (const Exception &e) {
        ui::showMessage(this, QStringLiteral("Project Load exception") + e.message());
    } catch (const std::exception &e) {
        ui::showMessage(this, QStringLiteral("Project Load exception") + QString::fromLocal8Bit(e.what()));
    }
}

void TfrmPrincipal::ReadUpdateOptions()
{
    TIniKeyPtr key = FMyIni->ReadKey(kSection, QStringLiteral("VIOnCreate"), kNone, QString(), ktBool);
    if (profiles::lastReadFound(*FMyIni, key))
        FControlPanel->cxcheckboxVIUPDOnCreate->setChecked(key->AsBool());
    key = FMyIni->ReadKey(kSection, QStringLiteral("VIShowDialog"), kNone, QString(), ktBool);
    if (profiles::lastReadFound(*FMyIni, key))
        FControlPanel->cxcheckboxVIUPDShowDialog->setChecked(key->AsBool());
}

TfrmControlPanel *TfrmPrincipal::controlPanel() const { return FControlPanel; }
TfrmSMTPConfig *TfrmPrincipal::smtpConfig() const { return FSMTPConfig; }
TfrmiNetConnection *TfrmPrincipal::iNetConnection() const { return FiNetConnection; }
TfrmSobre *TfrmPrincipal::sobre() const { return FSobre; }
TfrmSugestoesFB *TfrmPrincipal::sugestoes() const { return FSugestoes; }
TfrmVersionInfo *TfrmPrincipal::versionInfo() const { return FVersionInfo; }

bool TfrmPrincipal::checkUpdatesAtStart() const
{
    return FControlPanel && FControlPanel->cxcheckboxVIUPDOnCreate->isChecked();
}

bool TfrmPrincipal::showUpdateDialog() const
{
    return FControlPanel && FControlPanel->cxcheckboxVIUPDShowDialog->isChecked();
}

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
    FSugestoes = new TfrmSugestoesFB(FSMTPConfig, this);
    FSugestoes->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Sugestões e afins"));
    FSugestoes->inicializar(ProjectsFolder);

    FControlPanel->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Painel de Controle"));
    FControlPanel->cxPageControl1->setCurrentIndex(0);
    FiNetConnection->MostraDocked(FControlPanel->tsiNet);
    FSMTPConfig->MostraDocked(FControlPanel->tsSMTP);
    FSobre->MostraDocked(FControlPanel->tsSobre);
    FSugestoes->MostraDocked(FControlPanel->tsSugestoes);
    FControlPanel->hide();
    // "Aceitar" stores the options with the rest of the main settings.
    connect(FControlPanel, &TfrmControlPanel::aceitarClicked, this, &TfrmPrincipal::IniWrite);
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
    const auto showVersionFile = [this, formText] {
        FVersion = update::readVersionFile(AppDataFolder);
        vVersion = FVersion.isEmpty() ? QString() : FVersion.first();
        lblVersionUPD->setText(update::versionLabelText(FVersion, AppVersion, formText));
    };
    showVersionFile();
    FVersionCheck = new update::VersionCheck(this);
    connect(FVersionCheck, &update::VersionCheck::finished, this, showVersionFile);
    FVersionCheck->start(AppDataFolder, showUpdateDialog());
}

void TfrmPrincipal::lblVersionUPDClick()
{
    QStringList lines;
    if (!update::versionInfoLines(lblVersionUPD->text(), FVersion, &lines))
        return;
    if (!FVersionInfo)
        FVersionInfo = new TfrmVersionInfo(this);
    FVersionInfo->setLines(lines);
    FVersionInfo->exec();
}

void TfrmPrincipal::showControlPanel(const QString &aPage)
{
    if (!FControlPanel)
        return;
    if (!aPage.isEmpty())
        FControlPanel->ShowPage(aPage);
    FControlPanel->exec();
}

void TfrmPrincipal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    if (FCStyleShow)
        ApplyStyle(cxComboBoxStyleForm->currentText());
    FCStyleShow = false;
}

QStringList TfrmPrincipal::comboItems(const QComboBox *combo) const
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

void TfrmPrincipal::IniWrite()
{
    if (!FMyIni)
        return;
    const QStringList folders = comboItems(cxComboBoxProjetos);
    FMyIni->WriteKey(kSection, QStringLiteral("StyleForm"), cxComboBoxStyleForm->currentText(), ktString, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("Last project folder"), cxComboBoxProjetos->currentText(), ktString,
                     kNone);
    FMyIni->WriteMult(kSection, QStringLiteral("Pastas de Projetos"), folders, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("VIOnCreate"), checkUpdatesAtStart(), ktBool, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("VIShowDialog"), showUpdateDialog(), ktBool, kNone);
    FMyIni->Save(QStringLiteral("Configurações do Quillet"), toNone, toNone);
}

void TfrmPrincipal::ApplyStyle(const QString &name)
{
    const QString active = ActiveStyleName();
    if (!active.isEmpty() && active != name)
        SetVisualStyle(name);
    else
        SetVisualStyle(fdefaultStyleName);
}

void TfrmPrincipal::EnableProfileFields(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             cxtextedtNomeCon, advComboBoxFolders, lblNaoEditar, cxTextHost, cxbtnIP, cxtextedtNomeBD,
             cxbtnProcurar, cxComboBoxBD, cxComboBoxRemote, cxtextedtUsr, cxtextedtSenha, cxtextedtRole,
             cxtextedtSQLDialect, cxtextedtPorta, cxComboBoxProjetos, cxbtnProcurarPastaProjeto, jvImgFB, jvImgIB,
             jvImgINI, cxbtnCriarBD})
        w->setEnabled(enabled);
}

void TfrmPrincipal::LiftImage(QLabel *image)
{
    if (image->y() == FMaximumTop)
        image->move(image->x() - 10, image->y() - 10);
}

void TfrmPrincipal::DropImage(QLabel *image)
{
    if (image->y() == FMaximumTop - 10)
        image->move(image->x() + 10, image->y() + 10);
}

// ---------------------------------------------------------------- events

bool TfrmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ToolTip:
        if (!widget->toolTip().isEmpty()) {
            ui::showBalloon(widget, QString(), widget->toolTip(), 5000);
            return true;
        }
        break;
    case QEvent::FocusIn:
        // Only when the user moves there, not when a closing window hands
        // the focus back.
        if (widget == advComboBoxFolders && userFocus(static_cast<QFocusEvent *>(event)->reason()))
            ui::showBalloon(advComboBoxFolders, QStringLiteral("ATENÇÂO!"),
                            QStringLiteral("Não editar diretamente. Dá PAU!"), 5000);
        break;
    case QEvent::Enter:
        if (auto *l = qobject_cast<QLabel *>(widget); l && FActionImages.contains(l))
            LiftImage(l);
        break;
    case QEvent::Leave:
        if (auto *l = qobject_cast<QLabel *>(widget); l && FActionImages.contains(l))
            DropImage(l);
        break;
    case QEvent::MouseButtonPress:
        if (auto *l = qobject_cast<QLabel *>(widget); l && FActionImages.contains(l))
            DropImage(l);
        break;
    case QEvent::MouseButtonRelease: {
        auto *l = qobject_cast<QLabel *>(widget);
        auto *me = static_cast<QMouseEvent *>(event);
        if (l && l->isEnabled() && me->button() == Qt::LeftButton && l->rect().contains(me->position().toPoint())) {
            pictureClicked(l);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmPrincipal::pictureClicked(QLabel *picture)
{
    if (picture == jvImgFB)
        cxComboBoxBD->setCurrentText(QStringLiteral("Firebird"));
    else if (picture == jvImgIB)
        cxComboBoxBD->setCurrentText(QStringLiteral("Interbase"));
    else if (picture == lblNaoEditar)
        lblNaoEditarClick();
    else if (picture == jvImgINI)
        openProfileEditor();
    else if (FLauncher->find(picture->objectName()))
        openWindow(picture);
    else if (picture == jvlbl1 || picture == jvlblInternet || picture == jvlblRede)
        ShellExec(this, InstallSettings::value(QStringLiteral("Maker/WebSite")), QString(), QStringLiteral("Open"),
                  QString());
    else if (picture == lblVersionUPD)
        lblVersionUPDClick();
    else if (picture == jvImgConfig)
        showControlPanel();
    else if (picture == jvImg1)
        showControlPanel(QStringLiteral("Sobre"));
}

// ---------------------------------------------------------------- tour

void TfrmPrincipal::cxbtnTourClick()
{
    FTour->start();
}

// ---------------------------------------------------------------- project folders and profiles

void TfrmPrincipal::projectComboChanged()
{
    // Loading a folder refills the combos; a change made by that loading is not a new choice.
    if (FLoadingFolder)
        return;
    LoadProjectFolder(cxComboBoxProjetos->currentText());
}

void TfrmPrincipal::LoadProjectFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    FLoadingFolder = true;
    Finally done{[this] { FLoadingFolder = false; }};
    QStringList names;
    bool failed = false;
    try {
        FFolders = profiles::openFolderList(folder);
        names = profiles::readFolderNames(*FFolders);
    } catch (...) {
        FFolders.reset();
        failed = true;
    }
    advComboBoxFolders->clear();
    if (failed) {
        FBDConfig.reset();
        ResetProfileFields();
        pnlBDConfig->setEnabled(cxComboBoxProjetos->count() > 0);
        return;
    }
    advComboBoxFolders->addItems(names);
    if (cxComboBoxProjetos->count() > 0)
        pnlBDConfig->setEnabled(true);
    QString last;
    if (profiles::readLastConnection(*FFolders, last)) {
        cxtextedtNomeCon->setText(last);
        advComboBoxFolders->setEditText(last);
        LoadProfile(last, folder);
    }
}

void TfrmPrincipal::LoadProfile(const QString &name, const QString &folder)
{
    FBDConfig = profiles::openProfile(folder, name);
    advComboBoxFolders->setEditText(name);
    cxtextedtNomeCon->setText(name);
    profiles::readProfile(*FBDConfig, name, [this](profiles::ProfileKey key, const QString &value) {
        switch (key) {
        case profiles::TipoBD: cxComboBoxBD->setCurrentText(value); break;
        case profiles::TipoConex: cxComboBoxRemote->setCurrentText(value); break;
        case profiles::Porta: cxtextedtPorta->setText(value); break;
        case profiles::User: cxtextedtUsr->setText(value); break;
        case profiles::Password: cxtextedtSenha->setText(value); break;
        case profiles::Role: cxtextedtRole->setText(value); break;
        case profiles::Dialect: cxtextedtSQLDialect->setText(value); break;
        case profiles::Host: cxTextHost->setText(value); break;
        case profiles::BD: cxtextedtNomeBD->setText(value); break;
        default: break;
        }
    });
}

void TfrmPrincipal::SaveProfile(const QString &name, const QString &folder)
{
    FBDConfig = profiles::openProfile(folder, name);
    // A profile that was not written stops here: the connection list does
    // not name it, and the handler tells the user.
    if (!profiles::writeProfile(*FBDConfig, name,
                                {cxComboBoxBD->currentText(), cxComboBoxRemote->currentText(),
                                 cxtextedtPorta->text(), cxtextedtUsr->text(), cxtextedtSenha->text(),
                                 cxtextedtRole->text(), cxtextedtSQLDialect->text(), cxTextHost->text(),
                                 cxtextedtNomeBD->text()}))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(FBDConfig->FullFileName()));
    const QStringList items = comboItems(advComboBoxFolders);
    if (profiles::indexOfName(items, name) < 0) {
        const QString typed = advComboBoxFolders->currentText();
        advComboBoxFolders->addItem(name);
        advComboBoxFolders->setEditText(typed);
    }
    SaveFolderList(name, folder);
    LoadProjectFolder(folder);
}

void TfrmPrincipal::SaveFolderList(const QString &name, const QString &folder)
{
    if (name.isEmpty() || folder.isEmpty() || !FFolders)
        return;
    const QStringList items = comboItems(advComboBoxFolders);
    profiles::writeFolderList(*FFolders, items, name);
}

void TfrmPrincipal::ResetProfileFields()
{
    cxTextHost->setText(QStringLiteral("localhost"));
    cxtextedtNomeBD->clear();
    cxtextedtNomeCon->clear();
    cxtextedtRole->clear();
    cxtextedtSQLDialect->setText(QStringLiteral("3"));
    cxComboBoxBD->setCurrentText(QStringLiteral("Firebird"));
    cxComboBoxRemote->setCurrentText(QStringLiteral("Local"));
    cxtextedtUsr->setText(QStringLiteral("sysdba"));
    cxtextedtSenha->setText(InstallSettings::defaultAdminPassword());
    advComboBoxFolders->clear();
}

void TfrmPrincipal::cxbtnProcurarPastaProjetoClick()
{
    const QString chosen = ui::chooseFolder(this, QStringLiteral("Projetos"), ProjectsFolder);
    if (chosen.isEmpty())
        return;
    const QStringList items = comboItems(cxComboBoxProjetos);
    int index = profiles::indexOfName(items, chosen);
    if (index < 0) {
        const QSignalBlocker block(cxComboBoxProjetos);
        cxComboBoxProjetos->addItem(chosen);
        index = cxComboBoxProjetos->count() - 1;
    }
    if (cxComboBoxProjetos->count() > 0)
        pnlBDConfig->setEnabled(true);
    // Selecting the item makes the combo's change handler load the folder.
    if (cxComboBoxProjetos->currentIndex() == index &&
        cxComboBoxProjetos->currentText() == cxComboBoxProjetos->itemText(index))
        LoadProjectFolder(cxComboBoxProjetos->currentText());
    else {
        cxComboBoxProjetos->setCurrentIndex(index);
        cxComboBoxProjetos->setEditText(cxComboBoxProjetos->itemText(index));
    }
}

void TfrmPrincipal::lblNaoEditarClick()
{
    const QStringList items = comboItems(advComboBoxFolders);
    const QString text = advComboBoxFolders->currentText();
    if (profiles::indexOfName(items, text) >= 0)
        LoadProfile(text, cxComboBoxProjetos->currentText());
}

void TfrmPrincipal::cxBtnNovoClick()
{
    cxtextedtNomeCon->clear();
    cxtextedtNomeCon->setFocus();
    cxtextedtNomeBD->clear();
    advComboBoxFolders->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- other windows

void TfrmPrincipal::openProfileEditor()
{
    if (cxtextedtNomeCon->text().isEmpty() || !FBDConfig) {
        ui::showMessage(this, QStringLiteral("Nenhuma conexão selecionada"));
        return;
    }
    auto *editor = renew(FConfigScript);
    editor->setP_Path(cxComboBoxProjetos->currentText());
    editor->setP_Config(FBDConfig->p_FileName());
    editor->GetBody();
    editor->exec();
    if (FConfigScript && FConfigScript->p_Result())
        LoadProfile(FConfigScript->p_Config().trimmed(), profiles::withSeparator(cxComboBoxProjetos->currentText()));
}

void TfrmPrincipal::openWindow(QLabel *picture)
{
    FLauncher->open(picture->objectName(), windowContext());
}

WindowContext TfrmPrincipal::windowContext() const
{
    WindowContext c;
    c.session = FSession;
    c.parent = const_cast<TfrmPrincipal *>(this);
    c.projectFolder = cxComboBoxProjetos->currentText();
    c.connectionName = cxtextedtNomeCon->text();
    // The notes are signed with the user's name of the mail settings.
    c.userName = FSMTPConfig ? FSMTPConfig->edtNome->text() : QString();
    c.profile = FBDConfig.get();
    return c;
}

void TfrmPrincipal::openCreateDatabase()
{
    // The creation script runs with the shown profile's library, server form, user and password.
    ConfigureConnection();
    auto *create = renew(FBDCreate, FSession);
    create->Inicializar(cxtextedtNomeBD->text());
    create->exec();
}

void TfrmPrincipal::openIpPicker()
{
    auto *picker = renew(FMyIPs);
    picker->exec();
    if (FMyIPs && FMyIPs->p_Result())
        cxTextHost->setText(FMyIPs->p_IP());
    else
        cxTextHost->setText(QStringLiteral("localhost"));
}

} // namespace quillet
