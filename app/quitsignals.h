#pragma once
// SIGTERM and SIGHUP (a log-out, a shutdown, `kill`) end the program the way
// closing its main window does: the event loop returns, and the windows and
// connections are let go of in order, the settings written on the way. The
// handler only writes the signal's number into a socket; the window thread
// reads it and reports it.

#include <QObject>

class QSocketNotifier;

namespace quillet {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time.
    explicit QuitSignals(QObject *parent = nullptr);
    // Puts the default handlers back.
    ~QuitSignals() override;

signals:
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quillet
