// The main window's controls: their construction and the indicator's looks.
#include "mainwindow.h"

#include "connectionsession.h"

#include "accessibility.h"
#include "dialogs.h"
#include "globals.h"
#include "installsettings.h"
#include "linklabel.h"
#include "picturebutton.h"
#include "styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet {

namespace {

// Hands back the pointer it was given with its own type kept, so a widget can be created, named
// and assigned in one expression. The name is read as Latin-1, so keep it to plain ASCII.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Like the other make helpers, it gives the new widget to its parent, which deletes it; nothing in
// this file deletes a control by hand.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLineEdit(text, parent), name);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    return named(new QPushButton(text, parent), name);
}

// On an empty combo, addItems makes the first item current, so the order of the list also picks
// the starting value: Firebird and Local in the profile panel. An empty list leaves the combo with
// no current text.
QComboBox *makeCombo(QWidget *parent, const char *name, const QStringList &items, bool editable)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

// Returned as a QLabel, but the object is a PictureButton. buildControls counts on this when it
// casts the pictures back to attach their shortcuts, so a picture that gets a key has to be made
// here.
QLabel *makePicture(QWidget *parent, const char *name, const QString &resource)
{
    auto *l = named(new PictureButton(parent), name);
    l->setPixmap(QPixmap(resource));
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The name goes in through the constructor instead of named(). The result is a LinkLabel behind a
// QLabel pointer, and buildControls casts it back to connect its clicked signal.
QLabel *makeLink(QWidget *parent, const char *name, const QString &text)
{
    return new LinkLabel(QLatin1String(name), text, parent);
}

// A label names its field: screen readers say so, and Alt and the
// underlined letter move there.
QLabel *label(QWidget *parent, const char *name, const QString &text, QWidget *field)
{
    // The text goes in with its ampersand, which marks the Alt letter. The accessible name set
    // below drops it: "&Pasta de projetos" is announced as "Pasta de projetos".
    QLabel *l = makeLabel(parent, name, text);
    // Without a buddy QLabel does not treat the ampersand as a shortcut. The field must therefore
    // exist first, which is why buildControls makes each field before its label.
    l->setBuddy(field);
    // An editable combo's own edit is reached on its own by screen readers.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(QString(text).remove(u'&'));
    return l;
}

// The connection indicator takes no input (disabled) but shows its look in full colour.
class IndicatorLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // QLabel's own painting is replaced completely, because it would grey the pixmap of a disabled
    // label. Text and frame are not drawn here either, so only a pixmap shows on this label.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPixmap pm = pixmap();
        // With no pixmap set nothing is painted. Otherwise it is centred without scaling: a 32
        // pixel picture in the 48 pixel label starts at 8, and one larger than the label is cut
        // equally on both sides.
        if (!pm.isNull())
            painter.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
    }
};

// The row of the five action pictures: spread over the width, each at the
// same resting top so the hover lift can move it 10 pixels and back.
class ActionRow : public QWidget {
public:
    static constexpr int kTop = 10;
    using QWidget::QWidget;
    // Expects a picture that is already a child of this row, since it only places it and does not
    // reparent it. The place holds until the next resizeEvent lays out the whole row again.
    void add(QLabel *picture)
    {
        // Each slot is 138 wide, the 128 of the picture and 10 between neighbours, so the third
        // picture starts at 276. The size is read before the append, which makes the first one
        // start at 0.
        picture->setGeometry(int(m_pictures.size()) * 138, kTop, 128, 128);
        m_pictures << picture;
    }
    // Both hints grow with the number of pictures, so they are right only after the last add. With
    // the eight added in buildControls this one gives 1104 by 138.
    QSize sizeHint() const override { return {int(m_pictures.size()) * 138, 128 + kTop}; }
    // For eight pictures this is 768 by 106. At that size resizeEvent gives each a side of 88,
    // since 768 / 8 - 8 is less than the 96 of free height.
    QSize minimumSizeHint() const override { return {int(m_pictures.size()) * 96, 96 + kTop}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // An empty row returns early, because the count is a divisor below.
        const int n = int(m_pictures.size());
        if (n == 0)
            return;
        // The pictures stay square: the side is the least of 128, the height below the lift room,
        // and the width share less 8. At 1104 by 138 the share gives 130, so the cap of 128 holds.
        const int side = qMin(128, qMin(height() - kTop, width() / n - 8));
        // The width left over is split into n + 1 equal gaps, one at each end and one between
        // neighbours. At 1104 with sides of 128 that is 80 / 9, or 8 pixels; the remainder of the
        // division stays at the right. The 8 taken from each share above keeps this from going
        // negative.
        const int gap = (width() - n * side) / (n + 1);
        for (int i = 0; i < n; ++i)
            m_pictures[i]->setGeometry(gap + i * (side + gap), kTop, side, side);
    }

private:
    // In the order they were added, which is their order from left to right. The row owns them as
    // child widgets, not through this list.
    QList<QLabel *> m_pictures;
};

} // namespace

