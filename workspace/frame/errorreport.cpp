/*
 * Logs a caught exception and shows it to the user, or tells the user which file was not written
 * and why, through the shared message box.
 */
#include "errorreport.h"

#include "dialogs.h"
#include "exceptions.h"
#include "myexception.h"

#include <QWidget>

namespace quillet::ui {

void reportError(QWidget *parent, std::exception_ptr error)
{
    try {
        Reporter().AppException(parent, error);
    } catch (...) {
        // An unwritable log must not hide the error from the user.
    }
    showMessage(parent, errorMessage(error), DialogKind::Error);
}

void reportSaveFailure(QWidget *parent, const QString &fileName, const QString &reason)
{
    // Both texts go into one arg call, so a "%1" or "%2" inside a file name is not replaced in
    // turn.
    showMessage(parent,
                QStringLiteral("Não foi possível gravar o arquivo \"%1\". Nada foi alterado nele.\n\n%2")
                    .arg(fileName, reason),
                DialogKind::Error);
}

} // namespace quillet::ui
