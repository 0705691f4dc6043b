#include "errorreport.h"

#include "dialogs.h"
#include "exceptions.h"
#include "myexception.h"

#include <QWidget>

namespace quillet::ui {

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void reportError(QWidget *parent, std::exception_ptr error)
{
    try {
        Reporter().AppException(parent, error);
    } catch (...) {
        // An unwritable log must not hide the error from the user.
    }
    showMessage(parent, errorText(error), DialogKind::Error);
}

} // namespace quillet::ui
