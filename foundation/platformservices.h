#pragma once
// The shell, name resolution and workgroup listing, on this platform:
// QDesktopServices / QProcess, getaddrinfo and Samba's nmblookup.

#include <QString>
#include <QStringList>

class QWidget;

namespace quillet {

// Performs an operation on a file the way the desktop shell would. "Open"
// (or an empty operation) with empty parameters opens the file or URL with the
// desktop's handler; with parameters the file is started as a program with
// those parameters (split like a command line, never through a shell) and,
// when a folder is given, that folder as its working folder. "Explore" opens
// the file's folder. Other operations do nothing. The outcome is not checked.
void ShellExec(QWidget *window, const QString &file, const QString &parameters,
               const QString &operation, const QString &folder);

// The first IPv4 address of a host name in dotted form, or "" when the name
// does not resolve.
QString HostToIP(const QString &hostName);

// Empties the list and fills it with "\\" + name for every computer of the
// workgroup or domain that nmblookup reports. Without nmblookup, or when it
// fails or runs longer than timeoutMs, the list holds what was collected.
void ListNetComputers(const QString &container, QStringList &list, int timeoutMs = 10000);

// The computer names in the output of "nmblookup -S <group>": for every node
// status block the first unique (non-group) name of type <00>, in order,
// without duplicates.
QStringList parseNodeStatusNames(const QString &output);

} // namespace quillet
