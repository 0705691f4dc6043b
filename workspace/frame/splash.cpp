/*
 * Draws a rounded progress window and lets the running work report to it through text, pictures, a
 * percentage and a pause/stop state. The buttons only change that state; the working code reads it
 * with p_PlayStatus and waits in DoPause while it is paused. The wait runs a nested event loop, so
 * everything belongs on the GUI thread and other handlers can run during it. A derived splash adds
 * logos and a close button, and a separate window shows an operations log beside a busy bar.
 */
#include "splash.h"

#include "exceptions.h"
#include "frametop.h"
#include "globals.h"

#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace quillet {

namespace {

// The splash uses no layout, so each label gets a fixed rectangle in window pixels; the parent
// owns the label.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                  bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

TformSplash::TformSplash(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("formSplash"));
    setAccessibleName(QStringLiteral("Andamento"));
    setFixedSize(712, 460);
    // Without a primary screen the window is left where the system puts it.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    SplashlblProject = makeLabel(this, "SplashlblProject", QStringLiteral("Nome do projeto"),
                                 QRect(24, 96, 562, 20), true);
    SplashlblVersao = makeLabel(this, "SplashlblVersao", QStringLiteral("Versão 1.0.0.1"),
                                QRect(392, 122, 300, 20), true);

    SplashMemo = new QPlainTextEdit(this);
    SplashMemo->setObjectName(QStringLiteral("SplashMemo"));
    SplashMemo->setGeometry(24, 122, 273, 253);
    SplashMemo->setReadOnly(true);
    SplashMemo->hide();

    SplashIcone = makeLabel(this, "SplashIcone", QString(), QRect(592, 96, 105, 89), false);
    // The icon is stretched to its 105 x 89 rectangle whatever the picture's size, whereas the
    // welcome label is resized to fit its picture.
    SplashIcone->setScaledContents(true);
    SplashIcone->hide();

    SplashWelcome = makeLabel(this, "SplashWelcome", QString(), QRect(436, 264, 10, 10), false);
    SplashWelcome->hide();

    SplashPlayStatus = makeLabel(this, "SplashPlayStatus", QStringLiteral("Trabalhando..."),
                                 QRect(464, 359, 200, 20), false);
    SplashPlayStatus->hide();

    cxbtnPause = new QPushButton(QStringLiteral("Pause/Play"), this);
    cxbtnPause->setObjectName(QStringLiteral("cxbtnPause"));
    cxbtnPause->setGeometry(425, 328, 75, 25);
    cxbtnPause->hide();
    connect(cxbtnPause, &QPushButton::clicked, this, &TformSplash::pausePlayClicked);
    cxbtnStop = new QPushButton(QStringLiteral("Stop"), this);
    cxbtnStop->setObjectName(QStringLiteral("cxbtnStop"));
    cxbtnStop->setGeometry(521, 328, 75, 25);
    cxbtnStop->hide();
    connect(cxbtnStop, &QPushButton::clicked, this, &TformSplash::stopClicked);

    SplashTitulo = new GradientBar(QStringLiteral("Orvan - Buscando o futuro"), this);
    SplashTitulo->setObjectName(QStringLiteral("SplashTitulo"));
    SplashTitulo->setGeometry(17, 381, 664, 30);
    // As a child of the title bar it is placed relative to that bar: (278, 6) here is (295, 387)
    // in the window. It also has to be moved along with the bar's own geometry in mind.
    SplashProgress = new QProgressBar(SplashTitulo);
    SplashProgress->setObjectName(QStringLiteral("SplashProgress"));
    SplashProgress->setGeometry(278, 6, 291, 18);
    SplashProgress->setRange(0, 100);
    SplashProgress->setValue(50);
    SplashProgress->setTextVisible(false);
    SplashProgress->hide();

    // The splash paints its own light background: its text stays dark
    // whatever the style's palette says.
    QPalette light = palette();
    // Child widgets inherit these colours. The title bar's label stays white because it has set
    // that role on its own palette. The disabled group is left to the style, so disabled controls
    // still look disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        light.setColor(g, QPalette::WindowText, QColor(20, 40, 40));
        light.setColor(g, QPalette::Text, QColor(20, 40, 40));
        light.setColor(g, QPalette::Base, QColor(248, 252, 252));
        light.setColor(g, QPalette::ButtonText, QColor(20, 40, 40));
        light.setColor(g, QPalette::Button, QColor(224, 236, 236));
    }
    setPalette(light);

    // FormCreate: the application title and the program's file version.
    SplashlblProject->setText(QCoreApplication::applicationName());
    // An empty version keeps the text the label was created with.
    if (!AppVersion.isEmpty())
        SplashlblVersao->setText(AppVersion);
}

