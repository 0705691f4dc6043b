#pragma once
// The query connection (the data module's SqlConConsulta) and its query
// (sqlqryConsulta). The query connection is a second attachment of its own
// with its own transaction, configured by driver settings and parameter lines
// of the form "Name=Value". The driver name, connection name, driver entry and
// driver library are kept as given; the vendor library is the client library
// to load. Parameter lines that have a meaning here:
//   Database=      host/port:path or a plain path (embedded engine)
//   User_Name=, Password=, RoleName=
//   SQLDialect=    1..3 (empty: 3)
//   ServerCharSet= connection character set (empty: WIN1252)
//   IsolationLevel= ReadCommitted (default), RepeatableRead or Snapshot,
//                  Serializable; DirtyRead reads committed
//   WaitOnLocks=   True (default) waits for locks, False fails at once
//   CommitRetain=  True commits retaining the transaction context
//   BlobSize=      KB of each blob to fetch; -1 (default) or 0 fetches whole blobs
//   Trim Char=     True trims the trailing blanks of CHAR values
// Other lines (DriverName, ErrorResourceFile, LocaleCode, ...) are accepted
// and ignored. There is never a login prompt.

#include "runstats.h"
#include "statement.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <mutex>

namespace quillet::db {

// What the parameter lines of a query connection mean.
struct QueryConnectionSettings {
    QString database;
    QString userName;
    QString password;
    QString role;
    QString charset = QStringLiteral("WIN1252");
    int dialect = 3;
    enum Isolation { ReadCommitted, Snapshot, Serializable } isolation = ReadCommitted;
    bool waitOnLocks = true;
    bool commitRetain = false;
    qint64 blobLimit = -1; // bytes of a blob to keep; -1 = whole
    bool trimChar = false;

    // Raises EDatabaseError naming the line for a value that makes no sense.
    static QueryConnectionSettings fromParams(const QStringList &params);
    QByteArray transactionParams() const;
};

class QueryConnection : public QObject {
    Q_OBJECT
public:
    explicit QueryConnection(QObject *parent = nullptr);
    ~QueryConnection() override;

    QString DriverName() const { return m_driverName; }
    void setDriverName(const QString &name) { m_driverName = name; }
    QString ConnectionName() const { return m_connectionName; }
    void setConnectionName(const QString &name) { m_connectionName = name; }
    QString GetDriverFunc() const { return m_driverEntry; }
    void setGetDriverFunc(const QString &entry) { m_driverEntry = entry; }
    QString LibraryName() const { return m_driverLibrary; }
    void setLibraryName(const QString &name) { m_driverLibrary = name; }
    QString VendorLib() const { return m_vendorLib; }
    void setVendorLib(const QString &name) { m_vendorLib = name; }
    QStringList Params() const { return m_params; }
    void setParams(const QStringList &params) { m_params = params; }
    bool LoginPrompt() const { return false; }

    bool Connected() const;
    // true reads the parameter lines and attaches (nothing happens when
    // already attached); false closes every query on it and detaches.
    void setConnected(bool connected);
    void Open() { setConnected(true); }
    void Close() { setConnected(false); }

