#pragma once
// Pieces of the tagged settings file format: the reader's line tests and
// value parsing, the type words, the value texts the writer produces, and the
// line cipher of an enciphered save.

#include "inimanager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quillet {

enum TTagKind : std::uint8_t { tkOther, tkManager, tkSection, tkHeader, tkKey };

// The first line of every file written; it holds no tag text.
QString NoticeLine();

// Case-sensitive substring tests, in the reader's order: "<Key", "<Header",
// "<Section", "<Manager".
TTagKind TagKind(QStringView line);
// The value of the attribute aName ("None" when absent). See the reader notes
// in tagfile.cpp for the exact rules a hand-edited line is held to.
QString TagAttribute(QStringView line, QStringView aName);
TKeyType KeyTypeOf(QStringView word);
QString KeyTypeWord(TKeyType type);
bool IsSectionEnd(QStringView line); // "</Section"
bool IsHeaderEnd(QStringView line);  // "</Header"
bool IsKeyEnd(QStringView line);     // "</Key", capital K only

// The value of a single-value key line, converted to its type. Throws
// EConvertError when it does not convert.
QVariant ParseValue(QStringView line, TKeyType type);

// Removes leading and trailing characters of code 32 or below.
QString TrimControl(QStringView text);
// A float in general format, up to 15 significant digits, with the locale's
// decimal separator; and its inverse (false when the text is no number).
QString FormatFloat(double value);
bool TextToFloat(QStringView text, double *value);
bool TextToInt32(QStringView text, qint32 *value);
bool TextToBool(QStringView text, bool *value);

// Enciphers one line: its UTF-8 bytes XORed with a running 16-bit key,
// written as upper-case hexadecimal pairs. Constants come from the
// installation settings (Cipher/LineStartKey, LineMultiplier, LineIncrement).
QString EncryptLine(const QString &line);
// EncryptLine applied to every line, reading the constants once.
void EncryptLines(QStringList &lines);
// The inverse. A pair that is not hexadecimal gives the empty text; an odd
// last character is ignored.
QString DecryptLine(const QString &line);
// When every line is even-length upper-case hexadecimal and the lines decipher
// to valid UTF-8 holding tag text, replaces them by the deciphered lines and
// answers true; any other text is left exactly as it is.
bool DecryptLinesIfEnciphered(QStringList &lines);

} // namespace quillet
