#include "maintenance.h"

#include "connection.h"
#include "filesave.h"
#include "statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace quillet::db {

namespace {

// The engine's text, on one line in parentheses, after a sentence of ours.
QString engineText(const EDatabaseError &e)
{
    QStringList lines;
    for (QString l : e.message().split(u'\n')) {
        l = l.trimmed();
        if (l.startsWith(u'-'))
            l = l.mid(1).trimmed();
        if (!l.isEmpty())
            lines << l;
    }
    return lines.isEmpty() ? QString() : QStringLiteral(" (") + lines.join(QStringLiteral("; ")) + u')';
}

// An attachment of its own to the database, for what the service manager
// does not answer.
std::unique_ptr<DatabaseConnection> attach(const ServiceDatabase &db)
{
    auto c = std::make_unique<DatabaseConnection>();
    c->setLibraryName(db.target.libraryName);
    c->setDatabaseName(db.target.embedded() ? db.path : db.target.host + u':' + db.path);
    c->setUserName(db.target.user);
    c->setPassWord(db.target.password);
    c->setParams({QStringLiteral("lc_ctype=UTF8")});
    c->setConnected(true);
    return c;
}

// The first column of every row of a query, in a read-only transaction.
QStringList column(DatabaseConnection &c, const QString &sql)
{
    DatabaseTransaction tr;
    const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    tr.setParams(QByteArray(tpb, sizeof tpb));
    tr.setDataBase(&c);
    QStringList values;
    {
        SqlStatement st(c, tr);
        st.prepare(sql);
        st.execute();
        while (st.fetch())
            values << (st.isNull(0) ? QString() : st.value(0).toString().trimmed());
    }
    tr.Commit();
    return values;
}

// The files the server has open as this database: the one it resolved the
// name to (an alias, a relative path) and the secondary files.
QStringList databaseFiles(const ServiceDatabase &db)
{
    try {
        const auto c = attach(db);
        return column(*c, QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE")) +
               column(*c, QStringLiteral("SELECT RDB$FILE_NAME FROM RDB$FILES"));
    } catch (const EDatabaseError &) {
        // A database that cannot be attached is not backed up either; the
        // service says why.
        return {};
    }
}

// The same file on this machine: the same path once ".", "..", links and
// the case the file system ignores are resolved, or the same inode.
bool sameLocalFile(const QString &a, const QString &b)
{
    const auto resolved = [](const QString &path) {
        const QFileInfo info(path);
        if (info.exists())
            return info.canonicalFilePath();
        // A file not made yet: its folder resolved, its name as given.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
    };
    if (resolved(a) == resolved(b))
        return true;
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The same path on a server this machine cannot look into: the same text
// once "." and ".." are resolved (a drive path in any case, as Windows
// servers read it).
bool sameServerPath(QString a, QString b)
{
    const bool drive = a.size() > 1 && a.at(1) == u':';
    if (drive) {
        a.replace(u'\\', u'/');
        b.replace(u'\\', u'/');
    }
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), drive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool sameDatabaseFile(const QString &a, const QString &b, bool local)
{
    return local ? sameLocalFile(a, b) : sameServerPath(a, b);
}

// Refuses a backup file that is a file of the database itself. The name as
// given is compared first: attaching to learn the server's own names
// writes to the database's header.
void refuseOwnDatabase(const ServiceDatabase &db, const QString &file, const QString &writing)
{
    const bool local = db.filesAreLocal();
    const auto refuse = [&](const QStringList &own) {
        for (const QString &name : own)
            for (const QString &target : {file, writing})
                if (sameDatabaseFile(name, target, local))
                    throw EMaintenanceRefused(
                        QStringLiteral("O arquivo de backup \"%1\" é um arquivo do próprio banco de dados "
                                       "(\"%2\"); nada foi feito.")
                            .arg(file, name));
    };
    refuse({db.path});
    refuse(databaseFiles(db));
}

// A file that starts with a database header page (page type 1): what the
// user replaces may be any file, and only a database can be in use as one.
bool looksLikeDatabase(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.size() >= 1024 && f.read(1) == QByteArray(1, '\x01');
}

// A verbose restore of the backup into path; mode isc_spb_res_create or
// isc_spb_res_replace.
ServiceParams restoreParams(const RestoreOptions &options, const QString &path, int mode)
{
    ServiceParams spb;
    spb.tag(isc_action_svc_restore).text(isc_spb_bkp_file, options.file).text(isc_spb_dbname, path);
    spb.integer(isc_spb_options, mode);
    if (options.pageSize > 0)
        spb.integer(isc_spb_res_page_size, options.pageSize);
    spb.tag(isc_spb_verbose);
    return spb;
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void syncFolderOf(const QString &file)
{
    syncFolder(QFile::encodeName(QFileInfo(file).absolutePath()));
}

} // namespace

bool namesDatabase(const ServiceDatabase &db, const QString &file)
{
    return sameDatabaseFile(db.path, file, db.filesAreLocal());
}

QString restoringName(const QString &path)
{
    return path + QStringLiteral(".restaurando") + kPartialSuffix;
}

QString replacedName(const QString &path, const QDateTime &when)
{
    return path + QStringLiteral(".anterior-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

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
    QString last;
    const bool complete = service.readOutput(
        [&](const QString &text) {
            if (collect)
                collect->append(text);
            if (!text.trimmed().isEmpty())
                last = text.trimmed();
            emit line(text);
            if (progress && progress->feed(text))
                emit this->progress(progress->tablesDone(), progress->tablesTotal());
        },
        [this] { return m_cancel.load(); });
    // Detaching leaves a cancelled action to the service; its output is no
    // longer read.
    service.detach();
    // A service that asked for input (the next volume of a backup that ended
    // early) stopped short even when it reports no error.
    if (complete && service.askedForInput())
        throw EDatabaseError(last);
    return complete;
}

MaintenanceOutcome MaintenanceService::backup(const ServiceDatabase &db, const BackupOptions &options)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Backup;
    if (options.file.trimmed().isEmpty())
        throw EMaintenanceRefused(QStringLiteral("Nenhum arquivo de backup informado."));
    // Where this machine sees the file, it is written under a temporary name
    // and renamed when complete.
    const bool local = db.filesAreLocal();
    const QString writing = local ? options.file + kPartialSuffix : options.file;
    refuseOwnDatabase(db, options.file, writing);
    const bool existed = local && QFileInfo::exists(options.file);
    if (existed && !options.replace)
        throw EMaintenanceRefused(QStringLiteral("O arquivo de backup \"%1\" já existe; só é substituído com a "
                                                 "opção \"substituir\".")
                                      .arg(options.file),
                                  isc_gbak_db_exists);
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
        const QString kept = existed ? QStringLiteral(" O backup anterior \"%1\" não foi alterado.").arg(options.file)
                                     : QStringLiteral(" \"%1\" não foi gravado.").arg(options.file);
        if (!QFileInfo::exists(writing))
            return QStringLiteral("Nenhum arquivo parcial ficou.") + kept;
        if (QFile::remove(writing))
            return QStringLiteral("O arquivo parcial foi removido.") + kept;
        return QStringLiteral("O arquivo parcial ficou como \"%1\" e está incompleto.").arg(writing) + kept;
    };

    bool complete = false;
    try {
        complete = run(db, spb, nullptr, nullptr);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("O backup falhou. ") + leftOver() + engineText(e), e.gdsCode(),
                             e.sqlCode());
    }
    if (!complete) {
        outcome.cancelled = true;
        outcome.targetState = leftOver() + QStringLiteral(" O servidor ainda pode levar o backup interrompido até o "
                                                          "fim, sem gravar arquivo com esse nome.");
        return outcome;
    }
    // rename(2) replaces an earlier backup only now that the new one is whole.
    if (local && !renameFile(writing, options.file))
        throw EDatabaseError(QStringLiteral("O backup foi gravado como \"%1\", mas não pôde receber o nome \"%2\".")
                                 .arg(writing, options.file));
    return outcome;
}

bool MaintenanceService::isTargetExists(const EDatabaseError &e)
{
    return e.gdsCode() == isc_gbak_db_exists;
}

int MaintenanceService::otherAttachments(const ServiceDatabase &db)
{
    std::unique_ptr<DatabaseConnection> c;
    try {
        c = attach(db);
    } catch (const EDatabaseError &e) {
        if (e.gdsCode() == isc_bad_db_format || e.gdsCode() == isc_wrong_ods)
            return -1;
        throw;
    }
    // The engine's own attachments (garbage collector, cache writer) do not count.
    return column(*c, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                     "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
        .value(0)
        .toInt();
}

QStringList MaintenanceService::openDatabases(const ServiceDatabase &db)
{
    client(db.target.libraryName);
    ServiceConnection service(m_client, db.target);
    const QByteArray answer = service.query(QByteArray(1, char(isc_info_svc_svr_db_info)));
    QStringList names;
    const char *p = answer.constData();
    const char *end = p + answer.size();
    if (p == end || *p++ != isc_info_svc_svr_db_info)
        return names;
    while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
        const char item = *p++;
        if ((item == isc_spb_num_att || item == isc_spb_num_db) && end - p >= 4) {
            p += 4;
        } else if (item == isc_spb_dbname && end - p >= 2) {
            const quint16 len = serviceU16(p);
            p += 2;
            if (end - p < len)
                break;
            names << QString::fromUtf8(p, len);
            p += len;
        } else {
            break;
        }
    }
    return names;
}

// Refuses to replace a database in use, as the engine refuses to drop it.
// Before the restore the service manager is asked which files it has open,
// so the database is not attached (and not changed) by the question.
void MaintenanceService::refuseInUse(const ServiceDatabase &db, const QString &restored)
{
    const QString kept = restored.isEmpty()
                             ? QString()
                             : QStringLiteral(" A restauração completa ficou em \"%1\".").arg(restored);
    QStringList open;
    try {
        open = openDatabases(db);
    } catch (const EDatabaseError &e) {
        throw EMaintenanceRefused(QStringLiteral("Não foi possível verificar se o banco de dados \"%1\" está em uso; "
                                                 "ele não foi alterado.")
                                          .arg(db.path) +
                                      kept + engineText(e),
                                  e.gdsCode(), e.sqlCode());
    }
    // Right before the swap the database is about to be replaced anyway, so
    // it may be attached to count the others (an embedded engine in another
    // process holds it where the service manager does not see it).
    int others = 0;
    if (!restored.isEmpty() && looksLikeDatabase(db.path)) {
        try {
            others = otherAttachments(db);
        } catch (const EDatabaseError &e) {
            throw EMaintenanceRefused(QStringLiteral("Não foi possível abrir o banco de dados \"%1\" para ver se está em "
                                                     "uso; ele não foi alterado.")
                                              .arg(db.path) +
                                          kept + engineText(e),
                                      e.gdsCode(), e.sqlCode());
        }
    }
    for (const QString &name : std::as_const(open))
        if (sameLocalFile(name, db.path))
            others = std::max(others, 1);
    if (others > 0)
        throw EMaintenanceRefused(QStringLiteral("O banco de dados \"%1\" está em uso por outras conexões; nada foi "
                                                 "substituído e ele continua intacto.")
                                          .arg(db.path) +
                                      kept);
}

MaintenanceOutcome MaintenanceService::restore(const ServiceDatabase &db, const RestoreOptions &options)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Restore;
    if (options.file.trimmed().isEmpty())
        throw EMaintenanceRefused(QStringLiteral("Nenhum arquivo de backup informado."));
    const bool local = db.filesAreLocal();
    const bool existed = local && QFileInfo::exists(db.path);
    if (existed && !options.replace)
        throw EMaintenanceRefused(QStringLiteral("O banco de dados \"%1\" já existe; só é substituído com a opção "
                                                 "\"substituir\".")
                                      .arg(db.path),
                                  isc_gbak_db_exists);
    if (existed)
        refuseInUse(db);

