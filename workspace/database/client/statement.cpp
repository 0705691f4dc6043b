/*
 * Drives Firebird DSQL statements through the client library. A prepared statement keeps two
 * XSQLDA descriptors, one for output columns and one for input parameters, and the buffers they
 * point to. prepare() gets the handle, describes both sides and sizes the buffers; the bind
 * methods fill vectors with one entry per parameter; execute() aims the input descriptor at those
 * vectors; fetch() lets the library overwrite the output buffers, which isNull(), value() and
 * text() then read. The calls go in that order, and a column read reflects the latest row. Blob
 * contents travel apart from the rows, which hold their ids.
 */
#include "statement.h"

#include "columndecoder.h"

#include <algorithm>
#include <cstring>

namespace quillet::db {

namespace {

// Room for this many columns in the first describe. A wider result makes describeOutput() ask
// again with a descriptor of the right size, at the cost of one more call.
constexpr int kInitialColumns = 32;

// XSQLDA ends in an array of variable length, so it lives in raw bytes and is reached through a
// cast. sqln says how many entries fit; sqld is what the library reports back, and the zero fill
// makes parameterCount() 0 before a prepare.
std::vector<char> makeDa(int columns)
{
    std::vector<char> mem(XSQLDA_LENGTH(columns), 0);
    auto *da = reinterpret_cast<XSQLDA *>(mem.data());
    da->version = SQLDA_VERSION1;
    da->sqln = short(columns);
    return mem;
}

// Bytes one value takes in the row buffer. The low bit of sqltype is the nullable flag, so it is
// masked off before the type is compared.
qsizetype dataSize(const XSQLVAR &v)
{
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
        // A VARYING value starts with a two-byte length that sqllen does not count: with sqllen 10
        // the slot needs 12 bytes.
        return v.sqllen + 2;
    case SQL_TEXT:
        return v.sqllen;
    case SQL_SHORT:
        return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD:
        return 8;
    case SQL_BOOLEAN:
        return 1;
    default:
        return qMax<qsizetype>(v.sqllen, 1);
    }
}

} // namespace

SqlStatement::SqlStatement(DatabaseConnection &connection, DatabaseTransaction &transaction)
    : m_connection(connection), m_transaction(transaction)
{
    m_outDaMem = makeDa(kInitialColumns);
    m_inDaMem = makeDa(1);
}

SqlStatement::~SqlStatement() { freeHandle(DSQL_drop); }

// DSQL_close ends the cursor but keeps the handle for another execute, while DSQL_drop gives the
// handle up. The serial test keeps a handle of an earlier attachment from being passed to the
// library on a newer one.
void SqlStatement::freeHandle(unsigned short option)
{
    if (m_stmt && m_connection.Connected() && m_connection.attachmentSerial() == m_serial) {
        Status st;
        m_connection.client().isc_dsql_free_statement(st, &m_stmt, option);
    }
    if (option == DSQL_drop)
        m_stmt = 0;
    m_cursorOpen = false;
}

// The handle is reused by later prepares on the same attachment. After a reconnect the serial
// differs, so the old handle is forgotten without a library call and a new one is made.
void SqlStatement::allocate()
{
    if (m_stmt && m_connection.attachmentSerial() == m_serial)
        return;
    m_stmt = 0;
    if (!m_connection.Connected())
        throw EDatabaseError(QStringLiteral("Database not connected."));
    Status st;
    m_connection.client().isc_dsql_allocate_statement(st, m_connection.handle(), &m_stmt);
    m_connection.check(st);
    m_serial = m_connection.attachmentSerial();
}

// Packs a row into one block in two passes, one for the total and one for the offsets, which must
// round alike. Slots are rounded up to 8 bytes, (12 + 7) & ~7 = 16, so the value after a 12-byte
// one starts at a multiple of 8. Both vectors get their final size before pointers into them are
// taken, and those pointers last until the next assign.
void SqlStatement::setupBuffers(XSQLDA *da, std::vector<char> &data, std::vector<short> &nulls)
{
    qsizetype total = 0;
    for (int i = 0; i < da->sqld; ++i)
        total += (dataSize(da->sqlvar[i]) + 7) & ~qsizetype(7);
    data.assign(size_t(total), 0);
    nulls.assign(size_t(da->sqld), 0);
    qsizetype offset = 0;
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        v.sqldata = data.data() + offset;
        v.sqlind = &nulls[size_t(i)];
        v.sqltype |= 1; // always receive the null indicator
        offset += (dataSize(v) + 7) & ~qsizetype(7);
    }
}

