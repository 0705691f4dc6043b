/*
 * Runs the database side of a comparison on a worker of its own: attaching, reading both
 * catalogues, comparing them and executing the change script on the target. The jobs share one
 * State, which holds both attachments and the target's transaction and runner, and they rely on
 * the worker taking them in the order posted: setTarget() comes before the compare() meant to use
 * it. Each job keeps the State alive by its own shared pointer, because the session may be gone
 * before the job ends.
 */
#include "comparesession.h"

#include "connectionsession.h"
#include "scriptsplitter.h"

#include <QThread>

namespace quillet::compare {

void configureFromInputs(const profiles::ConnectionInputs &in, db::DatabaseConnection &connection)
{
    profiles::configureAttachment(in, profiles::clientLibraries(in.kind, {}, {}, {}).client, connection);
}

profiles::ConnectionInputs readProfileInputs(const QString &projectFolder, const QString &name)
{
    profiles::ConnectionInputs in;
    const std::unique_ptr<TIniManager> store = profiles::openProfile(projectFolder, name);
    // Keys without a case here are ignored, and a field whose key is not delivered keeps its
    // initial value.
    profiles::readProfile(*store, name, [&in](profiles::ProfileKey key, const QString &value) {
        switch (key) {
        case profiles::TipoBD: in.kind = value; break;
        case profiles::TipoConex: in.type = value; break;
        case profiles::Porta: in.port = value; break;
        case profiles::User: in.user = value; break;
        case profiles::Password: in.password = value; break;
        case profiles::Role: in.role = value; break;
        case profiles::Dialect: in.dialect = value; break;
        case profiles::Host: in.host = value; break;
        case profiles::BD: in.path = value; break;
        default: break;
        }
    });
    return in;
}

namespace {

void readInto(db::DatabaseConnection &connection, db::catalog::Catalog &catalog)
{
    // The attachment stays open between comparisons, so a second run reads over the same one
    // unless setTarget() detached it.
    if (!connection.Connected())
        connection.setConnected(true);
    db::DatabaseTransaction transaction;
    transaction.setDataBase(&connection);
    db::catalog::readCatalog(transaction, catalog);
    // For "Igualar os valores dos generators"; a user without USAGE on a
    // generator compares all the same, and the script says the values
    // could not be read.
    try {
        // A database error here is logged and dropped, and the commit below still follows; an
        // error from readCatalog() above leaves the function and fails the whole comparison.
        db::catalog::readSequenceValues(transaction, catalog);
    } catch (const db::EDatabaseError &e) {
        qInfo("database comparison: %s", qPrintable(e.message()));
    }
    transaction.Commit();
}

} // namespace

CompareSession::CompareSession(const Configure &source, QObject *parent)
    : QObject(parent), m_worker(new db::DatabaseWorker), m_state(std::make_shared<State>())
{
    // Called directly on the constructing thread, before the worker has been given any job that
    // could touch the attachment.
    source(m_state->source);
    m_state->targetTransaction.setDataBase(&m_state->target);
    m_state->runner.setTransaction(&m_state->targetTransaction);
    m_state->runner.setAutoConnect(true);
    m_worker->workerThread()->setObjectName(QStringLiteral("CompareWorker"));
    State *s = m_state.get();
    m_worker->setCancelHandlers(
        [s] {
            s->source.cancelOperation();
            s->target.cancelOperation();
        },
        [s] {
            s->source.clearCancel();
            s->target.clearCancel();
        });
}

CompareSession::~CompareSession()
{
    // The order matters: running work is cancelled first and given a grace period, and the
    // attachments are aborted only if a job was still running when it ran out. The detaching job
    // is posted after cancelAll(), so that call cannot cancel it.
    const QList<db::JobHandle> running = m_worker->cancelAll();
    if (!m_worker->waitForRunningJob(ConnectionSession::DetachGraceMs) && !running.isEmpty()) {
        m_state->source.abortOperation();
        m_state->target.abortOperation();
    }
    std::shared_ptr<State> state = m_state;
    m_worker->post([state] {
        // Each attachment has its own try, so a failure to detach the source does not keep the
        // target attached.
        for (db::DatabaseConnection *c : {&state->source, &state->target}) {
            try {
                c->setConnected(false);
            } catch (const std::exception &e) {
                qInfo("database comparison: %s", e.what());
            }
        }
    });
    if (m_worker->stop())
        delete m_worker;
    // Otherwise a call never returned: the worker and its state stay to the
    // end of the process.
}

void CompareSession::setTarget(Configure target)
{
    std::shared_ptr<State> state = m_state;
    // The job runs on the worker, where the old attachment is closed before its settings are
    // replaced.
    m_worker->post([state, target = std::move(target)] {
        if (state->target.Connected())
            state->target.setConnected(false);
        target(state->target);
    });
}

db::JobHandle CompareSession::compare(QObject *receiver, std::function<void(std::shared_ptr<CompareResult>)> done,
                                      db::DatabaseWorker::ErrorHandler failed)
{
    std::shared_ptr<State> state = m_state;
    return m_worker->post(
        receiver,
        [state] {
            auto result = std::make_shared<CompareResult>();
            readInto(state->source, result->source);
            readInto(state->target, result->target);
            // The comparison is built from the catalogues inside the same result, so they live as
            // long as it does; being declared after them, it is also destroyed first.
            result->comparison = std::make_unique<db::compare::SchemaComparison>(result->source, result->target);
            return result;
        },
        std::move(done), std::move(failed));
}

QString oneTransactionRefusal(const QStringList &lines)
{
    const db::StatementSplitter split(lines);
    const QList<db::ScriptStatement> &statements = split.statements();
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const db::ScriptStatement &st = statements[i];
        // A COMMIT or ROLLBACK is accepted as the very last statement. Of three statements, one at
        // index 1 is refused (2 < 3) and one at index 2 passes (3 < 3 is false).
        const bool ends = st.command == db::ClientCommand::Commit || st.command == db::ClientCommand::Rollback;
        // Anything but an explicit OFF counts as switching on, a missing argument included.
        const bool autoDdl = st.command == db::ClientCommand::SetAutoDdl && st.argument != QLatin1String("OFF");
        if ((ends && i + 1 < statements.size()) || autoDdl || st.kind == db::StatementKind::CreateDatabase)
            return QStringLiteral("O script não pode ser executado em uma só transação: o comando %1 (linha %2) "
                                  "confirma ou desfaz o que veio antes. Nada foi executado.")
                .arg(st.number)
                .arg(st.line);
    }
    return {};
}

db::JobHandle CompareSession::runOnTarget(QObject *receiver, const QStringList &lines,
                                          std::shared_ptr<ScriptProgress> progress,
                                          std::function<void(ScriptRunResult)> done,
                                          db::DatabaseWorker::ErrorHandler failed)
{
    std::shared_ptr<State> state = m_state;
    return m_worker->post(
        receiver,
        [state, lines, progress] {
            // DDL waits for the one commit at the end; a failure or a
            // cancel rolls back everything the script did.
            state->runner.setAutoDDL(false);
            try {
                return runScript(state->runner, lines, *progress, true);
            } catch (...) {
                // The rollback has its own try: if it fails too, that is merely logged, and the
                // throw below still passes on the script's original error.
                try {
                    state->targetTransaction.RollBack();
                } catch (const std::exception &e) {
                    // A broken attachment: the server undoes the work itself.
                    qInfo("database comparison: %s", e.what());
                }
                throw;
            }
        },
        std::move(done), std::move(failed));
}

} // namespace quillet::compare
