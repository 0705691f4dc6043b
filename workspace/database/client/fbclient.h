#pragma once
// The Firebird client library, loaded at run time by file name, and the error
// type every database call raises. One FirebirdClientLibrary per file name is
// shared by every connection that names it.

#include "exceptions.h"

#include <ibase.h>

#include <QString>
#include <memory>

namespace quillet::db {

// Status codes that mean the connection to the server is gone.
bool isConnectionLostCode(ISC_STATUS code);

// A database error: the client library's message and its codes.
class EDatabaseError : public quillet::Exception {
public:
    EDatabaseError(QString message, ISC_STATUS gdsCode = 0, int sqlCode = 0)
        : Exception(std::move(message)), m_gdsCode(gdsCode), m_sqlCode(sqlCode) {}
    const char *className() const noexcept override { return "EDatabaseError"; }
    ISC_STATUS gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }
    bool isConnectionLost() const { return isConnectionLostCode(m_gdsCode); }

private:
    ISC_STATUS m_gdsCode;
    int m_sqlCode;
};

class FirebirdClientLibrary {
public:
    // Loads the library for a profile's library name ("FBCLIENT.DLL",
    // "GDS32.DLL", mapped through the installation settings) or a file name.
    // Raises EDatabaseError naming the library when it cannot be loaded.
    static std::shared_ptr<FirebirdClientLibrary> load(const QString &libraryName);
    // True when the library for that name can be loaded.
    static bool isAvailable(const QString &libraryName);

    ~FirebirdClientLibrary();
    QString fileName() const { return m_fileName; }

    // Builds the error for a failed status vector (message lines from fb_interpret).
    EDatabaseError error(const ISC_STATUS *status) const;
    // Raises the error of a failed status vector.
    void check(const ISC_STATUS *status) const
    {
        if (status[0] == 1 && status[1] != 0)
            throw error(status);
    }

#define QUILLET_FB_FUNCTIONS(X)                                                                    \
    X(isc_attach_database) X(isc_detach_database) X(isc_drop_database) X(isc_database_info)        \
    X(isc_start_multiple) X(isc_commit_transaction) X(isc_commit_retaining)                        \
    X(isc_rollback_transaction) X(isc_rollback_retaining)                                          \
    X(isc_dsql_allocate_statement) X(isc_dsql_prepare) X(isc_dsql_describe)                        \
    X(isc_dsql_describe_bind) X(isc_dsql_execute) X(isc_dsql_execute2)                             \
    X(isc_dsql_execute_immediate) X(isc_dsql_fetch) X(isc_dsql_free_statement) X(isc_dsql_sql_info) \
    X(isc_open_blob2) X(isc_get_segment) X(isc_close_blob) X(isc_create_blob2) X(isc_put_segment)  \
    X(isc_cancel_blob) X(fb_interpret) X(isc_sqlcode) X(isc_vax_integer) X(isc_portable_integer)   \
    X(isc_service_attach) X(isc_service_detach) X(isc_service_start) X(isc_service_query)          \
    X(fb_cancel_operation)

#define QUILLET_FB_MEMBER(name) decltype(&::name) name = nullptr;
    QUILLET_FB_FUNCTIONS(QUILLET_FB_MEMBER)
#undef QUILLET_FB_MEMBER

private:
    FirebirdClientLibrary() = default;
    void *m_handle = nullptr;
    QString m_fileName;
};

// A status vector, zeroed.
struct Status {
    ISC_STATUS_ARRAY v{};
    ISC_STATUS *operator&() { return v; }
    operator ISC_STATUS *() { return v; }
    bool failed() const { return v[0] == 1 && v[1] != 0; }
};

} // namespace quillet::db
