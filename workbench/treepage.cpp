// The workbench's tree: the metadata load on the session's worker, the tree
// with its check lists and code register built from the result, and the
// selection texts.

#include "treepage.h"

#include "coderegister.h"
#include "connectionsession.h"
#include "datamodule.h"
#include "exceptions.h"
#include "generatorregister.h"
#include "meta.h"
#include "myexception.h"
#include "scriptrun.h"
#include "scriptsql.h"
#include "sqlcompletion.h"
#include "sqleditor.h"
#include "workbenchpage.h"

#include <QDrag>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSignalBlocker>

#include <utility>

namespace quillet {

using db::MetaKind;
using db::TMetaNode;

namespace workbench {

// Entries can be dragged out as copies, but nothing can be dropped in. Uniform row heights spare
// the view from measuring every row of a large tree.
MetaTreeView::MetaTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setUniformRowHeights(true);
}

// AddMetaNode stores the node's address as a number under MetaNodeRole. Group items and the
// waiting line have no such value, which reads as 0 and gives null. The item does not own the
// node, so the pointer holds only as long as the metadata behind the tree.
const TMetaNode *MetaTreeView::nodeOf(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<const TMetaNode *>(item->data(0, MetaNodeRole).value<quintptr>())
                : nullptr;
}

namespace {

// Built from kind and name, not from position or address, so the key survives a reload. With a
// kind number of 3, a node CLIENTE gives "3:CLIENTE" and the group of that kind gives "g3".
QString itemKey(const QTreeWidgetItem *item)
{
    if (const TMetaNode *node = MetaTreeView::nodeOf(item))
        return QString::number(int(node->Kind())) + u':' + node->Name();
    return u'g' + item->data(0, GroupKindRole).toString();
}

// Every item below parent (or the top level) with its path.
template <typename Visit>
void visitPaths(const QTreeWidget &tree, QTreeWidgetItem *parent, const QString &prefix, Visit &visit)
{
    // A null parent means the top level. An item is visited before its children, and its path
    // becomes the prefix of theirs.
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = parent ? parent->child(i) : tree.topLevelItem(i);
        const QString path = prefix + u'/' + itemKey(item);
        visit(item, path);
        visitPaths(tree, item, path, visit);
    }
}

} // namespace

// Climbs from the item to the root and must give exactly the string that visitPaths builds on the
// way down, such as "/0:BASE/g3/3:CLIENTE", because restore compares the two. A null item gives an
// empty path.
QString MetaTreeView::pathOf(const QTreeWidgetItem *item)
{
    QString path;
    for (; item; item = item->parent())
        path.prepend(u'/' + itemKey(item));
    return path;
}

// The state holds paths instead of item pointers, since a reload deletes the items. It stays
// invalid when the first top item has no node, so a waiting line never replaces what was
// remembered of a real tree.
TreeState MetaTreeView::state() const
{
    TreeState s;
    if (topLevelItemCount() == 0 || !nodeOf(topLevelItem(0)))
        return s; // empty, or the waiting line
    s.valid = true;
    auto visit = [&s](QTreeWidgetItem *item, const QString &path) {
        if (item->isExpanded())
            s.expanded.insert(path);
    };
    visitPaths(*this, nullptr, QString(), visit);
    s.current = pathOf(currentItem());
    // The item at the viewport's corner is the first row in view, which restore scrolls back to
    // the top.
    s.top = pathOf(itemAt(0, 0));
    return s;
}

// Returns false only when a node was selected and is no longer in the tree. An invalid state, or
// one without a selection, counts as restored.
bool MetaTreeView::restore(const TreeState &s)
{
    if (!s.valid)
        return true;
    QTreeWidgetItem *current = nullptr;
    QTreeWidgetItem *top = nullptr;
    auto visit = [&](QTreeWidgetItem *item, const QString &path) {
        // Only the nodes whose state changes are touched: each call costs.
        if (s.expanded.contains(path))
            item->setExpanded(true);
        else if (item->isExpanded())
            item->setExpanded(false);
        if (path == s.current)
            current = item;
        if (path == s.top)
            top = item;
    };
    visitPaths(*this, nullptr, QString(), visit);
    if (current)
        setCurrentItem(current);
    // Scrolling comes after the selection, because making an item current can itself move the
    // view.
    if (top)
        scrollToItem(top, PositionAtTop);
    return current || s.current.isEmpty();
}

QStringList MetaTreeView::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData *MetaTreeView::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    auto *data = new QMimeData;
    if (!items.isEmpty())
        data->setText(items.first()->text(0));
    return data;
}

