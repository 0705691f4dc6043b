#pragma once
// The data source of the query grid (the data module's dsConsulta): a
// read-only table model over an open SqlQuery that reads rows from the
// server only as the view asks for them (canFetchMore/fetchMore), a chunk at
// a time, so the first rows show at once and a huge result is neither waited
// for nor held in memory before it is scrolled. While disabled the model is
// empty; enabling it shows the query's result.

#include "query.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace quillet::db {

class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryResultModel(QObject *parent = nullptr);
    ~QueryResultModel() override;

    SqlQuery *DataSet() const { return m_query; }
    void setDataSet(SqlQuery *query);
    bool Enabled() const { return m_enabled; }
    // Enabling reads the first chunk at once and raises its error, if any.
    void setEnabled(bool enabled);

    int chunkSize() const { return m_chunkSize; }
    void setChunkSize(int rows) { m_chunkSize = qMax(1, rows); }

    // Stops reading: the rows read so far stay, the cursor is closed.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    // The error that stopped the last fetchMore; empty when none.
    QString lastError() const { return m_lastError; }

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
    // A fetch the view asked for failed; the rows read so far stay.
    void fetchFailed(const QString &message);

private:
    void queryOpened();
    void queryClosing();
    void reload();
    // Reads up to one chunk; raises the fetch error.
    void fetchChunk();

    QPointer<SqlQuery> m_query;
    bool m_enabled = false;
    bool m_cancelled = false;
    bool m_fetching = false;
    bool m_atEnd = true;
    int m_chunkSize = 256;
    QStringList m_headers;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<QVariant> m_cells; // row-major, m_columns per row
    QString m_lastError;
};

} // namespace quillet::db
