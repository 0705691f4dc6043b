/*
 * Turns the rows of an executed statement into JSON or INSERT text. Both writers first call
 * exportKinds, which classifies the columns from their descriptions, then fetch row by row and
 * switch on the stored kind to pick a formatting helper. Helpers append to the m_buffer the
 * writers get from ResultOutput; rowWritten follows each finished row and flush ends the result.
 * Values in simple layouts are read straight from the row buffer, the rest through the statement's
 * text or value. makeResultWriter chooses the writer and settles the INSERT table before any row
 * is fetched.
 */
#include "queryexport.h"

#include "columndecoder.h"
#include "meta.h"
#include "querycsv.h"

#include <QSet>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quillet::db {

namespace {

// A text longer than this (UTF-16 units, at most 3 bytes each in UTF-8) goes
// as several literals: the server takes a literal of up to 32,765 bytes.
constexpr qsizetype kTextPiece = 8000;
// The same for binary values (bytes, two hex digits each).
constexpr qsizetype kBinaryPiece = 16000;

// Copies the value out with memcpy because a row buffer pointer need not be aligned for T, and a
// cast pointer would break the aliasing rules. The caller must pick a T that matches the column's
// type: sizeof(T) bytes are read unchecked.
template <typename T> T read(const char *d)
{
    T x;
    std::memcpy(&x, d, sizeof x);
    return x;
}

// The bytes of a CHAR or VARCHAR in the row buffer.
QByteArrayView textBytes(const XSQLVAR &v)
{
    // The low bit of sqltype only says that the column may be NULL, so it is masked off before
    // comparing. A VARCHAR starts with a two-byte length and its characters follow, hence the
    // offset of 2.
    if ((v.sqltype & ~1) == SQL_VARYING)
        return QByteArrayView(v.sqldata + 2, read<short>(v.sqldata));
    // A CHAR has no length prefix: the view covers the full declared size in bytes, padding
    // included.
    return QByteArrayView(v.sqldata, v.sqllen);
}

// The text of a CHAR or VARCHAR when it is printable ASCII only (no control
// characters), so the bytes are the text whatever the connection's character
// set; a CHAR cut to its length in characters. Null otherwise.
QByteArrayView printableAscii(const XSQLVAR &v)
{
    const QByteArrayView bytes = textBytes(v);
    // The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative. An
    // empty VARCHAR passes the loop and returns a view that is empty but not null, so callers must
    // test isNull and not isEmpty.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return {};
    // In a multi-byte character set the buffer of a CHAR is larger than its character count. With
    // ASCII alone one byte is one character, so the character length can be used as a byte count
    // here.
    if ((v.sqltype & ~1) == SQL_TEXT)
        return bytes.first(column::charLength(v));
    return bytes;
}

// The shortest text that reads back as the same value.
template <typename T> void appendFloating(QByteArray &out, T x)
{
    // T decides how many digits are needed: 0.1 held as a float gives 0.1, while the same value
    // widened to double first would give 0.10000000149011612. 48 bytes hold the shortest form of
    // either type.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, r.ptr - buf);
}

// A floating value as SQL the server reads back as exactly this double (a
// FLOAT's value is a double too, and goes back into its column exactly).
// Its decimal literal would not do: the server's reading of one is not
// always the nearest double, and it refuses the smallest magnitudes. An
// integer up to 2^53 is its integer literal; any other value is its
// integer mantissa times a power of two, both exact. Raises naming the
// column for NaN and infinities, which SQL cannot write.
void appendExactFloating(QByteArray &out, double x, const QString &column)
{
    if (!std::isfinite(x))
        throw EDatabaseError(QStringLiteral("Column %1: the value %2 cannot be written as SQL.")
                                 .arg(column, QString::number(x)));
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    // Must come before the integer branch, since converting -0.0 to long long drops the sign.
    // Positive zero goes on to that branch and is written as 0.
    if (x == 0 && std::signbit(x)) {
        out.append("-0e0"); // the negated double zero; "-0" would be the integer 0
        return;
    }
    char buf[48];
    // The comparison is strict, so 2^53 itself takes the route below and comes out as mantissa 1
    // with exponent 53. The bound also keeps the conversion to long long in range.
    if (x == std::trunc(x) && std::fabs(x) < kExactIntegers) {
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
        out.append(buf, r.ptr - buf);
        return;
    }
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent); // x = fraction * 2^exponent, 0.5 <= |fraction| < 1
    // A double has at most 53 significant bits, so scaling the fraction by 2^53 gives a whole
    // number and the conversion loses nothing. The exponent drops by 53 to make up for it.
    long long mantissa = static_cast<long long>(std::ldexp(fraction, 53));
    exponent -= 53;
    // Strips factors of two to get the shortest mantissa; the value stays the same because the
    // exponent rises with each halving. The mantissa cannot be zero here, so the loop ends. For
    // 0.75 it starts at 3 * 2^51 with exponent -53 and, after 51 halvings, leaves 3 and -2: CAST(3
    // AS DOUBLE PRECISION) * POWER(2e0, -2).
    while (mantissa % 2 == 0) {
        mantissa /= 2;
        ++exponent;
    }
    // The cast makes the product a floating one; a bare integer mantissa would be an exact numeric
    // operand.
    out.append("CAST(");
    auto r = std::to_chars(buf, buf + sizeof buf, mantissa);
    out.append(buf, r.ptr - buf);
    out.append(" AS DOUBLE PRECISION) * POWER(2e0, ");
    r = std::to_chars(buf, buf + sizeof buf, exponent);
    out.append(buf, r.ptr - buf);
    out.append(')');
}

