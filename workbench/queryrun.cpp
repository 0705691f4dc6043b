/*
 * Runs the developer's SQL and gathers what came of it, plans and exports queries, and shows a
 * result through a proxy model that holds edits until they are applied. The free functions work in
 * the query connection's transaction; the two that only prepare a text roll back a transaction
 * that was not open when they began. In the model, source rows come first and inserted rows follow
 * them, so row arithmetic rests on sourceRows(). data() asks for a held value before the source's,
 * changes() turns what is held into row changes, and markFailed() shows an error on its row. A
 * reset of the source drops everything held.
 */
#include "queryrun.h"

#include "dialogs.h"
#include "exceptions.h"
#include "querycsv.h"
#include "columndecoder.h"
#include "querymodel.h"
#include "statement.h"
#include "meta.h"

#include <QBrush>
#include <QFont>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QColor>

#include <algorithm>
#include <cstdio>

namespace quillet::workbench {

// Two lines for a query connection that is not open: the short status first, then the cause.
QStringList QueryUnavailableLines()
{
    return {QStringLiteral("Erro: Consulta não disponível"),
            QStringLiteral("Erro: Conexão de consulta não estabelecida.")};
}

// Sets the text, runs it once and returns outcome, field names, edit target and statistics
// together. Only a result set gets field names and an edit target; for another statement both keep
// their defaults. An error raised by Run() passes to the caller.
QueryRunResult RunQueryOnce(db::SqlQuery &query, const QStringList &lines)
{
    query.setSQL(lines);
    // Taking the counters costs a round trip before and after: always on.
    query.setCollectStatistics(true);
    QueryRunResult result;
    // The cast assigns only the inherited part of result, so the members QueryRunResult adds keep
    // their defaults until they are filled below.
    static_cast<db::QueryOutcome &>(result) = query.Run();
    if (result.resultSet) {
        result.fieldNames = query.FieldNames();
        std::vector<db::ColumnInfo> columns;
        for (int i = 0; i < query.FieldCount(); ++i)
            columns.push_back(query.field(i));
        // The catalogue reads that find the table and its key are the
        // program's work, not the query's: the counters are read before them.
        query.settleStatistics();
        try {
            // The lookup shares the query's own connection and transaction. Only an EDatabaseError
            // is absorbed here, its message kept as the reason editing is refused; other
            // exceptions leave the function.
            result.edit = db::findEditTarget(query.SQLConnection()->database(), query.SQLConnection()->transaction(),
                                             columns);
        } catch (const db::EDatabaseError &e) {
            // The result shows anyway, read-only.
            result.edit = db::EditTarget();
            result.edit.reason = e.message();
        }
    }
    result.statistics = query.statistics();
    return result;
}

// Plans sql on the query connection and leaves the transaction as it was found: one already open
// stays open, since an open result may depend on it, and one started for the plan is rolled back
// on success and on failure alike.
db::StatementPlan PlanQuery(db::QueryConnection &connection, const QString &sql, bool countRows)
{
    db::DatabaseTransaction &tr = connection.transaction();
    const bool inUse = tr.InTransaction();
    const auto end = [&] {
        if (!inUse && tr.InTransaction())
            tr.RollBack(); // nothing ran in it
    };
    try {
        db::StatementPlan plan = db::planStatement(connection.database(), tr, sql, countRows, connection.settings().dialect);
        end();
        return plan;
    } catch (...) {
        // A rollback that fails too must not hide the first error. Its exception ends with the
        // inner handler, so the throw after it passes on the one that planStatement raised.
        try {
            end();
        } catch (const db::EDatabaseError &) {
        }
        throw;
    }
}

QStringList StatisticsHeaders()
{
    return {QStringLiteral("Tabela"),     QStringLiteral("Leituras indexadas"), QStringLiteral("Leituras não indexadas"),
            QStringLiteral("Inserções"),  QStringLiteral("Atualizações"),       QStringLiteral("Exclusões"),
            QStringLiteral("Backouts"),   QStringLiteral("Purges"),             QStringLiteral("Expunges")};
}

// Four lines of text: time, rows, pages and memory, with numbers in the display locale. Times
// arrive in microseconds and show as milliseconds with one decimal, so 1500 becomes 1.5 ms,
// written with the locale's decimal sign.
QString StatisticsSummary(const db::RunStatistics &s)
{
    const QLocale locale = ui::displayLocale();
    const auto ms = [&locale](qint64 us) { return locale.toString(double(us) / 1000.0, 'f', 1) + QStringLiteral(" ms"); };
    QStringList lines;
    // A negative firstRowUs means no first row was timed, and a dash stands in for it; zero is a
    // real time and shows as 0.0 ms.
    lines << QStringLiteral("Tempo: %1 até a primeira linha, %2 até o fim")
                 .arg(s.firstRowUs < 0 ? QStringLiteral("–") : ms(s.firstRowUs), ms(s.elapsedUs));
    lines << QStringLiteral("Linhas lidas: %1").arg(locale.toString(s.rowsFetched));
    lines << QStringLiteral("Páginas: %1 lidas, %2 gravadas, %3 buscas, %4 marcadas")
                 .arg(locale.toString(s.reads), locale.toString(s.writes), locale.toString(s.fetches),
                      locale.toString(s.marks));
    lines << QStringLiteral("Memória: %1 atual, %2 no pico")
                 .arg(locale.formattedDataSize(s.currentMemory), locale.formattedDataSize(s.maxMemory));
    return lines.join(u'\n');
}

QString QueryExecutedStatus(const QueryRunResult &result)
{
    // rowCount only decides whether a count is mentioned; the number shown comes from
    // rowsAffected.
    if (!result.rowCount)
        return QStringLiteral("Executado.");
    return QStringLiteral("Executado. %1 linha(s) afetada(s).").arg(ui::displayLocale().toString(result.rowsAffected));
}

// Executes sql again on a statement of its own and writes every row that yields, independent of
// how far the grid has read. The output goes to fileName plus ".part" and takes the final name at
// the end. Returns the number of rows the writer reports; a file that cannot be created or
// finished raises EInOutError.
qint64 ExportQuery(db::QueryConnection &connection, const QString &sql, const QString &fileName,
                   db::ExportFormat format, const QString &table)
{
    const QString partial = fileName + QStringLiteral(".part");
    std::FILE *out = std::fopen(QFile::encodeName(partial).constData(), "wb");
    if (!out)
        throw EInOutError(QStringLiteral("Não consegui criar o arquivo ") + fileName);
    qint64 rows = 0;
    try {
        // Statement and writer live inside the try block, so both are destroyed before the file is
        // closed, whether the export ends normally or by an exception. The writer holds out and
        // must not outlive it.
        db::SqlStatement statement(connection.database(), connection.transaction());
        statement.prepare(sql);
        statement.execute();
        const auto writer = db::makeResultWriter(format, out, statement, table);
        rows = writer->writeResult(statement);
        writer->flush();
    } catch (...) {
        // The file is closed before it is removed, because Windows does not delete a file that is
        // still open this way.
        std::fclose(out);
        QFile::remove(partial);
        throw;
    }
    // Buffered bytes may reach the disk only in fclose, so a full disk can show up here for the
    // first time; its result counts as much as that of the writes.
    const bool closed = std::fclose(out) == 0;
    // The old file is replaced only by a complete one.
    QFile::remove(fileName);
    if (!closed || !QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        throw EInOutError(QStringLiteral("Não consegui gravar o arquivo ") + fileName);
    }
    return rows;
}

// Names the table for INSERT statements by preparing sql without executing it. The name comes back
// already quoted as an identifier. Any EDatabaseError, including a text that does not prepare,
// gives an empty string instead of an exception.
QString DefaultExportTable(db::QueryConnection &connection, const QString &sql)
{
    db::DatabaseTransaction &tr = connection.transaction();
    const bool inUse = tr.InTransaction();
    QString table;
    try {
        // The statement's scope ends with the try block, so it is gone before the transaction it
        // was prepared in is rolled back.
        db::SqlStatement statement(connection.database(), tr);
        statement.prepare(sql);
        table = db::quoteIdentifier(db::defaultInsertTable(statement));
    } catch (const db::EDatabaseError &) {
        // none or several: the user names it
    }
    if (!inUse && tr.InTransaction())
        tr.RollBack(); // nothing ran in it
    return table;
}

// Settings of the view that do not depend on a result, so they need applying only once per grid.
void SetUpResultGrid(QTableView &grid)
{
    // Only the cells of an editable result take an edit (the model's flags);
    // typing in one starts it with what was typed.
    grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    // The keyboard moves through the cells (arrows, Page Up/Down, Ctrl+Home/End)
    // and selects ranges of them to copy.
    grid.setFocusPolicy(Qt::StrongFocus);
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without wrapping, each row keeps one line of text and the fixed height below fits: a font 15
    // pixels high gives rows of 21.
    grid.setWordWrap(false);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
}

// Text of a value in the display locale. With pending true it is made from value itself, as the
// source would still give the text of what was read; with false, plain text comes from the source.
// The caller handles NULL, since an invalid value has no text of its own here.
QVariant QueryGridModel::shownText(const QModelIndex &index, const QVariant &value, bool pending) const
{
    static const QLocale locale = ui::displayLocale();
    // Seconds' fractions only where there are any.
    const auto timeText = [](const QTime &t) {
        // Milliseconds are padded to three digits: 10:05:07 and 250 ms becomes 10:05:07,250 with a
        // decimal comma, while 0 ms leaves 10:05:07.
        QString text = locale.toString(t, QStringLiteral("HH:mm:ss"));
        if (t.msec() != 0)
            text += locale.decimalPoint() + locale.toString(t, QStringLiteral("zzz"));
        return text;
    };
    const auto plain = [&] {
        return pending ? QVariant(db::QueryResultModel::displayText(value)) : QIdentityProxyModel::data(index, Qt::DisplayRole);
    };
    switch (value.typeId()) {
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return locale.toString(t.date(), QLocale::ShortFormat) + u' ' + timeText(t.time());
    }
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::Float:
    case QMetaType::Double:
        break;
    case QMetaType::QString:
        // Exact decimals travel as strings, so a string may be a number. For a held value the
        // column's type decides: neither character type nor blob means a number. For a value read,
        // the source says so by role. Real text must return here, or a dot in it would be
        // replaced: "a.b" would show as "a,b".
        if (pending ? m_target.types.value(index.column()) != SQL_TEXT && m_target.types.value(index.column()) != SQL_VARYING &&
                          !m_target.isBlob(index.column())
                    : QIdentityProxyModel::data(index, db::QueryResultModel::ExactDecimalRole).toBool())
            break;
        return plain();
    default:
        return plain();
    }
    // The decimal point only: the digits stay those that read back exactly.
    return plain().toString().replace(u'.', locale.decimalPoint());
}

