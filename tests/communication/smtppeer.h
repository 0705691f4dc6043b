#pragma once
// The SMTP peer of the mail tests (smtp_peer.py under /usr/bin/python3 on
// 127.0.0.1) and a reader for the mails it recorded.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

namespace quillet::test {

// A received mail: the bytes and envelope as the server saw them.
struct ReceivedMail {
    QByteArray raw;
    QJsonObject envelope; // mail_from, rcpt_tos, tls, login

    // Top-level header value (unfolded), "" when absent; count of such headers.
    QByteArray header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
    // A header value with RFC 2047 words decoded.
    QString decodedHeader(const QByteArray &name) const;

    struct Part {
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body; // decoded (quoted-printable or base64)
        QByteArray header(const QByteArray &name) const;
    };
    // The parts of a multipart message (the message itself when single).
    QList<Part> parts() const;
};

class SmtpPeer {
public:
    // mode: plain, starttls, smtps or close. With a user, AUTH is offered and
    // checked against user/password.
    SmtpPeer(const QString &mode, const QString &folder, const QString &user = {}, const QString &password = {});
    ~SmtpPeer();
    // Starts the server and waits (up to 20 s) for its port; "" on success.
    QString start();
    int port() const { return m_port; }
    // The mails received so far, in order.
    QList<ReceivedMail> received() const;
    // Waits up to ms for the given number of mails.
    bool waitForMails(int count, int ms = 15000) const;
    // Lines of the AUTH log (every login attempt).
    QStringList authLog() const;

    // A self-signed certificate for 127.0.0.1 in folder (cert.pem, key.pem).
    static QString makeCertificate(const QString &folder);

private:
    QString m_mode, m_folder, m_out, m_user, m_password;
    QProcess m_process;
    int m_port = 0;
};

// Starts /usr/bin/python3 with args and waits (up to 20 s) for the line
// "PORT <n>" it prints once it listens; "" on success.
QString startPeerProcess(QProcess &process, const QStringList &args, int *port, const QString &what);
// Ends a peer started so: closes its stdin, then kills it if it lingers.
void stopPeerProcess(QProcess &process);

// Decodes RFC 2047 encoded words (B and Q) in a header value.
QString decodeWords(const QByteArray &value);

} // namespace quillet::test

namespace quillet::test {
// Points the installation settings at a file in folder holding the given
// lines ("[Mail]", "Relay=127.0.0.1", ...), and keeps every connection on
// loopback (QUILLET_LOOPBACK_ONLY).
void useInstallSettings(const QString &folder, const QStringList &lines);
} // namespace quillet::test