// The two buttons and the status text form one group, hidden by the constructor, and are switched
// together.
void TformSplash::ShowButtons(bool show)
{
    cxbtnPause->setVisible(show);
    cxbtnStop->setVisible(show);
    SplashPlayStatus->setVisible(show);
}

void TformSplash::ShowIcon(bool show) { SplashIcone->setVisible(show); }
void TformSplash::ShowInfo(bool show) { SplashMemo->setVisible(show); }
void TformSplash::ShowProgress(bool show) { SplashProgress->setVisible(show); }
void TformSplash::ShowWelcome(bool show) { SplashWelcome->setVisible(show); }

void TformSplash::ChangeIcon(const QString &fileName)
{
    QPixmap p;
    if (p.load(fileName))
        SplashIcone->setPixmap(p);
}

void TformSplash::ChangeWelcome(const QString &fileName)
{
    QPixmap p;
    // The check comes before the label is touched, so a failed load leaves the previous picture in
    // place when the exception leaves.
    if (!p.load(fileName))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\".").arg(fileName));
    SplashWelcome->setPixmap(p);
    // No layout manages the label, which starts at 10 x 10 pixels; without the resize only a
    // corner of the picture would show.
    SplashWelcome->resize(p.size());
}

void TformSplash::AddInfo(const QString &text)
{
    // The list is the source and the memo is rebuilt from it: after "A" and then "B", the memo
    // reads "B" above "A". Text put straight into the memo is lost at the next call.
    m_info.prepend(text);
    SplashMemo->setPlainText(m_info.join(u'\n'));
}

QStringList TformSplash::infoLines() const { return m_info; }

void TformSplash::IncProgress(int value)
{
    // The value is the new position, not a step to add: 30 puts the bar at 30 percent, and a later
    // 101 is ignored and leaves it there.
    if (value <= 100)
        SplashProgress->setValue(value);
}

void TformSplash::ChangeWorkInfo(const QString &text) { SplashPlayStatus->setText(text); }

void TformSplash::DoPlay(TButtonsControl state)
{
    // The state must be stored before DoPause is called, since its loop runs only while the state
    // is btcPaused and would otherwise return at once.
    FButtonsControl = state;
    switch (state) {
    case btcPlaying:
        ChangeWorkInfo(QStringLiteral("Trabalhando..."));
        break;
    case btcStoped:
        ChangeWorkInfo(QStringLiteral("Parado."));
        break;
    case btcPaused:
        ChangeWorkInfo(QStringLiteral("Pausado..."));
        // With btcPaused this call does not return until something handled in the nested loop
        // changes the state, so the caller should read p_PlayStatus afterwards: it may be playing
        // or stopped.
        DoPause();
        break;
    }
}

