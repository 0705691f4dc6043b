#pragma once
// The FTP peer of the update tests (ftp_peer.py under /usr/bin/python3 on
// 127.0.0.1), and what the tests need to publish an update on it: a key
// pair, signed control files, files with their digests.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillet::test {

class FtpPeer {
public:
    // root: the folder served; cut: a file name whose download dies half way.
    // An empty user: anonymous access.
    FtpPeer(const QString &root, const QString &user, const QString &password, const QString &cut = {});
    ~FtpPeer();
    // Offers explicit TLS (AUTH TLS) with this certificate; call before start().
    void setTls(const QString &cert, const QString &key) { m_cert = cert, m_key = key; }
    QString start();
    int port() const { return m_port; }
    // Installation settings lines pointing the update server at this peer.
    QStringList installLines(const QString &folder, const QByteArray &publicKey = {}) const;
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // The names of the commands the peer received so far ("AUTH", "USER", ...).
    QStringList commands() const;

private:
    QString m_root, m_user, m_password, m_cut, m_cert, m_key;
    QProcess m_process;
    int m_port = 0;
};

// An Ed25519 key pair made for the test.
struct SigningKey {
    SigningKey();
    ~SigningKey();
    QByteArray publicKey() const; // raw 32 bytes
    QByteArray sign(const QByteArray &message) const;
    void *key = nullptr;
};

// A control file line "file\t<size>\t<sha256>\t<path>" for content.
QByteArray fileLine(const QString &path, const QByteArray &content, const char *kind = "file");
// The control file text with its signature line appended.
QByteArray signedControl(const SigningKey &key, const QByteArray &body);

} // namespace quillet::test
