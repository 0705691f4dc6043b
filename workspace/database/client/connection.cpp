/*
 * Attaches to a Firebird database through the C client library, converts text in the connection's
 * character set and runs the transactions bound to the attachment. Settings are stored first;
 * attaching packs them into a DPB, publishes the handle under m_handleLock, and attached() then
 * reads the id, picks the codec and emits AfterConnect. Later failures go through check(), which
 * on a lost connection drops the database handle and those of the registered transactions before
 * it throws. Connection and transactions point at each other, so either destructor, or a rebind,
 * has to undo the link.
 */
#include "connection.h"

#include "params.h"

#include "textfile.h"

#include <QHash>

namespace quillet::db {

namespace {

// Transaction existence block of isc_start_multiple.
struct TransactionBlock {
    // The client reads this as a plain C block by address, so the order and types of the fields
    // are fixed.
    isc_db_handle *database;
    int tpbLength;
    const char *tpb;
};

// Appends one DPB entry: the tag, a one-byte length, then the bytes. One byte counts to 255 at
// most, so a 300-byte value goes in as 255 bytes with a length to match.
void addDpbText(QByteArray &dpb, char tag, const QByteArray &value)
{
    const qsizetype n = qMin<qsizetype>(value.size(), 255);
    dpb.append(tag);
    dpb.append(char(n));
    dpb.append(value.constData(), n);
}

} // namespace

DatabaseConnection::DatabaseConnection(QObject *parent) : QObject(parent) {}

// The transactions are unlinked first, so that one destroyed later does not reach back into this
// object. Open ones are rolled back before the detach, because Firebird refuses to detach while
// transactions are active.
DatabaseConnection::~DatabaseConnection()
{
    for (DatabaseTransaction *t : std::as_const(m_transactions))
        t->m_connection = nullptr;
    if (m_db) {
        Status st;
        for (DatabaseTransaction *t : std::as_const(m_transactions))
            if (t->m_tr)
                client().isc_rollback_transaction(st, &t->m_tr);
        detachHandle(st);
    }
}

void DatabaseConnection::detachHandle(Status &st)
{
    // The swap leaves m_db at 0 before the detach starts, so a cancel arriving meanwhile finds no
    // handle instead of one being closed. The detach runs outside the lock and does not keep the
    // cancelling thread waiting.
    isc_db_handle db = 0;
    {
        const std::lock_guard<std::mutex> hold(m_handleLock);
        std::swap(db, m_db);
    }
    client().isc_detach_database(st, &db);
}

void DatabaseConnection::setLibraryName(const QString &name)
{
    // While attached the loaded library is kept, since m_db belongs to it. Otherwise the next
    // client() call loads the new one.
    if (name != m_libraryName && !m_db)
        m_client.reset();
    m_libraryName = name;
}

QString DatabaseConnection::CharacterSet() const
{
    return paramValue(m_params, u"lc_ctype").value_or(QString()).toUpper();
}

FirebirdClientLibrary &DatabaseConnection::client() const
{
    if (!m_client) {
        auto *self = const_cast<DatabaseConnection *>(this);
        self->m_client = FirebirdClientLibrary::load(m_libraryName);
    }
    return *m_client;
}

namespace {

// The codec name for a Firebird character set; empty for the ones read as
// Windows-1252 (NONE, OCTETS, ASCII and WIN1252 itself).
QByteArray codecName(const QString &charset)
{
    static const QHash<QString, QByteArray> names = {
        {QStringLiteral("UTF8"), "UTF-8"},        {QStringLiteral("UNICODE_FSS"), "UTF-8"},
        {QStringLiteral("KOI8R"), "KOI8-R"},      {QStringLiteral("KOI8U"), "KOI8-U"},
        {QStringLiteral("SJIS_0208"), "Shift_JIS"}, {QStringLiteral("EUCJ_0208"), "EUC-JP"},
        {QStringLiteral("BIG_5"), "Big5"},        {QStringLiteral("GB_2312"), "GB2312"},
        {QStringLiteral("GBK"), "GBK"},           {QStringLiteral("GB18030"), "GB18030"},
        {QStringLiteral("KSC_5601"), "EUC-KR"},   {QStringLiteral("TIS620"), "TIS-620"},
        {QStringLiteral("CP943C"), "ibm-943_P15A-2003"}};
    if (charset.isEmpty() || charset == QLatin1String("NONE") || charset == QLatin1String("OCTETS") ||
        charset == QLatin1String("ASCII") || charset == QLatin1String("WIN1252"))
        return {};
    if (auto it = names.constFind(charset); it != names.cend())
        return *it;
    // WIN1251 becomes windows-1251, ISO8859_2 becomes ISO-8859-2 and DOS866 becomes IBM866;
    // WIN1252 has already returned above.
    if (charset.startsWith(QLatin1String("WIN125")))
        return "windows-" + charset.mid(3).toLatin1();
    if (charset.startsWith(QLatin1String("ISO8859_")))
        return "ISO-8859-" + charset.mid(8).toLatin1();
    if (charset.startsWith(QLatin1String("DOS")))
        return "IBM" + charset.mid(3).toLatin1();
    // An unlisted name is passed on as it is; updateCodec() falls back to Windows-1252 when Qt has
    // no converter for it.
    return charset.toLatin1();
}

} // namespace

// Runs when an attachment is made, so a later setParams() does not change the conversion before
// the next attach.
void DatabaseConnection::updateCodec()
{
    const QByteArray name = codecName(CharacterSet());
    if (name.isEmpty()) {
        m_codec = TextCodec::Windows1252;
    } else if (name == "UTF-8") {
        m_codec = TextCodec::Utf8;
    } else {
        m_encoder = QStringEncoder(name.constData());
        m_decoder = QStringDecoder(name.constData());
        // A character set the platform cannot convert is read byte for byte.
        m_codec = m_encoder.isValid() && m_decoder.isValid() ? TextCodec::Named : TextCodec::Windows1252;
    }
}

QByteArray DatabaseConnection::encode(const QString &text) const
{
    switch (m_codec) {
    case TextCodec::Utf8:
        return text.toUtf8();
    case TextCodec::Named:
        // The converter is reused and keeps state; without the reset an incomplete sequence at the
        // end of one text could spill into the next. This changes a member in a const method, so
        // conversions must not run on two threads at once.
        m_encoder.resetState();
        return m_encoder.encode(text);
    case TextCodec::Windows1252:
        break;
    }
    return encodeWindows1252(text);
}

QString DatabaseConnection::decode(const char *data, qsizetype size) const
{
    switch (m_codec) {
    case TextCodec::Utf8:
        return QString::fromUtf8(data, size);
    case TextCodec::Named:
        m_decoder.resetState();
        return m_decoder.decode(QByteArrayView(data, size));
    case TextCodec::Windows1252:
        break;
    }
    return decodeWindows1252(QByteArrayView(data, size));
}

QByteArray DatabaseConnection::buildDpb() const
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // The file name (and every text below) travels as UTF-8, whatever the
    // connection character set, so any name the file system allows works.
    dpb.append(char(isc_dpb_utf8_filename));
    // Length zero: the entry carries no value, its presence is enough.
    dpb.append(char(0));
    if (!m_userName.isEmpty())
        addDpbText(dpb, isc_dpb_user_name, m_userName.toUtf8());
    if (!m_password.isEmpty())
        addDpbText(dpb, isc_dpb_password, m_password.toUtf8());
    if (!m_role.isEmpty())
        addDpbText(dpb, isc_dpb_sql_role_name, m_role.toUtf8());
    const QString charset = CharacterSet();
    if (!charset.isEmpty())
        addDpbText(dpb, isc_dpb_lc_ctype, charset.toLatin1());
    dpb.append(char(isc_dpb_sql_dialect));
    // A numeric entry has the same tag, length, value form as the text ones, here with four bytes
    // of value.
    dpb.append(char(4));
    const qint32 dialect = m_dialect;
    dpb.append(reinterpret_cast<const char *>(&dialect), 4); // little-endian, as the DPB wants
    return dpb;
}

