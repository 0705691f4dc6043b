/*
 * Finds a named section in a 64-bit little-endian ELF file, decodes the string tables stored in it
 * and presents them as a list of labels and values. findSection does the lookup through a read
 * callback, so that findElfSection (bytes in memory) and readElfSection (a file, read piecewise)
 * share one parser. ReadVersionInfo passes the section to parseTable and picks entries with lookup
 * for one language after another; VersionValue then searches the list it filled. Sizes and offsets
 * come from the file itself, so each is checked against the available bytes before use.
 */
#include "versioninfo.h"

#include "textroutines.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <functional>

namespace quillet {

namespace versioninfo {

namespace {

// Bytes at [offset, offset + length) of the image; false when out of bounds.
using ReadFn = std::function<bool(quint64 offset, quint64 length, QByteArray &out)>;

constexpr quint64 kMaxSectionData = 16u << 20;  // version tables are tiny
constexpr quint64 kMaxStringTable = 16u << 20;
constexpr quint64 kMaxSections = 1u << 16;
constexpr quint32 kShtNobits = 8;
constexpr quint16 kShnXindex = 0xFFFF;

// These three do no bounds check: the caller must already hold enough bytes after the given
// position.
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint64 u64(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint64>(b.constData() + at); }

bool addOverflows(quint64 a, quint64 b, quint64 &sum)
{
    sum = a + b;
    return sum < a;
}

Section findSection(const ReadFn &read, const char *name)
{
    Section none;
    QByteArray header;
    // The literal is split because "\x7FELF" would take the E as another hexadecimal digit.
    if (!read(0, 64, header) || std::memcmp(header.constData(), "\x7F" "ELF", 4) != 0)
        return none;
    // 64-bit, little-endian, current ELF version.
    if (header[4] != 2 || header[5] != 1 || header[6] != 1)
        return none;

    const quint64 shoff = u64(header, 0x28);
    const quint16 shentsize = u16(header, 0x3A);
    quint64 shnum = u16(header, 0x3C);
    quint64 shstrndx = u16(header, 0x3E);
    // Fields are read at fixed offsets within a 64-byte header; a larger entry size is accepted
    // and only widens the step between entries.
    if (shoff == 0 || shentsize < 64)
        return none;

    // Many sections: the real counts sit in the first section header.
    if (shnum == 0 || shstrndx == kShnXindex) {
        QByteArray first;
        if (!read(shoff, 64, first))
            return none;
        if (shnum == 0)
            shnum = u64(first, 0x20);
        if (shstrndx == kShnXindex)
            shstrndx = u32(first, 0x28);
    }
    if (shnum == 0 || shnum > kMaxSections || shstrndx >= shnum)
        return none;

    QByteArray headers;
    // The product cannot overflow: at most 65536 sections times 65535 bytes stays below 2^32. The
    // callback refuses a table that reaches past the end of the image.
    if (!read(shoff, shnum * shentsize, headers))
        return none;
    auto sectionAt = [&](quint64 i) { return qsizetype(i * shentsize); };

    const qsizetype strHeader = sectionAt(shstrndx);
    const quint64 strOffset = u64(headers, strHeader + 0x18);
    const quint64 strSize = u64(headers, strHeader + 0x20);
    QByteArray names;
    if (strSize == 0 || strSize > kMaxStringTable || !read(strOffset, strSize, names))
        return none;

    const qsizetype nameLength = qsizetype(std::strlen(name));
    for (quint64 i = 0; i < shnum; ++i) {
        const qsizetype h = sectionAt(i);
        const quint64 nameAt = u32(headers, h);
        quint64 nameEnd;
        // The terminating zero must lie inside the string table too, hence >= and not >. Checking
        // that zero after the memcmp keeps a longer name that merely begins with the wanted one
        // from matching.
        if (addOverflows(nameAt, quint64(nameLength), nameEnd) || nameEnd >= strSize)
            continue;
        if (std::memcmp(names.constData() + nameAt, name, size_t(nameLength)) != 0
            || names[qsizetype(nameEnd)] != '\0')
            continue;

        Section s;
        // The size is taken from the header even when the data is not loaded, as for a section
        // without file contents or one above the limit. A caller can thus tell an existing section
        // from a missing one by its size.
        s.size = u64(headers, h + 0x20);
        const quint32 type = u32(headers, h + 4);
        if (type != kShtNobits && s.size > 0 && s.size <= kMaxSectionData)
            read(u64(headers, h + 0x18), s.size, s.data);
        return s;
    }
    return none;
}

// Little-endian reader over a byte range that refuses to run past its end.
class Cursor {
public:
    explicit Cursor(QByteArrayView data) : m_data(data) {}
    bool u32(quint32 &v)
    {
        if (remaining() < 4)
            return false;
        v = qFromLittleEndian<quint32>(m_data.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool bytes(qsizetype n, QByteArrayView &out)
    {
        if (n < 0 || remaining() < n)
            return false;
        out = m_data.sliced(m_pos, n);
        m_pos += n;
        return true;
    }
    // Reads a 32-bit byte count followed by that many UTF-8 bytes. The count is compared as a
    // 64-bit value, after u32 has moved past it. If the count is too large, the position stays
    // behind the count, so a failed read cannot be repeated.
    bool text(QString &out)
    {
        quint32 n = 0;
        QByteArrayView b;
        if (!u32(n) || quint64(n) > quint64(remaining()) || !bytes(qsizetype(n), b))
            return false;
        out = QString::fromUtf8(b);
        return true;
    }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putU32(out, quint32(utf8.size()));
    out += utf8;
}

} // namespace

Section findElfSection(QByteArrayView image, const char *name)
{
    return findSection(
        [image](quint64 offset, quint64 length, QByteArray &out) {
            const quint64 size = quint64(image.size());
            // Subtracting after the first test avoids the wrap-around that offset + length could
            // have.
            if (offset > size || length > size - offset)
                return false;
            out = image.sliced(qsizetype(offset), qsizetype(length)).toByteArray();
            return true;
        },
        name);
}

Section readElfSection(const QString &fileName, const char *name)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const quint64 size = quint64(file.size());
    return findSection(
        [&file, size](quint64 offset, quint64 length, QByteArray &out) {
            if (offset > size || length > size - offset || !file.seek(qint64(offset)))
                return false;
            out = file.read(qint64(length));
            return quint64(out.size()) == length;
        },
        name);
}

QList<StringTable> parseTable(QByteArrayView data)
{
    QList<StringTable> tables;
    const qsizetype magicLength = qsizetype(std::strlen(kMagic));
    if (data.size() < magicLength + 12 || std::memcmp(data.data(), kMagic, size_t(magicLength)) != 0)
        return tables;
    Cursor head(data.sliced(magicLength));
    quint32 format = 0, total = 0, count = 0;
    if (!head.u32(format) || !head.u32(total) || !head.u32(count) || format != kFormat)
        return tables;
    // The table never reaches beyond its own size nor beyond the section.
    const qsizetype end = qMin(data.size(), qsizetype(total));
    if (end < magicLength + 12)
        return tables;
    Cursor in(data.sliced(magicLength + 12, end - magicLength - 12));

    // Each table is an 8-byte key, an entry count and that many name and value texts. A table cut
    // short is dropped whole, while those before it are kept. An exaggerated count does no harm,
    // because the loops end as soon as the cursor runs out of bytes.
    for (quint32 t = 0; t < count; ++t) {
        StringTable table;
        QByteArrayView key;
        quint32 entries = 0;
        if (!in.bytes(8, key) || !in.u32(entries))
            break;
        table.key = QString::fromLatin1(key);
        bool whole = true;
        for (quint32 e = 0; e < entries; ++e) {
            QString name, value;
            if (!in.text(name) || !in.text(value)) {
                whole = false;
                break;
            }
            table.entries.append({name, value});
        }
        if (!whole)
            break;
        tables.append(table);
    }
    return tables;
}

QByteArray buildTable(const QList<StringTable> &tables)
{
    QByteArray body;
    for (const StringTable &t : tables) {
        // parseTable reads exactly 8 key bytes, so a shorter key is filled up with zeros on the
        // right ("0409" becomes "04090000") and a longer one is cut.
        body += t.key.toLatin1().leftJustified(8, '0', true);
        putU32(body, quint32(t.entries.size()));
        for (const auto &[name, value] : t.entries) {
            putText(body, name);
            putText(body, value);
        }
    }
    QByteArray out(kMagic);
    putU32(out, kFormat);
    putU32(out, quint32(out.size() + 12 + body.size()));
    putU32(out, quint32(tables.size()));
    return out + body;
}

std::optional<QString> lookup(const QList<StringTable> &tables, const QString &key,
                              const QString &name)
{
    // The search goes on after a table with the right key that lacks the name, so a later table
    // with the same key can still supply it. An empty value counts as found.
    for (const StringTable &t : tables) {
        if (!SameTextAscii(t.key, key))
            continue;
        for (const auto &[entryName, value] : t.entries)
            if (SameTextAscii(entryName, name))
                return value;
    }
    return std::nullopt;
}

} // namespace versioninfo

namespace {

constexpr int kListSize = 40;
// A label in slot i has its value in slot i + 20: FileVersion, the third name, has its label in
// slot 3 and its value in slot 23.
constexpr int kValueOffset = 20;

const char *const kEntryNames[] = {"CompanyName",      "FileDescription", "FileVersion",
                                   "InternalName",     "LegalCopyright",  "LegalTradeMarks",
                                   "OriginalFileName", "ProductName",     "ProductVersion",
                                   "Comments"};

// Written by ReadVersionInfo and expected by VersionValue; both must use the same text or no label
// is found.
const QString kEquals = QStringLiteral(" = ");

} // namespace

int ReadVersionInfo(const QString &fileName, QStringList &list)
{
    int tried = 0;
    for (const QString &language : VersionLanguages()) {
        ++tried;
        list.clear();
        for (int i = 0; i < kListSize; ++i)
            list.append(QString());

        // Read anew for every language, as the platform call would.
        const versioninfo::Section section = versioninfo::readElfSection(fileName);
        if (section.size == 0) {
            list[0] = QStringLiteral("Versão não encontrada");
        } else {
            list[0] = QStringLiteral("VersionInfoSize = ");
            list[kValueOffset] = QString::number(section.size);
            const auto tables = versioninfo::parseTable(section.data);
            // The part after the last tab of the language entry forms the first half of the key,
            // so one ending in a tab and "0416" gives "041604E4".
            const QString key = LastField(language, QStringLiteral("\t")) + QStringLiteral("04E4");
            for (int k = 1; k <= 10; ++k) {
                const QString name = QLatin1String(kEntryNames[k - 1]);
                if (const auto value = versioninfo::lookup(tables, key, name)) {
                    list[k] = name + kEquals;
                    list[k + kValueOffset] = *value;
                }
            }
            list[0] = QStringLiteral("Informações sobre o arquivo");
        }
        // Slot 1 is the CompanyName label, so only a language that has this entry ends the search;
        // one with other entries alone is passed over and its list cleared. If none has it, the
        // list of the last language remains and the result is the number of languages, the same as
        // for a hit on the last one.
        if (!list[1].isEmpty())
            break;
    }
    return tried;
}

QString VersionValue(const QString &name, const QStringList &list)
{
    const QString label = name + kEquals;
    // Only the label half is searched, so a value that looks like a label cannot match. Unused
    // slots are empty and never equal a label, which holds at least " = ".
    for (int i = 0; i < kValueOffset && i < list.size(); ++i) {
        if (SameTextAscii(list[i], label))
            return list.value(i + kValueOffset);
    }
    return NoneText();
}

} // namespace quillet
