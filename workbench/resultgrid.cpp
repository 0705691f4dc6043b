/*
 * Puts hooks in front of QTableView's own handling of edits, keys and scrolling, so that signals
 * go out for large values and for requests for the end of the result. Apart from opening a large
 * value, each hook then hands over to the base class.
 */
#include "resultgrid.h"

#include "queryrun.h"

#include <QApplication>

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace quillet::workbench {

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent)
{
    horizontalHeader()->setResizeContentsPrecision(kSizingRows);
}

int ResultGrid::maxColumnWidth() const { return fontMetrics().averageCharWidth() * 40; }

void ResultGrid::sizeColumns()
{
    const int limit = maxColumnWidth();
    for (int c = 0; model() && c < model()->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        resizeColumnToContents(c);
        if (columnWidth(c) > limit)
            setColumnWidth(c, limit);
    }
}

bool ResultGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // False tells the view that no editor was opened; an invalid index goes on to the base class.
    if ((trigger == DoubleClicked || trigger == EditKeyPressed) && index.isValid() &&
        index.data(QueryGridModel::LargeValueRole).toBool()) {
        emit largeValueRequested(index);
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void ResultGrid::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    // The focus may be in a widget inside the editor, so the walk climbs to the viewport's direct
    // child, which is the editor itself.
    QWidget *editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    // The value is written to the model first, because closing releases the editor.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ResultGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::MoveToEndOfDocument))
        emit endRequested();
    QTableView::keyPressEvent(event);
}

void ResultGrid::verticalScrollbarValueChanged(int value)
{
    // Told before the view's own fetch, so that the read-ahead is the one
    // fetch under way and the view's smaller one is not asked for.
    if (verticalScrollBar()->isSliderDown() && value == verticalScrollBar()->maximum())
        emit draggedToEnd();
    QTableView::verticalScrollbarValueChanged(value);
}

} // namespace quillet::workbench
