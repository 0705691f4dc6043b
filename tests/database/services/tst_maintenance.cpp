// Backup, restore, validation, statistics and sweep through the service
// manager, against the private test server and the embedded engine: the
// library itself and quillet-cli run as a process.

#include "clirun.h"
#include "dbtest.h"
#include "maintenance.h"
#include "maintenancefixture.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace quillet;
using namespace quillet::db;

namespace {

using Run = test::CliRun;
using test::runCli;

// A table's rows as a count and a checksum over every column.
const QString kChecksums = QStringLiteral(
    "SELECT 'DEPARTMENT', COUNT(*), SUM(MOD(HASH(DEPT_NO || '|' || NAME || '|' || COALESCE(BUDGET, '')), 1000000007)) "
    "FROM DEPARTMENT UNION ALL "
    "SELECT 'EMPLOYEE', COUNT(*), SUM(MOD(HASH(EMP_NO || '|' || COALESCE(DEPT_NO, '') || '|' || "
    "COALESCE(FULL_NAME, '') || '|' || COALESCE(HIRED, '') || '|' || COALESCE(SALARY, '') || '|' || "
    "COALESCE(HASH(NOTES), -1)), 1000000007)) FROM EMPLOYEE UNION ALL "
    "SELECT 'GEN_EMP', GEN_ID(GEN_EMP, 0), 0 FROM RDB$DATABASE");

// Overwrites the line index and records of every data page of the first
// two user tables (relations 128 and 129) of a database file, as a failing
// disk would.
bool corruptDataPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 pageSize = 8192;
    int corrupted = 0;
    for (qint64 page = 1; page * pageSize < f.size(); ++page) {
        f.seek(page * pageSize);
        const QByteArray head = f.read(20);
        // Page type 5 is a data page; its relation id is at byte 20 (after
        // the header and the sequence).
        if (head.size() < 20 || head.at(0) != 5)
            continue;
        f.seek(page * pageSize + 20);
        const QByteArray rel = f.read(2);
        const int relation = rel.size() == 2 ? quint8(rel.at(0)) + 256 * quint8(rel.at(1)) : 0;
        if (relation != 128 && relation != 129)
            continue;
        f.seek(page * pageSize + 24);
        f.write(QByteArray(4000, char(0xAB)));
        ++corrupted;
    }
    return corrupted > 0 && f.flush();
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// The first bytes of a file, as a copy cut short leaves it.
bool writeCut(const QString &from, const QString &to, double fraction)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.read(qint64(double(in.size()) * fraction));
    return out.write(bytes) == bytes.size() && out.flush();
}

} // namespace

class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void roundTrip_data();
    void roundTrip();
    void restoreRefusesExistingFile();
    void selfBackupRefused_data();
    void selfBackupRefused();
    void backupReplacesOnlyWhenAsked();
    void truncatedBackupFails_data();
    void truncatedBackupFails();
    void replaceInUseRefused_data();
    void replaceInUseRefused();
    void cancelledReplaceKeepsDatabase();
    void validation_data();
    void validation();
    void statistics_data();
    void statistics();
    void sweep();
    void cancelBackup_data();
    void cancelBackup();
    void reports_data();
    void reports();

private:
    void addEngineRows();
    // Where a file of the row's engine is made (the embedded engine: the
    // test's folder; the server: its data folder) and how it is named.
    QString localFile(const QString &name) const;
    QString databaseName(const QString &file) const;
    QStringList login() const;
    ServiceDatabase serviceDatabase(const QString &file) const;
    QString fixture();
    // A backup of the row's fixture, made once.
    QString fixtureBackup();
    // An attachment of the test's own to a database of the row's engine.
    std::unique_ptr<DatabaseConnection> attach(const QString &file) const;

    test::TestEnv m_env;
    test::TestServer m_server;
    QString m_embeddedFixture;
    QString m_serverFixture;
    QString m_embeddedBackup;
    QString m_serverBackup;
    // Files made in the server's data folder, removed at the end.
    mutable QStringList m_serverFiles;
};

