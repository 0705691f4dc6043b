/*
 * Starts a Python SMTP peer as a child process, then reads back and decodes the mails it stored.
 * SmtpPeer::start() goes through startPeerProcess(), which waits for the port the child prints;
 * received() loads numbered .eml and .json pairs from the peer's output folder. ReceivedMail keeps
 * the raw bytes and parses them anew on each call, with split() parting head from body before
 * parseHeaders() and the transfer decoding run. useInstallSettings() separately points the test
 * process at installation settings of its own.
 */
#include "smtppeer.h"

#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

namespace quillet::test {

namespace {

// Keeps the fields in order and duplicates too, which headerCount() relies on. Names become lower
// case. An unfolded line with no colon, or with nothing before it, is dropped.
QList<QPair<QByteArray, QByteArray>> parseHeaders(const QByteArray &block)
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray &line : block.split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.isEmpty())
            continue;
        // A folded line continues the field before it: "Subject: a" followed by " b" gives the
        // value "a b".
        if ((l.startsWith(' ') || l.startsWith('\t')) && !out.isEmpty()) {
            out.last().second += ' ' + l.trimmed();
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        if (colon > 0)
            out.append({l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed()});
    }
    return out;
}

// Cuts at the first empty line, which goes to neither side. Plain LF is tried only when the text
// has no CRLF empty line; with neither, everything is head and the body is empty.
void split(const QByteArray &raw, QByteArray *head, QByteArray *body)
{
    qsizetype at = raw.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    if (at < 0) {
        at = raw.indexOf("\n\n");
        skip = 2;
    }
    *head = at < 0 ? raw : raw.left(at);
    *body = at < 0 ? QByteArray() : raw.mid(at + skip);
}

// The first of several equal names wins, and a missing header looks the same as an empty one.
QByteArray valueOf(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first == name.toLower())
            return h.second;
    return {};
}

// For example "a=3Db=\r\nc" becomes "a=bc": =3D is the byte 0x3D, and an equals sign at a line end
// is a soft break that vanishes with the line break.
QByteArray decodeQP(const QByteArray &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() + 0) {
            if (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n') {
                i += 2;
                continue;
            }
            if (in[i + 1] == '\n') {
                i += 1;
                continue;
            }
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

} // namespace

QByteArray ReceivedMail::header(const QByteArray &name) const
{
    QByteArray head, body;
    split(raw, &head, &body);
    return valueOf(parseHeaders(head), name);
}

int ReceivedMail::headerCount(const QByteArray &name) const
{
    QByteArray head, body;
    split(raw, &head, &body);
    int n = 0;
    for (const auto &h : parseHeaders(head))
        n += h.first == name.toLower() ? 1 : 0;
    return n;
}

QString ReceivedMail::decodedHeader(const QByteArray &name) const { return decodeWords(header(name)); }

QByteArray ReceivedMail::Part::header(const QByteArray &name) const { return valueOf(headers, name); }

QList<ReceivedMail::Part> ReceivedMail::parts() const
{
    QByteArray head, body;
    split(raw, &head, &body);
    const auto headers = parseHeaders(head);
    const QByteArray type = valueOf(headers, "content-type");
    QList<Part> out;
    auto decoded = [](const QList<QPair<QByteArray, QByteArray>> &h, const QByteArray &b) {
        const QByteArray enc = valueOf(h, "content-transfer-encoding").toLower();
        if (enc == "base64")
            return QByteArray::fromBase64(b);
        if (enc == "quoted-printable")
            return decodeQP(b);
        return b;
    };
    const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto m = boundaryRe.match(QString::fromLatin1(type));
    // A mail that is not multipart, or names no boundary, yields one part with the mail's own
    // headers. Nested multiparts are not opened: an inner one stays a single part with its
    // delimiters in the body.
    if (!type.toLower().startsWith("multipart/") || !m.hasMatch()) {
        out.append({headers, decoded(headers, body)});
        return out;
    }
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    const QList<QByteArray> chunks = body.split('\n');
    QByteArray current;
    bool inside = false;
    // Runs at each delimiter line and stores the part that ends there. Before the first delimiter
    // there is none, so the preamble is left out.
    auto flush = [&] {
        if (!inside)
            return;
        QByteArray ph, pb;
        split(current, &ph, &pb);
        // The line break before a delimiter belongs to the delimiter, not to the content.
        if (pb.endsWith("\r\n"))
            pb.chop(2);
        const auto h = parseHeaders(ph);
        out.append({h, decoded(h, pb)});
    };
    for (const QByteArray &line : chunks) {
        // The carriage return is removed only for the comparison; the part collects the line as
        // received.
        const QByteArray l = line.endsWith('\r') ? line.left(line.size() - 1) : line;
        if (l.startsWith(boundary)) {
            flush();
            current.clear();
            // The closing delimiter has two more dashes, and what follows it is skipped.
            inside = !l.startsWith(boundary + "--");
            continue;
        }
        if (inside)
            current += line + '\n';
    }
    return out;
}