    // The restore writes a new file of its own (never replacing anything)
    // beside the database; only a new database on a server this machine
    // cannot look into is restored under its own name.
    ServiceDatabase into = db;
    if (local || options.replace)
        into.path = restoringName(db.path);
    if (local && QFileInfo::exists(into.path))
        QFile::remove(into.path);

    const ServiceParams spb = restoreParams(options, into.path, isc_spb_res_create);

    const QString untouched = existed || (options.replace && !local)
                                  ? QStringLiteral(" O banco de dados \"%1\" não foi alterado.").arg(db.path)
                                  : QString();
    CopyProgress progress;
    QStringList lines;
    bool complete = false;
    bool stoppedShort = false;
    try {
        complete = run(into, spb, &lines, &progress);
        if (complete && !restoreFinished(lines)) {
            stoppedShort = true;
            throw EDatabaseError(lines.isEmpty() ? QString() : lines.last());
        }
    } catch (const EDatabaseError &e) {
        if (!local && !options.replace && isTargetExists(e))
            throw EMaintenanceRefused(QStringLiteral("O banco de dados \"%1\" já existe no servidor e não foi "
                                                     "alterado.")
                                              .arg(db.path) +
                                          engineText(e),
                                      e.gdsCode(), e.sqlCode());
        QString left;
        if (!local)
            left = QStringLiteral(" O arquivo \"%1\" no servidor ficou incompleto e não deve ser usado.").arg(into.path);
        else if (QFileInfo::exists(into.path))
            left = QFile::remove(into.path)
                       ? QStringLiteral(" O arquivo parcial \"%1\" foi removido.").arg(into.path)
                       : QStringLiteral(" O arquivo parcial \"%1\" ficou incompleto e não deve ser usado.")
                             .arg(into.path);
        const QString why = stoppedShort ? QStringLiteral(" O serviço parou antes do fim: o backup está incompleto ou "
                                                          "danificado.")
                                         : QString();
        throw EDatabaseError(QStringLiteral("A restauração falhou.") + why + left + untouched + engineText(e),
                             e.gdsCode(), e.sqlCode());
    }
    if (!complete) {
        outcome.cancelled = true;
        // The service goes on with the detached restore: the partial file is
        // the server's until it ends.
        outcome.targetState =
            QStringLiteral("O servidor continua gravando a restauração interrompida em \"%1\"; esse arquivo "
                           "ficará incompleto e pode ser removido quando o servidor terminar.")
                .arg(into.path) +
            (untouched.isEmpty() ? QStringLiteral(" Nenhum banco de dados com o nome \"%1\" foi criado.").arg(db.path)
                                 : untouched);
        return outcome;
    }
    if (into.path == db.path)
        return outcome;
    if (local)
        swapIn(into.path, db, existed, outcome);
    else
        replaceOnServer(db, options, into.path, outcome);
    return outcome;
}

