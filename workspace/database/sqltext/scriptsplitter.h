#pragma once
// Splits script text into statements with a tokenizer that knows strings,
// quoted identifiers, q-strings, comments, the SET TERM terminator and PSQL
// bodies. The same split serves the script runner, "run current statement"
// and error marking in the editor, so every statement keeps its offsets.

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet::db {

// Commands the runner handles itself instead of sending them to the server.
enum class ClientCommand {
    None,         // goes to the server
    SetTerm,      // SET TERM x
    SetSqlDialect, // SET SQL DIALECT n
    SetAutoDdl,   // SET AUTODDL [ON|OFF]
    SetNames,     // SET NAMES x
    Commit,       // COMMIT [WORK]
    Rollback,     // ROLLBACK [WORK]
};

// What a statement does, from its leading keywords.
enum class StatementKind {
    Other,            // anything not named below (SET TRANSACTION, SAVEPOINT, ...)
    ClientCommand,    // handled by the runner itself (see ClientCommand)
    Select,           // SELECT or WITH: returns rows
    Insert,
    Update,           // UPDATE and UPDATE OR INSERT
    Delete,
    Merge,
    ExecuteBlock,     // may return rows
    ExecuteProcedure,
    CreateDatabase,   // CREATE DATABASE or CREATE SCHEMA
    Ddl,              // changes metadata: auto-DDL commits after it
};

struct ScriptStatement {
    int number = 0;        // 1-based, client commands included
    int line = 0;          // 1-based line of the statement's first token
    int column = 0;        // 1-based column of that token
    QString text;          // without leading comments, trailing blanks and the terminator
    qsizetype begin = 0;   // offset of the first token in the script text
    qsizetype end = 0;     // offset just past the terminator (or the end of the text)
    bool terminated = true; // false for a last statement without terminator
    ClientCommand command = ClientCommand::None;
    QString argument;      // the terminator, dialect digits, "ON"/"OFF"/"" or character set

    // Tags the tokenizer sets while it splits, so no caller scans the text again.
    StatementKind kind = StatementKind::Other;
    QStringList keywords;  // the first words in upper case (up to three; comments skipped)
    bool hasParameters = false; // a '?' or ':' (parameter, host variable) outside strings and comments
    bool hasQString = false;    // a q'...' string
    bool hasReturning = false;  // the word RETURNING outside strings and comments

    // A statement that may return rows needs an output area.
    bool returnsRows() const
    {
        return kind == StatementKind::Select || kind == StatementKind::ExecuteBlock;
    }
    // Plain DML without parameters or RETURNING means the same inside an
    // EXECUTE BLOCK, so a run of them can go to the server as one request.
    bool isBatchableDml() const
    {
        return (kind == StatementKind::Insert || kind == StatementKind::Update
                || kind == StatementKind::Delete || kind == StatementKind::Merge)
            && !hasParameters && !hasReturning && !hasQString;
    }
};

// What makes the rest of a script unusable: an unterminated string,
// identifier or comment, or a SET TERM without a usable terminator.
struct ScriptSyntaxError {
    int number = 0; // the number the broken statement would have had
    int line = 0;   // where the unterminated token (or the statement) starts
    qsizetype begin = 0;
    QString message;
};

// One token of script text, as the splitter's tokenizer sees it.
enum class TokenKind {
    Word,             // letters, digits, '_' and '$' (keywords, names, numbers)
    QuotedIdentifier, // "…"
    String,           // '…' or q'…'
    Comment,          // -- to the end of the line, or /* … */
    Symbol,           // any other single character
};

struct ScriptToken {
    TokenKind kind = TokenKind::Symbol;
    qsizetype begin = 0;
    qsizetype end = 0;        // just past the token
    bool unterminated = false; // a string, identifier or comment that never closes (it runs to `to`)
};

// The tokens of text between from and to (blanks left out). Tokens are those
// the splitter scans with, so an editor that needs the words around its caret
// sees a statement the way the runner does.
QList<ScriptToken> tokenize(const QString &text, qsizetype from, qsizetype to);

// A literal the shape of a statement carries as a parameter.
enum class LiteralKind {
    String,  // '…' or q'…'
    Integer, // digits, with a unary minus
    Decimal, // digits with a point, with a unary minus
    Null,    // NULL
    Boolean, // TRUE or FALSE
    Date,      // DATE '…'
    Time,      // TIME '…'
    Timestamp, // TIMESTAMP '…'
};

struct StatementLiteral {
    LiteralKind kind = LiteralKind::String;
    QString value;       // what the server converts: the string without quotes (of a typed
                         // literal too), the number's text
    int digits = 0;      // of a number
    int scale = 0;       // digits after the point of a decimal
    qsizetype begin = 0; // in the statement's text
    qsizetype end = 0;
};

// An INSERT … VALUES (…) with the items of its VALUES list that are lone
// literals taken out: `pieces` are the texts around them, so the statement
// with parameters is pieces.join("?"). Statements with the same text() differ
// only in those literals. Empty (no literals) for every other statement.
struct StatementShape {
    QStringList pieces;
    QList<StatementLiteral> literals;

    bool isEmpty() const { return literals.isEmpty(); }
    QString text() const { return pieces.join(u'?'); }
    // The text with each literal replaced by `prefix` and its 1-based
    // number plus `first`, e.g. ":P7".
    QString text(QStringView prefix, int first) const;
};

// The type the server gives a parameter of a statement's shape.
struct ShapeParameter {
    short type = 0; // SQL_* without the null flag
    short scale = 0;
    short length = 0;
};

// The shape of a statement, from the tokens of its text.
StatementShape shapeOf(const ScriptStatement &statement);

class StatementSplitter {
public:
    explicit StatementSplitter(const QString &text);
    // The editor's lines joined with "\n".
    explicit StatementSplitter(const QStringList &lines);
    // Part of a text: the split starts at `from`, where a statement may start
    // with `terminator` in force, and stops after the first statement that
    // ends past `stopAfter` (-1: at the end). Offsets are the whole text's.
    StatementSplitter(const QString &text, qsizetype from, const QString &terminator, qsizetype stopAfter);

    const QString &text() const { return m_text; }
    const QList<ScriptStatement> &statements() const { return m_statements; }
    // Statements after a syntax error are not split; the error says where.
    bool hasError() const { return !m_error.message.isEmpty(); }
    const ScriptSyntaxError &error() const { return m_error; }

    // Index of the statement a cursor at this offset belongs to, -1 for none.
    // A cursor after a terminator on the same line still belongs to that
    // statement; blank lines and comments between statements belong to the next.
    int indexAt(qsizetype position) const;
    // The same over statements of text kept elsewhere.
    static int indexAt(const QList<ScriptStatement> &statements, const QString &text, qsizetype position);
    // The terminator in force where the split ended.
    const QString &terminator() const { return m_terminator; }

    // Classifies a statement text as a client command (exact forms only).
    static ClientCommand classify(const QString &statement, QString *argument = nullptr);
    // One statement's text (without terminator) tagged as the splitter tags
    // the statements of a script.
    static ScriptStatement describe(const QString &statement);

private:
    void split();

    QString m_text;
    QList<ScriptStatement> m_statements;
    ScriptSyntaxError m_error;
    qsizetype m_from = 0;
    qsizetype m_stopAfter = -1;
    QString m_terminator = QStringLiteral(";");
};

} // namespace quillet::db