void SqlStatement::prepare(const QString &sql)
{
    if (m_cursorOpen)
        closeCursor();
    allocate();
    const QByteArray text = m_connection.encode(sql);
    // A fresh descriptor, so that no flags or buffer pointers of an earlier statement linger.
    m_outDaMem = makeDa(kInitialColumns);
    Status st;
    FirebirdClientLibrary &lib = m_connection.client();
    lib.isc_dsql_prepare(st, m_transaction.handle(), &m_stmt, 0, text.constData(),
                         ushort(dialect()), outDa());
    m_connection.check(st);

    // Statement type.
    const char items[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    lib.isc_dsql_sql_info(st, &m_stmt, sizeof items, items, sizeof info, info);
    m_connection.check(st);
    m_type = StatementType::Unknown;
    // The answer is the item code, a two-byte length and the value, low byte first: after the
    // code, 04 00 01 00 00 00 reads as length 4 and value 1.
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = short(lib.isc_vax_integer(info + 1, 2));
        m_type = StatementType(lib.isc_vax_integer(info + 3, len));
    }
    describeOutput();

    // Input parameters.
    m_inDaMem = makeDa(1);
    lib.isc_dsql_describe_bind(st, &m_stmt, 1, inDa());
    m_connection.check(st);
    // sqld gives the real number of parameters even when fewer entries fit, so a descriptor of one
    // entry is enough to count them. With five parameters sqld is 5 against sqln 1, and the
    // describe is repeated with room for five.
    if (inDa()->sqld > inDa()->sqln) {
        const int n = inDa()->sqld;
        m_inDaMem = makeDa(n);
        lib.isc_dsql_describe_bind(st, &m_stmt, 1, inDa());
        m_connection.check(st);
    }
    // The four vectors run parallel to the parameters. The indicator starts at -1, so a parameter
    // that is not bound goes out as NULL.
    m_inValues.assign(size_t(inDa()->sqld), QByteArray());
    m_inNulls.assign(size_t(inDa()->sqld), -1);
    m_inKinds.assign(size_t(inDa()->sqld), ParameterKind::Text);
    m_inBlobs.assign(size_t(inDa()->sqld), ISC_QUAD{});
}

void SqlStatement::describeOutput()
{
    if (outDa()->sqld > outDa()->sqln) {
        const int n = outDa()->sqld;
        m_outDaMem = makeDa(n);
        Status st;
        m_connection.client().isc_dsql_describe(st, &m_stmt, 1, outDa());
        m_connection.check(st);
    }
    XSQLDA *da = outDa();
    m_columns.clear();
    m_columns.reserve(size_t(da->sqld));
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR &v = da->sqlvar[i];
        ColumnInfo c;
        // The names lie in fixed arrays with their length beside them, so they are decoded by
        // length and not up to a terminating zero.
        c.name = m_connection.decode(v.sqlname, v.sqlname_length);
        c.alias = m_connection.decode(v.aliasname, v.aliasname_length);
        c.relation = m_connection.decode(v.relname, v.relname_length);
        c.sqlType = short(v.sqltype & ~1);
        c.subType = v.sqlsubtype;
        c.scale = v.sqlscale;
        c.length = v.sqllen;
        // Read before setupBuffers() sets the low bit on all columns; afterwards each column would
        // look nullable.
        c.nullable = (v.sqltype & 1) != 0;
        m_columns.push_back(c);
    }
    setupBuffers(da, m_outData, m_outNulls);
}

int SqlStatement::parameterCount() const
{
    return reinterpret_cast<const XSQLDA *>(m_inDaMem.data())->sqld;
}

void SqlStatement::bind(int index, const QVariant &value)
{
    if (index < 0 || index >= parameterCount())
        throw EDatabaseError(QStringLiteral("Parameter index %1 out of range.").arg(index));
    if (value.isNull()) {
        m_inNulls[size_t(index)] = -1;
        m_inValues[size_t(index)].clear();
    } else {
        QByteArray bytes = m_connection.encode(value.toString());
        // A text parameter travels with a 16-bit length; longer values would be cut.
        if (bytes.size() > 32767)
            throw EDatabaseError(QStringLiteral("Parameter %1 is longer than 32767 bytes.").arg(index + 1));
        m_inNulls[size_t(index)] = 0;
        m_inValues[size_t(index)] = std::move(bytes);
    }
    // Set on each bind, as the parameter may have been a blob or raw bytes in an earlier
    // execution.
    m_inKinds[size_t(index)] = ParameterKind::Text;
}

void SqlStatement::bindBytes(int index, const QByteArray &bytes)
{
    if (index < 0 || index >= parameterCount())
        throw EDatabaseError(QStringLiteral("Parameter index %1 out of range.").arg(index));
    if (bytes.size() > 32767)
        throw EDatabaseError(QStringLiteral("Parameter %1 is longer than 32767 bytes.").arg(index + 1));
    m_inNulls[size_t(index)] = 0;
    m_inValues[size_t(index)] = bytes;
    m_inKinds[size_t(index)] = ParameterKind::Octets;
}

