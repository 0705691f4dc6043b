#pragma once
// Line-oriented text files as the program keeps them: Windows-1252 with CR LF
// unless the file carries a UTF-8 or UTF-16 byte-order mark. A text that
// Windows-1252 cannot hold is written as UTF-8 with a byte-order mark so that
// nothing is lost; every other file keeps the Windows-1252 layout.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillet {

enum class TextEncoding { Windows1252, Utf8Bom, Utf16LE, Utf16BE, Utf8 };

// Without a byte-order mark a file is Windows-1252; files that come from
// elsewhere (scripts given to the command line) may also be told apart as
// UTF-8 without a mark when their bytes are valid UTF-8.
enum class Utf8Detection { Off, On };

// Windows-1252 conversions. Undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same code, as the platform codec does.
QString decodeWindows1252(QByteArrayView bytes);
bool canEncodeWindows1252(QStringView text);
QByteArray encodeWindows1252(QStringView text); // unmappable characters become '?'

// Decodes a whole file's bytes, honouring a byte-order mark.
QString decodeText(const QByteArray &bytes, TextEncoding *found = nullptr,
                   Utf8Detection detect = Utf8Detection::Off);
// Splits at CR LF, LF or CR; a final line break does not start another line.
QStringList splitLines(const QString &text);

// Reads a file's lines. Throws EFOpenError when it cannot be opened.
QStringList readTextLines(const QString &fileName, TextEncoding *found = nullptr,
                          Utf8Detection detect = Utf8Detection::Off);
// Writes every line followed by CR LF through a temporary file renamed over
// the old one, so a failed write leaves the previous file whole. Throws
// EFCreateError when the file cannot be written.
void writeTextLines(const QString &fileName, const QStringList &lines,
                    TextEncoding encoding = TextEncoding::Windows1252);
// The encoding a file already has, Windows1252 when it has none or is missing.
TextEncoding fileEncoding(const QString &fileName);

} // namespace quillet
