/*
 * Fetches one file from an FTP server, to disk or into memory, and blocks until the transfer ends.
 * fetchFile and fetchBytes each fill a Transfer with target, size limit and cancel flag and hand
 * it to run, which sets up a curl handle, performs the transfer and turns the outcome into a
 * FetchResult. Meanwhile curl calls writeData to store the blocks and transferInfo to report
 * progress and look at the cancel flag. Both work on the same Transfer, and the flags writeData
 * leaves there help run choose the error message.
 */
#include "ftpfetch.h"

#include "curlerror.h"
#include "installsettings.h"
#include "loopbackguard.h"
#include "mailtransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace quillet::update {

namespace {

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

// State shared by run and the two curl callbacks. Either file or memory must be set: writeData
// uses memory without a check when file is null. The pointers are borrowed and must stay valid
// until run returns.
struct Transfer {
    QFile *file = nullptr;
    QByteArray *memory = nullptr;
    qint64 maxBytes = 0;
    qint64 written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    const Progress *progress = nullptr;
    const std::atomic_bool *cancel = nullptr;
};

// Returning 0 for a block that holds data makes curl abort the transfer. A block that would cross
// the limit is refused whole: with maxBytes 1000 and 900 written, 100 more bytes are taken, but of
// 200 nothing is stored.
size_t writeData(char *data, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    const qint64 n = qint64(size * count);
    if (t->maxBytes > 0 && t->written + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file) {
        if (t->file->write(data, n) != n) {
            t->writeFailed = true;
            return 0;
        }
    } else {
        t->memory->append(data, n);
    }
    t->written += n;
    return size_t(n);
}

// A non-zero result makes curl abort. Curl also calls this while no data arrives, so a cancel is
// noticed during a wait too.
int transferInfo(void *clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(clientp);
    if (t->cancel && t->cancel->load())
        return 1;
    // Both tests are needed: fetchBytes leaves the pointer null, and fetchFile may point to an
    // empty function.
    if (t->progress && *t->progress)
        (*t->progress)(qint64(dlnow), qint64(dltotal));
    return 0;
}

// Encodes each part on its own, so the slashes stay separators while a space, '#' or '?' in a name
// cannot change the meaning of the URL. Empty parts are dropped: folder "/upd//win/" and name "a
// b.zip" give "upd/win/a%20b.zip".
QByteArray encodedPath(const FtpServer &server, const QString &remoteName)
{
    QStringList parts;
    for (const QString &p : (server.folder + u'/' + remoteName).split(u'/', Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return parts.join(u'/').toLatin1();
}

FetchResult run(const FtpServer &server, const QString &remoteName, Transfer &t)
{
    FetchResult r;
    comm::requireLoopback(server.host);
    if (server.host.trimmed().isEmpty()) {
        r.error = QStringLiteral("Servidor de atualização não configurado");
        return r;
    }
    if (!mail::initialiseLibrary()) {
        r.error = QStringLiteral("Biblioteca de transferência indisponível");
        return r;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        r.error = QStringLiteral("Biblioteca de transferência indisponível");
        return r;
    }
    CURL *c = curl.get();
    QString host = server.host.trimmed();
    // An IPv6 address needs brackets, or its colons would be taken for the start of the port:
    // "::1" becomes "[::1]".
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QByteArray url = "ftp://" + host.toUtf8() + ':' + QByteArray::number(server.port) + '/' +
                           encodedPath(server, remoteName);
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(server.caFile);
    // Curl does not fill this for every error; zeroed, it then still reads as an empty string.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for its timeouts, which would not suit a transfer that may run
    // on any thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    comm::guardCurlHandle(c);
    // Active mode: the server opens the data connection to the address of
    // the control connection.
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    // An account's password travels only inside TLS: a server without it is
    // left before USER is sent. An anonymous fetch takes TLS when offered
    // and may stay plain, since the signatures protect what it brings. The
    // certificate is checked either way.
    const bool secret = !password.isEmpty();
    // The password alone decides: a user name without one is treated like an anonymous fetch. With
    // CURLUSESSL_ALL a server lacking TLS ends in CURLE_USE_SSL_FAILED, which has its own message
    // below.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(secret ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Without a user name curl logs in as anonymous by itself.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // Zero or less leaves curl's own defaults. The second limit covers the wait for the server to
    // connect back, which active mode needs.
    if (server.connectTimeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeoutMs));
        curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(server.connectTimeoutMs));
    }
    // No limit on the whole transfer, but a server that sends nothing for
    // a minute is given up, so no download waits forever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    // Lets curl refuse the file at the start when the server tells its size; writeData enforces
    // the same limit when it does not.
    if (t.maxBytes > 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Curl's progress callback is off by default; without this line neither progress nor cancel
    // would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, transferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode code = curl_easy_perform(c);
    r.bytes = t.written;
    // A folder the server does not have (or lets no one into) holds no update either.
    r.remoteMissing = code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_REMOTE_ACCESS_DENIED;
    r.noConnection = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                     code == CURLE_LOGIN_DENIED || code == CURLE_OPERATION_TIMEDOUT ||
                     code == CURLE_FTP_ACCEPT_TIMEOUT || code == CURLE_FTP_ACCEPT_FAILED ||
                     code == CURLE_WEIRD_SERVER_REPLY;
    if (code == CURLE_OK) {
        r.ok = true;
        return r;
    }
    // A Portuguese sentence first; libcurl's own words and the address after
    // it, for the log and whoever reads the detail.
    comm::CurlFailure failure = comm::describeCurlFailure(code, errorBuffer);
    failure.detail += QStringLiteral(", ") + remoteUrl(server, remoteName);
    // The flags are asked before the curl code is explained, because a block refused for its size
    // and a failed disk write both reach this point as the same write error. A cancel is read from
    // the flag too, so a failure that coincides with it is reported as cancelled.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        r.error = QStringLiteral("Arquivo maior que o esperado: ") + remoteUrl(server, remoteName);
    else if (t.writeFailed)
        r.error = QStringLiteral("Não foi possível gravar o arquivo baixado");
    else if (t.cancel && t.cancel->load())
        r.error = QStringLiteral("Transferência cancelada");
    else if (code == CURLE_USE_SSL_FAILED)
        r.error = QStringLiteral("O servidor de atualização não oferece conexão cifrada (TLS); "
                                 "a senha da conta não foi enviada.\n(") + failure.detail + u')';
    else
        r.error = failure.text(QStringLiteral("\n"));
    return r;
}

} // namespace