// Swaps the source and ties held changes to its resets.
void QueryGridModel::setSourceModel(QAbstractItemModel *source)
{
    // Must come before the base call: afterwards sourceModel() is already the new source, and the
    // old one would stay connected.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QIdentityProxyModel::setSourceModel(source);
    if (!source)
        return;
    // A new result (or none): what was held belonged to the old one. The
    // proxy's own reset is under way here, so rows can go without signals.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const bool had = hasChanges() || !m_errors.isEmpty();
        m_edited.clear();
        m_inserted.clear();
        m_errors.clear();
        // Queued, so that listeners run once the reset is over and do not question a model halfway
        // through it. With nothing held, nothing is announced.
        if (had)
            QMetaObject::invokeMethod(this, &QueryGridModel::changesChanged, Qt::QueuedConnection);
    });
}

// The first row number of the inserted rows; 0 without a source.
int QueryGridModel::sourceRows() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

// Counts source rows plus new ones: 100 read and 2 inserted give 102, the new ones being rows 100
// and 101. A valid parent has no rows, as the table is flat.
int QueryGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sourceRows() + int(m_inserted.size());
}

// Source rows take their index from the base class. Inserted rows have no source counterpart, so
// theirs is created here and carries only row and column.
QModelIndex QueryGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || column >= columnCount())
        return QModelIndex();
    if (row < sourceRows())
        return QIdentityProxyModel::index(row, column, parent);
    return row < rowCount() ? createIndex(row, column) : QModelIndex();
}

