/*
 * Turns cells into tagged bytes and back, and keeps the resulting blocks in memory or in a
 * temporary file. RowPacker joins rows into a block; RowStore takes it with its row count, numbers
 * its rows after those already held and spills old blocks when over budget. Reading a cell finds
 * the block by binary search, then unpacks it whole into a short list ordered by last use. The
 * bytes carry neither row nor column marks, so the column count given to reset must match the rows
 * that were packed.
 */
#include "rowstore.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTemporaryFile>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace quillet::db {

namespace {

// The first byte of a packed value.
enum Tag : char {
    // Written as the tag alone, as are False and True: the tag is the whole value.
    Null,
    Int32,
    Int64,
    Float,
    Double,
    Latin1, // length, one byte per character
    Utf16,  // length, two bytes per character
    Date,   // Julian day
    Time,   // milliseconds since midnight
    DateTime, // local date and time: Julian day, milliseconds
    False,
    True,
    Bytes, // length, bytes
};

// Appends the value's raw bytes in the machine's own order, which get() reads back the same way.
template <class T>
void put(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <class T>
T get(const char *&p, const char *end)
{
    // Too few bytes left gives a zero value and moves p to the end, so the reads after it stop
    // too.
    T value{};
    if (end - p < qsizetype(sizeof value)) {
        p = end;
        return value;
    }
    // Copied rather than cast, because a value after a one-byte tag can lie at an unaligned
    // address.
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes AC 02,
// and a length below 128 takes one byte.
void putLength(QByteArray &out, quint64 n)
{
    while (n >= 0x80) {
        out.append(char(n | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

// Undoes putLength: AC 02 gives 44 + (2 << 7) = 300. A length beyond the bytes left is cut to what
// is left, so callers can advance p by it; one whose last byte is missing counts as 0.
qsizetype getLength(const char *&p, const char *end)
{
    quint64 n = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const auto byte = quint8(*p++);
        n |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return end - p >= 0 && n <= quint64(end - p) ? qsizetype(n) : end - p;
    }
    return 0;
}

void putText(QByteArray &out, const QString &text)
{
    // A single character from U+0100 up puts the whole text in UTF-16: "café" takes 4 bytes after
    // its length, "€5" also 4 for half the characters.
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    out.append(latin1 ? Latin1 : Utf16);
    putLength(out, quint64(text.size()));
    if (latin1) {
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char *d = out.data() + at;
        for (QChar c : text)
            *d++ = char(c.unicode());
    } else {
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
}

} // namespace

void RowPacker::pack(QByteArray &out, const QVariant &value)
{
    if (!value.isValid()) {
        out.append(Null);
        return;
    }
    // The exact type picks the tag, so unpack returns the type that was packed; whatever breaks
    // out of the switch is stored as text.
    switch (value.typeId()) {
    case QMetaType::Int:
        out.append(Int32);
        put<qint32>(out, value.toInt());
        return;
    case QMetaType::LongLong:
        out.append(Int64);
        put<qint64>(out, value.toLongLong());
        return;
    case QMetaType::Float:
        out.append(Float);
        put<float>(out, value.toFloat());
        return;
    case QMetaType::Double:
        out.append(Double);
        put<double>(out, value.toDouble());
        return;
    case QMetaType::QString:
        putText(out, value.toString());
        return;
    case QMetaType::QDate:
        out.append(Date);
        put<qint64>(out, value.toDate().toJulianDay());
        return;
    case QMetaType::QTime:
        if (value.toTime().isValid()) {
            out.append(Time);
            put<qint32>(out, value.toTime().msecsSinceStartOfDay());
            return;
        }
        break;
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        // The packed form has no room for a zone or offset, so only local times use it; the others
        // go as text.
        if (t.timeSpec() == Qt::LocalTime && t.time().isValid()) {
            out.append(DateTime);
            put<qint64>(out, t.date().toJulianDay());
            put<qint32>(out, t.time().msecsSinceStartOfDay());
            return;
        }
        break;
    }
    case QMetaType::Bool:
        out.append(value.toBool() ? True : False);
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        out.append(Bytes);
        putLength(out, quint64(bytes.size()));
        out.append(bytes);
        return;
    }
    default:
        break;
    }
    putText(out, value.toString());
}

// Reads one value and leaves p at the next tag. At the end of the data it gives an invalid
// QVariant, the same as for NULL.
QVariant RowPacker::unpack(const char *&p, const char *end)
{
    if (p >= end)
        return QVariant();
    switch (*p++) {
    case Int32:
        return get<qint32>(p, end);
    case Int64:
        return get<qint64>(p, end);
    case Float:
        return get<float>(p, end);
    case Double:
        return get<double>(p, end);
    case Latin1: {
        const qsizetype n = getLength(p, end);
        const QString s = QString::fromLatin1(p, n);
        p += n;
        return s;
    }
    case Utf16: {
        const qsizetype length = getLength(p, end);
        // The length counts characters, two bytes each, so it is limited again by the whole
        // characters that remain.
        const qsizetype n = std::min<qsizetype>(length, (end - p) / 2);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), p, size_t(n) * 2);
        p += n * 2;
        return s;
    }
    case Date:
        return QDate::fromJulianDay(get<qint64>(p, end));
    case Time:
        return QTime::fromMSecsSinceStartOfDay(get<qint32>(p, end));
    case DateTime: {
        const QDate date = QDate::fromJulianDay(get<qint64>(p, end));
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(get<qint32>(p, end)));
    }
    case False:
        return false;
    case True:
        return true;
    case Bytes: {
        const qsizetype n = getLength(p, end);
        const QByteArray bytes(p, n);
        p += n;
        return bytes;
    }
    default:
        return QVariant();
    }
}

// Nothing marks where a row ends, so every row needs the same number of values, NULLs included.
void RowPacker::add(const std::vector<QVariant> &row)
{
    for (const QVariant &value : row)
        pack(m_block, value);
    ++m_rows;
}

// Sets the row count back to zero, so rows() must be read before this call.
QByteArray RowPacker::take()
{
    m_rows = 0;
    m_block.squeeze(); // the store counts what a block holds, so it holds no spare room
    return std::exchange(m_block, QByteArray());
}

// ---------------------------------------------------------------------------

RowStore::RowStore() = default;
// Defined here, where QTemporaryFile is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
RowStore::~RowStore() = default;

void RowStore::reset(int columns)
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    // Unpacked entries name their block by index, so they must go together with the blocks.
    m_unpacked.clear();
    m_unpackedRows = 0;
    // Destroying the temporary file object also removes the file from disk. The memory budget is
    // the one setting that outlives a reset.
    m_file.reset();
    m_fileFailed = false;
    m_writeError.clear();
    m_readError.clear();
    m_fileEnd = 0;
    m_spilledUpTo = 0;
    m_resident = 0;
    m_rows = 0;
    m_columns = columns;
}

