#pragma once
// A database connection (the data module's UIBDB1 / UIBDBLocal) and the
// transaction bound to it. Every client call made on the connection's handles
// goes through check(), which turns a failed status into EDatabaseError and
// notices a broken connection: the handles are dropped, Connected reads false
// and OnConnectionLost is raised once, until a later attach succeeds.

#include "fbclient.h"

#include <QObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace quillet::db {

class DatabaseTransaction;

class DatabaseConnection : public QObject {
    Q_OBJECT
public:
    explicit DatabaseConnection(QObject *parent = nullptr);
    ~DatabaseConnection() override;

    QString LibraryName() const { return m_libraryName; }
    void setLibraryName(const QString &name);
    // host "/" port ":" path over TCP, or a plain path through the embedded engine
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    QString UserName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    QString PassWord() const { return m_password; }
    void setPassWord(const QString &password) { m_password = password; }
    QString Role() const { return m_role; }
    void setRole(const QString &role) { m_role = role; }
    int SQLDialect() const { return m_dialect; }
    void setSQLDialect(int dialect) { m_dialect = dialect; }
    // Connection parameter lines such as "sql_dialect=3" and "lc_ctype=WIN1252".
    QStringList Params() const { return m_params; }
    void setParams(const QStringList &params) { m_params = params; }
    // The connection character set (lc_ctype); text is converted with it.
    QString CharacterSet() const;

    bool Connected() const { return m_db != 0; }
    // true attaches (nothing happens when already attached), false detaches.
    void setConnected(bool connected);
    // Re-reads what the server knows of the attachment; only failure matters
    // (the liveness probe).
    void GetMetadata(bool refresh = true);
    // Asks the server to stop the call running on this attachment (the
    // client's cancel with fb_cancel_raise); that call then fails with
    // isc_cancelled. Safe from another thread while the attachment stays
    // attached. False when nothing is attached or the client cannot cancel.
    bool cancelOperation();
    // The last resort for a call that ignores the cancel: the client closes
    // its side of the attachment (fb_cancel_abort); the call fails and the
    // attachment is gone. From another thread, like cancelOperation().
    bool abortOperation();
    // A cancel that reached no running call would fail the next one: this
    // clears it. On the thread that uses the attachment, between calls.
    void clearCancel();

    // For the layer's own classes.
    FirebirdClientLibrary &client() const;
    isc_db_handle *handle() { return &m_db; }
    // Increases with every attach, so objects made on an earlier attachment
    // can tell their handles are gone.
    quint64 attachmentSerial() const { return m_serial; }
    // The server's id of the attachment (CURRENT_CONNECTION, MON$ATTACHMENT_ID),
    // read when it attaches; 0 while detached. Safe from any thread.
    qint64 attachmentId() const { return m_attachmentId.load(); }
    // Raises the error of a failed status; a lost connection is dropped and reported.
    void check(Status &status);
    // How many calls went through check(): a reader of the attachment's
    // counters can tell that nothing ran since its last reading.
    quint64 checkedCalls() const { return m_checkedCalls; }
    // Text conversions in the connection character set.
    QByteArray encode(const QString &text) const;
    QString decode(const char *data, qsizetype size) const;

    // Creates a database with the statement "CREATE DATABASE ..." and leaves
    // this connection attached to it.
    void createDatabase(const QString &createStatement, int dialect);

signals:
    void AfterConnect();
    void OnConnectionLost();

private:
    friend class DatabaseTransaction;
    void dropHandles();
    QByteArray buildDpb() const;
    void attached();

    QString m_libraryName;
    QString m_databaseName;
    QString m_userName;
    QString m_password;
    QString m_role;
    int m_dialect = 3;
    QStringList m_params;
    // Text conversion of the attachment's character set, fixed at attach.
    enum class TextCodec { Windows1252, Utf8, Named };
    void updateCodec();
    TextCodec m_codec = TextCodec::Windows1252;
    mutable QStringEncoder m_encoder;
    mutable QStringDecoder m_decoder;
    std::shared_ptr<FirebirdClientLibrary> m_client;
    isc_db_handle m_db = 0;
    // A cancel comes from another thread than the calls: the handle it uses
    // is never detached or replaced while the cancel is sent.
    mutable std::mutex m_handleLock;
    // Takes the handle out under the lock and detaches it.
    void detachHandle(Status &st);
    quint64 m_serial = 0;
    std::atomic<qint64> m_attachmentId{0};
    quint64 m_checkedCalls = 0;
    bool m_lostReported = false;
    QList<DatabaseTransaction *> m_transactions;
};

class DatabaseTransaction : public QObject {
    Q_OBJECT
public:
    explicit DatabaseTransaction(QObject *parent = nullptr);
    ~DatabaseTransaction() override;

    DatabaseConnection *DataBase() const { return m_connection; }
    // Binds the transaction to a connection; an active transaction is rolled back first.
    void setDataBase(DatabaseConnection *connection);

    // Transaction parameter block used by the next start; empty means the
    // default (read committed, record versions, no wait).
    QByteArray Params() const { return m_tpb; }
    void setParams(const QByteArray &tpb) { m_tpb = tpb; }

    bool InTransaction() const { return m_tr != 0; }
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void RollBack();

    // The handle, starting the transaction when none is active.
    isc_tr_handle *handle();

private:
    friend class DatabaseConnection;
    void forget() { m_tr = 0; }
    DatabaseConnection &connection() const;

    DatabaseConnection *m_connection = nullptr;
    isc_tr_handle m_tr = 0;
    QByteArray m_tpb;
};

} // namespace quillet::db
