/*
 * Opens files and starts programs, resolves host names and lists the computers of a workgroup.
 * ShellExec hands its work to the desktop or to a detached process and returns without a result.
 * HostToIP and ListNetComputers block the calling thread while they wait for the network. The
 * listing runs nmblookup and passes its output to parseNodeStatusNames, which works on text alone
 * and can be tried without a network.
 */
#include "platformservices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace quillet {

namespace {

// An existing file is taken literally first, so a "#" or "%" in its name is not read as URL
// syntax. Otherwise text with a scheme stays a URL, and a relative name such as "report.pdf"
// becomes a path under the current folder.
QUrl urlFor(const QString &file)
{
    if (QFileInfo::exists(file))
        return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    return QUrl::fromUserInput(file, QDir::currentPath(), QUrl::AssumeLocalFile);
}

} // namespace

void ShellExec(QWidget *window, const QString &file, const QString &parameters,
               const QString &operation, const QString &folder)
{
    Q_UNUSED(window);
    const QString op = operation.toLower();
    if (file.isEmpty())
        return;
    if (op == QLatin1String("explore")) {
        const QFileInfo info(file);
        QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath()
                                                                   : info.absolutePath()));
        return;
    }
    if (!op.isEmpty() && op != QLatin1String("open"))
        return;
    if (parameters.isEmpty()) {
        QDesktopServices::openUrl(urlFor(file));
        return;
    }
    // Parameters mean a program to start; the arguments are split here so no
    // shell ever interprets them.
    QProcess::startDetached(file, QProcess::splitCommand(parameters), folder);
}

QString HostToIP(const QString &hostName)
{
    if (hostName.isEmpty())
        return QString();
    const QByteArray name = hostName.toLocal8Bit();
    addrinfo hints{};
    // Only IPv4 is asked for, so a host with IPv6 addresses alone gives an empty text. Naming one
    // socket type keeps an address from being listed once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    QString ip;
    for (addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            ip = QString::fromLatin1(text);
            // Leaves the loop rather than the function, so that the address list is still freed
            // below.
            break;
        }
    }
    freeaddrinfo(found);
    return ip;
}

QStringList parseNodeStatusNames(const QString &output)
{
    // A node status block starts with "Looking up status of <ip>" and lists
    // lines like "\tNAME            <00> -         B <ACTIVE>".
    static const QRegularExpression entry(
        QStringLiteral("^\\s+(\\S(?:.*\\S)?)\\s*<([0-9A-Fa-f]{2})>\\s+-\\s+(<GROUP>)?"));
    QStringList names;
    bool inBlock = false;
    bool haveName = false;
    for (const QString &line : output.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.startsWith(QLatin1String("Looking up status of"))) {
            inBlock = true;
            haveName = false;
            continue;
        }
        // Lines before the first block are ignored, and so is the rest of a block once its name
        // has been found.
        if (!inBlock || haveName)
            continue;
        const auto m = entry.match(line);
        // For "\tWORK01 <00> - B <ACTIVE>" the captures are "WORK01", "00" and nothing, so the
        // line counts. With <GROUP> after the dash the third capture is filled and the line is
        // passed over.
        if (!m.hasMatch() || m.captured(2) != QLatin1String("00") || !m.captured(3).isEmpty())
            continue;
        // Set before the duplicate check: a node whose name is already listed adds nothing,
        // instead of offering its next name.
        haveName = true;
        const QString name = m.captured(1).trimmed();
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

// The timeout applies to the start and to the run separately, so with 10000 ms the call can take
// about 21 seconds, including the last second after a kill.
void ListNetComputers(const QString &container, QStringList &list, int timeoutMs)
{
    list.clear();
    if (container.trimmed().isEmpty())
        return;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nmblookup"));
    if (program.isEmpty())
        return;

    QProcess p;
    // Error output stays out of the text that is parsed.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, {QStringLiteral("-S"), container});
    if (!p.waitForStarted(timeoutMs))
        return;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // Keep whatever the lookup printed before it hung.
        p.kill();
        p.waitForFinished(1000);
    }
    const QString output = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const QString &name : parseNodeStatusNames(output))
        list.append(QStringLiteral("\\\\") + name);
}

} // namespace quillet