// JSON has no NaN or infinities: those are null.
template <typename T> void appendJsonNumber(QByteArray &out, T x)
{
    if (std::isfinite(x))
        appendFloating(out, x);
    else
        out.append("null", 4);
}

// For number and date texts: a character outside Latin-1 would turn into a question mark, so
// column texts must not come through here.
void appendLatin1(QByteArray &out, const QString &text) { out.append(text.toLatin1()); }

// "2024-01-31 10:00:00.0000 +03:00" as ISO 8601: "T" between date and time,
// the offset right after the time.
// An exact number (a scaled integer of any width, or INT128) as its decimal
// text: JSON and SQL write it alike.
void appendExactNumber(QByteArray &out, SqlStatement &statement, int i)
{
    const XSQLVAR &v = statement.sqlvar(i);
    const char *d = v.sqldata;
    // The three integer widths are formatted from the raw value and its scale, so 12345 with scale
    // -2 stands for 123.45. What is left, INT128 among the callers' kinds, takes the statement's
    // own text.
    switch (v.sqltype & ~1) {
    case SQL_SHORT: column::appendScaled(out, read<short>(d), v.sqlscale); break;
    case SQL_LONG: column::appendScaled(out, read<ISC_LONG>(d), v.sqlscale); break;
    case SQL_INT64: column::appendScaled(out, read<ISC_INT64>(d), v.sqlscale); break;
    default: appendLatin1(out, statement.text(i)); break;
    }
}

// A date as yyyy-mm-dd, unquoted.
void appendDateText(QByteArray &out, SqlStatement &statement, int i)
{
    // appendDate reports whether it handled the date; when it did not, the statement's text is
    // used instead.
    if (!column::appendDate(out, read<ISC_DATE>(statement.sqlvar(i).sqldata)))
        appendLatin1(out, statement.text(i));
}

