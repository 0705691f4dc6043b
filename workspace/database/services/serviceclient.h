#pragma once
// The plumbing every Services API client shares: where the service manager
// is reached, the parameter blocks, one attachment (detached with its
// owner) and the reading of a service's text output. The security service
// and the maintenance service are built on it.

#include "fbclient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillet::db {

// A service parameter block. Attach items carry one-byte lengths, action
// items two-byte little-endian ones; a value too long for its length raises.
class ServiceParams {
public:
    ServiceParams &tag(char tag);
    ServiceParams &attachText(char tag, const QByteArray &value);
    ServiceParams &text(char tag, const QString &value);
    ServiceParams &integer(char tag, qint32 value);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Little-endian integers of the service's answers.
quint16 serviceU16(const char *p);
qint32 serviceI32(const char *p);

// Where and as whom a service manager is attached.
struct ServiceTarget {
    QString libraryName = QStringLiteral("FBCLIENT.DLL");
    // "host", "host/port" or empty: the embedded engine's own service
    // manager ("service_mgr" with no host prefix).
    QString host;
    QString user;
    QString password;
    // The name isc_service_attach gets.
    QString serviceName() const;
    bool embedded() const { return host.trimmed().isEmpty(); }
};

// Whether this process has started an action on the embedded engine's
// service manager. Firebird 3's embedded engine can still be winding such a
// service's database threads down when the process unloads it at exit, and
// then crashes: a process for which this is true ends without unloading it,
// once its work is saved and its output flushed.
bool embeddedServiceStarted();

// One attachment to a service manager; detached with the object.
class ServiceConnection {
public:
    // Attaches; raises EDatabaseError with the client's message.
    ServiceConnection(std::shared_ptr<FirebirdClientLibrary> client, const ServiceTarget &target);
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection &) = delete;
    ServiceConnection &operator=(const ServiceConnection &) = delete;

    FirebirdClientLibrary &client() { return *m_client; }

    // Starts an action (the block begins with the isc_action_svc_* byte).
    void start(const ServiceParams &action);
    // One isc_service_query: the answer's bytes (items end at isc_info_end).
    // timeoutSeconds > 0 makes a query for output return after that long
    // even when the service has nothing to say.
    QByteArray query(const QByteArray &items, int timeoutSeconds = 0, int bufferSize = 32 * 1024,
                     const QByteArray &send = {});
    // Reads the action's text output until it ends, handing complete lines
    // to line as they arrive. Between reads (at least every
    // timeoutSeconds) stop is asked whether to give up; when it says yes
    // the reading ends and false is returned. A failure of the action
    // arrives here as EDatabaseError.
    //
    // An action that asks for input (a restore at the end of a volume asks
    // for the next one) gets an empty answer, so it ends instead of
    // waiting; askedForInput() then says the action did not run to its end.
    bool readOutput(const std::function<void(const QString &)> &line,
                    const std::function<bool()> &stop = {}, int timeoutSeconds = 1);
    bool askedForInput() const { return m_askedForInput; }
    // Detaches now (a running action is left to the service).
    void detach();

private:
    std::shared_ptr<FirebirdClientLibrary> m_client;
    isc_svc_handle m_svc = 0;
    bool m_embedded = false;
    bool m_askedForInput = false;
};

} // namespace quillet::db
