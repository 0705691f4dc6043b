/*
 * Turns the server's plan text into a tree and warns about tables read in full. planStatement
 * prepares the SQL and reads both plan texts, parseDetailedPlan builds the nodes from indentation,
 * and a second pass over the finished tree ties index nodes to the tables they serve. The full
 * scans found in that tree then decide which tables tableRowCounts looks up, and fullScanWarnings
 * joins scans and counts by table name. A table missing from the counts means its size is unknown,
 * which is warned about just like a large one.
 */
#include "queryplan.h"

#include "meta.h"

#include <QRegularExpression>

#include <cmath>

namespace quillet::db {

namespace {

// Texts of the server start with a line break; lines end without one.
QString withoutLeadingBreaks(QString text)
{
    // Only line breaks are dropped, not spaces: the first line's indentation is what
    // parseDetailedPlan measures. A text of nothing but breaks comes out empty.
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == u'\n' || text.at(start) == u'\r'))
        ++start;
    text.remove(0, start);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// Undoes the doubling of quotes inside a quoted name: A""B becomes A"B. The enclosing quotes are
// already outside the captured group.
QString unquote(const QString &name)
{
    QString n = name;
    return n.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// Sets the kind from the line's wording, first match wins. Table and index lines are tested first,
// by patterns anchored at the start, so a table named "Join" is not mistaken for a join. Only a
// line matching none of the wordings can become a Statement, and only at the top level; otherwise
// it keeps Kind::Other.
void classify(PlanNode &node, bool topLevel)
{
    static const QRegularExpression table(
        QStringLiteral("^Table \"((?:[^\"]|\"\")*)\"(?: as \"((?:[^\"]|\"\")*)\")? (.*)$"));
    static const QRegularExpression index(QStringLiteral("^Index \"((?:[^\"]|\"\")*)\" (.*)$"));
    const QString &t = node.text;
    if (const QRegularExpressionMatch m = table.match(t); m.hasMatch()) {
        node.table = unquote(m.captured(1));
        node.alias = unquote(m.captured(2));
        // What follows the name and optional alias decides: Table "T" as "A" Full Scan is a full
        // scan of T under alias A, and any other ending counts as access through indexes.
        node.kind = m.captured(3).startsWith(QLatin1String("Full Scan")) ? PlanNode::Kind::FullScan
                                                                         : PlanNode::Kind::TableAccess;
    } else if (const QRegularExpressionMatch m = index.match(t); m.hasMatch()) {
        node.index = unquote(m.captured(1));
        node.kind = m.captured(2).startsWith(QLatin1String("Unique Scan")) ? PlanNode::Kind::IndexUnique
                                                                           : PlanNode::Kind::IndexRange;
    } else if (t.startsWith(QLatin1String("Bitmap"))) {
        node.kind = PlanNode::Kind::Bitmap;
    } else if (t.startsWith(QLatin1String("Sort")) || t.startsWith(QLatin1String("Refetch"))) {
        node.kind = PlanNode::Kind::Sort;
    } else if (t.contains(QLatin1String("Join"))) {
        node.kind = PlanNode::Kind::Join;
    } else if (t.startsWith(QLatin1String("Filter"))) {
        node.kind = PlanNode::Kind::Filter;
    } else if (t.startsWith(QLatin1String("Aggregate"))) {
        node.kind = PlanNode::Kind::Aggregate;
    } else if (topLevel) {
        node.kind = PlanNode::Kind::Statement;
    }
}

// Index nodes learn the table they serve; a table read through indexes
// lists them.
void linkTablesAndIndexes(PlanNode &node, const QString &table, QStringList *indexes)
{
    // Each table access starts a list of its own, which the index nodes below it fill through
    // collect, even across Bitmap nodes between them. With IX_A and IX_B below, its index text
    // ends as "IX_A, IX_B"; an index used twice is listed once.
    QStringList own;
    const bool access = node.kind == PlanNode::Kind::TableAccess;
    const QString &current = access ? node.table : table;
    QStringList *collect = access ? &own : indexes;
    if (node.kind == PlanNode::Kind::IndexUnique || node.kind == PlanNode::Kind::IndexRange) {
        node.table = current;
        if (collect && !collect->contains(node.index))
            collect->append(node.index);
    }
    for (PlanNode &child : node.children)
        linkTablesAndIndexes(child, current, collect);
    if (access)
        node.index = own.join(QStringLiteral(", "));
}

// Walks depth first, parents before children, which gives plan order. The pointers lead into the
// caller's nodes, so they hold only while that tree is neither changed nor destroyed.
void collectFullScans(const std::vector<PlanNode> &nodes, std::vector<const PlanNode *> &out)
{
    for (const PlanNode &n : nodes) {
        if (n.kind == PlanNode::Kind::FullScan)
            out.push_back(&n);
        collectFullScans(n.children, out);
    }
}

} // namespace

QString classicPlanText(const QString &serverText)
{
    return withoutLeadingBreaks(serverText);
}

std::vector<PlanNode> parseDetailedPlan(const QString &text)
{
    // Each line with its depth: the indentation, one more behind an arrow.
    std::vector<std::pair<int, PlanNode>> lines;
    for (const QString &raw : text.split(u'\n')) {
        QString line = raw;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        int indent = 0;
        while (indent < line.size() && line.at(indent) == u' ')
            ++indent;
        QString body = line.mid(indent);
        const bool arrow = body.startsWith(QLatin1String("->"));
        if (arrow)
            body = body.mid(2).trimmed();
        PlanNode node;
        node.text = body;
        // The kind depends on the untouched indentation and arrow, so a statement heading is an
        // arrowless line in column 0.
        classify(node, !arrow && indent == 0);
        lines.emplace_back(arrow ? indent + 1 : indent, std::move(node));
    }
    // A line belongs under the nearest line above it that is less deep.
    size_t next = 0;
    // Takes lines while they are deeper than the parent; a shallower or equal one returns to the
    // caller's level. All levels share next, so each line is placed once. Depths 0, 5, 9, 5 give a
    // root with two children, the first holding the line of depth 9.
    const auto build = [&](auto &self, int parentDepth, std::vector<PlanNode> &out) -> void {
        while (next < lines.size() && lines[next].first > parentDepth) {
            const int depth = lines[next].first;
            PlanNode node = std::move(lines[next].second);
            ++next;
            self(self, depth, node.children);
            out.push_back(std::move(node));
        }
    };
    std::vector<PlanNode> roots;
    while (next < lines.size())
        build(build, -1, roots);
    // Linking needs the complete tree, since a table's indexes are gathered from its descendants.
    for (PlanNode &root : roots)
        linkTablesAndIndexes(root, QString(), nullptr);
    return roots;
}

std::vector<const PlanNode *> fullScans(const std::vector<PlanNode> &nodes)
{
    std::vector<const PlanNode *> out;
    collectFullScans(nodes, out);
    return out;
}

std::map<QString, qint64> tableRowCounts(DatabaseConnection &connection, DatabaseTransaction &transaction,
                                         const QStringList &tables, bool countRows)
{
    std::map<QString, qint64> counts;
    if (tables.isEmpty())
        return counts;
    SqlStatement estimate(connection, transaction);
    // MIN takes the smallest positive selectivity, hence the largest estimate: 0.001 and 0.0005
    // yield 2000 rows. Prepared once, it is bound and executed again for each table.
    estimate.prepare(QStringLiteral("SELECT MIN(RDB$STATISTICS) FROM RDB$INDICES WHERE RDB$RELATION_NAME = ? "
                                    "AND RDB$UNIQUE_FLAG = 1 AND RDB$STATISTICS > 0"));
    for (const QString &table : tables) {
        if (counts.count(table))
            continue;
        if (countRows) {
            SqlStatement count(connection, transaction);
            count.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table));
            count.execute();
            if (count.fetch())
                counts[table] = count.value(0).toLongLong();
            count.closeCursor();
            continue;
        }
        // A unique index holds one key per row: its selectivity is 1/rows.
        estimate.bind(0, table);
        estimate.execute();
        // Without a usable statistic MIN returns NULL and the table gets no entry, leaving its
        // size unknown.
        if (estimate.fetch() && !estimate.isNull(0)) {
            const double selectivity = estimate.value(0).toDouble();
            if (selectivity > 0)
                counts[table] = qint64(std::llround(1.0 / selectivity));
        }
        estimate.closeCursor();
    }
    return counts;
}