// The base call returns only when the drag is over, so the two tracker calls enclose it.
void MetaTreeView::startDrag(Qt::DropActions supportedActions)
{
    if (m_dragTracker)
        m_dragTracker(true);
    QTreeWidget::startDrag(supportedActions | Qt::CopyAction);
    if (m_dragTracker)
        m_dragTracker(false);
}

} // namespace workbench

// Returns before the data is there: the first function below runs on the worker, and the other two
// handle its result or its error for this window.
void TfrmScriptSQL::MetadataLoad()
{
    if (!m_context.session)
        return;
    // Only the newest of several loads under way builds the tree.
    const int serial = ++m_loadSerial;
    // Kept from the tree the user sees (not from a waiting line of an
    // earlier load) and put back on the new one.
    if (const workbench::TreeState shown = TreeView->state(); shown.valid)
        m_treeState = shown;
    if (m_context.session->worker().busy()) {
        // The load waits behind work on the database connection: say so.
        const QSignalBlocker block(TreeView);
        TreeView->clear();
        auto *waiting = new QTreeWidgetItem(QStringList{QStringLiteral("Aguardando o comando em execução...")});
        // Without flags the line can be neither selected nor dragged.
        waiting->setFlags(Qt::NoItemFlags);
        TreeView->addTopLevelItem(waiting);
    }
    struct Loaded {
        std::shared_ptr<db::TMetaDatabase> meta;
        std::shared_ptr<const SqlNameIndex> names;
    };
    m_loadJob = m_context.session->run(
        this,
        [](db::TDMPrinc &dm) {
            auto meta = std::make_shared<db::TMetaDatabase>();
            meta->LoadFromDatabase(*dm.UIBTransaction1);
            // Ends the read transaction once the metadata is loaded; the name index is built from
            // the metadata object alone.
            dm.UIBTransaction1->Commit();
            // The editors' names, once per load and off the window thread.
            auto names = SqlNameIndex::build(*meta);
            return Loaded{std::move(meta), std::move(names)};
        },
        [this, serial](const Loaded &loaded) {
            if (serial != m_loadSerial)
                return;
            // Set before buildTree, which hands this index to the editors.
            FNameIndex = loaded.names;
            buildTree(loaded.meta);
        },
        [this](std::exception_ptr error) {
            if (db::isCancellation(error))
                return; // the window is closing
            QString message;
            try {
                // Rethrown only to learn its type: Exception brings its own message, while a
                // standard exception gives local 8-bit text. Any other type would leave this
                // function, as nothing here catches it.
                std::rethrow_exception(error);
            } catch (const Exception &e) {
                message = e.message();
            } catch (const std::exception &e) {
                message = QString::fromLocal8Bit(e.what());
            }
            Reporter().AppException(this, error);
            emit metadataFailed(message);
        });
}

void TfrmScriptSQL::scriptRan(const QStringList &lines)
{
    if (HoldsDdl(lines))
        MetadataLoad();
}

// Replaces everything that was derived from the previous metadata, then restores the user's view
// of the tree, and only then tells the pages and outside listeners, so that they find it complete.
void TfrmScriptSQL::buildTree(std::shared_ptr<db::TMetaDatabase> meta)
{
    {
        // Keeps TreeViewChange from running on a tree that is half cleared or half built; the
        // block ends before the selection is restored.
        const QSignalBlocker block(TreeView);
        TreeView->clear();
        for (QListWidget *list : {checkListBoxTables, checkListBoxProc, checkListBoxFunc,
                                  checkListBoxRoles, checkListBoxRoleUm})
            list->clear();
        m_codesBuilder->clear();
        // The tree was cleared first because its items point into the old metadata, which this
        // line may free.
        FMetaData = std::move(meta);
        FLastTable.clear();
        // Tells listeners to let go of a node from the previous metadata.
        emit nodeSelected(nullptr);
        // The whole tree is built before it enters the view: one insertion.
        TreeView->setUpdatesEnabled(false);
        AddMetaNode(*FMetaData, nullptr);
        TreeView->setUpdatesEnabled(true);
    }
    // Every SQL editor of the window completes from the new names.
    for (SqlEditor *editor : findChildren<SqlEditor *>()) {
        editor->setNameIndex(FNameIndex);
        // This runs after every load, and without the unique connection one request would call
        // showDefinition once for each load so far. Qt can only recognise the duplicate for a
        // member function, not for a lambda.
        connect(editor, &SqlEditor::definitionRequested, this, &TfrmScriptSQL::showDefinition,
                Qt::UniqueConnection);
    }
    // A selected node that is gone leaves no table or field chosen. One that
    // comes back keeps what the labels said of it: a generator run's
    // "foi gerado" outlives the reload the run caused.
    const workbench::TreeState state = std::exchange(m_treeState, {});
    // Read before restore, since selecting the item again runs TreeViewChange, which rewrites both
    // labels.
    const QString info = lblInfo->text();
    const QString field = lblInfoCampo->text();
    if (!TreeView->restore(state)) {
        // Nothing is selected now, so this sets the table and field to "None" and the labels to
        // their error texts.
        TreeViewChange();
    } else if (state.valid && !state.current.isEmpty()) {
        lblInfo->setText(info);
        lblInfoCampo->setText(field);
    }
    for (workbench::WorkbenchPage *page : std::as_const(m_pages))
        page->metadataLoaded();
    emit metadataLoaded();
}

