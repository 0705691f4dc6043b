/*
 * Adds this program's font, colours and extra keywords to QScintilla's SQL lexer. The constructor
 * sets the fonts, folding and string rules; the two overrides answer QScintilla's queries and pass
 * whatever they don't handle to the base class. Words added to set 1 take the Keyword style, so
 * they come out bold and dark blue.
 */
#include "sqllexer.h"

#include <QByteArray>
#include <QColor>
#include <QFont>

namespace quillet {

namespace {

// Words of Firebird SQL and PSQL that the generic SQL word list lacks.
const char *const kFirebirdWords =
    " active admin after autoddl autonomous before bigint blob boolean break cascade"
    " case char_length character coalesce collate commit computed conditional"
    " connect connection constraint containing continue current_connection"
    " current_role current_transaction current_user database deactivate declare"
    " default descending dialect do domain else end entry_point exception execute"
    " exit external first fetch for generator gen_id global grant identity if"
    " inactive index input_type iif insensitive leave list lock merge module_name"
    " names next nullif offset output_type over package page_size password plan"
    " position post_event procedure record_version recreate retain returning"
    " returns revoke role rollback rows savepoint segment sequence set shadow"
    " similar skip snapshot sql stability starting statement sub_type suspend"
    " term timestamp trigger type variable view wait when while work";

} // namespace

SqlLexer::SqlLexer(QObject *parent) : QsciLexerSQL(parent)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    font.setStyleHint(QFont::Monospace);
    setDefaultFont(font);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);
    // Has to follow the setFont call without a style, which covers all styles and would undo the
    // bold.
    setFont(bold, Keyword);
    setFoldComments(true);
    setFoldCompact(false);
    // A backslash is plain text in a string, so 'C:\' ends at its second quote instead of running
    // on into the code after it.
    setBackslashEscapes(false);
}

QColor SqlLexer::defaultColor(int style) const
{
    switch (style) {
    case Keyword:
        return QColor(0, 0, 160);
    case KeywordSet5:
        return QColor(0, 128, 128);
    case Comment:
    case CommentLine:
        return QColor(0, 128, 0);
    case SingleQuotedString:
        return QColor(160, 0, 0);
    case DoubleQuotedString:
        return QColor(128, 0, 128);
    case Number:
        return QColor(200, 90, 0);
    default:
        return QsciLexerSQL::defaultColor(style);
    }
}

const char *SqlLexer::keywords(int set) const
{
    if (set != 1)
        return QsciLexerSQL::keywords(set);
    // The added list opens with a blank, which keeps its first word apart from the last base word.
    // Static, since the returned pointer must outlive this call.
    static const QByteArray words = QByteArray(QsciLexerSQL::keywords(1)) + kFirebirdWords;
    return words.constData();
}

} // namespace quillet