// Runs in an order that matters: controls first, then the layouts that place them, then the window
// size, event filters and signals. Filling the combos changes their current text, and as the
// handlers are connected only near the end, that first filling neither applies a style nor saves
// settings.
void TfrmPrincipal::buildControls()
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Orvan - Ferramenta de auxilio ao desenvolvedor Firebird"));
    setWindowIcon(QIcon(QStringLiteral(":/quillet/images/quillet.png")));

    // Top panel: the logos on the left, the project folder and style in the
    // middle, the indicator on the right.
    pnlTop = named(new QWidget(this), "pnlTop");
    jvImg1 = makePicture(pnlTop, "jvImg1", QStringLiteral(":/quillet/images/logo.png"));
    jvImg1->setToolTip(QStringLiteral("Sobre o aplicativo e atualizações"));
    jvImgFB = makePicture(pnlTop, "jvImgFB", QStringLiteral(":/quillet/images/firebird-logo.png"));
    jvImgIB = makePicture(pnlTop, "jvImgIB", QStringLiteral(":/quillet/images/interbase-logo.png"));
    ui::markAsButton(jvImg1, QStringLiteral("Sobre o aplicativo e atualizações"));
    ui::markAsButton(jvImgFB, QStringLiteral("Firebird"));
    ui::markAsButton(jvImgIB, QStringLiteral("Interbase"));
    // The logos are drawn for a light background whatever the style.
    for (QLabel *logo : {jvImg1, jvImgFB, jvImgIB})
        logo->setStyleSheet(QStringLiteral("background: #f4f6f6; border-radius: 6px;"));
    cxComboBoxProjetos = makeCombo(pnlTop, "cxComboBoxProjetos", {}, true);
    cxComboBoxProjetos->setMinimumWidth(160);
    lbl8 = label(pnlTop, "lbl8", QStringLiteral("&Pasta de projetos"), cxComboBoxProjetos);
    cxbtnProcurarPastaProjeto = makeButton(pnlTop, "cxbtnProcurarPastaProjeto", QStringLiteral("Procurar"));
    cxbtnProcurarPastaProjeto->setAccessibleName(QStringLiteral("Procurar pasta de projetos"));
    // Not editable, so its text can only be one of the names StyleNames returned, or empty when
    // there are none.
    cxComboBoxStyleForm = makeCombo(pnlTop, "cxComboBoxStyleForm", StyleNames(), false);
    lbl9 = label(pnlTop, "lbl9", QStringLiteral("&Estilo do form"), cxComboBoxStyleForm);
    cxbtnTour = makeButton(pnlTop, "cxbtnTour", QStringLiteral("Como usar o programa"));
    jvImgConectado = new IndicatorLabel(pnlTop);
    jvImgConectado->setObjectName(QStringLiteral("jvImgConectado"));
    // A fixed size keeps the top panel still when setIndicator swaps the picture.
    jvImgConectado->setFixedSize(48, 48);
    jvImgConectado->setEnabled(false);
    lblCommandRunning = new QLabel(pnlTop);
    lblCommandRunning->setObjectName(QStringLiteral("lblCommandRunning"));
    lblCommandRunning->hide();
    jvlbl1 = makeLink(pnlTop, "jvlbl1", QStringLiteral("1.0.0.0"));
    jvlblInternet = makeLink(pnlTop, "jvlblInternet", QStringLiteral("Internet"));
    // Both network links start greyed and follow the global flags from the first tick of tmrRede
    // on.
    jvlblInternet->setEnabled(false);
    jvlblRede = makeLink(pnlTop, "jvlblRede", QStringLiteral("Rede"));
    jvlblRede->setEnabled(false);
    lblVersionUPD = makeLabel(pnlTop, "lblVersionUPD", QStringLiteral("Versão disponível para UPDATE:  1.0.0.0"));
    lblVersionUPD->setCursor(Qt::PointingHandCursor);
    ui::markAsButton(lblVersionUPD, QString());
    lblVersionUPD->setWordWrap(true);
    // Its text comes from the update server: shown as text, never as markup.
    lblVersionUPD->setTextFormat(Qt::PlainText);
    {
        auto *logos = new QGridLayout;
        logos->addWidget(jvImg1, 0, 0, 1, 2);
        logos->addWidget(jvImgFB, 1, 0);
        logos->addWidget(jvImgIB, 1, 1);
        auto *middle = new QGridLayout;
        middle->addWidget(lbl8, 0, 0, 1, 3);
        middle->addWidget(cxComboBoxProjetos, 1, 0, 1, 2);
        middle->addWidget(cxbtnProcurarPastaProjeto, 1, 2);
        middle->addWidget(lbl9, 2, 0, 1, 3);
        middle->addWidget(cxComboBoxStyleForm, 3, 0);
        middle->addWidget(cxbtnTour, 3, 1, 1, 2);
        auto *links = new QHBoxLayout;
        links->addWidget(jvlbl1);
        links->addWidget(jvlblInternet);
        links->addWidget(jvlblRede);
        // The stretch gives the update text the width the three links leave, so it wraps as late
        // as possible.
        links->addWidget(lblVersionUPD, 1);
        middle->addLayout(links, 4, 0, 1, 3);
        middle->setColumnStretch(0, 1);
        auto *top = new QHBoxLayout(pnlTop);
        top->setContentsMargins(8, 6, 8, 2);
        top->addLayout(logos);
        top->addSpacing(12);
        top->addLayout(middle, 1);
        top->addWidget(jvImgConectado, 0, Qt::AlignVCenter);
        top->addWidget(lblCommandRunning, 0, Qt::AlignVCenter);
    }

    // Profile panel.
    pnlBDConfig = named(new QWidget(this), "pnlBDConfig");
    // A disabled parent disables all its children. A child disabled on its own, as
    // cxbtnDesconectar is below, stays so after the panel is enabled.
    pnlBDConfig->setEnabled(false);
    QWidget *p = pnlBDConfig;
    lbl1 = makeLabel(p, "lbl1", QStringLiteral("Informações sobre a base de dados"));
    // A copy of the label's font, so making it bold touches no other widget. It is used again for
    // lblConnectionLost.
    QFont bold = lbl1->font();
    bold.setBold(true);
    lbl1->setFont(bold);
    advComboBoxFolders = makeCombo(p, "advComboBoxFolders", {}, true);
    advComboBoxFolders->setFrame(false);
    lblConnections = label(p, "lblConnections", QStringLiteral("Cone&xões disponíveis"), advComboBoxFolders);
    lblNaoEditar = makeLabel(p, "lblNaoEditar", QStringLiteral("Carregar item selecionado"));
    lblNaoEditar->setCursor(Qt::PointingHandCursor);
    ui::markAsButton(lblNaoEditar, lblNaoEditar->text());
    lblFBNotFounded = makeLabel(p, "lblFBNotFounded", QStringLiteral("FireBird dll não encontrada"));
    lblFBNotFounded->setToolTip(QStringLiteral("Por favor! Instale o firebird client nesta máquina.\n"
                                               "Só assim este programa poderá ser utilizado para conexões Firebird."));
    lblFBNotFounded->hide();
    lblIBNotFounded = makeLabel(p, "lblIBNotFounded", QStringLiteral("Interbase dll não encontrada"));
    lblIBNotFounded->setToolTip(QStringLiteral("Por favor! Instale o interbase client nesta máquina.\n"
                                               "Só assim este programa poderá ser utilizado para conexões Interbase."));
    lblIBNotFounded->hide();

    cxtextedtNomeCon = makeEdit(p, "cxtextedtNomeCon", QString());
    cxtextedtNomeCon->setPlaceholderText(QStringLiteral("Digite no novo nome de conexão"));
    cxtextedtNomeCon->setToolTip(QStringLiteral("Regras de nome de arquivo"));
    lblNomeCon = label(p, "lblNomeCon", QStringLiteral("&Nome da conexão"), cxtextedtNomeCon);
    cxTextHost = makeEdit(p, "cxTextHost", QStringLiteral("localhost"));
    lbl2 = label(p, "lbl2", QStringLiteral("&Host"), cxTextHost);
    cxbtnIP = makeButton(p, "cxbtnIP", QStringLiteral("Obter IP"));
    cxbtnIP->hide();
    cxtextedtNomeBD = makeEdit(p, "cxtextedtNomeBD", QString());
    cxtextedtNomeBD->setPlaceholderText(QStringLiteral("Digite no novo path do Banco de Dados"));
    lblBase = label(p, "lblBase", QStringLiteral("&Base de dados"), cxtextedtNomeBD);
    cxbtnProcurar = makeButton(p, "cxbtnProcurar", QStringLiteral("Procurar"));
    cxbtnProcurar->setAccessibleName(QStringLiteral("Procurar base de dados"));
    cxbtnCriarBD = makeButton(p, "cxbtnCriarBD", QStringLiteral("Criar"));
    cxComboBoxBD = makeCombo(p, "cxComboBoxBD", {QStringLiteral("Firebird"), QStringLiteral("Interbase")}, true);
    cxComboBoxBD->setToolTip(QStringLiteral("0"));
    lblTipoConex = label(p, "lblTipoConex", QStringLiteral("Banco de &Dados"), cxComboBoxBD);
    // Local has to stay the first item: the handler that shows or hides cxCheckBoxLocalhost
    // compares the text with item 0.
    cxComboBoxRemote = makeCombo(p, "cxComboBoxRemote", {QStringLiteral("Local"), QStringLiteral("Remota")}, true);
    lbl3 = label(p, "lbl3", QStringLiteral("&Tipo de conexão"), cxComboBoxRemote);
    cxCheckBoxLocalhost = named(new QCheckBox(QStringLiteral("Force Localhost"), p), "cxCheckBoxLocalhost");
    cxtextedtPorta = makeEdit(p, "cxtextedtPorta", QStringLiteral("3050"));
    lblPorta = label(p, "lblPorta", QStringLiteral("P&orta"), cxtextedtPorta);
    cxtextedtUsr = makeEdit(p, "cxtextedtUsr", QStringLiteral("sysdba"));
    lbl4 = label(p, "lbl4", QStringLiteral("&Usuário"), cxtextedtUsr);
    cxtextedtSenha = makeEdit(p, "cxtextedtSenha", InstallSettings::defaultAdminPassword());
    // Only the display is masked; text() still returns the real characters, which is what
    // connectionInputs passes on.
    cxtextedtSenha->setEchoMode(QLineEdit::Password);
    lbl5 = label(p, "lbl5", QStringLiteral("&Senha"), cxtextedtSenha);
    cxtextedtRole = makeEdit(p, "cxtextedtRole", QString());
    lbl6 = label(p, "lbl6", QStringLiteral("&Role Name"), cxtextedtRole);
    cxtextedtSQLDialect = makeEdit(p, "cxtextedtSQLDialect", QStringLiteral("3"));
    lbl7 = label(p, "lbl7", QStringLiteral("SQL D&ialect"), cxtextedtSQLDialect);
    cxBtnNovo = makeButton(p, "cxBtnNovo", QStringLiteral("Novo"));
    cxbtnDesconectar = makeButton(p, "cxbtnDesconectar", QStringLiteral("Desconectar"));
    cxbtnDesconectar->setEnabled(false);
    cxbtnConectar = makeButton(p, "cxbtnConectar", QStringLiteral("Conectar"));
    lblConnectionLost = makeLabel(p, "lblConnectionLost", QStringLiteral("Conexão perdida"));
    lblConnectionLost->setFont(bold);
    // showConnectionLost replaces the short text with a longer one, which needs to wrap within its
    // three columns.
    lblConnectionLost->setWordWrap(true);
    lblConnectionLost->hide();
    // A warning colour that reads well on the style's background, light or dark.
    for (QLabel *l : {lblFBNotFounded, lblIBNotFounded, lblConnectionLost})
        l->setForegroundRole(QPalette::LinkVisited);
    lblWarning = makeLabel(p, "lblWarning",
                           QStringLiteral("Em conexões remotas lembre-se de trocar o nome do pc (Ex.: \\\\servidor-pc\\ "
                                          "pela letra do disco onde está o Banco de dados (Ex.: C:\\)"));
    lblWarning->setWordWrap(true);
    QFont small = lblWarning->font();
    // Taken relative to the font in use instead of as a fixed size, so a 10 point font gives 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblWarning->setFont(small);

    // The action pictures stand in one row; the hover lift needs 10 pixels of room.
    struct Action {
        // Address of the window's own field for this picture. The loop below writes the new widget
        // through it, so one table row both describes a picture and fills its field.
        QLabel **member;
        const char *name;
        const char *picture;
        QString title;
        QString hint;
    };
    // The order here is the order on screen from left to right. A new picture needs a row here, a
    // field in the class and, to be reached by an Alt key, an entry in keys.
    const Action actions[] = {
        {&jvImgINI, "jvImgINI", "action-ini.png", QStringLiteral("Configuração atual"),
         QStringLiteral("Configuração atual.\n\nVer Script e editar manualmente.")},
        {&jvImgScript, "jvImgScript", "action-script.png", QStringLiteral("Meta dados"),
         QStringLiteral("Meta dados.\n\nCrie generators, procedures, triggers e faça consultas.")},
        {&jvImgNotes, "jvImgNotes", "action-notes.png", QStringLiteral("Anotações"),
         QStringLiteral("Anotações\n\nAnotações que você achar necessárias aos seus projetos.")},
        {&jvImgUsers, "jvImgUsers", "action-users.png", QStringLiteral("Gerenciador de usuários"),
         QStringLiteral("Gerenciador de usuários.\n\nCrie, modifique e veja os usuários do seu Banco de Dados.")},
        {&jvImgMonitor, "jvImgMonitor", "action-monitor.png", QStringLiteral("Monitor do servidor"),
         QStringLiteral("Monitor do servidor.\n\nVeja quem está conectado, as transações e os comandos em "
                        "execução; cancele um comando ou desconecte uma conexão.")},
        {&jvImgMaintenance, "jvImgMaintenance", "action-maintenance.png", QStringLiteral("Manutenção"),
         QStringLiteral("Manutenção.\n\nBackup, restauração, validação, estatísticas e limpeza do Banco de Dados.")},
        {&jvImgCompare, "jvImgCompare", "action-compare.png", QStringLiteral("Comparar bancos"),
         QStringLiteral("Comparar bancos.\n\nCompare os metadados deste Banco de Dados com os de outro perfil e "
                        "gere o script que deixa o outro igual a este.")},
        {&jvImgConfig, "jvImgConfig", "action-config.png", QStringLiteral("Configurações do aplicativo"),
         QStringLiteral("Configurações do aplicativo.\n\nAcesse tudo aqui.")},
    };
    auto *row = new ActionRow(p);
    row->setObjectName(QStringLiteral("actionRow"));
    for (const Action &a : actions) {
        // Created with the row as its parent, which ActionRow::add relies on.
        QLabel *picture = makePicture(row, a.name, QStringLiteral(":/quillet/images/") + QLatin1String(a.picture));
        // Lets the pixmap shrink with the label when ActionRow::resizeEvent picks a side below
        // 128; without it the picture would be cropped.
        picture->setScaledContents(true);
        picture->setToolTip(a.hint);
        // Screen readers name a picture-button by its hint's title.
        ui::markAsButton(picture, a.title);
        *a.member = picture;
        row->add(picture);
        FActionImages << picture;
    }
    // The keyboard reaches every picture: Tab, then Space or Enter, or its Alt
    // key from anywhere in the window (letters no label of the window uses).
    const std::pair<QLabel *, QKeySequence> keys[] = {
        {jvImg1, Qt::ALT | Qt::Key_Q},      {jvImgFB, Qt::ALT | Qt::Key_F},     {jvImgIB, Qt::ALT | Qt::Key_J},
        {jvImgINI, Qt::ALT | Qt::Key_C},    {jvImgScript, Qt::ALT | Qt::Key_M}, {jvImgNotes, Qt::ALT | Qt::Key_A},
        {jvImgUsers, Qt::ALT | Qt::Key_G},  {jvImgMonitor, Qt::ALT | Qt::Key_K}, {jvImgMaintenance, Qt::ALT | Qt::Key_V},
        {jvImgCompare, Qt::ALT | Qt::Key_W},   {jvImgConfig, Qt::ALT | Qt::Key_L},
    };
    // keys copies the pointers held in the fields, so it has to come after the loop that fills
    // them; before that loop the action pictures would not exist yet.
    for (const auto &[picture, key] : keys) {
        // The cast is unchecked. It holds because each picture in keys came from makePicture.
        auto *button = static_cast<PictureButton *>(picture);
        // A letter used twice in one window makes the shortcut ambiguous, and Qt then does not
        // activate either owner normally. Compare a new letter with the ampersands in the label
        // texts as well as with this table.
        button->setShortcut(key);
        // The pointer is captured by copy because keys is local and gone when the signal arrives.
        // Mouse and keyboard both end in pictureClicked, which tells the pictures apart by this
        // pointer.
        connect(button, &PictureButton::activated, this, [this, picture] { pictureClicked(picture); });
    }

    {
        auto *grid = new QGridLayout(p);
        grid->setContentsMargins(8, 2, 8, 4);
        grid->setVerticalSpacing(4);
        // Current grid row, raised after each finished row, so a row can be inserted without
        // renumbering those below. The grid has six columns, 0 to 5, and full-width items span all
        // of them.
        int r = 0;
        grid->addWidget(lbl1, r++, 0, 1, 6);
        grid->addWidget(lblConnections, r, 0);
        grid->addWidget(advComboBoxFolders, r, 1, 1, 2);
        grid->addWidget(lblNaoEditar, r, 3);
        grid->addWidget(lblFBNotFounded, r, 4, 1, 2);
        ++r;
        grid->addWidget(lblNomeCon, r, 0);
        grid->addWidget(cxtextedtNomeCon, r, 1, 1, 2);
        grid->addWidget(lblIBNotFounded, r, 4, 1, 2);
        ++r;
        grid->addWidget(lbl2, r, 0);
        grid->addWidget(cxTextHost, r, 1, 1, 2);
        grid->addWidget(cxbtnIP, r, 3);
        ++r;
        grid->addWidget(lblBase, r, 0);
        grid->addWidget(cxtextedtNomeBD, r, 1, 1, 3);
        grid->addWidget(cxbtnProcurar, r, 4);
        grid->addWidget(cxbtnCriarBD, r, 5);
        ++r;
        grid->addWidget(lblTipoConex, r, 0);
        grid->addWidget(cxComboBoxBD, r, 1);
        grid->addWidget(lbl3, r, 2);
        grid->addWidget(cxComboBoxRemote, r, 3);
        grid->addWidget(cxCheckBoxLocalhost, r, 4, 1, 2);
        ++r;
        grid->addWidget(lblPorta, r, 0);
        grid->addWidget(cxtextedtPorta, r, 1);
        grid->addWidget(lbl4, r, 2);
        grid->addWidget(cxtextedtUsr, r, 3);
        grid->addWidget(lbl5, r, 4);
        grid->addWidget(cxtextedtSenha, r, 5);
        ++r;
        grid->addWidget(lbl6, r, 0);
        grid->addWidget(cxtextedtRole, r, 1);
        grid->addWidget(lbl7, r, 2);
        grid->addWidget(cxtextedtSQLDialect, r, 3);
        ++r;
        // Shares its row with the buttons: columns 0 to 2 here, 3 to 5 there. Showing it therefore
        // does not push the buttons into another row.
        grid->addWidget(lblConnectionLost, r, 0, 1, 3);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cxBtnNovo);
        buttons->addWidget(cxbtnDesconectar);
        buttons->addWidget(cxbtnConectar);
        grid->addLayout(buttons, r, 3, 1, 3);
        ++r;
        grid->addWidget(lblWarning, r++, 0, 1, 6);
        grid->addWidget(row, r, 0, 1, 6);
        // r now stands at the picture row, the last one, so extra height goes to the pictures and
        // the field rows stay compact.
        grid->setRowStretch(r, 1);
        // Columns 1, 3 and 5 hold the entry fields and share the extra width; the even ones hold
        // mostly labels and keep their natural width.
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        grid->setColumnStretch(5, 1);
    }

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(pnlTop);
    main->addWidget(pnlBDConfig, 1);
    // Has to follow the layouts, since the hint is computed from them.
    setMinimumSize(minimumSizeHint());
    // The fixed figures only count when the contents need less. The picture row alone asks for
    // 768, plus 16 of side margins, so the width starts at 784 or more and not at 758.
    resize(qMax(758, minimumWidth()), qMax(478, minimumHeight()));
    // Done after resize because rect() must already have the final size for the centring. With no
    // primary screen the position is left to the window system.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Only prepared here; this method does not start it. Once running it ticks each second.
    tmrRede = new QTimer(this);
    tmrRede->setObjectName(QStringLiteral("tmrRede"));
    tmrRede->setInterval(1000);

    // Hints as balloons, clicks on pictures and labels, the hover lift and the
    // warning balloon of the connection combo all pass through eventFilter.
    for (QWidget *w : findChildren<QWidget *>())
        if (!w->toolTip().isEmpty() || qobject_cast<QLabel *>(w))
            w->installEventFilter(this);
    // This combo has no tooltip and is not a label, so the loop above passes it by. The loop runs
    // once, so a control added to the window later has to install the filter itself.
    advComboBoxFolders->installEventFilter(this);

    // The mouse reaches the links through eventFilter, the keyboard through their signal.
    for (QLabel *link : {jvlbl1, jvlblInternet, jvlblRede})
        connect(static_cast<LinkLabel *>(link), &LinkLabel::clicked, this, [this, link] { pictureClicked(link); });
    // Empty text applies no style, but the settings are saved in either case, and after the style
    // has been applied.
    connect(cxComboBoxStyleForm, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            ApplyStyle(text);
        saveSettings();
    });
    connect(cxComboBoxProjetos, &QComboBox::currentTextChanged, this, &TfrmPrincipal::projectComboChanged);
    connect(cxComboBoxRemote, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // Only the visibility changes. The box keeps its check mark while hidden, and
        // connectionInputs reads it whatever the connection type.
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
        // An empty result leaves the path in the field as it was.
        if (!file.isEmpty())
            cxtextedtNomeBD->setText(file);
    });
    connect(cxbtnCriarBD, &QPushButton::clicked, this, &TfrmPrincipal::openCreateDatabase);
    connect(cxbtnIP, &QPushButton::clicked, this, &TfrmPrincipal::openIpPicker);
    // The flags and the running time are polled, so a change shows up to a second late.
    connect(tmrRede, &QTimer::timeout, this, [this] {
        jvlblInternet->setEnabled(InternetOnline);
        jvlblRede->setEnabled(NetworkOnline);
        showCommandRunning();
    });
    // Gives the indicator its first picture and hint. This look takes the branch of setIndicator
    // that does not read FSession.
    setIndicator(Disconnected);
}

