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
// A label that scrolls its text (a marquee) shows the whole text over time:
// that whole text, set with setMarqueeText, is what it shows.
QString shownText(const QLabel *label);
// Marks label as a marquee of text: screen readers read the whole text, not
// the rotated slice on screen at the moment.
void setMarqueeText(QLabel *label, const QString &text);

} // namespace quillet::ui
