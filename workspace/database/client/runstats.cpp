/*
 * Turns the attachment's cumulative counters into the cost of a run by subtracting one reading
 * from a later one. RunMeter brackets each piece of work, takes the readings or reuses the last
 * one, and adds the differences to its RunStatistics. Whether a reading can be reused rests on two
 * values kept beside it, the attachment serial and the count of checked calls: both must be
 * unchanged. Differences are gathered by relation id, and names come in only with resolveNames,
 * which has to run before tables or table() hold anything.
 */
#include "runstats.h"

#include "statement.h"

#include <algorithm>

namespace quillet::db {

namespace {

// Little-endian integers of the info buffers (what isc_vax_integer reads),
// without a call into the client per value.
qint64 vaxInteger(const char *p, int length)
{
    // Byte i lands at bit 8*i, so the bytes 2C 01 give 0x012C = 300. A length of 0 gives 0, and
    // bytes past the eighth are ignored.
    quint64 value = 0;
    for (int i = 0; i < length && i < 8; ++i)
        value |= quint64(quint8(p[i])) << (8 * i);
    // Fills the upper bytes when the top bit of the last byte is set, so FF FF with length 2 gives
    // -1. Callers that need an unsigned value mask the result. A length of 8 is left out because a
    // shift by 64 is undefined.
    if (length > 0 && length < 8 && (quint8(p[length - 1]) & 0x80))
        value |= ~quint64(0) << (8 * length); // sign-extend
    return qint64(value);
}

// An item added here also needs a case in tableCounterOf or in the switch of readDatabaseCounters;
// otherwise its answer is parsed and dropped.
constexpr char kCounterItems[] = {
    isc_info_reads,          isc_info_writes,        isc_info_fetches,      isc_info_marks,
    isc_info_current_memory, isc_info_max_memory,    isc_info_read_idx_count, isc_info_read_seq_count,
    isc_info_insert_count,   isc_info_update_count,  isc_info_delete_count, isc_info_backout_count,
    isc_info_purge_count,    isc_info_expunge_count, isc_info_end};

// Returns the index into TableCounts, or -1 for an item that carries a single value instead of a
// per-table list.
int tableCounterOf(char item)
{
    switch (item) {
    case isc_info_read_idx_count: return IndexedReads;
    case isc_info_read_seq_count: return NonIndexedReads;
    case isc_info_insert_count: return Inserts;
    case isc_info_update_count: return Updates;
    case isc_info_delete_count: return Deletes;
    case isc_info_backout_count: return Backouts;
    case isc_info_purge_count: return Purges;
    case isc_info_expunge_count: return Expunges;
    default: return -1;
    }
}

// System tables have relation ids below this one.
constexpr int kFirstUserRelation = 128;

} // namespace

const char *tableCounterKey(TableCounter counter)
{
    // Indexed by the enum value, so the order must match TableCounter; TableCounterCount itself is
    // not a valid argument.
    static const char *const keys[TableCounterCount] = {"indexed_reads", "non_indexed_reads", "inserts",
                                                        "updates",       "deletes",           "backouts",
                                                        "purges",        "expunges"};
    return keys[counter];
}

DatabaseCounters readDatabaseCounters(DatabaseConnection &connection)
{
    if (!connection.Connected())
        throw EDatabaseError(QStringLiteral("Database not connected."));
    FirebirdClientLibrary &lib = connection.client();
    // Per-table lists grow with the tables touched: a larger buffer when the
    // answer was cut.
    std::vector<char> buffer(2048);
    for (;;) {
        Status st;
        lib.isc_database_info(st, connection.handle(), short(sizeof kCounterItems), kCounterItems,
                              short(std::min<size_t>(buffer.size(), 32767)), buffer.data());
        connection.check(st);
        bool truncated = false;
        // Starts afresh on each attempt, so what was parsed from a cut answer is discarded.
        DatabaseCounters c;
        const char *p = buffer.data();
        const char *end = p + buffer.size();
        // Each entry is a tag byte, a two-byte length and that many bytes of data; three bytes
        // must remain for the header to be readable.
        while (p + 3 <= end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            const int length = int(vaxInteger(p, 2)) & 0xFFFF;
            p += 2;
            if (p + length > end) {
                truncated = true;
                break;
            }
            const int counter = tableCounterOf(item);
            if (counter >= 0) {
                // (relation id: 2 bytes, count: 4 bytes) pairs
                for (const char *q = p; q + 6 <= p + length; q += 6) {
                    const int relation = int(vaxInteger(q, 2)) & 0xFFFF;
                    // The mask undoes the sign extension: FF FF FF FF counts as 4294967295, not
                    // -1.
                    c.tables[relation][size_t(counter)] = vaxInteger(q + 2, 4) & 0xFFFFFFFFLL;
                }
            } else {
                const qint64 value = vaxInteger(p, length);
                switch (item) {
                case isc_info_reads: c.reads = value; break;
                case isc_info_writes: c.writes = value; break;
                case isc_info_fetches: c.fetches = value; break;
                case isc_info_marks: c.marks = value; break;
                case isc_info_current_memory: c.currentMemory = value; break;
                case isc_info_max_memory: c.maxMemory = value; break;
                default: break;
                }
            }
            p += length;
        }
        if (!truncated)
            return c;
        if (buffer.size() >= 32767)
            throw EDatabaseError(QStringLiteral("The database counters do not fit in an answer."));
        // The size goes 2048, 8192, 32767: the length is passed as a short, so 32767 is the
        // ceiling and a cut answer at that size raises the error above.
        buffer.assign(std::min<size_t>(buffer.size() * 4, 32767), 0);
    }
}

// ---------------------------------------------------------------------------

void RelationNames::load(DatabaseConnection &connection)
{
    // Cleared before the query: if the query raises, the map stays empty and the next lookup loads
    // again.
    m_names.clear();
    m_serial = connection.attachmentSerial();
    DatabaseTransaction tr;
    tr.setDataBase(&connection);
    {
        // The inner scope destroys the statement before its transaction is committed.
        SqlStatement st(connection, tr);
        st.prepare(QStringLiteral("SELECT RDB$RELATION_ID, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"));
        st.execute();
        while (st.fetch())
            m_names.insert(st.value(0).toInt(), st.value(1).toString());
    }
    tr.Commit();
}

QString RelationNames::name(DatabaseConnection &connection, int id)
{
    if (m_serial != connection.attachmentSerial() || !m_names.contains(id))
        load(connection);
    // An id still unknown after the reload, such as that of a table since dropped, shows as
    // "#200", and each further lookup of it reloads the names.
    return m_names.value(id, QStringLiteral("#%1").arg(id));
}

// ---------------------------------------------------------------------------

void RunStatistics::add(const DatabaseCounters &before, const DatabaseCounters &after)
{
    reads += after.reads - before.reads;
    writes += after.writes - before.writes;
    fetches += after.fetches - before.fetches;
    marks += after.marks - before.marks;
    // Memory figures are levels, not running totals, so the latest one and the highest one are
    // kept instead of a difference.
    currentMemory = after.currentMemory;
    maxMemory = std::max(maxMemory, after.maxMemory);
    for (const auto &[relation, counts] : after.tables) {
        const auto old = before.tables.find(relation);
        TableCounts delta{};
        bool moved = false;
        for (size_t i = 0; i < delta.size(); ++i) {
            // A relation missing from the earlier reading had no counts yet and starts from 0: 40
            // before and 55 after adds 15, no entry before and 55 after adds 55.
            delta[i] = counts[i] - (old == before.tables.end() ? 0 : old->second[i]);
            moved = moved || delta[i] != 0;
        }
        // Skipped before byRelation is indexed, since indexing would create an entry for a table
        // the work never touched.
        if (!moved)
            continue;
        TableCounts &sum = byRelation[relation];
        for (size_t i = 0; i < delta.size(); ++i)
            sum[i] += delta[i];
    }
}

void RunStatistics::resolveNames(DatabaseConnection &connection, RelationNames &names)
{
    tables.clear();
    for (const auto &[relation, counts] : byRelation)
        tables.push_back({names.name(connection, relation), counts});
    std::sort(tables.begin(), tables.end(),
              [](const TableStatistics &a, const TableStatistics &b) { return a.table < b.table; });
}

qint64 RunStatistics::rowsChanged() const
{
    qint64 rows = 0;
    // 3 inserts and 2 updates on relation 130 give 5; changes to relation 6, a system table, are
    // not counted.
    for (const auto &[relation, counts] : byRelation)
        if (relation >= kFirstUserRelation)
            rows += counts[Inserts] + counts[Updates] + counts[Deletes];
    return rows;
}

const TableStatistics *RunStatistics::table(const QString &name) const
{
    // The match is exact, letter case included. The pointer leads into tables and is invalid after
    // the next resolveNames.
    for (const TableStatistics &t : tables)
        if (t.table == name)
            return &t;
    return nullptr;
}

// ---------------------------------------------------------------------------

void RunMeter::begin(DatabaseConnection &connection)
{
    if (m_paused) {
        // Compared before settle, whose own reading talks to the server. settle also needs
        // m_paused still set, or it returns without doing anything.
        const bool untouched =
            m_pausedSerial == connection.attachmentSerial() && m_pausedCalls == connection.checkedCalls();
        if (!untouched)
            settle(connection);
        m_paused = false;
        // m_before still holds the reading from before the pause, so the next end covers both
        // pieces with one difference.
        if (untouched) {
            m_open = true;
            m_clock.start();
            return;
        }
    }
    // After a settle just above, this finds the reading settle took and does not ask the server
    // twice.
    if (m_haveLast && m_lastSerial == connection.attachmentSerial() && m_lastCalls == connection.checkedCalls())
        m_before = m_last;
    else
        m_before = readDatabaseCounters(connection);
    m_open = true;
    m_clock.start();
}

void RunMeter::pause(DatabaseConnection &connection)
{
    if (!m_open)
        return;
    m_stats.elapsedUs += m_clock.nsecsElapsed() / 1000;
    m_open = false;
    m_paused = true;
    // Remembered so that begin can tell whether anything ran on the attachment during the pause.
    m_pausedSerial = connection.attachmentSerial();
    m_pausedCalls = connection.checkedCalls();
}

void RunMeter::settle(DatabaseConnection &connection)
{
    if (!m_paused)
        return;
    m_paused = false;
    m_open = true;
    m_clock.start(); // the paused time is not the run's
    end(connection);
}

void RunMeter::end(DatabaseConnection &connection)
{
    if (!m_open)
        return;
    m_stats.elapsedUs += m_clock.nsecsElapsed() / 1000;
    m_open = false;
    // Dropped first, so that a lost connection or a failed reading leaves no stale reading for the
    // next begin. The time measured is kept either way.
    m_haveLast = false;
    if (!connection.Connected())
        return;
    m_last = readDatabaseCounters(connection);
    m_lastSerial = connection.attachmentSerial();
    // Taken after the reading, so the reading's own call does not look like later work.
    m_lastCalls = connection.checkedCalls();
    m_haveLast = true;
    m_stats.add(m_before, m_last);
}

} // namespace quillet::db
