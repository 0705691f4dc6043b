// Windows opened from the main window's launcher let go of what they hold
// when they close: after "OK" on the server monitor and on the database
// comparison, another attachment reads MON$ATTACHMENTS and finds none but the
// session's; the comparison's embedded target file is free for the server.

#include "comparesession.h"
#include "connectionsession.h"
#include "dbtest.h"
#include "dialogs.h"
#include "frmcompare.h"
#include "frmmonitor.h"
#include "globals.h"
#include "installsettings.h"
#include "launcher.h"
#include "profiles.h"
#include "remoteinputs.h"
#include "testenv.h"
#include "windowtable.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::test;

namespace {

constexpr int kDeadlineMs = 60000;

} // namespace

class WindowReleaseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void monitorLetsGo();
    void compareLetsGo();

private:
    // Opens a launcher's window and waits for it.
    QDialog *open(const QString &picture);
    // Clicks "OK" and lets the events of its closing run.
    void closeWithOk(QDialog *window);
    // Attachments to the database other than the session's and the reader's.
    qint64 foreignAttachments(const QString &databaseName);

    TestServer m_server;
    std::unique_ptr<TestEnv> m_env;
    QString m_file, m_targetFile, m_project;
    std::unique_ptr<ConnectionSession> m_session;
    std::unique_ptr<QWidget> m_owner;
    Launcher *m_launcher = nullptr;
};

void WindowReleaseTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    m_env = std::make_unique<TestEnv>();
    ui::setResponder([](const ui::DialogRequest &r) {
        return r.kind == ui::DialogKind::YesNo ? QStringLiteral("yes") : QString();
    });
    const qint64 pid = QCoreApplication::applicationPid();
    m_file = QStringLiteral("release-%1.fdb").arg(pid);
    m_targetFile = QStringLiteral("release-target-%1.fdb").arg(pid);
    for (const QString &file : {m_file, m_targetFile}) {
        QFile::remove(QDir(m_server.dataDir).filePath(file));
        db::DatabaseConnection c;
        configure(c, m_server.databaseName(file), m_server.user, m_server.password);
        c.createDatabase(createStatement(m_server.databaseName(file), m_server.user, m_server.password), 3);
        c.setConnected(false);
    }
    // The comparison's target: the second file through the embedded engine.
    m_project = m_env->file(QStringLiteral("projeto"));
    QVERIFY(QDir().mkpath(m_project));
    const std::unique_ptr<TIniManager> list = profiles::openFolderList(m_project);
    QVERIFY(profiles::writeFolderList(*list, {QStringLiteral("ALVO")}, QStringLiteral("ALVO")));
    const std::unique_ptr<TIniManager> profile = profiles::openProfile(m_project, QStringLiteral("ALVO"));
    QVERIFY(profiles::writeProfile(*profile, QStringLiteral("ALVO"),
                                   {QStringLiteral("Firebird"), QStringLiteral("Local"), m_server.port, m_server.user,
                                    m_server.password, QString(), QStringLiteral("3"), m_server.host,
                                    QDir(m_server.dataDir).filePath(m_targetFile)}));

    m_session = std::make_unique<ConnectionSession>();
    QSignalSpy finished(m_session.get(), &ConnectionSession::connectFinished);
    m_session->ConfigureConnection(serverInputs(m_server, m_file, m_server.password));
    m_session->Connect();
    QVERIFY(finished.wait(kDeadlineMs));
    QVERIFY(finished.first().at(1).toBool());
    // Where the program finds its splash pictures, as the main window sets it.
    ExeFolder = InstallSettings::dataFolder();
    m_owner = std::make_unique<QWidget>();
    m_launcher = new Launcher(m_owner.get());
    registerWindows(*m_launcher);
}

void WindowReleaseTest::cleanupTestCase()
{
    m_owner.reset();
    if (m_session)
        m_session->Disconnect();
    m_session.reset();
    ui::setResponder(nullptr);
    for (const QString &file : {m_file, m_targetFile})
        QFile::remove(QDir(m_server.dataDir).filePath(file));
}

QDialog *WindowReleaseTest::open(const QString &picture)
{
    WindowContext c;
    c.session = m_session.get();
    c.parent = m_owner.get();
    c.projectFolder = m_project;
    c.connectionName = QStringLiteral("ORIGEM");
    QSignalSpy opened(m_launcher, &Launcher::opened);
    m_launcher->open(picture, c);
    if (opened.isEmpty() && !opened.wait(kDeadlineMs))
        return nullptr;
    return opened.first().at(0).value<QDialog *>();
}

void WindowReleaseTest::closeWithOk(QDialog *window)
{
    window->findChild<QPushButton *>(QStringLiteral("cxbtnOK"))->click();
    QTest::qWait(100); // deferred deletions run
}

qint64 WindowReleaseTest::foreignAttachments(const QString &databaseName)
{
    QStringList own{QStringLiteral("0")};
    for (const qint64 id : m_session->attachmentIds())
        own << QString::number(id);
    return firstValueAside(m_server, databaseName,
                           QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                          "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                          "AND MON$ATTACHMENT_ID NOT IN (%1)")
                               .arg(own.join(u',')))
        .value_or(QVariant(-1))
        .toLongLong();
}

void WindowReleaseTest::monitorLetsGo()
{
    auto *w = qobject_cast<monitor::TfrmMonitor *>(open(QStringLiteral("jvImgMonitor")));
    QVERIFY(w);
    QSignalSpy refreshed(w, &monitor::TfrmMonitor::refreshed);
    QVERIFY(refreshed.wait(kDeadlineMs));
    QCOMPARE(foreignAttachments(m_server.databaseName(m_file)), qint64(1)); // the monitor's own
    closeWithOk(w);
    QCOMPARE(foreignAttachments(m_server.databaseName(m_file)), qint64(0));
}

void WindowReleaseTest::compareLetsGo()
{
    auto *w = qobject_cast<compare::TfrmCompare *>(open(QStringLiteral("jvImgCompare")));
    QVERIFY(w);
    QCOMPARE(w->cbxTarget->currentText(), QStringLiteral("ALVO"));
    QSignalSpy compared(w, &compare::TfrmCompare::compared);
    w->btnCompare->click();
    QVERIFY(compared.wait(kDeadlineMs));
    QVERIFY2(w->diff(), qPrintable(w->lblStatus->text()));
    QCOMPARE(foreignAttachments(m_server.databaseName(m_file)), qint64(1)); // the comparison's source
    closeWithOk(w);
    QCOMPARE(foreignAttachments(m_server.databaseName(m_file)), qint64(0));
    // The embedded engine let go of the target file: the server opens it.
    try {
        QCOMPARE(foreignAttachments(m_server.databaseName(m_targetFile)), qint64(0));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

QTEST_MAIN(WindowReleaseTest)
#include "tst_windowrelease.moc"