// The restored file takes the database's name. An existing database is first
// renamed aside, and removed only when the new one is in place.
void MaintenanceService::swapIn(const QString &restored, const ServiceDatabase &db, bool existed,
                                MaintenanceOutcome &outcome)
{
    const auto failed = [&](const QString &what) {
        return EDatabaseError(what + QStringLiteral(" O banco de dados \"%1\" não foi alterado; a restauração "
                                                    "completa ficou em \"%2\". (%3)")
                                         .arg(db.path, restored, QString::fromLocal8Bit(std::strerror(errno))));
    };
    if (!existed || !QFileInfo::exists(db.path)) {
        if (!renameFile(restored, db.path))
            throw failed(QStringLiteral("A restauração não pôde receber o nome final."));
        syncFolderOf(db.path);
        return;
    }
    // Someone may have attached while the restore ran.
    refuseInUse(db, restored);
    const QString aside = replacedName(db.path, QDateTime::currentDateTime());
    if (!renameFile(db.path, aside))
        throw failed(QStringLiteral("O banco de dados existente não pôde ser posto de lado."));
    if (!renameFile(restored, db.path)) {
        const EDatabaseError error = failed(QStringLiteral("A restauração não pôde receber o nome final."));
        if (!renameFile(aside, db.path))
            throw EDatabaseError(QStringLiteral("A restauração ficou em \"%1\" e o banco de dados anterior em \"%2\"; "
                                                "nenhum dos dois pôde receber o nome \"%3\".")
                                     .arg(restored, aside, db.path));
        throw error;
    }
    syncFolderOf(db.path);
    if (!QFile::remove(aside))
        outcome.targetState = QStringLiteral("O banco de dados anterior ficou em \"%1\".").arg(aside);
}

