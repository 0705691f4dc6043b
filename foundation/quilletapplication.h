#pragma once
// The application object: every error that escapes an event handler stops
// here instead of unwinding through the event loop, and goes to the
// installed exception handler (the reporter's AppException).

#include <QApplication>

#include <exception>
#include <functional>

namespace quillet {

class QuilletApplication : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject *sender, std::exception_ptr error)>;

    QuilletApplication(int &argc, char **argv);

    // Installs the handler; an empty handler leaves errors to a warning on
    // standard error.
    void setExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }
    // Hands every error to Reporter().AppException, and the line it logged
    // to the presenter when one is set.
    void installReporterHandler();
    // Shows the user a line the reporter logged (the main window's message).
    void setErrorPresenter(std::function<void(const QString &line)> presenter)
    {
        m_presenter = std::move(presenter);
    }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    ExceptionHandler m_handler;
    std::function<void(const QString &)> m_presenter;
};

} // namespace quillet
