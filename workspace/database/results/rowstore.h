#pragma once
// The rows of a query result as the grid keeps them. A chunk of rows is
// packed into one block of bytes (a type byte and the plain value of each
// cell), so a row costs about what its values take on the wire instead of a
// QVariant and a heap string per cell. Blocks beyond a memory budget move to
// a temporary file, oldest first, and are read back when their rows are
// looked at again; the few blocks looked at last are kept unpacked for the
// rows on screen. A block leaves memory only once the file has taken all of
// its bytes; when the file takes no more, the rows stay in memory. A block
// that cannot be read back gives no cells, never NULLs in their place.
// Rows are packed on whatever thread reads them (RowPacker) and stored on the
// thread that shows them (RowStore, not thread-safe).

#include <QByteArray>
#include <QString>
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
    // *ok is false, and the value invalid, when the row's block could not be
    // read back from the file (readError() says why).
    QVariant cell(int row, int column, bool *ok = nullptr);

    // Bytes of packed blocks kept in memory before older ones go to the file.
    qint64 memoryBudget() const { return m_budget; }
    void setMemoryBudget(qint64 bytes);
    qint64 residentBytes() const { return m_resident; }
    int spilledBlocks() const { return int(m_spilledUpTo); }
    // The file could not be made or took no more: rows not in it stay in
    // memory, whatever the budget, until reset. writeError() says why.
    bool heldInMemory() const { return m_fileFailed; }
    QString writeError() const { return m_writeError; }
    // Why the last block that could not be read back was lost; empty when none.
    QString readError() const { return m_readError; }
    // The file the blocks go to; empty before there is one.
    QString fileName() const;
    // Rows kept unpacked (at least one block).
    static constexpr int kUnpackedRows = 1024;

private:
    struct Block {
        int firstRow = 0;
        int rows = 0;
        QByteArray data;      // empty once in the file
        qint64 fileOffset = -1;
        qint64 size = 0;
        bool lost = false;    // in the file, but could not be read back
    };
    struct Unpacked {
        size_t block = 0;
        std::vector<QVariant> cells; // row-major
    };
    size_t blockOf(int row) const;
    // The block's cells; null when it could not be read back.
    const Unpacked *unpacked(size_t block);
    bool readBack(const Block &b, QByteArray &data);
    // Writes the block at the file's end; false (rows held in memory) when
    // the file did not take all of it.
    bool writeOut(const Block &b);
    void holdInMemory(const QString &reason);
    void spill();

    int m_columns = 0;
    int m_rows = 0;
    std::vector<Block> m_blocks;
    std::deque<Unpacked> m_unpacked; // most recently used first
    int m_unpackedRows = 0;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_fileFailed = false;
    QString m_writeError;
    QString m_readError;
    qint64 m_fileEnd = 0;
    size_t m_spilledUpTo = 0; // blocks before it are in the file
    qint64 m_resident = 0;
    qint64 m_budget = 64 * 1024 * 1024;
};

} // namespace quillet::db
