/*
 * Colours the tagged settings text and works out its fold levels in one pass, line by line.
 * QScintilla calls styleText with a byte range; it cuts each line into runs, asks isTagWord which
 * words to highlight, and lets blockChange say whether the line opens or closes a block. The
 * nesting depth after a line is kept in the editor as that line's state, so a later call can begin
 * in mid-document from the line above.
 */
#include "taggedlexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace quillet {

namespace {

using Sci = QsciScintillaBase;

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only text is lowered, so what must be given in lower case.
bool containsNoCase(QByteArrayView text, QByteArrayView what)
{
    if (what.size() > text.size())
        return false;
    for (qsizetype i = 0; i + what.size() <= text.size(); ++i) {
        qsizetype j = 0;
        while (j < what.size() && lowerAscii(text[i + j]) == what[j])
            ++j;
        if (j == what.size())
            return true;
    }
    return false;
}

// Bytes from 0x80 up count as word bytes, so a letter that UTF-8 stores in several bytes is not
// split between two runs.
bool isWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
        || u >= 0x80;
}

} // namespace

TaggedSettingsLexer::TaggedSettingsLexer(QObject *parent) : QsciLexerCustom(parent) {}

// QScintilla skips styles with an empty description, so a new style needs a case here before its
// colour and font take effect.
QString TaggedSettingsLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case TagWord:
        return QStringLiteral("Tag word");
    case Quoted:
        return QStringLiteral("Quoted text");
    case Symbol:
        return QStringLiteral("Symbol");
    }
    return QString();
}

QColor TaggedSettingsLexer::defaultColor(int style) const
{
    switch (style) {
    case TagWord:
        return QColor(0, 0, 160);
    case Quoted:
        return QColor(160, 0, 0);
    case Symbol:
        return QColor(0, 128, 128);
    }
    return QColor(0, 0, 0);
}

QFont TaggedSettingsLexer::defaultFont(int style) const
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setBold(style == TagWord);
    return font;
}

bool TaggedSettingsLexer::isTagWord(QByteArrayView word)
{
    static const char *const words[] = {"desc", "header", "key", "manager", "nome", "section", "tipo"};
    for (const char *w : words) {
        const QByteArrayView candidate(w);
        if (candidate.size() != word.size())
            continue;
        qsizetype i = 0;
        while (i < word.size() && lowerAscii(word[i]) == candidate[i])
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

int TaggedSettingsLexer::blockChange(QByteArrayView line)
{
    // The patterns stop before ">" so that attributes may follow the tag name. The slash keeps
    // "</key" from counting as an opening too.
    const bool opens = containsNoCase(line, "<section") || containsNoCase(line, "<header")
        || containsNoCase(line, "<key");
    const bool closes = containsNoCase(line, "</section") || containsNoCase(line, "</header")
        || containsNoCase(line, "</key");
    return int(opens) - int(closes);
}

void TaggedSettingsLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    // Whole lines from the start of the first one, so the depth carried in the
    // previous line's state is all that is needed.
    const long firstLine = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, long(start));
    const long lastLine = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, long(end));
    const long length = ed->SendScintilla(Sci::SCI_GETLENGTH);
    const long from = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, firstLine);
    int depth = firstLine > 0 ? int(ed->SendScintilla(Sci::SCI_GETLINESTATE, firstLine - 1)) : 0;

    const long lineCount = ed->SendScintilla(Sci::SCI_GETLINECOUNT);
    startStyling(int(from));
    for (long line = firstLine; line < lineCount; ++line) {
        const long lineStart = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        long lineEnd = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line + 1);
        if (lineEnd < lineStart || line + 1 >= lineCount)
            lineEnd = length;
        // One byte more than the line, for the terminating zero SCI_GETTEXTRANGE writes; truncate
        // drops it again.
        QByteArray bytes(int(lineEnd - lineStart) + 1, '\0');
        if (lineEnd > lineStart)
            ed->SendScintilla(Sci::SCI_GETTEXTRANGE, lineStart, lineEnd, bytes.data());
        bytes.truncate(int(lineEnd - lineStart));

        const qsizetype n = bytes.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = bytes[i];
            qsizetype j = i + 1;
            int style = Default;
            if (c == '"') {
                // A quoted text ends with the line even without its closing quote, so no style has
                // to carry over into the next line.
                while (j < n && bytes[j] != '"' && bytes[j] != '\n' && bytes[j] != '\r')
                    ++j;
                if (j < n && bytes[j] == '"')
                    ++j;
                style = Quoted;
            } else if (isWordByte(c)) {
                while (j < n && isWordByte(bytes[j]))
                    ++j;
                style = isTagWord(QByteArrayView(bytes).sliced(i, j - i)) ? TagWord : Default;
            } else if (c == '<' || c == '>' || c == '/' || c == '=') {
                style = Symbol;
            } else {
                while (j < n && !isWordByte(bytes[j]) && bytes[j] != '"' && bytes[j] != '<'
                       && bytes[j] != '>' && bytes[j] != '/' && bytes[j] != '=')
                    ++j;
            }
            // Styling continues where the last run ended, so the runs must leave no gap; j is at
            // least i + 1, so the loop moves on.
            setStyling(int(j - i), style);
            i = j;
        }

        const int change = blockChange(bytes);
        // The line gets the depth before its own change, so a closing line still folds with its
        // block. From depth 0, an opening line gets the base level plus the header flag, and the
        // lines after it base + 1, up to and including the closing one.
        int level = Sci::SC_FOLDLEVELBASE + depth;
        if (change > 0)
            level |= Sci::SC_FOLDLEVELHEADERFLAG;
        // A closing tag with no open block leaves the depth at 0.
        depth = qMax(0, depth + change);
        const bool levelSame = ed->SendScintilla(Sci::SCI_GETFOLDLEVEL, line) == level;
        if (!levelSame)
            ed->SendScintilla(Sci::SCI_SETFOLDLEVEL, line, long(level));
        // Compared before the new depth is stored, or the two would match every time.
        const bool depthSame = ed->SendScintilla(Sci::SCI_GETLINESTATE, line) == depth;
        ed->SendScintilla(Sci::SCI_SETLINESTATE, line, long(depth));
        // Past the requested range, go on only while an edit still shifts the
        // depth of later lines, so their fold levels never go stale.
        if (line >= lastLine && levelSame && depthSame)
            break;
    }
}

} // namespace quillet
