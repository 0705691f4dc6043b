#pragma once
// The rows of a query result as the grid keeps them. A chunk of rows is
// packed into one block of bytes (a type byte and the plain value of each
// cell), so a row costs about what its values take on the wire instead of a
// QVariant and a heap string per cell. Blocks beyond a memory budget move to
// a temporary file, oldest first, and are read back when their rows are
// looked at again; the few blocks looked at last are kept unpacked for the
// rows on screen. Rows are packed on whatever thread reads them (RowPacker)
// and stored on the thread that shows them (RowStore, not thread-safe).

#include <QByteArray>
#include <QVariant>

#include <deque>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace quillet::db {

// Packs rows of one result into a block.
class RowPacker {
public:
    void add(const std::vector<QVariant> &row);
    int rows() const { return m_rows; }
    // The block so far; the packer starts a new one.
    QByteArray take();

    // One value as add() packs it, and back; unpack advances p. A value of
    // a type the grid does not know is kept as its text.
    static void pack(QByteArray &out, const QVariant &value);
    static QVariant unpack(const char *&p, const char *end);

private:
    QByteArray m_block;
    int m_rows = 0;
};

class RowStore {
public:
    RowStore();
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Forgets every row; the rows that come next have `columns` cells.
    void reset(int columns = 0);
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // Appends a block of `rows` rows that RowPacker made.
    void append(QByteArray block, int rows);
    // The cell (an invalid QVariant for NULL); row and column in range.
    QVariant cell(int row, int column);

    // Bytes of packed blocks kept in memory before older ones go to the file.
    qint64 memoryBudget() const { return m_budget; }
    void setMemoryBudget(qint64 bytes);
    qint64 residentBytes() const { return m_resident; }
    int spilledBlocks() const { return int(m_spilledUpTo); }
    // Rows kept unpacked (at least one block).
    static constexpr int kUnpackedRows = 1024;

private:
    struct Block {
        int firstRow = 0;
        int rows = 0;
        QByteArray data;      // empty once in the file
        qint64 fileOffset = -1;
        qint64 size = 0;
    };
    struct Unpacked {
        size_t block = 0;
        std::vector<QVariant> cells; // row-major
    };
    size_t blockOf(int row) const;
    const Unpacked &unpacked(size_t block);
    void spill();

    int m_columns = 0;
    int m_rows = 0;
    std::vector<Block> m_blocks;
    std::deque<Unpacked> m_unpacked; // most recently used first
    int m_unpackedRows = 0;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_fileFailed = false;
    qint64 m_fileEnd = 0;
    size_t m_spilledUpTo = 0; // blocks before it are in the file
    qint64 m_resident = 0;
    qint64 m_budget = 64 * 1024 * 1024;
};

} // namespace quillet::db
