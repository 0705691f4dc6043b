/*
 * Reads the signed control file of an update, compares files on disk with its entries and orders
 * version numbers. parseControlFile finds the signature line, has verifyEd25519 check the bytes
 * before it and only then splits them into lines; file and package lines go through
 * readListedFile, and their paths through safeRelativePath. The first problem ends the parsing
 * with ok false and an error text. The key is an argument, and updatePublicKey reads the
 * configured one.
 */
#include "updatecontrol.h"

#include "installsettings.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace quillet::update {

namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// The fields are kind, size, SHA-256 in hex and path. A tab inside a path would make a fifth
// field, so such a line is refused. The path is not judged here but by the caller, and after a
// failure out may be partly filled.
bool readListedFile(const QList<QByteArray> &fields, UpdateFile *out, QString *error)
{
    if (fields.size() != 4) {
        *error = QStringLiteral("linha de arquivo incompleta");
        return false;
    }
    bool ok = false;
    out->size = fields[1].toLongLong(&ok);
    if (!ok || out->size < 0) {
        *error = QStringLiteral("tamanho inválido: ") + QString::fromUtf8(fields[1]);
        return false;
    }
    // Checked by hand because fromHex silently skips characters that are not hex digits. 64 digits
    // give the 32 bytes of a SHA-256; capitals are accepted.
    const QByteArray hex = fields[2].toLower();
    static const QByteArray digits = "0123456789abcdef";
    bool hexOk = hex.size() == 64;
    for (const char ch : hex)
        hexOk = hexOk && digits.contains(ch);
    if (!hexOk) {
        *error = QStringLiteral("resumo SHA-256 inválido: ") + QString::fromUtf8(fields[2]);
        return false;
    }
    out->sha256 = QByteArray::fromHex(hex);
    out->path = QString::fromUtf8(fields[3]);
    return true;
}

} // namespace

// Sums the file entries only; the package is not counted.
qint64 ControlFile::totalSize() const
{
    qint64 total = 0;
    for (const UpdateFile &f : files)
        total += f.size;
    return total;
}

QString controlFileName() { return QStringLiteral("quillet32.INF"); }

// A value that does not decode to 32 bytes gives an empty array, which parseControlFile reports as
// a key that is not configured.
QByteArray updatePublicKey()
{
    const QByteArray key = QByteArray::fromBase64(InstallSettings::value(QStringLiteral("Update/PublicKey")).trimmed().toLatin1());
    return key.size() == 32 ? key : QByteArray();
}

bool verifyEd25519(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), 32));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null arguments, and the message is verified in
    // one call.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // A mismatch gives 0 and other errors may give negative values, so only 1 counts as success.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

// Accepts non-empty segments joined by '/': "bin/app.dat" passes, while "/bin/x", "bin//x", "bin/"
// and "bin/../x" do not. A ".." segment could lead out of the folder the path is joined to.
bool safeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\'))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    for (const QString &segment : path.split(u'/'))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

