#pragma once
// The to-do file "<connection>.TodoList": a binary list of to-do items,
// little-endian throughout. An item count (int32), then per item a field
// count (int32) and that many fields, each a one-byte tag, a uint16 byte
// length and the value. Texts are UTF-16LE without terminator; dates are
// doubles counting days from 30 December 1899 (0 = no date).
//
// No widgets here: the window, the tests and the fuzzer use it directly.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillet::notes {

enum class TodoPriority : std::uint8_t { Lowest = 0, Low = 1, Normal = 2, High = 3, Highest = 4 };
enum class TodoStatus : std::uint8_t { NotStarted = 0, Completed = 1, InProgress = 2, Deferred = 3 };

// Field tags of the file.
enum TodoTag : std::uint8_t {
    tagComplete = 1,
    tagCompletion = 2,
    tagCompletionDate = 3,
    tagCreationDate = 4,
    tagDueDate = 5,
    tagImageIndex = 6,
    tagNotes = 7,
    tagPriority = 8,
    tagUser = 9,
    tagStatus = 10,
    tagTitle = 11,
    tagTag = 12,
    tagTotalTime = 13,
    tagProject = 14,
    tagCategory = 15,
};

struct TodoItem {
    bool complete = false;
    std::uint8_t completion = 0; // percent
    double completionDate = 0;
    double creationDate = 0;
    double dueDate = 0;
    qint32 imageIndex = 0;
    // As stored: every line followed by CR LF.
    QString notes;
    // Raw bytes, so values the window has no text for survive a save.
    std::uint8_t priority = std::uint8_t(TodoPriority::Normal);
    QString user;
    std::uint8_t status = std::uint8_t(TodoStatus::NotStarted);
    QString title;
    qint32 tag = 0;
    double totalTime = 0;
    QString project;
    QString category;

    QStringList noteLines() const;
    void setNoteLines(const QStringList &lines);

    bool operator==(const TodoItem &) const = default;
};

// Days since 30 December 1899 at midnight, the time of day as the fraction.
double toDayCount(const QDateTime &when);
// An invalid date-time for 0 (no date).
QDateTime fromDayCount(double days);

struct TodoReadResult {
    QList<TodoItem> items;
    // Empty when the whole file was read; otherwise what is wrong with it,
    // `items` holding every item read before the damage.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class TodoFile {
public:
    // The longest text a field can hold: its byte length is 16 bits.
    static constexpr int kMaxTextChars = 32767;
    // Bounds of a file read: anything larger is refused as damaged rather
    // than taking the memory of a list no one could use.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr qint32 kMaxItems = 1000000;

    // Never throws; a damaged file gives the items read so far and an error.
    static TodoReadResult parse(const QByteArray &bytes);
    static QByteArray serialize(const QList<TodoItem> &items);

    // Cuts every text of the item that is too long for the file (never in the
    // middle of a surrogate pair). Returns the names of the fields cut.
    static QStringList fitTexts(TodoItem &item);

    // Reads the file; a file that cannot be opened throws EInOutError. A file
    // over kMaxFileBytes is not read: no items and an error naming the limit.
    static TodoReadResult read(const QString &fileName);
    // Writes through a synced temporary file renamed over the old one, so a
    // failed write leaves the old file whole; a failure throws EInOutError
    // with the system's reason. Texts too long for the file are written cut
    // (see fitTexts).
    static void write(const QString &fileName, const QList<TodoItem> &items);

    // Where a damaged file is kept before the list replaces it: beside it,
    // named after it with ".damaged-" and the date and time.
    static QString damagedCopyName(const QString &fileName, const QDateTime &when);
    // Copies the file byte for byte; a failure throws EInOutError.
    static void keepDamagedCopy(const QString &fileName, const QString &copyName);
};

} // namespace quillet::notes
