#include "loopbackguard.h"

#include <QHostAddress>

namespace quillet::comm {

bool loopbackOnly() { return !qEnvironmentVariableIsEmpty("QUILLET_LOOPBACK_ONLY"); }

bool isLoopbackHost(const QString &host)
{
    QString h = host.trimmed();
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

void requireLoopback(const QString &host)
{
    if (loopbackOnly() && !isLoopbackHost(host))
        qFatal("QUILLET_LOOPBACK_ONLY: refused a connection to \"%s\"", qPrintable(host));
}

} // namespace quillet::comm
