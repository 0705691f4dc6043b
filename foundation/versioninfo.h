#pragma once
// Version information of a program file. On this platform the version
// strings live in a table embedded in the program file as the ELF section
// ".quillet_version" (written by the CMake function quillet_embed_version,
// VersionInfo.cmake). Layout of the table, all numbers 32-bit little-endian:
//
//   "QVERINFO"              magic, 8 bytes
//   u32 format              1
//   u32 total size          bytes of the whole table, this header included
//   u32 string tables
//   per string table:
//     8 ASCII characters    language and code page, e.g. "041604E4"
//     u32 entries
//     per entry: u32 length + UTF-8 name, u32 length + UTF-8 value
//
// The size of the version information is the size of the section.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillet {

// Fills the 40-text version list (labels 0..19, values 20..39) for a file,
// trying the languages of VersionLanguages() in order until one has a
// "CompanyName". Answers how many languages were tried.
int ReadVersionInfo(const QString &fileName, QStringList &list);
// The value whose label is name + " = " (ASCII case ignored), or "None".
QString VersionValue(const QString &name, const QStringList &list);
// The 160 candidate languages, each name + tab + four hexadecimal digits.
const QStringList &VersionLanguages();

namespace versioninfo {

inline constexpr char kSectionName[] = ".quillet_version";
inline constexpr char kMagic[] = "QVERINFO";
inline constexpr quint32 kFormat = 1;

struct Section {
    quint64 size = 0;  // 0 when the file has no such section
    QByteArray data;   // empty when it could not be read
};

// A named section of a 64-bit little-endian ELF image or file. Damaged or
// foreign files give size 0; every offset is checked against the file.
Section findElfSection(QByteArrayView image, const char *name = kSectionName);
Section readElfSection(const QString &fileName, const char *name = kSectionName);

struct StringTable {
    QString key; // language + code page, e.g. "041604E4"
    QList<std::pair<QString, QString>> entries;
};

// The string tables of a version table; parsing stops at the first damaged
// part and keeps the whole tables before it.
QList<StringTable> parseTable(QByteArrayView data);
QByteArray buildTable(const QList<StringTable> &tables);
// The entry of a string table (key and name compared ignoring ASCII case).
std::optional<QString> lookup(const QList<StringTable> &tables, const QString &key,
                              const QString &name);

} // namespace versioninfo

} // namespace quillet
