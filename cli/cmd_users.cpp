// quillet-cli users: lists the server's user accounts through the security
// service, as CSV with a header line: UserName, FirstName, MiddleName,
// LastName, UserID, GroupID.
//
// Where the service is reached:
//   --host HOST/PORT (or HOST)  over TCP to that server ("localhost/3050"
//                               is the server on this machine, over TCP);
//   no --host, --database host/port:path   over TCP to that database's server;
//   neither (or a plain --database path)   the embedded engine, which uses the
//                               security database of the local installation.

#include "commands.h"

#include "maintenance.h"
#include "querycsv.h"
#include "security.h"

#include <cstdio>

namespace quillet::cli {

using namespace quillet::db;

int listUsers(const Options &options)
{
    SecurityService service;
    service.setLibraryName(options.library);
    service.setUserName(options.user);
    service.setPassWord(options.password);
    QString host = options.host.trimmed();
    if (host.isEmpty())
        host = ServiceDatabase::fromName(options.database, {}, {}).target.host;
    if (host.isEmpty()) {
        service.setProtocol(proLocalHost);
    } else {
        service.setProtocol(proTCPIP);
        service.setHost(host);
    }
    service.DisplayUsers();

    CsvWriter out(outputStream());
    for (const char *h : {"UserName", "FirstName", "MiddleName", "LastName", "UserID", "GroupID"})
        out.field(QString::fromLatin1(h));
    out.endRow();
    for (const UserInfoRecord &u : service.Users()) {
        out.field(u.UserName);
        out.field(u.FirstName, u.FirstName.isEmpty());
        out.field(u.MiddleName, u.MiddleName.isEmpty());
        out.field(u.LastName, u.LastName.isEmpty());
        out.field(QString::number(u.UserID));
        out.field(QString::number(u.GroupID));
        out.endRow();
    }
    out.flush();
    return 0;
}

} // namespace quillet::cli
