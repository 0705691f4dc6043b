#pragma once
// Pictures and labels that act as buttons: screen readers announce them as
// buttons under their accessible name, and can press them.

#include <QString>

class QWidget;

namespace quillet::ui {

// Marks the widget as a button for accessibility tools; name is what they
// read (the hint's title).
void markAsButton(QWidget *widget, const QString &name);

} // namespace quillet::ui
