#pragma once
// The metadata tree of the workbench: a read-only tree whose drag carries the
// dragged node's text (not its DDL), so a drop into an editor inserts the name.

#include <QTreeWidget>

#include <functional>

namespace quillet::db {
class TMetaNode;
}

namespace quillet::workbench {

// Item data role holding the attached metadata node (null for group nodes).
constexpr int MetaNodeRole = Qt::UserRole + 1;

class MetaTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit MetaTreeView(QWidget *parent = nullptr);

    static const db::TMetaNode *nodeOf(const QTreeWidgetItem *item);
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
