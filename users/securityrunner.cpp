#include "securityrunner.h"

#include "security.h"

namespace quillet::users {

SecurityRunner directSecurityRunner(db::SecurityService *service)
{
    return [service](SecurityJob job, SecurityDone done) {
        std::exception_ptr error;
        try {
            job(*service);
        } catch (...) {
            error = std::current_exception();
        }
        if (done)
            done(error);
    };
}

} // namespace quillet::users
