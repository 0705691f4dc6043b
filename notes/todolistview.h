#pragma once
// The to-do list control (TodoList1): one row per item with the completion
// check box, the icon and the item's texts, edited in place, and an optional
// band under each row showing the item's notes.

#include "todolistmodel.h"

#include <QTreeView>

namespace quillet::notes {

class TodoListView : public QTreeView {
    Q_OBJECT
public:
    explicit TodoListView(QWidget *parent = nullptr);

    TodoListModel *todoModel() const { return m_model; }
    // The item row selected, or -1.
    int selectedItemRow() const;

    // Shows each item's notes in a band of the given height under its row.
    void setPreview(bool shown, int height);
    int previewHeight() const { return m_previewHeight; }

signals:
    // A mouse click anywhere in the list.
    void listClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void spanPreviewRows();

    TodoListModel *m_model;
    int m_previewHeight = 100;
};

} // namespace quillet::notes
