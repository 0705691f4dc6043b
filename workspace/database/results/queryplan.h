#pragma once
// A statement's plan, read after prepare and before anything runs: the
// classic plan text (isc_info_sql_get_plan, as isql's SET PLANONLY prints it)
// and the detailed plan (isc_info_sql_explain_plan, Firebird 3 on) parsed
// into a tree of access paths, with a warning for each full scan of a table
// that is large or of unknown size.

#include "statement.h"

#include <QMetaType>
#include <QStringList>

#include <map>
#include <vector>

namespace quillet::db {

struct PlanNode {
    enum class Kind {
        Statement,   // "Select Expression", "Cursor", a procedure's body
        FullScan,    // Table ... Full Scan
        TableAccess, // Table ... Access By ID (through the index nodes below it)
        IndexUnique, // Index ... Unique Scan
        IndexRange,  // Index ... Range Scan / Full Scan
        Bitmap,      // Bitmap, Bitmap And, Bitmap Or
        Sort,
        Join,        // Nested Loop Join, Hash Join, Merge Join
        Filter,
        Aggregate,
        Other
    };
    Kind kind = Kind::Other;
    QString text;  // the line as the server wrote it, without the arrow
    QString table; // the table the node reads (index nodes: the table their rows come from)
    QString alias;
    QString index; // index nodes: their index; a table read by index: the indexes used
    std::vector<PlanNode> children;
};

struct PlanWarning {
    QString table;
    QString alias;
    qint64 rows = -1; // known or estimated row count; -1 when unknown
    QString text;     // as the window shows it
};

struct StatementPlan {
    QString classic;  // one line per plan, as isql prints it (no blank line before)
    QString detailed; // the server's text
    std::vector<PlanNode> nodes;
    std::vector<PlanWarning> warnings;
};

// The classic plan without the leading line break the server puts before it.
QString classicPlanText(const QString &serverText);
// The detailed plan's text as a tree: each "-> " line one level under the
// line above it with less indentation.
std::vector<PlanNode> parseDetailedPlan(const QString &text);
// The tables read by a full scan, in plan order.
std::vector<const PlanNode *> fullScans(const std::vector<PlanNode> &nodes);

// Tables with at least this many rows are large.
constexpr qint64 kLargeTableRows = 1000;

// Row counts of tables: estimated from the selectivity of each table's
// unique indexes (kept by the last index statistics), or counted when
// countRows asks (SELECT COUNT(*), one per table).
std::map<QString, qint64> tableRowCounts(DatabaseConnection &connection, DatabaseTransaction &transaction,
                                         const QStringList &tables, bool countRows);
// A warning for each full scan of a table with at least largeRows rows or
// whose size is unknown.
std::vector<PlanWarning> fullScanWarnings(const std::vector<PlanNode> &nodes,
                                          const std::map<QString, qint64> &rowCounts,
                                          qint64 largeRows = kLargeTableRows);

// Prepares sql on the transaction without running it and reads its plan,
// with the full-scan warnings.
StatementPlan planStatement(DatabaseConnection &connection, DatabaseTransaction &transaction, const QString &sql,
                            bool countRows = false, int dialect = 0);

} // namespace quillet::db

Q_DECLARE_METATYPE(quillet::db::StatementPlan)
