/*
 * Turns text fields and statement rows into CSV bytes, gathered in one memory buffer and handed to
 * the stream in large pieces. Callers either build rows with field() and endRow(), or let
 * writeResult() run through a statement. For result rows a fast path formats common types straight
 * from the row buffer, and whatever it declines goes through the statement's text form. The last
 * piece leaves the buffer only on flush(), which is also where write errors surface.
 */
#include "querycsv.h"

#include <charconv>
#include <cerrno>
#include <cstring>

namespace quillet::db {

namespace {
constexpr qsizetype kFlushAt = 1 << 20;
} // namespace

CsvWriter::CsvWriter(std::FILE *out) : m_out(out)
{
    // The extra 4096 bytes leave room for the row that crosses the threshold, so that it rarely
    // forces a reallocation; a longer row just grows the buffer.
    m_buffer.reserve(kFlushAt + 4096);
}

CsvWriter::~CsvWriter()
{
    try {
        flush();
    } catch (...) {
        // a destructor cannot report it; callers flush themselves to see it
    }
}

void CsvWriter::appendField(QByteArray &out, QStringView text, bool null)
{
    if (null)
        return;
    if (text.isEmpty()) {
        out.append("\"\"", 2);
        return;
    }
    // One pass finds both facts: pure ASCII can be copied a byte per character without a UTF-8
    // conversion, and a separator, quote or line end calls for quoting.
    bool ascii = true;
    bool quote = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            ascii = false;
        else if (u == u',' || u == u'"' || u == u'\n' || u == u'\r')
            quote = true;
    }
    if (!quote) {
        if (ascii) {
            const qsizetype at = out.size();
            out.resize(at + text.size());
            char *p = out.data() + at;
            for (QChar c : text)
                *p++ = char(c.unicode());
        } else {
            out.append(text.toUtf8());
        }
        return;
    }
    out.append('"');
    // Doubling quotes after the conversion is sound because the byte of a double quote never
    // occurs inside a multibyte UTF-8 sequence. The text a"b becomes "a""b".
    const QByteArray bytes = text.toUtf8();
    for (char c : bytes) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

void CsvWriter::field(QStringView text, bool null)
{
    if (m_rowStarted)
        m_buffer.append(',');
    m_rowStarted = true;
    appendField(m_buffer, text, null);
}

void CsvWriter::endRow()
{
    m_buffer.append('\n');
    m_rowStarted = false;
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void CsvWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    const size_t n = size_t(m_buffer.size());
    const size_t written = std::fwrite(m_buffer.constData(), 1, n, m_out);
    // Cleared before the result is checked, so after a failure the destructor does not write the
    // same bytes again.
    m_buffer.clear();
    if (written != n || std::fflush(m_out) != 0)
        throw EInOutError(QStringLiteral("Cannot write the output: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

namespace {

// Exact decimal text of a scaled integer, as SqlStatement::text gives it.
void appendScaled(QByteArray &out, qint64 value, int scale)
{
    char digits[32];
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // does not fit a qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const qsizetype n = r.ptr - digits;
    if (negative)
        out.append('-');
    // A positive scale appends zeros: 5 with scale 2 gives 500, while 0 stays a single 0.
    if (scale >= 0) {
        out.append(digits, n);
        if (value != 0)
            out.append(QByteArray(scale, '0'));
        return;
    }
    const qsizetype places = -scale;
    // With scale -2, the value 5 has one digit and gives 0.05; 12345 skips this branch and gives
    // 123.45.
    if (n <= places) {
        out.append("0.", 2);
        out.append(QByteArray(places - n, '0'));
        out.append(digits, n);
        return;
    }
    out.append(digits, n - places);
    out.append('.');
    out.append(digits + n - places, places);
}

// Days since 1858-11-17 as year, month, day (proleptic Gregorian).
void civilDate(ISC_DATE days, qint64 &y, unsigned &m, unsigned &d)
{
    // Years are counted from 1 March, which puts the leap day at the end. For day 0 this gives
    // 678881, era 4, day 94493 of the era, year 258 of it (1858), day 261 of that year, and so
    // month 11, day 17.
    const qint64 z = qint64(days) - 40587 + 719468; // to days since 0000-03-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    if (m <= 2)
        ++y;
}

// Plain ASCII text goes straight from the row buffer; anything else takes
// the general path through SqlStatement::text.
bool appendAsciiField(QByteArray &out, const char *p, qsizetype n)
{
    bool quote = false;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        // Nothing has been appended at this point, so the caller can still take the general path.
        if (c >= 0x80)
            return false;
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            quote = true;
    }
    if (n == 0) {
        out.append("\"\"", 2);
    } else if (!quote) {
        out.append(p, n);
    } else {
        out.append('"');
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == '"')
                out.append('"');
            out.append(p[i]);
        }
        out.append('"');
    }
    return true;
}

} // namespace

// Writes a column from its raw data, or returns false with the buffer untouched. The caller must
// have ruled out NULL, as the null indicator is not looked at here.
bool CsvWriter::appendFast(SqlStatement &statement, int index)
{
    const XSQLVAR &v = statement.sqlvar(index);
    const char *d = v.sqldata;
    // The lowest bit of sqltype only says that the column may be null; clearing it leaves the
    // plain type code.
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, d, 2);
        appendScaled(m_buffer, x, v.sqlscale);
        return true;
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, d, 4);
        appendScaled(m_buffer, x, v.sqlscale);
        return true;
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, d, 8);
        appendScaled(m_buffer, x, v.sqlscale);
        return true;
    }
    case SQL_TEXT:
        return appendAsciiField(m_buffer, d, v.sqllen);
    case SQL_VARYING: {
        short len;
        std::memcpy(&len, d, 2);
        return appendAsciiField(m_buffer, d + 2, len);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, d, 4);
        qint64 y;
        unsigned m, day;
        civilDate(x, y, m, day);
        // Four digits cannot show these years, so the general path formats them.
        if (y < 1 || y > 9999)
            return false;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned(y), m, day);
        m_buffer.append(buf, 10);
        return true;
    }
    default:
        return false;
    }
}

qint64 CsvWriter::writeResult(SqlStatement &statement)
{
    const int n = statement.columnCount();
    for (int i = 0; i < n; ++i)
        field(statement.column(i).alias);
    endRow();
    qint64 rows = 0;
    while (statement.fetch()) {
        for (int i = 0; i < n; ++i) {
            // Separators are written here directly, so m_rowStarted plays no part in data rows.
            if (i > 0)
                m_buffer.append(',');
            // The order matters: a NULL leaves the field blank and must be caught before
            // appendFast reads the data.
            if (statement.isNull(i) || appendFast(statement, i))
                continue;
            appendField(m_buffer, statement.text(i));
        }
        m_buffer.append('\n');
        if (m_buffer.size() >= kFlushAt)
            flush();
        ++rows;
    }
    flush();
    return rows;
}

} // namespace quillet::db
