/*
 * Turns a message and server settings into one SMTP transfer and reports the result as an Outcome.
 * The text helpers split address lists, extract bare addresses and encode headers and body;
 * headerLines combines them and rejects an unusable message before a connection is opened. send
 * refuses unusable settings first, then fills a libcurl handle with options, recipients, headers
 * and MIME parts, and runs it. Standard exceptions thrown while it builds the mail end as the
 * Outcome's error text. Between calls the code keeps just the result of the one-time library
 * set-up.
 */
#include "mailtransport.h"

#include "curlerror.h"
#include "loopbackguard.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace quillet::mail {

QStringList splitAddresses(const QString &list)
{
    QStringList out;
    for (const QString &part : list.split(u',')) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString mailbox(const QString &entry)
{
    // A control character (a typed line break) never belongs to an address.
    for (const QChar c : entry)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    QString a = entry.trimmed();
    // The last '<' counts, so a display name may contain one of its own. A '<' without a later '>'
    // makes the entry unusable.
    const qsizetype open = a.lastIndexOf(u'<');
    if (open >= 0) {
        const qsizetype close = a.indexOf(u'>', open);
        if (close < 0)
            return {};
        a = a.mid(open + 1, close - open - 1).trimmed();
    }
    if (a.isEmpty())
        return {};
    // The limit is 0x21 here, not 0x20 as above, so a blank inside the address is refused too.
    // send puts the result between angle brackets in the SMTP envelope, where these characters
    // would break the address apart.
    for (const QChar c : a)
        if (c.unicode() < 0x21 || c.unicode() == 0x7f || c == u'<' || c == u'>' || c == u',')
            return {};
    return a;
}

QString headerText(const QString &text)
{
    QString t = text;
    // Each control character is replaced one for one, so a typed CR LF becomes two blanks and the
    // text cannot start a header line of its own.
    for (QChar &c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return t;
}

bool fitsLatin1(const QString &text)
{
    // The loop sees UTF-16 units. A character outside the basic plane is stored as surrogates,
    // which lie far above 0xff, so it fails the test as it should.
    for (const QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

QByteArray encodeHeaderValue(const QString &text)
{
    const QString t = headerText(text);
    bool plain = true;
    for (const QChar c : t)
        if (c.unicode() > 0x7e)
            plain = false;
    // "=?" in a plain value would read as an encoded word.
    if (plain && !t.contains(QLatin1String("=?")))
        return t.toLatin1();
    // One charset serves the whole value: a single character beyond Latin-1 moves all of its words
    // to UTF-8.
    const bool latin = fitsLatin1(t);
    const QByteArray prefix = latin ? "=?ISO-8859-1?B?" : "=?UTF-8?B?";
    // Encoded words of at most 75 characters, never splitting a character.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < t.size();) {
        // A surrogate pair is taken in one step, because each encoded word is decoded by itself
        // and half a character could not be converted.
        const qsizetype len = (t[i].isHighSurrogate() && i + 1 < t.size()) ? 2 : 1;
        const QString ch = t.mid(i, len);
        const QByteArray bytes = latin ? ch.toLatin1() : ch.toUtf8();
        // 42 bytes become 56 base64 characters; with the longer prefix (15) and the closing "?="
        // (2) that makes 73, within the limit of 75.
        if (chunk.size() + bytes.size() > 42) {
            words << prefix + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
        i += len;
    }
    if (!chunk.isEmpty())
        words << prefix + chunk.toBase64() + "?=";
    // Readers drop the blank between two adjacent encoded words, so it does not show up in the
    // decoded text.
    return words.join(' ');
}

QByteArray priorityValue(int priority)
{
    switch (priority) {
    case 0:
        return "1 (Highest)";
    case 2:
        return "5 (Lowest)";
    default:
        return "3 (Normal)";
    }
}

QByteArray bodyBytes(const QStringList &lines, QByteArray *charset)
{
    // CR LF stands between lines, with none after the last.
    const QString text = lines.join(QLatin1String("\r\n"));
    const bool latin = fitsLatin1(text);
    if (charset)
        *charset = latin ? "ISO-8859-1" : "UTF-8";
    return latin ? text.toLatin1() : text.toUtf8();
}

namespace {

// One header's address list: each entry's display name encoded, the address kept.
QByteArray addressHeader(const QString &list, QStringList *envelope)
{
    QList<QByteArray> out;
    for (const QString &entry : splitAddresses(list)) {
        const QString box = mailbox(entry);
        // One unusable entry rejects the whole message. The entry is cleaned with headerText
        // before it is quoted in the reason.
        if (box.isEmpty())
            throw std::invalid_argument(
                ("Endereço de e-mail inválido: " + headerText(entry)).toUtf8().toStdString());
        // Addresses are appended, not replaced, so successive calls for To, Cc and Bcc can build
        // one recipient list.
        if (envelope)
            envelope->append(box);
        const qsizetype open = entry.lastIndexOf(u'<');
        // The test is "> 0" because an entry that starts with '<' has no display name.
        QString name = open > 0 ? entry.left(open).trimmed() : QString();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty())
            out << box.toUtf8();
        else
            out << encodeHeaderValue(name) + " <" + box.toUtf8() + ">";
    }
    return out.join(", ");
}

QByteArray messageId(const QString &from)
{
    QString domain = from.section(u'@', 1);
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain.toUtf8()
           + ">";
}

} // namespace

QList<QByteArray> headerLines(const Message &message)
{
    QList<QByteArray> h;
    QStringList fromBoxes;
    const QByteArray from = addressHeader(message.from, &fromBoxes);
    if (fromBoxes.isEmpty())
        throw std::invalid_argument("Remetente não informado.");
    QStringList rcpt;
    const QByteArray to = addressHeader(message.to, &rcpt);
    const QByteArray cc = addressHeader(message.cc, &rcpt);
    // Called for its checks and for rcpt; the returned text is dropped. A message with Bcc
    // recipients alone therefore passes the test below.
    addressHeader(message.bcc, &rcpt);
    if (rcpt.isEmpty())
        throw std::invalid_argument("Nenhum destinatário informado.");
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    // The C locale keeps day and month names in English, as the mail format requires. The offset
    // in minutes becomes hhmm: -210 gives the sign " -" and 3 * 100 + 30 = 330, padded to "0330".
    h << "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
             + QByteArray(offset < 0 ? " -" : " +")
             + QByteArray::number(qAbs(offset) / 60 * 100 + qAbs(offset) % 60).rightJustified(4, '0');
    h << "From: " + from;
    if (!to.isEmpty())
        h << "To: " + to;
    if (!cc.isEmpty())
        h << "Cc: " + cc;
    h << "Subject: " + encodeHeaderValue(message.subject);
    h << "Message-ID: " + messageId(fromBoxes.first());
    h << "X-Priority: " + priorityValue(message.priority);
    h << QByteArray("Importance: ") + (message.priority == 0 ? "high" : message.priority == 2 ? "low" : "normal");
    if (message.receipt)
        h << "Disposition-Notification-To: " + fromBoxes.first().toUtf8();
    return h;
}

namespace {

// These deleters let unique_ptr own libcurl's C objects, so an exception thrown halfway through
// send still frees them.
struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

void append(SlistPtr &list, const QByteArray &line)
{
    // On failure curl_slist_append returns null and leaves the old list alone, still owned here.
    // On success with a list that has entries it returns the same head, so ownership is released
    // before reset; reset alone would free the list just extended.
    curl_slist *next = curl_slist_append(list.get(), line.constData());
    if (!next)
        throw std::runtime_error("out of memory");
    (void)list.release();
    list.reset(next);
}

int progress(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A result other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // send reports as a cancelled mail. Without a flag the transfer is never stopped here.
    const auto *cancel = static_cast<const std::atomic_bool *>(clientp);
    return (cancel && cancel->load()) ? 1 : 0;
}

bool curlHasTls()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL);
}

} // namespace

bool initialiseLibrary()
{
    // A static local is initialised once, even with several threads calling. The result is
    // remembered, so a failed set-up is not tried again.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

Outcome send(const ServerSettings &server, const Message &message, const std::atomic_bool *cancel)
{
    Outcome result;
    if (!initialiseLibrary()) {
        result.error = QStringLiteral("Biblioteca de e-mail indisponível.");
        return result;
    }
    // When TLS is asked for but cannot be had, the mail is refused and not sent in plain text.
    if (server.tls != TlsMode::None && (!server.tlsUnavailable.isEmpty() || !curlHasTls())) {
        result.error = server.tlsUnavailable.isEmpty() ? QStringLiteral("TLS indisponível.")
                                                       : server.tlsUnavailable;
        return result;
    }
    // A password never travels over a connection that is not encrypted.
    if (server.login && server.tls == TlsMode::None) {
        result.error = QStringLiteral("Login recusado sem conexão segura (TLS).");
        return result;
    }
    if (server.host.trimmed().isEmpty()) {
        result.error = QStringLiteral("Servidor SMTP não informado.");
        return result;
    }
    try {
        // Built before the handle exists, so a bad address or a missing recipient ends the call
        // without any connection.
        const QList<QByteArray> headers = headerLines(message);
        QStringList fromBoxes, rcpt;
        // headerLines does not hand out its address lists, so they are gathered again for the
        // envelope. Here the Bcc addresses do count: they become recipients although no header
        // shows them.
        addressHeader(message.from, &fromBoxes);
        addressHeader(message.to, &rcpt);
        addressHeader(message.cc, &rcpt);
        addressHeader(message.bcc, &rcpt);

        comm::requireLoopback(server.host);
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl)
            throw std::runtime_error("curl_easy_init failed");
        CURL *c = curl.get();
        // libcurl keeps a pointer to this buffer, so it must stay in scope while the transfer
        // runs.
        char errorBuffer[CURL_ERROR_SIZE] = {};
        QString host = server.host.trimmed();
        // An IPv6 literal needs brackets in a URL, or its colons would mix with the one before the
        // port: "::1" becomes "[::1]".
        if (host.contains(u':') && !host.startsWith(u'['))
            host = u'[' + host + u']';
        const QByteArray url = (server.tls == TlsMode::Implicit ? "smtps://" : "smtp://") + host.toUtf8()
                               + ":" + QByteArray::number(server.port);
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
        // Keeps libcurl from using signals for timeouts; signals act on the whole process, and
        // MailJob runs this on a worker thread.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        comm::guardCurlHandle(c);
        // The progress callback is called only with NOPROGRESS off; without this line a cancel
        // would go unnoticed.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool *>(cancel));
        if (server.connectTimeoutMs > 0)
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeoutMs));
        if (server.readTimeoutMs > 0) {
            // A server that sends nothing for the read timeout ends the transfer.
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // The option takes whole seconds, so the time is rounded up: 1500 ms gives 2. Rounding
            // down would turn 500 ms into 0, which switches the limit off.
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((server.readTimeoutMs + 999) / 1000));
        }
        const QByteArray caFile = server.caFile.toLocal8Bit();
        if (server.tls != TlsMode::None) {
            // CURLUSESSL_ALL makes the transfer fail when a STARTTLS server offers no encryption;
            // weaker settings would let it go on in plain text.
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!caFile.isEmpty())
                curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        }
        const QByteArray user = server.user.toUtf8();
        const QByteArray password = server.password.toUtf8();
        if (server.login) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        }
        const QByteArray mailFrom = "<" + fromBoxes.first().toUtf8() + ">";
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
        // libcurl does not copy this list or headerList, so both must live until curl_easy_perform
        // returns.
        SlistPtr recipients;
        for (const QString &r : rcpt)
            append(recipients, "<" + r.toUtf8() + ">");
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
        SlistPtr headerList;
        for (const QByteArray &h : headers)
            append(headerList, h);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());

        // Declared after curl and therefore freed before the handle it was created from.
        std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
        QByteArray charset;
        const QByteArray body = bodyBytes(message.lines, &charset);
        curl_mimepart *text = curl_mime_addpart(mime.get());
        curl_mime_data(text, body.constData(), size_t(body.size()));
        curl_mime_type(text, ("text/plain; charset=" + charset).constData());
        curl_mime_encoder(text, "quoted-printable");
        QMimeDatabase types;
        for (const QString &path : message.attachments) {
            // A missing path or a folder stops the mail here, before anything is sent.
            if (!QFileInfo(path).isFile())
                throw std::runtime_error(("Anexo não encontrado: " + path).toUtf8().toStdString());
            curl_mimepart *part = curl_mime_addpart(mime.get());
            if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK)
                throw std::runtime_error(("Anexo não encontrado: " + path).toUtf8().toStdString());
            // Just the file's own name goes into the mail, without its folder, and it is encoded
            // like a header value because it may hold accented letters.
            const QByteArray name = encodeHeaderValue(QFileInfo(path).fileName());
            curl_mime_filename(part, name.constData());
            curl_mime_type(part, types.mimeTypeForFile(path).name().toLatin1().constData());
            curl_mime_encoder(part, "base64");
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

        const CURLcode code = curl_easy_perform(c);
        if (code != CURLE_OK) {
            // The error buffer is only meaningful after a failed call.
            result.error = code == CURLE_ABORTED_BY_CALLBACK ? QStringLiteral("Envio cancelado.")
                                                             : comm::describeCurlFailure(code, errorBuffer).text();
            return result;
        }
        result.ok = true;
    } catch (const std::exception &e) {
        // Matches the toUtf8 used where the reasons with variable text are thrown, so accents
        // survive the trip through what().
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace quillet::mail
