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
// Makes a libcurl easy handle (CURL *) open its sockets through the guard:
// under QUILLET_LOOPBACK_ONLY any address outside loopback stops the run.
void guardCurlHandle(void *curl);

} // namespace quillet::comm
