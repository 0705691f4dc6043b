#pragma once
// The main window: project folders and connection profiles, connecting and
// reconnecting, and the hub that opens every other window.

#include "inimanager.h"
#include "profiles.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quillet {

class ConnectionSession;
class Launcher;
class TMyException;
class TfrmBDCreate;
class TfrmConfigScript;
class TfrmControlPanel;
class TfrmMyIPs;
class TfrmSMTPConfig;
class TfrmSobre;
class TfrmSplashFB;
class TfrmSugestoesFB;
class TfrmVersionInfo;
class TfrmiNetConnection;
class Tour;
struct WindowContext;

namespace db {
class DatabaseConnection;
} // namespace db
namespace update {
class VersionCheck;
} // namespace update

// The progress splash in use (start-up, connecting), or none.
extern QPointer<TfrmSplashFB> CurrentSplash;

class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipal(ConnectionSession *session, QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    // Multiplies every wait of the start splash and of the tour (tests set 0).
    static double DelayFactor;
    // The application title: folder names and the settings file name.
    static QString AppTitle();

    // Writes the main settings; false (and logged) when the file was not written.
    bool IniWrite();
    // The main settings and the project folder's connection list, written as
    // soon as the user changes them, so that a session ended by a signal or a
    // log-out keeps them; a failure is told and the files keep what they held.
    void saveSettings();
    void ApplyStyle(const QString &name);
    void EnableProfileFields(bool enabled);
    void LiftImage(QLabel *image);
    void DropImage(QLabel *image);

    void LoadProjectFolder(const QString &folder);
    void LoadProfile(const QString &name, const QString &folder);
    void SaveProfile(const QString &name, const QString &folder);
    [[nodiscard]] bool SaveFolderList(const QString &name, const QString &folder);
    void ResetProfileFields();

    // The connection's operations live in the session; these hand it the
    // shown profile's fields.
    void BuildQueryParams(int attempt);
    void ConfigureConnection();
    // Asks the session to probe the connection; done(alive) when it answered.
    void ProbeConnection(std::function<void(bool alive)> done = {});

    // The fields as the connecting code reads them.
    profiles::ConnectionInputs connectionInputs() const;
    ConnectionSession *session() const { return FSession; }
    db::DatabaseConnection *MyDB() const;
    const QStringList &Params() const;
    // What a window opened from here receives.
    WindowContext windowContext() const;
    TIniManager *BDConfig() const { return FBDConfig.get(); }
    // The update options, as the control panel's settings page shows them.
    bool checkUpdatesAtStart() const;
    bool showUpdateDialog() const;
    // The control panel and its docked pages, made once at start.
    TfrmControlPanel *controlPanel() const;
    TfrmSMTPConfig *smtpConfig() const;
    TfrmiNetConnection *iNetConnection() const;
    TfrmSobre *sobre() const;
    TfrmSugestoesFB *sugestoes() const;
    // The update check at start (null while the option is off).
    update::VersionCheck *versionCheck() const { return FVersionCheck; }
    // The version file's lines as read at start.
    const QStringList &versionLines() const { return FVersion; }
    // The control panel shown modally; aPage: the page to bring forward first ("" keeps the last one).
    void showControlPanel(const QString &aPage = QString());
    void lblVersionUPDClick();
    TfrmVersionInfo *versionInfo() const;

    // Top panel.
    QWidget *pnlTop = nullptr;
    QLabel *jvImg1 = nullptr;
    QLabel *jvImgFB = nullptr;
    QLabel *jvImgIB = nullptr;
    QLabel *lbl8 = nullptr;
    QLabel *lbl9 = nullptr;
    QLabel *jvlbl1 = nullptr;
    QLabel *jvImgConectado = nullptr;
    // Beside the indicator while a database call runs for a second or more.
    QLabel *lblCommandRunning = nullptr;
    QLabel *jvlblInternet = nullptr;
    QLabel *jvlblRede = nullptr;
    QLabel *lblVersionUPD = nullptr;
    QComboBox *cxComboBoxStyleForm = nullptr;
    QComboBox *cxComboBoxProjetos = nullptr;
    QPushButton *cxbtnProcurarPastaProjeto = nullptr;
    QPushButton *cxbtnTour = nullptr;

    // Profile panel.
    QWidget *pnlBDConfig = nullptr;
    QLabel *lbl1 = nullptr;
    QLabel *lblConnections = nullptr;
    QComboBox *advComboBoxFolders = nullptr;
    QLabel *lblNaoEditar = nullptr;
    QLabel *lblNomeCon = nullptr;
    QLineEdit *cxtextedtNomeCon = nullptr;
    QLabel *lbl2 = nullptr;
    QLineEdit *cxTextHost = nullptr;
    QPushButton *cxbtnIP = nullptr;
    QLabel *lblBase = nullptr;
    QLineEdit *cxtextedtNomeBD = nullptr;
    QPushButton *cxbtnProcurar = nullptr;
    QPushButton *cxbtnCriarBD = nullptr;
    QLabel *lblTipoConex = nullptr;
    QComboBox *cxComboBoxBD = nullptr;
    QLabel *lbl3 = nullptr;
    QComboBox *cxComboBoxRemote = nullptr;
    QLabel *lblPorta = nullptr;
    QLineEdit *cxtextedtPorta = nullptr;
    QCheckBox *cxCheckBoxLocalhost = nullptr;
    QLabel *lbl4 = nullptr;
    QLineEdit *cxtextedtUsr = nullptr;
    QLabel *lbl5 = nullptr;
    QLineEdit *cxtextedtSenha = nullptr;
    QLabel *lbl6 = nullptr;
    QLineEdit *cxtextedtRole = nullptr;
    QLabel *lbl7 = nullptr;
    QLineEdit *cxtextedtSQLDialect = nullptr;
    QLabel *lblWarning = nullptr;
    QPushButton *cxBtnNovo = nullptr;
    QPushButton *cxbtnDesconectar = nullptr;
    QPushButton *cxbtnConectar = nullptr;
    QLabel *lblConnectionLost = nullptr;
    QLabel *lblFBNotFounded = nullptr;
    QLabel *lblIBNotFounded = nullptr;
    QLabel *jvImgINI = nullptr;
    QLabel *jvImgScript = nullptr;
    QLabel *jvImgNotes = nullptr;
    QLabel *jvImgUsers = nullptr;
    QLabel *jvImgMonitor = nullptr;
    QLabel *jvImgMaintenance = nullptr;
    QLabel *jvImgCompare = nullptr;
    QLabel *jvImgConfig = nullptr;

    QTimer *tmrRede = nullptr;
    // The session's reconnection timer.
    QTimer *tmrConnectionLost = nullptr;

    // Connection indicator looks. Partial: the connections the session holds
    // are not all open; the left half shows the database connection, the
    // right half the query connection, and the tool tip says each one's state.
    enum IndicatorLook { Disconnected, Connected, Failed, Partial };
    IndicatorLook indicatorLook() const { return FIndicator; }

    // Event handlers, public so the window can be driven like a user would.
    void cxbtnConectarClick();
    void cxbtnDesconectarClick();
    void cxbtnProcurarPastaProjetoClick();
    void lblNaoEditarClick();
    void cxBtnNovoClick();
    void cxbtnTourClick();
    // "Criar", "Obter IP" and the profile picture open their windows modally.
    void openCreateDatabase();
    void openIpPicker();
    void openProfileEditor();
    // The windows of the launcher table, by the picture that opens them.
    void openWindow(QLabel *picture);
    Launcher *launcher() const { return FLauncher; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void ReadMainSettings();
    void ReadUpdateOptions();
    void CreateControlPanelPages();
    void ReadUpdateLabel();
    void setIndicator(IndicatorLook look);
    // The indicator after a change of the session's connections.
    void showConnections();
    // "Comando em execução há N s" beside the indicator (each second).
    void showCommandRunning();
    void pictureClicked(QLabel *picture);
    void showConnectionLost(bool show);
    void splashInfo(const QString &text);
    void connectFinished(bool databaseOpen, bool queryOpen);
    void projectComboChanged();
    QStringList comboItems(const QComboBox *combo) const;
    template <typename T, typename... Args>
    T *renew(QPointer<T> &slot, Args... args);

    ConnectionSession *FSession;
    Launcher *FLauncher = nullptr;
    Tour *FTour = nullptr;
    std::unique_ptr<TIniManager> FMyIni;
    std::unique_ptr<TIniManager> FFolders;
    std::unique_ptr<TIniManager> FBDConfig;
    QStringList FVersion;
    QString vVersion;
    QString fdefaultStyleName = QStringLiteral("Windows");
    QString FStyleActive;
    bool FCStyleShow = false;
    int FMaximumTop = 0;
    TMyException *fMyException = nullptr;
    QPointer<TfrmControlPanel> FControlPanel;
    QPointer<TfrmSMTPConfig> FSMTPConfig;
    QPointer<TfrmiNetConnection> FiNetConnection;
    QPointer<TfrmSobre> FSobre;
    QPointer<TfrmSugestoesFB> FSugestoes;
    QPointer<TfrmVersionInfo> FVersionInfo;
    update::VersionCheck *FVersionCheck = nullptr;
    bool FShown = false;
    bool FLoadingFolder = false;
    // The start read the settings in: changes from now on are the user's.
    bool FStarted = false;
    // The warning at the connections combo was shown in this visit of the user.
    bool FFoldersWarned = false;
    IndicatorLook FIndicator = Disconnected;
    QList<QLabel *> FActionImages;
    QPointer<TfrmConfigScript> FConfigScript;
    QPointer<TfrmBDCreate> FBDCreate;
    QPointer<TfrmMyIPs> FMyIPs;
};

} // namespace quillet
