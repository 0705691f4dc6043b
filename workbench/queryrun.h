#pragma once
// The query page's work without its widgets: the statement runs once on the
// query connection. A statement with a result set is opened (its rows are
// read by the grid's model); any other statement is executed and committed.

#include <QString>
#include <QStringList>

namespace quillet::db {
class SqlQuery;
}

namespace quillet::workbench {

// Appended to the editor when the query connection is not available.
QStringList QueryUnavailableLines();

struct QueryRunResult {
    bool resultSet = false;   // the query is open; its fields are fieldNames
    QStringList fieldNames;   // Flista
    bool rowCount = false;    // an INSERT, UPDATE or DELETE: rowsAffected counts
    qint64 rowsAffected = 0;
};

// Runs lines once on the query (on the database worker). Raises the
// database error of a failed run; the query is then closed.
QueryRunResult RunQueryOnce(db::SqlQuery &query, const QStringList &lines);

// The status label after a run without a result set.
QString QueryExecutedStatus(const QueryRunResult &result);

} // namespace quillet::workbench