QString isoText(QString text, bool withDate)
{
    if (withDate && text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    // The space goes only when a sign follows it, so a zone given by name keeps its space.
    const qsizetype zone = text.lastIndexOf(u' ');
    if (zone > 0 && zone + 1 < text.size() && (text.at(zone + 1) == u'+' || text.at(zone + 1) == u'-'))
        text.remove(zone, 1);
    return text;
}

// ---- SQL literals

// The pieces of a text literal: runs of characters in quotes, and the
// control characters a script line cannot hold as ASCII_CHAR(n).
void appendSqlText(QByteArray &out, QStringView text, bool blob)
{
    // Without this an empty text would produce no piece at all and leave a hole in the VALUES
    // list.
    if (text.isEmpty()) {
        out.append("''", 2);
        return;
    }
    QByteArray pieces;
    int count = 0;
    // Called before each piece is added: it counts the pieces and puts the concatenation operator
    // in front of all but the first.
    const auto separate = [&] {
        if (count++ > 0)
            pieces.append(" || ", 4);
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char16_t u = text[i].unicode();
        // Each such character becomes a piece of its own. A carriage return between a and b gives
        // 'a' || ASCII_CHAR(13) || 'b'.
        if (u < 0x20 && u != u'\t' && u != u'\n') {
            separate();
            pieces.append("ASCII_CHAR(").append(QByteArray::number(int(u))).append(')');
            ++i;
            continue;
        }
        qsizetype end = i;
        // A run stops at the next control character, at the piece limit or at the end of the text.
        // It holds at least one character, because text[i] has just passed the same test, so the
        // outer loop moves forward. 20,000 plain units give runs of 8000, 8000 and 4000.
        while (end < n && end - i < kTextPiece) {
            const char16_t c = text[end].unicode();
            if (c < 0x20 && c != u'\t' && c != u'\n')
                break;
            ++end;
        }
        // A surrogate pair stays in one piece.
        if (end < n && end - i == kTextPiece && text[end - 1].isHighSurrogate())
            --end;
        separate();
        pieces.append('\'');
        const QByteArray bytes = text.sliced(i, end - i).toUtf8();
        // Quotes are doubled after the split, so a doubled pair cannot be torn apart between two
        // literals.
        for (char c : bytes) {
            if (c == '\'')
                pieces.append('\'');
            pieces.append(c);
        }
        pieces.append('\'');
        i = end;
    }
    if (blob && count > 1) {
        // Joined texts longer than a string can be are only a BLOB.
        const qsizetype first = pieces.indexOf(" || ");
        out.append("CAST(").append(pieces.constData(), first).append(" AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)");
        out.append(pieces.constData() + first, pieces.size() - first);
        return;
    }
    out.append(pieces);
}

// Writes bytes as x'..' literals joined by ||. When a BLOB value needs several, the first is cast
// to a BLOB so that the joined result is one too and is not held to the string length limit.
void appendSqlBinary(QByteArray &out, QByteArrayView bytes, bool blob)
{
    // Rounds up, with a minimum of one so that empty input still gives x''. For 40,000 bytes this
    // is 3 pieces, of 16,000, 16,000 and 8,000 bytes.
    const qsizetype pieces = qMax<qsizetype>(1, (bytes.size() + kBinaryPiece - 1) / kBinaryPiece);
    for (qsizetype p = 0; p < pieces; ++p) {
        if (p > 0)
            out.append(" || ", 4);
        if (p == 0 && blob && pieces > 1)
            out.append("CAST(");
        out.append("x'");
        out.append(bytes.sliced(p * kBinaryPiece, qMin(kBinaryPiece, bytes.size() - p * kBinaryPiece))
                       .toByteArray()
                       .toHex());
        out.append('\'');
        if (p == 0 && blob && pieces > 1)
            out.append(" AS BLOB SUB_TYPE BINARY)");
    }
}

} // namespace

// The result has one entry per column in column order, so the writers index it with the column
// number. Both call it before appending anything, so a type that cannot be exported is reported
// ahead of any output.
std::vector<ExportKind> exportKinds(const SqlStatement &statement)
{
    std::vector<ExportKind> kinds;
    kinds.reserve(size_t(statement.columnCount()));
    for (int i = 0; i < statement.columnCount(); ++i) {
        const XSQLVAR &v = statement.sqlvar(i);
        ExportKind k;
        // The nullable bit is cleared here too, so a column gets the same kind whether or not it
        // admits NULL.
        switch (v.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            k = ExportKind::Integer;
            break;
        case column::kInt128:
            k = ExportKind::Int128;
            break;
        case SQL_FLOAT:
            k = ExportKind::Float;
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            k = ExportKind::Double;
            break;
        case SQL_TYPE_DATE:
            k = ExportKind::Date;
            break;
        case SQL_TYPE_TIME:
            k = ExportKind::Time;
            break;
        case SQL_TIMESTAMP:
            k = ExportKind::Timestamp;
            break;
        case column::kTimeTz:
        case column::kTimeTzEx:
            k = ExportKind::ZonedTime;
            break;
        case column::kTimestampTz:
        case column::kTimestampTzEx:
            k = ExportKind::ZonedStamp;
            break;
        case SQL_BOOLEAN:
            k = ExportKind::Boolean;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            // The low byte of a text's sub-type is its character set; 1 is OCTETS.
            k = (v.sqlsubtype & 0xff) == 1 ? ExportKind::Octets : ExportKind::Text;
            break;
        case SQL_BLOB:
            k = v.sqlsubtype == isc_blob_text ? ExportKind::TextBlob : ExportKind::BinaryBlob;
            break;
        case SQL_NULL:
            k = ExportKind::Null;
            break;
        case SQL_ARRAY:
            k = ExportKind::Array;
            break;
        default:
            throw EDatabaseError(QStringLiteral("Column %1: its type (%2) cannot be exported.")
                                     .arg(statement.column(i).alias)
                                     .arg(v.sqltype & ~1));
        }
        kinds.push_back(k);
    }
    return kinds;
}

