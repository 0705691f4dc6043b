// Arbitrary bytes as an enciphered line: deciphering never fails otherwise
// than with an empty text, and any text enciphers and deciphers back to itself.

#include "tagfile.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // As hexadecimal text, the way the reader sees a line of the file.
    const QString asLine = QString::fromLatin1(bytes);
    const QString plain = DecryptLine(asLine);
    QStringList lines{asLine, asLine.toUpper()};
    DecryptLinesIfEnciphered(lines);

    // As a line of text to encipher: the round trip must be exact.
    const QString text = QString::fromUtf8(bytes);
    const QString hex = EncryptLine(text);
    if (hex.size() != text.toUtf8().size() * 2 || DecryptLine(hex) != text)
        __builtin_trap();
    (void)plain;
    return 0;
}