void SqlStatement::bindBlob(int index, const QByteArray &bytes)
{
    if (index < 0 || index >= parameterCount())
        throw EDatabaseError(QStringLiteral("Parameter index %1 out of range.").arg(index));
    // The blob is written before the other vectors are touched, so an exception from here leaves
    // the earlier binding as it was.
    m_inBlobs[size_t(index)] = writeBlob(m_connection, m_transaction, bytes);
    m_inNulls[size_t(index)] = 0;
    m_inValues[size_t(index)].clear();
    m_inKinds[size_t(index)] = ParameterKind::Blob;
}

void SqlStatement::execute()
{
    if (!m_stmt)
        throw EDatabaseError(QStringLiteral("Statement not prepared."));
    if (m_cursorOpen)
        closeCursor();
    FirebirdClientLibrary &lib = m_connection.client();
    XSQLDA *in = nullptr;
    if (parameterCount() > 0) {
        in = inDa();
        // The pointers are set anew on each execute, because binding replaces the byte arrays and
        // with them their storage.
        for (int i = 0; i < in->sqld; ++i) {
            XSQLVAR &v = in->sqlvar[i];
            QByteArray &bytes = m_inValues[size_t(i)];
            v.sqlscale = 0;
            v.sqlind = &m_inNulls[size_t(i)];
            if (m_inKinds[size_t(i)] == ParameterKind::Blob) {
                v.sqltype = SQL_BLOB | 1;
                v.sqlsubtype = 0;
                v.sqllen = short(sizeof(ISC_QUAD));
                v.sqldata = reinterpret_cast<char *>(&m_inBlobs[size_t(i)]);
                continue;
            }
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = m_inKinds[size_t(i)] == ParameterKind::Octets ? 1 : 0; // character set OCTETS or NONE
            v.sqllen = short(qMin<qsizetype>(bytes.size(), 32767));
            v.sqldata = bytes.data();
        }
    }
    Status st;
    const ushort dialect = ushort(this->dialect());
    // A procedure with output parameters puts its single row straight into the output buffers,
    // without a cursor. m_singletonPending hands that row out: the first fetch() returns true and
    // the next one false.
    if (m_type == StatementType::ExecProcedure && outDa()->sqld > 0) {
        lib.isc_dsql_execute2(st, m_transaction.handle(), &m_stmt, dialect, in, outDa());
        m_connection.check(st);
        m_singletonPending = true;
        return;
    }
    lib.isc_dsql_execute(st, m_transaction.handle(), &m_stmt, dialect, in);
    m_connection.check(st);
    m_cursorOpen = outDa()->sqld > 0 &&
                   (m_type == StatementType::Select || m_type == StatementType::SelectForUpdate);
}

bool SqlStatement::fetch()
{
    if (m_singletonPending) {
        m_singletonPending = false;
        return true;
    }
    if (!m_cursorOpen)
        return false;
    Status st;
    const ISC_STATUS rc = m_connection.client().isc_dsql_fetch(st, &m_stmt, 1, outDa());
    // The code 100 means there are no more rows. It is handled before check(), since it is the
    // normal end and not an error.
    if (rc == 100) {
        closeCursor();
        return false;
    }
    m_connection.check(st);
    return true;
}

void SqlStatement::closeCursor()
{
    if (m_cursorOpen)
        freeHandle(DSQL_close);
    m_cursorOpen = false;
}

