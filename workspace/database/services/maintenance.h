#pragma once
// Database maintenance through the service manager: backup, restore,
// validation, statistics and sweep. MaintenanceService runs one action at a
// time on the calling thread (the command line, a worker); MaintenanceRunner
// runs them on a worker of its own, so the session's attachments are never
// held up, and can cancel them.
//
// Nothing that exists is replaced before its replacement is whole. A backup
// is written under a temporary name where the file is on this machine and
// renamed over the final name only when complete; it never targets a file
// of its own database. A restore on this machine goes to a new file beside
// the database and is swapped in only after the service reported success,
// the old database kept under a dated name until the swap is done; on a
// server whose files this machine cannot reach it goes to a new name there,
// and the server's own replace runs only after a question.
//
// A cancel stops reading the action's output and detaches from the service.
// The Firebird 3 service manager has no stop for these actions: the server
// (or the embedded engine) carries a detached action on to its end, on the
// temporary name, and the outcome says so.

#include "databaseworker.h"
#include "maintenancereport.h"
#include "serviceclient.h"

#include <QDateTime>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace quillet::db {

// A database as the service sees it: where its service manager is and the
// path on that machine.
struct ServiceDatabase {
    ServiceTarget target;
    QString path;
    // From "host/port:path" (the server's service manager) or a plain path
    // (the embedded engine's).
    static ServiceDatabase fromName(const QString &databaseName, const QString &user, const QString &password,
                                    const QString &libraryName = QStringLiteral("FBCLIENT.DLL"));
    // The files the service writes are on this machine: the embedded engine
    // or a server on loopback.
    bool filesAreLocal() const;
};

struct BackupOptions {
    QString file; // as the server sees it
    // An existing file is replaced only with this (else refused).
    bool replace = false;
    bool noGarbageCollect = false;
    bool metadataOnly = false;
    bool transportable = true;
};

struct RestoreOptions {
    QString file;   // the backup, as the server sees it
    bool replace = false;
    int pageSize = 0; // 0: the backup's
};

enum class ValidationMode {
    Online, // table by table, beside other attachments
    Full    // the whole file; needs the database to itself
};

enum class MaintenanceAction { Backup, Restore, Validate, Statistics, Sweep };

struct MaintenanceOutcome {
    MaintenanceAction action = MaintenanceAction::Backup;
    bool cancelled = false;
    // What a cancel or a failure left of the file the action wrote, for the
    // user ("O arquivo parcial ... foi removido."); empty when nothing to say.
    QString targetState;
    ValidationReport validation;
    DatabaseStatistics statistics;
};

// The suffix a backup carries while it is written.
inline const QString kPartialSuffix = QStringLiteral(".part");

// The file is the database itself by its name (links, "." and ".." and the
// inode on this machine; the text on a server), asked without attaching.
bool namesDatabase(const ServiceDatabase &db, const QString &file);

// Where a restore over path writes until it is complete ("emp.fdb" ->
// "emp.fdb.restaurando.part"), and where the database it replaces waits
// until the swap is done ("emp.fdb.anterior-20261218-063000").
QString restoringName(const QString &path);
QString replacedName(const QString &path, const QDateTime &when);

// Why the full validation is not offered while others are attached.
inline const QString kFullValidationUnavailable =
    QStringLiteral("A validação completa não está disponível porque há outras conexões a este banco de dados, e ela "
                   "precisa dele só para si; a validação online verifica tabela por tabela sem isso.");

// An action refused before anything ran: the backup file is the database,
// a file exists and replacing was not asked for, the database is in use.
// Nothing was changed.
class EMaintenanceRefused : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
    const char *className() const noexcept override { return "EMaintenanceRefused"; }
};

