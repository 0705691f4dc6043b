/*
 * Turns a list of to-do items into the bytes of the file and back, and moves those bytes to and
 * from disk. Writing goes through the put helpers, which set down each number byte by byte so the
 * result does not depend on the machine's byte order. Reading goes through Reader, where parse()
 * checks that enough bytes are left before it takes them, then hands each field to apply(). Damage
 * in the content is reported in the result, while trouble with opening or writing a file is thrown
 * as EInOutError.
 */
#include "todofile.h"

#include "exceptions.h"
#include "filesave.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace quillet::notes {

namespace {

const QDate kDayZero(1899, 12, 30);
// A double, so that dividing the integer milliseconds by it keeps the fraction.
constexpr double kMsPerDay = 86400000.0;
// Has to equal the number of fields serialize() writes per item. With a smaller number parse()
// would take the next field for the start of the following item.
constexpr int kFieldsPerItem = 15;
const QString kCrLf = QStringLiteral("\r\n");

// ------------------------------------------------------------ writing

void putU8(QByteArray &out, std::uint8_t v) { out.append(char(v)); }

// Low byte first: 300 (0x012C) is written as 2C 01.
void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void putI32(QByteArray &out, qint32 v)
{
    // Shifting the unsigned form gives the two's complement bytes for negative numbers too: -1
    // becomes FF FF FF FF.
    const quint32 u = quint32(v);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((u >> shift) & 0xff));
}

void putDouble(QByteArray &out, double v)
{
    // Copies the bit pattern; a cast would convert the number and lose the fraction.
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8)
        out.append(char((bits >> shift) & 0xff));
}

// The caller has to append exactly `length` bytes of value next, since readers find the following
// field by that length.
void fieldHead(QByteArray &out, std::uint8_t tag, quint16 length)
{
    putU8(out, tag);
    putU16(out, length);
}

// Cuts a text to what a 16-bit byte length holds.
QString fitted(const QString &text)
{
    if (text.size() <= TodoFile::kMaxTextChars)
        return text;
    // If the last unit kept is the first half of a surrogate pair, it goes as well, leaving 32766
    // units rather than half a character.
    qsizetype n = TodoFile::kMaxTextChars;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

void putText(QByteArray &out, std::uint8_t tag, const QString &text)
{
    const QString t = fitted(text);
    // The length counts bytes, two per UTF-16 unit. The longest fitted text gives 32767 * 2 =
    // 65534, which still fits in 16 bits.
    fieldHead(out, tag, quint16(t.size() * 2));
    for (QChar c : t) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xff));
        out.append(char(u >> 8));
    }
}

// ------------------------------------------------------------ reading

class Reader {
public:
    // Holds pointers into `bytes`, which must outlive the reader and stay unchanged.
    explicit Reader(const QByteArray &bytes) : m_p(bytes.constData()), m_end(m_p + bytes.size()) {}

    qsizetype left() const { return m_end - m_p; }
    bool has(qsizetype n) const { return n >= 0 && left() >= n; }
    // Does not check the bounds: has(n) must have returned true for the same n before.
    const char *take(qsizetype n)
    {
        const char *p = m_p;
        m_p += n;
        return p;
    }

private:
    const char *m_p;
    const char *m_end;
};

std::uint8_t u8(const char *p) { return std::uint8_t(p[0]); }

