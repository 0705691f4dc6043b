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

signals:
    // Ctrl+End: the last row of the whole result.
    void endRequested();
    // The scroll bar's slider was dragged to its end.
    void draggedToEnd();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void verticalScrollbarValueChanged(int value) override;
};

} // namespace quillet::workbench
