#pragma once
// The event log: pending lines collected in memory and written under a status
// line into a text file grouped by day, newest first.

#include <QString>
#include <QStringList>
#include <QTime>

namespace quillet {

// The lines not yet written (PendingLog) and the log file's full name.
QStringList &PendingLog();
extern QString LogFileName;

void LogAdd(const QString &text);
// The time of day as the log writes it (the locale's long format, no time zone).
QString longTimeText(const QTime &time);
// Writes "time-status=message" and the given lines under today's day line,
// then empties PendingLog (callers pass PendingLog() as the lines).
// Raises EFOpenError/EFCreateError when the file cannot be read or written;
// PendingLog then keeps its lines.
void LogWrite(const QString &message, QStringList &lines, const QString &fileName,
              const QString &status);

} // namespace quillet
