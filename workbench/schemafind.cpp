/*
 * Lists what a schema object uses, what uses it, or where a text occurs in the sources, and takes
 * an activated entry to its object. SchemaFinder puts the actions on the tree, keeps a dependency
 * index matched to the current catalogue and creates its two dialogs on first use. In a dialog, a
 * list row is a position in either m_hits or m_refs; each fill clears both before storing its own,
 * and jump relies on that to tell them apart. A jump selects the tree node when there is one, and
 * otherwise puts the object's source in the editor.
 */
#include "schemafind.h"

#include "exceptions.h"
#include "meta.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "workbenchpage.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillet::workbench {

using db::MetaKind;
using db::ObjectKind;
using db::ObjectRef;
using db::TMetaNode;

namespace {

// The tree's kinds of an object kind (none for packages and PSQL functions,
// which have no node).
QList<MetaKind> treeKinds(ObjectKind kind)
{
    // Read in both directions: nodeOf goes from an object to its node, objectOf from a node to its
    // object. A tree kind must therefore stand under one object kind only, or objectOf would
    // depend on the order of its list.
    switch (kind) {
    case ObjectKind::Table: return {MetaKind::Table};
    case ObjectKind::View: return {MetaKind::View};
    case ObjectKind::Procedure: return {MetaKind::Procedure};
    case ObjectKind::Function: return {MetaKind::UDF};
    case ObjectKind::Trigger: return {MetaKind::Trigger};
    case ObjectKind::Domain: return {MetaKind::Domain};
    case ObjectKind::Generator: return {MetaKind::Generator};
    case ObjectKind::Exception: return {MetaKind::Exception};
    case ObjectKind::Constraint: return {MetaKind::Primary, MetaKind::Foreign, MetaKind::Unique, MetaKind::Check};
    case ObjectKind::Index: return {MetaKind::Index};
    case ObjectKind::Role: return {MetaKind::Role};
    default: return {};
    }
}

// Depth first, each child before its own descendants, and the first match wins; the starting node
// itself is not tested. Names must match exactly, and an empty kinds list finds nothing. The tree
// keeps ownership of the node returned.
const TMetaNode *findNode(const TMetaNode &node, const QList<MetaKind> &kinds, const QString &name)
{
    for (int g = 0; g < node.GroupCount(); ++g)
        for (const auto &child : node.Group(g).nodes) {
            if (kinds.contains(child->Kind()) && child->Name() == name)
                return child.get();
            if (const TMetaNode *found = findNode(*child, kinds, name))
                return found;
        }
    return nullptr;
}

// The node of an object, or of its column or output column when it has one.
const TMetaNode *nodeOf(const TMetaNode &root, const ObjectRef &ref)
{
    const TMetaNode *node = findNode(root, treeKinds(ref.kind), ref.name);
    // The column is looked for only beneath its object, since other tables may have a column of
    // the same name. When it is not found, the object's own node is the answer.
    if (node && !ref.part.isEmpty())
        if (const TMetaNode *part = findNode(*node, {MetaKind::TableField, MetaKind::Field, MetaKind::ProcOutField},
                                             ref.part))
            return part;
    return node;
}

// The source shown for an object the tree has no node for.
QString sourceOf(const db::catalog::Catalog &c, const ObjectRef &ref)
{
    // A package's header and body are joined with an empty line between them. An empty result
    // makes jump stop without touching the editor.
    for (const db::catalog::Package &p : c.packages)
        if (ref.kind == ObjectKind::Package && p.name == ref.name)
            return p.header + QStringLiteral("\n\n") + p.body;
    for (const db::catalog::PsqlFunction &f : c.psqlFunctions)
        if (ref.kind == ObjectKind::Function && f.name == ref.name)
            return f.source;
    return {};
}

} // namespace

