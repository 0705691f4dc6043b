/*
 * Cuts an SQL script into statements and describes each one: position, kind, client command,
 * leading keywords and traits such as parameters. Every splitting constructor runs the whole
 * split, which skips blanks and comments, scans to the terminator in force and classifies the
 * text; a SET TERM changes the terminator for what follows. The first error ends the split, and
 * the statements found before it are kept. The same low-level skipping of quotes and comments also
 * serves a tokenizer, on which shapeOf builds to separate the literals of a plain INSERT from its
 * fixed text. Offsets count QChars from the start of the text, and ranges exclude their end.
 */
#include "scriptsplitter.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace quillet::db {

namespace {

bool isWordChar(QChar c)
{
    // ASCII is decided by hand, with _ and $ as part of a word, so a name like RDB$DATABASE stays
    // whole. Beyond ASCII, Unicode letters and digits count too.
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'$';
    return c.isLetterOrNumber();
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool sameWord(QStringView word, QLatin1StringView keyword)
{
    // Comparing the sizes first turns most words away without a case-insensitive comparison.
    return word.size() == keyword.size() && word.compare(keyword, Qt::CaseInsensitive) == 0;
}

QChar closingDelimiter(QChar open)
{
    // The four bracket kinds close with their partner; another delimiter closes with itself, as in
    // q'!text!'.
    switch (open.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return open;
    }
}

// Skips a '…' string or "…" identifier starting at pos (the opening quote),
// where a doubled quote stands for one. False when it never closes.
bool skipQuoted(const QString &s, qsizetype &pos)
{
    // pos is written only on success, so after a failure it still marks the opening quote, which
    // the callers report. In 'a''b' the quote found at 2 has another at 3, so the search resumes
    // at 4, finds the one at 5 and leaves pos at 6.
    const QChar quote = s[pos];
    qsizetype p = pos + 1;
    const qsizetype n = s.size();
    while (true) {
        p = s.indexOf(quote, p);
        if (p < 0)
            return false;
        if (p + 1 < n && s[p + 1] == quote) {
            p += 2;
            continue;
        }
        pos = p + 1;
        return true;
    }
}

// Skips q'<delim>…<closing>' starting at pos (the q).
bool skipQString(const QString &s, qsizetype &pos)
{
    // There must be a delimiter after the q and its quote before it can be read.
    if (pos + 2 >= s.size())
        return false;
    const QChar close = closingDelimiter(s[pos + 2]);
    qsizetype p = pos + 3;
    while (true) {
        p = s.indexOf(close, p);
        if (p < 0 || p + 1 >= s.size())
            return false;
        // The closing delimiter counts only with a quote right behind it. In q'[a]b]' the ] at 4
        // is followed by b and passed over; the one at 6 is followed by the quote at 7, so pos
        // becomes 8.
        if (s[p + 1] == u'\'') {
            pos = p + 2;
            return true;
        }
        ++p;
    }
}

bool startsQString(const QString &s, qsizetype pos)
{
    // The q must not continue a word: in freq'x' it belongs to the name, and the quote opens an
    // ordinary string.
    const QChar c = s[pos];
    return (c == u'q' || c == u'Q') && pos + 1 < s.size() && s[pos + 1] == u'\''
        && (pos == 0 || !isWordChar(s[pos - 1]));
}

enum class CommentScan { None, Closed, Unclosed };

// Skips one -- or /* comment starting at pos; an unclosed /* leaves pos.
CommentScan skipComment(const QString &s, qsizetype &pos)
{
    const qsizetype n = s.size();
    if (pos + 1 >= n)
        return CommentScan::None;
    if (s[pos] == u'-' && s[pos + 1] == u'-') {
        // The line break is taken along with the comment. One that runs to the end of the text
        // without a line break still counts as closed.
        const qsizetype eol = s.indexOf(u'\n', pos);
        pos = eol < 0 ? n : eol + 1;
        return CommentScan::Closed;
    }
    if (s[pos] == u'/' && s[pos + 1] == u'*') {
        const qsizetype close = s.indexOf(QLatin1String("*/"), pos + 2);
        if (close < 0)
            return CommentScan::Unclosed;
        pos = close + 2;
        return CommentScan::Closed;
    }
    return CommentScan::None;
}

// Skips blanks and comments. False (with the comment's start) for a /* that
// never closes.
bool skipBlanksAndComments(const QString &s, qsizetype &pos, qsizetype *commentStart)
{
    const qsizetype n = s.size();
    while (pos < n) {
        if (isBlank(s[pos])) {
            ++pos;
            continue;
        }
        switch (skipComment(s, pos)) {
        case CommentScan::Closed:
            // Goes on with the while loop, not the switch, so any mix of blanks and comments is
            // consumed in one call.
            continue;
        case CommentScan::Unclosed:
            *commentStart = pos;
            return false;
        case CommentScan::None:
            return true;
        }
    }
    return true;
}

// The significant tokens at the start of a statement: words, quoted texts and
// single characters, comments skipped. Stops after `limit` tokens.
QStringList leadingTokens(const QString &s, int limit)
{
    QStringList tokens;
    qsizetype pos = 0;
    const qsizetype n = s.size();
    while (tokens.size() < limit) {
        // An open comment simply ends the list here; the tokens before it are still returned.
        qsizetype ignored;
        if (!skipBlanksAndComments(s, pos, &ignored) || pos >= n)
            break;
        const qsizetype start = pos;
        const QChar c = s[pos];
        if (isWordChar(c)) {
            while (pos < n && isWordChar(s[pos]))
                ++pos;
        } else if (c == u'\'' || c == u'"') {
            if (!skipQuoted(s, pos))
                pos = n;
        } else {
            ++pos;
        }
        tokens << s.mid(start, pos - start);
    }
    return tokens;
}

bool isPsqlHead(const QList<QStringView> &head)
{
    // The scan calls this again after each word it collects, so a head that is still too short
    // must answer false rather than guess.
    if (head.isEmpty())
        return false;
    const QStringView first = head[0];
    if (sameWord(first, QLatin1StringView("EXECUTE")))
        return head.size() > 1 && sameWord(head[1], QLatin1StringView("BLOCK"));
    // Index of the word naming the object: 1 in CREATE TRIGGER, 3 in CREATE OR ALTER TRIGGER. The
    // latter is why the scan collects up to four words.
    qsizetype kind = 1;
    if (sameWord(first, QLatin1StringView("CREATE"))) {
        if (head.size() > 2 && sameWord(head[1], QLatin1StringView("OR"))
            && sameWord(head[2], QLatin1StringView("ALTER")))
            kind = 3;
    } else if (!sameWord(first, QLatin1StringView("ALTER"))
               && !sameWord(first, QLatin1StringView("RECREATE"))) {
        return false;
    }
    if (head.size() <= kind)
        return false;
    const QStringView k = head[kind];
    // A package header holds declarations ended by ';' inside BEGIN … END too.
    return sameWord(k, QLatin1StringView("PROCEDURE")) || sameWord(k, QLatin1StringView("FUNCTION"))
        || sameWord(k, QLatin1StringView("TRIGGER")) || sameWord(k, QLatin1StringView("PACKAGE"));
}

// Block structure of a PSQL statement, enough to tell a ';' inside the body
// from the one that ends the statement.
struct PsqlBlocks {
    std::vector<bool> stack; // true for BEGIN, false for CASE
    int openRoutines = 0;    // AS seen outside any block, body not yet closed

    // Between AS and the first BEGIN the stack is empty, and only openRoutines keeps the ';' of
    // the declarations from ending the statement.
    bool inside() const { return !stack.empty() || openRoutines > 0; }

    void word(QStringView w, int parens)
    {
        if (sameWord(w, QLatin1StringView("BEGIN"))) {
            stack.push_back(true);
        } else if (sameWord(w, QLatin1StringView("CASE"))) {
            stack.push_back(false);
        } else if (sameWord(w, QLatin1StringView("END"))) {
            // An END with no open block is ignored, so the stack is never popped while empty.
            if (stack.empty())
                return;
            // With a sub-routine, the outer AS makes openRoutines 1 and the inner AS 2; the inner
            // BEGIN … END brings it back to 1 and the main one to 0. The next ';' then ends the
            // statement. An END that closes a CASE leaves the count alone.
            const bool wasBegin = stack.back();
            stack.pop_back();
            // The outermost BEGIN … END of a routine (the statement's own, or a
            // sub-routine declared before the main body) closes that routine.
            if (wasBegin && stack.empty() && openRoutines > 0)
                --openRoutines;
        } else if (sameWord(w, QLatin1StringView("AS"))) {
            // AS at the top level opens a routine body: declarations, then
            // BEGIN … END. Inside parentheses it is a CAST or an alias.
            if (stack.empty() && parens == 0)
                ++openRoutines;
        }
    }
};

} // namespace

QList<ScriptToken> tokenize(const QString &s, qsizetype from, qsizetype to)
{
    QList<ScriptToken> tokens;
    // Both bounds are clamped to the text, so an empty or reversed range yields no tokens.
    to = qMin(to, s.size());
    qsizetype pos = qMax<qsizetype>(0, from);
    // Statements run to a few characters a token; a long text grows as usual.
    tokens.reserve(qMin<qsizetype>(qMax<qsizetype>(0, (to - pos) / 3), 256));
    while (pos < to) {
        const QChar c = s[pos];
        if (isBlank(c)) {
            ++pos;
            continue;
        }
        ScriptToken t;
        t.begin = pos;
        bool closed = true;
        if (c == u'\'' || c == u'"') {
            t.kind = c == u'"' ? TokenKind::QuotedIdentifier : TokenKind::String;
            // The skip functions look through the whole text, not just up to the end of the range.
            // A string may therefore close beyond it, which the check on pos after the branches
            // catches.
            closed = skipQuoted(s, pos);
        } else if (startsQString(s, pos)) {
            t.kind = TokenKind::String;
            closed = skipQString(s, pos);
        } else if (const CommentScan comment = skipComment(s, pos); comment != CommentScan::None) {
            t.kind = TokenKind::Comment;
            closed = comment == CommentScan::Closed;
        } else if (isWordChar(c)) {
            // Digits are word characters, so a number comes out as a Word too, and 12.5 as three
            // tokens.
            t.kind = TokenKind::Word;
            while (pos < to && isWordChar(s[pos]))
                ++pos;
        } else {
            ++pos;
        }
        // A token that does not close before `to` runs to it.
        if (!closed || pos > to) {
            // A failed skip leaves pos at the token's start; moving it to the end of the range is
            // also what makes the loop finish.
            t.unterminated = true;
            pos = to;
        }
        t.end = pos;
        tokens.append(t);
    }
    return tokens;
}

StatementSplitter::StatementSplitter(const QString &text) : m_text(text)
{
    split();
}

// Joined with line feeds, so line numbers in the result match the list's positions plus one, as
// long as no entry holds a line break itself.
StatementSplitter::StatementSplitter(const QStringList &lines)
    : m_text(lines.join(u'\n'))
{
    split();
}

// Splits from an offset, with the terminator that is in force there. The offset must lie between
// tokens: starting inside a string or comment would read its rest as SQL. A negative stopAfter
// reads to the end of the text.
StatementSplitter::StatementSplitter(const QString &text, qsizetype from, const QString &terminator,
                                     qsizetype stopAfter)
    : m_text(text), m_from(qBound<qsizetype>(0, from, text.size())), m_stopAfter(stopAfter),
      m_terminator(terminator)
{
    split();
}

namespace {

bool isWord(QStringView word, const char *keyword)
{
    return sameWord(word, QLatin1StringView(keyword));
}

StatementKind kindOf(const QStringList &k, ClientCommand command)
{
    // The comparisons below are case-sensitive and rely on the scan having stored the keywords in
    // upper case. A recognised client command wins over anything the words say.
    if (command != ClientCommand::None)
        return StatementKind::ClientCommand;
    if (k.isEmpty())
        return StatementKind::Other;
    const QString &first = k[0];
    const QString second = k.size() > 1 ? k[1] : QString();
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH"))
        return StatementKind::Select;
    if (first == QLatin1String("INSERT"))
        return StatementKind::Insert;
    if (first == QLatin1String("UPDATE"))
        return StatementKind::Update;
    if (first == QLatin1String("DELETE"))
        return StatementKind::Delete;
    if (first == QLatin1String("MERGE"))
        return StatementKind::Merge;
    if (first == QLatin1String("EXECUTE")) {
        if (second == QLatin1String("BLOCK"))
            return StatementKind::ExecuteBlock;
        if (second == QLatin1String("PROCEDURE"))
            return StatementKind::ExecuteProcedure;
        return StatementKind::Other;
    }
    // Must come before the DDL list, whose CREATE would otherwise claim these two as well.
    if (first == QLatin1String("CREATE")
        && (second == QLatin1String("DATABASE") || second == QLatin1String("SCHEMA")))
        return StatementKind::CreateDatabase;
    static const QStringList ddl{
        QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
        QStringLiteral("RECREATE"), QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
        QStringLiteral("GRANT"), QStringLiteral("REVOKE")};
    if (ddl.contains(first))
        return StatementKind::Ddl;
    if (first == QLatin1String("SET")
        && (second == QLatin1String("GENERATOR") || second == QLatin1String("STATISTICS")))
        return StatementKind::Ddl;
    return StatementKind::Other;
}

// How the scan of one statement ended.
enum class ScanEnd { Terminator, EndOfText, Error };

// Scans one statement from pos (its first token) to its terminator, tagging
// it on the way. At the end pos is past the terminator (or at the end of the
// text) and textEnd where the statement's text ends.
struct StatementScan {
    // This and the next member are references, so the text and the function must outlive the scan.
    const QString &s;
    const std::function<bool(qsizetype)> &terminatorAt;
    bool plainSemicolon;
    // The terminator's first character in both cases, when it is ASCII:
    // no other character can start it (nul: ask terminatorAt every time).
    QChar firstUpper, firstLower;