quint16 u16(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

qint32 i32(const char *p)
{
    return qint32(quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
                  (quint32(quint8(p[3])) << 24));
}

double f64(const char *p)
{
    quint64 bits = 0;
    // Starts at the highest byte, stored last, so each shift moves the earlier ones up to their
    // places.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | quint8(p[i]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QString utf16(const char *p, quint16 length)
{
    // The length is in bytes; with an odd one the last byte belongs to no character and is left
    // out of the text.
    QString s(length / 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (int i = 0; i < length / 2; ++i)
        out[i] = char16_t(quint8(p[2 * i]) | (quint8(p[2 * i + 1]) << 8));
    return s;
}

// The size a known tag's value is read with; 0 for texts and unknown tags.
int fixedSize(std::uint8_t tag)
{
    // Serves as a minimum: a longer value is accepted, its first bytes are read and the rest is
    // passed over with the field. Keep it in step with the widths apply() reads.
    switch (tag) {
    case tagComplete:
    case tagCompletion:
    case tagPriority:
    case tagStatus:
        return 1;
    case tagImageIndex:
    case tagTag:
        return 4;
    case tagCompletionDate:
    case tagCreationDate:
    case tagDueDate:
    case tagTotalTime:
        return 8;
    default:
        return 0;
    }
}

QString damaged(const QString &what)
{
    return QStringLiteral("Arquivo de afazeres danificado: %1").arg(what);
}

void apply(TodoItem &item, std::uint8_t tag, const char *v, quint16 length)
{
    switch (tag) {
    case tagComplete: item.complete = u8(v) != 0; break;
    case tagCompletion: item.completion = u8(v); break;
    case tagCompletionDate: item.completionDate = f64(v); break;
    case tagCreationDate: item.creationDate = f64(v); break;
    case tagDueDate: item.dueDate = f64(v); break;
    case tagImageIndex: item.imageIndex = i32(v); break;
    case tagNotes: item.notes = utf16(v, length); break;
    case tagPriority: item.priority = u8(v); break;
    case tagUser: item.user = utf16(v, length); break;
    case tagStatus: item.status = u8(v); break;
    case tagTitle: item.title = utf16(v, length); break;
    case tagTag: item.tag = i32(v); break;
    case tagTotalTime: item.totalTime = f64(v); break;
    case tagProject: item.project = utf16(v, length); break;
    case tagCategory: item.category = utf16(v, length); break;
    default: break; // unknown tags are skipped by their length
    }
}

} // namespace

QStringList TodoItem::noteLines() const
{
    // "a\r\nb\r\n" splits into "a", "b" and "", and the last piece is dropped. Empty notes give no
    // lines, and text without a final CR LF keeps its last line.
    QStringList lines = notes.split(kCrLf);
    // Every line ends with CR LF, so the split leaves one empty piece last.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TodoItem::setNoteLines(const QStringList &lines)
{
    notes.clear();
    for (const QString &l : lines)
        notes += l + kCrLf;
}

double toDayCount(const QDateTime &when)
{
    if (!when.isValid())
        return 0;
    // Counts whole days by date alone. Noon on 1 January 1900 gives 2 + 0.5 = 2.5; 06:00 on 29
    // December 1899 gives -1 - 0.25 = -1.25.
    const qint64 days = kDayZero.daysTo(when.date());
    const double fraction = when.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before day zero the fraction still counts forward from midnight.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromDayCount(double days)
{
    // Infinity, NaN and huge counts are turned away before the conversion to integers below, which
    // could not hold them all.
    if (days == 0 || !std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QDateTime();
    const double whole = std::trunc(days);
    // The sign belongs to the day only: -1.25 is day -1 with 0.25 of a day after its midnight, so
    // 06:00 on 29 December 1899.
    const double fraction = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(fraction * kMsPerDay));
    qint64 dayOffset = qint64(whole);
    // A fraction of 0.999999999 rounds to 86400000 ms, which is no valid time of day; it becomes 0
    // ms on the next day.
    if (ms >= qint64(kMsPerDay)) { // rounding reached the next midnight
        ms -= qint64(kMsPerDay);
        dayOffset += 1;
    }
    return QDateTime(kDayZero.addDays(dayOffset), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TodoReadResult TodoFile::parse(const QByteArray &bytes)
{
    TodoReadResult result;
    // An empty file is an empty list, not a damaged one.
    if (bytes.isEmpty())
        return result;
    Reader in(bytes);
    if (!in.has(4)) {
        result.error = damaged(QStringLiteral("o número de itens está incompleto."));
        return result;
    }
    const qint32 count = i32(in.take(4));
    if (count < 0) {
        result.error = damaged(QStringLiteral("número de itens negativo (%1).").arg(count));
        return result;
    }
    // Every item takes at least its field count: a count the bytes cannot
    // hold reserves no more than they can.
    result.items.reserve(qMin<qsizetype>(qMin(count, kMaxItems), in.left() / 4));
    for (qint32 n = 0; n < count; ++n) {
        // Stops only when an item beyond the limit is due, so the first kMaxItems items are still
        // returned along with the error.
        if (n == kMaxItems) {
            result.error = damaged(QStringLiteral("mais de %1 itens, o limite de uma lista.").arg(kMaxItems));
            return result;
        }
        // Sets the error only; each use has to be followed by a return. Items and fields are
        // counted from 1 in the messages.
        const auto stop = [&](const QString &what) {
            result.error = damaged(QStringLiteral("item %1 de %2: %3").arg(n + 1).arg(count).arg(what));
        };
        if (!in.has(4)) {
            stop(in.left() == 0 ? QStringLiteral("o arquivo termina antes do item.")
                                : QStringLiteral("o número de campos está incompleto."));
            return result;
        }
        const qint32 fields = i32(in.take(4));
        if (fields < 0) {
            stop(QStringLiteral("número de campos negativo (%1).").arg(fields));
            return result;
        }
        // Joins the result only after its last field, so an item cut off halfway is dropped whole.
        TodoItem item;
        for (qint32 f = 0; f < fields; ++f) {
            if (!in.has(3)) {
                stop(QStringLiteral("o arquivo termina no campo %1.").arg(f + 1));
                return result;
            }
            const char *head = in.take(3);
            const std::uint8_t tag = u8(head);
            const quint16 length = u16(head + 1);
            // Checked before the type's minimum size, so a field running past the end is reported
            // as that even when its length is too short as well.
            if (!in.has(length)) {
                stop(QStringLiteral("o campo %1 (tipo %2) passa do fim do arquivo.").arg(f + 1).arg(tag));
                return result;
            }
            if (length < fixedSize(tag)) {
                stop(QStringLiteral("o campo %1 (tipo %2) é curto demais.").arg(f + 1).arg(tag));
                return result;
            }
            apply(item, tag, in.take(length), length);
        }
        result.items.append(item);
    }
    return result;
}

QByteArray TodoFile::serialize(const QList<TodoItem> &items)
{
    QByteArray out;
    // The count comes first, and parse() reads exactly that many items.
    putI32(out, qint32(items.size()));
    for (const TodoItem &item : items) {
        putI32(out, kFieldsPerItem);
        fieldHead(out, tagComplete, 1);
        putU8(out, item.complete ? 1 : 0);
        fieldHead(out, tagCompletion, 1);
        putU8(out, item.completion);
        fieldHead(out, tagCompletionDate, 8);
        putDouble(out, item.completionDate);
        fieldHead(out, tagCreationDate, 8);
        putDouble(out, item.creationDate);
        fieldHead(out, tagDueDate, 8);
        putDouble(out, item.dueDate);
        fieldHead(out, tagImageIndex, 4);
        putI32(out, item.imageIndex);
        putText(out, tagNotes, item.notes);
        fieldHead(out, tagPriority, 1);
        putU8(out, item.priority);
        putText(out, tagUser, item.user);
        fieldHead(out, tagStatus, 1);
        putU8(out, item.status);
        putText(out, tagTitle, item.title);
        fieldHead(out, tagTag, 4);
        putI32(out, item.tag);
        fieldHead(out, tagTotalTime, 8);
        putDouble(out, item.totalTime);
        putText(out, tagProject, item.project);
        putText(out, tagCategory, item.category);
    }
    return out;
}

QStringList TodoFile::fitTexts(TodoItem &item)
{
    QStringList cut;
    // Cuts with the same fitted() that putText() uses. Calling this before write() therefore
    // changes nothing in the file, but tells the caller which fields lose text.
    const auto fit = [&cut](QString &text, const QString &name) {
        if (text.size() > kMaxTextChars) {
            text = fitted(text);
            cut << name;
        }
    };
    fit(item.title, QStringLiteral("Titulo"));
    fit(item.notes, QStringLiteral("Nota"));
    fit(item.user, QStringLiteral("Usuario"));
    fit(item.project, QStringLiteral("Projeto"));
    fit(item.category, QStringLiteral("Categoria"));
    return cut;
}

TodoReadResult TodoFile::read(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(fileName, f.errorString()));
    // The size is looked at before readAll(), so a huge file is never loaded into memory.
    if (f.size() > kMaxFileBytes) {
        TodoReadResult refused;
        refused.error = damaged(QStringLiteral("o arquivo tem %1 bytes, mais que o limite de %2 MiB.")
                                    .arg(f.size())
                                    .arg(kMaxFileBytes / (1024 * 1024)));
        return refused;
    }
    return parse(f.readAll());
}

void TodoFile::write(const QString &fileName, const QList<TodoItem> &items)
{
    try {
        // Any failure of the save is thrown again as EInOutError with the file name added, so
        // callers have one type to catch.
        saveFileAtomically(fileName, serialize(items));
    } catch (const Exception &e) {
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, e.message()));
    }
}

QString TodoFile::damagedCopyName(const QString &fileName, const QDateTime &when)
{
    // The time is written without colons, which Windows does not allow in file names.
    return fileName + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void TodoFile::keepDamagedCopy(const QString &fileName, const QString &copyName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll() gives back what it got even after an error; without this check a partial copy
    // would pass for a complete one.
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(fileName, f.errorString()));
    try {
        saveFileAtomically(copyName, bytes);
    } catch (const Exception &e) {
        throw EInOutError(QStringLiteral("Não foi possível copiar o arquivo danificado para \"%1\": %2")
                              .arg(copyName, e.message()));
    }
}

} // namespace quillet::notes
