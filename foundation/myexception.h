#pragma once
// The error reporter: the one object through which failure lines reach the
// event log. Never raised.

#include "exceptions.h"

#include <exception>
#include <functional>

class QObject;

namespace quillet {

using TOnExceptionDO = std::function<void(const QString &aException)>;

class TMyException : public Exception {
public:
    TMyException() = default;
    const char *className() const noexcept override { return "TMyException"; }

    QString iLogString() const { return FLogString; }
    // Lines reported so far (tells a new line from the same text again).
    quint64 reportCount() const { return FReportCount; }
    // Keeps the line, adds it to the pending lines and writes one log entry.
    // Never raises for a log that cannot be written: the line then goes to
    // standard error and stays pending.
    void SetiLogString(const QString &aValue);
    // Reports the last line once more.
    void RegisterException();

    // The handler of every error that escapes an event handler: logs the
    // error's Portuguese text, prefixed with the error context, twice, and
    // hands the line to p_OnException, also when the log cannot be written.
    void AppException(QObject *Sender, const Exception &E);
    // The same for any thrown object; standard exceptions are mapped to the
    // nearest class of the table (see apphandler.cpp).
    void AppException(QObject *Sender, std::exception_ptr E);

    TOnExceptionDO p_OnException() const { return FOnException; }
    void setP_OnException(TOnExceptionDO handler) { FOnException = std::move(handler); }

private:
    QString FLogString;
    quint64 FReportCount = 0;
    TOnExceptionDO FOnException;
};

// The process-wide reporter (the main window's fMyException). Created on first use.
TMyException &Reporter();

} // namespace quillet