QModelIndex QueryGridModel::parent(const QModelIndex &) const { return QModelIndex(); }

QModelIndex QueryGridModel::sibling(int row, int column, const QModelIndex &) const { return index(row, column); }

// An inserted row maps to an invalid index; without this check the base class would build a source
// index past the source's last row.
QModelIndex QueryGridModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= sourceRows())
        return QModelIndex();
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Inserted rows show an asterisk instead of a number, and the source is not asked about a
    // section it lacks.
    if (orientation == Qt::Vertical && section >= sourceRows()) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("*");
        return QVariant();
    }
    // A deleted row keeps its place and number behind a minus sign: section 4 reads "−5".
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && isDeletedRow(section))
        return QStringLiteral("\u2212%1").arg(section + 1);
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// Two kinds of nothing are told apart: a null pointer means no value is held for the cell, while a
// pointer to an invalid QVariant means the cell was set to NULL. The pointer leads into the
// model's own maps, so use it before anything held changes.
const QVariant *QueryGridModel::pendingValue(int row, int column) const
{
    if (row >= sourceRows()) {
        const size_t at = size_t(row - sourceRows());
        if (at >= m_inserted.size())
            return nullptr;
        const auto it = m_inserted[at].find(column);
        return it == m_inserted[at].end() ? nullptr : &it->second;
    }
    const auto row_ = m_edited.find(row);
    if (row_ == m_edited.end())
        return nullptr;
    const auto it = row_->second.values.find(column);
    return it == row_->second.values.end() ? nullptr : &it->second;
}