qint64 SqlStatement::rowsAffected()
{
    if (!m_stmt)
        return 0;
    const char items[] = {isc_info_sql_records};
    char info[64] = {};
    Status st;
    FirebirdClientLibrary &lib = m_connection.client();
    lib.isc_dsql_sql_info(st, &m_stmt, sizeof items, items, sizeof info, info);
    m_connection.check(st);
    if (info[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    // Skips the code and two-byte length of the whole block. Inside follow entries of a one-byte
    // code, a two-byte length and a count, up to isc_info_end; an insert entry with 04 00 03 00 00
    // 00 adds 3. Counts of other kinds, such as selected rows, are stepped over.
    const char *p = info + 3;
    const char *end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const short len = short(lib.isc_vax_integer(p, 2));
        p += 2;
        const qint64 count = lib.isc_vax_integer(p, len);
        p += len;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

QString SqlStatement::plan(bool detailed)
{
    if (!m_stmt)
        throw EDatabaseError(QStringLiteral("Statement not prepared."));
    const char items[] = {char(detailed ? isc_info_sql_explain_plan : isc_info_sql_get_plan)};
    FirebirdClientLibrary &lib = m_connection.client();
    // A plan of many tables is long: the buffer grows while the answer is cut.
    for (int size = 4096;; size = qMin(size * 4, 32767)) {
        std::vector<char> info(size_t(size), 0);
        Status st;
        lib.isc_dsql_sql_info(st, &m_stmt, sizeof items, items, short(size), info.data());
        m_connection.check(st);
        if (info[0] == items[0]) {
            const int length = int(quint16(lib.isc_vax_integer(info.data() + 1, 2)));
            // The text follows three bytes of code and length, and a length that would run past
            // the buffer leads to another round.
            if (3 + length <= size)
                return m_connection.decode(info.data() + 3, length);
        }
        if (info[0] != isc_info_truncated && info[0] != items[0])
            return {}; // no plan for this statement
        if (size == 32767)
            throw EDatabaseError(QStringLiteral("The plan does not fit in an answer."));
    }
}

// Valid after a prepare, with an index below columnCount(); the index is not tested here.
bool SqlStatement::isNull(int index) const
{
    const XSQLVAR &v = outDa()->sqlvar[index];
    return v.sqlind && *v.sqlind < 0;
}

QByteArray readBlob(DatabaseConnection &connection, DatabaseTransaction &transaction, const ISC_QUAD &id)
{
    FirebirdClientLibrary &lib = connection.client();
    Status st;
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    lib.isc_open_blob2(st, connection.handle(), transaction.handle(), &blob, &blobId, 0, nullptr);
    connection.check(st);
    QByteArray out;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = lib.isc_get_segment(st, &blob, &got, sizeof buffer, buffer);
        // isc_segment means the buffer was filled before the segment ended. The piece is kept just
        // like a whole segment, and the next call brings the rest.
        if (rc == 0 || rc == isc_segment) {
            out.append(buffer, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        // A second status is used for closing, so that st still holds the read error when check()
        // looks at it.
        Status ignored;
        lib.isc_close_blob(ignored, &blob);
        connection.check(st);
        break;
    }
    lib.isc_close_blob(st, &blob);
    return out;
}

ISC_QUAD writeBlob(DatabaseConnection &connection, DatabaseTransaction &transaction, const QByteArray &bytes)
{
    FirebirdClientLibrary &lib = connection.client();
    Status st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    lib.isc_create_blob2(st, connection.handle(), transaction.handle(), &blob, &id, 0, nullptr);
    connection.check(st);
    // Segments are at most 64 KB - 1.
    constexpr qsizetype kSegment = 32768;
    // 70000 bytes go out as segments of 32768, 32768 and 4464. Empty input writes no segment and
    // still yields a blob with an id.
    for (qsizetype at = 0; at < bytes.size(); at += kSegment) {
        const auto n = ushort(qMin(kSegment, bytes.size() - at));
        lib.isc_put_segment(st, &blob, n, bytes.constData() + at);
        // The unfinished blob is cancelled with a status of its own, which leaves the write error
        // in st for check().
        if (st.failed()) {
            Status ignored;
            lib.isc_cancel_blob(ignored, &blob);
            connection.check(st);
        }
    }
    lib.isc_close_blob(st, &blob);
    connection.check(st);
    return id;
}

QByteArray SqlStatement::readBlob(const ISC_QUAD &id)
{
    // The db:: is needed: inside the class the plain name finds this member, which takes an id
    // alone.
    return db::readBlob(m_connection, m_transaction, id);
}

QVariant SqlStatement::value(int index)
{
    return column::value(outDa()->sqlvar[index], m_connection,
                         [this](const ISC_QUAD &id) { return readBlob(id); });
}

QString SqlStatement::text(int index)
{
    return column::text(outDa()->sqlvar[index], m_connection,
                        [this](const ISC_QUAD &id) { return readBlob(id); });
}

void SqlStatement::executeImmediate(DatabaseConnection &connection, DatabaseTransaction &transaction,
                                    const QString &sql, int dialect)
{
    executeImmediate(connection, transaction, StatementSplitter::describe(sql), dialect);
}

void SqlStatement::executeImmediate(DatabaseConnection &connection, DatabaseTransaction &transaction,
                                    const ScriptStatement &statement, int dialect)
{
    // The client library looks at every immediate statement with a tokenizer
    // of its own (to find CREATE DATABASE) that knows no q'...' strings and
    // refuses one holding a lone quote. Such statements are prepared instead.
    if (statement.hasQString) {
        // A local statement, so its handle is dropped on leaving, also when prepare() or execute()
        // throws.
        SqlStatement st(connection, transaction);
        st.setDialect(dialect);
        st.prepare(statement.text);
        st.execute();
        return;
    }
    const QByteArray text = connection.encode(statement.text);
    Status st;
    connection.client().isc_dsql_execute_immediate(st, connection.handle(), transaction.handle(), 0,
                                                   text.constData(), ushort(dialect), nullptr);
    connection.check(st);
}

} // namespace quillet::db
