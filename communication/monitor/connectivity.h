#pragma once
// What the connectivity monitor checks, without widgets: whether the machine
// has a network, whether a server named by an address can be reached, and
// the intervals of its two timers.

#include <QString>

namespace quillet::monitor {

// Some interface other than loopback is up and running.
bool networkUp();

struct Target {
    QString host;
    quint16 port = 0;
    bool valid() const { return !host.isEmpty() && port != 0; }
};
// Host and port named by an address ("http://host/", "host:8080",
// "https://host" gives port 443); invalid when there is no host.
Target checkTarget(const QString &url);

// Opens (and closes) a TCP connection to the address's host and port within
// timeoutMs. Blocking: for a worker thread. A failure is false, never an error.
bool internetReachable(const QString &url, int timeoutMs);
// The timeout of one check (installation setting "Check/TimeoutMs", 5000 by default).
int checkTimeoutMs();
// The check address of the installation ("Check/Url").
QString defaultCheckUrl();

// Timer intervals in ms for the spin values, in minutes.
int networkInterval(int lanMinutes);
int acceptedInternetInterval(int internetMinutes);
// After a report: half the minutes when reached, the whole when not.
int setTimerInterval(int minutes);
int reportedInternetInterval(int internetMinutes, bool reached);

} // namespace quillet::monitor
