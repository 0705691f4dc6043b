/*
 * Turns "Name=Value" lines into settings, attaches with them, and runs SQL text whose rows are
 * handed out one by one. An attach parses the lines into settings that feed the attachment, the
 * transaction and later the handling of fetched values. Queries share their connection's one
 * transaction: a run opens it, and it ends at the last row, on Close() or on an error. Before
 * detaching, the connection emits aboutToDisconnect so that queries drop their statements while it
 * still exists. Statistics are measured around execution and fetches, then published as a copy
 * under a mutex.
 */
#include "query.h"

#include "params.h"

namespace quillet::db {

namespace {

[[noreturn]] void badParam(QStringView name, const QString &value)
{
    throw EDatabaseError(QStringLiteral("Invalid value \"%1\" in the query connection parameter %2.")
                             .arg(value, name.toString()));
}

// A missing or empty line gives the fallback, so "WaitOnLocks=" still waits. "YES" and "1" are
// true, "No" and "0" false; other text such as "on" raises an error instead of being taken for the
// fallback.
bool boolParam(const QStringList &params, QStringView name, bool fallback)
{
    const auto v = paramValue(params, name);
    if (!v || v->isEmpty())
        return fallback;
    if (v->compare(u"true", Qt::CaseInsensitive) == 0 || *v == u"1" ||
        v->compare(u"yes", Qt::CaseInsensitive) == 0)
        return true;
    if (v->compare(u"false", Qt::CaseInsensitive) == 0 || *v == u"0" ||
        v->compare(u"no", Qt::CaseInsensitive) == 0)
        return false;
    badParam(name, *v);
}

} // namespace

// Starts from the member defaults and replaces just what a line states, so an empty charset,
// dialect or isolation line keeps its default. An invalid value raises before setConnected has
// changed anything on the connection.
QueryConnectionSettings QueryConnectionSettings::fromParams(const QStringList &params)
{
    QueryConnectionSettings s;
    s.database = paramValue(params, u"Database").value_or(QString());
    s.userName = paramValue(params, u"User_Name").value_or(QString());
    s.password = paramValue(params, u"Password").value_or(QString());
    s.role = paramValue(params, u"RoleName").value_or(QString());
    const QString charset = paramValue(params, u"ServerCharSet").value_or(QString());
    if (!charset.isEmpty()) {
        // The name is pasted into the lc_ctype parameter, so only ASCII letters, digits and
        // underscores pass. The test below 128 is needed because isLetterOrNumber also accepts
        // letters like "é". "utf8" becomes "UTF8"; "win-1252" raises.
        for (QChar c : charset)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
                badParam(u"ServerCharSet", charset);
        s.charset = charset.toUpper();
    }
    if (const auto d = paramValue(params, u"SQLDialect"); d && !d->isEmpty()) {
        bool ok = false;
        s.dialect = d->toInt(&ok);
        if (!ok || s.dialect < 1 || s.dialect > 3)
            badParam(u"SQLDialect", *d);
    }
    if (const auto iso = paramValue(params, u"IsolationLevel"); iso && !iso->isEmpty()) {
        const QString v = iso->toLower();
        if (v == u"readcommitted" || v == u"dirtyread")
            s.isolation = ReadCommitted; // the server never shows uncommitted rows
        else if (v == u"repeatableread" || v == u"snapshot")
            s.isolation = Snapshot;
        else if (v == u"serializable" || v == u"snapshottablestability")
            s.isolation = Serializable;
        else
            badParam(u"IsolationLevel", *iso);
    }
    s.waitOnLocks = boolParam(params, u"WaitOnLocks", true);
    s.commitRetain = boolParam(params, u"CommitRetain", false);
    s.trimChar = boolParam(params, u"Trim Char", false);
    if (const auto b = paramValue(params, u"BlobSize"); b && !b->isEmpty()) {
        bool ok = false;
        const qint64 kb = b->toLongLong(&ok);
        if (!ok || kb < -1)
            badParam(u"BlobSize", *b);
        // Kilobytes become bytes: 32 gives 32768. Both 0 and -1 give -1, which fetchRow takes as
        // no limit; -2 was refused above.
        s.blobLimit = kb > 0 ? kb * 1024 : -1;
    }
    return s;
}

// Builds the block for the transaction start: the version byte has to come first, then write
// access, isolation and the lock wait mode. With rec_version a reader gets the latest committed
// version of a row instead of conflicting with an uncommitted newer one.
QByteArray QueryConnectionSettings::transactionParams() const
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_write));
    switch (isolation) {
    case ReadCommitted:
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(isc_tpb_rec_version));
        break;
    case Snapshot:
        tpb.append(char(isc_tpb_concurrency));
        break;
    case Serializable:
        tpb.append(char(isc_tpb_consistency));
        break;
    }
    tpb.append(char(waitOnLocks ? isc_tpb_wait : isc_tpb_nowait));
    return tpb;
}