namespace {

// Compares names exactly, including case, and returns the first match, or null when the group or
// the name is missing. The group keeps ownership of the node.
const TMetaNode *childNamed(const TMetaNode &parent, MetaKind kind, const QString &name)
{
    if (const db::TMetaGroup *group = parent.GroupOf(kind))
        for (const auto &node : group->nodes)
            if (node->Name() == name)
                return node.get();
    return nullptr;
}

// Searches depth first by node address. The node must not be null: group items also yield null,
// and the first of them would match.
QTreeWidgetItem *itemOf(QTreeWidgetItem *item, const TMetaNode *node)
{
    if (workbench::MetaTreeView::nodeOf(item) == node)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem *found = itemOf(item->child(i), node))
            return found;
    return nullptr;
}

} // namespace

void TfrmScriptSQL::showDefinition(SqlNameKind kind, const QString &object, const QString &column)
{
    if (!FMetaData)
        return;
    static const QHash<SqlNameKind, MetaKind> kinds{
        {SqlNameKind::Table, MetaKind::Table},         {SqlNameKind::View, MetaKind::View},
        {SqlNameKind::Procedure, MetaKind::Procedure}, {SqlNameKind::Function, MetaKind::UDF},
        {SqlNameKind::Generator, MetaKind::Generator}, {SqlNameKind::Exception, MetaKind::Exception},
        {SqlNameKind::Domain, MetaKind::Domain},       {SqlNameKind::Role, MetaKind::Role},
        {SqlNameKind::Column, MetaKind::Table}};
    const TMetaNode *node = nullptr;
    // A column is looked for in a table of that name first and then in a view, whose columns are
    // stored under a different kind.
    if (kind == SqlNameKind::Column) {
        if (const TMetaNode *table = childNamed(*FMetaData, MetaKind::Table, object))
            node = childNamed(*table, MetaKind::TableField, column);
        else if (const TMetaNode *view = childNamed(*FMetaData, MetaKind::View, object))
            node = childNamed(*view, MetaKind::Field, column);
    } else if (kinds.contains(kind)) {
        node = childNamed(*FMetaData, kinds.value(kind), object);
    }
    selectNode(node); // functions in PSQL, packages and users have no node
}

// Searches below the first top item only, because the tree has a single root. While the waiting
// line is shown nothing matches and the answer is false.
bool TfrmScriptSQL::selectNode(const TMetaNode *node)
{
    QTreeWidgetItem *item = node && TreeView->topLevelItemCount() > 0 ? itemOf(TreeView->topLevelItem(0), node)
                                                                      : nullptr;
    if (!item)
        return false;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    // Runs TreeViewChange, so nodeSelected has gone out by the time the Code page is brought to
    // the front below.
    TreeView->setCurrentItem(item);
    TreeView->scrollToItem(item);
    cxPageControlMaster->setCurrentIndex(0);
    return true;
}

// Each flag is compared with a different kind, so at most one is true after a call. FAddFuncs goes
// with views, which means that checkListBoxFunc is filled with view names.
void TfrmScriptSQL::setKindFlags(const TMetaNode &node)
{
    const MetaKind k = node.Kind();
    FAddTables = k == MetaKind::Table;
    FAddProcs = k == MetaKind::Procedure;
    FAddFuncs = k == MetaKind::View;
    FAddRoles = k == MetaKind::Role;
    FAddRoleG = k == MetaKind::RoleGrant;
    FAddRoleGee = k == MetaKind::TableGrant;
    FAddRoleProcGee = k == MetaKind::ProcedureGrant;
    FAddRoleViewGee = k == MetaKind::ViewGrantee;
}

namespace {

void addCheckItem(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Needed even for an unchecked item: Qt draws no check box until a state has been set.
    item->setCheckState(Qt::Unchecked);
}

} // namespace

