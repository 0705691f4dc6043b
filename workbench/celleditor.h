#pragma once
// The editors of an editable result's cells, by the column's type: numbers
// in a line that takes only digits, dates, times and timestamps in their
// own editors, booleans in a list, texts cut at the column's length. An
// empty number is NULL; an empty text stays an empty text.

#include <QStyledItemDelegate>

namespace quillet::workbench {

class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace quillet::workbench
