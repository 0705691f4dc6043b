// The main window's controls: their construction and the indicator's looks.
#include "mainwindow.h"

#include "dialogs.h"
#include "globals.h"
#include "installsettings.h"
#include "styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace quillet {

namespace {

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

} // namespace quillet
