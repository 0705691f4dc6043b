/*
 * Presents the to-do list to Qt views as a table whose rows can each have one child row previewing
 * the notes. The items live in m_items, and an index stores no pointer: its internal id is 0 for
 * an item, or the item's row + 1 for a preview, which is all that index(), parent() and itemRow()
 * need. Edits from a view arrive in setData(), which changes the item, announces it and then lets
 * resort() move finished items to the end if that is switched on.
 */
#include "todolistmodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace quillet::notes {

namespace {

// Internal id of a preview row: its item's row + 1 (0 marks an item row).
quintptr previewId(int row) { return quintptr(row) + 1; }

QPixmap drawIcon(int index)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: { // a coin
        p.setBrush(QColor(0xe0, 0xb0, 0x20));
        p.setPen(QColor(0x90, 0x68, 0x00));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont f;
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("$"));
        break;
    }
    case 1: { // a pin
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
        // The needle comes first so that the head, drawn over it, covers its upper end.
        p.drawLine(QPointF(8, 8), QPointF(8, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd0, 0x30, 0x30));
        p.drawEllipse(QRectF(3.5, 1, 9, 9));
        break;
    }
    default: { // a note sheet
        QPainterPath sheet;
        sheet.moveTo(3, 1);
        sheet.lineTo(10, 1);
        // The slanted edge from (10, 1) to (13, 4) is the cut corner of the sheet.
        sheet.lineTo(13, 4);
        sheet.lineTo(13, 15);
        sheet.lineTo(3, 15);
        sheet.closeSubpath();
        p.setBrush(QColor(0xff, 0xf6, 0xb0));
        p.setPen(QColor(0x80, 0x70, 0x20));
        p.drawPath(sheet);
        for (int y = 6; y <= 12; y += 3)
            p.drawLine(5, y, 11, y);
        break;
    }
    }
    return pm;
}

} // namespace

QStringList priorityTexts()
{
    return {QStringLiteral("Muito baixa"), QStringLiteral("Baixa"), QStringLiteral("Normal"), QStringLiteral("Alta"),
            QStringLiteral("Muito alta")};
}

QStringList statusTexts()
{
    return {QStringLiteral("Não iniciado"), QStringLiteral("Completado"), QStringLiteral("Em progresso"),
            QStringLiteral("Postergado")};
}

QString priorityText(std::uint8_t priority)
{
    const QStringList texts = priorityTexts();
    // A byte without a text is shown as its number, 7 as "7", so an unknown value from a file
    // stays visible.
    return priority < texts.size() ? texts.at(priority) : QString::number(priority);
}

QString statusText(std::uint8_t status)
{
    const QStringList texts = statusTexts();
    return status < texts.size() ? texts.at(status) : QString::number(status);
}

QString dateText(double days)
{
    const QDateTime when = fromDayCount(days);
    // fromDayCount() gives an invalid date for 0, which shows as "None".
    return when.isValid() ? when.date().toString(QStringLiteral("d/MM/yyyy")) : QStringLiteral("None");
}

QIcon todoIcon(int index)
{
    // Drawn once, on the first call, and not at program start: a QPixmap needs the QGuiApplication
    // to exist.
    static const QIcon icons[] = {QIcon(drawIcon(0)), QIcon(drawIcon(1)), QIcon(drawIcon(2))};
    return index >= 0 && index < 3 ? icons[index] : QIcon();
}

TodoListModel::TodoListModel(QObject *parent) : QAbstractItemModel(parent) {}

void TodoListModel::setItems(const QList<TodoItem> &items)
{
    beginResetModel();
    m_items = items;
    // A new list starts in the order given; sorting stays off until setSortOnComplete() is called
    // again.
    m_sortOnComplete = false;
    endResetModel();
}

void TodoListModel::insertItem(int row, const TodoItem &item)
{
    // Rows out of range move to the nearest end: row 10 in a list of 3 appends at 3. With sorting
    // on, resort() may then move the item, so `row` need not be its final place.
    row = std::clamp(row, 0, int(m_items.size()));
    beginInsertRows({}, row, row);
    m_items.insert(row, item);
    endInsertRows();
    resort();
}

