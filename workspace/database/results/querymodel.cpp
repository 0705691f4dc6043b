/*
 * Shows a query's result as a table model, reading rows in chunks as views ask for them. Without a
 * worker the query is read directly; with one, each touch of the open query is posted to the
 * worker's thread, and the answers update the model when they come back. readChunk packs rows into
 * blocks on the query's thread, and appendRows moves them into m_store on the model's. m_fetching
 * allows one fetch at a time, and hasMore gathers the conditions for another. readAll chains
 * fetches through continueReadAll until the end, an error or stopReading.
 */
#include "querymodel.h"

#include "databaseworker.h"
#include "columndecoder.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <optional>
#include <utility>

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
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    if (m_query) {
        connect(m_query, &SqlQuery::opened, this, &QueryResultModel::queryOpened);
        connect(m_query, &SqlQuery::aboutToClose, this, &QueryResultModel::queryClosing);
        // After a cancel the rows already read stay on show even when the query goes away;
        // otherwise the model is emptied.
        connect(m_query, &QObject::destroyed, this, [this] {
            m_atEnd = true;
            if (!m_cancelled)
                reload();
        });
    }
    reload();
}

// Runs inside a model reset opened by the caller, since it drops rows and headers without
// announcing it.
void QueryResultModel::resetRows()
{
    m_store.reset();
    m_headers.clear();
    m_exactDecimal.clear();
    m_atEnd = true;
    m_unreadRows = false;
    // The single | is deliberate: both flags must be cleared, and || would skip the second
    // exchange when the first gave true. A readAll waiting for its end is told here that it did
    // not finish.
    if (std::exchange(m_readingAll, false) | std::exchange(m_stopPending, false))
        emit readAllEnded(false);
}

QList<bool> QueryResultModel::exactDecimals(const SqlQuery &query)
{
    QList<bool> out;
    for (int i = 0; i < query.FieldCount(); ++i) {
        const ColumnInfo &c = query.field(i);
        constexpr short kInt128 = 32752;
        // INT128 counts whatever its scale; the smaller integers count only with a negative scale,
        // meaning digits after the decimal point.
        out << (c.sqlType == kInt128 ||
                (c.scale < 0 && (c.sqlType == SQL_SHORT || c.sqlType == SQL_LONG || c.sqlType == SQL_INT64)));
    }
    return out;
}

void QueryResultModel::noteUnreadRows() const
{
    // data() can come here for many cells in one paint, so the flag lets the first through alone.
    // The handling is queued because a const call from a view is no place to change state or emit
    // errors.
    if (std::exchange(m_unreadRows, true))
        return;
    QMetaObject::invokeMethod(const_cast<QueryResultModel *>(this), &QueryResultModel::stopAtUnreadRows,
                              Qt::QueuedConnection);
}

void QueryResultModel::stopAtUnreadRows()
{
    if (!m_unreadRows)
        return; // a new result came first
    m_atEnd = true;
    m_lastError = QStringLiteral("Linhas do resultado não puderam ser relidas do arquivo temporário: ") +
                  m_store.readError();
    emit fetchFailed(m_lastError);
}

