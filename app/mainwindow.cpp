#include "mainwindow.h"

#include "connection.h"
#include "datamodule.h"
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
#include "query.h"
#include "quilletapplication.h"
#include "scriptrunner.h"
#include "security.h"
#include "splash.h"
#include "styles.h"
#include "textfile.h"
#include "textroutines.h"
#include "versioninfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace quillet {

QPointer<TfrmSplashFB> CurrentSplash;

double TfrmPrincipal::DelayFactor = 1.0;
int TfrmPrincipal::ReconnectIntervalMs = 5000;

namespace {

const QString kSection = QStringLiteral("Configurações");
const QString kNone = QStringLiteral("None");
const QString kLostText = QStringLiteral("Conexão perdida... Tentando reconectar.");

// Runs a step and, whatever happens, a closing step after it.
template <typename F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <typename F>
Finally(F) -> Finally<F>;

QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception &ex) {
        return ex.message();
    } catch (const std::exception &ex) {
        return QString::fromLocal8Bit(ex.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int w = -1,
                  int h = 20)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (w < 0)
        w = l->sizeHint().width() + 4;
    l->setGeometry(x, y, w, h);
    return l;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, w, 22);
    return e;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, 24);
    return b;
}

QComboBox *makeCombo(QWidget *parent, const char *name, const QStringList &items, bool editable, int x,
                     int y, int w)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->addItems(items);
    c->setGeometry(x, y, w, 22);
    return c;
}

QLabel *makePicture(QWidget *parent, const char *name, const QString &resource, const QRect &geometry)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setPixmap(QPixmap(resource));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(geometry);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// A label that reads as a link: underlined, in the palette's link colour.
QLabel *makeLink(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    QLabel *l = makeLabel(parent, name, text, x, y);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setForegroundRole(QPalette::Link);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The connection indicator takes no input (disabled) but shows its look in full colour.
class IndicatorLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPixmap pm = pixmap();
        if (!pm.isNull())
            painter.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
    }
};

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