// On a server this machine cannot look into: the restore under the new name
// proved the backup whole; after the question the server's own replace
// restores it once more over the database.
void MaintenanceService::replaceOnServer(const ServiceDatabase &db, const RestoreOptions &options,
                                         const QString &restored, MaintenanceOutcome &outcome)
{
    const QString question =
        QStringLiteral("O backup foi restaurado por completo em \"%1\" no servidor. Substituir agora \"%2\"? O "
                       "servidor apaga \"%2\" e restaura o backup outra vez sobre ele; se isso falhar, \"%2\" "
                       "ficará incompleto, e a cópia restaurada continuará em \"%1\".")
            .arg(restored, db.path);
    if (!m_askReplace || !m_askReplace(question)) {
        outcome.targetState = QStringLiteral("O banco de dados \"%1\" não foi alterado; a restauração completa "
                                             "ficou em \"%2\" no servidor.")
                                  .arg(db.path, restored);
        return;
    }
    const ServiceParams spb = restoreParams(options, db.path, isc_spb_res_replace);
    bool complete = false;
    try {
        complete = run(db, spb, nullptr, nullptr);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("A substituição no servidor falhou; \"%1\" pode estar incompleto e não "
                                            "deve ser usado. A cópia restaurada continua em \"%2\".")
                                     .arg(db.path, restored) +
                                 engineText(e),
                             e.gdsCode(), e.sqlCode());
    }
    if (!complete) {
        outcome.cancelled = true;
        outcome.targetState = QStringLiteral("O servidor continua a substituição de \"%1\"; a cópia restaurada "
                                             "continua em \"%2\".")
                                  .arg(db.path, restored);
        return;
    }
    outcome.targetState =
        QStringLiteral("A cópia de verificação continua em \"%1\" no servidor e pode ser removida.").arg(restored);
}

