#include "cipher.h"

#include "exceptions.h"
#include "installsettings.h"

#include "textroutines.h"

#include <QRandomGenerator>

namespace quillet {

namespace {

// The value of the two digits at pos; a missing or non-hexadecimal digit is a
// conversion error.
int hexPair(const QString &text, qsizetype pos)
{
    const QStringView pair = QStringView(text).mid(pos, 2);
    int value = 0;
    bool ok = pair.size() == 2;
    for (QChar c : pair) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            ok = false;
            break;
        }
        value = value * 16 + d;
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal value").arg(pair.toString()));
    return value;
}

void appendHex(QString &out, int value)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QChar(digits[(value >> 4) & 0xF]);
    out += QChar(digits[value & 0xF]);
}

// Key characters are one byte each so that every enciphered value fits in
// two digits.
void checkKey(const QString &key)
{
    if (key.isEmpty())
        throw EArgumentException(QStringLiteral("The cipher key is empty"));
    for (QChar c : key)
        if (c.unicode() > 0xFF)
            throw EArgumentException(QStringLiteral("The cipher key holds a character above 255"));
}

QString modeOf(const QString &mode)
{
    QString m = mode;
    for (QChar &c : m)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return m;
}

} // namespace

namespace cipher {

QString encipher(const QString &text, const QString &key, int offset)
{
    if (text.isEmpty())
        return QString();
    checkKey(key);
    QString out;
    out.reserve(2 + 2 * text.size());
    appendHex(out, offset & 0xFF);
    qsizetype p = 0;
    for (QChar c : text) {
        int v = int((uint(c.unicode()) + uint(offset)) % 255u);
        p = p >= key.size() ? 1 : p + 1;
        v ^= key[p - 1].unicode();
        appendHex(out, v);
        offset = v;
    }
    return out;
}

QString decipher(const QString &text, const QString &key)
{
    if (text.isEmpty())
        return QString();
    checkKey(key);
    int offset = hexPair(text, 0);
    QString out;
    out.reserve(text.size() / 2);
    const qsizetype length = text.size();
    // A text of three characters is the start offset and a lone digit: the
    // lone digit is ignored like any other trailing odd digit.
    if (length == 3)
        return out;
    qsizetype q = 2; // 0-based position of the pair
    qsizetype p = 0;
    do {
        const int c = hexPair(text, q);
        p = p >= key.size() ? 1 : p + 1;
        const int d = c ^ key[p - 1].unicode();
        const int code = offset < d ? d - offset : d + 255 - offset;
        out += QChar(char16_t(code));
        offset = c;
        q += 2;
    } while (q + 1 < length); // 1-based: until q is no longer smaller than the length
    return out;
}

} // namespace cipher

QString CipherText(const QString &mode, const QString &text, const QString &extraKey)
{
    const QString m = modeOf(mode);
    if (text.isEmpty() || (m != QLatin1String("C") && m != QLatin1String("D")))
        return QString();
    const QString key = InstallSettings::cipherBaseKey() + extraKey;
    if (m == QLatin1String("C"))
        return cipher::encipher(text, key, int(QRandomGenerator::global()->bounded(256)));
    return cipher::decipher(text, key);
}

} // namespace quillet
