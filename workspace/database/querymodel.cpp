/*
 * Shows the result of a query as a table that grows in chunks as views ask for more rows. Without
 * a worker the query is read directly; with one, each access to the query is posted to the
 * worker's thread and the reply updates the model. Opening the query resets the model and loads
 * headers, then the first chunk; later chunks come through fetchMore(). m_fetching admits one
 * request at a time, m_atEnd stops further ones, and m_cancelled keeps the rows already read when
 * the query closes.
 */
#include "querymodel.h"

#include "databaseworker.h"
#include "columndecoder.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

namespace quillet::db {

namespace {
// Binary values show as hex, cut after this many bytes.
constexpr qsizetype kBinaryPreview = 256;
} // namespace

QueryResultModel::QueryResultModel(QObject *parent) : QAbstractTableModel(parent) {}
QueryResultModel::~QueryResultModel() = default;

void QueryResultModel::setDataSet(SqlQuery *query)
{
    if (query == m_query)
        return;
    // The old query must be disconnected first, or its later signals would reset the model while
    // it shows the new one.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    if (m_query) {
        connect(m_query, &SqlQuery::opened, this, &QueryResultModel::queryOpened);
        connect(m_query, &SqlQuery::aboutToClose, this, &QueryResultModel::queryClosing);
        // When the query is destroyed the model empties itself, except after a cancel, when the
        // rows read so far stay.
        connect(m_query, &QObject::destroyed, this, [this] {
            m_atEnd = true;
            if (!m_cancelled)
                reload();
        });
    }
    reload();
}

// Call it between beginResetModel() and endResetModel(), since it changes row and column counts
// without telling the views.
void QueryResultModel::resetRows()
{
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_rows = 0;
    m_headers.clear();
    m_columns = 0;
    m_atEnd = true;
}

void QueryResultModel::reload()
{
    if (m_worker) {
        // The headers come from the worker's thread, where the query lives.
        beginResetModel();
        resetRows();
        m_cancelled = false;
        m_lastError.clear();
        m_open = false;
        endResetModel();
        QPointer<SqlQuery> query = m_query;
        if (!query)
            return;
        struct Head {
            bool active = false;
            bool eof = true;
            QStringList headers;
        };
        // Blocks chunk requests until the headers have arrived; before that m_columns is 0 and a
        // chunk could not be laid out.
        m_fetching = true;
        m_worker->post(
            this,
            [query] {
                // The defaults describe a closed query, which is the answer if the query has gone
                // or closed by the time this runs.
                Head h;
                if (query && query->Active()) {
                    h.active = true;
                    h.headers = query->FieldNames();
                    h.eof = query->Eof();
                }
                return h;
            },
            [this](Head h) {
                // Must be cleared before the fetchMore() below, which would otherwise find a
                // request still running and do nothing.
                m_fetching = false;
                beginResetModel();
                m_open = h.active;
                m_headers = h.headers;
                m_columns = int(m_headers.size());
                m_atEnd = h.eof;
                endResetModel();
                if (m_enabled)
                    fetchMore(QModelIndex());
            },
            [this](std::exception_ptr) { m_fetching = false; });
        return;
    }
    beginResetModel();
    resetRows();
    m_cancelled = false;
    m_lastError.clear();
    if (m_query && m_query->Active()) {
        m_headers = m_query->FieldNames();
        m_columns = int(m_headers.size());
        m_atEnd = m_query->Eof();
    }
    endResetModel();
}

void QueryResultModel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // The rows read stay with the result; disabling only hides them.
    beginResetModel();
    m_enabled = enabled;
    endResetModel();
    // Fetches a first chunk only if none was read yet. fetchChunk() is called directly here, so a
    // database error reaches the caller of setEnabled() and not the fetchFailed signal alone.
    if (m_enabled && m_rows == 0 && canFetchMore(QModelIndex())) {
        if (m_worker)
            requestChunk();
        else
            fetchChunk();
    }
}

void QueryResultModel::queryOpened()
{
    // With a worker, reload() has only posted the request for headers, and its reply starts the
    // first fetch.
    reload();
    if (m_enabled && !m_worker)
        fetchMore(QModelIndex());
}

void QueryResultModel::queryClosing()
{
    if (m_cancelled) {
        m_atEnd = true; // keep what was read
        return;
    }
    // A new text or a closed result: what was shown belongs to nothing now.
    beginResetModel();
    resetRows();
    m_open = false;
    endResetModel();
}

void QueryResultModel::cancel()
{
    // Set before the query is closed, so that queryClosing() keeps the rows, and a chunk still on
    // its way is dropped when it arrives.
    m_cancelled = true;
    m_atEnd = true;
    if (m_worker) {
        m_open = false;
        QPointer<SqlQuery> query = m_query;
        m_worker->post([query] {
            if (query && query->Active())
                query->Close();
        });
        return;
    }
    if (m_query && m_query->Active())
        m_query->Close();
}

int QueryResultModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children. A disabled model reports no rows
    // although it still holds them.
    return parent.isValid() || !m_enabled ? 0 : m_rows;
}

int QueryResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_enabled ? 0 : m_columns;
}

QString QueryResultModel::displayText(const QVariant &value)
{
    return column::textOf(value, kBinaryPreview);
}

QVariant QueryResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_enabled || index.row() >= m_rows || index.column() >= m_columns)
        return QVariant();
    // Cells lie row by row in one vector: with 3 columns, row 2 and column 1 is cell 2 * 3 + 1 =
    // 7.
    const QVariant &cell = m_cells[size_t(index.row()) * size_t(m_columns) + size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(cell);
    case Qt::EditRole:
        return cell;
    case Qt::TextAlignmentRole:
        // Numbers are aligned right; other types leave the choice to the view.
        switch (cell.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_enabled)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns ? QVariant(m_headers.at(section)) : QVariant();
    return section >= 0 && section < m_rows ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags QueryResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool QueryResultModel::canFetchMore(const QModelIndex &parent) const
{
    // With a worker, m_open stands in for Active(), because the query may be touched only on its
    // own thread.
    return !parent.isValid() && !m_fetching && m_enabled && !m_atEnd && !m_cancelled && m_query &&
           (m_worker ? m_open : m_query->Active());
}

void QueryResultModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    if (m_worker) {
        requestChunk();
        return;
    }
    try {
        fetchChunk();
    } catch (const quillet::Exception &e) {
        // Views call this from painting and scrolling, where nothing may throw.
        emit fetchFailed(e.message());
    }
}

namespace {

// Up to size rows of an open result, read on the thread the query lives on.
struct Chunk {
    std::vector<QVariant> cells; // row-major
    int rows = 0;
    bool atEnd = false;
    std::optional<EDatabaseError> error;
};

Chunk readChunk(SqlQuery *query, int size, int columns)
{
    Chunk c;
    c.cells.reserve(size_t(size) * size_t(columns));
    std::vector<QVariant> row;
    try {
        // The size test comes first, so no row is fetched that the chunk could not take.
        while (c.rows < size && query && query->Active() && query->fetchRow(row)) {
            for (QVariant &v : row)
                c.cells.push_back(std::move(v));
            ++c.rows;
        }
    } catch (const EDatabaseError &e) {
        // The error travels inside the chunk, so the rows read before it are delivered too.
        c.error = e;
    }
    // An error counts as the end, which keeps views from asking again and again for a row that
    // fails.
    c.atEnd = !query || !query->Active() || query->Eof() || c.error;
    return c;
}

} // namespace

// Moves the cells out of the given vector, which must hold rows times m_columns values. With 200
// rows shown and 100 new ones, rows 200 to 299 are announced. Zero rows return early, as Qt needs
// a last row not below the first.
void QueryResultModel::appendRows(std::vector<QVariant> &cells, int rows)
{
    if (rows <= 0)
        return;
    beginInsertRows(QModelIndex(), m_rows, m_rows + rows - 1);
    m_cells.insert(m_cells.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    m_rows += rows;
    endInsertRows();
}

void QueryResultModel::requestChunk()
{
    if (!canFetchMore(QModelIndex()))
        return;
    m_fetching = true;
    // Query, size and column count are copied here, so the worker's thread reads no member of the
    // model.
    QPointer<SqlQuery> query = m_query;
    const int size = m_chunkSize;
    const int columns = m_columns;
    m_worker->post(
        this, [query, size, columns] { return readChunk(query, size, columns); },
        [this](Chunk c) {
            // Set before the rows are inserted, because views react to the insert signals and may
            // ask for more at once.
            if (c.atEnd)
                m_atEnd = true;
            // Rows read after a cancel are not shown.
            if (!m_cancelled)
                appendRows(c.cells, c.rows);
            // Cleared only after the insert, so requests made from inside its signals are turned
            // away.
            m_fetching = false;
            emit chunkFetched(c.rows);
            if (c.error) {
                m_lastError = c.error->message();
                emit fetchFailed(m_lastError);
            }
        },
        [this](std::exception_ptr) { m_fetching = false; });
}

void QueryResultModel::fetchChunk()
{
    // Views and testers may ask for more from inside the insert signals.
    if (m_fetching || !canFetchMore(QModelIndex()))
        return;
    m_fetching = true;
    Chunk c = readChunk(m_query, m_chunkSize, m_columns);
    if (c.atEnd)
        m_atEnd = true;
    appendRows(c.cells, c.rows);
    m_fetching = false;
    if (c.error) {
        // The rows read before the failure stay shown.
        m_lastError = c.error->message();
        // Thrown last, when the rows are inserted and m_fetching is cleared, so the model is
        // consistent for whoever catches it. fetchMore() turns it into a signal.
        throw *c.error;
    }
}

} // namespace quillet::db
