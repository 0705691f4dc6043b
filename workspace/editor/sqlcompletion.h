#pragma once
// What the SQL editor knows of the database: an index of names built once
// from a metadata load, and the context of the caret read from the script
// tokenizer (scriptsplitter.h). Completion lists, go to definition and the
// column hints all come from here, with no database call per keystroke.

#include "scriptsplitter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillet {

namespace db {
class TMetaDatabase;
}

enum class SqlNameKind {
    None,
    Keyword,
    Table,
    View,
    Procedure,
    Function,
    Package,
    Generator,
    Exception,
    Domain,
    Role,
    User,
    Column,
    Parameter, // of a procedure being called
    Variable,  // a PSQL variable or parameter of the routine being written
};

struct SqlColumnInfo {
    QString name;
    QString type;        // as declared ("CUSTNO", "VARCHAR(40)")
    QString baseType;    // under the domain ("INTEGER")
    bool notNull = false;
    QString defaultText; // "DEFAULT 0" or ""
};

struct SqlRelationInfo {
    QString name;
    SqlNameKind kind = SqlNameKind::Table; // Table, View or Procedure (its outputs)
    std::vector<SqlColumnInfo> columns;
    QStringList inputs; // a procedure's input parameters
    bool selectable() const { return kind != SqlNameKind::Procedure || !columns.empty(); }
};

// The names of one metadata load. Without a load (an editor of a window
// that has no connection) only the keywords are known.
class SqlNameIndex {
public:
    SqlNameIndex() = default;
    // The keywords alone.
    static const SqlNameIndex &keywordsOnly();
    // Builds the index from a loaded tree; users are the grantees of kind
    // user (the database keeps no other list of them).
    static std::shared_ptr<const SqlNameIndex> build(const db::TMetaDatabase &meta);

    struct Name {
        QString key; // upper case, for prefix search
        QString name;
        SqlNameKind kind;
    };
    // Global names (objects and keywords) whose upper-case form starts with
    // an upper-case prefix, in name order.
    template <typename F>
    void forEachWithPrefix(const QString &upperPrefix, F &&visit) const;

    // A table, view or procedure by its exact name; nullptr for none.
    const SqlRelationInfo *relation(const QString &name) const;
    // The kind of an object name (None when unknown).
    SqlNameKind kindOf(const QString &name) const;
    static bool isKeyword(const QString &upperWord);

    qsizetype size() const { return qsizetype(m_names.size()); }

private:
    std::vector<Name> m_names; // sorted by key
    std::vector<SqlRelationInfo> m_relations;
    QHash<QString, int> m_relationIndex;
    QHash<QString, SqlNameKind> m_kinds;
};

// The statements of an editor's text, kept between keystrokes: after a
// change the text is split again only from the statement the change starts
// in until the split meets the old statements again (an editor keeps one).
// Statement numbers and lines are not kept up to date, only offsets.
class StatementLocator {
public:
    StatementLocator();
    ~StatementLocator();
    // The range [from, to) of the text the statement at an offset takes:
    // from the end of the statement before to the end of its own.
    std::pair<qsizetype, qsizetype> rangeAt(const QString &text, qsizetype offset);

private:
    void update(const QString &text);

    bool m_valid = false;
    QString m_text;
    QList<db::ScriptStatement> m_statements;
};

struct SqlCompletionItem {
    QString text; // as it is inserted (quoted where the name needs it)
    SqlNameKind kind = SqlNameKind::None;
};

struct SqlCompletion {
    bool inactive = false;  // inside a comment, a string or a number: no list
    bool qualified = false; // after "name."
    qsizetype begin = 0;   // where the word being completed starts
    QString prefix;        // the text from begin to the caret
    QList<SqlCompletionItem> items;
};

// The candidates at a caret offset of a script's text: the best first.
// index may be null (keywords only); an editor passes its locator.
SqlCompletion completeAt(const SqlNameIndex *index, const QString &text, qsizetype caret,
                         StatementLocator *locator = nullptr);

// The name under an offset, resolved against the index and the statement
// (aliases, the relations of a FROM).
struct SqlSymbol {
    SqlNameKind kind = SqlNameKind::None;
    QString object; // the table, view, procedure, ... (for a column: its relation)
    QString column; // for kind Column
    const SqlColumnInfo *columnInfo = nullptr;
    bool valid() const { return kind != SqlNameKind::None; }
};
SqlSymbol symbolAt(const SqlNameIndex *index, const QString &text, qsizetype offset,
                   StatementLocator *locator = nullptr);

// The tool tip of a column: name, type, nullability and default.
QString columnHint(const SqlSymbol &symbol);

template <typename F>
void SqlNameIndex::forEachWithPrefix(const QString &upperPrefix, F &&visit) const
{
    auto it = std::lower_bound(m_names.begin(), m_names.end(), upperPrefix,
                               [](const Name &n, const QString &p) { return n.key < p; });
    for (; it != m_names.end() && it->key.startsWith(upperPrefix); ++it)
        visit(*it);
}

} // namespace quillet
