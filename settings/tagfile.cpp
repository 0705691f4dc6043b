/*
 * Reads and builds the texts of a tagged settings file: it sorts lines by tag, takes attributes
 * out of them, turns value texts into typed values and back, and enciphers lines. TextToInt32,
 * TextToFloat and TextToBool report failure by answering false; ParseValue and the variantTo
 * conversions build on them and turn that false into an EConvertError. FormatFloat and TextToFloat
 * share one cached system locale, so that one reads what the other writes. The cipher restarts
 * from the start key on each line, so lines decipher independently, and both directions must step
 * the key in the same way.
 */
#include "tagfile.h"

#include "exceptions.h"
#include "installsettings.h"
#include "storeguard_p.h"

#include "textroutines.h"

#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace quillet {

namespace {

// Code 32 and everything below it is blank, so tabs and line ends go too, while a no-break space
// (160) stays.
bool isBlank(QChar c) { return c.unicode() <= 32; }

QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    // Still a view into the caller's text, which must outlive it. For an all-blank text the first
    // loop ends with b == e and the result is empty.
    return s.sliced(b, e - b);
}

const QLocale &systemLocale()
{
    // Read once and kept for the run: a later change of the system locale is not seen by the float
    // texts.
    static const QLocale loc = QLocale::system();
    return loc;
}

QString decimalPoint() { return systemLocale().decimalPoint(); }

struct LineKeys {
    quint16 start;
    quint16 mul;
    quint16 inc;
};

LineKeys lineKeys()
{
    return {quint16(InstallSettings::intValue(QStringLiteral("Cipher/LineStartKey"))),
            quint16(InstallSettings::intValue(QStringLiteral("Cipher/LineMultiplier"))),
            quint16(InstallSettings::intValue(QStringLiteral("Cipher/LineIncrement")))};
}

quint16 advance(quint16 key, quint8 out, const LineKeys &k)
{
    // The key is stepped by the enciphered byte, which both directions know: encipher passes its
    // output, decipher its input. The unsigned 32-bit product may wrap, which leaves the low 16
    // bits right. Key 1, byte 2, multiplier 3 and increment 4 give (1 + 2) * 3 + 4 = 13.
    return quint16((quint32(key) + out) * k.mul + k.inc);
}

QString encipher(const QString &line, const LineKeys &k)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = line.toUtf8();
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar *d = out.data();
    quint16 key = k.start;
    for (char ch : bytes) {
        // With key 0x1234 the byte 0x41 ("A") becomes 0x41 ^ 0x12 = 0x53, written as "53".
        const quint8 o = quint8(ch) ^ quint8(key >> 8);
        *d++ = QLatin1Char(digits[o >> 4]);
        *d++ = QLatin1Char(digits[o & 15]);
        key = advance(key, o, k);
    }
    return out;
}

// Deciphers hexadecimal pairs (either letter case); false on a pair that is not
// hexadecimal. An odd last character is ignored.
bool decipher(QStringView hex, const LineKeys &k, QByteArray *out)
{
    out->resize(hex.size() / 2);
    quint16 key = k.start;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            out->clear();
            return false;
        }
        const quint8 c = quint8(hi << 4 | lo);
        (*out)[i / 2] = char(c ^ quint8(key >> 8));
        key = advance(key, c, k);
    }
    return true;
}

// Stricter than decipher, which reads lower-case digits too: encipher writes capitals. An empty
// line passes.
bool isEnciphered(QStringView line)
{
    if (line.size() % 2)
        return false;
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

QString NoticeLine() { return QStringLiteral("Quillet settings file - (c) 2015"); }

TTagKind TagKind(QStringView line)
{
    if (line.indexOf(u"<Key") >= 0)
        return tkKey;
    if (line.indexOf(u"<Header") >= 0)
        return tkHeader;
    if (line.indexOf(u"<Section") >= 0)
        return tkSection;
    if (line.indexOf(u"<Manager") >= 0)
        return tkManager;
    return tkOther;
}

// Each "=" names the attribute made of the characters before it back to the
// nearest space; its value starts two characters after the "=" (the opening
// quote is assumed, whatever it is) and ends at the next double quote.
QString TagAttribute(QStringView line, QStringView aName)
{
    const QStringView s = trimmedView(line);
    qsizetype nameStart = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u' ') {
            nameStart = i + 1;
        } else if (c == u'=') {
            // In Name="A B" the "=" is at index 4 and the value runs from index 6 up to the quote
            // at 9. The scan does not track quotes, so a space inside a value moves nameStart as
            // well.
            if (SameName(s.sliced(nameStart, i - nameStart), aName)) {
                const qsizetype from = i + 2;
                // An "=" with nothing past the assumed quote gives an empty text, not NoneName():
                // the attribute is there.
                if (from >= s.size())
                    return QString();
                qsizetype to = s.indexOf(u'"', from);
                if (to < 0)
                    to = s.size();
                return s.sliced(from, to - from).toString();
            }
        }
    }
    return NoneName();
}