bool QueryGridModel::isDeletedRow(int row) const
{
    const auto it = m_edited.find(row);
    return it != m_edited.end() && it->second.deleted;
}

// True only for an edited cell of a row that was read; cells of inserted rows do not count, having
// no earlier value to differ from.
bool QueryGridModel::isChanged(const QModelIndex &index) const
{
    return index.isValid() && index.row() < sourceRows() && pendingValue(index.row(), index.column());
}

// Sentence for tooltip and screen readers: the row's or cell's state, then the row's error if
// there is one. An untouched cell in a row without error gives an empty text. Deletion wins over
// an edit, so the old value is not shown for a deleted row.
QString QueryGridModel::markText(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    QStringList parts;
    if (isInsertedRow(index.row()))
        parts << QStringLiteral("Linha nova, ainda não aplicada");
    else if (isDeletedRow(index.row()))
        parts << QStringLiteral("Linha excluída, ainda não aplicada");
    else if (isChanged(index)) {
        // The base class is asked directly, because this model's data() would return the held
        // value rather than the one read.
        const QVariant was = QIdentityProxyModel::data(index, Qt::EditRole);
        parts << QStringLiteral("Alterado, ainda não aplicado; era: ") +
                     (was.isValid() ? shownText(index, was, true).toString() : nullText());
    }
    if (const QString error = m_errors.value(index.row()); !error.isEmpty())
        parts << QStringLiteral("Erro: ") + error;
    return parts.join(QStringLiteral(". "));
}

