/*
 * Builds the strip at the top of a window: a logo plate, then a gradient bar that carries both the
 * title and the close button. The frame only creates the button and leaves its clicked signal to
 * the window that owns the frame. The title is kept twice, as a string in the frame and as the
 * text of the bar's label, and the frame's setter updates both.
 */
#include "frametop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace quillet {

namespace {

// Bold white, the title bar's lettering on its dark gradient.
void titleLettering(QWidget *w, QPalette::ColorRole role)
{
    // The font and palette are copied, changed and set back, so the widget keeps its other font
    // attributes and colours.
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    QPalette p = w->palette();
    p.setColor(role, Qt::white);
    w->setPalette(p);
}

} // namespace

GradientBar::GradientBar(const QString &text, QWidget *parent) : QWidget(parent)
{
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("lblTitle"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 0, 0);
    layout->setSpacing(0);
    // The label's stretch of 1 takes the spare width, so a widget added later without stretch ends
    // up at the right edge.
    layout->addWidget(m_label, 1, Qt::AlignLeft | Qt::AlignVCenter);
    titleLettering(m_label, QPalette::WindowText);
}

QString GradientBar::text() const { return m_label->text(); }

void GradientBar::setText(const QString &text) { m_label->setText(text); }

void GradientBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient is built from the current rectangle at each paint, so it spans the full width
    // after a resize.
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, QColor(0, 128, 128)); // teal
    g.setColorAt(1, QColor(0, 48, 64));
    painter.fillRect(rect(), g);
}

TFrameTop::TFrameTop(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frameTop"));
    setFixedHeight(23);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    jvImg1 = new QLabel(this);
    jvImg1->setObjectName(QStringLiteral("jvImg1"));
    jvImg1->setFixedWidth(105);
    jvImg1->setPixmap(QPixmap(QStringLiteral(":/quillet/images/logo-small.png")));
    jvImg1->setScaledContents(false);
    // The logo is dark lettering: it keeps a light ground of its own on any style.
    jvImg1->setAutoFillBackground(true);
    QPalette plate = jvImg1->palette();
    plate.setColor(QPalette::Window, QColor(248, 252, 252));
    jvImg1->setPalette(plate);
    layout->addWidget(jvImg1);

    FrameTopTitle = new GradientBar(QStringLiteral("Orvan -"), this);
    FrameTopTitle->setObjectName(QStringLiteral("FrameTopTitle"));
    layout->addWidget(FrameTopTitle, 1);

    // The button is a child of the gradient bar, not of the frame, so the gradient shows behind
    // it.
    btnCloseForm = new QPushButton(QStringLiteral("X"), FrameTopTitle);
    btnCloseForm->setObjectName(QStringLiteral("btnCloseForm"));
    btnCloseForm->setFixedWidth(36);
    btnCloseForm->setAccessibleName(QStringLiteral("Fechar"));
    // Drawn on the title bar itself, in the title's lettering, whatever the style.
    btnCloseForm->setFlat(true);
    titleLettering(btnCloseForm, QPalette::ButtonText);
    // The cast holds because the GradientBar constructor installs a QHBoxLayout; replacing that
    // layout type means changing this line too. QLayout itself offers no addWidget with a stretch.
    static_cast<QHBoxLayout *>(FrameTopTitle->layout())->addWidget(btnCloseForm, 0, Qt::AlignRight);
}

void TFrameTop::setP_FrameTopTitle(const QString &title)
{
    // Text set directly on the bar would bypass this copy and the accessible name, so titles
    // should go through here.
    FFrametopTitle = title;
    FrameTopTitle->setText(title);
    setAccessibleName(title);
    // White is set again on the label's current palette, in case it has changed since
    // construction.
    QPalette p = FrameTopTitle->label()->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    FrameTopTitle->label()->setPalette(p);
}

} // namespace quillet
