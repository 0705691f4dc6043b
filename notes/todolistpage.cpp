/*
 * Builds the to-do tab in its constructor: the list on top and, below it, one bar of buttons and
 * preview controls. It connects no signals; the widgets are public members, so the code using the
 * page wires them.
 */
#include "todolistpage.h"

#include "todolistview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillet::notes {

TodoListPage::TodoListPage(QWidget *parent) : QWidget(parent)
{
    TodoList1 = new TodoListView(this);
    TodoList1->setObjectName(QStringLiteral("TodoList1"));
    TodoList1->setAccessibleName(QStringLiteral("Lista de afazeres"));
    cxbtnClearAll = new QPushButton(QStringLiteral("Limpar tudo"), this);
    cxbtnClearAll->setObjectName(QStringLiteral("cxbtnClearAll"));
    cxbtnToDoSave = new QPushButton(QStringLiteral("Salvar"), this);
    cxbtnToDoSave->setObjectName(QStringLiteral("cxbtnToDoSave"));
    // Starts disabled and nothing in this class turns it on, so the user of the page must enable
    // it.
    cxbtnToDoSave->setEnabled(false);
    cxbtnToDoDelItem = new QPushButton(QStringLiteral("Apagar item selecionado"), this);
    cxbtnToDoDelItem->setObjectName(QStringLiteral("cxbtnToDoDelItem"));
    cxcheckboxToDoPreview = new QCheckBox(QStringLiteral("Preview Notas"), this);
    cxcheckboxToDoPreview->setObjectName(QStringLiteral("cxcheckboxToDoPreview"));
    lblTodoPreviewHeight = new QLabel(QStringLiteral("Altura"), this);
    lblTodoPreviewHeight->setObjectName(QStringLiteral("lblTodoPreviewHeight"));
    cxspnedtTodoPreviewHeigth = new QSpinBox(this);
    cxspnedtTodoPreviewHeigth->setObjectName(QStringLiteral("cxspnedtTodoPreviewHeigth"));
    // Set before the value: a new spin box ends at 99 and would clamp the 100, which has to match
    // the view's initial m_previewHeight.
    cxspnedtTodoPreviewHeigth->setRange(0, 200);
    cxspnedtTodoPreviewHeigth->setValue(100);
    lblTodoPreviewHeight->setBuddy(cxspnedtTodoPreviewHeigth);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TodoList1, 1);
    auto *bar = new QHBoxLayout;
    bar->addWidget(cxbtnClearAll);
    bar->addWidget(cxbtnToDoSave);
    bar->addWidget(cxbtnToDoDelItem);
    // Takes the spare width, which keeps the preview controls at the right edge.
    bar->addStretch(1);
    bar->addWidget(cxcheckboxToDoPreview);
    bar->addWidget(lblTodoPreviewHeight);
    bar->addWidget(cxspnedtTodoPreviewHeigth);
    layout->addLayout(bar);
}

} // namespace quillet::notes
