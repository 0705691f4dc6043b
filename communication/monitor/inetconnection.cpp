/*
 * Runs the connectivity monitor window: one timer looks at the local network interfaces directly,
 * another starts a worker thread that tries to reach the check address. A worker copies what it
 * needs from the window before it starts, does the blocking connection in run, and reports back on
 * the window's thread once it has finished. The report updates the pictures, the log, the
 * InternetOnline flag and the next interval. Settings come from CheckLan.ini once inicializar has
 * been called; until then reading and writing them does nothing.
 */
#include "inetconnection.h"

#include "connectivity.h"
#include "errorreport.h"
#include "frametop.h"
#include "globals.h"
#include "indicators.h"
#include "plainini.h"
#include "windowparts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QStringList &checkKeyOrder()
{
    static const QStringList keys = {QStringLiteral("CheckCom/Internet"), QStringLiteral("CheckCom/Lan"),
                                     QStringLiteral("CheckCom/Auto"), QStringLiteral("CheckCom/URL")};
    return keys;
}

// Turns a stored value into minutes the spin boxes accept. A decimal comma is allowed: "2,5"
// becomes 2.5 and rounds to 3. "0" is raised to 1, "20" is cut to 15, and text that is no number
// gives the fallback.
int minutesFrom(const QVariant &value, int fallback)
{
    bool ok = false;
    const double v = value.toString().trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? qBound(1, qRound(v), 15) : fallback;
}

} // namespace

TThreadInternet::TThreadInternet(TfrmiNetConnection *window)
    : m_window(window), m_timeoutMs(monitor::checkTimeoutMs())
{
}

// Must run on the window's thread before start(), because it touches widgets. It copies the
// address so that run needs no access to the window, and switches the light off until a result is
// reported.
void TThreadInternet::PrepareCheck()
{
    if (!m_window)
        return;
    m_window->jvld1->setOn(false);
    FURL = m_window->cxtxtdtURL->text();
}

void TThreadInternet::run()
{
    // Only the connection attempt runs here; it touches nothing shared.
    try {
        FResult = monitor::internetReachable(FURL, m_timeoutMs);
    } catch (...) {
        // An exception must not leave a thread's run. It is noted here, and ReportResult then
        // changes nothing.
        m_failed = true;
    }
}

// Runs on the window's thread, called from the finished handler in startWorker. After a failed run
// it returns early: the light stays off, and the flag and the interval keep their earlier values.
void TThreadInternet::ReportResult()
{
    TfrmiNetConnection *w = m_window;
    if (!w || m_failed)
        return;
    w->jvld1->setOn(true);
    // The animation still shows the previous result, so comparing with it logs changes only. This
    // has to come before setRunning below. As the animation starts out stopped, a first check that
    // succeeds is logged and a first one that does not is silent.
    if (!FResult && w->gifInternet->isRunning())
        w->insLog(QStringLiteral("Conexão com internet perdida."));
    if (FResult && !w->gifInternet->isRunning())
        w->insLog(QStringLiteral("Conexão com internet OK."));
    w->gifInternet->setRunning(FResult);
    if (FResult) {
        // setTimerInternet counts 30 seconds per unit. With 4 in the spin box, success sets 120000
        // ms, and the doubled value on failure sets 240000 ms.
        w->setTimerInternet(w->cxspinInternet->value());
        InternetOnline = true;
    } else {
        w->setTimerInternet(w->cxspinInternet->value() * 2);
        InternetOnline = false;
    }
    // Emitted last, so receivers find the flag, the pictures and the interval already updated.
    emit w->internetChecked(FResult);
}

TfrmiNetConnection::TfrmiNetConnection(QWidget *parent) : TformBasic(parent)
{
    buildWindow();
    resize(717, 535);
    frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Configuração de checagem de comunicação"));
    tmrNetwork->setInterval(monitor::networkInterval(cxspinLan->value()));
    tmrNetwork->start();
    // The box was ticked before its signal was connected, so the handler is called by hand; this
    // is what starts tmrInternet.
    cxchckbxInternetAutoPropertiesChange();
    // Sets the picture for the first time but leaves NetworkOnline as it is; the timer's later
    // checks write the flag.
    checkNetwork(false);
    StartInternetCheck();
}

