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

struct ScriptStatement {
    int number = 0;        // 1-based, client commands included
    int line = 0;          // 1-based line of the statement's first token
    QString text;          // without leading comments, trailing blanks and the terminator
    qsizetype begin = 0;   // offset of the first token in the script text
    qsizetype end = 0;     // offset just past the terminator (or the end of the text)
    bool terminated = true; // false for a last statement without terminator
    ClientCommand command = ClientCommand::None;
    QString argument;      // the terminator, dialect digits, "ON"/"OFF"/"" or character set
};

// What makes the rest of a script unusable: an unterminated string,
// identifier or comment, or a SET TERM without a usable terminator.
struct ScriptSyntaxError {
    int number = 0; // the number the broken statement would have had
    int line = 0;   // where the unterminated token (or the statement) starts
    qsizetype begin = 0;
    QString message;
};

class StatementSplitter {
public:
    explicit StatementSplitter(const QString &text);
    // The editor's lines joined with "\n".
    explicit StatementSplitter(const QStringList &lines);

    const QString &text() const { return m_text; }
    const QList<ScriptStatement> &statements() const { return m_statements; }
    // Statements after a syntax error are not split; the error says where.
    bool hasError() const { return !m_error.message.isEmpty(); }
    const ScriptSyntaxError &error() const { return m_error; }

    // Index of the statement a cursor at this offset belongs to, -1 for none.
    // A cursor after a terminator on the same line still belongs to that
    // statement; blank lines and comments between statements belong to the next.
    int indexAt(qsizetype position) const;

    // Classifies a statement text as a client command (exact forms only).
    static ClientCommand classify(const QString &statement, QString *argument = nullptr);

private:
    void split();

    QString m_text;
    QList<ScriptStatement> m_statements;
    ScriptSyntaxError m_error;
};

} // namespace quillet::db
