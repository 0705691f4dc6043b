#pragma once
// The update control file "quillet32.INF" and the checks that decide whether
// anything downloaded may be used.
//
// Format: UTF-8 text, lines ending in LF, fields separated by one TAB:
//
//   QUILLET-UPDATE<TAB>1
//   version<TAB>0.2.0.0                      the version this update brings
//   date<TAB>15/12/2026                      its date (shown as given)
//   note<TAB>text                            what is new, one line each (any number)
//   license<TAB>text                         licence text, one line each (optional;
//                                            when present the user must accept it)
//   package<TAB>size<TAB>sha256<TAB>name     the Debian package of this version
//                                            (optional; offered when the program
//                                            cannot be patched in place)
//   file<TAB>size<TAB>sha256<TAB>path        a file of the installation (one or more)
//   signature<TAB>base64                     last line
//
// size is the file's length in bytes, sha256 its SHA-256 digest in 64
// hexadecimal digits. path is relative to the installation root (the folder
// above the program's bin/), uses "/" and holds no empty, "." or ".."
// segment, no backslash and no control character; package names are plain
// file names. On the server every file lies under the update directory at
// its path, the package at its name.
//
// signature is an Ed25519 signature over every byte before the line that
// starts with "signature" (so over the text from the first line through the
// LF that ends the line before it). The public key is the installation
// setting "Update/PublicKey": the 32-byte raw key in base64. Nothing in a
// control file is read before its signature has verified.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillet::update {

struct UpdateFile {
    QString path;
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
};

struct ControlFile {
    QString version;
    QString date;
    QStringList notes;
    QStringList license;
    std::optional<UpdateFile> package;
    QList<UpdateFile> files;
    qint64 totalSize() const;
};

struct ControlResult {
    bool ok = false;
    QString error;
    ControlFile control;
};

// The control file's name on the update server.
QString controlFileName();
// The public key of the installation settings (raw 32 bytes; empty when unset or malformed).
QByteArray updatePublicKey();

// Verifies the signature with publicKey, then reads the file.
ControlResult parseControlFile(const QByteArray &bytes, const QByteArray &publicKey);
bool verifyEd25519(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);
// True for a relative path as the format allows it.
bool safeRelativePath(const QString &path);
// SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray sha256OfFile(const QString &fileName);
// True when the file has exactly the listed size and digest.
bool fileMatches(const QString &fileName, const UpdateFile &expected);
// Compares dotted version texts number by number (missing parts count as 0):
// negative, 0 or positive. A part that is not a number compares as -1.
int compareVersions(const QString &a, const QString &b);

} // namespace quillet::update