// KeyTypeWord writes "Integer" where this compares with "INTEGER", so a type survives saving and
// reading only as long as SameName ignores letter case.
TKeyType KeyTypeOf(QStringView word)
{
    if (SameName(word, u"BOOLEAN"))
        return ktBool;
    if (SameName(word, u"MULT"))
        return ktMult;
    if (SameName(word, u"INTEGER"))
        return ktInt;
    if (SameName(word, u"FLOAT"))
        return ktFloat;
    if (SameName(word, u"STRING"))
        return ktString;
    return ktUnknow;
}

QString KeyTypeWord(TKeyType type)
{
    switch (type) {
    case ktInt:
        return QStringLiteral("Integer");
    case ktString:
        return QStringLiteral("String");
    case ktBool:
        return QStringLiteral("Boolean");
    case ktFloat:
        return QStringLiteral("Float");
    case ktMult:
        return QStringLiteral("Mult");
    case ktUnknow:
        break;
    }
    return QStringLiteral("Desconhecido");
}

// A closing tag has a slash after the "<", so TagKind does not take it for an opening one and the
// reader needs these tests.
bool IsSectionEnd(QStringView line) { return line.indexOf(u"</Section") >= 0; }
bool IsHeaderEnd(QStringView line) { return line.indexOf(u"</Header") >= 0; }
bool IsKeyEnd(QStringView line) { return line.indexOf(u"</Key") >= 0; }

QString TrimControl(QStringView text) { return trimmedView(text).toString(); }

