#pragma once
// Copying from a grid: the selected cells as tab-separated text, one line
// per row, as spreadsheets and editors paste it.

#include <QString>

class QAbstractItemView;
class QTableView;

namespace quillet::workbench {

// The selected cells, row by row in the rows' order; a cell between
// selected ones that is not selected itself is empty. A text holding a
// tab, a line break or a quote is quoted, its quotes doubled. An empty
// value (a null) is an empty cell.
QString SelectedCellsText(const QAbstractItemView &view);

// Ctrl+C and the grid's menu entry "Copiar" put SelectedCellsText on the
// clipboard.
void AddCopyAction(QTableView &grid);

} // namespace quillet::workbench
