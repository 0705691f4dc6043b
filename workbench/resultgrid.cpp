#include "resultgrid.h"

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
        resizeColumnToContents(c);
        if (columnWidth(c) > limit)
            setColumnWidth(c, limit);
    }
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
