#pragma once
// The metadata tree of the workbench: a read-only tree whose drag carries the
// dragged node's text (not its DDL), so a drop into an editor inserts the name.

#include <QSet>
#include <QTreeWidget>

#include <functional>

namespace quillet::db {
class TMetaNode;
}

namespace quillet::workbench {

// Item data role holding the attached metadata node (null for group nodes).
constexpr int MetaNodeRole = Qt::UserRole + 1;
// Item data role of a group node: the kind of its nodes.
constexpr int GroupKindRole = Qt::UserRole + 2;

// Where the user was in the tree, each node named by its path (kind and name
// of every node from the root), so that a reload puts it back wherever those
// nodes still exist.
struct TreeState {
    bool valid = false;
    QSet<QString> expanded;
    QString current;
    QString top; // the first node in view
};

class MetaTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit MetaTreeView(QWidget *parent = nullptr);

    static const db::TMetaNode *nodeOf(const QTreeWidgetItem *item);
    // The item's path: kind and name for metadata nodes, kind for groups
    // (their texts carry counts that change), so it survives a reload.
    static QString pathOf(const QTreeWidgetItem *item);
    // Invalid while the tree holds no metadata.
    TreeState state() const;
    // False when the selected node is gone.
    bool restore(const TreeState &state);
    // Told when a drag starts (true) and ends (false).
    void setDragTracker(std::function<void(bool)> tracker) { m_dragTracker = std::move(tracker); }

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::function<void(bool)> m_dragTracker;
};

} // namespace quillet::workbench
