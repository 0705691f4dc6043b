#pragma once
// How the users window reaches the security service: every call runs as a
// job on the database side (the connection session's worker), and its
// outcome comes back on the window thread. Tests and tools bind it to a
// direct call.

#include <exception>
#include <functional>

namespace quillet {
class ConnectionSession;
}
namespace quillet::db {
class SecurityService;
}

namespace quillet::users {

// Runs on the database side, with the service the session configured.
using SecurityJob = std::function<void(db::SecurityService &)>;
// Runs on the window thread after the job; error is null when it succeeded.
using SecurityDone = std::function<void(std::exception_ptr error)>;
// Runs the job, then hands its outcome to done on the window thread.
using SecurityRunner = std::function<void(SecurityJob job, SecurityDone done)>;

// Runs the job on the session's database worker with the data module's
// security service; done comes back on the window thread.
SecurityRunner sessionSecurityRunner(ConnectionSession *session);

// Runs the job at once on the calling thread, then done.
SecurityRunner directSecurityRunner(db::SecurityService *service);

} // namespace quillet::users