void MaintenanceTest::cleanupTestCase()
{
    for (const QString &file : std::as_const(m_serverFiles))
        for (const QString &name : {file, file + kPartialSuffix})
            QFile::remove(name);
}

void MaintenanceTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = m_env.file(QStringLiteral("lock"));
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", lock.toLocal8Bit());
    }
}

void MaintenanceTest::addEngineRows()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

QString MaintenanceTest::localFile(const QString &name) const
{
    QFETCH(bool, server);
    const QString unique = QString::number(QDateTime::currentMSecsSinceEpoch()) + u'-' + name;
    if (!server)
        return m_env.file(unique);
    m_serverFiles << QDir(m_server.dataDir).filePath(unique);
    return m_serverFiles.last();
}

QString MaintenanceTest::databaseName(const QString &file) const
{
    QFETCH(bool, server);
    return server ? m_server.host + u'/' + m_server.port + u':' + file : file;
}

QStringList MaintenanceTest::login() const
{
    QFETCH(bool, server);
    return {QStringLiteral("--user"), QStringLiteral("SYSDBA"), QStringLiteral("--password"),
            server ? m_server.password : QStringLiteral("x")};
}

ServiceDatabase MaintenanceTest::serviceDatabase(const QString &file) const
{
    QFETCH(bool, server);
    return ServiceDatabase::fromName(databaseName(file), QStringLiteral("SYSDBA"),
                                     server ? m_server.password : QStringLiteral("x"));
}

// The fixture database of the row's engine, made once.
QString MaintenanceTest::fixture()
{
    QFETCH(bool, server);
    QString &file = server ? m_serverFixture : m_embeddedFixture;
    if (file.isEmpty()) {
        const QString name = localFile(QStringLiteral("fixture.fdb"));
        test::createFixture(databaseName(name), QStringLiteral("SYSDBA"), server ? m_server.password : QStringLiteral("x"));
        file = name;
    }
    return file;
}

QString MaintenanceTest::fixtureBackup()
{
    QFETCH(bool, server);
    QString &file = server ? m_serverBackup : m_embeddedBackup;
    if (file.isEmpty()) {
        const QString name = localFile(QStringLiteral("fixture.fbk"));
        MaintenanceService service;
        BackupOptions options;
        options.file = name;
        service.backup(serviceDatabase(fixture()), options);
        file = name;
    }
    return file;
}

std::unique_ptr<DatabaseConnection> MaintenanceTest::attach(const QString &file) const
{
    QFETCH(bool, server);
    auto c = std::make_unique<DatabaseConnection>();
    test::configure(*c, databaseName(file), QStringLiteral("SYSDBA"), server ? m_server.password : QStringLiteral("x"));
    c->setConnected(true);
    return c;
}

#define REQUIRE_ENGINE()                                                                           \
    do {                                                                                           \
        QFETCH(bool, server);                                                                      \
        if (server)                                                                                \
            QUILLET_REQUIRE_TEST_SERVER(m_server);                                                 \
    } while (false)

void MaintenanceTest::roundTrip_data()
{
    addEngineRows();
}