// The search widgets exist only when search is true and stay null otherwise, so runSearch may only
// be called on a dialog made for searching. The owner is the parent and deletes the dialog.
SchemaFindDialog::SchemaFindDialog(TfrmScriptSQL &owner, bool search) : QDialog(&owner), wb(owner)
{
    setObjectName(search ? QStringLiteral("frmProcurarNoBanco") : QStringLiteral("frmDependencias"));
    setWindowTitle(search ? QStringLiteral("Procurar no banco") : QString());
    auto *layout = new QVBoxLayout(this);
    if (search) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(QStringLiteral("Procurar:"), this);
        edtProcurar = new QLineEdit(this);
        edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
        label->setBuddy(edtProcurar);
        row->addWidget(label);
        row->addWidget(edtProcurar, 1);
        chkRegex = new QCheckBox(QStringLiteral("Expressão regular"), this);
        chkRegex->setObjectName(QStringLiteral("chkRegex"));
        chkCodeOnly = new QCheckBox(QStringLiteral("Só no código"), this);
        chkCodeOnly->setObjectName(QStringLiteral("chkCodeOnly"));
        chkCodeOnly->setToolTip(QStringLiteral("Fora de comentários e strings"));
        auto *go = new QPushButton(QStringLiteral("Procurar"), this);
        go->setObjectName(QStringLiteral("btnProcurar"));
        row->addWidget(chkRegex);
        row->addWidget(chkCodeOnly);
        row->addWidget(go);
        layout->addLayout(row);
        connect(edtProcurar, &QLineEdit::returnPressed, this, &SchemaFindDialog::runSearch);
        connect(go, &QPushButton::clicked, this, &SchemaFindDialog::runSearch);
    }
    lblFindStatus = new QLabel(this);
    lblFindStatus->setObjectName(QStringLiteral("lblFindStatus"));
    layout->addWidget(lblFindStatus);
    lstFound = new QListWidget(this);
    lstFound->setObjectName(QStringLiteral("lstFound"));
    lblFindStatus->setBuddy(lstFound);
    layout->addWidget(lstFound, 1);
    connect(lstFound, &QListWidget::itemActivated, this, &SchemaFindDialog::jump);
    resize(640, 420);
}

void SchemaFindDialog::showDependencies(const ObjectRef &object, const QString &column, bool usedBy,
                                        const db::DependencyIndex &index)
{
    const QString name = column.isEmpty() ? object.name : object.name + u'.' + column;
    setWindowTitle((usedBy ? QStringLiteral("Usado por: ") : QStringLiteral("Usa: ")) + name);
    // jump looks at the hits first, so hits left here would be taken for the rows of the new list.
    m_hits.clear();
    m_refs = usedBy ? index.usedBy(object, column) : index.uses(object, column);
    lstFound->clear();
    for (const ObjectRef &ref : std::as_const(m_refs))
        lstFound->addItem(db::objectKindName(ref.kind) + u' ' + ref.text());
    lblFindStatus->setText(m_refs.isEmpty() ? QStringLiteral("Nenhum objeto.")
                                            : QStringLiteral("%1 objeto(s).").arg(m_refs.size()));
}

void SchemaFindDialog::showNothing(bool usedBy)
{
    setWindowTitle(usedBy ? QStringLiteral("Usado por") : QStringLiteral("Usa"));
    m_hits.clear();
    m_refs.clear();
    lstFound->clear();
    lblFindStatus->setText(QStringLiteral("Selecione um objeto ou um campo na árvore."));
}