// An empty host is passed on as it is; run answers it with an error.
FtpServer updateServer()
{
    FtpServer s;
    s.host = InstallSettings::value(QStringLiteral("Update/Server")).trimmed();
    s.port = InstallSettings::intValue(QStringLiteral("Update/Port"), 21);
    s.user = InstallSettings::value(QStringLiteral("Update/Account"));
    s.password = InstallSettings::value(QStringLiteral("Update/Password"));
    s.folder = InstallSettings::value(QStringLiteral("Update/Folder"));
    s.caFile = InstallSettings::value(QStringLiteral("Update/CAFile"));
    s.connectTimeoutMs = InstallSettings::intValue(QStringLiteral("Update/ConnectTimeoutMs"), 15000);
    return s;
}

// Goes through encodedPath and back, so a message names the path that run requests, with the extra
// slashes gone but spaces readable.
QString remoteUrl(const FtpServer &server, const QString &remoteName)
{
    return QStringLiteral("ftp://%1:%2/%3")
        .arg(server.host.trimmed())
        .arg(server.port)
        .arg(QUrl::fromPercentEncoding(encodedPath(server, remoteName)));
}

FetchResult fetchFile(const FtpServer &server, const QString &remoteName, const QString &localFile,
                      const Progress &progress, const std::atomic_bool *cancel, qint64 maxBytes)
{
    FetchResult r;
    // The result is not looked at: a folder that could not be created makes the open below fail,
    // and that reports the error.
    QDir().mkpath(QFileInfo(localFile).absolutePath());
    QFile part(localFile + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        r.error = QStringLiteral("Não foi possível criar ") + part.fileName() + QStringLiteral(": ") +
                  part.errorString();
        return r;
    }
    Transfer t;
    t.file = &part;
    t.maxBytes = maxBytes;
    t.progress = &progress;
    t.cancel = cancel;
    r = run(server, remoteName, t);
    // QFile buffers its writes, so a full disk may show only here; close returns no result to
    // test.
    if (r.ok && !part.flush()) {
        r.ok = false;
        r.error = QStringLiteral("Não foi possível gravar o arquivo baixado");
    }
    part.close();
    // A later call starts from zero and does not resume, so the partial file is of no use.
    if (!r.ok) {
        part.remove();
        return r;
    }
    // rename(2) replaces the earlier file in one step.
    if (::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(localFile).constData()) != 0) {
        r.ok = false;
        r.error = QStringLiteral("Não foi possível substituir ") + localFile;
        part.remove();
    }
    return r;
}

// out must not be null. It is emptied at the start and again after a failure, so the caller never
// gets half a file. A maxBytes of 0 or less means no limit.
FetchResult fetchBytes(const FtpServer &server, const QString &remoteName, QByteArray *out, qint64 maxBytes,
                       const std::atomic_bool *cancel)
{
    out->clear();
    Transfer t;
    t.memory = out;
    t.maxBytes = maxBytes;
    t.cancel = cancel;
    FetchResult r = run(server, remoteName, t);
    if (!r.ok)
        out->clear();
    return r;
}

} // namespace quillet::update