// Called on each tick of tmrRede. It accepts a missing session and treats it as no command
// running.
void TfrmPrincipal::showCommandRunning()
{
    // Integer division drops the part below a second: 999 ms gives 0 and keeps the label hidden,
    // 1500 ms gives 1. Short commands thus do not make the label flicker.
    const qint64 seconds = FSession ? FSession->commandRunningMs() / 1000 : 0;
    if (seconds > 0)
        lblCommandRunning->setText(QStringLiteral("Comando em execução há %1 s").arg(seconds));
    lblCommandRunning->setVisible(seconds > 0);
}

// Records the look, then sets picture, hint, accessible description and the "look" property
// together, so they agree. Partial is the one look that asks the session for its state, so
// FSession must exist for it.
void TfrmPrincipal::setIndicator(IndicatorLook look)
{
    // Indexed by the value of IndicatorLook, so the order must match that enum. Each entry is also
    // part of an image file name and the value of the "look" property.
    static const char *const names[] = {"disconnected", "connected", "failed", "partial"};
    const auto picture = [](const char *name) {
        return QPixmap(QStringLiteral(":/quillet/images/indicator-%1.png").arg(QLatin1String(name)));
    };
    // Kept for showConnections, which decides by the look shown last.
    FIndicator = look;
    QString tip;
    if (look == Partial) {
        // Half a light per connection: green when open, red when not.
        const bool database = FSession->databaseAttached() && !FSession->isLost();
        // The two connections are judged separately, and the main one counts as open only when it
        // is attached and not marked lost.
        const bool query = FSession->queryConnectionReady();
        const QPixmap left = picture(database ? "connected" : "failed");
        const QPixmap right = picture(query ? "connected" : "failed");
        QPixmap both(left.size());
        // A new QPixmap has undefined contents; this clears it and gives it transparency, so the
        // corners around the light stay clear.
        both.fill(Qt::transparent);
        QPainter painter(&both);
        // The left half comes from the main connection's picture and the right half from the query
        // connection's, each cut from the same place it is drawn to. A width of 48 splits into 24
        // and 24; an odd 49 gives 24 and 25, with no column missing.
        const int half = left.width() / 2;
        painter.drawPixmap(0, 0, left, 0, 0, half, left.height());
        painter.drawPixmap(half, 0, right, half, 0, right.width() - half, right.height());
        // Painting has to be finished before the pixmap is handed to the label.
        painter.end();
        jvImgConectado->setPixmap(both);
        const QString lost = QStringLiteral("perdida, tentando reconectar");
        // The query connection has three wordings: connected, lost and being retried, or not
        // opened. The main one has two, so a main connection that is not attached also reads as
        // lost.
        tip = QStringLiteral("Conexão principal: %1\nConexão de consultas: %2")
                  .arg(database ? QStringLiteral("conectada") : lost,
                       query ? QStringLiteral("conectada")
                             : FSession->queryConnectionLost() ? lost : QStringLiteral("não aberta"));
    } else {
        // The tips below have only three entries. Partial must stay the last look and be handled
        // above, or it would index past their end.
        jvImgConectado->setPixmap(picture(names[look]));
        static const char *const tips[] = {"Desconectado", "Conexão principal e conexão de consultas conectadas",
                                           "Falha ao conectar"};
        // Decoded as UTF-8 because the texts have accents; the look names are plain ASCII, so
        // Latin-1 does for them.
        tip = QString::fromUtf8(tips[look]);
    }
    jvImgConectado->setToolTip(tip);
    jvImgConectado->setAccessibleDescription(tip);
    // Stored as a word instead of the enum value, so it can be read through Qt's property system
    // without knowing the enum.
    jvImgConectado->setProperty("look", QLatin1String(names[look]));
}

// Safe to call repeatedly: each Partial result goes through setIndicator again, which reads both
// states anew and redraws the halves even when the look itself has not changed.
void TfrmPrincipal::showConnections()
{
    // Connecting and disconnecting choose their own looks; this follows
    // what happens to the connections held in between.
    if (!FSession->holdsConnection()) {
        // With no connection held, only a Partial look is cleared. A Failed look set by
        // connectFinished stays visible instead of being turned into Disconnected.
        if (FIndicator == Partial)
            setIndicator(Disconnected);
        return;
    }
    const bool database = FSession->databaseAttached() && !FSession->isLost();
    // Connected needs both connections; one or none of them usable while the session still holds a
    // connection gives Partial.
    setIndicator(database && FSession->queryConnectionReady() ? Connected : Partial);
}

} // namespace quillet