void SchemaFindDialog::runSearch()
{
    // Emptied before anything can fail, so that a missing catalogue or a failed search leaves no
    // old rows to jump from.
    m_refs.clear();
    m_hits.clear();
    lstFound->clear();
    // The shared pointer keeps this catalogue alive until the search ends.
    const std::shared_ptr<const db::catalog::Catalog> catalog =
        wb.FMetaData ? wb.FMetaData->Catalogue() : nullptr;
    if (!catalog) {
        lblFindStatus->setText(QStringLiteral("Os metadados ainda não foram lidos."));
        return;
    }
    db::SourceSearch search;
    search.text = edtProcurar->text();
    search.regex = chkRegex->isChecked();
    search.codeOnly = chkCodeOnly->isChecked();
    try {
        m_hits = db::searchSources(*catalog, search);
    } catch (const Exception &e) {
        lblFindStatus->setText(QStringLiteral("Erro: ") + e.message());
        return;
    }
    // Items are added in the order of m_hits, because jump uses the row as an index. One arg call
    // fills all four places in a single pass; with chained calls, a "%1" within the source text
    // would be taken for a place to fill.
    for (const db::SearchHit &h : std::as_const(m_hits))
        lstFound->addItem(QStringLiteral("%1 %2:%3  %4")
                              .arg(db::hitKindName(h), h.object.text(), QString::number(h.line), h.text.trimmed()));
    lblFindStatus->setText(m_hits.isEmpty() ? QStringLiteral("Nada encontrado.")
                                            : QStringLiteral("%1 ocorrência(s).").arg(m_hits.size()));
}

void SchemaFindDialog::jump(QListWidgetItem *item)
{
    const int row = lstFound->row(item);
    // With 3 hits, row 1 is a hit. With no hits and 3 references, row 1 is not below 0 hits but is
    // below 3, so it is a reference. A row outside both is ignored.
    const bool hit = row < m_hits.size();
    if (!wb.FMetaData || row < 0 || (!hit && row >= m_refs.size()))
        return;
    const ObjectRef ref = hit ? m_hits.at(row).object : m_refs.at(row);
    // Entries hold names, not node pointers, so the node is looked up in the present tree at each
    // jump, and a list filled before a reload can still be used.
    const TMetaNode *node = nodeOf(*wb.FMetaData, ref);
    SqlEditor *editor = wb.page(0) ? wb.page(0)->currentEditor() : nullptr;
    if (node) {
        wb.selectNode(node); // the Code page shows its DDL
    } else if (editor && wb.FMetaData->Catalogue()) {
        // Packages and PSQL functions have no node: their source shows instead.
        const QString source = hit ? m_hits.at(row).source : sourceOf(*wb.FMetaData->Catalogue(), ref);
        if (source.isEmpty())
            return; // a system table: nothing to show
        editor->setText(source);
        wb.cxPageControlMaster->setCurrentIndex(0);
    }
    if (!hit || !editor || m_hits.at(row).line == 0)
        return;
    // The hit's line within the text shown: where its source starts in the
    // DDL, else where the line itself is.
    const db::SearchHit &h = m_hits.at(row);
    const QString shown = editor->text();
    int line = 0;
    if (const qsizetype at = shown.indexOf(h.source); at >= 0)
        line = int(shown.left(at).count(u'\n')) + h.line - 1;
    else if (const qsizetype text = shown.indexOf(h.text); text >= 0)
        line = int(shown.left(text).count(u'\n'));
    editor->setCursorPosition(line, 0);
    editor->ensureLineVisible(line);
    // The line without its end (whose length counts in the line's).
    const QString lineText = editor->text(line);
    int end = editor->lineLength(line);
    for (qsizetype i = lineText.size(); i > 0 && (lineText.at(i - 1) == u'\n' || lineText.at(i - 1) == u'\r'); --i)
        --end;
    editor->setSelection(line, 0, line, std::max(end, 0));
}

