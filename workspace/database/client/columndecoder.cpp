/*
 * Turns one column of a fetched row, as the client library's XSQLVAR describes it, into a
 * QVariant, a display text or a CSV field. value() and text() call each other: value() hands over
 * the types it has no native form for, and text() hands over character and blob types, so a type
 * must never be left to the other on both sides. appendCsv() is a shortcut that writes bytes
 * without building a QString; when it answers false it has added nothing, and the field has to be
 * produced another way. Scales follow the server's convention, a negative one counting decimal
 * places.
 */
#include "columndecoder.h"

#include "connection.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cstring>

namespace quillet::db::column {

namespace {

// Zone ids up to this one are offsets: minutes east of UTC plus 1439.
constexpr int kLastOffsetZone = 2 * 1439;

// Copies the bytes instead of casting the pointer, so d need not be aligned for T.
template <typename T> T read(const char *d)
{
    T x;
    std::memcpy(&x, d, sizeof x);
    return x;
}

// Day 0 is 1858-11-17, Julian day 2400001. The sum is made in 64 bits so that a large day number
// cannot overflow.
QDate iscDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + 2400001); }

// Ten ticks make a millisecond, so the fourth decimal is lost here; text() formats the raw ticks
// with timeText() to keep it.
QTime iscTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

// "HH:MM:SS.ffff", the fraction in ten-thousandths as the server keeps it.
QString timeText(ISC_TIME t)
{
    // For example, 452967890 ticks give 12 hours, 754 % 60 = 34 minutes, 45296 % 60 = 56 seconds
    // and a fraction of 7890: "12:34:56.7890".
    const unsigned hours = t / (3600u * 10000u);
    const unsigned minutes = t / (60u * 10000u) % 60u;
    const unsigned seconds = t / 10000u % 60u;
    const unsigned fraction = t % 10000u;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", hours, minutes, seconds, fraction);
    return QString::fromLatin1(buf);
}

QString dateText(ISC_DATE d) { return iscDate(d).toString(Qt::ISODate); }

// Times with a zone come in UTC: shown in their own offset ("+03:00"), or in
// UTC with the zone's number when it is a named region.
QString zonedText(ISC_DATE date, ISC_TIME time, quint16 zone, bool withDate)
{
    if (zone <= kLastOffsetZone) {
        // Zone 1439 is UTC itself; 1619 gives +180 minutes, shown as "+03:00".
        const int offset = int(zone) - 1439;
        qint64 ticks = qint64(date) * 864000000 + time + qint64(offset) * 600000;
        // Rounds down, not towards zero, so the time left over is never negative. 01:00 on day 0
        // at -03:00 is -72000000 ticks: day -1 and 792000000 ticks, which is 22:00.
        const ISC_DATE localDate = ISC_DATE(ticks >= 0 ? ticks / 864000000 : (ticks - 863999999) / 864000000);
        const ISC_TIME localTime = ISC_TIME(ticks - qint64(localDate) * 864000000);
        // The sign is written apart from the digits, since dividing a negative offset would put a
        // minus in both parts: -90 becomes "-01:30".
        const int a = qAbs(offset);
        const QString zoneText = QStringLiteral("%1%2:%3")
                                     .arg(offset < 0 ? u'-' : u'+')
                                     .arg(a / 60, 2, 10, QChar(u'0'))
                                     .arg(a % 60, 2, 10, QChar(u'0'));
        return (withDate ? dateText(localDate) + u' ' : QString()) + timeText(localTime) + u' ' + zoneText;
    }
    return (withDate ? dateText(date) + u' ' : QString()) + timeText(time)
        + QStringLiteral(" UTC (zone %1)").arg(zone);
}

// The decimal text of a magnitude's digits with the scale applied.
QString placeScale(QString digits, bool negative, int scale)
{
    // Zero stays "0" whatever the scale; "5" with scale 2 becomes "500".
    if (scale > 0 && digits != QLatin1String("0"))
        digits.append(QString(scale, u'0'));
    if (scale < 0) {
        const int places = -scale;
        // Pads until one digit stands before the point: "5" with scale -2 becomes "005", then
        // "0.05".
        if (digits.size() <= places)
            digits.prepend(QString(places - digits.size() + 1, u'0'));
        digits.insert(digits.size() - places, u'.');
    }
    // The sign comes last, because the padding above counts every character as a digit.
    if (negative)
        digits.prepend(u'-');
    return digits;
}

