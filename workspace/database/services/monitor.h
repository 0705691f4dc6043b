#pragma once
// What the server's monitoring tables (MON$...) say about a database: its
// attachments, their transactions and running statements with I/O and record
// statistics and the PSQL call stack, and the oldest transactions that hold
// back garbage collection. Each read runs in a transaction of its own, so it
// sees one fresh monitoring snapshot. Cancelling a statement and ending an
// attachment go through the same tables; the program's own attachments are
// never ended.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace quillet::db {

class DatabaseConnection;

struct MonitorIo {
    qint64 pageReads = 0;
    qint64 pageWrites = 0;
    qint64 pageFetches = 0;
    qint64 pageMarks = 0;
};

struct MonitorRecords {
    qint64 seqReads = 0;
    qint64 idxReads = 0;
    qint64 inserts = 0;
    qint64 updates = 0;
    qint64 deletes = 0;
    qint64 backouts = 0;
    qint64 purges = 0;
    qint64 expunges = 0;
};

// One level of a running PSQL call (MON$CALL_STACK).
struct MonitorCall {
    qint64 id = 0;
    qint64 callerId = 0; // 0: called by the statement itself
    QString objectName;
    QString packageName;
    int objectType = 0; // 2 trigger, 5 procedure, 15 function
    QDateTime started;
    int line = 0;
    int column = 0;
};

struct MonitorStatement {
    qint64 id = 0;
    qint64 attachmentId = 0;
    qint64 transactionId = 0;
    enum State { Idle = 0, Running = 1, Stalled = 2 } state = Idle;
    QDateTime started;
    QString sql;
    MonitorIo io;
    MonitorRecords records;
    QList<MonitorCall> callStack; // outermost call first
};

struct MonitorTransaction {
    qint64 id = 0;
    qint64 attachmentId = 0;
    bool active = true;
    QDateTime started;
    // MON$ISOLATION_MODE: 0 consistency, 1 concurrency (snapshot), 2 read
    // committed record version, 3 read committed no record version.
    int isolation = 0;
    bool readOnly = false;
    bool autoCommit = false;
    int lockTimeout = -1; // -1 waits for ever, 0 no wait, else seconds
    MonitorIo io;
    MonitorRecords records;
};

struct MonitorAttachment {
    qint64 id = 0;
    qint64 serverPid = 0;
    bool active = false; // MON$STATE: a statement of it runs
    QString databaseName;
    QString user;
    QString role;
    QString protocol;
    QString remoteAddress;
    qint64 remotePid = 0;
    QString remoteProcess;
    QString clientVersion;
    QString characterSet;
    QDateTime attached;
    MonitorIo io;
    MonitorRecords records;
    qint64 memoryUsed = 0;
    qint64 memoryAllocated = 0;
    bool own = false;     // one of the program's attachments
    bool current = false; // the attachment that read this
    QList<MonitorTransaction> transactions;
    QList<MonitorStatement> statements; // running and stalled only
};

// The database's transaction counters (MON$DATABASE).
struct MonitorCounters {
    qint64 oldestTransaction = 0; // oldest interesting
    qint64 oldestActive = 0;
    qint64 oldestSnapshot = 0;
    qint64 nextTransaction = 0;
    // How many transactions garbage collection is held back by.
    qint64 activeGap() const { return nextTransaction - oldestActive; }
    qint64 snapshotGap() const { return nextTransaction - oldestSnapshot; }
};

struct MonitorSnapshot {
    QDateTime taken; // the server's time of the read
    MonitorCounters counters;
    QList<MonitorAttachment> attachments; // by id
    qint64 currentAttachment = 0;
    QString user; // who reads
    // The server lists every attachment only to SYSDBA, the database's owner
    // and holders of RDB$ADMIN; anyone else sees their own alone.
    bool admin = false;
    bool onlyOwn() const;

    const MonitorAttachment *attachment(qint64 id) const;
    const MonitorStatement *statement(qint64 id) const;
    // The attachment whose transaction is the oldest active one; null when
    // that transaction is not listed (another user's, or gone).
    const MonitorAttachment *holderOfOldestActive() const;
};

// What a cancel or disconnect did.
enum class MonitorAction {
    Done,
    Gone,       // no such statement or attachment (ended, or not visible to the user)
    RefusedOwn, // it is one of the program's own attachments
};

class MonitorReader {
public:
    // The connection must be attached; calls run on the thread that uses it.
    explicit MonitorReader(DatabaseConnection &connection) : m_connection(connection) {}

    // The program's other attachments (ids), marked as own and never ended.
    void setOwnAttachments(QSet<qint64> ids) { m_own = std::move(ids); }
    const QSet<qint64> &ownAttachments() const { return m_own; }

    // One read in a new read-only read-committed transaction: one snapshot.
    MonitorSnapshot read();
    // The plan the server chooses for a statement's text (prepared, never run);
    // empty when the text does not prepare here.
    QString plan(const QString &sql);
    // DELETE FROM MON$STATEMENTS / MON$ATTACHMENTS for that id, refused for
    // the program's own attachments.
    MonitorAction cancelStatement(qint64 statementId);
    MonitorAction disconnect(qint64 attachmentId);

private:
    bool isOwn(qint64 attachmentId) const;
    MonitorAction deleteRow(const QString &lookup, const QString &remove, qint64 id);
    DatabaseConnection &m_connection;
    QSet<qint64> m_own;
};

// The MON$ISOLATION_MODE in words ("Snapshot", "Read committed", ...).
QString isolationText(int mode);

} // namespace quillet::db
