#pragma once
// Files from the update server over FTP with libcurl: active mode (the
// server connects back), TLS required when the account has a password (else
// taken when the server offers it), the account given
// as options and never in an address, so no text this code returns or logs
// can hold the password. No widgets; runs on any thread.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace quillet::update {

struct FtpServer {
    QString host;
    int port = 21;
    QString user;
    QString password;
    // Directory of the update files, relative to the account's login folder.
    QString folder;
    // Trust anchors (PEM) used instead of the system store; empty: the system store.
    QString caFile;
    int connectTimeoutMs = 15000;
};

// The update server of the installation settings ("Update/...").
FtpServer updateServer();

struct FetchResult {
    bool ok = false;
    QString error;
    qint64 bytes = 0;
    // The server was not reached or refused the account.
    bool noConnection = false;
    // The server has no such file.
    bool remoteMissing = false;
};

// done and total bytes of the file (total 0 while unknown). Called on the
// transfer's thread.
using Progress = std::function<void(qint64 done, qint64 total)>;

// "ftp://host:port/folder/name" (never with the account), for messages.
QString remoteUrl(const FtpServer &server, const QString &remoteName);

// Downloads remoteName (relative to the server's folder) into localFile. The
// bytes go to localFile + ".part", renamed over localFile only when the
// transfer succeeded, so a failure leaves an earlier file as it was.
// maxBytes > 0 refuses a larger file. cancel (when given) aborts from another thread.
FetchResult fetchFile(const FtpServer &server, const QString &remoteName, const QString &localFile,
                      const Progress &progress = {}, const std::atomic_bool *cancel = nullptr,
                      qint64 maxBytes = 0);
// The same into memory (small files: the control file).
FetchResult fetchBytes(const FtpServer &server, const QString &remoteName, QByteArray *out, qint64 maxBytes,
                       const std::atomic_bool *cancel = nullptr);

} // namespace quillet::update
