#pragma once
// Pictures and labels that act as buttons: screen readers announce them as
// buttons under their accessible name, and can press them.

#include <QString>

class QLabel;
class QWidget;

namespace quillet::ui {

// Marks the widget as a button for accessibility tools; name is what they
// read (the hint's title).
// A label given no name, or a name equal to its text, is read by its text
// as it is at the moment (it may change).
void markAsButton(QWidget *widget, const QString &name);

// What a label shows, as plain text (markup and shortcut marks removed).
QString shownText(const QLabel *label);

} // namespace quillet::ui
