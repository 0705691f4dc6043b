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

private:
    void queryOpened();
    void queryClosing();
    void reload();
    // Reads up to one chunk; raises the fetch error.
    void fetchChunk();
    // The same through the worker.
    void requestChunk();
    // Rows read in one fetch, packed in blocks.
    struct Chunk;
    static Chunk readChunk(SqlQuery *query, int size, int blockRows);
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
    int m_chunkSize = 256;
    QStringList m_headers;
    mutable RowStore m_store; // reading a cell may bring its rows back from the file
    QString m_lastError;
    mutable bool m_unreadRows = false; // a cell could not be read back
};

} // namespace quillet::db
