#pragma once
// What a run cost on the server: the attachment's counters (isc_database_info)
// taken before and after each piece of work, their differences added up per
// run. Per-table counters arrive by relation id; RelationNames turns ids into
// table names, reading RDB$RELATIONS once per attachment (and again only
// when an id it does not know turns up).

#include "connection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaType>

#include <array>
#include <map>
#include <vector>

namespace quillet::db {

// The per-table counters, in the order the statistics show them.
enum TableCounter {
    IndexedReads,
    NonIndexedReads,
    Inserts,
    Updates,
    Deletes,
    Backouts,
    Purges,
    Expunges,
    TableCounterCount
};
using TableCounts = std::array<qint64, TableCounterCount>;

// The column names of the command line's statistics (`indexed_reads`, ...).
const char *tableCounterKey(TableCounter counter);

// One reading of the attachment's counters.
struct DatabaseCounters {
    qint64 reads = 0;   // pages read from disk
    qint64 writes = 0;  // pages written
    qint64 fetches = 0; // pages fetched from the cache
    qint64 marks = 0;   // pages marked changed
    qint64 currentMemory = 0;
    qint64 maxMemory = 0;
    std::map<int, TableCounts> tables; // by relation id
};

// Reads the counters of the connection's attachment: one round trip.
DatabaseCounters readDatabaseCounters(DatabaseConnection &connection);

// Relation ids of one attachment and their names.
class RelationNames {
public:
    // The table's name; reads RDB$RELATIONS (in a transaction of its own)
    // on the first call for an attachment and when id is unknown.
    QString name(DatabaseConnection &connection, int id);

private:
    void load(DatabaseConnection &connection);
    QHash<int, QString> m_names;
    quint64 m_serial = 0;
};

struct TableStatistics {
    QString table;
    TableCounts counts{};
};

// The cost of one run: the counters' differences over the work measured
// (a statement's execution and every fetch of its rows), the time spent in
// that work to the first row and to the end, and the rows fetched.
struct RunStatistics {
    qint64 reads = 0;
    qint64 writes = 0;
    qint64 fetches = 0;
    qint64 marks = 0;
    qint64 currentMemory = 0; // after the last piece of work
    qint64 maxMemory = 0;
    qint64 elapsedUs = 0;      // time spent in the measured work
    qint64 firstRowUs = -1;    // to the first row; -1 when none was fetched
    qint64 rowsFetched = 0;
    std::map<int, TableCounts> byRelation;
    std::vector<TableStatistics> tables; // tables that moved, by name (after resolveNames)

    bool empty() const { return elapsedUs == 0 && byRelation.empty(); }
    // Adds what changed between two readings.
    void add(const DatabaseCounters &before, const DatabaseCounters &after);
    // Fills tables from byRelation, in name order.
    void resolveNames(DatabaseConnection &connection, RelationNames &names);
    // Inserts, updates and deletes of user tables (relation ids of system
    // tables are below 128): the rows a statement changed, triggers included.
    qint64 rowsChanged() const;
    const TableStatistics *table(const QString &name) const;
};

// Measures pieces of work on one connection into a RunStatistics: begin()
// before each piece, end() after it (readings are taken only between them).
// A piece that begins where the last one ended, nothing having run on the
// attachment in between (the grid's next fetch), starts from the last
// reading instead of taking one.
class RunMeter {
public:
    void reset() { m_stats = RunStatistics(); m_open = false; m_paused = false; }
    void begin(DatabaseConnection &connection);
    void end(DatabaseConnection &connection);
    // Ends the piece's time but not its counters: the next begin() goes on
    // from the same reading when nothing ran on the attachment in between
    // (what did run counts otherwise). A result's execution and its first
    // fetch take one reading fewer so.
    void pause(DatabaseConnection &connection);
    // Ends a paused piece with a reading.
    void settle(DatabaseConnection &connection);
    bool paused() const { return m_paused; }
    bool measuring() const { return m_open; }
    // A row was fetched inside the current piece of work.
    void rowFetched()
    {
        ++m_stats.rowsFetched;
        if (m_stats.firstRowUs < 0 && m_open)
            m_stats.firstRowUs = m_stats.elapsedUs + m_clock.nsecsElapsed() / 1000;
    }
    RunStatistics &statistics() { return m_stats; }
    const RunStatistics &statistics() const { return m_stats; }

private:
    RunStatistics m_stats;
    DatabaseCounters m_before;
    DatabaseCounters m_last; // the last reading, of attachment m_lastSerial after m_lastCalls calls
    quint64 m_lastSerial = 0;
    quint64 m_lastCalls = 0;
    bool m_haveLast = false;
    bool m_paused = false;
    quint64 m_pausedSerial = 0;
    quint64 m_pausedCalls = 0;
    QElapsedTimer m_clock;
    bool m_open = false;
};

} // namespace quillet::db

Q_DECLARE_METATYPE(quillet::db::RunStatistics)