std::vector<PlanWarning> fullScanWarnings(const std::vector<PlanNode> &nodes,
                                          const std::map<QString, qint64> &rowCounts, qint64 largeRows)
{
    std::vector<PlanWarning> warnings;
    for (const PlanNode *scan : fullScans(nodes)) {
        PlanWarning w;
        w.table = scan->table;
        w.alias = scan->alias;
        if (const auto it = rowCounts.find(scan->table); it != rowCounts.end())
            w.rows = it->second;
        // An unknown size is -1 and passes this test. With the default limit, 999 rows give no
        // warning and 1000 do.
        if (w.rows >= 0 && w.rows < largeRows)
            continue;
        const QString name = w.alias.isEmpty() || w.alias == w.table ? w.table
                                                                      : w.table + QStringLiteral(" (") + w.alias + u')';
        w.text = w.rows < 0 ? QStringLiteral("Leitura completa de %1: número de linhas desconhecido").arg(name)
                            : QStringLiteral("Leitura completa de %1: cerca de %2 linhas").arg(name).arg(w.rows);
        warnings.push_back(std::move(w));
    }
    return warnings;
}

StatementPlan planStatement(DatabaseConnection &connection, DatabaseTransaction &transaction, const QString &sql,
                            bool countRows, int dialect)
{
    StatementPlan plan;
    {
        // The block ends this statement before the row count queries run. A dialect of 0 leaves
        // the statement's own setting in place.
        SqlStatement st(connection, transaction);
        if (dialect > 0)
            st.setDialect(dialect);
        st.prepare(sql);
        plan.classic = classicPlanText(st.plan(false));
        plan.detailed = withoutLeadingBreaks(st.plan(true));
    }
    plan.nodes = parseDetailedPlan(plan.detailed);
    QStringList tables;
    // Two scans of one table need a single count, yet each still gets its own warning, as the
    // alias may differ.
    for (const PlanNode *scan : fullScans(plan.nodes))
        if (!tables.contains(scan->table))
            tables << scan->table;
    plan.warnings = fullScanWarnings(plan.nodes, tableRowCounts(connection, transaction, tables, countRows));
    return plan;
}

} // namespace quillet::db
