#pragma once
// The visual styles of the main window's style combo: "Windows" is the
// platform's own style and palette; every other name is the Fusion style with
// a palette of its own.

#include <QString>
#include <QStringList>

namespace quillet {

// The 18 style names in the order the style combo offers them.
const QStringList &StyleNames();
// The name last applied, or empty before the first style was applied.
QString ActiveStyleName();
// Applies the style to the whole application. Raises EInvalidOperation for
// a name that is not one of StyleNames().
void SetVisualStyle(const QString &name);

} // namespace quillet
