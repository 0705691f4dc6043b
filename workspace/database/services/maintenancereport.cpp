/*
 * Turns the text that the service manager prints for validation, statistics, backup and restore
 * into values the caller can use. The parsers work from line prefixes and regular expressions
 * matching the English wording of the output, and lines they don't recognise are passed over
 * without an error. The validation and statistics parsers take a complete list of lines and build
 * a fresh result from it. CopyProgress instead keeps its counts between calls, so its lines must
 * be fed one by one as they arrive.
 */
#include "maintenancereport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quillet::db {

// Adds up the counts rather than the entries: a single finding "Number of record level errors"
// with count 3 contributes 3.
qint64 ValidationReport::errorCount() const
{
    qint64 n = 0;
    for (const ValidationFinding &f : findings)
        if (f.kind == ValidationFinding::Error)
            n += f.count;
    return n;
}

qint64 ValidationReport::warningCount() const
{
    qint64 n = 0;
    for (const ValidationFinding &f : findings)
        if (f.kind == ValidationFinding::Warning)
            n += f.count;
    return n;
}

// Reduces each line to its bare message, then tries the counted form before the loose one.
// "12:31:07.25 Number of record level errors : 3" becomes an Error finding with the text "Number
// of record level errors" and count 3. Findings keep the order of the lines.
ValidationReport parseValidationReport(const QStringList &lines)
{
    // The engine sums up per kind: "Number of record level errors : 3".
    static const QRegularExpression summary(
        QStringLiteral("^(Number of .*\\b(errors?|warnings?))\\s*:\\s*(\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Other lines that name a fault on their own ("Error: ...", "Warning: ...").
    static const QRegularExpression loose(QStringLiteral("^(error|warning)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The online validation's "12:31:07.25 " in front of each line.
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}(\\.\\d+)?\\s+"));
    ValidationReport report;
    bool summarySeen = false;
    for (QString line : lines) {
        line = line.trimmed();
        // The leading dash has to go before the time is removed, because the time and both message
        // patterns are anchored to the start of the line.
        if (line.startsWith(u'-'))
            line = line.mid(1).trimmed();
        line.remove(time);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("Summary of validation errors"), Qt::CaseInsensitive)) {
            // The heading is only remembered here, since the counts that may follow it say more;
            // it becomes a finding of its own after the loop if no error was counted.
            summarySeen = true;
            continue;
        }
        ValidationFinding f;
        if (const auto m = summary.match(line); m.hasMatch()) {
            f.text = m.captured(1).simplified();
            f.count = m.captured(3).toLongLong();
            f.kind = m.captured(2).startsWith(QLatin1String("warning"), Qt::CaseInsensitive)
                         ? ValidationFinding::Warning
                         : ValidationFinding::Error;
            // A kind reported with zero occurrences is not a finding.
            if (f.count == 0)
                continue;
        } else if (const auto m = loose.match(line); m.hasMatch()) {
            f.text = line;
            f.kind = m.captured(1).compare(QLatin1String("warning"), Qt::CaseInsensitive) == 0
                         ? ValidationFinding::Warning
                         : ValidationFinding::Error;
        } else {
            continue;
        }
        report.findings.append(f);
    }
    // The engine's status does not always carry the counts after its summary
    // line; the summary alone still means errors were found.
    if (summarySeen && report.errorCount() == 0)
        report.findings.append({ValidationFinding::Error, QStringLiteral("Summary of validation errors"), 1});
    return report;
}

// Looks anywhere inside each line, unlike the anchored patterns of parseValidationReport, and
// needs no number after the colon, so a count of zero also makes the answer true.
bool isValidationSummary(const QStringList &statusLines)
{
    static const QRegularExpression counts(QStringLiteral("Number of .*\\b(errors?|warnings?)\\s*:"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : statusLines)
        if (line.contains(QLatin1String("Summary of validation errors"), Qt::CaseInsensitive) ||
            counts.match(line).hasMatch())
            return true;
    return false;
}

// Exact, case-sensitive lookup that gives the first match or null. The pointer refers into the
// tables list, so it must not be kept across a change to that list.
const TableStorageStatistics *DatabaseStatistics::table(const QString &name) const
{
    for (const TableStorageStatistics &t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

const IndexStatistics *DatabaseStatistics::index(const QString &name) const
{
    for (const IndexStatistics &i : indices)
        if (i.name == name)
            return &i;
    return nullptr;
}

namespace {

// "Average record length: 24.36, total records: 1000" -> lower-case keys.
void readPairs(const QString &line, QHash<QString, QString> &into)
{
    for (const QString &part : line.split(QStringLiteral(", "))) {
        // Splitting at the last colon leaves earlier colons in the key. Parts with no colon, or
        // with nothing before it, are skipped.
        const qsizetype colon = part.lastIndexOf(u':');
        if (colon <= 0)
            continue;
        QString value = part.mid(colon + 1).trimmed();
        // The percent sign would make the number conversion fail and yield 0, so "72%" is stored
        // as "72".
        if (value.endsWith(u'%'))
            value.chop(1);
        into.insert(part.left(colon).trimmed().toLower(), value);
    }
}

// A missing key or text that is not a whole number gives 0. "24.36" would also give 0 here, which
// is why averages with decimals go through real().
qint64 integer(const QHash<QString, QString> &v, const char *key)
{
    return v.value(QLatin1String(key)).toLongLong();
}

double real(const QHash<QString, QString> &v, const char *key)
{
    return v.value(QLatin1String(key)).toDouble();
}

} // namespace

// A small state machine over the lines: header pairs are read first, then tables and their
// indices. A table or index line opens an entry, the lines below it gather pairs in values, and
// the next such line, the completion line or the end of input closes it.
DatabaseStatistics parseStatistics(const QStringList &lines)
{
    // "T1 (128)" at the start of a line opens a table; "    Index X (1)" an index.
    static const QRegularExpression tableLine(QStringLiteral("^(\\S.*) \\((\\d+)\\)\\s*$"));
    static const QRegularExpression indexLine(QStringLiteral("^\\s+Index (.+) \\((\\d+)\\)\\s*$"));
    enum Section { Preamble, Header, Pages } section = Preamble;
    DatabaseStatistics stats;
    QHash<QString, QString> values;
    enum Open { None, Table, Index } open = None;

    // Writes the gathered pairs into the last table or index, so it must run before a new entry is
    // appended, or they would land in the wrong one. Clearing values stops one entry's numbers
    // from leaking into the next. With nothing open it merely clears.
    auto close = [&] {
        if (open == Table) {
            TableStorageStatistics &t = stats.tables.last();
            t.records = integer(values, "total records");
            t.averageRecordLength = real(values, "average record length");
            t.versions = integer(values, "total versions");
            t.maxVersions = integer(values, "max versions");
            t.dataPages = integer(values, "data pages");
            t.averageFill = int(integer(values, "average fill"));
        } else if (open == Index) {
            IndexStatistics &i = stats.indices.last();
            i.depth = int(integer(values, "depth"));
            i.leafBuckets = integer(values, "leaf buckets");
            i.nodes = integer(values, "nodes");
            i.averageDataLength = real(values, "average data length");
            i.totalDuplicates = integer(values, "total dup");
            i.maxDuplicates = integer(values, "max dup");
        }
        values.clear();
        open = None;
    };

    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (section != Pages && line.startsWith(QLatin1String("Database header page information"))) {
            section = Header;
            continue;
        }
        if (line.startsWith(QLatin1String("Analyzing database pages"))) {
            section = Pages;
            continue;
        }
        if (section == Header) {
            if (line.isEmpty() || line.startsWith(QLatin1String("Variable header data")))
                section = Preamble;
            else {
                // The untrimmed line is split at tabs and empty pieces dropped, so "\tPage
                // size\t\t8192" gives "Page size" and "8192". A label without a value is left out.
                const QStringList parts = raw.split(u'\t', Qt::SkipEmptyParts);
                if (parts.size() >= 2)
                    stats.header.append({parts.first().trimmed(), parts.last().trimmed()});
            }
            continue;
        }
        if (section != Pages)
            continue;
        if (line.startsWith(QLatin1String("Gstat completion time"))) {
            close();
            break;
        }
        // Matched against the raw line because indentation is what separates an index from a
        // table. An index needs a table before it, whose name it takes as owner.
        if (const auto m = indexLine.match(raw); m.hasMatch() && !stats.tables.isEmpty()) {
            close();
            IndexStatistics i;
            i.table = stats.tables.last().name;
            i.name = m.captured(1);
            i.indexId = m.captured(2).toInt();
            stats.indices.append(i);
            open = Index;
            continue;
        }
        if (const auto m = tableLine.match(raw); m.hasMatch()) {
            close();
            TableStorageStatistics t;
            t.name = m.captured(1);
            t.relationId = m.captured(2).toInt();
            stats.tables.append(t);
            open = Table;
            continue;
        }
        // Fill distribution rows ("0 - 19% = 0") carry no pairs.
        if (open != None && !line.contains(u'='))
            readPairs(line, values);
    }
    close();
    return stats;
}

// Writes a subset: header pairs, relation and index ids, leaf buckets and duplicate counts are
// left out, while distinct keys and selectivity are computed by the index entry. Empty lists
// become empty arrays.
QByteArray statisticsJson(const DatabaseStatistics &stats)
{
    QJsonArray tables;
    for (const TableStorageStatistics &t : stats.tables)
        tables.append(QJsonObject{{QStringLiteral("name"), t.name},
                                  {QStringLiteral("records"), t.records},
                                  {QStringLiteral("averageRecordLength"), t.averageRecordLength},
                                  {QStringLiteral("versions"), t.versions},
                                  {QStringLiteral("maxVersions"), t.maxVersions},
                                  {QStringLiteral("dataPages"), t.dataPages},
                                  {QStringLiteral("averageFill"), t.averageFill}});
    QJsonArray indices;
    for (const IndexStatistics &i : stats.indices)
        indices.append(QJsonObject{{QStringLiteral("table"), i.table},
                                   {QStringLiteral("name"), i.name},
                                   {QStringLiteral("depth"), i.depth},
                                   {QStringLiteral("nodes"), i.nodes},
                                   {QStringLiteral("averageDataLength"), i.averageDataLength},
                                   {QStringLiteral("distinctKeys"), i.distinctKeys()},
                                   {QStringLiteral("selectivity"), i.selectivity()}});
    return QJsonDocument(QJsonObject{{QStringLiteral("tables"), tables}, {QStringLiteral("indices"), indices}})
        .toJson(QJsonDocument::Indented);
}

// Searches from the end, where the closing message is expected, so a long verbose log is normally
// settled in a few steps. An empty log counts as unfinished.
bool restoreFinished(const QStringList &lines)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(QLatin1String("finishing, closing, and going home")))
            return true;
    return false;
}

// Table lines raise the total and data lines the done count; true means one of them changed. After
// two "writing table" lines and one "writing data for table" line the state is 1 of 2.
bool CopyProgress::feed(const QString &line)
{
    static const QRegularExpression data(QStringLiteral("\\b(writing|restoring) data for table\\b"));
    static const QRegularExpression table(QStringLiteral("\\b(writing|restoring) table\\b"));
    if (data.match(line).hasMatch()) {
        ++m_done;
        // Keeps the total from falling below the done count when a data line comes without its
        // table line, so percent() cannot exceed 100.
        m_total = std::max(m_total, m_done);
        return true;
    }
    if (table.match(line).hasMatch()) {
        ++m_total;
        return true;
    }
    return false;
}

// Gives -1 while no table has been seen, which also avoids dividing by zero. The product is taken
// in 64 bits so it cannot overflow an int, and the result is rounded down: 2 of 3 gives 66.
int CopyProgress::percent() const
{
    if (m_total == 0)
        return -1;
    return int(qint64(m_done) * 100 / m_total);
}

} // namespace quillet::db
