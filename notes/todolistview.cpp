/*
 * Shows the to-do model as a tree that looks flat, with notes bands as child rows, and edits cells
 * in place through a delegate. The delegate loads editors from the edit role and writes back with
 * setData, leaving the model to turn texts into stored values. The band height lives in the view,
 * and the delegate asks for it when a band is measured. Spans and expansion are view state, so
 * model signals lead to spanPreviewRows to set them again.
 */
#include "todolistview.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace quillet::notes {

namespace {

// Editors of the list's cells: lists of texts for priority and status, a
// percent box, several lines for the notes; the preview band's height.
class TodoDelegate : public QStyledItemDelegate {
public:
    TodoDelegate(TodoListView *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        switch (index.column()) {
        case TodoListModel::colPriority:
        case TodoListModel::colStatus: {
            auto *box = new QComboBox(parent);
            // Editor and model exchange the text, not the index. A box that isn't editable ignores
            // a text it doesn't hold and stays on its first entry, so the edit role must use these
            // same wordings.
            box->addItems(index.column() == TodoListModel::colPriority ? priorityTexts() : statusTexts());
            return box;
        }
        case TodoListModel::colCompletion: {
            auto *spin = new QSpinBox(parent);
            spin->setRange(0, 100);
            // Display only: 50 shows as 50%, yet the base delegate still passes the plain number
            // 50.
            spin->setSuffix(QStringLiteral("%"));
            return spin;
        }
        case TodoListModel::colNotes:
            return new QPlainTextEdit(parent);
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
            text->setPlainText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, text->toPlainText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        // Notes need several lines: a 20-pixel row gets an 80-pixel editor that overlaps the rows
        // below, while a 120-pixel row keeps its 120.
        QRect r = option.rect;
        if (qobject_cast<QPlainTextEdit *>(editor))
            r.setHeight(std::max(r.height(), 80));
        editor->setGeometry(r);
        Q_UNUSED(index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (TodoListModel::isPreview(index))
            size.setHeight(m_view->previewHeight());
        return size;
    }

private:
    TodoListView *m_view;
};

} // namespace

TodoListView::TodoListView(QWidget *parent) : QTreeView(parent), m_model(new TodoListModel(this))
{
    setModel(m_model);
    setItemDelegate(new TodoDelegate(this));
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(false);
    setColumnWidth(TodoListModel::colHandle, 14);
    setColumnWidth(TodoListModel::colComplete, 26);
    setColumnWidth(TodoListModel::colIcon, 26);
    setColumnWidth(TodoListModel::colTitle, 200);
    setColumnWidth(TodoListModel::colNotes, 160);
    // Connected after setModel so the view's own slots run first; its reset drops expansion and
    // spans, which must be set afterwards.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TodoListView::spanPreviewRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TodoListView::spanPreviewRows);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TodoListView::spanPreviewRows);
}

int TodoListView::selectedItemRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return TodoListModel::itemRow(rows.first());
    // selectedRows lists just the rows selected in full, hence this fallback to the current cell,
    // which counts only while it is selected.
    const QModelIndex current = currentIndex();
    return selectionModel()->isSelected(current) ? TodoListModel::itemRow(current) : -1;
}

void TodoListView::setPreview(bool shown, int height)
{
    // Stored first, so a relayout set off by the model switch already measures with the new
    // height.
    m_previewHeight = height;
    m_model->setPreviewShown(shown);
    // The band height is taken from the delegate, so rows must be measured again.
    doItemsLayout();
}

void TodoListView::spanPreviewRows()
{
    if (!m_model->previewShown())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex item = m_model->index(row, 0);
        // Row 0 under the item is its band; unspanned, it would be confined to the first column,
        // 14 pixels wide at the start.
        setFirstColumnSpanned(0, item, true);
        expand(item);
    }
}

void TodoListView::mousePressEvent(QMouseEvent *event)
{
    // Runs first so the selection is already updated when a listClicked slot calls
    // selectedItemRow.
    QTreeView::mousePressEvent(event);
    emit listClicked();
}

} // namespace quillet::notes
