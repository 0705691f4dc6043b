/*
 * Turns a text label into a keyboard and mouse button by emitting clicked() from its release and
 * key handlers, with its look and accessible name following its state and text.
 */
#include "linklabel.h"

#include "accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quillet {

LinkLabel::LinkLabel(const QString &objectName, const QString &text, QWidget *parent) : QLabel(parent)
{
    setObjectName(objectName);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setForegroundRole(QPalette::Link);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
    // Runs this class's setText, so the first text also becomes the accessible name.
    setText(text);
}

void LinkLabel::changeEvent(QEvent *event)
{
    // The link colour is the same enabled or not in most palettes.
    if (event->type() == QEvent::EnabledChange)
        setForegroundRole(isEnabled() ? QPalette::Link : QPalette::WindowText);
    QLabel::changeEvent(event);
}

void LinkLabel::setText(const QString &text)
{
    QLabel::setText(text);
    ui::markAsButton(this, text);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the label and released outside its rectangle does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning without the base call keeps the key from travelling on to the parent, where
        // Enter could press a dialog's default button.
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace quillet