// Exact decimal text of a 128-bit scaled integer.
QString scaled128Text(const char *d, int scale)
{
    __int128 x;
    std::memcpy(&x, d, 16);
    const bool negative = x < 0;
    unsigned __int128 m = negative ? (unsigned __int128)0 - (unsigned __int128)x : (unsigned __int128)x;
    QString digits;
    // Digits come out lowest first, hence the prepend. Testing at the end lets zero still yield
    // its one "0".
    do {
        digits.prepend(QChar(u'0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return placeScale(digits, negative, scale);
}

// The shortest text that reads back as the same float (7 digits may not).
QString floatText(float x)
{
    char buf[32];
    // to_chars writes no terminating zero, so the length must come from the returned pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString unsupported(int type) { return QStringLiteral("<unsupported type %1>").arg(type); }

// Days since 1858-11-17 as year, month, day (proleptic Gregorian).
void civilDate(ISC_DATE days, qint64 &y, unsigned &m, unsigned &d)
{
    // Years are counted from 1 March, which puts the leap day at the end. Day 0 gives z = 678881,
    // era 4, doe 94493, yoe 258, doy 261 and mp 8: 1858-11-17.
    const qint64 z = qint64(days) - 40587 + 719468; // to days since 0000-03-01
    // An era is 400 years, or 146097 days; the adjustment rounds down for days before year 0,
    // keeping doe in 0 to 146096.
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

// Plain ASCII text goes straight from the row buffer; anything else is
// decoded in the connection's character set by text().
bool appendAsciiField(QByteArray &out, const char *p, qsizetype n)
{
    // The whole field is scanned before anything is written, so a refusal leaves out unchanged.
    bool quote = false;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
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
        // A quote inside the field is doubled: a"b is written as "a""b".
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

// A column without an indicator counts as not null.
bool isNull(const XSQLVAR &v) { return v.sqlind && *v.sqlind < 0; }

} // namespace

QString scaledText(qint64 value, int scale)
{
    const bool negative = value < 0;
    // The magnitude as unsigned, so the lowest 64-bit value works too.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    return placeScale(QString::number(magnitude), negative, scale);
}

// Gives the same text as scaledText(), but straight into the byte buffer: 12345 with scale -2 is
// "123.45", and -5 is "-0.05".
void appendScaled(QByteArray &out, qint64 value, int scale)
{
    char digits[32];
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const qsizetype n = r.ptr - digits;
    if (negative)
        out.append('-');
    if (scale >= 0) {
        out.append(digits, n);
        if (value != 0)
            out.append(QByteArray(scale, '0'));
        return;
    }
    const qsizetype places = -scale;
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

int bytesPerChar(int charset)
{
    switch (charset) {
    case 3: // UNICODE_FSS
        return 3;
    case 4:  // UTF8
    case 69: // GB18030
        return 4;
    case 5:  // SJIS_0208
    case 6:  // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    default:
        return 1;
    }
}

// The low byte of the subtype is the character set id. A CHAR(10) in UTF8 has 40 bytes, so 10
// characters; a set that bytesPerChar() does not list counts as one byte each.
qsizetype charLength(const XSQLVAR &v) { return v.sqllen / bytesPerChar(v.sqlsubtype & 0xff); }

bool appendDate(QByteArray &out, ISC_DATE date)
{
    qint64 y;
    unsigned m, day;
    civilDate(date, y, m, day);
    // The ten-character copy below holds only for four-digit years; others are refused before out
    // is touched.
    if (y < 1 || y > 9999)
        return false;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned(y), m, day);
    out.append(buf, 10);
    return true;
}

QVariant value(const XSQLVAR &v, const DatabaseConnection &connection, const BlobReader &readBlob)
{
    if (isNull(v))
        return QVariant();
    const char *d = v.sqldata;
    // The low bit of sqltype only says whether the column may be null, so it is masked off before
    // the types are compared.
    const int type = v.sqltype & ~1;
    switch (type) {
    case SQL_TEXT: {
        // A CHAR in a character set of several bytes a character comes
        // padded to its length in bytes: the blanks past its length in
        // characters are not part of it.
        QString text = connection.decode(d, v.sqllen);
        const qsizetype chars = charLength(v);
        if (chars < v.sqllen) {
            // Counts code points, as the declared length does: a surrogate pair is two QChars but
            // one character. "ab" in a CHAR(3) of UTF8 arrives as 12 characters and is cut to "ab
            // ", keeping the blank that belongs to it.
            qsizetype points = text.size();
            for (QChar c : std::as_const(text))
                points -= c.isLowSurrogate() ? 1 : 0;
            while (points > chars && text.endsWith(u' ')) {
                text.chop(1);
                --points;
            }
        }
        return text;
    }
    case SQL_VARYING:
        // The data starts with a two-byte length, and the characters follow it.
        return connection.decode(d + 2, read<short>(d));
    case SQL_SHORT: {
        const short x = read<short>(d);
        // A scaled number is returned as text, which keeps its decimals exact where a double might
        // not.
        return v.sqlscale ? QVariant(scaledText(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_LONG: {
        const ISC_LONG x = read<ISC_LONG>(d);
        return v.sqlscale ? QVariant(scaledText(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_INT64: {
        const ISC_INT64 x = read<ISC_INT64>(d);
        return v.sqlscale ? QVariant(scaledText(x, v.sqlscale)) : QVariant(qint64(x));
    }
    case SQL_FLOAT:
        return read<float>(d);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return read<double>(d);
    case SQL_TYPE_DATE:
        return iscDate(read<ISC_DATE>(d));
    case SQL_TYPE_TIME:
        return iscTime(read<ISC_TIME>(d));
    case SQL_TIMESTAMP: {
        const auto x = read<ISC_TIMESTAMP>(d);
        return QDateTime(iscDate(x.timestamp_date), iscTime(x.timestamp_time));
    }
    case SQL_BOOLEAN:
        return bool(*d);
    case SQL_BLOB: {
        const QByteArray bytes = readBlob(read<ISC_QUAD>(d));
        if (v.sqlsubtype == isc_blob_text)
            return connection.decode(bytes.constData(), bytes.size());
        return bytes;
    }
    case SQL_NULL:
        return QVariant();
    default:
        return text(v, connection, readBlob);
    }
}

QString text(const XSQLVAR &v, const DatabaseConnection &connection, const BlobReader &readBlob)
{
    if (isNull(v))
        return QString();
    const char *d = v.sqldata;
    const int type = v.sqltype & ~1;
    switch (type) {
    case SQL_SHORT:
        return scaledText(read<short>(d), v.sqlscale);
    case SQL_LONG:
        return scaledText(read<ISC_LONG>(d), v.sqlscale);
    case SQL_INT64:
        return scaledText(read<ISC_INT64>(d), v.sqlscale);
    case kInt128:
        return scaled128Text(d, v.sqlscale);
    case SQL_FLOAT:
        return floatText(read<float>(d));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QString::number(read<double>(d), 'g', 16);
    case SQL_TYPE_DATE:
        return dateText(read<ISC_DATE>(d));
    case SQL_TYPE_TIME:
        return timeText(read<ISC_TIME>(d));
    case SQL_TIMESTAMP: {
        const auto x = read<ISC_TIMESTAMP>(d);
        return dateText(x.timestamp_date) + u' ' + timeText(x.timestamp_time);
    }
    case kTimeTz:
    // The zone follows the four bytes of the time, or below the eight of the timestamp. Both
    // variants of each type are read alike.
    case kTimeTzEx:
        // Time, then the zone; a time alone is taken on the first day.
        return zonedText(0, read<ISC_TIME>(d), read<quint16>(d + 4), false);
    case kTimestampTz:
    case kTimestampTzEx: {
        const auto x = read<ISC_TIMESTAMP>(d);
        return zonedText(x.timestamp_date, x.timestamp_time, read<quint16>(d + 8), true);
    }
    case SQL_BOOLEAN:
        return *d ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SQL_ARRAY:
    case SQL_QUAD: {
        // The contents need the array interface; show the id, as a blob id is shown.
        const auto id = read<ISC_QUAD>(d);
        return QStringLiteral("%1:%2").arg(quint32(id.gds_quad_high), 0, 16).arg(id.gds_quad_low, 0, 16);
    }
    case SQL_NULL:
        return QString();
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
        // These three types have their own cases in value(), so this call does not come back here.
        return textOf(value(v, connection, readBlob));
    default:
        return unsupported(type);
    }
}

bool appendCsv(QByteArray &out, const XSQLVAR &v)
{
    // The null indicator is not looked at, so the caller must deal with null columns first.
    const char *d = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        appendScaled(out, read<short>(d), v.sqlscale);
        return true;
    case SQL_LONG:
        appendScaled(out, read<ISC_LONG>(d), v.sqlscale);
        return true;
    case SQL_INT64:
        appendScaled(out, read<ISC_INT64>(d), v.sqlscale);
        return true;
    case SQL_TEXT: {
        const qsizetype chars = charLength(v);
        // Anything but blanks past the character length means that some characters take several
        // bytes, and then the bytes cannot be cut at that length.
        for (qsizetype i = chars; i < v.sqllen; ++i)
            if (d[i] != ' ')
                return false;
        return appendAsciiField(out, d, chars);
    }
    case SQL_VARYING:
        return appendAsciiField(out, d + 2, read<short>(d));
    case SQL_TYPE_DATE:
        return appendDate(out, read<ISC_DATE>(d));
    default:
        return false;
    }
}

QString textOf(const QVariant &value, qsizetype binaryPreview)
{
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Float:
        return floatText(value.toFloat());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 16);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        // QTime holds milliseconds, so the fourth decimal is always 0 here.
        return timeText(ISC_TIME(value.toTime().msecsSinceStartOfDay()) * 10);
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return t.date().toString(Qt::ISODate) + u' '
            + timeText(ISC_TIME(t.time().msecsSinceStartOfDay()) * 10);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // A negative limit means the whole value. With a limit of 4, ten bytes show as eight hex
        // digits and an ellipsis.
        if (binaryPreview < 0 || bytes.size() <= binaryPreview)
            return QString::fromLatin1(bytes.toHex());
        return QString::fromLatin1(bytes.left(binaryPreview).toHex()) + QChar(0x2026);
    }
    default:
        return value.toString();
    }
}

} // namespace quillet::db::column
