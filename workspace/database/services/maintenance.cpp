#include "maintenance.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace quillet::db {

ServiceDatabase ServiceDatabase::fromName(const QString &databaseName, const QString &user,
                                          const QString &password, const QString &libraryName)
{
    ServiceDatabase d;
    d.target.libraryName = libraryName;
    d.target.user = user;
    d.target.password = password;
    d.path = databaseName;
    const qsizetype colon = databaseName.indexOf(u':');
    // A drive letter ("C:\...") and a plain path are the embedded engine's.
    const bool drive = colon == 1 && databaseName.size() > 2 &&
                       (databaseName.at(2) == u'\\' || databaseName.at(2) == u'/');
    if (colon > 0 && !drive && !databaseName.startsWith(u'/')) {
        d.target.host = databaseName.left(colon);
        d.path = databaseName.mid(colon + 1);
    }
    return d;
}

bool ServiceDatabase::filesAreLocal() const
{
    if (target.embedded())
        return true;
    const QString host = target.host.section(u'/', 0, 0).trimmed().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1");
}

MaintenanceService::MaintenanceService(QObject *parent) : QObject(parent) {}
MaintenanceService::~MaintenanceService() = default;

FirebirdClientLibrary &MaintenanceService::client(const QString &libraryName)
{
    if (!m_client || m_libraryName != libraryName) {
        m_client = FirebirdClientLibrary::load(libraryName);
        m_libraryName = libraryName;
    }
    return *m_client;
}

bool MaintenanceService::run(const ServiceDatabase &db, const ServiceParams &action, QStringList *collect,
                             CopyProgress *progress)
{
    client(db.target.libraryName);
    ServiceConnection service(m_client, db.target);
    service.start(action);
    const bool complete = service.readOutput(
        [&](const QString &text) {
            if (collect)
                collect->append(text);
            emit line(text);
            if (progress && progress->feed(text))
                emit this->progress(progress->tablesDone(), progress->tablesTotal());
        },
        [this] { return m_cancel.load(); });
    // Detaching leaves a cancelled action to the service; its output is no
    // longer read.
    service.detach();
    return complete;
}

MaintenanceOutcome MaintenanceService::backup(const ServiceDatabase &db, const BackupOptions &options)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Backup;
    if (options.file.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Nenhum arquivo de backup informado."));
    // Where this machine sees the file, it is written under a temporary name
    // and renamed when complete.
    const bool local = db.filesAreLocal();
    const QString writing = local ? options.file + kPartialSuffix : options.file;
    if (local && QFileInfo::exists(writing))
        QFile::remove(writing);

    int flags = 0;
    if (options.noGarbageCollect)
        flags |= isc_spb_bkp_no_garbage_collect;
    if (options.metadataOnly)
        flags |= isc_spb_bkp_metadata_only;
    if (!options.transportable)
        flags |= isc_spb_bkp_non_transportable;
    ServiceParams spb;
    spb.tag(isc_action_svc_backup).text(isc_spb_dbname, db.path).text(isc_spb_bkp_file, writing);
    if (flags)
        spb.integer(isc_spb_options, flags);
    spb.tag(isc_spb_verbose);

    // What is left of an unfinished backup, for the user.
    auto leftOver = [&]() -> QString {
        if (!local)
            return QStringLiteral("O arquivo \"%1\" no servidor está incompleto e não deve ser usado.")
                .arg(options.file);
        if (!QFileInfo::exists(writing) || QFile::remove(writing))
            return QStringLiteral("O arquivo parcial foi removido; \"%1\" não foi gravado.").arg(options.file);
        return QStringLiteral("O arquivo parcial ficou como \"%1\" e está incompleto.").arg(writing);
    };

    bool complete = false;
    try {
        complete = run(db, spb, nullptr, nullptr);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(e.message() + u'\n' + leftOver(), e.gdsCode(), e.sqlCode());
    }
    if (!complete) {
        outcome.cancelled = true;
        outcome.targetState = leftOver() + QStringLiteral(" O servidor ainda pode levar o backup interrompido até o "
                                                          "fim, sem gravar arquivo com esse nome.");
        return outcome;
    }
    if (local && std::rename(QFile::encodeName(writing).constData(), QFile::encodeName(options.file).constData()) != 0)
        throw EDatabaseError(QStringLiteral("O backup foi gravado como \"%1\", mas não pôde receber o nome \"%2\".")
                                 .arg(writing, options.file));
    return outcome;
}

bool MaintenanceService::isTargetExists(const EDatabaseError &e)
{
    return e.gdsCode() == isc_gbak_db_exists;
}

