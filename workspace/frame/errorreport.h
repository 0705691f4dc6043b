#pragma once
// Errors a window catches itself because the user must see them: logged
// through the reporter like any error that reaches the message loop, then
// shown once as an error message.

#include <QString>

#include <exception>

class QWidget;

namespace quillet::ui {

void reportError(QWidget *parent, std::exception_ptr error);

// A file the window asked to save was not written (the store has logged it):
// the user reads which file and the system's reason.
void reportSaveFailure(QWidget *parent, const QString &fileName, const QString &reason);

} // namespace quillet::ui