TfrmiNetConnection::~TfrmiNetConnection()
{
    // A check still running ends within its timeout; it reports to nobody.
    for (const QPointer<TThreadInternet> &worker : std::as_const(m_workers)) {
        if (!worker)
            continue;
        // Cut the connection first, so that the finished handler cannot use a window being
        // destroyed. The wait is then needed because a QThread must not be deleted while it runs.
        // Workers have no parent, so they are deleted here explicitly.
        worker->disconnect(this);
        worker->wait();
        delete worker.data();
    }
}

void TfrmiNetConnection::buildWindow()
{
    pnlFundo = comm::centredPanel(content());
    auto *grid = new QGridLayout(pnlFundo);

    auto *pictures = new QHBoxLayout;
    gifInternet = new monitor::Animation(QStringLiteral("gifInternet"), QStringLiteral("Internet"), pnlFundo);
    gifNetwork = new monitor::Animation(QStringLiteral("gifNetwork"), QStringLiteral("Rede"), pnlFundo);
    jvld1 = new monitor::Light(QStringLiteral("jvld1"), QStringLiteral("Checagem de internet concluída"), pnlFundo);
    cxclck1 = new monitor::AnalogClock(pnlFundo);
    jvclck1 = new monitor::DigitalClock(pnlFundo);
    auto *internetCaption = new QLabel(QStringLiteral("Internet"), pnlFundo);
    auto *networkCaption = new QLabel(QStringLiteral("Rede"), pnlFundo);
    auto *internetBox = new QVBoxLayout;
    internetBox->addWidget(gifInternet, 0, Qt::AlignHCenter);
    internetBox->addWidget(internetCaption, 0, Qt::AlignHCenter);
    auto *networkBox = new QVBoxLayout;
    networkBox->addWidget(gifNetwork, 0, Qt::AlignHCenter);
    networkBox->addWidget(networkCaption, 0, Qt::AlignHCenter);
    auto *clockBox = new QVBoxLayout;
    clockBox->addWidget(cxclck1, 0, Qt::AlignHCenter);
    clockBox->addWidget(jvclck1, 0, Qt::AlignHCenter);
    pictures->addLayout(internetBox);
    pictures->addLayout(networkBox);
    pictures->addWidget(jvld1, 0, Qt::AlignVCenter);
    pictures->addStretch(1);
    pictures->addLayout(clockBox);
    grid->addLayout(pictures, 0, 0, 1, 2);

    MemoConection = new QPlainTextEdit(pnlFundo);
    MemoConection->setObjectName(QStringLiteral("MemoConection"));
    MemoConection->setReadOnly(true);
    MemoConection->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoConection->setAccessibleName(QStringLiteral("Registro de mudanças"));
    grid->addWidget(MemoConection, 1, 0, 1, 2);
    grid->setRowStretch(1, 1);

    auto *form = new QGridLayout;
    cxchckbxInternetAuto = new QCheckBox(QStringLiteral("Internet checagem automática"), pnlFundo);
    cxchckbxInternetAuto->setObjectName(QStringLiteral("cxchckbxInternetAuto"));
    cxchckbxInternetAuto->setChecked(true);
    btnInternetManual = new QPushButton(QStringLiteral("Checar agora"), pnlFundo);
    btnInternetManual->setObjectName(QStringLiteral("btnInternetManual"));
    // Disabled to match the ticked box above: checking by hand is offered while automatic checking
    // is off.
    btnInternetManual->setEnabled(false);
    form->addWidget(cxchckbxInternetAuto, 0, 0, 1, 2);
    form->addWidget(btnInternetManual, 0, 2);
    auto addSpin = [this, form](int row, const char *name, const QString &caption) {
        auto *spin = new QSpinBox(pnlFundo);
        spin->setObjectName(QString::fromLatin1(name));
        // The same limits as in minutesFrom, so a value read from the file is not altered again by
        // the spin box.
        spin->setRange(1, 15);
        spin->setValue(1);
        auto *label = new QLabel(caption, pnlFundo);
        label->setBuddy(spin);
        form->addWidget(label, row, 0);
        form->addWidget(spin, row, 1);
        form->addWidget(new QLabel(QStringLiteral("Minuto(s)"), pnlFundo), row, 2);
        return spin;
    };
    cxspinInternet = addSpin(1, "cxspinInternet", QStringLiteral("Checar internet a cada "));
    cxspinLan = addSpin(2, "cxspinLan", QStringLiteral("Checar rede a cada "));
    cxtxtdtURL = new QLineEdit(monitor::defaultCheckUrl(), pnlFundo);
    cxtxtdtURL->setObjectName(QStringLiteral("cxtxtdtURL"));
    auto *urlLabel = new QLabel(QStringLiteral("URL de checagem"), pnlFundo);
    urlLabel->setBuddy(cxtxtdtURL);
    form->addWidget(urlLabel, 3, 0);
    form->addWidget(cxtxtdtURL, 3, 1, 1, 2);
    grid->addLayout(form, 2, 0, 1, 2);

    auto *bottom = new QHBoxLayout;
    lblInfo = new QLabel(QStringLiteral("Clique em aceitar para gravar as informações"), pnlFundo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    btnBtnAceitar = new QPushButton(QStringLiteral("Aceitar"), pnlFundo);
    btnBtnAceitar->setObjectName(QStringLiteral("btnBtnAceitar"));
    bottom->addWidget(lblInfo, 1);
    bottom->addWidget(btnBtnAceitar);
    grid->addLayout(bottom, 3, 0, 1, 2);

    tmrNetwork = new QTimer(this);
    tmrNetwork->setObjectName(QStringLiteral("tmrNetwork"));
    tmrInternet = new QTimer(this);
    tmrInternet->setObjectName(QStringLiteral("tmrInternet"));
    tmrInternet->setInterval(60000);

    // The digital clock's timer drives both clocks. insLog also takes its time from the analogue
    // one.
    connect(jvclck1, &monitor::DigitalClock::ticked, cxclck1, &monitor::AnalogClock::setTime);
    connect(cxchckbxInternetAuto, &QCheckBox::toggled, this, [this] { cxchckbxInternetAutoPropertiesChange(); });
    connect(btnInternetManual, &QPushButton::clicked, this, [this] { btnInternetManualClick(); });
    connect(btnBtnAceitar, &QPushButton::clicked, this, [this] { btnBtnAceitarClick(); });
    connect(tmrNetwork, &QTimer::timeout, this, [this] { tmrNetworkTimer(); });
    connect(tmrInternet, &QTimer::timeout, this, [this] { tmrInternetTimer(); });
}

// Opens the settings file in the given folder, adding the slash if it is missing, and loads it
// into the widgets. FInitiated and FIni must both be set before CheckLanRead, which tests the
// first and dereferences the second.
void TfrmiNetConnection::inicializar(const QString &aPath)
{
    FInitiated = true;
    FIniName = (aPath.endsWith(u'/') ? aPath : aPath + u'/') + QStringLiteral("CheckLan.ini");
    FIni = comm::openPlainIni(FIniName, checkKeyOrder());
    CheckLanRead();
}

void TfrmiNetConnection::CheckLanRead()
{
    if (!FInitiated)
        return;
    comm::PlainIni &ini = *FIni;
    cxspinInternet->setValue(minutesFrom(ini.value(QStringLiteral("CheckCom/Internet"), 1), 1));
    cxspinLan->setValue(minutesFrom(ini.value(QStringLiteral("CheckCom/Lan"), 1), 1));
    const QString autoText = ini.value(QStringLiteral("CheckCom/Auto"), QStringLiteral("1")).toString().trimmed();
    // Anything but "0" or "false", in either case, counts as on, including an empty value.
    const bool autoCheck = autoText != QLatin1String("0") && autoText.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    // setChecked emits toggled only when the state changes. If the box already has the right
    // state, the handler is called directly so that the button and the timer are brought into line
    // either way.
    if (cxchckbxInternetAuto->isChecked() == autoCheck)
        cxchckbxInternetAutoPropertiesChange();
    else
        cxchckbxInternetAuto->setChecked(autoCheck);
    cxtxtdtURL->setText(ini.value(QStringLiteral("CheckCom/URL"), monitor::defaultCheckUrl()).toString());
}

void TfrmiNetConnection::CheckLanWrite()
{
    if (!FInitiated)
        return;
    comm::PlainIni &ini = *FIni;
    ini.setValue(QStringLiteral("CheckCom/Internet"), QString::number(cxspinInternet->value()));
    ini.setValue(QStringLiteral("CheckCom/Lan"), QString::number(cxspinLan->value()));
    ini.setValue(QStringLiteral("CheckCom/Auto"), cxchckbxInternetAuto->isChecked() ? QStringLiteral("1")
                                                                                   : QStringLiteral("0"));
    ini.setValue(QStringLiteral("CheckCom/URL"), cxtxtdtURL->text());
    QString error;
    // A file that could not be written is reported to the user from here; the caller gets no
    // result back.
    if (!ini.save(false, &error))
        ui::reportSaveFailure(this, FIniName, error);
}

// Applies the spin values to both timers, even before inicializar, when CheckLanWrite does
// nothing.
void TfrmiNetConnection::btnBtnAceitarClick()
{
    CheckLanWrite();
    tmrNetwork->setInterval(monitor::networkInterval(cxspinLan->value()));
    // Uses the full minutes until the next report sets its own interval: 4 gives 240000 ms here,
    // then 120000 ms after a check that succeeds.
    tmrInternet->setInterval(monitor::acceptedInternetInterval(cxspinInternet->value()));
    if (FInitiated)
        lblInfo->setText(QStringLiteral("Gravado com sucesso."));
}

void TfrmiNetConnection::cxchckbxInternetAutoPropertiesChange()
{
    const bool autoCheck = cxchckbxInternetAuto->isChecked();
    btnInternetManual->setEnabled(!autoCheck);
    if (autoCheck)
        tmrInternet->start();
    else
        tmrInternet->stop();
}

void TfrmiNetConnection::btnInternetManualClick() { startWorker(); }

// Starts a check when automatic checking is on. The manual button calls startWorker directly and
// so skips this test.
void TfrmiNetConnection::StartInternetCheck()
{
    if (cxchckbxInternetAuto->isChecked())
        startWorker();
}

// Creates, prepares and starts one check. Checks may overlap, for example a slow one and a click
// on the button; m_workers holds them all, while FThreadInternet points to the latest.
void TfrmiNetConnection::startWorker()
{
    auto *worker = new TThreadInternet(this);
    FThreadInternet = worker;
    m_workers << worker;
    worker->PrepareCheck();
    // Connected before start() so that a quick finish is not missed. With the window as context,
    // the handler runs on the window's thread, where touching widgets is allowed.
    connect(worker, &QThread::finished, this, [this, worker] {
        m_workers.removeAll(worker);
        // An older check that ends late must not clear the pointer to a newer one.
        if (FThreadInternet == worker)
            FThreadInternet = nullptr;
        worker->ReportResult();
        // Deletion waits for the event loop, since the worker's own signal is still being handled.
        worker->deleteLater();
    });
    worker->start();
}

int TfrmiNetConnection::runningChecks() const
{
    int n = 0;
    for (const auto &w : m_workers)
        n += w ? 1 : 0;
    return n;
}

void TfrmiNetConnection::tmrNetworkTimer()
{
    // While FCanThread is false the tick is skipped, but the timer keeps running, so checks resume
    // at a later tick.
    if (FCanThread)
        checkNetwork(true);
}

void TfrmiNetConnection::tmrInternetTimer()
{
    if (FCanThread)
        StartInternetCheck();
}

// Done directly on the window's thread, since listing the interfaces opens no connection. setFlag
// decides whether the global NetworkOnline follows the picture.
void TfrmiNetConnection::checkNetwork(bool setFlag)
{
    const bool up = monitor::networkUp();
    gifNetwork->setRunning(up);
    if (setFlag)
        NetworkOnline = up;
}

int TfrmiNetConnection::setTimerInternet(int aMinutos)
{
    const int interval = monitor::setTimerInterval(aMinutos);
    // Restarts the countdown of a running timer but does not start a stopped one, so a manual
    // check leaves automatic checking off.
    tmrInternet->setInterval(interval);
    return interval;
}

void TfrmiNetConnection::insLog(const QString &aLog)
{
    const QString line = cxclck1->time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + aLog;
    // A cursor of its own on the document can write although the field is read-only, and leaves
    // the user's cursor unused. Inserting at the start puts the newest entry on top; the first
    // entry gets no line break, which avoids an empty last line.
    QTextCursor cursor(MemoConection->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(MemoConection->document()->isEmpty() ? line : line + u'\n');
}

} // namespace quillet
