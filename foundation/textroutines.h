#pragma once
// Text routines shared by the whole program: fields split by a one-character
// delimiter, trailing delimiters, "name (detail)" texts and folder paths.
// "None" is the answer where nothing was found; callers compare with it.
// A delimiter text whose length is not 1 never matches a character.

#include <QString>
#include <QtGlobal>

namespace quillet {

inline const QString &NoneText()
{
    static const QString none = QStringLiteral("None");
    return none;
}

// The value of a hexadecimal digit (either letter case), or -1.
int HexDigitValue(QChar c);

// Equal when the ASCII letters a to z are upper-cased (other letters exact).
bool SameTextAscii(QStringView a, QStringView b);

// 0 for an empty text, else 1 + the number of delimiters ("a;b;" has 3).
qint32 FieldCount(const QString &text, const QString &delimiter);
// The field at a 1-based index, or "None". An empty field between two
// delimiters is "None"; an empty last field is the empty text.
QString GetField(const QString &text, int index, const QString &delimiter);
// The last field after dropping one trailing delimiter; "None" for "".
QString LastField(const QString &text, const QString &delimiter);
// Adds the delimiter at the end (add) or removes one trailing delimiter.
QString FixTrailing(const QString &text, const QString &delimiter, bool add);
// The trimmed text before the first "(", or "None".
QString TextBeforeParen(const QString &text);
// The text between the first "(" and the first ")", untrimmed, or "No IP"
// when there is no "(".
QString ParenText(const QString &text);

// Creates every missing level of a folder path, one level at a time, and
// answers whether every level exists. Two forms are understood:
//   drive form  "C:" + delimiter + "A" + delimiter + "B"  (the drive itself is
//               never created; on this platform "C:" is a folder relative to
//               the current folder)
//   POSIX form  delimiter + "a" + delimiter + "b" (an absolute path)
// Empty elements (a trailing delimiter, two delimiters in a row) are skipped.
// Any other path (relative, no elements) answers false and creates nothing.
bool ForceFolders(const QString &path, const QString &delimiter);

} // namespace quillet