void RowStore::append(QByteArray block, int rows)
{
    // Empty blocks are refused so that firstRow rises strictly from block to block, as the search
    // in blockOf needs.
    if (rows <= 0)
        return;
    Block b;
    b.firstRow = m_rows;
    b.rows = rows;
    // Taken before the move empties the block; it also remains the size to read back once the data
    // has gone to the file.
    b.size = block.size();
    b.data = std::move(block);
    m_resident += b.size;
    m_rows += rows;
    m_blocks.push_back(std::move(b));
    if (m_resident > m_budget)
        spill();
}

// Lowering the budget spills at once; raising it brings no block back into memory. A negative
// budget counts as 0.
void RowStore::setMemoryBudget(qint64 bytes)
{
    m_budget = std::max<qint64>(0, bytes);
    if (m_resident > m_budget)
        spill();
}

size_t RowStore::blockOf(int row) const
{
    // Finds the first block starting after the row and steps back one: with blocks starting at 0,
    // 200 and 400, row 250 stops at 400 and gives block 1.
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                     [](int r, const Block &b) { return r < b.firstRow; });
    return size_t(it - m_blocks.begin()) - 1;
}

QVariant RowStore::cell(int row, int column, bool *ok)
{
    const size_t block = blockOf(row);
    const Unpacked *u = unpacked(block);
    if (ok)
        *ok = u != nullptr;
    if (!u)
        return QVariant();
    // With 5 columns, row 250 of a block starting at row 200 has its column 3 at 50 * 5 + 3 = 253.
    return u->cells[size_t(row - m_blocks[block].firstRow) * size_t(m_columns) + size_t(column)];
}

