#pragma once
// What the maintenance actions say, read into records: the validation
// report (errors and warnings), the database statistics (a row per table
// and per index) and the progress a backup or restore shows in its verbose
// lines. Plain functions over the lines, so they are tested on real output.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quillet::db {

struct ValidationFinding {
    enum Kind { Error, Warning };
    Kind kind = Error;
    QString text;  // "Number of data page errors", or the line as the engine wrote it
    qint64 count = 1;
};

struct ValidationReport {
    QList<ValidationFinding> findings;
    qint64 errorCount() const;
    qint64 warningCount() const;
    bool hasErrors() const { return errorCount() > 0; }
};

// Reads the lines of a validation (the service's output, with or without the
// time the online validation puts in front, and the lines of the status it
// ends with; leading "-" of status lines are ignored).
ValidationReport parseValidationReport(const QStringList &lines);

// The status a full validation ends with when it found faults (its summary),
// as opposed to a failure to validate at all.
bool isValidationSummary(const QStringList &statusLines);

struct TableStorageStatistics {
    QString name;
    int relationId = 0;
    qint64 records = 0;
    double averageRecordLength = 0;
    qint64 versions = 0;
    qint64 maxVersions = 0;
    qint64 dataPages = 0;
    int averageFill = 0; // percent
};

struct IndexStatistics {
    QString table;
    QString name;
    int indexId = 0;
    int depth = 0;
    qint64 leafBuckets = 0;
    qint64 nodes = 0;
    double averageDataLength = 0;
    qint64 totalDuplicates = 0;
    qint64 maxDuplicates = 0;
    // Keys that differ from the one before them in the index.
    qint64 distinctKeys() const { return nodes - totalDuplicates; }
    // 1 / distinct keys, as the engine keeps it; 0 for an empty index.
    double selectivity() const { return distinctKeys() > 0 ? 1.0 / double(distinctKeys()) : 0.0; }
};

struct DatabaseStatistics {
    QList<QPair<QString, QString>> header; // the header page's items, in order
    QList<TableStorageStatistics> tables;
    QList<IndexStatistics> indices;
    const TableStorageStatistics *table(const QString &name) const;
    const IndexStatistics *index(const QString &name) const;
};

// Reads the output of the statistics action (header, data and index pages,
// record versions).
DatabaseStatistics parseStatistics(const QStringList &lines);

// The statistics as JSON: {"tables": [...], "indices": [...]}.
QByteArray statisticsJson(const DatabaseStatistics &stats);

// Whether a restore's verbose output reached the engine's closing line
// ("finishing, closing, and going home"). A restore that stops at the end
// of a truncated backup neither fails nor, through every engine, asks the
// service's client for the next volume: the missing line is what tells.
bool restoreFinished(const QStringList &lines);

// The progress a backup or restore shows: its metadata phase names every
// table ("writing table T", "restoring table T"), its data phase each one it
// copies ("writing data for table T", "restoring data for table T").
class CopyProgress {
public:
    // True when the line moved the count.
    bool feed(const QString &line);
    int tablesDone() const { return m_done; }
    int tablesTotal() const { return m_total; }
    // 0..100; -1 while the total is not known.
    int percent() const;

private:
    int m_done = 0;
    int m_total = 0;
};

} // namespace quillet::db
