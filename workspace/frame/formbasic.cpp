/*
 * Builds a dialog as a title frame above an empty content area, then sizes, places and shows it. A
 * derived window fills the content area, and the base wires the frame's close button and registers
 * the window with the placement code. The same object can run as its own window or be embedded in
 * a container by MostraDocked.
 */
#include "formbasic.h"

#include "frametop.h"
#include "windowplacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quillet {

TformBasic::TformBasic(QWidget *parent, const QString &caption) : QDialog(parent)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frameTopBasic = new TFrameTop(this);
    frameTopBasic->setObjectName(QStringLiteral("frameTopBasic"));
    layout->addWidget(frameTopBasic);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    layout->addWidget(m_content, 1);
    // FormCreate: the frame shows the window's caption.
    frameTopBasic->setP_FrameTopTitle(caption);
    // The frame's "X" closes the window it stands in, as Escape does (docked,
    // that is the window holding the page).
    connect(frameTopBasic->btnCloseForm, &QPushButton::clicked, this, [this] { window()->close(); });
    ui::rememberPlacement(this);
}

QPushButton *TformBasic::addOkPanel(QVBoxLayout *layout)
{
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *ok = named(new QPushButton(QStringLiteral("OK"), layout->parentWidget()), "cxbtnOK");
    // Push buttons in a QDialog are auto-default, so without this Enter in a text field could
    // press OK.
    ok->setAutoDefault(false);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    return ok;
}

void TformBasic::MostraForm() { show(); }

void TformBasic::MostraForm(int width, int height)
{
    setP_Width(width);
    setP_Height(height);
    show();
}

void TformBasic::MostraDocked(QWidget *container)
{
    // Qt::Widget drops the dialog's window flags, so it is embedded instead of floating. Qt hides
    // a widget when its parent changes, which is why show() must follow.
    setParent(container, Qt::Widget);
    if (!container->layout()) {
        auto *l = new QVBoxLayout(container);
        l->setContentsMargins(0, 0, 0, 0);
    }
    container->layout()->addWidget(this);
    show();
}

void TformBasic::setP_Width(int width)
{
    FWidth = width;
    resize(width, height());
}

void TformBasic::setP_Height(int height)
{
    FHeight = height;
    resize(width(), height);
}

void TformBasic::setP_Position(Qt::WindowModality position)
{
    FPosition = position;
    setWindowModality(position);
    centre();
}

void TformBasic::setP_Border(Qt::WindowFlags border)
{
    FBorderStyle = border;
    // Changing the flags of a visible window hides it, so the caller has to show it again
    // afterwards.
    setWindowFlags(border);
}

void TformBasic::centre()
{
    const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                                      : QGuiApplication::primaryScreen()->availableGeometry();
    // Aligns the two centres: with the area's centre at (500, 400), a 300 x 200 window has its own
    // centre at (149, 99) and moves to (351, 301).
    move(area.center() - rect().center());
}

} // namespace quillet
