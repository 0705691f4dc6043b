// The maintenance window on the embedded engine, driven through its widgets:
// defaults, the confirmation before a restore replaces a file, the
// statistics table, and a cancelled backup while the window stays live.

#include "backuppage.h"
#include "dialogs.h"
#include "frmmaintenance.h"
#include "maintenancefixture.h"
#include "restorepage.h"
#include "statisticspage.h"
#include "testenv.h"
#include "validationpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace quillet;
using namespace quillet::maintenance;

class FrmMaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultBackupNames_data();
    void defaultBackupNames();
    void pagesAndDefaults();
    void restoreReplaceAsksFirst();
    void statisticsTable();
    void validationReport();
    void backupSafety();
    void truncatedRestoreFails();
    void cancelledBackupKeepsWindowLive();

private:
    std::unique_ptr<TfrmMaintenance> open(const QString &database);
    // Clicks "Iniciar" on the page and waits for its action to end.
    bool runPage(MaintenancePage *page, int timeoutMs = 60000);

    test::TestEnv m_env;
    QString m_fixture;
    QString m_answer = QStringLiteral("yes");
};

void FrmMaintenanceTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = m_env.file(QStringLiteral("lock"));
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", lock.toLocal8Bit());
    }
    m_fixture = m_env.file(QStringLiteral("emp.fdb"));
    test::createFixture(m_fixture, QStringLiteral("SYSDBA"), QStringLiteral("x"));
}

void FrmMaintenanceTest::init()
{
    ui::requests().clear();
    m_answer = QStringLiteral("yes");
    ui::setResponder([this](const ui::DialogRequest &) { return m_answer; });
}

void FrmMaintenanceTest::cleanup()
{
    ui::setResponder(nullptr);
}

std::unique_ptr<TfrmMaintenance> FrmMaintenanceTest::open(const QString &database)
{
    auto w = std::make_unique<TfrmMaintenance>(
        db::ServiceDatabase::fromName(database, QStringLiteral("SYSDBA"), QStringLiteral("x")));
    w->show();
    return w;
}

bool FrmMaintenanceTest::runPage(MaintenancePage *page, int timeoutMs)
{
    QSignalSpy ended(page, &MaintenancePage::actionEnded);
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    return ended.wait(timeoutMs) || !ended.isEmpty();
}

void FrmMaintenanceTest::defaultBackupNames_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("backup");
    QTest::newRow("extension") << "/data/emp.fdb" << "/data/emp_2026-12-17_14-05-09.fbk";
    QTest::newRow("dotted folder") << "/data.v2/emp" << "/data.v2/emp_2026-12-17_14-05-09.fbk";
    QTest::newRow("two dots") << "/d/emp.old.gdb" << "/d/emp.old_2026-12-17_14-05-09.fbk";
    QTest::newRow("hidden file") << "/d/.emp" << "/d/.emp_2026-12-17_14-05-09.fbk";
    QTest::newRow("windows path") << "C:\\dados\\EMP.FDB" << "C:\\dados\\EMP_2026-12-17_14-05-09.fbk";
}

void FrmMaintenanceTest::defaultBackupNames()
{
    QFETCH(QString, database);
    QFETCH(QString, backup);
    QCOMPARE(defaultBackupFile(database, QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9))), backup);
}

void FrmMaintenanceTest::pagesAndDefaults()
{
    auto w = open(QStringLiteral("127.0.0.1/3050:/srv/emp.fdb"));
    QCOMPARE(w->windowTitle().isEmpty(), false);
    QStringList tabs;
    for (int i = 0; i < w->pgcMaintenance->count(); ++i)
        tabs << w->pgcMaintenance->tabText(i);
    QCOMPARE(tabs, (QStringList{"Backup", "Restauração", "Validação", "Estatísticas", "Limpeza"}));
    QVERIFY(w->lblDatabase->text().contains(QLatin1String("127.0.0.1/3050:/srv/emp.fdb")));
    auto *backup = w->findChild<QLineEdit *>(QStringLiteral("edtBackupFile"));
    QVERIFY2(backup->text().startsWith(QStringLiteral("/srv/emp_") + QDate::currentDate().toString(Qt::ISODate) + u'_'),
             qPrintable(backup->text()));
    QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("chkTransportable"))->isChecked());
    QVERIFY(!w->findChild<QCheckBox *>(QStringLiteral("chkReplace"))->isChecked());
    for (auto *page : w->findChildren<MaintenancePage *>()) {
        QVERIFY(page->btnStart->isEnabled());
        QVERIFY(!page->btnCancel->isEnabled());
    }
}