// Backup then restore to a new file through quillet-cli: the same DDL, and
// every table's rows counted and summed the same.
void MaintenanceTest::roundTrip()
{
    REQUIRE_ENGINE();
    const QString source = fixture();
    const QString backup = localFile(QStringLiteral("round.fbk"));
    const QString restored = localFile(QStringLiteral("round.fdb"));

    Run r = runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--database"), databaseName(source),
                               QStringLiteral("--file"), backup} +
                   login());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.contains("writing data for table EMPLOYEE"));
    QVERIFY(r.out.isEmpty());
    QVERIFY(QFileInfo(backup).size() > 0);
    QVERIFY(!QFileInfo::exists(backup + kPartialSuffix));

    r = runCli(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), backup,
                           QStringLiteral("--database"), databaseName(restored), QStringLiteral("--page-size"),
                           QStringLiteral("16384")} +
               login());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.contains("restoring data for table EMPLOYEE"));

    const Run ddlSource = runCli(QStringList{QStringLiteral("ddl"), QStringLiteral("--database"),
                                             databaseName(source)} + login());
    const Run ddlRestored = runCli(QStringList{QStringLiteral("ddl"), QStringLiteral("--database"),
                                               databaseName(restored)} + login());
    QVERIFY2(ddlSource.exitCode == 0, ddlSource.err.constData());
    QVERIFY(ddlSource.out.contains("IX_EMPLOYEE_DEPT"));
    // The restore chose another page size, which the script's header states.
    QCOMPARE(ddlRestored.out, QByteArray(ddlSource.out).replace("PAGE_SIZE 8192", "PAGE_SIZE 16384"));

    const Run sumSource = runCli(QStringList{QStringLiteral("query"), QStringLiteral("--database"),
                                             databaseName(source)} + login() + QStringList{kChecksums});
    const Run sumRestored = runCli(QStringList{QStringLiteral("query"), QStringLiteral("--database"),
                                               databaseName(restored)} + login() + QStringList{kChecksums});
    QVERIFY2(sumSource.exitCode == 0, sumSource.err.constData());
    QVERIFY2(sumSource.out.contains(',' + QByteArray::number(test::kEmployees) + ','), sumSource.out.constData());
    QCOMPARE(sumRestored.out, sumSource.out);

    // The page size asked for is the restored database's.
    MaintenanceService service;
    const MaintenanceOutcome stats = service.statistics(serviceDatabase(restored));
    QVERIFY(stats.statistics.header.contains({QStringLiteral("Page size"), QStringLiteral("16384")}));
}

// A restore never replaces a file without "replace".
void MaintenanceTest::restoreRefusesExistingFile()
{
    const QString source = m_env.file(QStringLiteral("refuse.fdb"));
    test::createFixture(source, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const QString backup = m_env.file(QStringLiteral("refuse.fbk"));
    const QStringList user = {QStringLiteral("--user"), QStringLiteral("SYSDBA")};
    Run r = runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--database"), source,
                               QStringLiteral("--file"), backup, QStringLiteral("--metadata-only")} +
                   user);
    QVERIFY2(r.exitCode == 0, r.err.constData());

    const QString target = m_env.file(QStringLiteral("existing.fdb"));
    QVERIFY(QFile::copy(source, target));
    const qint64 size = QFileInfo(target).size();
    r = runCli(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), backup,
                           QStringLiteral("--database"), target} +
               user);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains("existing.fdb"));
    QCOMPARE(QFileInfo(target).size(), size);

    r = runCli(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), backup,
                           QStringLiteral("--database"), target, QStringLiteral("--replace")} +
               user);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Metadata only: the replaced database has the tables and no rows.
    r = runCli(QStringList{QStringLiteral("query"), QStringLiteral("--database"), target} + user +
               QStringList{QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE")});
    QCOMPARE(r.out, QByteArray("COUNT\n0\n"));
}

void MaintenanceTest::selfBackupRefused_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("form");
    QTest::newRow("path") << false << "path";
    QTest::newRow("dot form") << false << "dots";
    QTest::newRow("symbolic link") << false << "link";
    QTest::newRow("through the server") << true << "path";
    QTest::newRow("server, dot form") << true << "dots";
}

// A backup file that names the database itself, however it is written, is
// refused before anything runs, with or without --replace: exit 2, the
// database byte for byte as it was.
void MaintenanceTest::selfBackupRefused()
{
    REQUIRE_ENGINE();
    QFETCH(QString, form);
    const QString self = localFile(QStringLiteral("self.fdb"));
    QVERIFY(QFile::copy(fixture(), self));
    const QByteArray before = digest(self);
    const QFileInfo info(self);
    QString file = self;
    if (form == QLatin1String("dots"))
        file = info.path() + QStringLiteral("/./../") + info.dir().dirName() + u'/' + info.fileName();
    else if (form == QLatin1String("link")) {
        file = info.path() + QStringLiteral("/link-to-self.fbk");
        QVERIFY(QFile::link(self, file));
    }
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--replace")}}) {
        const Run r = runCli(QStringList{QStringLiteral("backup"), QStringLiteral("--database"), databaseName(self),
                                         QStringLiteral("--file"), file} +
                             extra + login());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("nada foi feito"), r.err.constData());
        QCOMPARE(digest(self), before);
        QVERIFY(!QFileInfo::exists(file + kPartialSuffix));
    }
}