ControlResult parseControlFile(const QByteArray &bytes, const QByteArray &publicKey)
{
    ControlResult r;
    if (publicKey.size() != 32) {
        r.error = QStringLiteral("Chave pública de atualização não configurada");
        return r;
    }
    // The last signature line counts; an earlier one would be part of the signed text.
    const qsizetype at = bytes.startsWith("signature\t") ? 0 : bytes.lastIndexOf("\nsignature\t");
    if (at < 0) {
        r.error = QStringLiteral("Arquivo de controle sem assinatura");
        return r;
    }
    // The newline before the signature line belongs to the signed text. Found at 200, it gives a
    // body of 201 bytes, and the signature starts at 211, after the 10 characters of "signature"
    // and its tab.
    const qsizetype signedEnd = at == 0 ? 0 : at + 1;
    QByteArray sigLine = bytes.mid(signedEnd + 10);
    if (sigLine.endsWith('\n'))
        sigLine.chop(1);
    const QByteArray signature = QByteArray::fromBase64(sigLine.trimmed());
    const QByteArray body = bytes.left(signedEnd);
    // After one final newline is cut, another one means that text follows the signature line,
    // which the signature does not cover.
    if (sigLine.contains('\n') || !verifyEd25519(body, signature, publicKey)) {
        r.error = QStringLiteral("A assinatura do arquivo de controle não confere");
        return r;
    }
    const QList<QByteArray> lines = body.split('\n');
    if (lines.isEmpty() || lines.first() != "QUILLET-UPDATE\t1") {
        r.error = QStringLiteral("Formato de arquivo de controle desconhecido");
        return r;
    }
    ControlFile &c = r.control;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The body ends with a newline, so the split leaves an empty last item.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        const QByteArray &kind = fields.first();
        // Taken from the whole line, not from fields, so a note may contain tabs. A line with the
        // kind alone gives an empty text, which serves as a blank line in notes and license.
        const QString rest = QString::fromUtf8(line.mid(kind.size() + 1));
        QString error;
        if (kind == "version") {
            c.version = rest.trimmed();
        } else if (kind == "date") {
            c.date = rest.trimmed();
        } else if (kind == "note") {
            c.notes << rest;
        } else if (kind == "license") {
            c.license << rest;
        } else if (kind == "file" || kind == "package") {
            UpdateFile f;
            bool ok = readListedFile(fields, &f, &error);
            // A package must be a bare file name, while a file may lie in subfolders.
            if (ok && kind == "package" && (f.path.contains(u'/') || !safeRelativePath(f.path)))
                ok = false, error = QStringLiteral("nome de pacote inválido: ") + f.path;
            if (ok && kind == "file" && !safeRelativePath(f.path))
                ok = false, error = QStringLiteral("caminho inválido: ") + f.path;
            if (!ok) {
                r.error = QStringLiteral("Arquivo de controle inválido, linha %1: %2").arg(i + 1).arg(error);
                return r;
            }
            // A second package line replaces the first; repeated file paths are refused below.
            if (kind == "package")
                c.package = f;
            else
                c.files << f;
        } else {
            r.error = QStringLiteral("Arquivo de controle inválido, linha %1").arg(i + 1);
            return r;
        }
    }
    // Two entries for one path could ask for different contents. The comparison is exact,
    // including case.
    for (qsizetype i = 0; i < c.files.size(); ++i)
        for (qsizetype j = i + 1; j < c.files.size(); ++j)
            if (c.files[i].path == c.files[j].path) {
                r.error = QStringLiteral("Arquivo listado duas vezes: ") + c.files[i].path;
                return r;
            }
    if (c.version.isEmpty()) {
        r.error = QStringLiteral("Arquivo de controle sem versão");
        return r;
    }
    r.ok = true;
    return r;
}

// A file that cannot be opened or read gives an empty array, which differs from the 32 bytes of a
// parsed entry, so fileMatches answers false.
QByteArray sha256OfFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result();
}

bool fileMatches(const QString &fileName, const UpdateFile &expected)
{
    QFile f(fileName);
    // The size is compared first, so a file of another length is not read through for its hash.
    return f.exists() && f.size() == expected.size && sha256OfFile(fileName) == expected.sha256;
}

// Compares part by part as numbers, with missing parts as 0: "1.10" is above "1.9", and "2" equals
// "2.0". A part that is not a number counts as -1, so "1.beta" is below "1", and "1.a" equals
// "1.b".
int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(u'.'), pb = b.trimmed().split(u'.');
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        bool okA = true, okB = true;
        const long long na = i < pa.size() ? pa[i].toLongLong(&okA) : 0;
        const long long nb = i < pb.size() ? pb[i].toLongLong(&okB) : 0;
        const long long va = okA ? na : -1, vb = okB ? nb : -1;
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

} // namespace quillet::update
