#pragma once
// Test runs set QUILLET_LOOPBACK_ONLY: then every connection the program is
// about to open must go to this machine, and any other address stops the run
// at once (before a name is even looked up), so a test can never reach out.

#include <QString>

namespace quillet::comm {

bool loopbackOnly();
// A host name or literal address of this machine (127.0.0.0/8, ::1, "localhost").
bool isLoopbackHost(const QString &host);
// Under QUILLET_LOOPBACK_ONLY, aborts the process when host is not loopback.
void requireLoopback(const QString &host);

} // namespace quillet::comm