void TodoListModel::removeItem(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

void TodoListModel::clear()
{
    // Unlike setItems(), this leaves the sort setting as it was.
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void TodoListModel::replaceItem(int row, const TodoItem &item)
{
    if (row < 0 || row >= m_items.size())
        return;
    // Changes the item without emitting itemEdited, which is kept for edits through setData().
    m_items[row] = item;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TodoListModel::setSortOnComplete(bool on)
{
    // Switching off keeps the present order; the one before sorting is not remembered.
    m_sortOnComplete = on;
    resort();
}

void TodoListModel::setPreviewShown(bool on)
{
    // A reset makes views drop their selection and expanded rows, so it is avoided when nothing
    // changes.
    if (on == m_preview)
        return;
    beginResetModel();
    m_preview = on;
    endResetModel();
}

void TodoListModel::resort()
{
    if (!m_sortOnComplete)
        return;
    // Tested first so that views are not told of a layout change when the order is already right.
    const bool sorted = std::is_sorted(m_items.cbegin(), m_items.cend(),
                                       [](const TodoItem &a, const TodoItem &b) { return !a.complete && b.complete; });
    if (sorted)
        return;
    emit layoutAboutToBeChanged();
    // Reorders m_items itself, open items before finished ones. Being stable, it keeps the order
    // within both groups: done A, open B, done C, open D becomes B, D, A, C.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TodoItem &a, const TodoItem &b) { return !a.complete && b.complete; });
    emit layoutChanged();
}

int TodoListModel::itemRow(const QModelIndex &index)
{
    if (!index.isValid())
        return -1;
    // Maps both kinds of index to the item: an item index at row 4 gives 4, and so does its
    // preview with id 5.
    return index.internalId() == 0 ? index.row() : int(index.internalId() - 1);
}

bool TodoListModel::isPreview(const QModelIndex &index) { return index.isValid() && index.internalId() != 0; }

QModelIndex TodoListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_items.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // A preview has row 0 under its item and no children of its own. The item's row has to go into
    // the id, as the index itself keeps nothing else about its parent.
    if (m_preview && !isPreview(parent) && row == 0 && parent.row() < m_items.size())
        return createIndex(0, column, previewId(parent.row()));
    return {};
}

QModelIndex TodoListModel::parent(const QModelIndex &child) const
{
    if (!isPreview(child))
        return {};
    // The parent is given in column 0, the one column for which rowCount() reports a child.
    return createIndex(itemRow(child), 0, quintptr(0));
}

int TodoListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_items.size());
    if (m_preview && !isPreview(parent) && parent.column() == 0)
        return 1;
    return 0;
}

int TodoListModel::columnCount(const QModelIndex &) const { return ColumnCount; }

QVariant TodoListModel::data(const QModelIndex &index, int role) const
{
    const int row = itemRow(index);
    if (row < 0 || row >= m_items.size())
        return {};
    const TodoItem &item = m_items.at(row);
    // Handled before the columns, because a preview index has column numbers too and would
    // otherwise show the item's cells again.
    if (isPreview(index)) {
        if (index.column() == 0 && role == Qt::DisplayRole)
            return item.noteLines().join(u'\n');
        if (role == Qt::ForegroundRole)
            return QBrush(Qt::darkGray);
        return {};
    }
    // Finished items are gray and struck through in all columns, so both roles are answered before
    // the switch.
    if (role == Qt::ForegroundRole && item.complete)
        return QBrush(Qt::gray);
    if (role == Qt::FontRole && item.complete) {
        QFont f;
        f.setStrikeOut(true);
        return f;
    }
    switch (index.column()) {
    case colComplete:
        if (role == Qt::CheckStateRole)
            return item.complete ? Qt::Checked : Qt::Unchecked;
        break;
    case colIcon:
        if (role == Qt::DecorationRole)
            return todoIcon(item.imageIndex);
        break;
    case colTitle:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item.title;
        break;
    case colNotes:
        // Shown on one line but edited with line breaks, which setData() splits at again; editing
        // the joined form would lose the lines.
        if (role == Qt::DisplayRole)
            return item.noteLines().join(u' ');
        if (role == Qt::EditRole)
            return item.noteLines().join(u'\n');
        break;
    case colPriority:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return priorityText(item.priority);
        break;
    case colCompletion:
        // Shown as "50%", while editors get the plain number 50 that setData() reads with toInt().
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1%").arg(item.completion);
        if (role == Qt::EditRole)
            return int(item.completion);
        break;
    case colStatus:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return statusText(item.status);
        break;
    case colCreation:
        if (role == Qt::DisplayRole)
            return dateText(item.creationDate);
        break;
    case colCompletionDate:
        if (role == Qt::DisplayRole)
            return dateText(item.completionDate);
        break;
    case colUser:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item.user;
        break;
    case colProject:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return item.project;
        break;
    default:
        break;
    }
    return {};
}

