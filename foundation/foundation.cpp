/*
 * Holds the program-wide values and the error context, and keeps the event log. SetiLogString
 * queues a failure line through LogAdd, then LogWrite reads the whole log file, inserts the entry
 * under today's day line and writes the whole file back. The pending lines are emptied only after
 * that write, so an error raised on the way leaves them queued for the next entry. The context and
 * the pending lines are shared by all callers, and nothing here locks them.
 */
#include "errorcontext.h"
#include "eventlog.h"
#include "globals.h"
#include "myexception.h"
#include "textfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>
#include <new>

namespace quillet {

QString ExeFolder;
QString ProjectsFolder;
QString AppDataFolder;
QString AppVersion;
QString LogFileName;
bool ConnectionLost = false;
bool QueryConnectionReady = false;
bool InternetOnline = false;
bool NetworkOnline = false;

ErrorContext &errorContext()
{
    static ErrorContext ctx;
    return ctx;
}

void setErrorContext(const QString &unit, const QString &operation, const QString &phrase)
{
    auto &c = errorContext();
    c.unit = unit;
    c.operation = operation;
    c.phrase = phrase;
}

// Leaves the phrase as it was, so one set for an earlier step still shows in the next error line
// until setErrorPhrase or resetErrorContext replaces it.
void setErrorContext(const QString &unit, const QString &operation)
{
    auto &c = errorContext();
    c.unit = unit;
    c.operation = operation;
}

void setErrorPhrase(const QString &phrase) { errorContext().phrase = phrase; }

void resetErrorContext() { errorContext() = ErrorContext{}; }

QString errorContextLine(const QString &message, const ErrorContext &c)
{
    return c.unit + QLatin1String(" - ") + c.operation + QLatin1String(" - ") + c.phrase + QLatin1String(" : ") +
           message;
}

QStringList &PendingLog()
{
    static QStringList lines;
    return lines;
}

QString longTimeText(const QTime &time)
{
    // The locale's long time format without its time-zone part: hours, minutes, seconds.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Cuts the zone letters with the blanks before them: "HH:mm:ss t" becomes "HH:mm:ss". A QTime
    // carries no zone to print.
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return QLocale::system().toString(time, format.trimmed());
}

void LogAdd(const QString &text) { PendingLog().append(text); }

void LogWrite(const QString &message, QStringList &lines, const QString &fileName,
              const QString &status)
{
    QStringList file;
    TextEncoding enc = TextEncoding::Windows1252;
    if (QFileInfo::exists(fileName))
        file = readTextLines(fileName, &enc);

    // Guarantees a first line for file.first() below. An empty file becomes one blank line, then
    // the header goes above it, which gives two lines.
    if (file.size() <= 1)
        file.append(QString());
    if (file.first() != QLatin1String("[LogOrvan]"))
        file.insert(0, QStringLiteral("[LogOrvan]"));
    if (file.size() <= 1)
        file.append(QString());

    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QString day = QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
    const QString time = longTimeText(now.time());

    const QString dayTag = QLatin1Char('[') + day;
    qsizetype dayLine = -1;
    for (qsizetype i = 0; i < file.size(); ++i)
        if (file[i].contains(dayTag)) {
            dayLine = i;
            break;
        }
    // A new day goes to index 1, directly under the header, which keeps the newest day on top.
    if (dayLine < 0) {
        file.insert(1, dayTag + QLatin1Char(']'));
        file.append(QString());
        dayLine = 1;
    } else if (dayLine == file.size() - 1) {
        file.append(QString());
    }

    // The lines are copied before the insertion. With dayLine 1 and one pending line, the status
    // line lands at index 2 and the pending line at 3, and the day's older entries move down.
    QStringList entry;
    entry.reserve(lines.size() + 1);
    entry.append(time + QLatin1Char('-') + status + QLatin1Char('=') + message);
    entry += lines;
    for (qsizetype i = 0; i < entry.size(); ++i)
        file.insert(dayLine + 1 + i, entry[i]);

    writeTextLines(fileName, file, enc);
    // Only the pending lines are emptied; a caller's own list stays as it was.
    PendingLog().clear();
}

void TMyException::SetiLogString(const QString &aValue)
{
    FLogString = aValue;
    ++FReportCount;
    LogAdd(aValue);
    // Reporting an error must never become an error of its own: a log that
    // cannot be written (a full disk) leaves the line on standard error and
    // among the pending lines, for the next write that succeeds.
    try {
        LogWrite(QStringLiteral("Ocorreu uma exceção"), PendingLog(), LogFileName,
                 QStringLiteral("Exception"));
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so this handler must stay first for memory
        // exhaustion to reach the caller.
        throw;
    } catch (const std::exception &e) {
        // Our own errors give UTF-8 in what(), which fromLocal8Bit could misread under another
        // locale, so their QString is used directly.
        const auto *own = dynamic_cast<const Exception *>(&e);
        std::fprintf(stderr, "%s\n%s\n", qPrintable(own ? own->message() : QString::fromLocal8Bit(e.what())),
                     qPrintable(aValue));
    }
}

void TMyException::RegisterException() { SetiLogString(FLogString); }

TMyException &Reporter()
{
    static TMyException reporter;
    return reporter;
}

} // namespace quillet