void DatabaseConnection::attached()
{
    // The server's id of this attachment, so that what lists the server's
    // attachments can tell the program's own. Knowing it is not worth failing
    // the attach for.
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char result[32] = {};
    Status st;
    client().isc_database_info(st, &m_db, sizeof items, items, sizeof result, result);
    qint64 id = 0;
    if (!st.failed() && result[0] == isc_info_attachment_id) {
        // The reply is the item code, a two-byte length with the low byte first, then the value.
        // For a four-byte id, result[1] and result[2] hold 4 and the id is read from result[3] to
        // result[6].
        const short length = short(client().isc_vax_integer(result + 1, 2));
        if (length > 0 && length <= 8)
            id = client().isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(result + 3), length);
    }
    m_attachmentId.store(id);
    updateCodec();
    ++m_serial;
    m_lostReported = false;
    // Emitted last, so a directly connected slot already sees the new id, codec and serial.
    emit AfterConnect();
}

void DatabaseConnection::setConnected(bool connected)
{
    if (connected == Connected())
        return;
    if (connected) {
        FirebirdClientLibrary &lib = client();
        const QByteArray name = m_databaseName.toUtf8();
        const QByteArray dpb = buildDpb();
        Status st;
        // The handle stays local until the attach has succeeded, so after a failure m_db is still
        // 0 and Connected() reads false.
        isc_db_handle db = 0;
        lib.isc_attach_database(st, short(name.size()), name.constData(), &db, short(dpb.size()),
                                dpb.constData());
        if (st.failed()) {
            if (db) {
                Status ignored;
                lib.isc_detach_database(ignored, &db);
            }
            lib.check(st);
        }
        {
            const std::lock_guard<std::mutex> hold(m_handleLock);
            m_db = db;
        }
        attached();
    } else {
        Status st;
        for (DatabaseTransaction *t : std::as_const(m_transactions))
            if (t->m_tr) {
                client().isc_rollback_transaction(st, &t->m_tr);
                // Cleared even if the rollback failed, since the handle means nothing once the
                // attachment is gone.
                t->m_tr = 0;
            }
        detachHandle(st);
        // A lost attachment detaches with OK or with a network error; either
        // way the handle is gone.
        dropHandles();
    }
}

