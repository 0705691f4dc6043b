#pragma once
// One-colour tool pictures drawn in their button's text colour, so they read
// on light and dark styles alike; redrawn whenever the palette changes.

#include <QString>

class QAbstractButton;

namespace quillet::ui {

// Sets the picture in file (its shape: the alpha channel) as the button's
// icon, filled with the button's text colour for each state.
void setTintedIcon(QAbstractButton *button, const QString &file);

} // namespace quillet::ui
