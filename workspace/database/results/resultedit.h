#pragma once
// Editing a query's result where it is shown: which table the result reads
// and by which key its rows are found again (EditTarget), the changes held
// for it (RowChange), and applying them in one transaction of their own on
// the query connection's attachment with parameterized statements. An
// UPDATE or DELETE also compares the original values of the columns it
// changes, so a row that someone else changed or removed since it was read
// is never overwritten: the statement changes no row and nothing is kept.

#include "statement.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace quillet::db {

struct EditTarget {
    QString table;          // the one table or view every field comes from
    QStringList fields;     // per result column: its field name, empty for an expression
    QList<short> types;     // per column: SQL_* without the null flag
    QList<short> subTypes;  // per column: the blob sub type, the text's character set id
    QList<short> scales;    // per column: negative for an exact decimal
    QList<int> maxChars;    // per column: the characters a text holds (0: not a text)
    QStringList charsets;   // per column: the field's character set name, where it has one
    QList<int> key;         // the result columns that find a row again
    bool dbKey = false;     // the key is RDB$DB_KEY
    // Why the result cannot be edited; empty when it can.
    QString reason;
    // One table, but no key among its columns: RDB$DB_KEY can be added.
    bool canAddDbKey = false;

    bool editable() const { return !key.isEmpty(); }
    bool isBlob(int column) const { return types.value(column) == SQL_BLOB; }
    bool isTextBlob(int column) const { return isBlob(column) && subTypes.value(column) == 1; }
    // A value edited in a viewer rather than in the cell: a blob, or a text
    // longer than a line.
    bool isLarge(int column) const { return isBlob(column) || maxChars.value(column) > kLongText; }
    // A column the user may change: a field of the table, not RDB$DB_KEY.
    bool isEditable(int column) const
    {
        return editable() && !fields.value(column).isEmpty() && !(dbKey && key.contains(column));
    }
    static constexpr int kLongText = 255;
};

// Reads what the prepared columns say (relation and field names) and the
// table's primary and unique keys from the system tables, in transaction.
EditTarget findEditTarget(DatabaseConnection &connection, DatabaseTransaction &transaction,
                          const std::vector<ColumnInfo> &columns);

// The SELECT with the RDB$DB_KEY of its table added as its first column
// (a bare * qualified by the table, as the server wants it beside another
// column); empty when the text is not a plain SELECT … FROM table.
QString withDbKey(const QString &sql);

// A change held for a row of the result.
struct RowChange {
    enum Kind { Update, Insert, Delete } kind = Update;
    std::vector<QVariant> original; // the row as it was read (Update, Delete)
    QList<int> columns;             // the columns given a value (Update, Insert)
    std::vector<QVariant> values;   // their values, as columns lists them; invalid for NULL
};

// One statement of a change: its text and, per parameter, its value and
// the result column it belongs to (which says how it is sent).
struct EditStatement {
    QString sql;
    std::vector<QVariant> values;
    QList<int> columns;
};
EditStatement editStatement(const EditTarget &target, const RowChange &change);

struct ApplyResult {
    int applied = 0;    // changes committed (all of them, or none)
    int failed = -1;    // the change that failed or met a conflict
    bool conflict = false;
    QString message;    // the server's message, or what the conflict was
    bool ok() const { return failed < 0; }
};

// Runs the changes in order in one new transaction (tpb, as the query
// connection's) on the attachment; commits only when every one changed its
// row, otherwise rolls everything back and says which failed.
ApplyResult applyChanges(DatabaseConnection &connection, const QByteArray &tpb, int dialect, const EditTarget &target,
                         const std::vector<RowChange> &changes);

} // namespace quillet::db