MaintenanceOutcome MaintenanceService::validate(const ServiceDatabase &db, ValidationMode mode)
{
    MaintenanceOutcome outcome;
    outcome.action = MaintenanceAction::Validate;
    const auto couldNot = [&](const EDatabaseError &e) {
        return EDatabaseError(QStringLiteral("Não foi possível validar o banco de dados \"%1\".").arg(db.path) +
                                  engineText(e),
                              e.gdsCode(), e.sqlCode());
    };
    ServiceParams spb;
    if (mode == ValidationMode::Full) {
        int others = 0;
        try {
            others = otherAttachments(db);
        } catch (const EDatabaseError &e) {
            throw couldNot(e);
        }
        if (others > 0)
            throw EMaintenanceRefused(kFullValidationUnavailable);
        spb.tag(isc_action_svc_repair)
            .text(isc_spb_dbname, db.path)
            .integer(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    } else {
        spb.tag(isc_action_svc_validate).text(isc_spb_dbname, db.path);
    }
    QStringList lines;
    try {
        outcome.cancelled = !run(db, spb, &lines, nullptr);
    } catch (const EDatabaseError &e) {
        // The full validation ends one that found faults with a status that
        // sums them up; that is the report, not a failure to validate.
        const QStringList statusLines = e.message().split(u'\n');
        if (!isValidationSummary(statusLines))
            throw couldNot(e);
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

void MaintenanceRunner::validate(const ServiceDatabase &db, ValidationMode mode)
{
    start([db, mode](MaintenanceService &s) { return s.validate(db, mode); });
}

void MaintenanceRunner::setReplaceQuestion(std::function<bool(const QString &)> ask)
{
    if (!ask) {
        m_service->setReplaceQuestion({});
        return;
    }
    // The question is put on this object's thread while the worker waits.
    QPointer<MaintenanceRunner> self(this);
    m_service->setReplaceQuestion([self, ask = std::move(ask)](const QString &text) {
        bool yes = false;
        if (self)
            QMetaObject::invokeMethod(
                self, [&] { yes = ask(text); }, Qt::BlockingQueuedConnection);
        return yes;
    });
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