TfrmPrincipal::TfrmPrincipal(db::TDMPrinc *dataModule, QWidget *parent) : QWidget(parent), FDM(dataModule)
{
    buildControls();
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

// ---------------------------------------------------------------- controls

void TfrmPrincipal::buildControls()
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Orvan - Ferramenta de auxilio ao desenvolvedor Firebird"));
    setWindowIcon(QIcon(QStringLiteral(":/quillet/images/quillet.png")));
    resize(758, 478);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Top panel.
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, 758, 128);
    jvImg1 = makePicture(pnlTop, "jvImg1", QStringLiteral(":/quillet/images/logo.png"), QRect(8, 6, 230, 52));
    jvImg1->setToolTip(QStringLiteral("Sobre o aplicativo e atualizações"));
    jvImgFB = makePicture(pnlTop, "jvImgFB", QStringLiteral(":/quillet/images/firebird-logo.png"),
                          QRect(8, 66, 150, 50));
    jvImgIB = makePicture(pnlTop, "jvImgIB", QStringLiteral(":/quillet/images/interbase-logo.png"),
                          QRect(162, 66, 150, 50));
    // The logos are drawn for a light background whatever the style.
    for (QLabel *logo : {jvImg1, jvImgFB, jvImgIB})
        logo->setStyleSheet(QStringLiteral("background: #f4f6f6; border-radius: 6px;"));
    lbl8 = makeLabel(pnlTop, "lbl8", QStringLiteral("Pasta de projetos"), 330, 6);
    cxComboBoxProjetos = makeCombo(pnlTop, "cxComboBoxProjetos", {}, true, 330, 26, 300);
    cxbtnProcurarPastaProjeto = makeButton(pnlTop, "cxbtnProcurarPastaProjeto", QStringLiteral("Procurar"), 636, 25, 90);
    lbl9 = makeLabel(pnlTop, "lbl9", QStringLiteral("Estilo do form"), 330, 54);
    cxComboBoxStyleForm = makeCombo(pnlTop, "cxComboBoxStyleForm", StyleNames(), false, 330, 74, 180);
    cxbtnTour = makeButton(pnlTop, "cxbtnTour", QStringLiteral("Como usar o programa"), 518, 73, 172);
    jvImgConectado = new IndicatorLabel(pnlTop);
    jvImgConectado->setObjectName(QStringLiteral("jvImgConectado"));
    jvImgConectado->setGeometry(700, 58, 48, 48);
    jvImgConectado->setEnabled(false);
    jvlbl1 = makeLink(pnlTop, "jvlbl1", QStringLiteral("1.0.0.0"), 330, 104);
    jvlblInternet = makeLink(pnlTop, "jvlblInternet", QStringLiteral("Internet"), 420, 104);
    jvlblInternet->setEnabled(false);
    jvlblRede = makeLink(pnlTop, "jvlblRede", QStringLiteral("Rede"), 486, 104);
    jvlblRede->setEnabled(false);
    lblVersionUPD = makeLabel(pnlTop, "lblVersionUPD", QStringLiteral("Versão disponível para UPDATE:  1.0.0.0"),
                              530, 104, 224);
    lblVersionUPD->setCursor(Qt::PointingHandCursor);

    // Profile panel.
    pnlBDConfig = new QWidget(this);
    pnlBDConfig->setObjectName(QStringLiteral("pnlBDConfig"));
    pnlBDConfig->setGeometry(0, 128, 758, 350);
    pnlBDConfig->setEnabled(false);
    QWidget *p = pnlBDConfig;
    lbl1 = makeLabel(p, "lbl1", QStringLiteral("Informações sobre a base de dados"), 8, 2);
    QFont bold = lbl1->font();
    bold.setBold(true);
    lbl1->setFont(bold);
    lbl1->adjustSize();
    lblConnections = makeLabel(p, "lblConnections", QStringLiteral("Conexões disponíveis"), 8, 26);
    advComboBoxFolders = makeCombo(p, "advComboBoxFolders", {}, true, 140, 24, 200);
    advComboBoxFolders->setFrame(false);
    lblNaoEditar = makeLabel(p, "lblNaoEditar", QStringLiteral("Carregar item selecionado"), 348, 26);
    lblNaoEditar->setCursor(Qt::PointingHandCursor);
    lblFBNotFounded = makeLabel(p, "lblFBNotFounded", QStringLiteral("FireBird dll não encontrada"), 560, 26);
    lblFBNotFounded->setToolTip(QStringLiteral("Por favor! Instale o firebird client nesta máquina.\n"
                                               "Só assim este programa poderá ser utilizado para conexões Firebird."));
    lblFBNotFounded->hide();
    lblIBNotFounded = makeLabel(p, "lblIBNotFounded", QStringLiteral("Interbase dll não encontrada"), 560, 50);
    lblIBNotFounded->setToolTip(QStringLiteral("Por favor! Instale o interbase client nesta máquina.\n"
                                               "Só assim este programa poderá ser utilizado para conexões Interbase."));
    lblIBNotFounded->hide();
    for (QLabel *l : {lblFBNotFounded, lblIBNotFounded})
        l->setStyleSheet(QStringLiteral("color: #c00000;"));

    lblNomeCon = makeLabel(p, "lblNomeCon", QStringLiteral("Nome da conexão"), 8, 50);
    cxtextedtNomeCon = makeEdit(p, "cxtextedtNomeCon", QString(), 140, 48, 200);
    cxtextedtNomeCon->setPlaceholderText(QStringLiteral("Digite no novo nome de conexão"));
    cxtextedtNomeCon->setToolTip(QStringLiteral("Regras de nome de arquivo"));
    lbl2 = makeLabel(p, "lbl2", QStringLiteral("Host"), 8, 74);
    cxTextHost = makeEdit(p, "cxTextHost", QStringLiteral("localhost"), 140, 72, 200);
    cxbtnIP = makeButton(p, "cxbtnIP", QStringLiteral("Obter IP"), 346, 71, 80);
    cxbtnIP->hide();
    lblBase = makeLabel(p, "lblBase", QStringLiteral("Base de dados"), 8, 98);
    cxtextedtNomeBD = makeEdit(p, "cxtextedtNomeBD", QString(), 140, 96, 420);
    cxtextedtNomeBD->setPlaceholderText(QStringLiteral("Digite no novo path do Banco de Dados"));
    cxbtnProcurar = makeButton(p, "cxbtnProcurar", QStringLiteral("Procurar"), 566, 95, 86);
    cxbtnCriarBD = makeButton(p, "cxbtnCriarBD", QStringLiteral("Criar"), 658, 95, 86);
    lblTipoConex = makeLabel(p, "lblTipoConex", QStringLiteral("Banco de Dados"), 8, 122);
    cxComboBoxBD = makeCombo(p, "cxComboBoxBD", {QStringLiteral("Firebird"), QStringLiteral("Interbase")}, true,
                             140, 120, 120);
    cxComboBoxBD->setToolTip(QStringLiteral("0"));
    lbl3 = makeLabel(p, "lbl3", QStringLiteral("Tipo de conexão"), 270, 122);
    cxComboBoxRemote = makeCombo(p, "cxComboBoxRemote", {QStringLiteral("Local"), QStringLiteral("Remota")}, true,
                                 378, 120, 100);
    cxCheckBoxLocalhost = new QCheckBox(QStringLiteral("Force Localhost"), p);
    cxCheckBoxLocalhost->setObjectName(QStringLiteral("cxCheckBoxLocalhost"));
    cxCheckBoxLocalhost->setGeometry(486, 120, 130, 22);
    lblPorta = makeLabel(p, "lblPorta", QStringLiteral("Porta"), 622, 122);
    cxtextedtPorta = makeEdit(p, "cxtextedtPorta", QStringLiteral("3050"), 664, 120, 80);
    lbl4 = makeLabel(p, "lbl4", QStringLiteral("Usuário"), 8, 146);
    cxtextedtUsr = makeEdit(p, "cxtextedtUsr", QStringLiteral("sysdba"), 140, 144, 120);
    lbl5 = makeLabel(p, "lbl5", QStringLiteral("Senha"), 270, 146);
    cxtextedtSenha = makeEdit(p, "cxtextedtSenha", InstallSettings::defaultAdminPassword(), 378, 144, 100);
    cxtextedtSenha->setEchoMode(QLineEdit::Password);
    lbl6 = makeLabel(p, "lbl6", QStringLiteral("Role Name"), 8, 170);
    cxtextedtRole = makeEdit(p, "cxtextedtRole", QString(), 140, 168, 120);
    lbl7 = makeLabel(p, "lbl7", QStringLiteral("SQL Dialect"), 270, 170);
    cxtextedtSQLDialect = makeEdit(p, "cxtextedtSQLDialect", QStringLiteral("3"), 378, 168, 40);
    cxBtnNovo = makeButton(p, "cxBtnNovo", QStringLiteral("Novo"), 486, 167, 80);
    cxbtnDesconectar = makeButton(p, "cxbtnDesconectar", QStringLiteral("Desconectar"), 572, 167, 86);
    cxbtnDesconectar->setEnabled(false);
    cxbtnConectar = makeButton(p, "cxbtnConectar", QStringLiteral("Conectar"), 664, 167, 80);
    lblConnectionLost = makeLabel(p, "lblConnectionLost", QStringLiteral("Conexão perdida"), 486, 146, 258);
    lblConnectionLost->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lblConnectionLost->hide();
    lblWarning = makeLabel(p, "lblWarning",
                           QStringLiteral("Em conexões remotas lembre-se de trocar o nome do pc (Ex.: \\\\servidor-pc\\ "
                                          "pela letra do disco onde está o Banco de dados (Ex.: C:\\)"),
                           8, 192, 740, 28);
    lblWarning->setWordWrap(true);
    QFont small = lblWarning->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblWarning->setFont(small);

    // The five action pictures stand in one row; the hover lift needs 10 pixels of room.
    struct Action {
        QLabel **member;
        const char *name;
        const char *picture;
        QString hint;
    };
    const Action actions[] = {
        {&jvImgINI, "jvImgINI", "action-ini.png",
         QStringLiteral("Configuração atual.\n\nVer Script e editar manualmente.")},
        {&jvImgScript, "jvImgScript", "action-script.png",
         QStringLiteral("Meta dados.\n\nCrie generators, procedures, triggers e faça consultas.")},
        {&jvImgNotes, "jvImgNotes", "action-notes.png",
         QStringLiteral("Anotações\n\nAnotações que você achar necessárias aos seus projetos.")},
        {&jvImgUsers, "jvImgUsers", "action-users.png",
         QStringLiteral("Gerenciador de usuários.\n\nCrie, modifique e veja os usuários do seu Banco de Dados.")},
        {&jvImgConfig, "jvImgConfig", "action-config.png",
         QStringLiteral("Configurações do aplicativo.\n\nAcesse tudo aqui.")},
    };
    int x = 24;
    for (const Action &a : actions) {
        *a.member = makePicture(p, a.name, QStringLiteral(":/quillet/images/") + QLatin1String(a.picture),
                                QRect(x, 222, 128, 128));
        (*a.member)->setToolTip(a.hint);
        FActionImages << *a.member;
        x += 146;
    }

    tmrRede = new QTimer(this);
    tmrRede->setObjectName(QStringLiteral("tmrRede"));
    tmrRede->setInterval(1000);
    tmrConnectionLost = new QTimer(this);
    tmrConnectionLost->setObjectName(QStringLiteral("tmrConnectionLost"));
    tmrConnectionLost->setInterval(ReconnectIntervalMs);

    // Hints as balloons, clicks on pictures and labels, the hover lift and the
    // warning balloon of the connection combo all pass through eventFilter.
    for (QWidget *w : findChildren<QWidget *>())
        if (!w->toolTip().isEmpty() || qobject_cast<QLabel *>(w))
            w->installEventFilter(this);
    advComboBoxFolders->installEventFilter(this);

    connect(cxComboBoxStyleForm, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            ApplyStyle(text);
    });
    connect(cxComboBoxProjetos, &QComboBox::currentTextChanged, this, &TfrmPrincipal::projectComboChanged);
    connect(cxComboBoxRemote, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        cxCheckBoxLocalhost->setVisible(text == cxComboBoxRemote->itemText(0));
    });
    connect(cxbtnProcurarPastaProjeto, &QPushButton::clicked, this, &TfrmPrincipal::cxbtnProcurarPastaProjetoClick);
    connect(cxbtnTour, &QPushButton::clicked, this, &TfrmPrincipal::cxbtnTourClick);
    connect(cxBtnNovo, &QPushButton::clicked, this, &TfrmPrincipal::cxBtnNovoClick);
    connect(cxbtnConectar, &QPushButton::clicked, this, &TfrmPrincipal::cxbtnConectarClick);
    connect(cxbtnDesconectar, &QPushButton::clicked, this, &TfrmPrincipal::cxbtnDesconectarClick);
    connect(cxbtnProcurar, &QPushButton::clicked, this, [this] {
        const QString file = ui::chooseOpenFile(this, QStringLiteral("Base de dados"), cxtextedtNomeBD->text(),
                                                QStringLiteral("FireBird IB|*.GDB;*.gdb|FireBird Native|*.FDB;*.fdb"));
        if (!file.isEmpty())
            cxtextedtNomeBD->setText(file);
    });
    connect(cxbtnCriarBD, &QPushButton::clicked, this, &TfrmPrincipal::openCreateDatabase);
    connect(cxbtnIP, &QPushButton::clicked, this, &TfrmPrincipal::openIpPicker);
    connect(tmrRede, &QTimer::timeout, this, [this] {
        jvlblInternet->setEnabled(InternetOnline);
        jvlblRede->setEnabled(NetworkOnline);
    });
    connect(tmrConnectionLost, &QTimer::timeout, this, &TfrmPrincipal::tmrConnectionLostTimer);

    // Both database connections report to the window through the data module.
    connect(FDM, &db::TDMPrinc::AfterConnect, this, [this] {
        ConnectionLost = false;
        tmrConnectionLost->stop();
    });
    connect(FDM, &db::TDMPrinc::OnConnectionLost, this, [this] {
        ConnectionLost = true;
        tmrConnectionLost->setInterval(ReconnectIntervalMs);
        tmrConnectionLost->start();
    });
    setIndicator(Disconnected);
}