QVariant QueryGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const QVariant *pending = pendingValue(row, index.column());
    const bool inserted = isInsertedRow(row);
    // The order of the tests is the order of importance: a failed row is marked as failed even
    // when it is also new, deleted or edited, and a deletion hides the mark of an edited cell.
    switch (role) {
    case Qt::BackgroundRole:
        if (m_errors.contains(row))
            return QBrush(QColor(0xF2, 0x8B, 0x82));
        if (inserted)
            return QBrush(QColor(0xC8, 0xE6, 0xC9));
        if (isDeletedRow(row))
            return QBrush(QColor(0xF8, 0xD0, 0xCC));
        if (pending)
            return QBrush(QColor(0xFF, 0xE8, 0x9C));
        break;
    case Qt::ForegroundRole:
        // Dark text on the light marks, whatever the style's palette;
        // NULLs stay grey.
        if (m_errors.contains(row) || inserted || isDeletedRow(row) || pending) {
            // A held value decides alone whether the cell is NULL. Without one, an inserted row's
            // cell is NULL by definition, and only then is the source asked.
            const bool null = pending ? !pending->isValid() : inserted || !QIdentityProxyModel::data(index, Qt::EditRole).isValid();
            return QBrush(null ? QColor(0x70, 0x70, 0x70) : QColor(0x1A, 0x1A, 0x1A));
        }
        break;
    case Qt::FontRole:
        if (isDeletedRow(row)) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        break;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (const QString text = markText(index); !text.isEmpty())
            return text;
        break;
    case LargeValueRole:
        return m_target.isLarge(index.column());
    default:
        break;
    }
    // From here a held value stands in for the source's. A cell of an inserted row that nobody
    // filled counts as NULL, and other roles of such a row return nothing, since there is no
    // source row; an edited cell still takes them, such as alignment, from the source.
    if (pending || inserted) {
        const QVariant value = pending ? *pending : QVariant();
        switch (role) {
        case Qt::EditRole:
            return value;
        case Qt::DisplayRole:
            return value.isValid() ? shownText(index, value, true) : QVariant(nullText());
        case Qt::ForegroundRole:
            return value.isValid() ? QVariant() : QVariant(QBrush(QColor(0x80, 0x80, 0x80)));
        case Qt::TextAlignmentRole:
            return inserted ? QVariant() : QIdentityProxyModel::data(index, role);
        default:
            return inserted ? QVariant() : QIdentityProxyModel::data(index, role);
        }
    }
    if (role == Qt::DisplayRole || role == Qt::ForegroundRole) {
        const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
        if (!value.isValid()) {
            // A row that could not be read back has no value: an empty cell.
            if (QIdentityProxyModel::data(index, db::QueryResultModel::UnreadRole).toBool())
                return QVariant();
            if (role == Qt::DisplayRole)
                return nullText();
            return QBrush(QColor(0x80, 0x80, 0x80));
        }
        if (role == Qt::DisplayRole)
            return shownText(index, value, false);
    }
    return QIdentityProxyModel::data(index, role);
}

