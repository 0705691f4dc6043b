/*
 * Converts between raw bytes and lines of text in Windows-1252, UTF-8 and UTF-16, and judges which
 * encoding unmarked bytes are in. Reading goes from the file through decodeText, where a
 * byte-order mark decides before anything else, to splitLines; writing joins the lines, encodes
 * them and hands the bytes to saveFileAtomically. guessEncoding stands beside that path and only
 * reports what the bytes look like. No state is kept between calls, so a caller that wants to
 * preserve a file's encoding has to pass the one found on reading back to writeTextLines.
 */
#include "textfile.h"

#include "exceptions.h"
#include "filesave.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace quillet {

namespace {

// 0x80..0x9F of Windows-1252; the five undefined codes keep their C1 value.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the byte value, or -1 when there is none; 0 is a real result, so callers test for a
// negative value. U+0080 to U+009F are not passed straight through, because most of those bytes
// stand for other characters: U+2019 is at index 18 of the table and gives 0x92, while U+0080 is
// not in the table and gives -1.
int toWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t(b));
    }
    return out;
}

bool canEncodeWindows1252(QStringView text)
{
    for (QChar c : text)
        if (toWindows1252(c.unicode()) < 0)
            return false;
    return true;
}

QByteArray encodeWindows1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit is converted by itself, so a character stored as a surrogate pair
        // becomes two question marks.
        const int v = toWindows1252(text[i].unicode());
        out[i] = v < 0 ? '?' : char(v);
    }
    return out;
}

QString decodeText(const QByteArray &bytes, TextEncoding *found, Utf8Detection detect)
{
    TextEncoding enc = TextEncoding::Windows1252;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        enc = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        enc = TextEncoding::Utf16LE;
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        enc = TextEncoding::Utf16BE;
        QStringDecoder dec(QStringConverter::Utf16BE);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else {
        if (detect == Utf8Detection::On) {
            // Valid UTF-8 with at least one multi-byte sequence; Windows-1252
            // text with accents almost never is.
            const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            // Stateless makes a sequence cut off at the end of the bytes count as an error instead
            // of being held back for a next call. Pure ASCII goes on to the Windows-1252 branch,
            // which yields the same text but reports Windows1252.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            QString decoded = utf8(bytes);
            if (!ascii && !utf8.hasError()) {
                if (found)
                    *found = TextEncoding::Utf8;
                return decoded;
            }
        }
        text = decodeWindows1252(bytes);
    }
    if (found)
        *found = enc;
    return text;
}

namespace {

// Length of the valid UTF-8 sequence at p (shortest form, no surrogates,
// at most U+10FFFF), or 0 when the bytes there are not one.
int utf8SequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char b = p[0];
    int len;
    // Some lead bytes narrow the range of the second byte only: E0 80 and F0 80 would be overlong
    // forms, ED A0 a surrogate and F4 90 a value beyond U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // The length test has to come first, as it keeps p[1] and the loop below from reading past the
    // end.
    if (left < len || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return len;
}

template <typename View>
int lineAt(View text, qsizetype offset)
{
    int line = 1;
    const qsizetype end = std::min(offset, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const auto c = text[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

} // namespace

EncodingReport guessEncoding(QByteArrayView bytes)
{
    EncodingReport r;
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        r.guess = EncodingGuess::Marked;
        return r;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    bool multiByte = false;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int len = utf8SequenceLength(p + i, n - i);
        if (len > 0) {
            multiByte = true;
            if (r.firstInvalid >= 0)
                break;
            i += len;
            continue;
        }
        if (r.firstInvalid < 0)
            r.firstInvalid = i;
        // One valid sequence is enough to call it mixed; nothing more to learn.
        if (multiByte)
            break;
        ++i;
    }
    if (r.firstInvalid < 0)
        r.guess = multiByte ? EncodingGuess::Utf8 : EncodingGuess::Ascii;
    else
        r.guess = multiByte ? EncodingGuess::Mixed : EncodingGuess::Windows1252;
    if (r.firstInvalid >= 0)
        r.firstInvalidLine = lineAt(bytes, r.firstInvalid);
    return r;
}

int lineAtOffset(QByteArrayView bytes, qsizetype offset) { return lineAt(bytes, offset); }
int lineAtOffset(QStringView text, qsizetype offset) { return lineAt(text, offset); }

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList readTextLines(const QString &fileName, TextEncoding *found, Utf8Detection detect)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    return splitLines(decodeText(f.readAll(), found, detect));
}

TextEncoding fileEncoding(const QString &fileName)
{
    QFile f(fileName);
    TextEncoding enc = TextEncoding::Windows1252;
    // Three bytes cover the longest mark. Detection stays off, so UTF-8 without a mark is answered
    // as Windows1252.
    if (f.open(QIODevice::ReadOnly))
        decodeText(f.read(3), &enc);
    return enc;
}

void writeTextLines(const QString &fileName, const QStringList &lines, TextEncoding encoding,
                    FileAccess access)
{
    QString text;
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    text.reserve(total);
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    // A single character outside Windows-1252, such as U+03A9, switches the whole file; a Unicode
    // encoding asked for by the caller is kept.
    if (encoding == TextEncoding::Windows1252 && !canEncodeWindows1252(text))
        encoding = TextEncoding::Utf8Bom;

    QByteArray bytes;
    switch (encoding) {
    case TextEncoding::Windows1252:
        bytes = encodeWindows1252(text);
        break;
    case TextEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    case TextEncoding::Utf8:
        bytes = text.toUtf8();
        break;
    case TextEncoding::Utf16LE: {
        // The encoder adds no byte-order mark by default, so it is put in front by hand; without
        // it decodeText would read the file back as Windows-1252.
        QStringEncoder enc(QStringConverter::Utf16LE);
        bytes = "\xFF\xFE" + QByteArray(enc(text));
        break;
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        bytes = "\xFE\xFF" + QByteArray(enc(text));
        break;
    }
    }

    saveFileAtomically(fileName, bytes, access);
}

} // namespace quillet
