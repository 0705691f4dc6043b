#pragma once
// The fields of a remote profile for a database in the private test server's
// data folder (for tests that link the workspace).

#include "dbtest.h"
#include "profiles.h"

namespace quillet::test {

inline profiles::ConnectionInputs serverInputs(const TestServer &server, const QString &file,
                                               const QString &password)
{
    profiles::ConnectionInputs in;
    in.type = QStringLiteral("Remota");
    in.host = server.host;
    in.port = server.port;
    in.path = QDir(server.dataDir).filePath(file);
    in.user = server.user;
    in.password = password;
    return in;
}

} // namespace quillet::test
