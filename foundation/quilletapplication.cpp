#include "quilletapplication.h"

#include "myexception.h"

#include <QtDebug>

namespace quillet {

QuilletApplication::QuilletApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void QuilletApplication::installReporterHandler()
{
    setExceptionHandler([](QObject *sender, std::exception_ptr error) {
        Reporter().AppException(sender, std::move(error));
    });
}

bool QuilletApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            if (m_handler) {
                m_handler(receiver, error);
            } else {
                std::rethrow_exception(error);
            }
        } catch (const std::exception &e) {
            // The handler failed (an unwritable log) or none is installed:
            // the error must still not unwind through the event loop.
            qWarning("Unhandled error in an event handler: %s", e.what());
        } catch (...) {
            qWarning("Unhandled error in an event handler");
        }
        return false;
    }
}

} // namespace quillet