    bool atTerminator(qsizetype pos) const
    {
        // Spares the call through std::function at nearly every character. With the terminator GO,
        // for instance, only G and g go on to the full test.
        const QChar c = s[pos];
        if (!firstUpper.isNull() && c != firstUpper && c != firstLower)
            return false;
        return terminatorAt(pos);
    }

    // Set on an error.
    qsizetype errorAt = 0;
    QString errorMessage; // with a %1 for the line
    // A ';' outside any PSQL block, while the terminator is another one.
    bool semicolonOutsideBlock = false;

    ScanEnd scan(qsizetype &pos, qsizetype &textEnd, ScriptStatement &st)
    {
        const qsizetype n = s.size();
        QList<QStringView> words; // the first few, to recognise a PSQL statement
        bool psql = false;
        PsqlBlocks blocks;
        int parens = 0;
        while (pos < n) {
            // Asked before the character is looked at in any other way, while strings, comments
            // and words are skipped whole below, so a terminator inside them is not seen.
            if (atTerminator(pos)) {
                // Only a plain ';' can be part of a PSQL body. With another terminator in force,
                // its first appearance outside quotes and comments ends the statement, whatever
                // blocks are open.
                if (!(psql && plainSemicolon && blocks.inside())) {
                    textEnd = pos;
                    return ScanEnd::Terminator;
                }
                pos += 1; // the ';' inside a PSQL body
                continue;
            }
            const QChar c = s[pos];
            if (c == u'\'' || c == u'"') {
                const qsizetype start = pos;
                if (!skipQuoted(s, pos)) {
                    errorAt = start;
                    errorMessage = c == u'\'' ? QStringLiteral("Unterminated string starting at line %1.")
                                              : QStringLiteral("Unterminated quoted identifier "
                                                               "starting at line %1.");
                    return ScanEnd::Error;
                }
            } else if (startsQString(s, pos)) {
                const qsizetype start = pos;
                // Noted before the skip, so it is set even if the string never closes.
                st.hasQString = true;
                if (!skipQString(s, pos)) {
                    errorAt = start;
                    errorMessage = QStringLiteral("Unterminated string starting at line %1.");
                    return ScanEnd::Error;
                }
            } else if ((c == u'-' && pos + 1 < n && s[pos + 1] == u'-')
                       || (c == u'/' && pos + 1 < n && s[pos + 1] == u'*')) {
                qsizetype commentStart = 0;
                if (!skipBlanksAndComments(s, pos, &commentStart)) {
                    errorAt = commentStart;
                    errorMessage = QStringLiteral("Unterminated comment starting at line %1.");
                    return ScanEnd::Error;
                }
            } else if (isWordChar(c)) {
                const qsizetype start = pos;
                while (pos < n && isWordChar(s[pos]))
                    ++pos;
                const QStringView w = QStringView(s).sliced(start, pos - start);
                // Words are collected until the head is recognised or four are taken; after that
                // an ordinary statement needs no more checks. Words starting with a digit do not
                // count. The word that completes a PSQL head is not passed to the block tracking,
                // which starts with the next one.
                if (!psql && words.size() < 4) {
                    if (!c.isDigit()) {
                        words.append(w);
                        if (st.keywords.size() < 3)
                            st.keywords.append(w.toString().toUpper());
                        psql = isPsqlHead(words);
                    }
                } else if (psql) {
                    blocks.word(w, parens);
                }
                // Looks at words outside quotes and comments at any depth, so it tells that the
                // word occurs, not where it stands. The size test avoids comparing every word.
                if (w.size() == 9 && isWord(w, "RETURNING"))
                    st.hasReturning = true;
            } else {
                // A ':' counts as a parameter wherever it stands outside quotes and comments, so
                // variables in a PSQL body set hasParameters too. Closing parentheses without a
                // partner are ignored, which keeps the depth from going negative.
                if (c == u'(')
                    ++parens;
                else if (c == u')' && parens > 0)
                    --parens;
                else if (c == u'?' || c == u':')
                    st.hasParameters = true;
                else if (c == u';' && !(psql && blocks.inside()))
                    semicolonOutsideBlock = true;
                ++pos;
            }
        }
        textEnd = n;
        return ScanEnd::EndOfText;
    }
};

} // namespace

void StatementSplitter::split()
{
    const QString &s = m_text;
    const qsizetype n = s.size();

    std::vector<qsizetype> lineStarts{0};
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] == u'\n')
            lineStarts.push_back(i + 1);
    const auto lineAt = [&](qsizetype offset) {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset)
                   - lineStarts.begin());
    };

    // A reference to the member, so a SET TERM changes it for the rest of the split and it finally
    // holds the terminator in force where the split stopped.
    QString &terminator = m_terminator;
    int terminatorLine = 0; // where SET TERM set it
    const std::function<bool(qsizetype)> terminatorAt = [&](qsizetype pos) {
        if (!QStringView(s).sliced(pos).startsWith(terminator, Qt::CaseInsensitive))
            return false;
        // A terminator made of letters must stand as a word of its own.
        if (isWordChar(terminator.front()) && pos > 0 && isWordChar(s[pos - 1]))
            return false;
        // The character behind is tested like the one before: with the terminator GO, neither
        // CARGO nor GOAL ends a statement.
        const qsizetype after = pos + terminator.size();
        if (isWordChar(terminator.back()) && after < n && isWordChar(s[after]))
            return false;
        return true;
    };

    int number = 0;
    qsizetype pos = m_from;
    // Records the error only; the caller must return afterwards. number is then that of the
    // statement that failed.
    const auto fail = [&](qsizetype at, const QString &message) {
        m_error.number = number;
        m_error.line = lineAt(at);
        m_error.begin = at;
        m_error.message = message;
    };

    while (true) {
        qsizetype commentStart = 0;
        if (!skipBlanksAndComments(s, pos, &commentStart)) {
            // An open comment between statements takes a number of its own, as if it were the next
            // statement.
            ++number;
            fail(commentStart, QStringLiteral("Unterminated comment starting at line %1.")
                                   .arg(lineAt(commentStart)));
            return;
        }
        if (pos >= n)
            return;

        ScriptStatement st;
        st.number = ++number;
        st.begin = pos;
        st.line = lineAt(pos);
        st.column = int(pos - lineStarts[size_t(st.line - 1)]) + 1;

        // SET TERM ends at the current terminator; its argument is raw text.
        const QStringList head = s[pos] == u'S' || s[pos] == u's' ? leadingTokens(s.mid(pos, 64), 2)
                                                                  : QStringList();
        // The two words are looked for in the next 64 characters only, and only behind an S, so
        // ordinary statements do not pay for a copy of the text.
        if (head.size() == 2 && sameWord(head[0], QLatin1StringView("SET"))
            && sameWord(head[1], QLatin1StringView("TERM"))) {
            // In "SET TERM ^ ;" with ';' in force, TERM is found at 4, so the argument starts at 8
            // and runs to the ';' at 11. Trimmed, it is "^", and the statement ends at 12.
            const qsizetype argStart = s.indexOf(head[1], pos, Qt::CaseInsensitive) + 4;
            qsizetype t = argStart;
            while (t < n && !terminatorAt(t))
                ++t;
            const QString arg = s.mid(argStart, t - argStart).trimmed();
            const bool usable = !arg.isEmpty() && !arg.contains(u'\'') && !arg.contains(u'"')
                && std::none_of(arg.begin(), arg.end(), isBlank);
            if (!usable) {
                fail(st.begin, QStringLiteral("SET TERM at line %1 needs a terminator without "
                                              "blanks or quotes.")
                                   .arg(st.line));
                return;
            }
            // A SET TERM that reaches the end of the text is accepted as well, with terminated
            // left false.
            st.terminated = t < n;
            // Adds the length of the old terminator, so it has to be worked out before the new one
            // is assigned below.
            st.end = st.terminated ? t + terminator.size() : n;
            st.text = s.mid(st.begin, t - st.begin).trimmed();
            st.command = ClientCommand::SetTerm;
            st.kind = StatementKind::ClientCommand;
            st.keywords = {QStringLiteral("SET"), QStringLiteral("TERM")};
            st.argument = arg;
            terminator = arg;
            terminatorLine = st.line;
            m_statements.append(st);
            pos = st.end;
            if (m_stopAfter >= 0 && st.end > m_stopAfter)
                return;
            continue;
        }

        const bool plainSemicolon = terminator == QLatin1String(";");
        StatementScan scan{s, terminatorAt, plainSemicolon};
        // The scan's quick test takes a single code unit in two cases, which is used for ASCII
        // only; otherwise both stay nul and the full test runs each time.
        if (!terminator.isEmpty() && terminator.front().unicode() < 0x80) {
            scan.firstUpper = terminator.front().toUpper();
            scan.firstLower = terminator.front().toLower();
        }
        qsizetype textEnd = n;
        const ScanEnd how = scan.scan(pos, textEnd, st);
        if (how == ScanEnd::Error) {
            fail(scan.errorAt, scan.errorMessage.arg(lineAt(scan.errorAt)));
            return;
        }
        st.terminated = how == ScanEnd::Terminator;
        // The scan stops in front of the terminator; stepping over it here makes st.end include
        // it, while the statement's text leaves it out.
        if (st.terminated)
            pos += terminator.size();
        // The rest of the script ran into one statement: a SET TERM block
        // whose end is missing, not a statement for the server.
        if (!st.terminated && !plainSemicolon && scan.semicolonOutsideBlock) {
            fail(st.begin, QStringLiteral("The terminator \"%1\" set on line %2 was never used to end "
                                          "the block (statement at line %3).")
                               .arg(terminator)
                               .arg(terminatorLine)
                               .arg(st.line));
            return;
        }
        st.end = pos;
        // For "SELECT 1 ;" the terminator is at 9, so text ends at 8 without the blank and st.end
        // is 10. A lone terminator gives a statement with empty text, which is numbered and kept
        // like the others.
        qsizetype e = textEnd;
        while (e > st.begin && isBlank(s[e - 1]))
            --e;
        st.text = s.mid(st.begin, e - st.begin);
        // Comes before kindOf, which needs the command to tell COMMIT or SET NAMES from other
        // statements.
        st.command = classify(st.text, &st.argument);
        st.kind = kindOf(st.keywords, st.command);
        m_statements.append(st);
        // The statement reaching past stopAfter is still included. One that ends exactly there
        // does not stop the split, so the next is read too.
        if (m_stopAfter >= 0 && st.end > m_stopAfter)
            return;
    }
}