// ---------------------------------------------------------------------------

QueryConnection::QueryConnection(QObject *parent)
    : QObject(parent), m_database(std::make_unique<DatabaseConnection>()),
      m_transaction(std::make_unique<DatabaseTransaction>())
{
    m_transaction->setDataBase(m_database.get());
    // Direct: the objects may live on another thread than the one that runs
    // their calls (the data module's query worker).
    connect(m_database.get(), &DatabaseConnection::AfterConnect, this, &QueryConnection::AfterConnect,
            Qt::DirectConnection);
    connect(m_database.get(), &DatabaseConnection::OnConnectionLost, this,
            &QueryConnection::OnConnectionLost, Qt::DirectConnection);
}

QueryConnection::~QueryConnection()
{
    // Queries drop their statements while the attachment object still exists,
    // also after a lost connection.
    emit aboutToDisconnect();
    // After a lost connection this is skipped, which is why the signal is emitted above on its
    // own. When still attached, setConnected emits it again, and a query that has already closed
    // returns from Close() at once.
    if (Connected()) {
        try {
            setConnected(false);
        } catch (...) {
            // the attachment goes away with the objects anyway
        }
    }
    // The transaction unbinds itself before its connection goes.
    m_transaction.reset();
}

bool QueryConnection::Connected() const
{
    return m_database->Connected();
}

void QueryConnection::setConnected(bool connected)
{
    // Changed parameter lines have no effect while attached: they are read at the next attach.
    if (connected == Connected())
        return;
    if (!connected) {
        // Must come before the detach: closing a query commits its transaction, and
        // finishTransaction does that only while the connection is up.
        emit aboutToDisconnect();
        m_database->setConnected(false);
        return;
    }
    const QueryConnectionSettings s = QueryConnectionSettings::fromParams(m_params);
    if (s.database.isEmpty())
        throw EDatabaseError(QStringLiteral("The query connection has no database (Database= line)."));
    m_database->setLibraryName(m_vendorLib.trimmed().isEmpty() ? QStringLiteral("FBCLIENT.DLL")
                                                               : m_vendorLib);
    m_database->setDatabaseName(s.database);
    m_database->setUserName(s.userName);
    m_database->setPassWord(s.password);
    m_database->setRole(s.role);
    m_database->setSQLDialect(s.dialect);
    m_database->setParams({QStringLiteral("sql_dialect=%1").arg(s.dialect),
                           QStringLiteral("lc_ctype=") + s.charset});
    m_transaction->setParams(s.transactionParams());
    // Stored before attaching, so code that runs during the attach already sees the new settings.
    m_settings = s;
    m_database->setConnected(true);
}

void QueryConnection::commit()
{
    if (!m_transaction->InTransaction())
        return;
    if (m_settings.commitRetain)
        m_transaction->CommitRetaining();
    else
        m_transaction->Commit();
}

// CommitRetain plays no part here: a rollback ends the transaction without retaining its context.
void QueryConnection::rollback()
{
    if (m_transaction->InTransaction())
        m_transaction->RollBack();
}

void QueryConnection::CancelOperation()
{
    if (!Connected())
        return;
    // The entry point is looked up in the loaded client library and is null when that library does
    // not export it.
    if (!m_database->client().fb_cancel_operation)
        throw EDatabaseError(QStringLiteral("The client library cannot cancel a running call."));
    m_database->cancelOperation();
}

// ---------------------------------------------------------------------------

SqlQuery::SqlQuery(QObject *parent) : QObject(parent) {}

SqlQuery::~SqlQuery()
{
    // Close() commits and may raise; an exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
}

