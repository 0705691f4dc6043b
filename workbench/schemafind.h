#pragma once
// Finding one's way in the schema from the workbench: "Usa" and "Usado por"
// of the selected object or column (on the tree's menu and the Code page),
// and "Procurar no banco" (Ctrl+Shift+F) over names and every source. Both
// work on the catalogue of the last metadata load, in memory; each listed
// entry jumps to its object in the tree, and a search hit to its line on
// the Code page.

#include "metadeps.h"
#include "metasearch.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace quillet {

class TfrmScriptSQL;

namespace db {
class TMetaNode;
}

namespace workbench {

// The list of what an object uses or what uses it, or of search hits.
class SchemaFindDialog : public QDialog {
    Q_OBJECT
public:
    SchemaFindDialog(TfrmScriptSQL &wb, bool search);

    QLineEdit *edtProcurar = nullptr; // search only
    QCheckBox *chkRegex = nullptr;
    QCheckBox *chkCodeOnly = nullptr;
    QLabel *lblFindStatus = nullptr;
    QListWidget *lstFound = nullptr;

    // Fills the list with an object's dependencies.
    void showDependencies(const db::ObjectRef &object, const QString &column, bool usedBy,
                          const db::DependencyIndex &index);
    // No object is selected (a group, a grant, a parameter): says so.
    void showNothing(bool usedBy);
    void runSearch();

private:
    void jump(QListWidgetItem *item);

    TfrmScriptSQL &wb;
    QList<db::SearchHit> m_hits;
    QList<db::ObjectRef> m_refs;
};

// Owned by the workbench: the actions, the dependency index of the current
// metadata (built on first use) and the one search window.
class SchemaFinder : public QObject {
    Q_OBJECT
public:
    explicit SchemaFinder(TfrmScriptSQL &wb);
    ~SchemaFinder() override;

    // "Usa" (false) or "Usado por" (true) of the tree's selected node.
    void showDependencies(bool usedBy);
    // "Procurar no banco": the search window, shown and focused.
    SchemaFindDialog *openSearch();
    // The object a tree node stands for (false for groups, grants, roles,
    // parameters), with the column of a field node.
    static bool objectOf(const db::TMetaNode *node, db::ObjectRef &object, QString &column);

private:
    const db::DependencyIndex *index();

    TfrmScriptSQL &wb;
    std::shared_ptr<const db::catalog::Catalog> m_catalog; // the index's
    std::unique_ptr<db::DependencyIndex> m_index;
    SchemaFindDialog *m_search = nullptr;
    SchemaFindDialog *m_dependencies = nullptr;
};

} // namespace workbench
} // namespace quillet