void QueryResultModel::reload()
{
    // This route resets the model twice: now, to drop the old result, and again when the headers
    // arrive from the worker.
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
            QList<bool> exactDecimal;
        };
        // Holds back fetches until the headers are in, as m_store does not know its column count
        // before then.
        m_fetching = true;
        m_worker->post(
            this,
            [query] {
                Head h;
                if (query && query->Active()) {
                    h.active = true;
                    h.headers = query->FieldNames();
                    h.exactDecimal = exactDecimals(*query);
                    h.eof = query->Eof();
                }
                return h;
            },
            [this](Head h) {
                m_fetching = false;
                beginResetModel();
                m_open = h.active;
                m_headers = h.headers;
                m_exactDecimal = h.exactDecimal;
                m_store.reset(int(m_headers.size()));
                m_atEnd = h.eof;
                endResetModel();
                // The first rows are requested from here, which is why queryOpened starts no fetch
                // when there is a worker.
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
        m_exactDecimal = exactDecimals(*m_query);
        m_store.reset(int(m_headers.size()));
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
    // Reads a first chunk if the result was opened while the model was disabled. Without a worker
    // fetchChunk is called directly, so a database error reaches the caller here, unlike in
    // fetchAhead.
    if (m_enabled && m_store.rowCount() == 0 && canFetchMore(QModelIndex())) {
        if (m_worker)
            requestChunk(nextFetchSize());
        else
            fetchChunk(nextFetchSize());
    }
}

void QueryResultModel::queryOpened()
{
    reload();
    if (m_enabled && !m_worker)
        fetchMore(QModelIndex());
}

void QueryResultModel::queryClosing()
{
    // cancel sets the flag before it closes the query, so this handler can tell that close from
    // others and leave the rows alone.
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
    // Both flags are set first: closing the query may call back into queryClosing, and a chunk
    // that arrives later must find m_cancelled set to be dropped.
    m_cancelled = true;
    m_atEnd = true;
    stopReading();
    if (m_worker) {
        m_open = false;
        QPointer<SqlQuery> query = m_query;
        // The close is posted because the query belongs to the worker's thread; m_open is cleared
        // at once so that hasMore does not wait for it.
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
    return parent.isValid() || !m_enabled ? 0 : m_store.rowCount();
}

int QueryResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_enabled ? 0 : m_store.columnCount();
}

QString QueryResultModel::displayText(const QVariant &value)
{
    return column::textOf(value, kBinaryPreview);
}

QVariant QueryResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_enabled || index.row() >= m_store.rowCount() ||
        index.column() >= m_store.columnCount())
        return QVariant();
    // Answered from the column alone, and unsupported roles are turned away next, so neither costs
    // a read from m_store.
    if (role == ExactDecimalRole)
        return m_exactDecimal.value(index.column());
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole && role != UnreadRole)
        return QVariant();
    bool read = false;
    const QVariant cell = m_store.cell(index.row(), index.column(), &read);
    // A cell that cannot be read is not the same as NULL: UnreadRole returns true for it, while
    // the other roles get an empty value.
    if (!read) {
        noteUnreadRows();
        return role == UnreadRole ? QVariant(true) : QVariant();
    }
    switch (role) {
    case UnreadRole:
        return false;
    case Qt::DisplayRole:
        return displayText(cell);
    case Qt::EditRole:
        return cell;
    case Qt::TextAlignmentRole:
        // Exact decimals are aligned by column, without regard to the type the cell's value has.
        if (m_exactDecimal.value(index.column()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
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
        return section >= 0 && section < m_headers.size() ? QVariant(m_headers.at(section)) : QVariant();
    return section >= 0 && section < m_store.rowCount() ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags QueryResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool QueryResultModel::hasMore() const
{
    // With a worker, m_open stands in for Active(), which would otherwise be called from the wrong
    // thread.
    return m_enabled && !m_atEnd && !m_cancelled && !m_unreadRows && m_query &&
           (m_worker ? m_open : m_query->Active());
}

bool QueryResultModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fetching && hasMore();
}

void QueryResultModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        fetchAhead(0);
}

void QueryResultModel::fetchAhead(int rows)
{
    // rows is a wish capped by kMaxReadAhead, and it can only raise the normal size: fetchMore
    // passes 0 and gets nextFetchSize().
    const int size = std::max(nextFetchSize(), std::min(rows, kMaxReadAhead));
    if (m_worker) {
        requestChunk(size);
        return;
    }
    try {
        fetchChunk(size);
    } catch (const quillet::Exception &e) {
        // Views call this from painting and scrolling, where nothing may throw.
        emit fetchFailed(e.message());
    }
}

void QueryResultModel::readAll()
{
    // Not while a stopped read has not ended yet.
    if (m_readingAll || m_stopPending || !hasMore())
        return;
    m_readingAll = true;
    if (!m_worker) {
        // m_readingAll is tested again on each pass because a slot reacting to inserted rows may
        // call stopReading. A failed chunk sets m_atEnd, which ends the loop as well.
        while (m_readingAll && canFetchMore(QModelIndex()))
            fetchAhead(kMaxFetch);
        continueReadAll();
        return;
    }
    // A fetch under way goes on into the next one when it arrives.
    if (!m_fetching)
        requestChunk(kMaxFetch);
}

void QueryResultModel::stopReading()
{
    if (!std::exchange(m_readingAll, false))
        return;
    // The fetch under way holds this flag; later fetches take a new one.
    std::exchange(m_stop, std::make_shared<std::atomic<bool>>(false))->store(true);
    if (m_fetching)
        m_stopPending = true; // the fetch under way ends early; its arrival ends readAll
    else
        emit readAllEnded(false);
}

void QueryResultModel::continueReadAll()
{
    // A stop made during a fetch is reported here, once that fetch is over, and takes precedence
    // over starting another.
    if (std::exchange(m_stopPending, false)) {
        emit readAllEnded(false);
        return;
    }
    if (!m_readingAll)
        return;
    // An error ends the chain even if rows remain, and readAllEnded then carries false. Without a
    // worker nothing is requested, as the loop in readAll has done the reading.
    if (hasMore() && m_lastError.isEmpty()) {
        if (m_worker)
            requestChunk(kMaxFetch);
        return;
    }
    m_readingAll = false;
    emit readAllEnded(!hasMore() && m_lastError.isEmpty());
}

// What one fetch hands back to the model. The error travels as a value beside the blocks, so the
// rows read before a failure arrive with it.
struct QueryResultModel::Chunk {
    std::vector<std::pair<QByteArray, int>> blocks; // packed rows, row count
    int rows = 0;
    bool atEnd = false;
    std::optional<EDatabaseError> error;
};

// Up to size rows of an open result, read on the thread the query lives on
// and packed in blocks of up to blockRows rows.
QueryResultModel::Chunk QueryResultModel::readChunk(SqlQuery *query, int size, int blockRows, const StopFlag &stop)
{
    Chunk c;
    RowPacker packer;
    std::vector<QVariant> row;
    const auto endBlock = [&] {
        if (packer.rows() == 0)
            return;
        // The count is taken first because the order in which the arguments of emplace_back are
        // evaluated is unspecified.
        const int rows = packer.rows();
        c.rows += rows;
        c.blocks.emplace_back(packer.take(), rows);
    };
    try {
        if (query)
            query->beginFetches();
        // The limit counts finished blocks plus the one being packed: size 500 with blockRows 200
        // gives blocks of 200, 200 and 100. The stop flag is looked at between rows, so a fetchRow
        // already running is not interrupted.
        while (c.rows + packer.rows() < size && !stop->load(std::memory_order_relaxed) && query &&
               query->Active() && query->fetchRow(row)) {
            packer.add(row);
            if (packer.rows() == blockRows)
                endBlock();
        }
        if (query)
            query->endFetches();
    } catch (const EDatabaseError &e) {
        c.error = e;
    }
    // Outside the try, so that a partly filled block is kept after an error too.
    endBlock();
    // An error counts as the end, so no further fetch is tried on this result. A stop does not, so
    // reading can go on later.
    c.atEnd = !query || !query->Active() || query->Eof() || c.error;
    return c;
}

int QueryResultModel::nextFetchSize() const
{
    // Chunks grow with the result: 8,000 rows held suggest 1,000 more, within m_chunkSize and
    // kMaxFetch. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp does not allow.
    return std::clamp(m_store.rowCount() / 8, m_chunkSize, std::max(m_chunkSize, kMaxFetch));
}

void QueryResultModel::appendRows(Chunk &chunk)
{
    // beginInsertRows takes an inclusive last row, so an empty chunk would give a range ending
    // before it starts. With 100 rows held, 50 new ones are announced as 100 to 149.
    if (chunk.rows <= 0)
        return;
    const int first = m_store.rowCount();
    beginInsertRows(QModelIndex(), first, first + chunk.rows - 1);
    for (auto &[block, rows] : chunk.blocks)
        m_store.append(std::move(block), rows);
    endInsertRows();
}

void QueryResultModel::requestChunk(int size)
{
    if (!canFetchMore(QModelIndex()))
        return;
    // Set when posting, not when the work runs, so a second request made meanwhile is refused by
    // canFetchMore.
    m_fetching = true;
    QPointer<SqlQuery> query = m_query;
    const int blockRows = m_chunkSize;
    m_worker->post(
        this, [query, size, blockRows, stop = m_stop] { return readChunk(query, size, blockRows, stop); },
        [this](Chunk c) {
            // Set before the rows are inserted, because views may ask canFetchMore from within the
            // insert signals.
            if (c.atEnd)
                m_atEnd = true;
            // Rows read after a cancel, or past rows lost, are not shown.
            if (!m_cancelled && !m_unreadRows)
                appendRows(c);
            m_fetching = false;
            // Reports the rows read, even when a cancel kept them from being shown. m_fetching is
            // already false, so continueReadAll can request the next chunk.
            emit chunkFetched(c.rows);
            if (c.error) {
                m_lastError = c.error->message();
                emit fetchFailed(m_lastError);
            }
            continueReadAll();
        },
        [this](std::exception_ptr) {
            // Cancelled before it ran: nothing more comes.
            m_fetching = false;
            emit chunkFetched(0);
            // Again | and not ||, so that both flags are cleared.
            if (std::exchange(m_readingAll, false) | std::exchange(m_stopPending, false))
                emit readAllEnded(false);
        });
}

void QueryResultModel::fetchChunk(int size)
{
    // Views and testers may ask for more from inside the insert signals.
    if (m_fetching || !canFetchMore(QModelIndex()))
        return;
    m_fetching = true;
    Chunk c = readChunk(m_query, size, m_chunkSize, m_stop);
    if (c.atEnd)
        m_atEnd = true;
    appendRows(c);
    // Cleared before the throw below; left set, it would block later fetches.
    m_fetching = false;
    if (c.error) {
        // The rows read before the failure stay shown.
        m_lastError = c.error->message();
        throw *c.error;
    }
}

} // namespace quillet::db