// Editability comes from the edit target alone: the source's own flag is cleared first, then set
// again for an editable column of a row not marked as deleted. Inserted rows get their basic flags
// here.
Qt::ItemFlags QueryGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = index.row() < sourceRows() ? QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable
                                                 : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A result that cannot be edited stays read-only.
    if (m_target.isEditable(index.column()) && !isDeletedRow(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Changes held refer to columns of the former target, so they are discarded before it is replaced.
// The whole grid is then announced as changed, as flags and the large value role depend on the
// target.
void QueryGridModel::setEditTarget(const db::EditTarget &target)
{
    discardChanges();
    m_target = target;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Common end of a change to one row. The error mark goes, because it spoke of the row as it was
// before; the header is announced too, since a deletion changes its text.
void QueryGridModel::rowChanged(int row)
{
    m_errors.remove(row);
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    emit changesChanged();
}

// Holds an edit in memory; nothing is sent to the database. An invalid value means NULL. Returns
// false for another role or a cell that flags() does not call editable.
bool QueryGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    const int column = index.column();
    if (isInsertedRow(row)) {
        // Columns never set stay absent from the map, so changes() leaves them out of the insert;
        // a column set to NULL is present and is passed on.
        m_inserted[size_t(row - sourceRows())][column] = value;
    } else {
        const QVariant original = QIdentityProxyModel::data(index, Qt::EditRole);
        // This creates an entry even when the value turns out unchanged, hence the erase below: an
        // entry left empty would make the row seem changed. A deleted row's entry must stay, as it
        // carries the mark.
        EditedRow &edited = m_edited[row];
        // Back to what was read: no change.
        if (value.isValid() == original.isValid() && (!value.isValid() || value == original)) {
            edited.values.erase(column);
            if (edited.values.empty() && !edited.deleted)
                m_edited.erase(row);
        } else {
            edited.values[column] = value;
        }
    }
    rowChanged(row);
    return true;
}

// Each inserted row and each deleted row counts once, each edited cell once. Two cells edited in
// one row, a deleted row with three edits and one new row give 2 + 1 + 1 = 4.
int QueryGridModel::changeCount() const
{
    int n = int(m_inserted.size());
    for (const auto &[row, edited] : m_edited)
        n += edited.deleted ? 1 : int(edited.values.size());
    return n;
}

// Adds an empty row at the end and returns its number, or -1 when the result cannot be edited.
int QueryGridModel::appendRow()
{
    if (!m_target.editable())
        return -1;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_inserted.emplace_back();
    endInsertRows();
    emit changesChanged();
    return row;
}

// Takes row numbers in any order, duplicates and out of range ones included. An inserted row
// vanishes at once, as the database never had it; a row that was read is only marked, and its
// edits stay held beside the mark. Returns whether any number was valid.
bool QueryGridModel::deleteRows(QList<int> rows)
{
    if (!m_target.editable())
        return false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool any = false;
    // New rows go from the last, so the rows before keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= rowCount())
            continue;
        any = true;
        if (isInsertedRow(row)) {
            beginRemoveRows(QModelIndex(), row, row);
            m_inserted.erase(m_inserted.begin() + (row - sourceRows()));
            // Errors are kept by row number, so those below the removed row move up by one: with
            // row 11 removed, an error on row 12 moves to 11 and one on row 10 stays.
            QMap<int, QString> errors;
            for (auto e = m_errors.cbegin(); e != m_errors.cend(); ++e)
                if (e.key() != row)
                    errors.insert(e.key() > row ? e.key() - 1 : e.key(), e.value());
            m_errors = errors;
            endRemoveRows();
            emit changesChanged();
        } else {
            m_edited[row].deleted = true;
            rowChanged(row);
        }
    }
    return any;
}

// Drops new rows, edits, deletions and error marks. changesChanged is emitted even when nothing
// was held.
void QueryGridModel::discardChanges()
{
    if (!m_inserted.empty()) {
        // Inserted rows form one block at the end. The range must be announced before the clear,
        // as rowCount() counts them.
        beginRemoveRows(QModelIndex(), sourceRows(), rowCount() - 1);
        m_inserted.clear();
        endRemoveRows();
    }
    const bool had = !m_edited.empty() || !m_errors.isEmpty();
    m_edited.clear();
    m_errors.clear();
    if (had && rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    emit changesChanged();
}

// For a row that was read, the values as read, bypassing held edits; for an inserted row, the held
// ones, with NULL where none was set.
std::vector<QVariant> QueryGridModel::rowValues(int row) const
{
    std::vector<QVariant> values;
    for (int c = 0; c < columnCount(); ++c)
        values.push_back(row < sourceRows() ? QIdentityProxyModel::data(index(row, c), Qt::EditRole)
                                            : data(index(row, c), Qt::EditRole));
    return values;
}

// Lists deletions, then updates, then inserts, so that applying them in order frees a deleted
// row's key before another row takes it. rows, if given, receives the model row of each change at
// the same position, which leads from a failed change back to its row for markFailed().
std::vector<db::RowChange> QueryGridModel::changes(QList<int> *rows) const
{
    std::vector<db::RowChange> out;
    QList<int> at;
    const auto fill = [](db::RowChange &change, const std::map<int, QVariant> &values) {
        for (const auto &[column, value] : values) {
            change.columns << column;
            change.values.push_back(value);
        }
    };
    for (const bool deletions : {true, false}) {
        for (const auto &[row, edited] : m_edited) {
            // A row marked as deleted appears once, as a deletion, and its held edits are ignored.
            if (edited.deleted != deletions || (!deletions && edited.values.empty()))
                continue;
            db::RowChange change;
            change.kind = deletions ? db::RowChange::Delete : db::RowChange::Update;
            // An update carries the full row as read beside the new values, so the row can still
            // be found when the edit touches its key.
            change.original = rowValues(row);
            if (!deletions)
                fill(change, edited.values);
            out.push_back(std::move(change));
            at << row;
        }
    }
    for (size_t i = 0; i < m_inserted.size(); ++i) {
        db::RowChange change;
        change.kind = db::RowChange::Insert;
        fill(change, m_inserted[i]);
        out.push_back(std::move(change));
        at << sourceRows() + int(i);
    }
    if (rows)
        *rows = at;
    return out;
}

// Marks a row with the error of its change; the change itself stays held. The mark lasts until the
// row changes again, the changes are discarded or the source is reset. A row number out of range
// is ignored.
void QueryGridModel::markFailed(int row, const QString &message)
{
    if (row < 0 || row >= rowCount())
        return;
    m_errors.insert(row, message);
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace quillet::workbench
