// Backup, restore, validation, statistics and sweep through the service
// manager, against the private test server and the embedded engine: the
// library itself and quillet-cli run as a process.

#include "clirun.h"
#include "dbtest.h"
#include "maintenance.h"
#include "maintenancefixture.h"
#include "testenv.h"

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

} // namespace

class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void roundTrip_data();
    void roundTrip();
    void restoreRefusesExistingFile();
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

    test::TestEnv m_env;
    test::TestServer m_server;
    QString m_embeddedFixture;
    QString m_serverFixture;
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
    QCOMPARE(ddlRestored.out, ddlSource.out);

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

void MaintenanceTest::validation_data()
{
    addEngineRows();
}

// A healthy database validates without errors; a copy whose data pages were
// overwritten reports errors, and quillet-cli validate exits 1 listing them.
void MaintenanceTest::validation()
{
    REQUIRE_ENGINE();
    const QString healthy = fixture();
    Run r = runCli(QStringList{QStringLiteral("validate"), QStringLiteral("--database"), databaseName(healthy)} +
                   login());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.isEmpty());

    const QString broken = localFile(QStringLiteral("broken.fdb"));
    QVERIFY(QFile::copy(healthy, broken));
    QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(corruptDataPages(broken));

    MaintenanceService service;
    QSignalSpy lines(&service, &MaintenanceService::line);
    MaintenanceOutcome outcome;
    try {
        outcome = service.validate(serviceDatabase(broken));
    } catch (const EDatabaseError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(outcome.validation.hasErrors());
    QVERIFY(!lines.isEmpty());

    r = runCli(QStringList{QStringLiteral("validate"), QStringLiteral("--database"), databaseName(broken)} +
               login());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.startsWith("error\t"), (r.out + r.err).constData());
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
