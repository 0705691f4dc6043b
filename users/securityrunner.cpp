/*
 * Two ways to run a security job, through the connection session or by a direct call; both report
 * to done, which may be empty.
 */
#include "securityrunner.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "security.h"

namespace quillet::users {

SecurityRunner sessionSecurityRunner(ConnectionSession *session)
{
    return [session](SecurityJob job, SecurityDone done) {
        session->run(
            session, [job](db::TDMPrinc &dm) { job(*dm.UIBSecurity1); },
            [done] {
                if (done)
                    done(nullptr);
            },
            [done](std::exception_ptr error) {
                if (done)
                    done(error);
            });
    };
}

SecurityRunner directSecurityRunner(db::SecurityService *service)
{
    return [service](SecurityJob job, SecurityDone done) {
        std::exception_ptr error;
        try {
            job(*service);
        } catch (...) {
            // The exception is kept as a value so that done runs once on success or failure,
            // outside the try: what done itself throws isn't taken for a failed job.
            error = std::current_exception();
        }
        if (done)
            done(error);
    };
}

} // namespace quillet::users
