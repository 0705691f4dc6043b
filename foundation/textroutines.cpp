/*
 * Cuts delimited texts into fields, takes "name (detail)" texts apart and creates folder paths
 * level by level. The field functions build on each other: LastField drops one trailing delimiter
 * with FixTrailing, counts with FieldCount and fetches with GetField, so a change to how fields
 * are counted reaches all of them. Failure is answered through return values, and apart from
 * ForceFolders, which touches the file system, results depend on the arguments alone.
 */
#include "textroutines.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace quillet {

namespace {

bool isDelimiter(QChar c, const QString &delimiter)
{
    return delimiter.size() == 1 && c == delimiter.front();
}

bool holdsDelimiter(const QString &text, const QString &delimiter)
{
    return delimiter.size() == 1 && text.contains(delimiter.front());
}

// Blanks and control characters, as the trimming of the original routines
// understands them (not Unicode white space: a no-break space stays).
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrControl(text[first]))
        ++first;
    while (last > first && isBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

} // namespace

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Letters outside a to z are compared as they are, so "é" and "É" differ whatever the locale.
bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

qint32 FieldCount(const QString &text, const QString &delimiter)
{
    if (text.isEmpty())
        return 0;
    qint32 count = 1;
    if (delimiter.size() == 1)
        count += qint32(text.count(delimiter.front()));
    return count;
}

QString GetField(const QString &text, int index, const QString &delimiter)
{
    if (!holdsDelimiter(text, delimiter))
        return index == 1 ? text : NoneText();
    // Without this test an index past the last field would run through the loop and come back as
    // an empty text, which means an empty last field.
    if (FieldCount(text, delimiter) < index)
        return NoneText();

    int field = 1;
    bool collecting = index == 1;
    QString collected;
    for (QChar c : text) {
        if (isDelimiter(c, delimiter)) {
            if (collecting)
                return collected.isEmpty() ? NoneText() : collected;
            ++field;
            collecting = field == index;
        } else if (collecting) {
            collected += c;
        }
    }
    // The text ended inside the field (or index <= 0): whatever was collected.
    return collected;
}

// "a;b;" becomes "a;b" and gives "b", but "a;b;;" keeps one delimiter and gives the empty text.
// For an empty text the count is 0, and GetField answers "None" for that index.
QString LastField(const QString &text, const QString &delimiter)
{
    const QString t = FixTrailing(text, delimiter, false);
    return GetField(t, FieldCount(t, delimiter), delimiter);
}

QString FixTrailing(const QString &text, const QString &delimiter, bool add)
{
    if (text.isEmpty())
        return text;
    const bool endsWithDelimiter = isDelimiter(text.back(), delimiter);
    if (add)
        return endsWithDelimiter ? text : text + delimiter;
    return endsWithDelimiter ? text.chopped(1) : text;
}

QString TextBeforeParen(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return NoneText();
    return trimBlanks(text.left(open));
}

QString ParenText(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return QStringLiteral("No IP");
    const qsizetype close = text.indexOf(u')');
    // Covers a missing ")" (close is -1) as well as one that stands before the "(", as in
    // "a)b(c)"; both give an empty text.
    if (close <= open)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

bool ForceFolders(const QString &path, const QString &delimiter)
{
    if (delimiter.size() != 1 || path.isEmpty())
        return false;

    QString prefix;
    QString rest;
    if (path.startsWith(delimiter)) {
        rest = path;
    } else {
        const qsizetype colon = path.indexOf(u':');
        // A colon in first place or without a delimiter right after it is refused, so "C:A"
        // creates nothing.
        if (colon <= 0 || !path.mid(colon + 1).startsWith(delimiter))
            return false;
        prefix = path.left(colon + 1);
        rest = path.mid(colon + 1);
    }

    QStringList levels;
    for (const QString &element : rest.split(delimiter.front())) {
        if (!element.isEmpty())
            levels.append(element);
    }
    if (levels.isEmpty())
        return false;

    // For "C:/A//B" with "/" the loop visits "C:/A" and then "C:/A/B". A plain file in the way is
    // not a folder, so mkdir fails and the answer is false; levels created before that stay.
    QString folder = prefix;
    for (const QString &element : levels) {
        folder += delimiter + element;
        if (QFileInfo(folder).isDir())
            continue;
        // The level above exists by now: create exactly one level.
        if (!QDir().mkdir(folder))
            return false;
    }
    return true;
}

} // namespace quillet
