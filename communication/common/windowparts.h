#pragma once
// Small layout pieces the communication windows share.

#include <QString>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace quillet::comm {

// The window's centred panel "pnlFundo" inside its content area; it keeps
// its natural size and stays centred when the window grows.
QWidget *centredPanel(QWidget *content);
// A line edit named objectName, added to the form with its label as buddy.
QLineEdit *addLabelledEdit(QFormLayout *form, const char *objectName, const QString &label);

} // namespace quillet::comm