// *value is written on success only. Blanks are not skipped, so callers trim first.
bool TextToInt32(QStringView text, qint32 *value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        const int d = HexDigitValue(text[i]);
        if (d < 0 || d >= base)
            return false;
        n = n * base + d;
        // Tested after each digit, so the next multiplication fits 64 bits however long the text
        // is. One past the maximum is let through here for -2147483648; without the minus sign the
        // range test below refuses it.
        if (n > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        return false;
    *value = qint32(n);
    return true;
}

// The locale's decimal separator is the one written; a point is read as well,
// so a file moved between machines with different separators still reads.
bool TextToFloat(QStringView text, double *value)
{
    if (text.isEmpty())
        return false;
    if (SameName(text, u"NAN")) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (SameName(text, u"INF") || SameName(text, u"+INF")) {
        *value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (SameName(text, u"-INF")) {
        *value = -std::numeric_limits<double>::infinity();
        return true;
    }
    QString s = text.toString();
    const QString dp = decimalPoint();
    // With a comma locale "1,5" becomes "1.5", while "1.234,5" becomes "1.234.5" and is refused.
    if (dp != QLatin1String("."))
        s.replace(dp, QLatin1String("."));
    // Without RejectGroupSeparator the C locale would take "1,234" as 1234 on a machine that
    // writes a point.
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    bool ok = false;
    const double d = c.toDouble(s, &ok);
    // A number too large for a double, such as "1E999", is refused; infinity comes from the INF
    // words above.
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

bool TextToBool(QStringView text, bool *value)
{
    if (SameName(text, u"TRUE")) {
        *value = true;
        return true;
    }
    if (SameName(text, u"FALSE")) {
        *value = false;
        return true;
    }
    // Comes before the float test because it reads hexadecimal: "$0" is false and "$10" is true.
    qint32 n = 0;
    if (TextToInt32(text, &n)) {
        *value = n != 0;
        return true;
    }
    double d = 0;
    if (TextToFloat(text, &d)) {
        *value = d != 0;
        return true;
    }
    return false;
}

QString FormatFloat(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // Going through an int drops the plus sign and leading zeros: "1e+20" becomes "1E20" and
        // "1e-07" becomes "1E-7".
        const int exponent = s.mid(e + 1).toInt();
        s = s.left(e) + QLatin1Char('E') + QString::number(exponent);
    }
    const QString dp = decimalPoint();
    if (dp != QLatin1String("."))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

QVariant ParseValue(QStringView line, TKeyType type)
{
    const QStringView text = trimmedView(line);
    switch (type) {
    case ktInt: {
        qint32 n = 0;
        if (!TextToInt32(text, &n))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return QVariant(n);
    }
    case ktBool: {
        bool b = false;
        if (!TextToBool(text, &b))
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
        return QVariant(b);
    }
    case ktFloat: {
        double d = 0;
        if (!TextToFloat(text, &d))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return QVariant(d);
    }
    case ktString:
    case ktMult:
    case ktUnknow:
        break;
    }
    return QVariant(text.toString());
}

QString EncryptLine(const QString &line) { return encipher(line, lineKeys()); }

void EncryptLines(QStringList &lines)
{
    const LineKeys keys = lineKeys();
    for (QString &l : lines)
        l = encipher(l, keys);
}

QString DecryptLine(const QString &line)
{
    QByteArray bytes;
    if (!decipher(line, lineKeys(), &bytes))
        return QString();
    // Bytes that are not UTF-8 become replacement characters here, while DecryptLinesIfEnciphered
    // gives up on them.
    return QString::fromUtf8(bytes);
}

bool DecryptLinesIfEnciphered(QStringList &lines)
{
    bool anyText = false;
    // Plain text such as "12AB" passes this test as well, so the deciphered result has to prove
    // itself further down.
    for (const QString &l : lines) {
        if (!isEnciphered(l))
            return false;
        anyText = anyText || !l.isEmpty();
    }
    if (!anyText)
        return false;

    const LineKeys keys = lineKeys();
    QStringList plain;
    plain.reserve(lines.size());
    bool anyTag = false;
    QByteArray bytes;
    for (const QString &l : lines) {
        decipher(l, keys, &bytes);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode converts only when its result is turned into a QString, so the type must be
        // spelled out for hasError to see this line's errors.
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            return false;
        // A deciphered line never holds a line break: the writer enciphers single lines.
        if (text.contains(u'\r') || text.contains(u'\n'))
            return false;
        anyTag = anyTag || TagKind(text) != tkOther;
        plain.append(std::move(text));
    }
    // One tag line is enough, as lines like the notice hold none.
    if (!anyTag)
        return false;
    // The first write to the caller's list; the refusals above leave it as it was.
    lines = std::move(plain);
    return true;
}

namespace store {

qint32 variantToInt32(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        return v.toInt();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The bounds are exact in a double. They are tested before rounding, so 2147483647.4 is
        // refused; halves go to the even neighbour in the default rounding mode, 2.5 to 2.
        if (std::isfinite(d) && d >= std::numeric_limits<qint32>::min() &&
            d <= std::numeric_limits<qint32>::max())
            return qint32(std::nearbyint(d));
        throw EConvertError(QStringLiteral("Value %1 is out of the integer range").arg(v.toString()));
    }
    default:
        break;
    }
    // Text must be a whole number: "2.5" throws although the double 2.5 converts. An invalid
    // variant gives empty text and throws too.
    const QString text = TrimControl(v.toString());
    qint32 n = 0;
    if (!TextToInt32(text, &n))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

double variantToDouble(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    const QString text = TrimControl(v.toString());
    double d = 0;
    if (!TextToFloat(text, &d))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return d;
}

bool variantToBool(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble() != 0;
    default:
        break;
    }
    const QString text = TrimControl(v.toString());
    bool b = false;
    if (!TextToBool(text, &b))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return b;
}

QString variantToText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // A float is widened first, so 0.1f has the digits 0.100000001490116.
        return FormatFloat(v.toDouble());
    default:
        break;
    }
    return v.toString();
}

} // namespace store

} // namespace quillet
