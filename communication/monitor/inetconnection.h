#pragma once
// The connectivity monitor: keeps NetworkOnline and InternetOnline current.
// The network is checked on the window's thread by tmrNetwork; the internet
// by a short-lived TThreadInternet started by tmrInternet, which opens a TCP
// connection on its own thread and reports back to the window's thread.

#include "formbasic.h"
#include "plainini.h"

#include <QPointer>
#include <QThread>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace quillet {

namespace monitor {
class Animation;
class Light;
class AnalogClock;
class DigitalClock;
} // namespace monitor

class TfrmiNetConnection;

class TThreadInternet : public QThread {
    Q_OBJECT
public:
    explicit TThreadInternet(TfrmiNetConnection *window);
    // On the window's thread, before start(): light off, copy the address.
    void PrepareCheck();
    // On the window's thread, after the check (nothing when the window is gone).
    void ReportResult();

    bool FResult = false;
    QString FURL;

protected:
    void run() override;

private:
    QPointer<TfrmiNetConnection> m_window;
    int m_timeoutMs;
    bool m_failed = false;
};

class TfrmiNetConnection : public TformBasic {
    Q_OBJECT
public:
    // Usable on its own or docked. Creation checks the network once (for the
    // animation) and starts the first internet check.
    explicit TfrmiNetConnection(QWidget *parent = nullptr);
    ~TfrmiNetConnection() override;

    void inicializar(const QString &aPath);
    void insLog(const QString &aLog);
    int setTimerInternet(int aMinutos);
    void setStyles() {}
    void CheckLanRead();
    void CheckLanWrite();
    void StartInternetCheck();

    void btnBtnAceitarClick();
    void cxchckbxInternetAutoPropertiesChange();
    void btnInternetManualClick();
    void tmrNetworkTimer();
    void tmrInternetTimer();
    // The network check; sets NetworkOnline when asked to.
    void checkNetwork(bool setFlag);

    bool p_CanThread() const { return FCanThread; }
    void setP_CanThread(bool canThread) { FCanThread = canThread; }
    QString iniFileName() const { return FIniName; }
    // Checks started and not yet reported.
    int runningChecks() const;

    TThreadInternet *FThreadInternet = nullptr;

    QWidget *pnlFundo = nullptr;
    monitor::Animation *gifInternet = nullptr;
    monitor::Animation *gifNetwork = nullptr;
    monitor::Light *jvld1 = nullptr;
    QPlainTextEdit *MemoConection = nullptr;
    QCheckBox *cxchckbxInternetAuto = nullptr;
    QPushButton *btnInternetManual = nullptr;
    QSpinBox *cxspinInternet = nullptr;
    QSpinBox *cxspinLan = nullptr;
    QLineEdit *cxtxtdtURL = nullptr;
    QPushButton *btnBtnAceitar = nullptr;
    QLabel *lblInfo = nullptr;
    monitor::AnalogClock *cxclck1 = nullptr;
    monitor::DigitalClock *jvclck1 = nullptr;
    QTimer *tmrNetwork = nullptr;
    QTimer *tmrInternet = nullptr;

signals:
    // After each report of an internet check.
    void internetChecked(bool reached);

private:
    friend class TThreadInternet;
    void buildWindow();
    void startWorker();

    std::unique_ptr<comm::PlainIni> FIni;
    QString FIniName;
    bool FInitiated = false;
    bool FCanThread = true;
    QList<QPointer<TThreadInternet>> m_workers;
};

} // namespace quillet