// Keeps the flag, status, percentage and completion date in agreement, so the check box and the
// status column both come through here.
void TodoListModel::setComplete(TodoItem &item, bool complete)
{
    item.complete = complete;
    if (complete) {
        item.status = std::uint8_t(TodoStatus::Completed);
        item.completion = 100;
        item.completionDate = toDayCount(QDateTime::currentDateTime());
    } else {
        // Reopening takes back only what finishing sets: a status of "Postergado" or a percentage
        // of 40 stays, while "Completado" and 100 fall back to "Não iniciado" and 0.
        if (item.status == std::uint8_t(TodoStatus::Completed))
            item.status = std::uint8_t(TodoStatus::NotStarted);
        if (item.completion == 100)
            item.completion = 0;
        item.completionDate = 0;
    }
}

bool TodoListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = itemRow(index);
    if (isPreview(index) || row < 0 || row >= m_items.size())
        return false;
    TodoItem &item = m_items[row];
    // Kept for the comparison below, which makes an edit that changes nothing end without signals.
    const TodoItem before = item;
    switch (index.column()) {
    case colComplete:
        if (role != Qt::CheckStateRole)
            return false;
        setComplete(item, value.value<Qt::CheckState>() == Qt::Checked);
        break;
    case colTitle:
        item.title = value.toString();
        break;
    case colNotes:
        item.setNoteLines(value.toString().split(u'\n'));
        break;
    case colPriority: {
        const qsizetype i = priorityTexts().indexOf(value.toString());
        // A text outside the list is refused and the item stays as it was.
        if (i < 0)
            return false;
        item.priority = std::uint8_t(i);
        break;
    }
    case colCompletion:
        item.completion = std::uint8_t(std::clamp(value.toInt(), 0, 100));
        break;
    case colStatus: {
        const qsizetype i = statusTexts().indexOf(value.toString());
        if (i < 0)
            return false;
        const bool completed = i == qsizetype(TodoStatus::Completed);
        // Must run before the status is set, because setComplete() writes a status too. Going from
        // "Completado" to "Em progresso" first resets status, percentage and date to 0, then
        // stores 2.
        if (completed != item.complete)
            setComplete(item, completed);
        item.status = std::uint8_t(i);
        break;
    }
    case colUser:
        item.user = value.toString();
        break;
    case colProject:
        item.project = value.toString();
        break;
    default:
        return false;
    }
    if (item == before)
        return true;
    // The whole row is announced, since one edit can change several columns: ticking the box also
    // alters status, percentage, date and font.
    emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    // The preview is an index of its own below the item, so the signal for the row does not cover
    // it.
    if (m_preview)
        emit dataChanged(this->index(0, 0, this->index(row, 0)), this->index(0, 0, this->index(row, 0)));
    // Sent before resort(), while `row` still points at the edited item. After sorting, `row` and
    // the reference `item` may belong to another one.
    emit itemEdited(row);
    resort();
    return true;
}

Qt::ItemFlags TodoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Previews can be selected but not edited, in line with setData(), which refuses them.
    if (isPreview(index))
        return f;
    switch (index.column()) {
    case colComplete:
        // Toggled through Qt::CheckStateRole, the one role setData() accepts for this column, so
        // no text editor is offered.
        return f | Qt::ItemIsUserCheckable;
    case colTitle:
    case colNotes:
    case colPriority:
    case colCompletion:
    case colStatus:
    case colUser:
    case colProject:
        return f | Qt::ItemIsEditable;
    default:
        return f;
    }
}

QVariant TodoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Ordered by column number; a column added or moved needs its caption at the same position.
    // The accented captions are why the text is read as UTF-8.
    static const char *const captions[ColumnCount] = {"",      "",       "",       "Tidulo",      "Notas",   "Prioridade",
                                                      "Compl.", "Status", "Criação", "Finalização", "Usuário", "Projeto"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

} // namespace quillet::notes
