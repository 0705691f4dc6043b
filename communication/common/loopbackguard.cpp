/*
 * Keeps connections on the local machine while an environment variable is set, and ends the
 * process on a breach. requireLoopback checks a host name before use; guardCurlHandle makes curl
 * check the resolved address of each socket it opens, which also covers redirects.
 */
#include "loopbackguard.h"

#include <QHostAddress>

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace quillet::comm {

// Any non-empty value switches the guard on, even "0".
bool loopbackOnly() { return !qEnvironmentVariableIsEmpty("QUILLET_LOOPBACK_ONLY"); }

bool isLoopbackHost(const QString &host)
{
    QString h = host.trimmed();
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Names are not resolved: anything but localhost or a literal address gives a null address and
    // counts as outside.
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

namespace {

// The last line of defence of test runs: the address curl actually opens.
curl_socket_t openSocket(void *, curlsocktype, struct curl_sockaddr *address)
{
    if (loopbackOnly()) {
        bool loopback = false;
        if (address->family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(&address->addr);
            loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        } else if (address->family == AF_INET6) {
            const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&address->addr);
            loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        }
        if (!loopback)
            qFatal("QUILLET_LOOPBACK_ONLY: refused a connection outside loopback");
    }
    return socket(address->family, address->socktype, address->protocol);
}

} // namespace

void guardCurlHandle(void *curl)
{
    curl_easy_setopt(static_cast<CURL *>(curl), CURLOPT_OPENSOCKETFUNCTION, openSocket);
}

void requireLoopback(const QString &host)
{
    if (loopbackOnly() && !isLoopbackHost(host))
        qFatal("QUILLET_LOOPBACK_ONLY: refused a connection to \"%s\"", qPrintable(host));
}

} // namespace quillet::comm