QString RowStore::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

// The pointer holds only until the next call, which may reorder or drop entries.
const RowStore::Unpacked *RowStore::unpacked(size_t block)
{
    for (auto it = m_unpacked.begin(); it != m_unpacked.end(); ++it) {
        if (it->block != block)
            continue;
        if (it != m_unpacked.begin()) {
            Unpacked u = std::move(*it);
            m_unpacked.erase(it);
            m_unpacked.push_front(std::move(u));
        }
        return &m_unpacked.front();
    }
    Block &b = m_blocks[block];
    if (b.lost)
        return nullptr;
    // Shares the bytes of a resident block without copying. Those of a spilled one are read into
    // this local only, so m_resident stays as it is.
    QByteArray data = b.data;
    if (b.fileOffset >= 0 && !readBack(b, data)) {
        b.lost = true; // asked again on every paint otherwise
        return nullptr;
    }
    Unpacked u;
    u.block = block;
    u.cells.resize(size_t(b.rows) * size_t(m_columns));
    const char *p = data.constData();
    const char *end = p + data.size();
    for (QVariant &cell : u.cells)
        cell = RowPacker::unpack(p, end);
    m_unpackedRows += b.rows;
    m_unpacked.push_front(std::move(u));
    // The block just asked for is at the front and is kept even if it alone exceeds the limit.
    // With blocks of 500 rows, the third makes 1500, so the oldest is dropped and 1000 remain.
    while (m_unpacked.size() > 1 && m_unpackedRows > kUnpackedRows) {
        m_unpackedRows -= m_blocks[m_unpacked.back().block].rows;
        m_unpacked.pop_back();
    }
    return &m_unpacked.front();
}

bool RowStore::readBack(const Block &b, QByteArray &data)
{
    data = QByteArray(b.size, Qt::Uninitialized);
    for (qint64 done = 0; done < b.size;) {
        // pread may return fewer bytes than asked, so it repeats from where it got to; 0 means the
        // file ended early.
        const ssize_t n = ::pread(m_file->handle(), data.data() + done, size_t(b.size - done),
                                  off_t(b.fileOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_readError = n < 0 ? qt_error_string(errno) : QStringLiteral("fim inesperado do arquivo");
            return false;
        }
        done += n;
    }
    return true;
}

// The descriptor is used directly, never QFile's read and write: a buffered
// write reports success before the bytes reach the file, and a block freed
// on that success is lost when the file then fills up.
bool RowStore::writeOut(const Block &b)
{
    for (qint64 done = 0; done < b.size;) {
        const ssize_t n = ::pwrite(m_file->handle(), b.data.constData() + done, size_t(b.size - done),
                                   off_t(m_fileEnd + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            holdInMemory(qt_error_string(n < 0 ? errno : ENOSPC));
            return false;
        }
        done += n;
    }
    return true;
}

// Stops all further spilling until reset. Blocks already in the file are still read from there.
void RowStore::holdInMemory(const QString &reason)
{
    m_fileFailed = true;
    m_writeError = reason;
}

// No fsync: only this process reads the file back, through the same kernel
// cache, and a sync for every block would cost a disk round trip each.
void RowStore::spill()
{
    if (m_fileFailed)
        return;
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillet-rows-XXXXXX"));
        if (!m_file->open()) {
            holdInMemory(m_file->errorString());
            return;
        }
    }
    // The newest block stays: its rows are the ones just shown.
    while (m_resident > m_budget && m_spilledUpTo + 1 < m_blocks.size()) {
        Block &b = m_blocks[m_spilledUpTo];
        if (!writeOut(b))
            return;
        // The offset is set and the data freed only after a complete write; a block with an offset
        // of 0 or more is read from the file.
        b.fileOffset = m_fileEnd;
        m_fileEnd += b.size;
        m_resident -= b.size;
        b.data = QByteArray();
        // Blocks spill strictly in order, so this one index separates those in the file from those
        // in memory.
        ++m_spilledUpTo;
    }
}

} // namespace quillet::db
