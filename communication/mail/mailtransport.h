#pragma once
// One mail over SMTP with libcurl: the message parts and headers built from
// what the mail settings window gives, the server settings of its last
// SMTPSetup, and the transfer itself. No widgets; runs on any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace quillet::mail {

enum class TlsMode { None, StartTls, Implicit };

struct ServerSettings {
    QString host;
    int port = 587;
    QString user;
    QString password;
    TlsMode tls = TlsMode::None;
    bool login = false;
    int connectTimeoutMs = 0; // 0: the library's default
    int readTimeoutMs = 0;    // 0: no limit on a silent server
    // Trust anchors used instead of the system store (installation setting
    // "Mail/CAFile"); empty: the system store.
    QString caFile;
    // Set when TLS was asked for but this build has no TLS: nothing is sent.
    QString tlsUnavailable;
};

struct Message {
    QString subject;
    QStringList lines;
    QString from, to, cc, bcc; // address lists separated by commas
    int priority = 1;          // 0 high, 1 normal, 2 low; other values normal
    bool receipt = false;      // Disposition-Notification-To the sender
    QStringList attachments;   // file paths
};

struct Outcome {
    bool ok = false;
    QString error;
};

// The entries of an address list separated by commas, trimmed, empty ones dropped.
QStringList splitAddresses(const QString &list);
// The address inside an entry ("Nome <a@b.c>" gives "a@b.c"); empty when the
// entry holds no usable address (blanks, control characters, brackets).
QString mailbox(const QString &entry);
// A typed text for one header line: CR, LF and other control characters become blanks.
QString headerText(const QString &text);
// True when every character of the text has an ISO-8859-1 code.
bool fitsLatin1(const QString &text);
// The text as a header value: unchanged when plain printable ASCII, else
// RFC 2047 encoded words in ISO-8859-1 when it fits, else in UTF-8.
QByteArray encodeHeaderValue(const QString &text);
// "X-Priority" value for a priority code (0 high, 2 low, else normal).
QByteArray priorityValue(int priority);
// The body bytes and their charset ("ISO-8859-1" when the text fits, else "UTF-8").
QByteArray bodyBytes(const QStringList &lines, QByteArray *charset);
// The header lines of the message (From, To, Cc, Subject, priority, receipt);
// Bcc never appears. Throws std::invalid_argument with the reason when an
// address is unusable or there is no recipient.
QList<QByteArray> headerLines(const Message &message);

// Sets the mail library up once; call it on the main thread before the first
// send (send calls it too). False when the library cannot be used.
bool initialiseLibrary();

// Sends the message. Blocking; cancel (when given) aborts it from another thread.
Outcome send(const ServerSettings &server, const Message &message,
             const std::atomic_bool *cancel = nullptr);

} // namespace quillet::mail
