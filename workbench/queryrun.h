#pragma once
// The query page's work without its widgets: the statement runs once on the
// query connection. A statement with a result set is opened (its rows are
// read by the grid's model); any other statement is executed and committed.

#include "query.h"
#include "queryexport.h"
#include "queryplan.h"
#include "resultedit.h"
#include "runstats.h"

#include <QIdentityProxyModel>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QTableView;

namespace quillet::workbench {

// What the Queries page says when the query connection is not available.
QStringList QueryUnavailableLines();

struct QueryRunResult : db::QueryOutcome {
    QStringList fieldNames; // Flista: the fields of an open result
    db::RunStatistics statistics; // of the execution (the fetches add to the query's own)
    db::EditTarget edit; // whether and how an open result can be edited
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
// database error of a failed run; the query is then closed. An open
// result's blobs are read only when a viewer opens them, and the result
// says whether it can be edited.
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

// The result grid's look: rows of one line each, cells reached and selected
// with the keyboard; F2, a double click or typing edits a cell the model lets edit.
void SetUpResultGrid(QTableView &grid);

// What the result grid shows over the query's model: nulls as a greyed
// "<null>", dates, times and decimal numbers as the program's Brazilian
// Portuguese locale writes them (without digit grouping, so that a number
// reads as the database gave it); rows the query's model could not read
// back as empty cells.
// With an edit target that can be edited, it also holds the changes made in
// the grid until they are applied or discarded: changed cells, new rows
// (after the result's rows) and deleted rows, each marked by its background
// and described in its tool tip and accessible description.
class QueryGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setSourceModel(QAbstractItemModel *source) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    // Each cell is its own buddy: the proxy's own goes through the source,
    // which has no cells for new rows, and the view opens no editor there.
    QModelIndex buddy(const QModelIndex &index) const override { return index; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    static QString nullText() { return QStringLiteral("<null>"); }

    // Data role: true for a cell whose value opens in the viewer (a blob,
    // a long text).
    static constexpr int LargeValueRole = Qt::UserRole + 10;

    // The result's table and key; replacing it drops every change.
    void setEditTarget(const db::EditTarget &target);
    const db::EditTarget &editTarget() const { return m_target; }
    bool hasChanges() const { return !m_edited.empty() || !m_inserted.empty(); }
    // Changed cells, new rows and deleted rows held.
    int changeCount() const;
    // A new empty row (every column NULL) after the others; its row.
    int appendRow();
    // Marks rows deleted (a new row goes at once); false when none could be.
    bool deleteRows(QList<int> rows);
    void discardChanges();
    // The changes in the order they are applied (deletions, updates, then
    // new rows), with the grid row of each in rows.
    std::vector<db::RowChange> changes(QList<int> *rows = nullptr) const;
    // The server's message for a row whose change failed; cleared by the
    // next change or apply.
    void markFailed(int row, const QString &message);
    QString rowError(int row) const { return m_errors.value(row); }
    // The row as the result holds it (a new row: its values).
    std::vector<QVariant> rowValues(int row) const;
    bool isInsertedRow(int row) const { return row >= sourceRows(); }
    bool isDeletedRow(int row) const;
    bool isChanged(const QModelIndex &index) const;
    // What a cell's marks mean, as text (its tool tip).
    QString markText(const QModelIndex &index) const;

signals:
    void changesChanged();

private:
    int sourceRows() const;
    QVariant shownText(const QModelIndex &index, const QVariant &value, bool pending) const;
    // The value held for the cell, when it has one.
    const QVariant *pendingValue(int row, int column) const;
    void rowChanged(int row);

    struct EditedRow {
        std::map<int, QVariant> values; // column, new value (invalid: NULL)
        bool deleted = false;
    };
    db::EditTarget m_target;
    std::map<int, EditedRow> m_edited;               // rows of the result
    std::vector<std::map<int, QVariant>> m_inserted; // new rows
    QMap<int, QString> m_errors;                      // grid row, message
};

} // namespace quillet::workbench
