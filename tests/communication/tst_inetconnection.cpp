// The connectivity monitor: internet checks against a TCP listener on
// loopback, the timer intervals after each result, FCanThread and the INI file.

#include "connectivity.h"
#include "globals.h"
#include "indicators.h"
#include "inetconnection.h"
#include "smtppeer.h"
#include "testenv.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::test;

// Checks the connectivity window with a QTcpServer on loopback in the part of the internet:
// m_openUrl leads to the listener, m_closedUrl to a port that was just released. initTestCase()
// writes the address and timeout of the check to the installation settings, and init() resets the
// two global online flags before each test. Building a window starts a check by itself, so
// createWindow() waits for that report before a test goes on, while checkNow() triggers a manual
// check and returns its result. Both helpers wait for the internetChecked signal and mark the test
// as failed when it does not come within 15 s.
class TestInetConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reachedThenLost();
    void intervals_data();
    void intervals();
    void automaticBox();
    void iniFile();
    void canThreadStopsBothTimers();
    void checkTarget_data();
    void checkTarget();

private:
    // Creates the window and waits for the check its creation starts.
    std::unique_ptr<TfrmiNetConnection> createWindow(bool *reached = nullptr);
    // "Checar agora" with the automatic box unchecked; the report's result.
    bool checkNow(TfrmiNetConnection &w);
    // Blank lines are dropped, so the size is the number of entries. The newest entry stands
    // first, which is why the tests read first() after a check.
    QStringList log(const TfrmiNetConnection &w) const
    {
        return w.MemoConection->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }

    TestEnv m_env;
    QTcpServer m_server;
    QString m_openUrl, m_closedUrl;
    // Raised before each use to give a test a folder of its own, such as "ini1".
    int m_case = 0;
};

void TestInetConnection::initTestCase()
{
    // The system picks the port. No code here takes the connections or answers over HTTP, yet
    // checks against this listener are expected to succeed, so reaching the port is what counts.
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    m_openUrl = QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    QTcpServer probe; // a port that was free a moment ago and is closed now
    // Opened while m_server is still listening, so the two ports differ.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_closedUrl = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
    // Written before the first window exists, because the check started at creation already uses
    // this address. The 3000 ms timeout stays well below the 15000 ms the helpers wait, so a slow
    // failure can still report in time.
    useInstallSettings(m_env.path(), {QStringLiteral("[Check]"), QStringLiteral("Url=") + m_openUrl,
                                      QStringLiteral("TimeoutMs=3000")});
}

// The flags are global and a finished check changes them; clearing them keeps the last result of
// one test from passing for a result of the next.
void TestInetConnection::init()
{
    InternetOnline = false;
    NetworkOnline = false;
}

std::unique_ptr<TfrmiNetConnection> TestInetConnection::createWindow(bool *reached)
{
    auto w = std::make_unique<TfrmiNetConnection>();
    QSignalSpy spy(w.get(), &TfrmiNetConnection::internetChecked);
    // wait() returns true only for a signal that arrives during the wait, so isEmpty() is asked as
    // well to accept one recorded before.
    if (!spy.wait(15000) && spy.isEmpty())
        QTest::qFail("the check started at creation did not report", __FILE__, __LINE__);
    // Without a report the caller's variable keeps its value, so callers set it to false
    // beforehand.
    if (reached && !spy.isEmpty())
        *reached = spy.first().first().toBool();
    return w;
}

bool TestInetConnection::checkNow(TfrmiNetConnection &w)
{
    // The manual button is enabled only while the automatic box is unchecked, and a click on a
    // disabled button does nothing. The box stays unchecked afterwards.
    w.cxchckbxInternetAuto->setChecked(false);
    QSignalSpy spy(&w, &TfrmiNetConnection::internetChecked);
    QTest::mouseClick(w.btnInternetManual, Qt::LeftButton);
    // Read before the event loop runs again, so the light has to go out within the click itself.
    if (w.jvld1->isOn())
        QTest::qFail("the light stays on while a check runs", __FILE__, __LINE__);
    if (!spy.wait(15000) && spy.isEmpty())
        QTest::qFail("the check did not report", __FILE__, __LINE__);
    // False means either a failed check or no report at all; in the second case the test has
    // already been marked as failed above.
    return !spy.isEmpty() && spy.first().first().toBool();
}