    // The settings the last attach used.
    const QueryConnectionSettings &settings() const { return m_settings; }
    DatabaseConnection &database() { return *m_database; }
    DatabaseTransaction &transaction() { return *m_transaction; }
    // Ends the current transaction the way CommitRetain asks.
    void commit();
    void rollback();
    // Asks the server to cancel the call running on this attachment; safe to
    // call from another thread. The running call fails with a cancel error.
    void CancelOperation();

signals:
    void AfterConnect();
    void OnConnectionLost();
    // Before the attachment goes away: queries close their cursors.
    void aboutToDisconnect();

private:
    QString m_driverName;
    QString m_connectionName;
    QString m_driverEntry;
    QString m_driverLibrary;
    QString m_vendorLib = QStringLiteral("FBCLIENT.DLL");
    QStringList m_params;
    QueryConnectionSettings m_settings;
    std::unique_ptr<DatabaseConnection> m_database;
    std::unique_ptr<DatabaseTransaction> m_transaction;
};

// What running a query's text once gave.
struct QueryOutcome {
    bool resultSet = false; // the result is open: its rows are read with fetchRow
    bool rowCount = false;  // an INSERT, UPDATE or DELETE: rowsAffected counts
    qint64 rowsAffected = 0;
};

// A query on a query connection: the SQL lines go to the server unchanged
// (parameter markers are not interpreted). The result is read forward only,
// one row at a time, by whoever shows it (QueryResultModel).
class SqlQuery : public QObject {
    Q_OBJECT
public:
    explicit SqlQuery(QObject *parent = nullptr);
    ~SqlQuery() override;

    QueryConnection *SQLConnection() const { return m_connection; }
    void setSQLConnection(QueryConnection *connection);
    QStringList SQL() const { return m_sql; }
    // Replacing the text closes an open result.
    void setSQL(const QStringList &lines);
    QString text() const { return m_sql.join(u'\n'); }

    // Runs the text once, without a result set, and commits; the rows
    // changed by an INSERT, UPDATE or DELETE.
    qint64 ExecSQL();
    // Runs the text as a result set. A statement that gives no result set is
    // an error and is not run.
    void Open();
    // Runs the text once, prepared once: a statement that gives a result set
    // is left open as Open() leaves it, any other is executed and committed
    // as ExecSQL() does.
    QueryOutcome Run();
    // Closes the result and ends its transaction.
    void Close();
    bool Active() const { return m_statement && m_active; }

    int FieldCount() const;
    QStringList FieldNames() const;
    const ColumnInfo &field(int index) const;

    // Reads the next row into values (one per field, null as an invalid
    // QVariant); false at the end, where the transaction is ended.
    bool fetchRow(std::vector<QVariant> &values);
    // The statement of the open result, for readers that take the columns
    // themselves (the CSV writer); null when closed.
    SqlStatement *statement() { return m_statement.get(); }
    bool Eof() const { return m_eof; }

    // With statistics on, each run measures what it cost on the server: the
    // attachment's counters when its execution starts and when its reading
    // ends, with every fetch of its rows between beginFetches and endFetches
    // counted. The counters are cumulative, so the chunks of one reading take
    // no readings of their own as long as nothing else runs on the
    // attachment in between: other work on the attachment calls
    // settleStatistics() first, or its cost counts as the run's.
    void setCollectStatistics(bool on) { m_collectStatistics = on; }
    bool collectsStatistics() const { return m_collectStatistics; }
    // The last run's statistics as of the last reading of the counters, with
    // table names; a copy, safe from any thread.
    RunStatistics statistics() const;
    // Around a series of fetchRow calls (the grid's chunk): their cost adds
    // to the run's statistics. Nothing happens with statistics off.
    void beginFetches();
    void endFetches();
    // Takes the reading a run waits for between its chunks, so that
    // statistics() holds everything fetched so far and work that runs next
    // on the attachment is not counted as the run's. Costs one round trip
    // when a reading is due, nothing otherwise; on the query's thread.
    void settleStatistics();

signals:
    void opened();
    void aboutToClose();

private:
    void publishStatistics();
    enum class RunMode { Either, ResultSet, NoResultSet };
    QueryOutcome run(RunMode mode);
    QueryConnection &connection() const;
    void finishTransaction();

    QueryConnection *m_connection = nullptr;
    QStringList m_sql;
    std::unique_ptr<SqlStatement> m_statement;
    bool m_active = false;
    bool m_eof = true;
    bool m_collectStatistics = false;
    RunMeter m_meter;
    RelationNames m_relationNames;
    mutable std::mutex m_statisticsLock;
    RunStatistics m_statistics; // published copy
};

} // namespace quillet::db