void SqlQuery::setSQLConnection(QueryConnection *connection)
{
    if (connection == m_connection)
        return;
    // The old result is closed while m_connection still points to its own connection, since
    // Close() commits through it.
    Close();
    // Without this, the destruction of the old connection would later clear the pointer to the new
    // one.
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = connection;
    if (m_connection) {
        // The direct call makes sure the statement is gone by the time emit returns and the
        // connection goes on to detach.
        connect(m_connection, &QueryConnection::aboutToDisconnect, this, [this] {
            try {
                Close();
            } catch (const EDatabaseError &) {
                // the attachment is going away; its transaction goes with it
            }
        }, Qt::DirectConnection);
        // QObject emits destroyed from its own destructor, when the QueryConnection part is
        // already gone, so only this object's fields may be touched here.
        connect(m_connection, &QObject::destroyed, this, [this] {
            // aboutToDisconnect closed the result already.
            m_active = false;
            m_connection = nullptr;
        }, Qt::DirectConnection);
    }
}

QueryConnection &SqlQuery::connection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The query has no connection."));
    if (!m_connection->Connected())
        throw EDatabaseError(QStringLiteral("The query connection is not open."));
    return *m_connection;
}

// When closing raises, the old text stays in place.
void SqlQuery::setSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
}

// Called at the last row and again from Close(). The transaction belongs to the connection, so
// this also ends it for other queries there. A lost connection leaves nothing to commit.
void SqlQuery::finishTransaction()
{
    if (m_connection && m_connection->Connected())
        m_connection->commit();
}

qint64 SqlQuery::ExecSQL()
{
    return run(RunMode::NoResultSet).rowsAffected;
}

void SqlQuery::Open()
{
    run(RunMode::ResultSet);
}

QueryOutcome SqlQuery::Run()
{
    return run(RunMode::Either);
}

// Prepares, executes and then either keeps the statement open for fetchRow or drops it and
// commits. The mode decides: a SELECT under NoResultSet is executed and its cursor closed at once,
// while an UPDATE under ResultSet raises before execution.
QueryOutcome SqlQuery::run(RunMode mode)
{
    // Ends the previous result and its transaction first, and raises here if that commit fails,
    // before the new text is prepared.
    Close();
    QueryConnection &c = connection();
    auto st = std::make_unique<SqlStatement>(c.database(), c.transaction());
    QueryOutcome outcome;
    m_meter.reset();
    try {
        st->prepare(text());
        outcome.resultSet = mode != RunMode::NoResultSet && st->returnsRows();
        if (mode == RunMode::ResultSet && !outcome.resultSet)
            throw EDatabaseError(QStringLiteral("The statement returns no result set."));
        // The execution is measured, not the prepare (whose metadata reads
        // are the server's own).
        if (m_collectStatistics)
            m_meter.begin(c.database());
        st->execute();
        if (!outcome.resultSet) {
            // A statement that returns rows can get here through ExecSQL, leaving a cursor nobody
            // will read. The affected count is taken now because the statement is dropped before
            // the commit.
            st->closeCursor();
            outcome.rowCount = st->countsRows();
            if (outcome.rowCount)
                outcome.rowsAffected = st->rowsAffected();
        }
        if (m_meter.measuring()) {
            // A result's counters go on into its first fetch, which follows
            // at once: one reading fewer.
            if (outcome.resultSet)
                m_meter.pause(c.database());
            else
                m_meter.end(c.database());
            publishStatistics();
        }
    } catch (const EDatabaseError &) {
        // The statement is released before the rollback. A failure of the rollback itself is
        // swallowed so that the caller gets the error that stopped the run.
        st.reset();
        try {
            c.rollback();
        } catch (const EDatabaseError &) {
        }
        throw;
    }
    if (!outcome.resultSet) {
        st.reset();
        c.commit();
        return outcome;
    }
    // The state is complete before opened() is emitted, so its slots can already read field names
    // and fetch rows.
    m_statement = std::move(st);
    m_active = true;
    m_eof = false;
    emit opened();
    return outcome;
}

// The order matters: the last counter reading needs the attachment, and aboutToClose is emitted
// while the statement can still be used. A slot on that signal must not call Close(), as the
// statement is still set and the signal would be emitted again. Without a statement nothing
// happens, so repeated calls do no harm.
void SqlQuery::Close()
{
    if (!m_statement)
        return;
    settleStatistics();
    emit aboutToClose();
    m_statement.reset();
    m_active = false;
    m_eof = true;
    finishTransaction();
}

int SqlQuery::FieldCount() const
{
    return m_statement ? m_statement->columnCount() : 0;
}

QStringList SqlQuery::FieldNames() const
{
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i)
        names << m_statement->column(i).alias;
    return names;
}

