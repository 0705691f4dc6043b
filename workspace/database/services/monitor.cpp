/*
 * Queries the MON$ tables and assembles their rows into one MonitorSnapshot, prepares a statement
 * to get its plan, and cancels statements or ends attachments by deleting their rows. read() works
 * top down in a single transaction: counters and reader first, then the statistics into hashes,
 * then attachments, transactions, statements and call stacks. Transactions and statements find
 * their attachment, and calls their statement, through maps of list positions filled by the
 * earlier queries; rows without a collected parent are dropped. Cancelling and disconnecting share
 * deleteRow(), which looks up the owning attachment before it removes anything.
 */
#include "monitor.h"

#include "connection.h"
#include "statement.h"

#include <QHash>
#include <QVariantList>

#include <algorithm>

namespace quillet::db {

namespace {

// Read-only read committed: it holds back nothing on the server, and the
// server keeps one monitoring snapshot for the whole transaction.
QByteArray transactionParams(char access)
{
    // With rec_version a reader takes the last committed version of a row even when a newer
    // uncommitted one exists; nowait turns a lock conflict into an immediate error instead of a
    // wait.
    const char tpb[] = {isc_tpb_version3, access, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    // The array has no terminating zero, so its length of five bytes is passed along.
    return QByteArray(tpb, sizeof tpb);
}
QByteArray readTransactionParams() { return transactionParams(isc_tpb_read); }
QByteArray writeTransactionParams() { return transactionParams(isc_tpb_write); }

// A statement's rows, one call per row, columns read by index.
template <typename Row>
void eachRow(DatabaseConnection &c, DatabaseTransaction &tr, const QString &sql, Row row,
             const QVariantList &parameters = {})
{
    // The statement lives only for this call, so it is gone before the caller commits the
    // transaction.
    SqlStatement st(c, tr);
    st.prepare(sql);
    for (int i = 0; i < parameters.size(); ++i)
        st.bind(i, parameters.at(i));
    st.execute();
    // An empty result never calls row, so variables the caller captured keep their initial values;
    // deleteRow() relies on that.
    while (st.fetch())
        row(st);
}

// NULL becomes 0, so a column where the two differ needs its own isNull test, as the lock timeout
// in read() has.
qint64 integer(SqlStatement &st, int i) { return st.isNull(i) ? 0 : st.value(i).toLongLong(); }
// Trimming removes the blanks that pad CHAR columns; without it names would not compare or display
// properly.
QString text(SqlStatement &st, int i) { return st.isNull(i) ? QString() : st.value(i).toString().trimmed(); }
QDateTime timestamp(SqlStatement &st, int i) { return st.isNull(i) ? QDateTime() : st.value(i).toDateTime(); }

// Keyed by MON$STAT_ID. Looking up an id that is not there with value() yields zeros, so a row
// without statistics needs no special case.
struct Stats {
    QHash<qint64, MonitorIo> io;
    QHash<qint64, MonitorRecords> records;
    QHash<qint64, std::pair<qint64, qint64>> memory; // used, allocated
};

// The statistics tables once each, by MON$STAT_ID: cheaper than joining
// every listed row to them.
Stats readStats(DatabaseConnection &c, DatabaseTransaction &tr)
{
    Stats s;
    // Groups 1, 2 and 3 are attachments, transactions and statements; the database and call levels
    // have no place in the snapshot.
    eachRow(c, tr,
            QStringLiteral("SELECT MON$STAT_ID, MON$PAGE_READS, MON$PAGE_WRITES, MON$PAGE_FETCHES, MON$PAGE_MARKS "
                           "FROM MON$IO_STATS WHERE MON$STAT_GROUP IN (1, 2, 3)"),
            [&s](SqlStatement &st) {
                // The braces fill MonitorIo in the order its members are declared, so the column
                // order of the SELECT and the struct must change together.
                s.io.insert(integer(st, 0), {integer(st, 1), integer(st, 2), integer(st, 3), integer(st, 4)});
            });
    eachRow(c, tr,
            QStringLiteral("SELECT MON$STAT_ID, MON$RECORD_SEQ_READS, MON$RECORD_IDX_READS, MON$RECORD_INSERTS, "
                           "MON$RECORD_UPDATES, MON$RECORD_DELETES, MON$RECORD_BACKOUTS, MON$RECORD_PURGES, "
                           "MON$RECORD_EXPUNGES FROM MON$RECORD_STATS WHERE MON$STAT_GROUP IN (1, 2, 3)"),
            [&s](SqlStatement &st) {
                // Columns 1 to 8 follow the member order of MonitorRecords, from seqReads to
                // expunges.
                s.records.insert(integer(st, 0), {integer(st, 1), integer(st, 2), integer(st, 3), integer(st, 4),
                                                  integer(st, 5), integer(st, 6), integer(st, 7), integer(st, 8)});
            });
    // Memory is read for group 1 alone because only MonitorAttachment carries memory figures.
    eachRow(c, tr,
            QStringLiteral("SELECT MON$STAT_ID, MON$MEMORY_USED, MON$MEMORY_ALLOCATED FROM MON$MEMORY_USAGE "
                           "WHERE MON$STAT_GROUP = 1"),
            [&s](SqlStatement &st) { s.memory.insert(integer(st, 0), {integer(st, 1), integer(st, 2)}); });
    return s;
}

} // namespace

bool MonitorSnapshot::onlyOwn() const
{
    // An administrator sees everybody, so a list that happens to hold one user's attachments is
    // still the complete one.
    if (admin)
        return false;
    // An empty list also counts as only own, since all_of is true when there is nothing to test.
    return std::all_of(attachments.cbegin(), attachments.cend(), [this](const MonitorAttachment &a) {
        return a.user.compare(user, Qt::CaseInsensitive) == 0;
    });
}

// The pointer leads into this snapshot's list, so it must not outlive the snapshot or a change to
// that list.
const MonitorAttachment *MonitorSnapshot::attachment(qint64 id) const
{
    for (const MonitorAttachment &a : attachments)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Idle statements and those of the attachment that did the reading were not collected, so their
// ids give null.
const MonitorStatement *MonitorSnapshot::statement(qint64 id) const
{
    for (const MonitorAttachment &a : attachments)
        for (const MonitorStatement &s : a.statements)
            if (s.id == id)
                return &s;
    return nullptr;
}

const MonitorAttachment *MonitorSnapshot::holderOfOldestActive() const
{
    // The counter and the transaction ids come from the same monitoring snapshot, so comparing
    // them for equality is enough.
    for (const MonitorAttachment &a : attachments)
        for (const MonitorTransaction &t : a.transactions)
            if (t.id == counters.oldestActive)
                return &a;
    return nullptr;
}

bool MonitorReader::isOwn(qint64 attachmentId) const
{
    // The connection's own id is tested separately, so it is protected even when
    // setOwnAttachments() was never called.
    return attachmentId == m_connection.attachmentId() || m_own.contains(attachmentId);
}

MonitorSnapshot MonitorReader::read()
{
    // All queries below share this transaction and therefore one snapshot; with separate ones, ids
    // from one query might no longer match those of the next.
    DatabaseTransaction tr;
    tr.setParams(readTransactionParams());
    tr.setDataBase(&m_connection);
    MonitorSnapshot snap;
    DatabaseConnection &c = m_connection;

    // This has to run before the attachments are read, because their rows are compared with
    // currentAttachment.
    eachRow(c, tr,
            QStringLiteral("SELECT MON$OLDEST_TRANSACTION, MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT, "
                           "MON$NEXT_TRANSACTION, CURRENT_CONNECTION, CURRENT_USER, CURRENT_TIMESTAMP, "
                           "IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_USER = MON$OWNER "
                           "OR CURRENT_ROLE = 'RDB$ADMIN', 1, 0) FROM MON$DATABASE"),
            [&snap](SqlStatement &st) {
                snap.counters = {integer(st, 0), integer(st, 1), integer(st, 2), integer(st, 3)};
                snap.currentAttachment = integer(st, 4);
                snap.user = text(st, 5);
                snap.taken = timestamp(st, 6);
                snap.admin = integer(st, 7) != 0;
            });
    const Stats stats = readStats(c, tr);

    // Attachment id to its position in snap.attachments. Positions stay right while the list
    // grows, whereas pointers could dangle when it reallocates.
    QHash<qint64, qsizetype> byId;
    // The server's own workers (garbage collector, cache writer) are no one's
    // connection: left out.
    eachRow(c, tr,
            QStringLiteral("SELECT a.MON$ATTACHMENT_ID, a.MON$SERVER_PID, a.MON$STATE, a.MON$ATTACHMENT_NAME, "
                           "a.MON$USER, a.MON$ROLE, a.MON$REMOTE_PROTOCOL, a.MON$REMOTE_ADDRESS, a.MON$REMOTE_PID, "
                           "a.MON$REMOTE_PROCESS, a.MON$CLIENT_VERSION, cs.RDB$CHARACTER_SET_NAME, "
                           "a.MON$TIMESTAMP, a.MON$STAT_ID "
                           "FROM MON$ATTACHMENTS a LEFT JOIN RDB$CHARACTER_SETS cs "
                           "ON cs.RDB$CHARACTER_SET_ID = a.MON$CHARACTER_SET_ID "
                           "WHERE a.MON$SYSTEM_FLAG = 0 ORDER BY a.MON$ATTACHMENT_ID"),
            [&](SqlStatement &st) {
                MonitorAttachment a;
                a.id = integer(st, 0);
                a.serverPid = integer(st, 1);
                a.active = integer(st, 2) == 1;
                a.databaseName = text(st, 3);
                a.user = text(st, 4);
                a.role = text(st, 5);
                a.protocol = text(st, 6);
                a.remoteAddress = text(st, 7);
                a.remotePid = integer(st, 8);
                a.remoteProcess = text(st, 9);
                a.clientVersion = text(st, 10);
                a.characterSet = text(st, 11);
                a.attached = timestamp(st, 12);
                // The attachment's statistics id leads to all three hashes.
                const qint64 stat = integer(st, 13);
                a.io = stats.io.value(stat);
                a.records = stats.records.value(stat);
                const auto memory = stats.memory.value(stat);
                a.memoryUsed = memory.first;
                a.memoryAllocated = memory.second;
                a.current = a.id == snap.currentAttachment;
                // The reading attachment counts as own whether or not it is in m_own.
                a.own = a.current || m_own.contains(a.id);
                // The size before the append is the index the new element will get: 0 for the
                // first attachment, 1 for the second. The id must also be read before the move.
                byId.insert(a.id, snap.attachments.size());
                snap.attachments.append(std::move(a));
            });

    eachRow(c, tr,
            QStringLiteral("SELECT MON$TRANSACTION_ID, MON$ATTACHMENT_ID, MON$STATE, MON$TIMESTAMP, "
                           "MON$ISOLATION_MODE, MON$READ_ONLY, MON$AUTO_COMMIT, MON$LOCK_TIMEOUT, MON$STAT_ID "
                           "FROM MON$TRANSACTIONS ORDER BY MON$TRANSACTION_ID"),
            [&](SqlStatement &st) {
                // The query does not filter out the server's workers; their transactions fall away
                // here, as their attachments are not in byId.
                const auto owner = byId.constFind(integer(st, 1));
                if (owner == byId.cend())
                    return;
                MonitorTransaction t;
                t.id = integer(st, 0);
                t.attachmentId = integer(st, 1);
                t.active = integer(st, 2) == 1;
                t.started = timestamp(st, 3);
                t.isolation = int(integer(st, 4));
                t.readOnly = integer(st, 5) != 0;
                t.autoCommit = integer(st, 6) != 0;
                // A plain integer() would turn NULL into 0, which means no wait, so NULL is mapped
                // to -1, waiting for ever.
                t.lockTimeout = st.isNull(7) ? -1 : int(integer(st, 7));
                const qint64 stat = integer(st, 8);
                t.io = stats.io.value(stat);
                t.records = stats.records.value(stat);
                snap.attachments[*owner].transactions.append(t);
            });

    // Running and stalled statements, but not this read's own.
    QHash<qint64, std::pair<qsizetype, qsizetype>> statementAt;
    eachRow(c, tr,
            QStringLiteral("SELECT MON$STATEMENT_ID, MON$ATTACHMENT_ID, MON$TRANSACTION_ID, MON$STATE, "
                           "MON$TIMESTAMP, MON$SQL_TEXT, MON$STAT_ID FROM MON$STATEMENTS "
                           "WHERE MON$STATE <> 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                           "ORDER BY MON$TIMESTAMP, MON$STATEMENT_ID"),
            [&](SqlStatement &st) {
                const auto owner = byId.constFind(integer(st, 1));
                if (owner == byId.cend())
                    return;
                MonitorStatement s;
                s.id = integer(st, 0);
                s.attachmentId = integer(st, 1);
                s.transactionId = integer(st, 2);
                // Idle statements (state 0) are excluded by the WHERE clause, so whatever is not 2
                // is taken as running.
                s.state = integer(st, 3) == 2 ? MonitorStatement::Stalled : MonitorStatement::Running;
                s.started = timestamp(st, 4);
                // The SQL text is not trimmed, unlike the names, so its layout stays as the server
                // returned it.
                s.sql = st.isNull(5) ? QString() : st.value(5).toString();
                const qint64 stat = integer(st, 6);
                s.io = stats.io.value(stat);
                s.records = stats.records.value(stat);
                QList<MonitorStatement> &list = snap.attachments[*owner].statements;
                // Recorded before the append, so list.size() is the coming index: the second
                // statement of the first attachment gets {0, 1}.
                statementAt.insert(s.id, {*owner, list.size()});
                list.append(std::move(s));
            });

    // Without a collected statement no call could be attached, so the query is spared.
    if (!statementAt.isEmpty()) {
        eachRow(c, tr,
                QStringLiteral("SELECT MON$CALL_ID, MON$STATEMENT_ID, MON$CALLER_ID, MON$OBJECT_NAME, "
                               "MON$PACKAGE_NAME, MON$OBJECT_TYPE, MON$TIMESTAMP, MON$SOURCE_LINE, "
                               "MON$SOURCE_COLUMN FROM MON$CALL_STACK ORDER BY MON$CALL_ID"),
                [&](SqlStatement &st) {
                    // Calls of statements that were not collected, such as those of the reading
                    // attachment, are skipped.
                    const auto at = statementAt.constFind(integer(st, 1));
                    if (at == statementAt.cend())
                        return;
                    MonitorCall call;
                    call.id = integer(st, 0);
                    // A NULL caller becomes 0, which marks a call made by the statement itself.
                    call.callerId = integer(st, 2);
                    call.objectName = text(st, 3);
                    call.packageName = text(st, 4);
                    call.objectType = int(integer(st, 5));
                    call.started = timestamp(st, 6);
                    call.line = int(integer(st, 7));
                    call.column = int(integer(st, 8));
                    // Both lists are complete by now, so the stored positions are final. Calls are
                    // appended in the order of their ids.
                    snap.attachments[at->first].statements[at->second].callStack.append(call);
                });
    }
    // Ending the transaction lets go of its monitoring snapshot; the next read() starts another
    // and sees fresh figures.
    tr.Commit();
    return snap;
}

QString MonitorReader::plan(const QString &sql)
{
    // A read-only transaction will do even for a statement that writes, since it is prepared but
    // not executed.
    DatabaseTransaction tr;
    tr.setParams(readTransactionParams());
    tr.setDataBase(&m_connection);
    QString out;
    try {
        // Declared inside the try block so that the statement is destroyed before the rollback.
        SqlStatement st(m_connection, tr);
        st.prepare(sql);
        out = st.plan().trimmed();
    } catch (const EDatabaseError &e) {
        // A text that names what this attachment cannot see, or a PSQL
        // fragment: there is no plan to show. A lost connection is raised.
        if (e.isConnectionLost())
            throw;
    }
    tr.RollBack();
    return out;
}

// Looks up whose the row is, refuses the program's own, then deletes it:
// the server cancels the statement or ends the attachment.
MonitorAction MonitorReader::deleteRow(const QString &lookup, const QString &remove, qint64 id)
{
    DatabaseTransaction tr;
    tr.setParams(writeTransactionParams());
    tr.setDataBase(&m_connection);
    // 0 stands for no row found: the lookup leaves it untouched when the id is unknown, and the
    // outcome stays Gone.
    qint64 owner = 0;
    eachRow(m_connection, tr, lookup, [&owner](SqlStatement &st) { owner = integer(st, 0); }, {id});
    MonitorAction outcome = MonitorAction::Gone;
    // The owner is checked before the DELETE is even prepared, so a refused request changes
    // nothing.
    if (owner != 0 && isOwn(owner)) {
        outcome = MonitorAction::RefusedOwn;
    } else if (owner != 0) {
        SqlStatement st(m_connection, tr);
        st.prepare(remove);
        st.bind(0, id);
        st.execute();
        // The row was found by the lookup, yet a delete that affects no row is still reported as
        // Gone.
        outcome = st.rowsAffected() > 0 ? MonitorAction::Done : MonitorAction::Gone;
    }
    tr.Commit();
    return outcome;
}

// The lookup yields the attachment that runs the statement, so the refusal covers statements of
// the program's other connections too.
MonitorAction MonitorReader::cancelStatement(qint64 statementId)
{
    return deleteRow(QStringLiteral("SELECT MON$ATTACHMENT_ID FROM MON$STATEMENTS WHERE MON$STATEMENT_ID = ?"),
                     QStringLiteral("DELETE FROM MON$STATEMENTS WHERE MON$STATEMENT_ID = ?"), statementId);
}

MonitorAction MonitorReader::disconnect(qint64 attachmentId)
{
    // Here the lookup returns the id it was given, which makes it a test that the attachment is
    // listed.
    return deleteRow(QStringLiteral("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"),
                     QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"), attachmentId);
}

QString isolationText(int mode)
{
    // A mode without a name here is shown as its number, so 4 gives "4".
    switch (mode) {
    case 0:
        return QStringLiteral("Consistency");
    case 1:
        return QStringLiteral("Snapshot");
    case 2:
        return QStringLiteral("Read committed (record version)");
    case 3:
        return QStringLiteral("Read committed (no record version)");
    default:
        return QString::number(mode);
    }
}

} // namespace quillet::db