void TestInetConnection::reachedThenLost()
{
    bool reached = false;
    auto w = createWindow(&reached);
    QVERIFY(reached);
    QVERIFY(InternetOnline);
    QVERIFY(w->gifInternet->isRunning());
    QVERIFY(w->jvld1->isOn());
    QCOMPARE(log(*w).size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - Conexão com internet OK\\.$"))
                 .match(log(*w).first()).hasMatch(),
             qPrintable(log(*w).first()));

    w->cxtxtdtURL->setText(m_closedUrl); // the server went away
    QVERIFY(!checkNow(*w));
    QVERIFY(!InternetOnline);
    QVERIFY(!w->gifInternet->isRunning());
    // The light is on again after a failed check too: it goes out while a check runs, and the
    // animation and the flag are what show the result.
    QVERIFY(w->jvld1->isOn());
    QCOMPARE(log(*w).size(), 2);
    QVERIFY(log(*w).first().endsWith(QStringLiteral(" - Conexão com internet perdida.")));
    QVERIFY(!checkNow(*w)); // further failures log nothing more
    QCOMPARE(log(*w).size(), 2);

    w->cxtxtdtURL->setText(m_openUrl);
    QVERIFY(checkNow(*w));
    // The log size runs 1, 2, 2, 3: a repeated failure adds nothing, while each change between
    // reached and lost adds one entry.
    QCOMPARE(log(*w).size(), 3);
    QVERIFY(log(*w).first().endsWith(QStringLiteral(" - Conexão com internet OK.")));
}

// Expected intervals are in milliseconds. Three minutes are 3 * 60000 = 180000; after a successful
// check the row expects 90000, half of that, while after a failure the full time stays.
void TestInetConnection::intervals_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("afterReport");
    QTest::newRow("3 min, reached") << 3 << true << 90000;
    QTest::newRow("3 min, not reached") << 3 << false << 180000;
    QTest::newRow("15 min, not reached") << 15 << false << 900000;
}

void TestInetConnection::intervals()
{
    QFETCH(int, minutes);
    QFETCH(bool, reachable);
    auto w = createWindow();
    QCOMPARE(w->tmrNetwork->interval(), 60000);
    w->cxspinInternet->setValue(minutes);
    w->cxtxtdtURL->setText(reachable ? m_openUrl : m_closedUrl);
    QCOMPARE(checkNow(*w), reachable);
    // Read after checkNow() has returned, because it is the report that sets this interval.
    QTEST(w->tmrInternet->interval(), "afterReport");
    // "Aceitar" applies the spins until the next report.
    w->cxspinLan->setValue(2);
    // In the row with 3 minutes and a reached server this takes the interval from 90000 back to
    // 180000. The window was not given a folder through inicializar(), and the intervals still
    // apply.
    w->btnBtnAceitarClick();
    QCOMPARE(w->tmrInternet->interval(), minutes * 60000);
    QCOMPARE(w->tmrNetwork->interval(), 120000);
}

void TestInetConnection::automaticBox()
{
    auto w = createWindow();
    QVERIFY(w->cxchckbxInternetAuto->isChecked());
    QVERIFY(w->tmrInternet->isActive());
    // The button is the opposite of the box: manual checks are offered only while the timer is
    // off.
    QVERIFY(!w->btnInternetManual->isEnabled());
    QVERIFY(w->tmrNetwork->isActive());
    w->cxchckbxInternetAuto->setChecked(false);
    QVERIFY(!w->tmrInternet->isActive());
    QVERIFY(w->btnInternetManual->isEnabled());
    w->StartInternetCheck(); // the timer's step does nothing without the box
    // Read straight after the call, so a check that had been started would still be counted.
    QCOMPARE(w->runningChecks(), 0);
    QVERIFY(checkNow(*w)); // "Checar agora" still checks
    w->cxchckbxInternetAuto->setChecked(true);
    QVERIFY(w->tmrInternet->isActive());
    QVERIFY(!w->btnInternetManual->isEnabled());
}