ScriptStatement StatementSplitter::describe(const QString &statement)
{
    // Treats the whole text as one statement: nothing ends it, and a ';' stays in the text. A scan
    // error is not reported; the traits gathered up to that point are kept.
    ScriptStatement st;
    qsizetype pos = 0;
    qsizetype ignored = 0;
    skipBlanksAndComments(statement, pos, &ignored);
    st.begin = pos;
    st.line = int(QStringView(statement).left(pos).count(u'\n')) + 1;
    const qsizetype lineStart = pos == 0 ? 0 : statement.lastIndexOf(u'\n', pos - 1) + 1;
    st.column = int(pos - lineStart) + 1;
    const std::function<bool(qsizetype)> never = [](qsizetype) { return false; };
    StatementScan scan{statement, never, false};
    qsizetype textEnd = statement.size();
    scan.scan(pos, textEnd, st);
    st.end = statement.size();
    st.text = statement.mid(st.begin).trimmed();
    st.command = classify(st.text, &st.argument);
    st.kind = kindOf(st.keywords, st.command);
    st.terminated = false;
    return st;
}

ClientCommand StatementSplitter::classify(const QString &statement, QString *argument)
{
    // Every client command starts with SET, COMMIT or ROLLBACK.
    qsizetype start = 0;
    qsizetype ignored = 0;
    if (skipBlanksAndComments(statement, start, &ignored) && start < statement.size()) {
        // Setting bit 0x20 turns an ASCII capital into its small letter. It is just a quick way
        // out before the tokens are built; whatever passes is still compared word by word.
        const char16_t c = statement[start].unicode() | 0x20;
        if (c != u's' && c != u'c' && c != u'r') {
            if (argument)
                argument->clear();
            return ClientCommand::None;
        }
    }
    // The longest form with a fixed length, SET SQL DIALECT n, has four tokens. Reading a fifth
    // lets the exact counts below reject a statement with something after it; a trailing ';'
    // counts as a token too, so "COMMIT;" is not taken as a commit.
    const QStringList t = leadingTokens(statement, 5);
    QString arg;
    ClientCommand command = ClientCommand::None;
    const auto is = [&](int i, const char *keyword) {
        return i < t.size() && sameWord(t[i], QLatin1StringView(keyword));
    };
    const auto isWord = [&](int i) {
        return i < t.size() && t[i].front().isLetter()
            && std::all_of(t[i].begin(), t[i].end(), isWordChar);
    };
    const int count = int(t.size());
    if (is(0, "SET")) {
        // At least three rather than exactly three, because a terminator such as ^^ comes out as
        // several tokens.
        if (is(1, "TERM") && count >= 3) {
            // The terminator is the raw text after TERM.
            const qsizetype at = statement.indexOf(t[1], 0, Qt::CaseInsensitive) + t[1].size();
            arg = statement.mid(at).trimmed();
            command = ClientCommand::SetTerm;
        } else if (is(1, "SQL") && is(2, "DIALECT") && count == 4
                   && std::all_of(t[3].begin(), t[3].end(), [](QChar c) { return c.isDigit(); })) {
            arg = t[3];
            command = ClientCommand::SetSqlDialect;
        } else if (is(1, "AUTODDL") && (count == 2 || (count == 3 && (is(2, "ON") || is(2, "OFF"))))) {
            arg = count == 3 ? t[2].toUpper() : QString();
            command = ClientCommand::SetAutoDdl;
        } else if (is(1, "NAMES") && count == 3 && isWord(2)) {
            arg = t[2].toUpper();
            command = ClientCommand::SetNames;
        }
    } else if ((is(0, "COMMIT") || is(0, "ROLLBACK")) && (count == 1 || (count == 2 && is(1, "WORK")))) {
        // COMMIT RETAIN fails the count test above and remains a statement for the server.
        command = is(0, "COMMIT") ? ClientCommand::Commit : ClientCommand::Rollback;
    }
    if (argument)
        *argument = arg;
    return command;
}