MaintenanceOutcome MaintenanceService::restore(const ServiceDatabase &db, const RestoreOptions &options)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Restore;
    if (options.file.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Nenhum arquivo de backup informado."));
    const bool local = db.filesAreLocal();
    const bool existed = local && QFileInfo::exists(db.path);
    if (existed && !options.replace)
        throw EDatabaseError(QStringLiteral("O banco de dados \"%1\" já existe; só é substituído com a opção "
                                            "\"substituir\".")
                                 .arg(db.path),
                             isc_gbak_db_exists);

    ServiceParams spb;
    spb.tag(isc_action_svc_restore).text(isc_spb_bkp_file, options.file).text(isc_spb_dbname, db.path);
    spb.integer(isc_spb_options, options.replace ? isc_spb_res_replace : isc_spb_res_create);
    if (options.pageSize > 0)
        spb.integer(isc_spb_res_page_size, options.pageSize);
    spb.tag(isc_spb_verbose);

    CopyProgress progress;
    bool complete = false;
    try {
        complete = run(db, spb, nullptr, &progress);
    } catch (const EDatabaseError &e) {
        if (isTargetExists(e))
            throw;
        throw EDatabaseError(e.message() + QStringLiteral("\nO banco de dados \"%1\" não foi restaurado por "
                                                          "completo e não deve ser usado.")
                                               .arg(db.path),
                             e.gdsCode(), e.sqlCode());
    }
    if (!complete) {
        outcome.cancelled = true;
        // A new file the cancelled restore made is removed where this
        // machine can; a replaced one is gone either way.
        if (local && !existed && QFileInfo::exists(db.path) && QFile::remove(db.path))
            outcome.targetState =
                QStringLiteral("O banco de dados parcial \"%1\" foi removido.").arg(db.path);
        else
            outcome.targetState =
                QStringLiteral("O banco de dados \"%1\" ficou incompleto e não é utilizável.").arg(db.path);
    }
    return outcome;
}

MaintenanceOutcome MaintenanceService::validate(const ServiceDatabase &db)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Validate;
    ServiceParams spb;
    spb.tag(isc_action_svc_repair)
        .text(isc_spb_dbname, db.path)
        .integer(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    QStringList lines;
    try {
        outcome.cancelled = !run(db, spb, &lines, nullptr);
    } catch (const EDatabaseError &e) {
        // The engine ends a validation that found faults with a status that
        // sums them up; that is the report, not a failure to validate.
        const QStringList statusLines = e.message().split(u'\n');
        if (parseValidationReport(statusLines).findings.isEmpty())
            throw;
        for (const QString &l : statusLines)
            emit line(l);
        lines += statusLines;
    }
    outcome.validation = parseValidationReport(lines);
    return outcome;
}

MaintenanceOutcome MaintenanceService::statistics(const ServiceDatabase &db)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Statistics;
    ServiceParams spb;
    spb.tag(isc_action_svc_db_stats)
        .text(isc_spb_dbname, db.path)
        .integer(isc_spb_options, isc_spb_sts_data_pages | isc_spb_sts_idx_pages | isc_spb_sts_record_versions);
    QStringList lines;
    outcome.cancelled = !run(db, spb, &lines, nullptr);
    if (!outcome.cancelled)
        outcome.statistics = parseStatistics(lines);
    return outcome;
}

MaintenanceOutcome MaintenanceService::sweep(const ServiceDatabase &db)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Sweep;
    ServiceParams spb;
    spb.tag(isc_action_svc_repair).text(isc_spb_dbname, db.path).integer(isc_spb_options, isc_spb_rpr_sweep_db);
    outcome.cancelled = !run(db, spb, nullptr, nullptr);
    return outcome;
}

MaintenanceRunner::MaintenanceRunner(QObject *parent)
    : QObject(parent), m_worker(new DatabaseWorker(this)), m_service(new MaintenanceService(this))
{
    MaintenanceService *service = m_service;
    m_worker->setCancelHandlers([service] { service->cancel(); }, [service] { service->clearCancel(); });
    connect(m_service, &MaintenanceService::line, this, &MaintenanceRunner::line, Qt::QueuedConnection);
    connect(m_service, &MaintenanceService::progress, this, &MaintenanceRunner::progress, Qt::QueuedConnection);
}

MaintenanceRunner::~MaintenanceRunner()
{
    // A running action stops at its next read; the worker waits for it.
    m_service->cancel();
    if (!m_worker->stop()) {
        // The job still runs: leave it what it uses.
        m_worker->setParent(nullptr);
        m_service->setParent(nullptr);
        m_service->disconnect(this);
    }
}

template <typename Job>
void MaintenanceRunner::start(Job job)
{
    if (busy())
        throw EDatabaseError(QStringLiteral("Uma tarefa de manutenção já está em andamento."));
    m_service->clearCancel();
    MaintenanceService *service = m_service;
    m_job = m_worker->post(
        this, [service, job = std::move(job)]() { return job(*service); },
        [this](MaintenanceOutcome outcome) { emit finished(outcome); },
        [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const quillet::Exception &e) {
                emit failed(e.message());
            } catch (const std::exception &e) {
                emit failed(QString::fromLocal8Bit(e.what()));
            }
        });
}

void MaintenanceRunner::backup(const ServiceDatabase &db, const BackupOptions &options)
{
    start([db, options](MaintenanceService &s) { return s.backup(db, options); });
}

void MaintenanceRunner::restore(const ServiceDatabase &db, const RestoreOptions &options)
{
    start([db, options](MaintenanceService &s) { return s.restore(db, options); });
}

void MaintenanceRunner::validate(const ServiceDatabase &db)
{
    start([db](MaintenanceService &s) { return s.validate(db); });
}

void MaintenanceRunner::statistics(const ServiceDatabase &db)
{
    start([db](MaintenanceService &s) { return s.statistics(db); });
}

void MaintenanceRunner::sweep(const ServiceDatabase &db)
{
    start([db](MaintenanceService &s) { return s.sweep(db); });
}

void MaintenanceRunner::cancel()
{
    if (m_job)
        m_worker->cancel(m_job);
}

} // namespace quillet::db