// The reference points into the open statement, so it must not be kept past Close() or the next
// run.
const ColumnInfo &SqlQuery::field(int index) const
{
    if (!m_statement || index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range.").arg(index));
    return m_statement->column(index);
}

RunStatistics SqlQuery::statistics() const
{
    const std::lock_guard<std::mutex> hold(m_statisticsLock);
    return m_statistics;
}

// Names are resolved before the lock is taken, so a thread in statistics() waits just for the
// copy. Without a connection the figures are published with the names they have.
void SqlQuery::publishStatistics()
{
    RunStatistics &stats = m_meter.statistics();
    if (m_connection && m_connection->Connected())
        stats.resolveNames(m_connection->database(), m_relationNames);
    const std::lock_guard<std::mutex> hold(m_statisticsLock);
    m_statistics = stats;
}

void SqlQuery::beginFetches()
{
    // Once the rows have ended nothing is measured, so extra fetch calls leave the finished run's
    // figures alone.
    if (m_collectStatistics && m_statement && !m_eof && m_connection && m_connection->Connected())
        m_meter.begin(m_connection->database());
}

void SqlQuery::endFetches()
{
    if (!m_meter.measuring() || !m_connection)
        return;
    // The last chunk reads the counters; the others leave them to the next
    // chunk, to settleStatistics() or to Close().
    if (m_eof) {
        m_meter.end(m_connection->database());
        publishStatistics();
    } else {
        m_meter.pause(m_connection->database());
    }
}

void SqlQuery::settleStatistics()
{
    if (!m_meter.paused() || !m_connection || !m_connection->Connected())
        return;
    // A failed reading must not stop Close(), which calls this before it releases the statement.
    try {
        m_meter.settle(m_connection->database());
        publishStatistics();
    } catch (const EDatabaseError &) {
        // the run's figures stay as they were
    }
}

// The caller's vector is resized to the column count and can be reused from row to row; at the end
// it is left as it was. The statement stays set after the last row, so field names remain readable
// until Close().
bool SqlQuery::fetchRow(std::vector<QVariant> &values)
{
    if (!m_statement || m_eof)
        return false;
    SqlStatement &st = *m_statement;
    const QueryConnectionSettings &s = m_connection->settings();
    try {
        if (!st.fetch()) {
            // Set before the commit, so a later call returns false even if the commit raises.
            m_eof = true;
            finishTransaction();
            return false;
        }
        m_meter.rowFetched();
        const int n = st.columnCount();
        values.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            // The low byte of a text column's subtype is its character set and the high byte its
            // collation, hence the mask below.
            const short type = st.column(i).sqlType;
            // A CHARACTER SET OCTETS text (an RDB$DB_KEY) is bytes, not text.
            if (type == SQL_TEXT && (st.column(i).subType & 0xff) == 1 && !st.isNull(i)) {
                const XSQLVAR &x = st.sqlvar(i);
                // The explicit length keeps zero bytes inside the value, where a null-terminated
                // reading would stop.
                values[size_t(i)] = QByteArray(x.sqldata, x.sqllen);
                continue;
            }
            QVariant v = st.value(i);
            // Applies to CHAR, which the server pads to its declared length: "AB   " becomes "AB".
            // A value of blanks alone becomes an empty string, not a null, and VARCHAR is left as
            // it is.
            if (type == SQL_TEXT && s.trimChar && v.isValid()) {
                QString t = v.toString();
                qsizetype len = t.size();
                while (len > 0 && t.at(len - 1) == u' ')
                    --len;
                t.truncate(len);
                v = t;
            } else if (type == SQL_BLOB && s.blobLimit >= 0 && v.isValid()) {
                // With BlobSize=1 the limit is 1024: binary data is cut to 1024 bytes, text to
                // 1024 UTF-16 units. A shorter value is kept whole.
                if (v.typeId() == QMetaType::QByteArray) {
                    const QByteArray b = v.toByteArray();
                    if (b.size() > s.blobLimit)
                        v = b.left(s.blobLimit);
                } else {
                    const QString t = v.toString();
                    if (t.size() > s.blobLimit)
                        v = t.left(s.blobLimit);
                }
            }
            values[size_t(i)] = std::move(v);
        }
        return true;
    } catch (const EDatabaseError &) {
        // The cursor is unusable after a failed fetch: nothing more to read.
        m_eof = true;
        // The failure may be the loss of the connection, hence the check. Errors of the rollback
        // are dropped so that the fetch error reaches the caller.
        try {
            if (m_connection && m_connection->Connected())
                m_connection->rollback();
        } catch (const EDatabaseError &) {
        }
        throw;
    }
}

} // namespace quillet::db
