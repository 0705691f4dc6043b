#pragma once
// The error context: what the settings store was doing last. The store sets it
// at the start of each of its operations; the exception handler reads it.

#include <QString>

namespace quillet {

struct ErrorContext {
    QString unit;
    QString operation;
    QString phrase;
};

ErrorContext &errorContext();
// Sets all three texts.
void setErrorContext(const QString &unit, const QString &operation, const QString &phrase);
// Sets unit and operation, keeping the previous phrase (operations without a phrase of their own).
void setErrorContext(const QString &unit, const QString &operation);
void setErrorPhrase(const QString &phrase);
void resetErrorContext();
// The line a caught failure logs: unit - operation - phrase : message
// (the current context unless another is given).
QString errorContextLine(const QString &message, const ErrorContext &context = errorContext());

} // namespace quillet
