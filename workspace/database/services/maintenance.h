#pragma once
// Database maintenance through the service manager: backup, restore,
// validation, statistics and sweep. MaintenanceService runs one action at a
// time on the calling thread (the command line, a worker); MaintenanceRunner
// runs them on a worker of its own, so the session's attachments are never
// held up, and can cancel them.
//
// A cancel stops reading the action's output and detaches from the service.
// The Firebird 3 service manager has no stop for these actions: the server
// (or the embedded engine) carries a detached action on to its end. What the
// cancel leaves is therefore made safe on this side and said in the
// outcome: a backup is written under a temporary name where the file is on
// this machine and renamed only when complete, and a cancelled one has that
// file removed, so nothing is ever found under the final name; a cancelled
// restore's new file is removed where this machine can, and otherwise is
// said not to be a usable database.

#include "databaseworker.h"
#include "maintenancereport.h"
#include "serviceclient.h"

#include <QObject>

#include <atomic>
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
    bool noGarbageCollect = false;
    bool metadataOnly = false;
    bool transportable = true;
};

struct RestoreOptions {
    QString file;   // the backup, as the server sees it
    bool replace = false;
    int pageSize = 0; // 0: the backup's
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

class MaintenanceService : public QObject {
    Q_OBJECT
public:
    explicit MaintenanceService(QObject *parent = nullptr);
    ~MaintenanceService() override;

    // Every action raises EDatabaseError when the service reports an error
    // (after cleaning up what it wrote, said in the message).
    MaintenanceOutcome backup(const ServiceDatabase &db, const BackupOptions &options);
    // The database is the new file. Without replace an existing file is
    // refused (EDatabaseError, targetExists() true for it) before anything runs.
    MaintenanceOutcome restore(const ServiceDatabase &db, const RestoreOptions &options);
    MaintenanceOutcome validate(const ServiceDatabase &db);
    MaintenanceOutcome statistics(const ServiceDatabase &db);
    MaintenanceOutcome sweep(const ServiceDatabase &db);

    // From any thread: the running action stops at its next read (within
    // about a second) and returns with cancelled set.
    void cancel() { m_cancel.store(true); }
    void clearCancel() { m_cancel.store(false); }

    // The restore target exists and replace was not given.
    static bool isTargetExists(const EDatabaseError &e);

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

    std::atomic<bool> m_cancel{false};
    std::shared_ptr<FirebirdClientLibrary> m_client;
    QString m_libraryName;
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
    void validate(const ServiceDatabase &db);
    void statistics(const ServiceDatabase &db);
    void sweep(const ServiceDatabase &db);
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
