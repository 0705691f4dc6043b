#pragma once
// Internal to the settings store: how an operation records where it is and
// turns a failure it catches into one event-log line.

#include "errorcontext.h"
#include "exceptions.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <new>

namespace quillet::store {

// Unit texts of the error context, one per class of the store.
inline const QString kUnitKeys = QStringLiteral("uKeys");
inline const QString kUnitHeaders = QStringLiteral("uHeaders");
inline const QString kUnitSections = QStringLiteral("uSections");
inline const QString kUnitManager = QStringLiteral("uManager");

// unit + " - " + operation + " - " + phrase + " : " + message, through the reporter.
void reportCaught(const std::exception &e);
// A failure of the store's own detection (no exception object), same line layout.
void reportFailure(const QString &message);

// The failure's own text, as reportCaught logs it.
QString caughtMessage(const std::exception &e);

// Runs body; a failure is logged with the current error context and fallback
// is answered instead, its text kept in *message when given. Out-of-memory
// is not swallowed.
template <typename R, typename F>
R guarded(R fallback, F &&body, QString *message = nullptr)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        if (message)
            *message = caughtMessage(e);
        reportCaught(e);
        return fallback;
    }
}

template <typename F>
void guardedVoid(F &&body)
{
    try {
        body();
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        reportCaught(e);
    }
}

// Value conversions shared by the key and the writer; they throw EConvertError.
qint32 variantToInt32(const QVariant &v);
double variantToDouble(const QVariant &v);
bool variantToBool(const QVariant &v);
// The value as text, untrimmed: decimal, "True"/"False", general-format float, text.
QString variantToText(const QVariant &v);

// Generation of key names: bumped whenever a key is renamed to a different name.
std::uint64_t keyRenameGeneration();
void bumpKeyRenameGeneration();

} // namespace quillet::store
