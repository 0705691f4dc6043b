#pragma once
// The comparison window's two attachments, the source's and the target's,
// on a worker of the window's own: reading both catalogues, comparing them
// and running the change script on the target never wait behind the
// session's work and never run on the window thread. Outcomes come back on
// the window thread as DatabaseWorker::post says.

#include "connection.h"
#include "databaseworker.h"
#include "metacatalog.h"
#include "profiles.h"
#include "schemacompare.h"
#include "scriptrun.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quillet::compare {

// Both catalogues and their comparison, made on the worker.
struct CompareResult {
    db::catalog::Catalog source, target;
    std::unique_ptr<db::compare::SchemaComparison> comparison;
};

// Settings of a connection a window makes from a profile's fields (text as
// UTF8), as the session makes its own.
void configureFromInputs(const profiles::ConnectionInputs &in, db::DatabaseConnection &connection);
// The fields of a project folder's profile; raises what reading it raises.
profiles::ConnectionInputs readProfileInputs(const QString &projectFolder, const QString &name);

// Why a script cannot run as one transaction (a COMMIT or ROLLBACK before
// its end, AUTODDL switched on, CREATE DATABASE); empty when it can.
QString oneTransactionRefusal(const QStringList &lines);

class CompareSession : public QObject {
    Q_OBJECT
public:
    using Configure = std::function<void(db::DatabaseConnection &)>;
    // The source attachment configured at once (from the window thread).
    explicit CompareSession(const Configure &source, QObject *parent = nullptr);
    // Cancels what runs, detaches both and stops the worker.
    ~CompareSession() override;

    db::DatabaseWorker &worker() { return *m_worker; }

    // The target for the next comparison and run (detached first when it
    // was attached to another database).
    void setTarget(Configure target);
    // Reads both catalogues and compares them.
    db::JobHandle compare(QObject *receiver, std::function<void(std::shared_ptr<CompareResult>)> done,
                          db::DatabaseWorker::ErrorHandler failed);
    // Runs the script on the target as one transaction (DDL included, AUTODDL
    // off), with progress and cancel: it commits at the end, and a failure or
    // a cancel rolls back everything the script did. The window refuses
    // beforehand a script that commits on its way (oneTransactionRefusal).
    db::JobHandle runOnTarget(QObject *receiver, const QStringList &lines,
                              std::shared_ptr<ScriptProgress> progress,
                              std::function<void(ScriptRunResult)> done,
                              db::DatabaseWorker::ErrorHandler failed);
    void cancel(const db::JobHandle &job) { m_worker->cancel(job); }

private:
    struct State {
        db::DatabaseConnection source, target;
        db::DatabaseTransaction targetTransaction;
        db::ScriptRunner runner;
    };
    db::DatabaseWorker *m_worker;
    std::shared_ptr<State> m_state;
};

} // namespace quillet::compare
