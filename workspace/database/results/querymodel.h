#pragma once
// The data source of the query grid (the data module's dsConsulta): a
// read-only table model over an open SqlQuery that reads rows from the
// server only as the view asks for them (canFetchMore/fetchMore), a chunk at
// a time, so the first rows show at once and a huge result is neither waited
// for nor held in memory before it is scrolled. The rows read are kept packed
// in a RowStore, whose memory stays within its budget however long the result.
// Rows the store could not read back from its file show no values, never
// NULLs, and reading stops there.
// While disabled the model is empty; enabling it shows the query's result.

#include "query.h"
#include "rowstore.h"

class QThread;

#include <QAbstractTableModel>
#include <QPointer>

#include <atomic>
#include <memory>

namespace quillet::db {

class DatabaseWorker;

class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryResultModel(QObject *parent = nullptr);
    ~QueryResultModel() override;

    SqlQuery *DataSet() const { return m_query; }
    void setDataSet(SqlQuery *query);
    bool Enabled() const { return m_enabled; }
    // Enabling reads the first chunk at once and raises its error, if any
    // (with a worker: asks for it, and a failure comes as fetchFailed).
    void setEnabled(bool enabled);

    // With a worker the query lives on the worker's thread: the model never
    // touches it directly but reads the headers and every chunk of rows
    // through jobs, so the window thread never waits for the server.
    void setWorker(DatabaseWorker *worker) { m_worker = worker; }
    DatabaseWorker *worker() const { return m_worker; }
    // A chunk read through the worker is on its way.
    bool fetching() const { return m_fetching; }

    // Rows of the first fetch, and of each block the rows are kept in.
    int chunkSize() const { return m_chunkSize; }
    void setChunkSize(int rows) { m_chunkSize = qMax(1, rows); }
    // Rows the next fetch reads: a chunk at first, then an eighth of the rows
    // read so far, up to kMaxFetch. A view spends time on every insert in
    // proportion to the rows it already holds; growing fetches make a long
    // result arrive in far fewer inserts.
    int nextFetchSize() const;
    static constexpr int kMaxFetch = 65536;
    // Asks for at least `rows` more rows in one fetch (a scroll bar dragged
    // to the end reads ahead in proportion to what is held), capped at
    // kMaxReadAhead so that one fetch stays short.
    void fetchAhead(int rows);
    static constexpr int kMaxReadAhead = 262144;
    // Reads every remaining row, fetch after fetch (on the worker when there
    // is one), until the end or stopReading(); readAllEnded tells which.
    void readAll();
    // Stops readAll within a row; the rows read stay and the result stays
    // open, so reading can go on later.
    void stopReading();
    // The result has rows not read yet.
    bool hasMore() const;
    // The rows read so far (their memory budget can be set here).
    RowStore &rowStore() { return m_store; }

    // Stops reading: the rows read so far stay, the cursor is closed.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    // The error that stopped the last fetchMore; empty when none.
    QString lastError() const { return m_lastError; }

    // Data role: true for a cell whose row could not be read back from the
    // store's file; it has no value at all (its other roles are empty).
    static constexpr int UnreadRole = Qt::UserRole + 1;
    // Data role: true for a cell of an exact decimal column (NUMERIC or
    // DECIMAL with a scale), whose value is its decimal text.
    static constexpr int ExactDecimalRole = Qt::UserRole + 2;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Text shown for a value of the result.
    static QString displayText(const QVariant &value);

signals:
    // Reading stopped on an error: a fetch the view asked for failed, or
    // rows read could not be read back. The rows read so far stay.
    void fetchFailed(const QString &message);
    // A chunk read through the worker arrived (also an empty last one).
    void chunkFetched(int rows);
    // readAll ended: complete when every row was read (false when stopped
    // or a fetch failed).
    void readAllEnded(bool complete);

private:
    void queryOpened();
    void queryClosing();
    void reload();
    // Reads up to size rows; raises the fetch error.
    void fetchChunk(int size);
    // The same through the worker.
    void requestChunk(int size);
    // After a fetch: readAll goes on, or ends.
    void continueReadAll();
    // Rows read in one fetch, packed in blocks.
    struct Chunk;
    using StopFlag = std::shared_ptr<std::atomic<bool>>;
    static Chunk readChunk(SqlQuery *query, int size, int blockRows, const StopFlag &stop);
    static QList<bool> exactDecimals(const SqlQuery &query);
    void appendRows(Chunk &chunk);
    void resetRows();
    // A cell could not be read back: no more rows are read (queued, as views
    // ask for cells while painting).
    void noteUnreadRows() const;
    void stopAtUnreadRows();

    QPointer<SqlQuery> m_query;
    DatabaseWorker *m_worker = nullptr;
    bool m_open = false; // with a worker: the query's result is open
    bool m_enabled = false;
    bool m_cancelled = false;
    bool m_fetching = false;
    bool m_atEnd = true;
    bool m_readingAll = false;
    bool m_stopPending = false; // readAll stopped with its fetch still under way
    // The stop flag of the fetches asked for from now on; stopReading sets
    // it for the fetch under way and puts a new one here.
    StopFlag m_stop = std::make_shared<std::atomic<bool>>(false);
    QList<bool> m_exactDecimal; // per column
    int m_chunkSize = 256;
    QStringList m_headers;
    mutable RowStore m_store; // reading a cell may bring its rows back from the file
    QString m_lastError;
    mutable bool m_unreadRows = false; // a cell could not be read back
};

} // namespace quillet::db
