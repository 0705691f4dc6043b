#include "quilletapplication.h"

#include "myexception.h"

#include <QtDebug>

namespace quillet {

QuilletApplication::QuilletApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void QuilletApplication::installReporterHandler()
{
    setExceptionHandler([this](QObject *sender, std::exception_ptr error) {
        TMyException &reporter = Reporter();
        const quint64 before = reporter.reportCount();
        reporter.AppException(sender, std::move(error));
        // Errors the handler keeps silent log nothing and show nothing.
        if (m_presenter && reporter.reportCount() != before)
            m_presenter(reporter.iLogString());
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
