#pragma once
// Inner tab "Lista de afazeres" of the notes window: the to-do list and its
// bottom bar.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace quillet::notes {

class TodoListView;

class TodoListPage : public QWidget {
    Q_OBJECT
public:
    explicit TodoListPage(QWidget *parent = nullptr);

    TodoListView *TodoList1 = nullptr;
    QPushButton *cxbtnClearAll = nullptr;
    QPushButton *cxbtnToDoSave = nullptr;
    QPushButton *cxbtnToDoDelItem = nullptr;
    QCheckBox *cxcheckboxToDoPreview = nullptr;
    QLabel *lblTodoPreviewHeight = nullptr;
    QSpinBox *cxspnedtTodoPreviewHeigth = nullptr;
};

} // namespace quillet::notes