void TformSplash::DoPause()
{
    // Handling events here is what lets the click that ends the pause arrive; without it the loop
    // would never finish. When the state is not btcPaused the method returns at once, so work can
    // call it between steps.
    while (FButtonsControl == btcPaused)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void TformSplash::pausePlayClicked()
{
    // Only flips the state and the text. The work halts when it next calls DoPause, not at the
    // click. Once stopped, neither branch applies and the button has no effect.
    if (FButtonsControl == btcPlaying) {
        FButtonsControl = btcPaused;
        ChangeWorkInfo(QStringLiteral("Pausado..."));
    } else if (FButtonsControl == btcPaused) {
        FButtonsControl = btcPlaying;
        ChangeWorkInfo(QStringLiteral("Trabalhando..."));
    }
}

void TformSplash::stopClicked()
{
    // Setting the state releases a DoPause that is waiting further up the call stack; closing the
    // window alone would leave it looping.
    FButtonsControl = btcStoped;
    ChangeWorkInfo(QStringLiteral("Parado."));
    close();
}

void TformSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(236, 244, 244));
    g.setColorAt(1, QColor(190, 214, 214));
    QPainterPath path;
    // The half-pixel inset gives an outline of 711 x 459 in the 712 x 460 window. The radius of 24
    // must match the one in resizeEvent, or the mask would cut into the border or leave corners
    // outside it.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(0, 128, 128), 2));
    p.drawPath(path);
    p.drawPixmap(24, 24, QPixmap(QStringLiteral(":/quillet/images/logo.png")));
}

void TformSplash::resizeEvent(QResizeEvent *)
{
    // Rounded outline, as a mask picture would give.
    QBitmap mask(size());
    // A new bitmap has undefined contents, so it is cleared first. Pixels of color0 fall outside
    // the window, those of color1 belong to it, and the corners therefore neither show nor take
    // clicks.
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setBrush(Qt::color1);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(rect(), 24, 24);
    setMask(mask);
}

void TformSplash::mousePressEvent(QMouseEvent *event)
{
    // Keeps the distance from the window's corner to the pointer: a press at (300, 200) on a
    // window at (250, 180) stores (50, 20).
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TformSplash::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging on to (310, 205) moves that window to (260, 185). Global positions are needed
    // because local ones shift as the window itself moves.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

TfrmSplashFB::TfrmSplashFB(QWidget *parent) : TformSplash(parent)
{
    // Replaces the object name the base constructor has already set, so lookups and style rules
    // must use this one for the derived window.
    setObjectName(QStringLiteral("frmSplashFB"));
    imgFirebird = new QLabel(this);
    imgFirebird->setObjectName(QStringLiteral("imgFirebird"));
    imgFirebird->setGeometry(498, 200, 150, 50);
    imgFirebird->setPixmap(QPixmap(QStringLiteral(":/quillet/images/firebird-logo.png")));
    imgInterbase = new QLabel(this);
    imgInterbase->setObjectName(QStringLiteral("imgInterbase"));
    imgInterbase->setGeometry(330, 200, 150, 50);
    imgInterbase->setPixmap(QPixmap(QStringLiteral(":/quillet/images/interbase-logo.png")));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setGeometry(392, 151, 137, 25);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    // The base constructor hides both labels. They have no picture until ChangeWelcome and
    // ChangeIcon load one.
    ShowWelcome(true);
    ShowIcon(true);
}

// The Qt::Dialog flag makes this a window of its own even when it has a parent, which still owns
// it.
TfrmOperacoes::TfrmOperacoes(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmOperacoes"));
    setWindowTitle(QStringLiteral("Operações"));
    resize(698, 247);
    auto *layout = new QHBoxLayout(this);
    mmoOperacoes = new QPlainTextEdit(this);
    mmoOperacoes->setObjectName(QStringLiteral("mmoOperacoes"));
    // The log keeps this width when the window is resized; the column on the right takes the rest.
    mmoOperacoes->setFixedWidth(473);
    mmoOperacoes->setReadOnly(true);
    layout->addWidget(mmoOperacoes);
    auto *right = new QVBoxLayout;
    lblAguarde = new QLabel(QStringLiteral("Por favor aguarde!"), this);
    lblAguarde->setObjectName(QStringLiteral("lblAguarde"));
    right->addWidget(lblAguarde);
    prgWheel = new QProgressBar(this); // a busy indicator turns while the range is 0..0
    prgWheel->setObjectName(QStringLiteral("prgWheel"));
    prgWheel->setRange(0, 0);
    right->addWidget(prgWheel);
    // The stretch takes the spare height, keeping the text and the bar together at the top.
    right->addStretch();
    layout->addLayout(right);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace quillet
