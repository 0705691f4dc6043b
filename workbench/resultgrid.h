#pragma once
// The query page's result grid: a table view that tells the page when the
// user asks for the end of a result that is not all read yet (Ctrl+End, or
// the scroll bar dragged to its end), and sizes its columns to the first rows.

#include <QTableView>

namespace quillet::workbench {

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);

    // Rows looked at when the columns are sized, and the widest a column gets.
    static constexpr int kSizingRows = 100;
    int maxColumnWidth() const;
    // Each column as wide as its header and its first rows' texts, up to
    // maxColumnWidth().
    void sizeColumns();

    // Ends an edit under way in a cell, keeping what was typed.
    void commitOpenEditor();

signals:
    // A blob or long text asked to be edited or looked at: its viewer opens
    // instead of an editor in the cell.
    void largeValueRequested(const QModelIndex &index);
    // Ctrl+End: the last row of the whole result.
    void endRequested();
    // The scroll bar's slider was dragged to its end.
    void draggedToEnd();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void verticalScrollbarValueChanged(int value) override;
};

} // namespace quillet::workbench