void TfrmPrincipal::setIndicator(IndicatorLook look)
{
    static const char *const pictures[] = {"indicator-disconnected.png", "indicator-connected.png",
                                           "indicator-failed.png"};
    FIndicator = look;
    jvImgConectado->setPixmap(QPixmap(QStringLiteral(":/quillet/images/") + QLatin1String(pictures[look])));
    static const char *const names[] = {"disconnected", "connected", "failed"};
    jvImgConectado->setProperty("look", QLatin1String(names[look]));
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
    FParams.clear();
    FMaximumTop = jvImgINI->y();
    CurrentSplash->show();
    CurrentSplash->repaint();
    wait(1000);

    // 3. Errors reaching the message loop go to the reporter.
    fMyException = &Reporter();
    if (auto *app = qobject_cast<QuilletApplication *>(QCoreApplication::instance()))
        app->installReporterHandler();

    // 4. Folders.
    ExeFolder = FixTrailing(QCoreApplication::applicationDirPath(), QStringLiteral("/"), true);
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
        } catch (...) {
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
    CurrentSplash->close();
    delete CurrentSplash.data();
    CurrentSplash = nullptr;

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
        FVIOnCreate = key->AsBool();
    key = FMyIni->ReadKey(kSection, QStringLiteral("VIShowDialog"), kNone, QString(), ktBool);
    if (profiles::lastReadFound(*FMyIni, key))
        FVIShowDialog = key->AsBool();
}