// An existing backup file is replaced only with --replace, and then holds
// the new backup.
void MaintenanceTest::backupReplacesOnlyWhenAsked()
{
    const QString source = m_env.file(QStringLiteral("again.fdb"));
    test::createFixture(source, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const QString backup = m_env.file(QStringLiteral("again.fbk"));
    QFile earlier(backup);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("an earlier backup") == 17);
    earlier.close();
    const QStringList args = {QStringLiteral("backup"), QStringLiteral("--database"), source,
                              QStringLiteral("--file"), backup, QStringLiteral("--user"), QStringLiteral("SYSDBA")};
    Run r = runCli(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("again.fbk"), r.err.constData());
    QCOMPARE(QFileInfo(backup).size(), qint64(17));
    r = runCli(args + QStringList{QStringLiteral("--replace")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(QFileInfo(backup).size() > 17);
    QVERIFY(!QFileInfo::exists(backup + kPartialSuffix));
}

void MaintenanceTest::truncatedBackupFails_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<double>("kept");
    QTest::newRow("embedded, a fifth") << false << 0.2;
    QTest::newRow("embedded, most of it") << false << 0.9;
    QTest::newRow("server, half") << true << 0.5;
}

// A backup cut short restores as a failure: nothing under a new name, and
// with --replace the old database byte for byte as it was.
void MaintenanceTest::truncatedBackupFails()
{
    REQUIRE_ENGINE();
    QFETCH(double, kept);
    const QString cut = localFile(QStringLiteral("cut.fbk"));
    QVERIFY(writeCut(fixtureBackup(), cut, kept));

    const QString fresh = localFile(QStringLiteral("fresh.fdb"));
    Run r = runCli(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), cut, QStringLiteral("--database"),
                               databaseName(fresh)} +
                   login());
    QVERIFY2(r.exitCode == 1, (r.out + r.err).constData());
    QVERIFY(!QFileInfo::exists(fresh));
    QVERIFY(!QFileInfo::exists(restoringName(fresh)));

    const QString old = localFile(QStringLiteral("old.fdb"));
    QVERIFY(QFile::copy(fixture(), old));
    const QByteArray before = digest(old);
    r = runCli(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), cut, QStringLiteral("--database"),
                           databaseName(old), QStringLiteral("--replace")} +
               login());
    QVERIFY2(r.exitCode == 1, (r.out + r.err).constData());
    QVERIFY2(r.err.contains("old.fdb\" n"), r.err.constData()); // "... não foi alterado."
    QCOMPARE(digest(old), before);
    QVERIFY(!QFileInfo::exists(restoringName(old)));
}

void MaintenanceTest::replaceInUseRefused_data()
{
    addEngineRows();
}

