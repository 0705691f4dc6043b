#include "querymodel.h"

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
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    if (m_query) {
        connect(m_query, &SqlQuery::opened, this, &QueryResultModel::queryOpened);
        connect(m_query, &SqlQuery::aboutToClose, this, &QueryResultModel::queryClosing);
        connect(m_query, &QObject::destroyed, this, [this] {
            m_atEnd = true;
            if (!m_cancelled)
                reload();
        });
    }
    reload();
}

void QueryResultModel::reload()
{
    beginResetModel();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_rows = 0;
    m_headers.clear();
    m_columns = 0;
    m_cancelled = false;
    m_lastError.clear();
    m_atEnd = true;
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
    if (m_enabled && m_rows == 0 && canFetchMore(QModelIndex()))
        fetchChunk();
}

void QueryResultModel::queryOpened()
{
    reload();
    if (m_enabled)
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
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_rows = 0;
    m_headers.clear();
    m_columns = 0;
    m_atEnd = true;
    endResetModel();
}

void QueryResultModel::cancel()
{
    m_cancelled = true;
    m_atEnd = true;
    if (m_query && m_query->Active())
        m_query->Close();
}

int QueryResultModel::rowCount(const QModelIndex &parent) const
{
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
    const QVariant &cell = m_cells[size_t(index.row()) * size_t(m_columns) + size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(cell);
    case Qt::EditRole:
        return cell;
    case Qt::TextAlignmentRole:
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
    return !parent.isValid() && !m_fetching && m_enabled && !m_atEnd && !m_cancelled && m_query &&
           m_query->Active();
}

void QueryResultModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    try {
        fetchChunk();
    } catch (const quillet::Exception &e) {
        // Views call this from painting and scrolling, where nothing may throw.
        emit fetchFailed(e.message());
    }
}

void QueryResultModel::fetchChunk()
{
    // Views and testers may ask for more from inside the insert signals.
    if (m_fetching || !canFetchMore(QModelIndex()))
        return;
    m_fetching = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_fetching};
    std::vector<QVariant> chunk;
    chunk.reserve(size_t(m_chunkSize) * size_t(m_columns));
    std::vector<QVariant> row;
    int got = 0;
    std::optional<EDatabaseError> error;
    try {
        while (got < m_chunkSize && m_query->fetchRow(row)) {
            for (QVariant &v : row)
                chunk.push_back(std::move(v));
            ++got;
        }
    } catch (const EDatabaseError &e) {
        error = e;
    }
    if (!m_query || m_query->Eof() || error)
        m_atEnd = true;
    if (got > 0) {
        beginInsertRows(QModelIndex(), m_rows, m_rows + got - 1);
        m_cells.insert(m_cells.end(), std::make_move_iterator(chunk.begin()),
                       std::make_move_iterator(chunk.end()));
        m_rows += got;
        endInsertRows();
    }
    if (error) {
        // The rows read before the failure stay shown.
        m_lastError = error->message();
        throw *error;
    }
}

} // namespace quillet::db