SchemaFinder::SchemaFinder(TfrmScriptSQL &owner) : QObject(&owner), wb(owner)
{
    auto *uses = new QAction(QStringLiteral("Usa"), wb.TreeView);
    uses->setObjectName(QStringLiteral("actUsa"));
    auto *usedBy = new QAction(QStringLiteral("Usado por"), wb.TreeView);
    usedBy->setObjectName(QStringLiteral("actUsadoPor"));
    auto *find = new QAction(QStringLiteral("Procurar no banco"), wb.TreeView);
    find->setObjectName(QStringLiteral("actProcurarNoBanco"));
    // With this policy the tree's own actions make up its context menu, so adding them to the
    // widget is enough.
    wb.TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
    wb.TreeView->addActions({uses, usedBy, find});
    connect(uses, &QAction::triggered, this, [this] { showDependencies(false); });
    connect(usedBy, &QAction::triggered, this, [this] { showDependencies(true); });
    connect(find, &QAction::triggered, this, &SchemaFinder::openSearch);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &wb), &QShortcut::activated, this,
            &SchemaFinder::openSearch);
    // A new load makes a new catalogue: the index follows on its next use.
    connect(&wb, &TfrmScriptSQL::metadataLoaded, this, [this] {
        m_index.reset();
        m_catalog.reset();
    });
}

SchemaFinder::~SchemaFinder() = default;

// Null without a catalogue. Otherwise the pointer is good until the next rebuild or metadata load,
// so callers should not keep it. Catalogues are compared by address; holding m_catalog keeps the
// old one alive, so a new one cannot turn up at the same address and pass for it.
const db::DependencyIndex *SchemaFinder::index()
{
    std::shared_ptr<const db::catalog::Catalog> catalog = wb.FMetaData ? wb.FMetaData->Catalogue() : nullptr;
    if (!catalog)
        return nullptr;
    if (catalog != m_catalog) {
        // m_catalog changes only after the index is built: if building throws, the next call tries
        // again.
        m_index = std::make_unique<db::DependencyIndex>(*catalog);
        m_catalog = std::move(catalog);
    }
    return m_index.get();
}

// A field node gives its parent as the object: field NOME under table CLIENTE yields the table
// CLIENTE with column NOME. On false, column may already have been changed, so the outputs count
// only when the result is true.
bool SchemaFinder::objectOf(const TMetaNode *node, ObjectRef &object, QString &column)
{
    if (!node)
        return false;
    column.clear();
    if ((node->Kind() == MetaKind::TableField || node->Kind() == MetaKind::Field) && node->Parent()) {
        column = node->Name();
        node = node->Parent();
    }
    static const QList<ObjectKind> kinds{ObjectKind::Table,     ObjectKind::View,      ObjectKind::Procedure,
                                         ObjectKind::Function,  ObjectKind::Trigger,   ObjectKind::Domain,
                                         ObjectKind::Generator, ObjectKind::Exception, ObjectKind::Constraint,
                                         ObjectKind::Index};
    for (const ObjectKind kind : kinds)
        if (treeKinds(kind).contains(node->Kind())) {
            // The part stays empty, as the column is returned separately.
            object = {kind, node->Name(), {}};
            return true;
        }
    return false;
}

void SchemaFinder::showDependencies(bool usedBy)
{
    ObjectRef object;
    QString column;
    const db::DependencyIndex *dependencies = index();
    if (!m_dependencies)
        m_dependencies = new SchemaFindDialog(wb, false);
    // The null test comes first because the index is dereferenced in the call. The dialog keeps
    // its own list of references, so it does not need the index afterwards.
    if (dependencies && objectOf(MetaTreeView::nodeOf(wb.TreeView->currentItem()), object, column))
        m_dependencies->showDependencies(object, column, usedBy, *dependencies);
    else
        m_dependencies->showNothing(usedBy);
    m_dependencies->show();
    m_dependencies->raise();
}

// The same window is used again with its last text and results; selecting the text lets typing
// replace it. Raising and activating matter when the window is already open behind another. The
// workbench owns the dialog returned, so callers must not delete it.
SchemaFindDialog *SchemaFinder::openSearch()
{
    if (!m_search)
        m_search = new SchemaFindDialog(wb, true);
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
    m_search->edtProcurar->setFocus();
    m_search->edtProcurar->selectAll();
    return m_search;
}

} // namespace quillet::workbench
