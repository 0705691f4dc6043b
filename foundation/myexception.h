#pragma once
// The error reporter: the one object through which failure lines reach the
// event log. Never raised.

#include "exceptions.h"

#include <functional>

namespace quillet {

using TOnExceptionDO = std::function<void(const QString &aException)>;

class TMyException : public Exception {
public:
    TMyException() = default;
    const char *className() const noexcept override { return "TMyException"; }

    QString iLogString() const { return FLogString; }
    // Keeps the line, adds it to the pending lines and writes one log entry.
    void SetiLogString(const QString &aValue);
    // Reports the last line once more.
    void RegisterException();

    TOnExceptionDO p_OnException() const { return FOnException; }
    void setP_OnException(TOnExceptionDO handler) { FOnException = std::move(handler); }

private:
    QString FLogString;
    TOnExceptionDO FOnException;
};

// The process-wide reporter (the main window's fMyException). Created on first use.
TMyException &Reporter();

} // namespace quillet
