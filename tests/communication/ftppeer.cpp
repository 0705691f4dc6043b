/*
 * Runs a Python FTP peer as a child process and builds the signed texts a test publishes on it.
 * start() assembles the arguments and leaves launching and finding the port to startPeerProcess(),
 * while commands() reads back the log the peer was told to write. A control text consists of
 * fileLine() rows, which signedControl() signs with a SigningKey.
 */
#include "ftppeer.h"

#include "smtppeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <openssl/evp.h>

namespace quillet::test {

FtpPeer::FtpPeer(const QString &root, const QString &user, const QString &password, const QString &cut)
    : m_root(root), m_user(user), m_password(password), m_cut(cut)
{
}

FtpPeer::~FtpPeer() { stopPeerProcess(m_process); }

QString FtpPeer::start()
{
    QDir().mkpath(m_root);
    // The suffix is joined without a slash, so root /t/srv logs to /t/srv.commands, beside the
    // served folder. An old log is removed so that commands() does not report an earlier run.
    QFile::remove(m_root + QStringLiteral(".commands"));
    QStringList args{QStringLiteral(QUILLET_FTP_PEER), QStringLiteral("--root"), m_root, QStringLiteral("--user"),
                     m_user, QStringLiteral("--password"), m_password, QStringLiteral("--commands"),
                     m_root + QStringLiteral(".commands")};
    if (!m_cut.isEmpty())
        args << QStringLiteral("--cut") << m_cut;
    if (!m_cert.isEmpty())
        args << QStringLiteral("--tls") << m_cert << m_key;
    return startPeerProcess(m_process, args, &m_port, QStringLiteral("FTP peer"));
}

QStringList FtpPeer::commands() const
{
    QFile f(m_root + QStringLiteral(".commands"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Needs a successful start() first, since m_port is 0 until then.
QStringList FtpPeer::installLines(const QString &folder, const QByteArray &publicKey) const
{
    return {QStringLiteral("[Update]"),
            QStringLiteral("Server=127.0.0.1"),
            QStringLiteral("Port=%1").arg(m_port),
            QStringLiteral("Account=") + m_user,
            QStringLiteral("Password=") + m_password,
            QStringLiteral("Folder=") + folder,
            QStringLiteral("PublicKey=") + QString::fromLatin1(publicKey.toBase64()),
            QStringLiteral("ConnectTimeoutMs=5000"),
            QStringLiteral("[Check]"),
            QStringLiteral("Url=http://127.0.0.1:9/"),
            QStringLiteral("TimeoutMs=500")};
}

SigningKey::SigningKey()
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    // Stays null when a step fails; both OpenSSL free functions accept null.
    EVP_PKEY *k = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1)
        EVP_PKEY_keygen(ctx, &k);
    EVP_PKEY_CTX_free(ctx);
    key = k;
}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY *>(key)); }

QByteArray SigningKey::publicKey() const
{
    QByteArray out(32, '\0');
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY *>(key), reinterpret_cast<unsigned char *>(out.data()), &len);
    return out;
}

QByteArray SigningKey::sign(const QByteArray &message) const
{
    QByteArray sig(64, '\0');
    size_t len = 64;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so no digest is named and the message has to be signed in one
    // call.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(key));
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                   reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(ctx);
    return sig;
}

QByteArray fileLine(const QString &path, const QByteArray &content, const char *kind)
{
    // Content "abc" for a.txt gives file, 3, 64 hex digits and a.txt, separated by tabs.
    return QByteArray(kind) + '\t' + QByteArray::number(content.size()) + '\t' +
           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + '\t' + path.toUtf8() + '\n';
}

QByteArray signedControl(const SigningKey &key, const QByteArray &body)
{
    // The signature covers the body alone. The body must end with a newline, as fileLine() rows
    // do, or its last line would run into the signature line.
    return body + "signature\t" + key.sign(body).toBase64() + '\n';
}

} // namespace quillet::test