int StatementSplitter::indexAt(qsizetype position) const
{
    return indexAt(m_statements, m_text, position);
}

int StatementSplitter::indexAt(const QList<ScriptStatement> &statements, const QString &text, qsizetype position)
{
    // The binary search needs the statements in order of their end, which is how the split appends
    // them.
    if (statements.isEmpty())
        return -1;
    // First statement that ends after the position.
    const auto it = std::upper_bound(statements.begin(), statements.end(), position,
                                     [](qsizetype p, const ScriptStatement &st) { return p < st.end; });
    const int next = int(it - statements.begin());
    const int previous = next - 1;
    // Right after a terminator, on its line, the cursor still belongs to it.
    if (previous >= 0) {
        // With "A; B;" the ends are 2 and 5. Position 2 finds B as next, but lies on A's line and
        // before B's start at 3, so A is returned; position 3 returns B. On a later line the next
        // statement is taken, or -1 if there is none.
        const qsizetype from = statements[previous].end;
        const qsizetype to = qMin(position, text.size());
        if (from <= to && !QStringView(text).sliced(from, to - from).contains(u'\n')
            && (next >= statements.size() || position < statements[next].begin))
            return previous;
    }
    return next < statements.size() ? next : -1;
}

QString StatementShape::text(QStringView prefix, int first) const
{
    // Puts a numbered marker between neighbouring pieces, the first numbered first + 1. Pieces
    // "VALUES (", ", " and ")" with prefix ":P" and first 0 give "VALUES (:P1, :P2)". Without
    // pieces the result is empty.
    QString out = pieces.value(0);
    for (qsizetype k = 1; k < pieces.size(); ++k) {
        out += prefix;
        out += QString::number(first + int(k));
        out += pieces[k];
    }
    return out;
}