// A database someone is attached to is not replaced: exit 2, still there
// under its name with its rows; by the embedded engine of another process
// it is seen only at the swap, and the complete restore is kept beside.
void MaintenanceTest::replaceInUseRefused()
{
    REQUIRE_ENGINE();
    QFETCH(bool, server);
    const QString old = localFile(QStringLiteral("inuse.fdb"));
    QVERIFY(QFile::copy(fixture(), old));
    const QString backup = fixtureBackup();
    const auto user = attach(old);
    const Run r = runCli(QStringList{QStringLiteral("restore"), QStringLiteral("--file"), backup,
                                     QStringLiteral("--database"), databaseName(old), QStringLiteral("--replace")} +
                         login());
    QVERIFY2(r.exitCode == 2, (r.out + r.err).constData());
    QVERIFY2(r.err.contains("inuse.fdb"), r.err.constData());
    QVERIFY(user->Connected());
    DatabaseTransaction tr;
    tr.setDataBase(user.get());
    SqlStatement st(*user, tr);
    st.prepare(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE"));
    st.execute();
    QVERIFY(st.fetch());
    QCOMPARE(st.value(0).toInt(), test::kEmployees);
    if (!server)
        QFile::remove(restoringName(old));
    else
        QVERIFY(!QFileInfo::exists(restoringName(old)));
}

// A restore with replace cancelled while it copies rows: the database it
// would replace is byte for byte as it was, and the outcome names the
// temporary file the service goes on writing.
void MaintenanceTest::cancelledReplaceKeepsDatabase()
{
    const QString big = m_env.file(QStringLiteral("bigsource.fdb"));
    test::createBigDatabase(big, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const QString backup = m_env.file(QStringLiteral("bigsource.fbk"));
    MaintenanceService service;
    BackupOptions b;
    b.file = backup;
    service.backup(ServiceDatabase::fromName(big, QStringLiteral("SYSDBA"), QStringLiteral("x")), b);

    const QString old = m_env.file(QStringLiteral("keep.fdb"));
    test::createFixture(old, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const QByteArray before = digest(old);
    MaintenanceRunner runner;
    QSignalSpy finished(&runner, &MaintenanceRunner::finished);
    QSignalSpy failed(&runner, &MaintenanceRunner::failed);
    bool copying = false;
    connect(&runner, &MaintenanceRunner::line, this, [&](const QString &line) {
        copying = copying || line.contains(QLatin1String("restoring data for table A"));
    });
    RestoreOptions options;
    options.file = backup;
    options.replace = true;
    runner.restore(ServiceDatabase::fromName(old, QStringLiteral("SYSDBA"), QStringLiteral("x")), options);
    QTRY_VERIFY_WITH_TIMEOUT(copying, 60000);
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 15000);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
    const auto outcome = finished.first().first().value<MaintenanceOutcome>();
    QVERIFY(outcome.cancelled);
    QVERIFY2(outcome.targetState.contains(restoringName(old)), qPrintable(outcome.targetState));
    QVERIFY2(outcome.targetState.contains(QStringLiteral("não foi alterado")), qPrintable(outcome.targetState));
    QCOMPARE(digest(old), before);
}

void MaintenanceTest::validation_data()
{
    addEngineRows();
}

// The online validation runs beside an attachment of the test's own (in
// this process, as the window's session is): a healthy database reports
// nothing, a copy whose data pages were overwritten the damaged pages; the
// full validation is refused then, saying why. quillet-cli validate exits 0
// healthy, 1 damaged, 2 when it could not check: a missing file, the full
// validation while someone is attached (through the server: the embedded
// engine of another process cannot open a file this one holds).
void MaintenanceTest::validation()
{
    REQUIRE_ENGINE();
    QFETCH(bool, server);
    const QString healthy = fixture();
    const QString broken = localFile(QStringLiteral("broken.fdb"));
    QVERIFY(QFile::copy(healthy, broken));
    QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(corruptDataPages(broken));
    const auto validate = [&](const QString &file, const QStringList &extra = {}) {
        return runCli(QStringList{QStringLiteral("validate"), QStringLiteral("--database"), databaseName(file)} +
                      extra + login());
    };

    MaintenanceService service;
    QSignalSpy lines(&service, &MaintenanceService::line);
    {
        const auto user = attach(healthy);
        const auto brokenUser = attach(broken);
        MaintenanceOutcome outcome;
        try {
            outcome = service.validate(serviceDatabase(healthy));
            QVERIFY(outcome.validation.findings.isEmpty());
            outcome = service.validate(serviceDatabase(broken));
        } catch (const EDatabaseError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(outcome.validation.hasErrors());
        QVERIFY2(outcome.validation.findings.first().text.contains(QLatin1String("Data page")),
                 qPrintable(outcome.validation.findings.first().text));
        QVERIFY(!lines.isEmpty());
        try {
            service.validate(serviceDatabase(healthy), ValidationMode::Full);
            QFAIL("the full validation ran beside another attachment");
        } catch (const EMaintenanceRefused &e) {
            QCOMPARE(e.message(), kFullValidationUnavailable);
        }
        if (server) {
            const Run r = validate(healthy, {QStringLiteral("--full")});
            QVERIFY2(r.exitCode == 2, (r.out + r.err).constData());
            QVERIFY(r.out.isEmpty());
        }
    }

    Run r = validate(healthy);
    QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
    QVERIFY(r.out.isEmpty());
    r = validate(healthy, {QStringLiteral("--full")});
    QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
    r = validate(broken);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.startsWith("error\tError: Data page"), (r.out + r.err).constData());
    r = validate(localFile(QStringLiteral("missing.fdb")));
    QVERIFY2(r.exitCode == 2, (r.out + r.err).constData());
    QVERIFY(r.out.isEmpty());
}

void MaintenanceTest::statistics_data()
{
    addEngineRows();
}

// The numbers the fixture was made with come back, through the library and
// through quillet-cli stats --json.
void MaintenanceTest::statistics()
{
    REQUIRE_ENGINE();
    const QString db = fixture();
    MaintenanceService service;
    const MaintenanceOutcome outcome = service.statistics(serviceDatabase(db));
    const DatabaseStatistics &s = outcome.statistics;
    const TableStorageStatistics *employee = s.table(QStringLiteral("EMPLOYEE"));
    QVERIFY(employee);
    QCOMPARE(employee->records, qint64(test::kEmployees));
    QVERIFY(employee->dataPages > 0);
    QVERIFY(employee->averageRecordLength > 0);
    QVERIFY(s.table(QStringLiteral("DEPARTMENT")));
    QCOMPARE(s.table(QStringLiteral("DEPARTMENT"))->records, qint64(test::kDepartments));
    const IndexStatistics *byDept = s.index(QStringLiteral("IX_EMPLOYEE_DEPT"));
    QVERIFY(byDept);
    QCOMPARE(byDept->table, QStringLiteral("EMPLOYEE"));
    QCOMPARE(byDept->nodes, qint64(test::kEmployees));
    QCOMPARE(byDept->distinctKeys(), qint64(test::kDepartments));
    QVERIFY(byDept->depth >= 1);
    // The primary key: every key distinct.
    int primaryKeys = 0;
    for (const IndexStatistics &i : s.indices)
        if (i.table == QLatin1String("EMPLOYEE") && i.name.startsWith(QLatin1String("RDB$PRIMARY"))) {
            QCOMPARE(i.distinctKeys(), qint64(test::kEmployees));
            ++primaryKeys;
        }
    QCOMPARE(primaryKeys, 1);

    const Run r = runCli(QStringList{QStringLiteral("stats"), QStringLiteral("--database"), databaseName(db),
                                     QStringLiteral("--json")} +
                         login());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    bool found = false;
    for (const QJsonValue &v : json.value(QStringLiteral("indices")).toArray())
        if (v[QStringLiteral("name")].toString() == QLatin1String("IX_EMPLOYEE_DEPT")) {
            QCOMPARE(v[QStringLiteral("distinctKeys")].toInteger(), qint64(test::kDepartments));
            found = true;
        }
    QVERIFY(found);
}

void MaintenanceTest::sweep()
{
    const QString db = m_env.file(QStringLiteral("sweep.fdb"));
    test::createFixture(db, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const Run r = runCli({QStringLiteral("sweep"), QStringLiteral("--database"), db, QStringLiteral("--user"),
                          QStringLiteral("SYSDBA")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // A database that is not there is the service's error: exit 1.
    const Run missing = runCli({QStringLiteral("sweep"), QStringLiteral("--database"),
                                m_env.file(QStringLiteral("missing.fdb")), QStringLiteral("--user"),
                                QStringLiteral("SYSDBA")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(!missing.err.isEmpty());
}

void MaintenanceTest::cancelBackup_data()
{
    addEngineRows();
}

// A backup of a database big enough to take seconds, cancelled once it
// copies data: the runner reports the cancel within a short time and
// nothing is left under the backup's name.
void MaintenanceTest::cancelBackup()
{
    REQUIRE_ENGINE();
    QFETCH(bool, server);
    const QString big = localFile(QStringLiteral("big.fdb"));
    test::createBigDatabase(databaseName(big), QStringLiteral("SYSDBA"),
                            server ? m_server.password : QStringLiteral("x"));
    const QString backup = localFile(QStringLiteral("big.fbk"));
    MaintenanceRunner runner;
    QSignalSpy finished(&runner, &MaintenanceRunner::finished);
    QSignalSpy failed(&runner, &MaintenanceRunner::failed);
    bool copying = false;
    connect(&runner, &MaintenanceRunner::line, this, [&](const QString &line) {
        copying = copying || line.contains(QLatin1String("writing data for table A"));
    });
    BackupOptions options;
    options.file = backup;
    runner.backup(serviceDatabase(big), options);
    QTRY_VERIFY_WITH_TIMEOUT(copying, 60000);
    QVERIFY(runner.busy());
    QElapsedTimer timer;
    timer.start();
    runner.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 10000);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
    const auto outcome = finished.first().first().value<MaintenanceOutcome>();
    QVERIFY(outcome.cancelled);
    QVERIFY(!outcome.targetState.isEmpty());
    qInfo("cancelled in %lld ms: %s", timer.elapsed(), qPrintable(outcome.targetState));
    QVERIFY(!QFileInfo::exists(backup));
    QVERIFY(!QFileInfo::exists(backup + kPartialSuffix));
    QVERIFY(!runner.busy());
}

void MaintenanceTest::reports_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("errors");
    QTest::addColumn<qint64>("warnings");
    QTest::newRow("healthy") << QStringList{} << qint64(0) << qint64(0);
    // As the engine's status puts it, with its "-" continuation marks.
    QTest::newRow("status") << QStringList{QStringLiteral("Summary of validation errors"), QStringLiteral("-"),
                                           QStringLiteral("\tNumber of record level errors\t: 3"),
                                           QStringLiteral("-\tNumber of data page errors\t: 1"),
                                           QStringLiteral("-\tNumber of record level warnings\t: 1")}
                            << qint64(4) << qint64(1);
    QTest::newRow("summary alone") << QStringList{QStringLiteral("Summary of validation errors")} << qint64(1)
                                   << qint64(0);
    QTest::newRow("zero counts") << QStringList{QStringLiteral("Number of index page errors : 0"),
                                                QStringLiteral("Number of record level warnings : 0")}
                                 << qint64(0) << qint64(0);
    QTest::newRow("online, with times") << QStringList{QStringLiteral("06:23:35.63 Relation 128 (T)"),
                                                       QStringLiteral("06:23:35.63 Error: Data page 186 {sequence 0}, "
                                                                      "line 0 is bad"),
                                                       QStringLiteral("06:23:38.88 Relation 128 (T) : 1 ERRORS found")}
                                        << qint64(1) << qint64(0);
    QTest::newRow("loose lines") << QStringList{QStringLiteral("Error: page 187 wrong type"),
                                                QStringLiteral("Warning: orphan page 12"),
                                                QStringLiteral("Relation 128 (EMPLOYEE) is ok")}
                                 << qint64(1) << qint64(1);
}

// The validation report's reading, on the forms the engine writes.
void MaintenanceTest::reports()
{
    QFETCH(QStringList, lines);
    QFETCH(qint64, errors);
    QFETCH(qint64, warnings);
    const ValidationReport report = parseValidationReport(lines);
    QCOMPARE(report.errorCount(), errors);
    QCOMPARE(report.warningCount(), warnings);
}

// The embedded engine can still be winding a service's database threads
// down when the process unloads it at exit, and then crashes (see
// quillet-cli's main): the test ends the process once its results are out.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MaintenanceTest test;
    const int result = QTest::qExec(&test, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
#include "tst_maintenance.moc"