class MaintenanceService : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceService(QObject *parent = nullptr);
    ~MaintenanceService() override;

    // Every action raises EDatabaseError when the service reports an error
    // or stops short (after cleaning up what it wrote); the message is a
    // Portuguese sentence on what happened and what was left, then the
    // engine's text in parentheses. EMaintenanceRefused: nothing ran.
    //
    // Refused: a backup file that is the database or any file the server
    // has open as this database; an existing file without replace.
    MaintenanceOutcome backup(const ServiceDatabase &db, const BackupOptions &options);
    // The database is the new file. Without replace an existing file is
    // refused (targetExists() true for it); with replace, one in use by
    // other attachments is refused too.
    MaintenanceOutcome restore(const ServiceDatabase &db, const RestoreOptions &options);
    MaintenanceOutcome validate(const ServiceDatabase &db, ValidationMode mode = ValidationMode::Online);
    MaintenanceOutcome statistics(const ServiceDatabase &db);
    MaintenanceOutcome sweep(const ServiceDatabase &db);

    // From any thread: the running action stops at its next read (within
    // about a second) and returns with cancelled set.
    void cancel() { m_cancel.store(true); }
    void clearCancel() { m_cancel.store(false); }

    // The restore target exists and replace was not given.
    static bool isTargetExists(const EDatabaseError &e);

    // Asked (from the thread that runs the restore) before a server whose
    // files this machine cannot reach replaces a database with its own
    // replace; the text says what a failure would leave. No question: no.
    void setReplaceQuestion(std::function<bool(const QString &)> ask) { m_askReplace = std::move(ask); }

    // Attachments to the database other than the one that counts them;
    // -1 when the file is no database the engine can open.
    static int otherAttachments(const ServiceDatabase &db);

signals:
    // A line of the action's verbose output (from the thread that runs it).
    void line(const QString &text);
    // done of total tables for a backup or restore; total 0 while unknown.
    void progress(int done, int total);

private:
    // Runs an action, streaming its lines; false when cancelled.
    bool run(const ServiceDatabase &db, const ServiceParams &action, QStringList *collect,
             CopyProgress *progress);
    FirebirdClientLibrary &client(const QString &libraryName);

    // The files the server (or this process's embedded engine) has open as databases.
    QStringList openDatabases(const ServiceDatabase &db);
    void refuseInUse(const ServiceDatabase &db, const QString &restored = {});
    void swapIn(const QString &restored, const ServiceDatabase &db, bool existed, MaintenanceOutcome &outcome);
    void replaceOnServer(const ServiceDatabase &db, const RestoreOptions &options, const QString &restored,
                         MaintenanceOutcome &outcome);

    std::atomic<bool> m_cancel{false};
    std::shared_ptr<FirebirdClientLibrary> m_client;
    QString m_libraryName;
    std::function<bool(const QString &)> m_askReplace;
};

// Runs maintenance actions on a worker of its own. Lines and progress come
// to the owner's thread through the signals; finished or failed ends each.
class MaintenanceRunner : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceRunner(QObject *parent = nullptr);
    ~MaintenanceRunner() override;

    bool busy() const { return bool(m_job) && !m_job->over(); }
    void backup(const ServiceDatabase &db, const BackupOptions &options);
    void restore(const ServiceDatabase &db, const RestoreOptions &options);
    void validate(const ServiceDatabase &db, ValidationMode mode = ValidationMode::Online);
    void statistics(const ServiceDatabase &db);
    void sweep(const ServiceDatabase &db);
    // The question before a server's own replace (MaintenanceService::
    // setReplaceQuestion), asked on the runner's thread.
    void setReplaceQuestion(std::function<bool(const QString &)> ask);
    // Stops the running action; it then reports finished with cancelled set.
    void cancel();

    DatabaseWorker &worker() { return *m_worker; }

signals:
    void line(const QString &text);
    void progress(int done, int total);
    void finished(const quillet::db::MaintenanceOutcome &outcome);
    void failed(const QString &message);

private:
    template <typename Job>
    void start(Job job);

    DatabaseWorker *m_worker;
    MaintenanceService *m_service;
    JobHandle m_job;
};

} // namespace quillet::db

Q_DECLARE_METATYPE(quillet::db::MaintenanceOutcome)