QString decodeWords(const QByteArray &value)
{
    const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString text = QString::fromLatin1(value);
    QString out;
    qsizetype pos = 0;
    bool lastWasWord = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = text.mid(pos, m.capturedStart() - pos);
        // Blank space between two encoded words is not part of the text: "=?utf-8?Q?a_b?=
        // =?utf-8?B?Yw==?=" gives "a bc". Blanks next to plain text stay.
        if (!(lastWasWord && between.trimmed().isEmpty()))
            out += between;
        // In Q words an underscore means a space. It is replaced before decoding, so that a real
        // underscore, written =5F, survives.
        QByteArray bytes = m.captured(3).toLatin1();
        if (m.captured(2).toUpper() == u'B')
            bytes = QByteArray::fromBase64(bytes);
        else
            bytes = decodeQP(bytes.replace('_', ' '));
        QStringDecoder dec(m.captured(1).toLatin1().constData());
        out += dec.isValid() ? QString(dec(bytes)) : QString::fromLatin1(bytes);
        pos = m.capturedEnd();
        lastWasWord = true;
    }
    out += text.mid(pos);
    return out;
}

SmtpPeer::SmtpPeer(const QString &mode, const QString &folder, const QString &user, const QString &password)
    : m_mode(mode), m_folder(folder), m_out(QDir(folder).filePath(QStringLiteral("received-") + mode)),
      m_user(user), m_password(password)
{
}

SmtpPeer::~SmtpPeer() { stopPeerProcess(m_process); }

void stopPeerProcess(QProcess &process)
{
    // Does nothing for a process that never started or has ended, so destructors can call it at
    // any time. Otherwise closing its input comes first, and killing only after five seconds.
    if (process.state() != QProcess::NotRunning) {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
}

QString startPeerProcess(QProcess &process, const QStringList &args, int *port, const QString &what)
{
    // Kept apart so that the port is looked for in standard output alone and standard error is
    // left for the failure message.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process.waitForStarted(10000))
        return QStringLiteral("python3 did not start");
    QDeadlineTimer deadline(20000);
    QByteArray output;
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
        const qsizetype at = output.indexOf("PORT ");
        // Waits for the newline too, since a read may end in the middle of the number. With "PORT
        // 2525\n" at 0 the newline is at 9, so 9 - 0 - 5 = 4 characters are taken.
        if (at >= 0 && output.indexOf('\n', at) > at) {
            *port = output.mid(at + 5, output.indexOf('\n', at) - at - 5).trimmed().toInt();
            return {};
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    return what + QStringLiteral(" did not start: ") + QString::fromLocal8Bit(process.readAllStandardError());
}

QString SmtpPeer::start()
{
    QDir().mkpath(m_out);
    QStringList args{QStringLiteral(QUILLET_SMTP_PEER), QStringLiteral("--mode"), m_mode,
                     QStringLiteral("--out"), m_out};
    // These are the files makeCertificate() writes, so it has to run on the same folder before.
    if (m_mode == QLatin1String("starttls") || m_mode == QLatin1String("smtps"))
        args << QStringLiteral("--cert") << QDir(m_folder).filePath(QStringLiteral("cert.pem"))
             << QStringLiteral("--key") << QDir(m_folder).filePath(QStringLiteral("key.pem"));
    if (!m_user.isEmpty())
        args << QStringLiteral("--user") << m_user << QStringLiteral("--password") << m_password;
    return startPeerProcess(m_process, args, &m_port, QStringLiteral("SMTP peer"));
}

QList<ReceivedMail> SmtpPeer::received() const
{
    QList<ReceivedMail> out;
    // Numbers start at 1 and the first gap ends the list: with mails 1, 2 and 4 stored, two are
    // returned.
    for (int n = 1;; ++n) {
        QFile eml(QDir(m_out).filePath(QStringLiteral("%1.eml").arg(n)));
        QFile json(QDir(m_out).filePath(QStringLiteral("%1.json").arg(n)));
        if (!eml.open(QIODevice::ReadOnly) || !json.open(QIODevice::ReadOnly))
            break;
        out.append({eml.readAll(), QJsonDocument::fromJson(json.readAll()).object()});
    }
    return out;
}

bool SmtpPeer::waitForMails(int count, int ms) const
{
    QDeadlineTimer deadline(ms);
    // Looks at least once, even with ms at 0. The sleep runs no event loop, so a sender that needs
    // this thread's events makes no progress meanwhile.
    while (received().size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QStringList SmtpPeer::authLog() const
{
    QFile f(QDir(m_out).filePath(QStringLiteral("auth.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString SmtpPeer::makeCertificate(const QString &folder)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), QDir(folder).filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), QDir(folder).filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
    return {};
}

} // namespace quillet::test

#include "installsettings.h"

namespace quillet::test {
void useInstallSettings(const QString &folder, const QStringList &lines)
{
    const QString file = QDir(folder).filePath(QStringLiteral("install-test.ini"));
    writeBytes(file, lines.join(u'\n').toUtf8() + '\n');
    // The file and both variables must be in place before the reload. The variables stay set for
    // the rest of the process, and children started later inherit them.
    qputenv("QUILLET_INSTALL_SETTINGS", file.toUtf8());
    qputenv("QUILLET_LOOPBACK_ONLY", "1");
    InstallSettings::reload();
}
} // namespace quillet::test
