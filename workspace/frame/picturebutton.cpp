/*
 * Lets a picture label be pressed from the keyboard: its own key handler and a window-wide
 * shortcut both end in activated(), and a focus frame is painted over the picture.
 */
#include "picturebutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace quillet {

PictureButton::PictureButton(QWidget *parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::setShortcut(const QKeySequence &key)
{
    m_shortcut = key;
    auto *shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (isEnabled())
            emit activated();
    });
    // With the tip "Abrir" and Alt+M, the tip becomes "Abrir", a blank line, then "Atalho: Alt+M".
    const QString line = QStringLiteral("Atalho: ") + key.toString(QKeySequence::NativeText);
    setToolTip(toolTip().isEmpty() ? line : toolTip() + QStringLiteral("\n\n") + line);
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter arrives with KeypadModifier set, so that modifier is accepted too;
    // combinations with Ctrl, Alt or Shift go to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (isEnabled())
                emit activated();
            return;
        default:
            break;
        }
    }
    QLabel::keyPressEvent(event);
}

void PictureButton::paintEvent(QPaintEvent *event)
{
    // The picture is painted first, as the focus frame would otherwise be covered by it.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(1, 1, -1, -1);
    frame.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

} // namespace quillet
