/*
 * Turns a grid's selection into tab-separated text and puts it on the clipboard. AddCopyAction()
 * hooks a shortcut and menu action to the grid; when triggered it calls SelectedCellsText(), which
 * sorts the selected cells into rows and formats each through cellText(). No state is kept between
 * copies.
 */
#include "gridcopy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMap>
#include <QSet>
#include <QTableView>

#include <algorithm>

namespace quillet::workbench {

namespace {

QString cellText(const QModelIndex &index)
{
    // A null shows a marker in the grid but is no value.
    if (!index.data(Qt::EditRole).isValid())
        return QString();
    QString text = index.data(Qt::DisplayRole).toString();
    // Quoting keeps such a text in one cell when pasted: a"b becomes "a""b".
    if (text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') || text.contains(u'"'))
        text = u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

} // namespace

QString SelectedCellsText(const QAbstractItemView &view)
{
    const QItemSelectionModel *selection = view.selectionModel();
    if (!selection)
        return QString();
    // The maps sort by row and column, since selectedIndexes() promises no order.
    QMap<int, QMap<int, QModelIndex>> rows; // row -> column -> cell
    QSet<int> columnSet;
    for (const QModelIndex &index : selection->selectedIndexes()) {
        rows[index.row()].insert(index.column(), index);
        columnSet.insert(index.column());
    }
    QList<int> columns(columnSet.cbegin(), columnSet.cend());
    std::sort(columns.begin(), columns.end());
    QStringList lines;
    for (const QMap<int, QModelIndex> &cells : std::as_const(rows)) {
        // Every line covers all selected columns: with columns 0 and 2 selected overall, a row
        // having only column 2 starts with a tab.
        QStringList fields;
        for (int column : std::as_const(columns))
            fields << (cells.contains(column) ? cellText(cells.value(column)) : QString());
        lines << fields.join(u'\t');
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

void AddCopyAction(QTableView &grid)
{
    auto *copy = new QAction(QStringLiteral("Copiar"), &grid);
    copy->setObjectName(QStringLiteral("actCopyCells"));
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C acts only while the grid itself has the focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, &grid, [&grid] {
        const QString text = SelectedCellsText(grid);
        // An empty selection leaves the clipboard as it was.
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    });
    grid.addAction(copy);
}

} // namespace quillet::workbench