// Forgets the handles without calling the client, so it belongs after the detach. InTransaction()
// then reads false on the registered transactions.
void DatabaseConnection::dropHandles()
{
    for (DatabaseTransaction *t : std::as_const(m_transactions))
        t->forget();
    m_attachmentId.store(0);
    const std::lock_guard<std::mutex> hold(m_handleLock);
    m_db = 0;
}

void DatabaseConnection::check(Status &status)
{
    ++m_checkedCalls;
    if (!status.failed())
        return;
    // The error is built before the detach below, which uses a status of its own so that the
    // original cause is not overwritten.
    EDatabaseError err = client().error(status);
    // With m_db already 0 there is nothing left to drop, and the error is just thrown.
    if (err.isConnectionLost() && m_db) {
        Status ignored;
        detachHandle(ignored);
        dropHandles();
        if (!m_lostReported) {
            // attached() clears this flag, so the signal comes once per attachment. A directly
            // connected slot runs before the throw and finds Connected() false.
            m_lostReported = true;
            emit OnConnectionLost();
        }
    }
    throw err;
}

namespace {

// The handle comes by value, so whatever the client writes to it stays in this copy and m_db is
// unchanged. A client library without the cancel function gives false.
bool sendCancel(FirebirdClientLibrary &lib, isc_db_handle db, int kind)
{
    if (!db || !lib.fb_cancel_operation)
        return false;
    Status st;
    lib.fb_cancel_operation(st, &db, static_cast<unsigned short>(kind));
    // "Nothing to cancel" and the like: the call is over already.
    return !st.failed();
}

} // namespace

bool DatabaseConnection::cancelOperation()
{
    // Held across the whole send: detachHandle() needs the same lock before it can take the handle
    // away.
    const std::lock_guard<std::mutex> hold(m_handleLock);
    return sendCancel(client(), m_db, fb_cancel_raise);
}

// m_db is left set here; dropping it is up to check() or setConnected(false) on the thread that
// uses the attachment.
bool DatabaseConnection::abortOperation()
{
    const std::lock_guard<std::mutex> hold(m_handleLock);
    return sendCancel(client(), m_db, fb_cancel_abort);
}

void DatabaseConnection::clearCancel()
{
    const std::lock_guard<std::mutex> hold(m_handleLock);
    if (!m_db || !client().fb_cancel_operation)
        return;
    // Disabling drops a pending cancel; enabling lets the next one through.
    Status st;
    // The order matters: ending on the disable would leave the attachment closed to later cancels.
    client().fb_cancel_operation(st, &m_db, fb_cancel_disable);
    client().fb_cancel_operation(st, &m_db, fb_cancel_enable);
}

