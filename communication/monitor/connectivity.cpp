/*
 * Answers whether the machine has a network and whether a given address accepts a TCP connection,
 * and computes the monitor's timer intervals. internetReachable lets checkTarget reduce the
 * address to host and port, then blocks on a socket of its own. No state is kept between calls.
 */
#include "connectivity.h"

#include "installsettings.h"
#include "loopbackguard.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUrl>

namespace quillet::monitor {

bool networkUp()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

Target checkTarget(const QString &url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return {};
    QUrl u(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    if (!u.isValid() || u.host().isEmpty())
        return {};
    const QString scheme = u.scheme().toLower();
    int fallback = 80;
    if (scheme == QLatin1String("https"))
        fallback = 443;
    else if (scheme == QLatin1String("ftp"))
        fallback = 21;
    const int port = u.port(fallback);
    if (port <= 0 || port > 65535)
        return {};
    return {u.host(), quint16(port)};
}

bool internetReachable(const QString &url, int timeoutMs)
{
    const Target target = checkTarget(url);
    if (!target.valid())
        return false;
    comm::requireLoopback(target.host);
    QTcpSocket socket;
    socket.connectToHost(target.host, target.port);
    // Waits without an event loop, holding the calling thread for up to timeoutMs.
    const bool reached = socket.waitForConnected(timeoutMs);
    socket.abort();
    return reached;
}

int checkTimeoutMs() { return InstallSettings::intValue(QStringLiteral("Check/TimeoutMs"), 5000); }

QString defaultCheckUrl() { return InstallSettings::value(QStringLiteral("Check/Url")); }

int networkInterval(int lanMinutes) { return lanMinutes * 60000; }
int acceptedInternetInterval(int internetMinutes) { return internetMinutes * 60000; }
int setTimerInterval(int minutes) { return minutes * 30000; }
int reportedInternetInterval(int internetMinutes, bool reached)
{
    // For 4 minutes: reached gives 4 * 30000 = 120000 ms, not reached 8 * 30000 = 240000 ms.
    return setTimerInterval(reached ? internetMinutes : internetMinutes * 2);
}

} // namespace quillet::monitor
