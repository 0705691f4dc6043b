/*
 * Runs the main window: its start sequence, its settings, the reaction to its pictures and the
 * opening of other windows. The constructor builds the controls, wires the session's signals and
 * then runs FormCreate, whose steps lean on earlier ones: folders come before the log and the
 * settings file, and the settings before the project folder and the style. From then on events
 * drive it: eventFilter turns a mouse release into pictureClicked, which changes a field, opens a
 * window or passes the picture to the Launcher with the values gathered by windowContext. Settings
 * return to disk through IniWrite, called by saveSettings during the run and by the destructor at
 * the end.
 */
#include "mainwindow.h"

#include "connectionsession.h"
#include "controlpanel.h"
#include "frametop.h"
#include "launcher.h"
#include "smtpconfig.h"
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
#include "windowplacement.h"

#include <QApplication>
#include <QCheckBox>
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

// Shared with Launcher::show, which points it at its own splash. As a QPointer it turns null when
// that splash is deleted, so users test it instead of tracking who destroyed it.
QPointer<TfrmSplashFB> CurrentSplash;

// Set it before the window is constructed: the constructor hands the value to the tour, and
// FormCreate reads it once for the splash.
double TfrmPrincipal::DelayFactor = 1.0;

namespace {

const QString kSection = QStringLiteral("Configurações");
const QString kNone = QStringLiteral("None");

// The user moved the focus there (not a closing window handing it back).
bool userFocus(Qt::FocusReason reason)
{
    // A closing popup list, a reactivated window and a setFocus call without a reason arrive with
    // other reasons, so they do not count as a visit.
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

// The windows opened from here are made anew on every opening, the previous one destroyed first.
template <typename T, typename... Args>
T *TfrmPrincipal::renew(QPointer<T> &slot, Args... args)
{
    // The old window goes at once, not through deleteLater, so a pointer kept from an earlier call
    // dangles after this. Deleting an empty slot does nothing.
    delete slot.data();
    // The main window is appended as the last constructor argument: renew(FBDCreate, FSession)
    // makes new TfrmBDCreate(FSession, this).
    slot = new T(args..., this);
    return slot.data();
}

// Changing this text moves the project and data folders and renames the settings file, so settings
// saved under the old title would no longer be found.
QString TfrmPrincipal::AppTitle() { return QStringLiteral("Quillet"); }

TfrmPrincipal::TfrmPrincipal(ConnectionSession *session, QWidget *parent) : QWidget(parent), FSession(session)
{
    // Must come first: the connections, the tour and FormCreate all work on controls that are null
    // until now.
    buildControls();
    ui::rememberPlacement(this);
    // Borrowed from the session, which must outlive this window; main declares the session first
    // so that it is destroyed last.
    tmrConnectionLost = FSession->reconnectionTimer();
    // The session tells; the window shows.
    connect(FSession, &ConnectionSession::splashLine, this, &TfrmPrincipal::splashInfo);
    connect(FSession, &ConnectionSession::connectFinished, this, &TfrmPrincipal::connectFinished);
    connect(FSession, &ConnectionSession::connectionLost, this, [this] { showConnectionLost(true); });
    connect(FSession, &ConnectionSession::reconnected, this, [this] { showConnectionLost(false); });
    connect(FSession, &ConnectionSession::stateChanged, this, &TfrmPrincipal::showConnections);
    // A log-out asks first: what the user chose is on disk before the end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TfrmPrincipal::saveSettings, Qt::DirectConnection);
    connect(FSession, &ConnectionSession::reconnectTick, this, [] { QApplication::beep(); });
    // The tour receives the factor's present value; a later change of DelayFactor is not passed on
    // from here.
    FTour = new Tour(this, DelayFactor);
    FLauncher = new Launcher(this);
    registerWindows(*FLauncher);
    // Last, because it loads settings and a project folder into the window, with the session's
    // signals already connected and the launcher filled.
    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // FormDestroy: the window's settings and the connection list outlive it.
    try {
        // The controls can still be read here, since Qt deletes child widgets in the base class
        // destructor, which runs after this body. The result is not tested because IniWrite logs
        // its own failure.
        IniWrite();
        // Logged by the store when it fails; no one is left to tell.
        if (!SaveFolderList(cxtextedtNomeCon->text(), cxComboBoxProjetos->currentText()))
            qWarning("%s", qPrintable(FFolders->SaveError()));
    } catch (...) {
        // An exception leaving a destructor would end the program, so it stops here and goes to
        // the reporter.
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
    // The resting height of the row of pictures. LiftImage and DropImage compare against it to
    // tell whether a picture is down or raised, so it has to be read before a picture can move.
    FMaximumTop = jvImgINI->y();
    CurrentSplash->show();
    CurrentSplash->repaint();
    // The splash stays at least this long; the start goes on meanwhile.
    QElapsedTimer splashShown;
    // Measures the start work itself, so the wait computed at the end covers only what is missing
    // from the minimum time.
    splashShown.start();

    // 3. Errors reaching the message loop go to the reporter.
    fMyException = &Reporter();
    // Gives null when the program runs under another application class; the handler and the
    // presenter are then left out.
    if (auto *app = qobject_cast<QuilletApplication *>(QCoreApplication::instance())) {
        app->installReporterHandler();
        // An error the handler logs is also shown, once, so a failed action never looks like success.
        QPointer<TfrmPrincipal> self(this);
        // The application keeps this function and, in main, outlives the window. The QPointer then
        // yields null where a captured this would dangle.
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
    // Done before the log and the settings, which both live in AppDataFolder.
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
    // Taken from the label, so the label's text has to be set first; the splash then gets the same
    // string.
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
    // Fills the project combo and FStyleActive, which the steps for the project folder and the
    // style use below.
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
    // Covers both a missing style setting and one stored as an empty text.
    if (FStyleActive.isEmpty())
        FStyleActive = QStringLiteral("Windows");
    try {
        ApplyStyle(FStyleActive);
    } catch (...) {
        // Neither a style that fails nor a log that cannot be written may stop the start, hence
        // the second try inside the handler.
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
    // The local pointer keeps the start splash while the shared one is freed, so a splash made in
    // the meantime can take its place without the two being confused.
    CurrentSplash = nullptr;
    // With a factor of 1.0 and 300 ms already spent, 700 ms remain; after 1500 ms, or with a
    // factor of 0, the result is 0 and the splash closes at once.
    const int rest = qMax(0, int(1000 * DelayFactor) - int(splashShown.elapsed()));
    // The splash is a child of this window and may already be gone when the timer fires, so the
    // pointer is tested first.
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
    // From here on saveSettings writes; before this, changes come from the start filling the
    // controls.
    FStarted = true;
}

void TfrmPrincipal::ReadMainSettings()
{
    // Adding items and setting the index would emit change signals for every step. They stay
    // blocked because FormCreate loads the chosen folder itself afterwards.
    const QSignalBlocker block(cxComboBoxProjetos);
    // An exception ends the reading at that point: settings already taken over stay, later ones
    // keep their initial values.
    try {
        TIniKeyPtr key = FMyIni->ReadKey(kSection, QStringLiteral("StyleForm"), kNone, QString(), ktString);
        if (profiles::lastReadFound(*FMyIni, key)) {
            const QString style = key->AsString().trimmed();
            if (!style.isEmpty())
                cxComboBoxStyleForm->setCurrentText(style);
            // Stored even when empty, while the combo then keeps its selection; FormCreate
            // replaces the empty name.
            FStyleActive = style;
            FCStyleShow = true;
        }
        for (const QString &line : FMyIni->ReadMult(kSection, QStringLiteral("Pastas de Projetos"), kNone))
            cxComboBoxProjetos->addItem(line.trimmed());
        key = FMyIni->ReadKey(kSection, QStringLiteral("Last project folder"), kNone, QString(), ktString);
        if (profiles::lastReadFound(*FMyIni, key)) {
            const QString last = key->AsString().trimmed();
            // findText gives -1 for a folder missing from the list, which clears the selection.
            // The edit text is set afterwards, because changing the index overwrites it, so such a
            // folder is still shown and loaded.
            cxComboBoxProjetos->setCurrentIndex(cxComboBoxProjetos->findText(last, Qt::MatchExactly));
            cxComboBoxProjetos->setEditText(last);
        }
    } catch (const Exception &e) {
        ui::showMessage(this, QStringLiteral("Project Load exception") + e.message());
    } catch (const std::exception &e) {
        ui::showMessage(this, QStringLiteral("Project Load exception") + QString::fromLocal8Bit(e.what()));
    }
}

// Needs the control panel to exist, so it runs after the pages are created. A key that is not
// found leaves its check box as it was made.
void TfrmPrincipal::ReadUpdateOptions()
{
    TIniKeyPtr key = FMyIni->ReadKey(kSection, QStringLiteral("VIOnCreate"), kNone, QString(), ktBool);
    if (profiles::lastReadFound(*FMyIni, key))
        FControlPanel->cxcheckboxVIUPDOnCreate->setChecked(key->AsBool());
    key = FMyIni->ReadKey(kSection, QStringLiteral("VIShowDialog"), kNone, QString(), ktBool);
    if (profiles::lastReadFound(*FMyIni, key))
        FControlPanel->cxcheckboxVIUPDShowDialog->setChecked(key->AsBool());
}

void TfrmPrincipal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever a hidden window reappears; the style is handled at the first
    // one only.
    if (FShown)
        return;
    FShown = true;
    if (FCStyleShow)
        ApplyStyle(cxComboBoxStyleForm->currentText());
    FCStyleShow = false;
}

// Returns the list entries, not the text being edited. A folder that was typed but never added is
// therefore absent, which is why IniWrite stores the current text under its own key.
QStringList TfrmPrincipal::comboItems(const QComboBox *combo) const
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

bool TfrmPrincipal::IniWrite()
{
    // Without a store there is nothing to write, and this counts as success so that no caller
    // reports an error.
    if (!FMyIni)
        return true;
    const QStringList folders = comboItems(cxComboBoxProjetos);
    FMyIni->WriteKey(kSection, QStringLiteral("StyleForm"), cxComboBoxStyleForm->currentText(), ktString, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("Last project folder"), cxComboBoxProjetos->currentText(), ktString,
                     kNone);
    FMyIni->WriteMult(kSection, QStringLiteral("Pastas de Projetos"), folders, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("VIOnCreate"), checkUpdatesAtStart(), ktBool, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("VIShowDialog"), showUpdateDialog(), ktBool, kNone);
    // The store has logged why; the next start reads the file as it was.
    if (FMyIni->Save(QStringLiteral("Configurações do Quillet"), toNone, toNone))
        return true;
    qWarning("%s", qPrintable(FMyIni->SaveError()));
    return false;
}

void TfrmPrincipal::saveSettings()
{
    // A change signal during the start would otherwise write settings that are only half read over
    // the good ones.
    if (!FStarted)
        return;
    // Holds the first failure: when the main settings fail, the connection list is not attempted
    // and one message is shown.
    QString error;
    if (!IniWrite())
        error = FMyIni->SaveError();
    else if (!SaveFolderList(cxtextedtNomeCon->text(), cxComboBoxProjetos->currentText()))
        error = FFolders->SaveError();
    if (!error.isEmpty())
        ui::showMessage(this, QStringLiteral("As configurações não foram gravadas: ") + error,
                        ui::DialogKind::Warning);
}

// Works as a switch: with style A active, asking for B sets B, while asking for A again sets the
// default. The default is also used when no style is active.
void TfrmPrincipal::ApplyStyle(const QString &name)
{
    const QString active = ActiveStyleName();
    if (!active.isEmpty() && active != name)
        SetVisualStyle(name);
    else
        SetVisualStyle(fdefaultStyleName);
}

// The project combo and its browse button are included, so disabling the fields also keeps the
// user from changing folder. The connect, disconnect and new buttons are not touched here.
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
    // Moves only a picture that is at rest, so repeated Enter events do not add up. With a resting
    // height of 400, a picture at (100, 400) goes to (90, 390).
    if (image->y() == FMaximumTop)
        image->move(image->x() - 10, image->y() - 10);
}

void TfrmPrincipal::DropImage(QLabel *image)
{
    // The exact reverse of LiftImage, from (90, 390) back to (100, 400). Press and Leave both call
    // it, and the second call finds the picture at rest and does nothing.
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
        // Returning true keeps Qt from showing its own tip beside the balloon. A widget without a
        // tip falls through to the normal handling.
        if (!widget->toolTip().isEmpty()) {
            ui::showBalloon(widget, QString(), widget->toolTip(), 5000);
            return true;
        }
        break;
    case QEvent::FocusIn:
        // Once per visit of the user: not when a closing window, a balloon
        // or the control's own list hands the focus back. The balloon waits
        // for the click that brought the focus, so a click that opens the
        // list finds it open and no balloon covers it.
        if (widget == advComboBoxFolders && !FFoldersWarned &&
            userFocus(static_cast<QFocusEvent *>(event)->reason())) {
            // Set before the balloon is shown, so a second focus event arriving before the timer
            // runs cannot queue another one.
            FFoldersWarned = true;
            QTimer::singleShot(0, this, [this] {
                if (advComboBoxFolders->hasFocus() && !QApplication::activePopupWidget())
                    ui::showBalloon(advComboBoxFolders, QStringLiteral("ATENÇÂO!"),
                                    QStringLiteral("Não editar diretamente. Dá PAU!"), 5000);
                else
                    FFoldersWarned = false; // not shown: the next visit warns
            });
        }
        break;
    case QEvent::FocusOut:
        // The visit ends when the user moves elsewhere.
        if (widget == advComboBoxFolders && userFocus(static_cast<QFocusEvent *>(event)->reason()))
            FFoldersWarned = false;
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
        // Qt sends the release to the label that was pressed even when the pointer has left it, so
        // dragging off the picture before letting go cancels the click.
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
    // The order matters: the pictures tested before the launcher lookup would win over a table row
    // of the same name, while those after it are reached only if the table has no such row. A
    // label that matches nothing is ignored.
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

// ---------------------------------------------------------------- other windows

void TfrmPrincipal::openProfileEditor()
{
    // The editor opens the file of the loaded profile, so a name alone is not enough; FBDConfig is
    // dereferenced below.
    if (cxtextedtNomeCon->text().isEmpty() || !FBDConfig) {
        ui::showMessage(this, QStringLiteral("Nenhuma conexão selecionada"));
        return;
    }
    auto *editor = renew(FConfigScript);
    // Path and file name must be set before GetBody is called.
    editor->setP_Path(cxComboBoxProjetos->currentText());
    editor->setP_Config(FBDConfig->p_FileName());
    editor->GetBody();
    editor->exec();
    // The slot is tested again because the dialog may have been destroyed while exec ran its event
    // loop. The profile is reloaded under the name the editor returns, which need not be the one
    // it was opened with.
    if (FConfigScript && FConfigScript->p_Result())
        LoadProfile(FConfigScript->p_Config().trimmed(), profiles::withSeparator(cxComboBoxProjetos->currentText()));
}

void TfrmPrincipal::openWindow(QLabel *picture)
{
    // The picture's object name is the key of the launcher table, so renaming the label without
    // its row breaks the link.
    FLauncher->open(picture->objectName(), windowContext());
}

WindowContext TfrmPrincipal::windowContext() const
{
    // The texts are copies from the moment of the call; later edits in the fields do not reach a
    // window that is already open.
    WindowContext c;
    c.session = FSession;
    // The method is const, but a parent for new windows has to be a non-const pointer.
    c.parent = const_cast<TfrmPrincipal *>(this);
    c.projectFolder = cxComboBoxProjetos->currentText();
    c.connectionName = cxtextedtNomeCon->text();
    // The notes are signed with the user's name of the mail settings.
    c.userName = FSMTPConfig ? FSMTPConfig->edtNome->text() : QString();
    // A borrowed pointer, null while no profile is loaded. FBDConfig keeps ownership, so it is
    // valid only until that profile is replaced.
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
    // Without a confirmed choice the host becomes localhost, replacing whatever the field held
    // before.
    if (FMyIPs && FMyIPs->p_Result())
        cxTextHost->setText(FMyIPs->p_IP());
    else
        cxTextHost->setText(QStringLiteral("localhost"));
}

} // namespace quillet
