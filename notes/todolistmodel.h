#pragma once
// The items of the to-do list as a two-level model: one row per item and,
// while the notes preview is on, one child row under each item holding its
// notes. Completed items come out grey and struck through.

#include "todofile.h"

#include <QAbstractItemModel>
#include <QIcon>

namespace quillet::notes {

// Texts the list shows for the priority and status bytes.
QString priorityText(std::uint8_t priority);
QString statusText(std::uint8_t status);
QStringList priorityTexts(); // lowest first, as the bytes count
QStringList statusTexts();   // in byte order
// "d/MM/yyyy", or "None" for no date.
QString dateText(double days);
// The picture of an icon index: 0 "Money", 1 "Pin", 2 "Nota".
QIcon todoIcon(int index);

class TodoListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        colHandle,
        colComplete,
        colIcon,
        colTitle,
        colNotes,
        colPriority,
        colCompletion,
        colStatus,
        colCreation,
        colCompletionDate,
        colUser,
        colProject,
        ColumnCount
    };

    explicit TodoListModel(QObject *parent = nullptr);

    const QList<TodoItem> &items() const { return m_items; }
    // Replaces every item; the sort on the completion column is cleared, so
    // the items keep the given (file) order.
    void setItems(const QList<TodoItem> &items);
    void insertItem(int row, const TodoItem &item);
    void removeItem(int row);
    void clear();
    // Writes back the item, as after cutting over-long texts.
    void replaceItem(int row, const TodoItem &item);

    // Ascending on the completion check: open items first, stable otherwise.
    bool sortsOnComplete() const { return m_sortOnComplete; }
    void setSortOnComplete(bool on);

    bool previewShown() const { return m_preview; }
    void setPreviewShown(bool on);

    // The item row of an index (a preview row gives its item's row).
    static int itemRow(const QModelIndex &index);
    static bool isPreview(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // An item was changed in place (not by the calls above).
    void itemEdited(int row);

private:
    void resort();
    void setComplete(TodoItem &item, bool complete);

    QList<TodoItem> m_items;
    bool m_sortOnComplete = true;
    bool m_preview = false;
};

} // namespace quillet::notes
