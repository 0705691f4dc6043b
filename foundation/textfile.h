#pragma once
// Line-oriented text files as the program keeps them: Windows-1252 with CR LF
// unless the file carries a UTF-8 or UTF-16 byte-order mark. A text that
// Windows-1252 cannot hold is written as UTF-8 with a byte-order mark so that
// nothing is lost; every other file keeps the Windows-1252 layout.

#include "filesave.h"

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
// How the bytes of a file read when nothing marks their encoding.
// Ascii: no byte above 0x7F. Utf8: valid UTF-8 with multi-byte characters.
// Windows1252: not UTF-8 and not one valid multi-byte sequence in it.
// Mixed: valid multi-byte UTF-8 and bytes that are not UTF-8 side by side,
// as when a line typed in another editor lands in a UTF-8 file; neither
// reading is safe, the user has to choose. Marked: the file starts with a
// UTF-8 or UTF-16 byte-order mark, which decides.
enum class EncodingGuess { Marked, Ascii, Utf8, Windows1252, Mixed };
struct EncodingReport {
    EncodingGuess guess = EncodingGuess::Ascii;
    qsizetype firstInvalid = -1; // offset of the first byte that is not UTF-8, or -1
    int firstInvalidLine = 0;    // its line, 1-based (0 when there is none)
};
EncodingReport guessEncoding(QByteArrayView bytes);
// The 1-based line that holds the character at offset, lines ending at
// CR LF, LF or CR as splitLines counts them.
int lineAtOffset(QByteArrayView bytes, qsizetype offset);
int lineAtOffset(QStringView text, qsizetype offset);

// Splits at CR LF, LF or CR; a final line break does not start another line.
QStringList splitLines(const QString &text);

// Reads a file's lines. Throws EFOpenError when it cannot be opened.
QStringList readTextLines(const QString &fileName, TextEncoding *found = nullptr,
                          Utf8Detection detect = Utf8Detection::Off);
// Writes every line followed by CR LF through saveFileAtomically: a failed
// write (a full disk included) leaves the previous file whole and raises
// EFCreateError with the system's reason.
void writeTextLines(const QString &fileName, const QStringList &lines,
                    TextEncoding encoding = TextEncoding::Windows1252,
                    FileAccess access = FileAccess::Keep);
// The encoding a file already has, Windows1252 when it has none or is missing.
TextEncoding fileEncoding(const QString &fileName);

} // namespace quillet