void TestInetConnection::iniFile()
{
    const QString folder = m_env.file(QStringLiteral("ini%1").arg(++m_case));
    QDir().mkpath(folder);
    {
        auto w = createWindow();
        w->btnBtnAceitarClick(); // not initiated: nothing written or said
        QCOMPARE(w->lblInfo->text(), QStringLiteral("Clique em aceitar para gravar as informações"));
        // The folder has no file yet, so the fields keep their defaults: 1 minute each, box
        // checked, and the address from the installation settings. Reading does not create the
        // file either.
        w->inicializar(folder);
        QCOMPARE(w->cxspinInternet->value(), 1);
        QCOMPARE(w->cxspinLan->value(), 1);
        QVERIFY(w->cxchckbxInternetAuto->isChecked());
        QCOMPARE(w->cxtxtdtURL->text(), m_openUrl);
        QVERIFY(!QFile::exists(w->iniFileName()));
        w->cxspinInternet->setValue(3);
        w->cxspinLan->setValue(2);
        w->cxchckbxInternetAuto->setChecked(false);
        w->cxtxtdtURL->setText(m_closedUrl);
        w->btnBtnAceitarClick();
        QCOMPARE(w->lblInfo->text(), QStringLiteral("Gravado com sucesso."));
    }
    // Compares the whole file, so section name, key order, line ends and the 0 for an unchecked
    // box are all fixed by this test.
    QCOMPARE(QString::fromUtf8(readBytes(folder + QStringLiteral("/CheckLan.ini"))),
             QStringLiteral("[CheckCom]\nInternet=3\nLan=2\nAuto=0\nURL=%1\n").arg(m_closedUrl));

    // The check started at creation runs although the file turns it off.
    bool reached = false;
    // Creation comes before inicializar(folder), so this first check goes to the installation
    // address and succeeds although the saved address is the closed one.
    auto w = createWindow(&reached);
    QVERIFY(reached);
    w->inicializar(folder);
    QCOMPARE(w->cxspinInternet->value(), 3);
    QCOMPARE(w->cxspinLan->value(), 2);
    QVERIFY(!w->cxchckbxInternetAuto->isChecked());
    QVERIFY(!w->tmrInternet->isActive());
    QVERIFY(w->btnInternetManual->isEnabled());
    QCOMPARE(w->cxtxtdtURL->text(), m_closedUrl);
    QCOMPARE(w->tmrNetwork->interval(), 60000); // reading changes no interval
}

void TestInetConnection::canThreadStopsBothTimers()
{
    auto w = createWindow();
    QVERIFY(w->p_CanThread());
    w->setP_CanThread(false);
    // The state of the machine running the test is not known in advance, so it is asked for, and
    // the flag is set to its opposite. A timer step that did run would turn the flag back and be
    // noticed.
    const bool up = monitor::networkUp();
    NetworkOnline = !up;
    w->tmrNetworkTimer();
    w->tmrInternetTimer();
    QCOMPARE(NetworkOnline, !up);
    // Read without waiting: with the permission withdrawn, the internet step must not even start a
    // check.
    QCOMPARE(w->runningChecks(), 0);

    w->setP_CanThread(true);
    w->tmrNetworkTimer();
    // The network step finishes within the call, unlike the internet step below, which only starts
    // a check and reports later.
    QCOMPARE(NetworkOnline, up);
    QCOMPARE(w->gifNetwork->isRunning(), up);
    QSignalSpy spy(w.get(), &TfrmiNetConnection::internetChecked);
    w->tmrInternetTimer();
    QCOMPARE(w->runningChecks(), 1);
    // Lets the started check report before the window is destroyed at the end of the test.
    QVERIFY(spy.wait(15000));
}

// An empty host with port 0 stands for an address that gives no target. Without an explicit port
// the scheme decides: 80 for http, 443 for https.
void TestInetConnection::checkTarget_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("http") << "http://127.0.0.1/" << "127.0.0.1" << 80;
    QTest::newRow("https") << "https://localhost/x" << "localhost" << 443;
    QTest::newRow("port") << "http://127.0.0.1:8080/" << "127.0.0.1" << 8080;
    // Text without a scheme is read as host and port rather than rejected.
    QTest::newRow("no scheme") << "127.0.0.1:21" << "127.0.0.1" << 21;
    QTest::newRow("empty") << "" << "" << 0;
    QTest::newRow("no host") << "http:///x" << "" << 0;
}

void TestInetConnection::checkTarget()
{
    QFETCH(QString, url);
    const monitor::Target t = monitor::checkTarget(url);
    QTEST(t.host, "host");
    // QTEST compares with the type the column was declared with, hence the cast to int.
    QTEST(int(t.port), "port");
}

QTEST_MAIN(TestInetConnection)
#include "tst_inetconnection.moc"
