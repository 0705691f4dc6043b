#pragma once
// The query page's work without its widgets: the statement runs once on the
// query connection. A statement with a result set is opened (its rows are
// read by the grid's model); any other statement is executed and committed.

#include "query.h"
#include "queryexport.h"
#include "queryplan.h"
#include "runstats.h"

#include <QIdentityProxyModel>
#include <QString>
#include <QStringList>

class QTableView;

namespace quillet::workbench {

// Appended to the editor when the query connection is not available.
QStringList QueryUnavailableLines();

struct QueryRunResult : db::QueryOutcome {
    QStringList fieldNames; // Flista: the fields of an open result
    db::RunStatistics statistics; // of the execution (the fetches add to the query's own)
};

// Prepares sql on the query connection without running it: its plan, with
// the full-scan warnings (tables counted when countRows asks). A transaction
// started for it is rolled back; one in use by an open result stays. Runs on
// the query worker.
db::StatementPlan PlanQuery(db::QueryConnection &connection, const QString &sql, bool countRows = false);

// The statistics panel's texts: the summary lines, and the cells of a table's row.
QString StatisticsSummary(const db::RunStatistics &statistics);
QStringList StatisticsHeaders();

// Runs lines once on the query (on the database worker). Raises the
// database error of a failed run; the query is then closed.
QueryRunResult RunQueryOnce(db::SqlQuery &query, const QStringList &lines);

// The status label after a run without a result set.
QString QueryExecutedStatus(const QueryRunResult &result);

// Writes the whole result of sql to fileName as CSV, JSON or INSERT
// statements into table (the command line's writers; an empty table is the
// query's one table); the number of rows. An old file is replaced only by a
// complete one. Runs on the database worker.
qint64 ExportQuery(db::QueryConnection &connection, const QString &sql, const QString &fileName,
                   db::ExportFormat format = db::ExportFormat::Csv, const QString &table = QString());
// The table an INSERT export of sql goes to unless another is named, as it
// is typed in SQL (quoted where needed): the one table its columns come
// from, empty when none or several. Runs on the database worker.
QString DefaultExportTable(db::QueryConnection &connection, const QString &sql);

// The result grid's look: read-only rows of one line each, cells reached
// and selected with the keyboard.
void SetUpResultGrid(QTableView &grid);

// What the result grid shows over the query's model: nulls as a greyed
// "<null>", dates, times and decimal numbers as the program's Brazilian
// Portuguese locale writes them (without digit grouping, so that a number
// reads as the database gave it); rows the query's model could not read
// back as empty cells.
class QueryGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    static QString nullText() { return QStringLiteral("<null>"); }

private:
    QVariant shownText(const QModelIndex &index, const QVariant &value) const;
};

} // namespace quillet::workbench
