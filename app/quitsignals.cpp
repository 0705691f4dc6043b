/*
 * Carries SIGTERM and SIGHUP from the signal handler into the Qt event loop through a socket pair.
 * The descriptors are global because a handler gets no object pointer, which is why only one
 * QuitSignals may exist at a time.
 */
#include "quitsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quillet {

namespace {

int g_sockets[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP};

void onSignal(int signal)
{
    // Only async-signal-safe calls here.
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &number, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0) {
        qWarning("quit signals: no socket pair; SIGTERM and SIGHUP end the program at once");
        return;
    }
    m_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        if (::read(g_sockets[1], &number, 1) == 1)
            emit received(number);
    });
    // Installed last, once the sockets and the notifier are there to take what the handler writes.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The default handlers return before the sockets close, so onSignal can't write to a closed
    // descriptor.
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    for (int &socket : g_sockets) {
        ::close(socket);
        socket = -1;
    }
}

} // namespace quillet