// Adds one node and, through its groups, everything below it. A null parent marks the root, which
// is built detached and enters the view at the end.
void TfrmScriptSQL::AddMetaNode(const TMetaNode &node, QTreeWidgetItem *parent)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    const QString name = node.Name();
    item->setText(0, name);
    // Only the address is kept, so the metadata must stay alive as long as the items do.
    item->setData(0, workbench::MetaNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));

    // The flags are members that each nested call overwrites, so they are used here, before the
    // recursion starts.
    setKindFlags(node);
    if (FAddTables)
        addCheckItem(checkListBoxTables, name);
    else if (FAddProcs)
        addCheckItem(checkListBoxProc, name);
    else if (FAddFuncs)
        addCheckItem(checkListBoxFunc, name);
    else if (FAddRoles) {
        addCheckItem(checkListBoxRoles, name);
        addCheckItem(checkListBoxRoleUm, name);
    }
    m_codesBuilder->add(node);
    FLastTable = m_codesBuilder->lastTable();
    // A table field's image tells its keys (TMetaTableField::ImageIndex).
    item->setIcon(0, treeImage(node.ImageIndex()));

    for (int g = 0; g < node.GroupCount(); ++g) {
        const db::TMetaGroup &group = node.Group(g);
        // Empty groups get no item. TreeViewChange looks at the row above a group, so what is left
        // out here affects what it finds.
        if (group.nodes.empty())
            continue;
        auto *groupItem = new QTreeWidgetItem(item);
        groupItem->setText(0, TMetaNode::groupText(group));
        groupItem->setData(0, workbench::GroupKindRole, int(group.kind));
        groupItem->setIcon(0, treeImage(db::metaKindInfo(group.kind).image));
        for (const auto &child : group.nodes)
            AddMetaNode(*child, groupItem);
    }
    if (!parent) {
        TreeView->addTopLevelItem(item);
        // Expanding has an effect only once the item belongs to a view, so it follows the
        // insertion.
        item->setExpanded(true);
    }
}

// Works out table and field from the rows on screen. For a field ID in the Fields group of table
// CLIENTE, the parent is the group and the row above it is CLIENTE, provided that the group is the
// table's first. In any other place the row above decides, and if it names no table, or the table
// has no such field, the path counts as invalid.
void TfrmScriptSQL::TreeViewChange()
{
    QTreeWidgetItem *current = TreeView->currentItem();
    FCampo = current ? current->text(0) : QString();
    QTreeWidgetItem *parent = current ? current->parent() : nullptr;
    QTreeWidgetItem *before = parent ? TreeView->itemAbove(parent) : nullptr;
    bool resolved = false;
    if (before && FMetaData) {
        FTable = before->text(0);
        if (db::TMetaTable *table = FMetaData->FindTableName(FTable)) {
            lblInfo->setText(QStringLiteral("Tabela: ") + FTable + QStringLiteral(" OK."));
            db::TMetaTableField *field = nullptr;
            try {
                field = table->FindFieldName(FCampo);
            } catch (const Exception &) {
                field = nullptr; // no such field: the node is no field of this table
            }
            if (field) {
                // Set for a field of any type. One that is not an integer keeps its labels, but
                // table and field go back to "None", so it is not left as the chosen field.
                resolved = true;
                if (field->IsInteger()) {
                    QString text = QStringLiteral("O campo: ") + FCampo + QStringLiteral(" é um inteiro.");
                    // The register is asked only when the list shows entries; otherwise the field
                    // is reported as not yet generated.
                    if (cxListBoxGenList->count() > 0 && FGenRegister)
                        text += workbench::GenStatus(*FGenRegister, FTable, FCampo);
                    else
                        text += QStringLiteral(" Ainda não gerado.");
                    lblInfoCampo->setText(text);
                } else {
                    lblInfoCampo->setText(QStringLiteral("O campo: ") + FCampo +
                                          QStringLiteral(" não é um inteiro."));
                    FTable = FCampo = QStringLiteral("None");
                }
            }
        }
    }
    // Also reached when the table was found but the field was not, and then replaces the "OK" text
    // set above.
    if (!resolved) {
        lblInfo->setText(QStringLiteral("Caminho inválido."));
        lblInfoCampo->setText(QStringLiteral("Erro."));
        FTable = FCampo = QStringLiteral("None");
    }
    // Sent whether or not the path was resolved, since listeners follow the selected node of any
    // kind; it is null for a group or for no selection.
    emit nodeSelected(workbench::MetaTreeView::nodeOf(current));
}

void TfrmScriptSQL::GenListLoad()
{
    // Cleared first, so calling it again does not double the entries. Until Inicializar has opened
    // the register the list stays empty.
    cxListBoxGenList->clear();
    if (FGenRegister)
        cxListBoxGenList->addItems(workbench::generatorEntries(*FGenRegister));
}

QString TfrmScriptSQL::selectedNodeText() const
{
    const QTreeWidgetItem *item = TreeView->currentItem();
    return item ? item->text(0) : QString();
}

} // namespace quillet