void DatabaseConnection::GetMetadata(bool)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("Database not connected."));
    // Any information request is a round trip to the server.
    const char items[] = {isc_info_ods_version, isc_info_end};
    // The reply is not read. A broken connection shows in the status, and check() then drops the
    // handles and throws.
    char result[64];
    Status st;
    client().isc_database_info(st, &m_db, sizeof items, items, sizeof result, result);
    check(st);
}

void DatabaseConnection::createDatabase(const QString &createStatement, int dialect)
{
    // The object holds one attachment at a time, so the current one is given up first; if the
    // creation then fails, it stays detached.
    if (m_db)
        setConnected(false);
    FirebirdClientLibrary &lib = client();
    updateCodec();
    // The client reads the file name, user and password out of the statement
    // itself and hands them on as UTF-8 (as the attach does), so the
    // statement goes as UTF-8 whatever the connection character set.
    const QByteArray sql = createStatement.toUtf8();
    Status st;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Both handles go in as 0 because there is no attachment yet; the client writes the new one to
    // db. Length 0 says that the text is zero-terminated.
    lib.isc_dsql_execute_immediate(st, &db, &tr, 0, sql.constData(), ushort(dialect), nullptr);
    lib.check(st);
    {
        const std::lock_guard<std::mutex> hold(m_handleLock);
        m_db = db;
    }
    attached();
}

// ---------------------------------------------------------------------------

DatabaseTransaction::DatabaseTransaction(QObject *parent) : QObject(parent) {}

// Work not yet committed is rolled back. Once the connection has been destroyed m_connection is
// null, and nothing is touched here.
DatabaseTransaction::~DatabaseTransaction()
{
    if (m_connection) {
        if (m_tr) {
            Status st;
            m_connection->client().isc_rollback_transaction(st, &m_tr);
        }
        m_connection->m_transactions.removeAll(this);
    }
}

void DatabaseTransaction::setDataBase(DatabaseConnection *connection)
{
    if (connection == m_connection)
        return;
    if (m_connection) {
        if (m_tr) {
            Status st;
            m_connection->client().isc_rollback_transaction(st, &m_tr);
            // Cleared whatever the rollback gave: a handle of the old connection is meaningless on
            // the new one.
            m_tr = 0;
        }
        m_connection->m_transactions.removeAll(this);
    }
    m_connection = connection;
    if (m_connection)
        m_connection->m_transactions.append(this);
}

DatabaseConnection &DatabaseTransaction::connection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Transaction has no database."));
    return *m_connection;
}

// An active transaction is kept, which is what lets handle() call this each time. New Params()
// therefore count only from the next start.
void DatabaseTransaction::StartTransaction()
{
    DatabaseConnection &c = connection();
    if (m_tr)
        return;
    if (!c.Connected())
        throw EDatabaseError(QStringLiteral("Database not connected."));
    // With nowait, a conflict with another transaction's lock fails at once instead of blocking
    // the call.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                               isc_tpb_rec_version, isc_tpb_nowait};
    TransactionBlock teb{c.handle(), int(sizeof tpb), tpb};
    // The caller's block goes to the client unchanged, so it has to be complete, version byte
    // included.
    if (!m_tpb.isEmpty())
        teb = {c.handle(), int(m_tpb.size()), m_tpb.constData()};
    Status st;
    c.client().isc_start_multiple(st, &m_tr, 1, &teb);
    c.check(st);
}

// On success the client sets m_tr to 0. After an ordinary failure the handle remains and the
// caller can still roll back; a lost connection clears it through check().
void DatabaseTransaction::Commit()
{
    if (!m_tr)
        return;
    Status st;
    connection().client().isc_commit_transaction(st, &m_tr);
    connection().check(st);
}

// Makes the changes permanent but keeps the transaction context, so m_tr stays set and
// InTransaction() stays true.
void DatabaseTransaction::CommitRetaining()
{
    if (!m_tr)
        return;
    Status st;
    connection().client().isc_commit_retaining(st, &m_tr);
    connection().check(st);
}

void DatabaseTransaction::RollBack()
{
    if (!m_tr)
        return;
    Status st;
    connection().client().isc_rollback_transaction(st, &m_tr);
    // Has to come before check(), which throws on a failed status.
    if (st.failed())
        m_tr = 0; // a failed rollback leaves nothing to roll back
    connection().check(st);
}

// Gives the address of the member, so a client call that changes the handle changes m_tr with it.
// Throws when no connection is set or the start fails.
isc_tr_handle *DatabaseTransaction::handle()
{
    StartTransaction();
    return &m_tr;
}

} // namespace quillet::db