// "Substituir" asks first, naming the file; "no" leaves it alone, and
// without "Substituir" an existing file is refused.
void FrmMaintenanceTest::restoreReplaceAsksFirst()
{
    auto w = open(m_fixture);
    const QString backup = m_env.file(QStringLiteral("emp.fbk"));
    w->tabBackup->edtBackupFile->setText(backup);
    QVERIFY(runPage(w->tabBackup));
    QVERIFY2(QFileInfo::exists(backup), qPrintable(w->tabBackup->lblStatus->text()));

    const QString target = m_env.file(QStringLiteral("target.fdb"));
    QFile marker(target);
    QVERIFY(marker.open(QIODevice::WriteOnly) && marker.write("keep me") == 7);
    marker.close();
    RestorePage *page = w->tabRestore;
    page->edtRestoreFile->setText(backup);
    page->edtTargetDatabase->setText(target);

    // Without "Substituir": refused, the file kept.
    QVERIFY(runPage(page));
    QVERIFY2(page->lblStatus->text().contains(QStringLiteral("já existe")), qPrintable(page->lblStatus->text()));
    QVERIFY(ui::requests().isEmpty());

    // "Substituir", answered no: nothing runs.
    page->chkReplace->setChecked(true);
    m_answer = QStringLiteral("no");
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::YesNo);
    QVERIFY(ui::requests().first().text.contains(target));
    QVERIFY(page->btnStart->isEnabled());
    QVERIFY(!w->runner()->busy());
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    kept.close();

    // Answered yes: restored over it, with the page size chosen.
    m_answer = QStringLiteral("yes");
    page->cbPageSize->setCurrentText(QStringLiteral("16384"));
    QVERIFY(runPage(page));
    QVERIFY2(page->lblStatus->text().startsWith(QStringLiteral("Restauração concluída")),
             qPrintable(page->lblStatus->text()));
    QVERIFY(page->memLog->toPlainText().contains(QLatin1String("restoring data for table EMPLOYEE")));
    QCOMPARE(page->pbProgress->value(), page->pbProgress->maximum());
    QVERIFY(QFileInfo(target).size() > 16384);
    QVERIFY(!QFileInfo::exists(db::restoringName(target)));
}

// The statistics arrive as sortable tables with the fixture's numbers.
void FrmMaintenanceTest::statisticsTable()
{
    auto w = open(m_fixture);
    StatisticsPage *page = w->tabStatistics;
    QVERIFY(runPage(page));
    QTableWidget *tables = page->grdTables;
    int employee = -1;
    for (int r = 0; r < tables->rowCount(); ++r)
        if (tables->item(r, 0)->text() == QLatin1String("EMPLOYEE"))
            employee = r;
    QVERIFY(employee >= 0);
    QCOMPARE(tables->item(employee, 1)->text(), QString::number(test::kEmployees));

    // Sorting by records (descending) puts EMPLOYEE first: numbers, not text.
    tables->sortItems(1, Qt::DescendingOrder);
    QCOMPARE(tables->item(0, 0)->text(), QStringLiteral("EMPLOYEE"));
    QTableWidget *indices = page->grdIndices;
    bool found = false;
    for (int r = 0; r < indices->rowCount(); ++r)
        if (indices->item(r, 0)->text() == QLatin1String("IX_EMPLOYEE_DEPT")) {
            QCOMPARE(indices->item(r, 1)->text(), QStringLiteral("EMPLOYEE"));
            QCOMPARE(indices->item(r, 5)->text(), QString::number(test::kDepartments));
            found = true;
        }
    QVERIFY(found);

    // The columns fill the grid's width as the window grows and shrinks.
    w->pgcMaintenance->setCurrentWidget(page);
    for (const int width : {1200, 800}) {
        w->resize(width, w->height());
        QApplication::processEvents();
        for (QTableWidget *grid : {tables, indices}) {
            int sum = 0;
            for (int c = 0; c < grid->columnCount(); ++c)
                sum += grid->columnWidth(c);
            QCOMPARE(sum, grid->viewport()->width());
        }
    }
}

// The online validation runs while the session (here an attachment of the
// test's own) is connected; the full one is refused then, saying why.
void FrmMaintenanceTest::validationReport()
{
    auto w = open(m_fixture);
    db::DatabaseConnection session;
    test::configure(session, m_fixture, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    session.setConnected(true);
    ValidationPage *page = w->tabValidation;
    QVERIFY(!page->chkFullValidation->isChecked());
    QVERIFY(runPage(page));
    QCOMPARE(page->lblStatus->text(), QStringLiteral("Nenhum erro encontrado."));
    QCOMPARE(page->grdFindings->rowCount(), 0);

    page->chkFullValidation->setChecked(true);
    QVERIFY(runPage(page));
    QCOMPARE(page->lblStatus->text(), QStringLiteral("Falhou: ") + db::kFullValidationUnavailable);
    QCOMPARE(page->grdFindings->rowCount(), 0);
}

// The backup page: its own database as the file is refused; an existing file
// is replaced only after a question.
void FrmMaintenanceTest::backupSafety()
{
    const QString self = m_env.file(QStringLiteral("self.fdb"));
    QVERIFY(QFile::copy(m_fixture, self));
    const QByteArray before = test::readBytes(self);
    auto w = open(self);
    BackupPage *page = w->tabBackup;
    page->edtBackupFile->setText(QFileInfo(self).path() + QStringLiteral("/./") + QFileInfo(self).fileName());
    QVERIFY(runPage(page));
    QVERIFY2(page->lblStatus->text().contains(QStringLiteral("próprio banco de dados")),
             qPrintable(page->lblStatus->text()));
    QVERIFY(test::readBytes(self) == before);
    QVERIFY(ui::requests().isEmpty());

    const QString backup = m_env.file(QStringLiteral("again.fbk"));
    test::writeBytes(backup, "an earlier backup");
    page->edtBackupFile->setText(backup);
    m_answer = QStringLiteral("no");
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 1);
    QVERIFY(ui::requests().first().text.contains(backup));
    QVERIFY(!w->runner()->busy());
    QCOMPARE(test::readBytes(backup), QByteArray("an earlier backup"));

    m_answer = QStringLiteral("yes");
    QVERIFY(runPage(page));
    QVERIFY2(page->lblStatus->text().startsWith(QStringLiteral("Backup concluído")),
             qPrintable(page->lblStatus->text()));
    QVERIFY(QFileInfo(backup).size() > 17);
}