void TfrmPrincipal::CreateControlPanelPages()
{
    // The control panel and its pages (connectivity, mail, about,
    // suggestions) are created here once they exist.
}

void TfrmPrincipal::ReadUpdateLabel()
{
    if (!FVIOnCreate) {
        lblVersionUPD->setText(QStringLiteral("Verificação de UPD desativada."));
        return;
    }
    // The download of the version file belongs to the update check; what an
    // earlier download left is read here.
    const QString file = AppDataFolder + QStringLiteral("/version.upd");
    if (!QFileInfo::exists(file))
        return;
    try {
        FVersion = readTextLines(file);
    } catch (const Exception &) {
        return;
    }
    if (FVersion.isEmpty())
        return;
    vVersion = FVersion.first();
    if (vVersion == AppVersion)
        lblVersionUPD->setText(QStringLiteral("Você está atualizado."));
    else
        lblVersionUPD->setText(QStringLiteral("Versão disponível para UPDATE: ") + vVersion);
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

void TfrmPrincipal::IniWrite()
{
    if (!FMyIni)
        return;
    QStringList folders;
    for (int i = 0; i < cxComboBoxProjetos->count(); ++i)
        folders << cxComboBoxProjetos->itemText(i);
    FMyIni->WriteKey(kSection, QStringLiteral("StyleForm"), cxComboBoxStyleForm->currentText(), ktString, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("Last project folder"), cxComboBoxProjetos->currentText(), ktString,
                     kNone);
    FMyIni->WriteMult(kSection, QStringLiteral("Pastas de Projetos"), folders, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("VIOnCreate"), FVIOnCreate, ktBool, kNone);
    FMyIni->WriteKey(kSection, QStringLiteral("VIShowDialog"), FVIShowDialog, ktBool, kNone);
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

void TfrmPrincipal::wait(int ms)
{
    const int scaled = int(ms * DelayFactor);
    QCoreApplication::processEvents();
    if (scaled <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(scaled, &loop, &QEventLoop::quit);
    loop.exec();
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
        if (widget == advComboBoxFolders)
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
    else if (picture == jvImgScript)
        openWorkbench();
    else if (picture == jvImgNotes)
        openNotes();
    else if (picture == jvImgUsers)
        openUsers();
    else if (picture == jvImgConfig)
        openControlPanel(false);
    else if (picture == jvImg1)
        openControlPanel(true);
    else if (picture == jvlbl1 || picture == jvlblInternet || picture == jvlblRede)
        ShellExec(this, InstallSettings::value(QStringLiteral("Maker/WebSite")), QString(), QStringLiteral("Open"),
                  QString());
    else if (picture == lblVersionUPD) {
        // The update information belongs to the update check.
    }
}

// ---------------------------------------------------------------- tour

void TfrmPrincipal::cxbtnTourClick()
{
    if (!ui::askYesNo(this, QStringLiteral("Por favor! Espere o Tour terminar. Deseja prosseguir?"), QString(),
                      ui::DialogKind::Information))
        return;
    struct Step {
        QWidget *anchor;
        QString title;
        QString text;
        int ms;
    };
    const Step steps[] = {
        {cxComboBoxProjetos, QStringLiteral("Pastas de projetos"), QStringLiteral("Defina uma pasta para os seus projetos"), 3000},
        {cxtextedtNomeCon, QStringLiteral("Nomes de conexões"),
         QStringLiteral("Defina um nome para sua conexão\n"
                        "Os nomes de conexão serão pastas para guardar as informações dos seus scripts\n"
                        "Estas pastas estarão disponíveis no comboBox Conexões disponíveis após uma conexão bem "
                        "sucedida na configuração atual."),
         15000},
        {cxComboBoxBD, QStringLiteral("Firebird/Interbase"), QStringLiteral("Defina o Tipo de banco de dados a usar"), 3000},
        {cxComboBoxRemote, QStringLiteral("Local/Remote"), QStringLiteral("Defina se é uma conexão local ou remota"), 3000},
        {cxtextedtUsr, QStringLiteral("User name"), QStringLiteral("Defina o nome de usuário a ser utilizado"), 3000},
        {cxtextedtSenha, QStringLiteral("Password"), QStringLiteral("Defina a senha do usuário"), 3000},
        {cxtextedtRole, QStringLiteral("Role"), QStringLiteral("Defina o nome do perfil a utilizar"), 3000},
        {cxtextedtSQLDialect, QStringLiteral("SQL Dialect"), QStringLiteral("Defina o dialeto do SQL"), 3000},
        {cxTextHost, QStringLiteral("Host/IP"),
         QStringLiteral("Defina o Host/IP. \nVocê pode utilizar o botão pegar IP para definir."), 7000},
        {cxtextedtNomeBD, QString(),
         QStringLiteral("Defina o arquivo de Banco de dados a utilizar\n"
                        "Vodê pode usar o botão Procurar para encontrar o arquivo e pasta."),
         7000},
        {cxbtnConectar, QString(),
         QStringLiteral("Clique no botão Conectar...\n"
                        " Se a conexão for bem sucedida a configuração feita será salva automaticamente."),
         7000},
        {jvImgINI, QStringLiteral("Script da configuração"),
         QStringLiteral("Aqui você pode:\nMudar a configuração via script... "), 3000},
        {jvImgScript, QStringLiteral("Script"),
         QStringLiteral("Aqui você encontrará o metadados do Banco escolhido\nPoderá executar seus scripts SQL no mesmo."),
         3000},
        {jvImgNotes, QStringLiteral("Notas e TODO"),
         QStringLiteral("Aqui você poderá fazer suas anotações\nTem registro para anotações e TODO List"), 3000},
        {jvImgUsers, QStringLiteral("Usuários"), QStringLiteral("Aqui você poderá incluir/Excluir/Editar usuários"), 3000},
        {jvImgConfig, QStringLiteral("Painel de controle"), QStringLiteral("Painel de controle do aplicativo"), 3000},
    };
    QPointer<TfrmPrincipal> self(this);
    for (const Step &s : steps) {
        ui::showBalloon(s.anchor, s.title, s.text, s.ms);
        wait(s.ms);
        if (!self)
            return; // the window closed during the tour
    }
    ui::showMessage(this, QStringLiteral("Final do Tour."));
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
    profiles::writeProfile(*FBDConfig, name,
                           {cxComboBoxBD->currentText(), cxComboBoxRemote->currentText(), cxtextedtPorta->text(),
                            cxtextedtUsr->text(), cxtextedtSenha->text(), cxtextedtRole->text(),
                            cxtextedtSQLDialect->text(), cxTextHost->text(), cxtextedtNomeBD->text()});
    QStringList items;
    for (int i = 0; i < advComboBoxFolders->count(); ++i)
        items << advComboBoxFolders->itemText(i);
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
    QStringList items;
    for (int i = 0; i < advComboBoxFolders->count(); ++i)
        items << advComboBoxFolders->itemText(i);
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
    QStringList items;
    for (int i = 0; i < cxComboBoxProjetos->count(); ++i)
        items << cxComboBoxProjetos->itemText(i);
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
    QStringList items;
    for (int i = 0; i < advComboBoxFolders->count(); ++i)
        items << advComboBoxFolders->itemText(i);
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

// ---------------------------------------------------------------- connecting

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
    db::QueryConnection *query = FDM->SqlConConsulta;
    const profiles::ConnectionInputs in = connectionInputs();
    FParams.clear();
    query->setParams({});
    const profiles::QueryDriverSettings s = profiles::queryDriverSettings(in.kind, attempt, query->DriverName());
    if (s.applies) {
        query->setDriverName(s.driverName);
        query->setConnectionName(s.connectionName);
        query->setGetDriverFunc(s.driverEntry);
    }
    FParams = profiles::queryParamLines(in);
    query->setParams(query->Params() + FParams);
}

void TfrmPrincipal::ConfigureConnection()
{
    BuildQueryParams(0);
    const profiles::ConnectionInputs in = connectionInputs();
    bool ok = false;
    const int dialect = in.dialect.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(in.dialect));
    db::DatabaseConnection *connections[] = {FDM->UIBDB1, FDM->UIBDBLocal};
    for (db::DatabaseConnection *c : connections) {
        c->setSQLDialect(dialect);
        c->setUserName(in.user);
        c->setPassWord(in.password);
    }
    const profiles::AccessForm form = profiles::accessForm(in);
    for (db::DatabaseConnection *c : connections)
        c->setDatabaseName(form.databaseName);
    db::SecurityService *security = FDM->UIBSecurity1;
    security->setUserName(in.user);
    security->setPassWord(in.password);
    security->setHost(in.host + u'/' + in.port);
    for (db::DatabaseConnection *c : connections)
        c->setRole(in.role);

    if (CurrentSplash)
        CurrentSplash->AddInfo(in.kind == QLatin1String("Firebird") ? QStringLiteral("Configurando Firebird")
                                                                    : QStringLiteral("Configurando Interbase"));
    db::QueryConnection *query = FDM->SqlConConsulta;
    // The control panel's "DLL do firebird (dbxfb.dll)" field, once the panel exists.
    const QString panelDriverLibrary;
    const profiles::ClientLibraries libs =
        profiles::clientLibraries(in.kind, query->LibraryName(), panelDriverLibrary, QDir::currentPath());
    for (db::DatabaseConnection *c : connections)
        c->setLibraryName(libs.client);
    security->setLibraryName(libs.client);
    query->setLibraryName(libs.driverLibrary);
    query->setVendorLib(libs.vendor);
    if (in.kind != QLatin1String("Firebird"))
        query->setGetDriverFunc(QStringLiteral("getSQLDriverINTERBASE"));

    security->setProtocol(form.protocol);
    FMyDB = form.tcp ? FDM->UIBDB1 : FDM->UIBDBLocal;
    FDM->bindTo(FMyDB);
}

void TfrmPrincipal::splashInfo(const QString &text)
{
    if (CurrentSplash)
        CurrentSplash->AddInfo(text);
    QCoreApplication::processEvents();
}

void TfrmPrincipal::cxbtnConectarClick()
{
    EnableProfileFields(false);
    // A failure before the attempts (a splash picture, a dialect that is not a
    // number) leaves the fields usable so the profile can be corrected.
    try {
        auto *splash = new TfrmSplashFB(this);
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
    QPointer<TfrmSplashFB> splash = CurrentSplash;
    splash->IncProgress(20);
    splashInfo(QStringLiteral("Tentando conectar"));
    splash->repaint();

    db::QueryConnection *query = FDM->SqlConConsulta;
    try {
        // Query connection: three settings, the first that opens wins.
        QString queryError;
        bool queryOpen = false;
        for (int attempt = 0; attempt < 3 && !queryOpen; ++attempt) {
            if (attempt == 1) {
                splashInfo(QStringLiteral("SQLCon: Configuração alternativa"));
                BuildQueryParams(1);
            } else if (attempt == 2) {
                splashInfo(QStringLiteral("SQLCon: Configuração alternativa II "));
                BuildQueryParams(2);
            }
            try {
                query->Open();
                queryOpen = true;
            } catch (...) {
                queryError = errorText(std::current_exception());
            }
        }
        if (queryOpen) {
            QueryConnectionReady = true;
            splashInfo(QStringLiteral("SQLCon: OK"));
        } else {
            QueryConnectionReady = false;
            splashInfo(QStringLiteral("Erro no SQLCon:") + queryError);
        }

        try {
            FMyDB->setConnected(true);
            splashInfo(QStringLiteral("UIBCon: OK"));
        } catch (...) {
            splashInfo(QStringLiteral("Erro no UIB:") + errorText(std::current_exception()));
        }

        if (FMyDB->Connected() && query->Connected()) {
            splashInfo(QStringLiteral("Conexão bem sucedida."));
            setIndicator(Connected);
            cxbtnConectar->setEnabled(false);
            cxbtnDesconectar->setEnabled(true);
        } else {
            splashInfo(QStringLiteral("Conexão mal sucedida."));
            EnableProfileFields(true);
            cxbtnConectar->setEnabled(true);
            cxbtnDesconectar->setEnabled(false);
        }
    } catch (...) {
        splashInfo(QStringLiteral("Conexão mal sucedida."));
        EnableProfileFields(true);
        setIndicator(Failed);
    }

    if (splash) {
        splash->IncProgress(50);
        splash->repaint();
        splash->raise();
    }
    if (FMyDB->Connected()) {
        ConnectionLost = false;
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
    Finally buttons{[this] {
        cxbtnConectar->setEnabled(true);
        cxbtnDesconectar->setEnabled(false);
    }};
    // Nothing is lost once the user let go of the connection.
    showConnectionLost(false);
    if (FMyDB && FMyDB->Connected()) {
        setIndicator(Disconnected);
        FMyDB->setConnected(false);
    }
    if (FDM->SqlConConsulta->Connected())
        FDM->SqlConConsulta->Close();
}

void TfrmPrincipal::showConnectionLost(bool show)
{
    if (show)
        lblConnectionLost->setText(kLostText);
    lblConnectionLost->setVisible(show);
    // The workbench's own label joins here once the workbench exists.
}

bool TfrmPrincipal::ProbeConnection()
{
    try {
        if (!FMyDB)
            throw db::EDatabaseError(QStringLiteral("Database not connected."));
        FMyDB->GetMetadata(true);
        return true;
    } catch (...) {
        if (cxbtnDesconectar->isEnabled()) {
            showConnectionLost(true);
            ConnectionLost = true;
            tmrConnectionLost->setInterval(ReconnectIntervalMs);
            tmrConnectionLost->start();
        }
        return false;
    }
}

void TfrmPrincipal::tmrConnectionLostTimer()
{
    QCoreApplication::processEvents();
    if (!cxbtnDesconectar->isEnabled())
        return;
    const auto lost = [this] { return ConnectionLost || !FMyDB || !FMyDB->Connected(); };
    if (lost())
        showConnectionLost(true);
    QCoreApplication::processEvents();
    if (lost() && FMyDB) {
        try {
            FMyDB->setConnected(true);
            // The query attachment went down with the server: open it anew.
            db::QueryConnection *query = FDM->SqlConConsulta;
            try {
                if (query->Connected())
                    query->Close();
            } catch (...) {
            }
            query->Open();
            QueryConnectionReady = true;
            showConnectionLost(false);
        } catch (...) {
            Reporter().SetiLogString(QStringLiteral("Erro ao conectar ao BD."));
        }
    }
    QCoreApplication::processEvents();
    QApplication::beep();
}

// ---------------------------------------------------------------- other windows

bool TfrmPrincipal::connectedForWindows()
{
    ProbeConnection();
    if (!FMyDB || !FMyDB->Connected() || ConnectionLost) {
        ui::showMessage(this, QStringLiteral("Você não está conectado"));
        return false;
    }
    return true;
}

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

void TfrmPrincipal::openWorkbench()
{
    if (!connectedForWindows())
        return;
    // The workbench opens here once it exists.
}

void TfrmPrincipal::openUsers()
{
    if (!connectedForWindows())
        return;
    // The users window opens here once it exists.
}

void TfrmPrincipal::openNotes()
{
    // The notes window opens here once it exists (connection name typed and
    // the loaded profile holding its section).
}

void TfrmPrincipal::openControlPanel(bool aboutPage)
{
    Q_UNUSED(aboutPage);
    // The control panel opens here once it exists.
}

void TfrmPrincipal::openCreateDatabase()
{
    // The creation script runs with the shown profile's library, server form, user and password.
    ConfigureConnection();
    auto *create = renew(FBDCreate, FDM);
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
