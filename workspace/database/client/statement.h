#pragma once
// One DSQL statement on a connection and transaction: prepare, bind text
// parameters, execute, fetch rows and read columns. The statement handle is
// freed with the object unless the attachment it was made on is gone.

#include "connection.h"
#include "scriptsplitter.h"

#include <QVariant>
#include <vector>

namespace quillet::db {

enum class StatementType {
    Unknown = 0,
    Select = isc_info_sql_stmt_select,
    Insert = isc_info_sql_stmt_insert,
    Update = isc_info_sql_stmt_update,
    Delete = isc_info_sql_stmt_delete,
    DDL = isc_info_sql_stmt_ddl,
    GetSegment = isc_info_sql_stmt_get_segment,
    PutSegment = isc_info_sql_stmt_put_segment,
    ExecProcedure = isc_info_sql_stmt_exec_procedure,
    StartTransaction = isc_info_sql_stmt_start_trans,
    Commit = isc_info_sql_stmt_commit,
    Rollback = isc_info_sql_stmt_rollback,
    SelectForUpdate = isc_info_sql_stmt_select_for_upd,
    SetGenerator = isc_info_sql_stmt_set_generator,
    Savepoint = isc_info_sql_stmt_savepoint,
};

struct ColumnInfo {
    QString name;     // field name (empty for expressions)
    QString alias;    // the name the result shows
    QString relation; // table of the field, when any
    short sqlType = 0; // SQL_* without the null flag
    short subType = 0;
    short scale = 0;
    short length = 0;
    bool nullable = true;
};

// A blob's bytes by its id, read in the transaction; and a new blob made of
// bytes, whose id a statement of the same transaction can store.
QByteArray readBlob(DatabaseConnection &connection, DatabaseTransaction &transaction, const ISC_QUAD &id);
ISC_QUAD writeBlob(DatabaseConnection &connection, DatabaseTransaction &transaction, const QByteArray &bytes);

class SqlStatement {
public:
    SqlStatement(DatabaseConnection &connection, DatabaseTransaction &transaction);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // The SQL dialect of prepare and execute; the connection's unless set.
    void setDialect(int dialect) { m_dialect = dialect; }
    int dialect() const { return m_dialect > 0 ? m_dialect : m_connection.SQLDialect(); }
    void prepare(const QString &sql);
    StatementType type() const { return m_type; }
    // After prepare: the statement gives rows to fetch (a SELECT, or a
    // procedure with output parameters).
    bool returnsRows() const
    {
        return columnCount() > 0 && (m_type == StatementType::Select || m_type == StatementType::SelectForUpdate ||
                                     m_type == StatementType::ExecProcedure);
    }
    // After prepare: an INSERT, UPDATE or DELETE, whose changed rows rowsAffected counts.
    bool countsRows() const
    {
        return m_type == StatementType::Insert || m_type == StatementType::Update || m_type == StatementType::Delete;
    }
    int parameterCount() const;
    // After prepare and before the first execute (which sends every
    // parameter as text): the type the server gave the parameter.
    const XSQLVAR &parameter(int index) const
    {
        return reinterpret_cast<const XSQLDA *>(m_inDaMem.data())->sqlvar[index];
    }
    // Parameters are sent as text (or NULL) and converted by the server.
    void bind(int index, const QVariant &value);
    // Bytes sent as they are (CHARACTER SET OCTETS), such as an RDB$DB_KEY.
    void bindBytes(int index, const QByteArray &bytes);
    // A blob parameter of any length: the bytes are written to a new blob in
    // the statement's transaction at once, and its id is sent on execute.
    void bindBlob(int index, const QByteArray &bytes);
    void execute();
    // Next row of an open cursor; false at the end (the cursor is then closed).
    bool fetch();
    void closeCursor();
    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 rowsAffected();
    // After prepare: the plan as the server writes it, the classic one
    // (isc_info_sql_get_plan) or the detailed one (isc_info_sql_explain_plan);
    // empty for a statement without a plan.
    QString plan(bool detailed = false);

    int columnCount() const { return int(m_columns.size()); }
    // The column's buffer as the client library fills it on each fetch, for
    // writers that format the common types themselves.
    const XSQLVAR &sqlvar(int index) const { return outDa()->sqlvar[index]; }
    const ColumnInfo &column(int index) const { return m_columns[size_t(index)]; }
    bool isNull(int index) const;
    // The column as a Qt value: integers, doubles, exact decimals as text,
    // dates and times, text, text blobs as text, binary blobs as bytes.
    QVariant value(int index);
    // The column as text the way a CSV file or the grid shows it ("" for NULL).
    QString text(int index);

    // Runs a statement without preparing it first: one round trip.
    static void executeImmediate(DatabaseConnection &connection, DatabaseTransaction &transaction,
                                 const QString &sql, int dialect);
    // The same for a statement the splitter has tagged already.
    static void executeImmediate(DatabaseConnection &connection, DatabaseTransaction &transaction,
                                 const ScriptStatement &statement, int dialect);

private:
    struct Buffer;
    void allocate();
    void describeOutput();
    void freeHandle(unsigned short option);
    QByteArray readBlob(const ISC_QUAD &id);
    static void setupBuffers(XSQLDA *da, std::vector<char> &data, std::vector<short> &nulls);

    DatabaseConnection &m_connection;
    DatabaseTransaction &m_transaction;
    isc_stmt_handle m_stmt = 0;
    quint64 m_serial = 0;
    StatementType m_type = StatementType::Unknown;
    int m_dialect = 0;
    bool m_cursorOpen = false;
    bool m_singletonPending = false;
    std::vector<char> m_outDaMem, m_inDaMem;
    std::vector<char> m_outData, m_inData;
    std::vector<short> m_outNulls, m_inNulls;
    std::vector<QByteArray> m_inValues;
    enum class ParameterKind : char { Text, Octets, Blob };
    std::vector<ParameterKind> m_inKinds;
    std::vector<ISC_QUAD> m_inBlobs;
    std::vector<ColumnInfo> m_columns;
    XSQLDA *outDa() { return reinterpret_cast<XSQLDA *>(m_outDaMem.data()); }
    XSQLDA *inDa() { return reinterpret_cast<XSQLDA *>(m_inDaMem.data()); }
    const XSQLDA *outDa() const { return reinterpret_cast<const XSQLDA *>(m_outDaMem.data()); }
};

} // namespace quillet::db