// A backup cut short: the window says the restore failed, and with
// "Substituir" the database it would have replaced is as it was.
void FrmMaintenanceTest::truncatedRestoreFails()
{
    auto w = open(m_fixture);
    const QString backup = m_env.file(QStringLiteral("whole.fbk"));
    w->tabBackup->edtBackupFile->setText(backup);
    QVERIFY(runPage(w->tabBackup));
    const QByteArray whole = test::readBytes(backup);
    QVERIFY(!whole.isEmpty());
    const QString cut = m_env.file(QStringLiteral("cut.fbk"));
    test::writeBytes(cut, whole.left(whole.size() * 2 / 3));

    const QString old = m_env.file(QStringLiteral("old.fdb"));
    QVERIFY(QFile::copy(m_fixture, old));
    const QByteArray before = test::readBytes(old);
    RestorePage *page = w->tabRestore;
    page->edtRestoreFile->setText(cut);
    page->edtTargetDatabase->setText(old);
    page->chkReplace->setChecked(true);
    QVERIFY(runPage(page));
    const QString status = page->lblStatus->text();
    QVERIFY2(status.startsWith(QStringLiteral("Falhou: A restauração falhou.")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("não foi alterado")), qPrintable(status));
    QVERIFY(test::readBytes(old) == before);
    QVERIFY(!QFileInfo::exists(db::restoringName(old)));
}

// A cancelled backup: the window's event loop keeps running while the
// backup runs and while it stops; closing the window meanwhile asks first;
// the status says what became of the file.
void FrmMaintenanceTest::cancelledBackupKeepsWindowLive()
{
    const QString big = m_env.file(QStringLiteral("big.fdb"));
    test::createBigDatabase(big, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    auto w = open(big);
    BackupPage *page = w->tabBackup;
    const QString backup = m_env.file(QStringLiteral("big.fbk"));
    page->edtBackupFile->setText(backup);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(20);

    QSignalSpy ended(page, &MaintenancePage::actionEnded);
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    QVERIFY(!page->btnStart->isEnabled());
    QVERIFY(!w->tabStatistics->btnStart->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(page->memLog->toPlainText().contains(QLatin1String("writing data for table A")),
                             60000);
    // The loop ran while the backup did; the click on Cancelar returns at
    // once with the stop under way (it may end before the next tick).
    QVERIFY(ticks > 0);
    // Closing the window while the backup runs asks first; "no" keeps both.
    m_answer = QStringLiteral("no");
    w->reject();
    QCOMPARE(ui::requests().size(), 1);
    QVERIFY(ui::requests().first().text.contains(QStringLiteral("em andamento")));
    QVERIFY(w->isVisible());
    QVERIFY(w->runner()->busy());
    QTest::mouseClick(page->btnCancel, Qt::LeftButton);
    QCOMPARE(page->lblStatus->text(), QStringLiteral("Cancelando..."));
    QVERIFY(ended.wait(15000) || !ended.isEmpty());
    QVERIFY2(page->lblStatus->text().startsWith(QLatin1String("Cancelado.")), qPrintable(page->lblStatus->text()));
    QVERIFY(page->lblStatus->text().contains(QLatin1String("removido")));
    QVERIFY(!QFileInfo::exists(backup));
    QVERIFY(!QFileInfo::exists(backup + db::kPartialSuffix));
    QVERIFY(page->btnStart->isEnabled());
    QVERIFY(w->tabStatistics->btnStart->isEnabled());
}

// The embedded engine can still be winding a service's database threads
// down when the process unloads it at exit, and then crashes (see
// quillet-cli's main): the test ends the process once its results are out.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    FrmMaintenanceTest test;
    const int result = QTest::qExec(&test, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
#include "tst_frmmaintenance.moc"