// ---- JSON

QStringList JsonWriter::uniqueKeys(const QStringList &names)
{
    // Every column's own name stays its key where it first appears; a
    // repeat takes the first "_n" no column is called.
    QSet<QString> taken(names.begin(), names.end());
    // Two sets are needed: seen tells a first appearance from a repeat, while taken starts with
    // all the names, so an invented key cannot clash with a column that comes later.
    QSet<QString> seen;
    QStringList keys;
    keys.reserve(names.size());
    for (const QString &name : names) {
        if (!seen.contains(name)) {
            seen.insert(name);
            keys.append(name);
            continue;
        }
        QString key;
        // The empty key makes the first pass run. For A, A, A_2 the second A finds A_2 taken and
        // becomes A_3, giving A, A_3, A_2; the invented key is then added to taken so that a
        // further repeat goes past it.
        for (int n = 2; key.isEmpty() || taken.contains(key); ++n)
            key = name + u'_' + QString::number(n);
        taken.insert(key);
        keys.append(key);
    }
    return keys;
}

// Works on the UTF-8 bytes: the characters to escape are all below 0x80 and cannot occur inside a
// multi-byte sequence, so other text is copied through as it is.
void JsonWriter::appendString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const QByteArray bytes = text.toUtf8();
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\"", 2); continue;
        case '\\': out.append("\\\\", 2); continue;
        case '\n': out.append("\\n", 2); continue;
        case '\r': out.append("\\r", 2); continue;
        case '\t': out.append("\\t", 2); continue;
        default: break;
        }
        if (u < 0x20) {
            out.append("\\u00", 4);
            out.append(hex[u >> 4]);
            out.append(hex[u & 15]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

// Needs an executed statement, as it fetches at once. Arrays are refused before the opening
// bracket is appended, and the keys are escaped once up front because they are the same in every
// row.
qint64 JsonWriter::writeResult(SqlStatement &statement)
{
    const std::vector<ExportKind> kinds = exportKinds(statement);
    for (size_t c = 0; c < kinds.size(); ++c)
        if (kinds[c] == ExportKind::Array)
            throw EDatabaseError(QStringLiteral("Column %1: arrays cannot be exported as JSON.")
                                     .arg(statement.column(int(c)).alias));
    const int n = statement.columnCount();
    QStringList names;
    for (int i = 0; i < n; ++i)
        names.append(statement.column(i).alias);
    // Each column's "key": with the comma before it.
    std::vector<QByteArray> keys;
    const QStringList unique = uniqueKeys(names);
    for (int i = 0; i < n; ++i) {
        // The first key carries the object's opening brace and later ones the comma, so the row
        // loop needs no separator logic of its own.
        QByteArray key = i == 0 ? QByteArray("{") : QByteArray(",");
        appendString(key, unique[i]);
        key.append(':');
        keys.push_back(key);
    }
    m_buffer.append('[');
    qint64 rows = 0;
    while (statement.fetch()) {
        // The separator goes before a row, not after it, because the number of rows is unknown
        // while streaming and JSON allows no trailing comma.
        m_buffer.append(rows == 0 ? "\n" : ",\n");
        // With no columns there is no first key to bring the brace.
        if (n == 0)
            m_buffer.append('{');
        for (int i = 0; i < n; ++i) {
            m_buffer.append(keys[size_t(i)]);
            if (statement.isNull(i)) {
                m_buffer.append("null", 4);
                continue;
            }
            const XSQLVAR &v = statement.sqlvar(i);
            const char *d = v.sqldata;
            switch (kinds[size_t(i)]) {
            case ExportKind::Integer:
            case ExportKind::Int128:
                appendExactNumber(m_buffer, statement, i);
                break;
            case ExportKind::Float:
                appendJsonNumber(m_buffer, read<float>(d));
                break;
            case ExportKind::Double:
                appendJsonNumber(m_buffer, read<double>(d));
                break;
            case ExportKind::Date:
                m_buffer.append('"');
                appendDateText(m_buffer, statement, i);
                m_buffer.append('"');
                break;
            case ExportKind::Time:
            case ExportKind::Timestamp:
            case ExportKind::ZonedTime:
            case ExportKind::ZonedStamp: {
                const bool withDate =
                    kinds[size_t(i)] == ExportKind::Timestamp || kinds[size_t(i)] == ExportKind::ZonedStamp;
                appendString(m_buffer, isoText(statement.text(i), withDate));
                break;
            }
            case ExportKind::Boolean:
                m_buffer.append(*d ? "true" : "false");
                break;
            case ExportKind::Text: {
                const QByteArrayView bytes = printableAscii(v);
                // The quick route copies the bytes unchanged, so a quote or backslash sends the
                // value to appendString. The null test tells a text that is not printable ASCII
                // from an empty one, which is written here as a pair of quotes.
                if (!bytes.isNull() && !bytes.contains('"') && !bytes.contains('\\')) {
                    m_buffer.append('"').append(bytes).append('"');
                    break;
                }
                appendString(m_buffer, statement.text(i));
                break;
            }
            case ExportKind::Octets:
                // A fixed-length OCTETS column is encoded at its full declared size, since padding
                // cannot be told from data.
                m_buffer.append('"').append(textBytes(v).toByteArray().toBase64()).append('"');
                break;
            case ExportKind::TextBlob:
                appendString(m_buffer, statement.value(i).toString());
                break;
            case ExportKind::BinaryBlob:
                m_buffer.append('"').append(statement.value(i).toByteArray().toBase64()).append('"');
                break;
            case ExportKind::Null:
            case ExportKind::Array: // refused above
                m_buffer.append("null", 4);
                break;
            }
        }
        m_buffer.append('}');
        rowWritten();
        ++rows;
    }
    // With no rows the output is [] on one line; otherwise the closing bracket gets its own line.
    m_buffer.append(rows == 0 ? "]\n" : "\n]\n");
    flush();
    return rows;
}

// ---- INSERT

InsertWriter::InsertWriter(std::FILE *out, const QString &table) : ResultOutput(out), m_table(table)
{
}

// The column checks and the text up to VALUES are done once, before fetching. Refusals about names
// or arrays thus come before the first row, while a floating value that SQL cannot write is found
// only when its row is reached.
qint64 InsertWriter::writeResult(SqlStatement &statement)
{
    const std::vector<ExportKind> kinds = exportKinds(statement);
    const int n = statement.columnCount();
    if (m_table.isEmpty())
        throw EDatabaseError(QStringLiteral("No table named for the INSERT statements."));
    QByteArray head = "INSERT INTO " + quoteIdentifier(m_table).toUtf8() + " (";
    QSet<QString> seen;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        const QString &name = statement.column(i).alias;
        if (name.isEmpty())
            throw EDatabaseError(QStringLiteral("Column %1 of the result has no name.").arg(i + 1));
        // Checked before arrays are skipped, so an array column that shares a name with another
        // column is refused as well.
        if (seen.contains(name))
            throw EDatabaseError(
                QStringLiteral("The result has two columns named %1: give one another name with AS.").arg(name));
        seen.insert(name);
        // SQL text cannot hold an array: the column is left out, and said so.
        if (kinds[size_t(i)] == ExportKind::Array) {
            m_buffer.append("-- The array column " + quoteIdentifier(name).toUtf8() + " is left out.\n");
            continue;
        }
        // Tracks the first column written rather than index 0, since column 0 may be an array that
        // is skipped.
        if (!first)
            head.append(", ");
        first = false;
        head.append(quoteIdentifier(name).toUtf8());
    }
    // Still true when no column was added to the list, which includes a result without columns.
    if (first)
        throw EDatabaseError(QStringLiteral("Every column of the result is an array: INSERT statements cannot hold them."));
    head.append(") VALUES (");

    qint64 rows = 0;
    while (statement.fetch()) {
        m_buffer.append(head);
        bool firstValue = true;
        for (int i = 0; i < n; ++i) {
            // Must skip exactly the columns left out of the list in head, or the values would
            // shift against their names.
            if (kinds[size_t(i)] == ExportKind::Array)
                continue;
            if (!firstValue)
                m_buffer.append(", ", 2);
            firstValue = false;
            if (statement.isNull(i)) {
                m_buffer.append("NULL", 4);
                continue;
            }
            const XSQLVAR &v = statement.sqlvar(i);
            const char *d = v.sqldata;
            switch (kinds[size_t(i)]) {
            case ExportKind::Integer:
            case ExportKind::Int128:
                appendExactNumber(m_buffer, statement, i);
                break;
            case ExportKind::Float:
                // The float widens to double without loss, and it is that double which is written:
                // 0.1 held as a float becomes 13421773 times 2 to the power -27.
                appendExactFloating(m_buffer, read<float>(d), statement.column(i).alias);
                break;
            case ExportKind::Double:
                appendExactFloating(m_buffer, read<double>(d), statement.column(i).alias);
                break;
            case ExportKind::Date:
                m_buffer.append("DATE '");
                appendDateText(m_buffer, statement, i);
                m_buffer.append('\'');
                break;
            case ExportKind::Time:
            case ExportKind::ZonedTime:
                m_buffer.append("TIME '").append(statement.text(i).toLatin1()).append('\'');
                break;
            case ExportKind::Timestamp:
            case ExportKind::ZonedStamp:
                m_buffer.append("TIMESTAMP '").append(statement.text(i).toLatin1()).append('\'');
                break;
            case ExportKind::Boolean:
                m_buffer.append(*d ? "TRUE" : "FALSE");
                break;
            case ExportKind::Text: {
                const QByteArrayView bytes = printableAscii(v);
                // For ASCII, bytes and UTF-16 units count the same, so the piece limit applies
                // directly. Longer values go to appendSqlText, which splits them.
                if (!bytes.isNull() && bytes.size() <= kTextPiece) {
                    m_buffer.append('\'');
                    for (char c : bytes) {
                        if (c == '\'')
                            m_buffer.append('\'');
                        m_buffer.append(c);
                    }
                    m_buffer.append('\'');
                    break;
                }
                appendSqlText(m_buffer, statement.text(i), false);
                break;
            }
            case ExportKind::Octets:
                appendSqlBinary(m_buffer, textBytes(v), false);
                break;
            case ExportKind::TextBlob:
                appendSqlText(m_buffer, statement.value(i).toString(), true);
                break;
            case ExportKind::BinaryBlob:
                appendSqlBinary(m_buffer, statement.value(i).toByteArray(), true);
                break;
            case ExportKind::Null:
            case ExportKind::Array:
                m_buffer.append("NULL", 4);
                break;
            }
        }
        m_buffer.append(");\n", 3);
        rowWritten();
        ++rows;
    }
    flush();
    return rows;
}

// Collects the distinct relations in column order and ignores columns without one, so an
// expression beside the columns of a single table does not prevent a default.
QString defaultInsertTable(const SqlStatement &statement)
{
    QStringList tables;
    for (int i = 0; i < statement.columnCount(); ++i) {
        const QString &relation = statement.column(i).relation;
        if (!relation.isEmpty() && !tables.contains(relation))
            tables.append(relation);
    }
    if (tables.size() == 1)
        return tables.first();
    if (tables.isEmpty())
        throw EDatabaseError(QStringLiteral("The result's columns come from no table: name the table for the INSERT statements."));
    throw EDatabaseError(QStringLiteral("The result's columns come from several tables (%1): name the table for the "
                                        "INSERT statements.")
                             .arg(tables.join(QStringLiteral(", "))));
}

QString tableNameFromInput(const QString &input)
{
    const QString name = input.trimmed();
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one. Typed "a""b" gives a"b, while emp gives EMP.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        QString inner = name.sliced(1, name.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return name.toUpper();
}

std::unique_ptr<ResultOutput> makeResultWriter(ExportFormat format, std::FILE *out, SqlStatement &statement,
                                               const QString &table)
{
    switch (format) {
    case ExportFormat::Json:
        return std::make_unique<JsonWriter>(out);
    case ExportFormat::Insert:
        // The default is looked up here, so a result with no table or with several raises before a
        // writer exists.
        return std::make_unique<InsertWriter>(out, table.isEmpty() ? defaultInsertTable(statement) : table);
    case ExportFormat::Csv:
        break;
    }
    // Placed after the switch so that the function returns a writer for any value of format.
    return std::make_unique<CsvWriter>(out);
}

} // namespace quillet::db