namespace {

bool allDigits(QStringView w)
{
    // Accepts ASCII digits only, so 1E5, a single Word token, is not taken for a number.
    return !w.isEmpty() && std::all_of(w.begin(), w.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
}

bool isSymbol(const QString &s, const ScriptToken &t, QChar c)
{
    return t.kind == TokenKind::Symbol && s[t.begin] == c;
}

// The literal that makes up the whole of tokens [from, to), if they are one:
// a string, a DATE, TIME or TIMESTAMP '…', NULL, TRUE, FALSE, or a number
// without exponent (the tokenizer gives "-12.5" as '-', "12", '.', "5").
bool lonelyLiteral(const QString &s, const QList<ScriptToken> &tokens, qsizetype from, qsizetype to,
                   StatementLiteral &literal)
{
    // An empty item, as between two commas, is no literal.
    if (from >= to)
        return false;
    // Filled in before the kind is known, so the caller may use the literal only when the result
    // is true.
    literal.begin = tokens[from].begin;
    literal.end = tokens[to - 1].end;
    const ScriptToken &first = tokens[from];
    if (to - from == 1 && first.kind == TokenKind::String) {
        literal.kind = LiteralKind::String;
        if (s[first.begin] == u'\'') {
            // Drops both quotes, then turns each doubled quote into one: 'it''s' becomes it's.
            literal.value = s.mid(first.begin + 1, first.end - first.begin - 2);
            literal.value.replace(QLatin1String("''"), QLatin1String("'"));
        } else { // q'<open>…<close>'
            // Three characters go at the front and two at the back: q'[ab]' is 7 long, so 2 are
            // taken from offset 3, giving ab.
            literal.value = s.mid(first.begin + 3, first.end - first.begin - 5);
        }
        return true;
    }
    if (to - from == 2 && first.kind == TokenKind::Word && tokens[from + 1].kind == TokenKind::String
        && s[tokens[from + 1].begin] == u'\'') {
        const QStringView w = QStringView(s).sliced(first.begin, first.end - first.begin);
        const ScriptToken &text = tokens[from + 1];
        if (sameWord(w, QLatin1StringView("DATE")))
            literal.kind = LiteralKind::Date;
        else if (sameWord(w, QLatin1StringView("TIME")))
            literal.kind = LiteralKind::Time;
        else if (sameWord(w, QLatin1StringView("TIMESTAMP")))
            literal.kind = LiteralKind::Timestamp;
        else
            return false;
        literal.value = s.mid(text.begin + 1, text.end - text.begin - 2);
        literal.value.replace(QLatin1String("''"), QLatin1String("'"));
        return true;
    }
    if (to - from == 1 && first.kind == TokenKind::Word) {
        const QStringView w = QStringView(s).sliced(first.begin, first.end - first.begin);
        if (sameWord(w, QLatin1StringView("NULL"))) {
            // The value stays empty, so NULL and an empty string differ only by kind.
            literal.kind = LiteralKind::Null;
            return true;
        }
        if (sameWord(w, QLatin1StringView("TRUE")) || sameWord(w, QLatin1StringView("FALSE"))) {
            literal.kind = LiteralKind::Boolean;
            literal.value = w.toString().toUpper();
            return true;
        }
    }
    // A number: an optional unary minus, then digits and at most one point,
    // written without blanks.
    qsizetype k = from;
    QString value;
    if (isSymbol(s, tokens[k], u'-')) {
        value = QStringLiteral("-");
        ++k;
    }
    if (k >= to)
        return false;
    int digits = 0;
    int scale = 0;
    bool point = false;
    // For -12.5 the sign is already in value; "12" makes digits 2, the point sets point, and "5"
    // makes digits 3 and scale 1. A second point, or a word that is not all digits, ends the
    // attempt.
    for (qsizetype m = k; m < to; ++m) {
        const ScriptToken &t = tokens[m];
        // Tokens must touch: 1 .5 is not read as 1.5.
        if (m > k && t.begin != tokens[m - 1].end)
            return false;
        const QStringView w = QStringView(s).sliced(t.begin, t.end - t.begin);
        if (isSymbol(s, t, u'.') && !point) {
            point = true;
        } else if (t.kind == TokenKind::Word && allDigits(w)
                   && (m == k || isSymbol(s, tokens[m - 1], u'.'))) {
            digits += int(w.size());
            if (point)
                scale = int(w.size());
        } else {
            return false;
        }
        value += w;
    }
    // Turns away a point without any digits. Both 12. (scale 0) and .5 (scale 1) pass as decimals.
    if (digits == 0)
        return false;
    literal.kind = point ? LiteralKind::Decimal : LiteralKind::Integer;
    literal.value = value;
    literal.digits = digits;
    literal.scale = scale;
    return true;
}

} // namespace

StatementShape shapeOf(const ScriptStatement &statement)
{
    // Returned empty, without even one piece, whenever the statement does not fit; a statement
    // that fits has at least one piece. Statements that differ only in their literals get the same
    // pieces.
    StatementShape shape;
    if (statement.kind != StatementKind::Insert || statement.hasParameters)
        return shape;
    const QString &s = statement.text;
    QList<ScriptToken> tokens = tokenize(s, 0, s.size());
    // Comments take no part in the structure; one between the tokens of a
    // value keeps that value in the text.
    std::vector<bool> commentBefore; // a comment right before the token
    commentBefore.reserve(size_t(tokens.size()));
    bool comment = false;
    qsizetype kept = 0;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const ScriptToken &t = tokens[k];
        if (t.unterminated)
            return shape;
        if (t.kind == TokenKind::Comment) {
            comment = true;
            continue;
        }
        // Moves the kept tokens forward in place. kept never exceeds k, so no token is overwritten
        // before it is read, and commentBefore stays parallel to the kept ones.
        tokens[kept++] = t;
        commentBefore.push_back(comment);
        comment = false;
    }
    tokens.resize(kept);
    const auto word = [&](qsizetype i, const char *keyword) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Word
            && sameWord(QStringView(s).sliced(tokens[i].begin, tokens[i].end - tokens[i].begin),
                        QLatin1StringView(keyword));
    };
    if (!word(0, "INSERT") || !word(1, "INTO"))
        return shape;
    // VALUES outside parentheses, then its list: the statement's end.
    qsizetype i = 2;
    // Steps over a column list, so that only a VALUES outside parentheses is taken.
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        if (isSymbol(s, tokens[i], u'('))
            ++depth;
        else if (isSymbol(s, tokens[i], u')'))
            --depth;
        else if (depth == 0 && word(i, "VALUES"))
            break;
    }
    // Something behind the list, such as a RETURNING clause, leaves the last token other than ')'
    // and gives up.
    if (i + 1 >= tokens.size() || !isSymbol(s, tokens[i + 1], u'(')
        || !isSymbol(s, tokens.last(), u')'))
        return shape;
    QList<StatementLiteral> literals;
    qsizetype itemStart = i + 2;
    depth = 1;
    for (qsizetype k = i + 2; k < tokens.size(); ++k) {
        const ScriptToken &t = tokens[k];
        if (isSymbol(s, t, u'(')) {
            ++depth;
            continue;
        }
        const bool close = isSymbol(s, t, u')');
        if (close && depth > 1) {
            --depth;
            continue;
        }
        // Only a comma or the closing parenthesis at depth 1 ends an item; commas inside a
        // function call or subquery belong to the item.
        if (depth == 1 && (close || isSymbol(s, t, u','))) {
            StatementLiteral literal;
            bool commented = false;
            // Starts at the item's second token: a comment before the first lies outside the
            // literal and stays in the piece in front of it.
            for (qsizetype m = itemStart + 1; m < k; ++m)
                commented = commented || commentBefore[size_t(m)];
            // An item that is not a literal, such as a function call, is left where it is and
            // becomes part of the surrounding piece.
            if (!commented && lonelyLiteral(s, tokens, itemStart, k, literal))
                literals.append(literal);
            itemStart = k + 1;
            if (close) {
                // Catches VALUES (1), (2), which also ends in ')' and so passed the test on the
                // last token.
                if (k + 1 != tokens.size())
                    return shape; // more after the list
                break;
            }
        }
    }
    // Cuts the text around the literals, always leaving one piece more than there are literals.
    // INSERT INTO T VALUES (1, 'a') gives "INSERT INTO T VALUES (", ", " and ")"; with no literals
    // the single piece is the whole text.
    qsizetype at = 0;
    shape.pieces.reserve(literals.size() + 1);
    for (const StatementLiteral &l : std::as_const(literals)) {
        shape.pieces.append(s.mid(at, l.begin - at));
        at = l.end;
    }
    shape.pieces.append(s.mid(at));
    shape.literals = std::move(literals);
    return shape;
}

} // namespace quillet::db
