#pragma once
// What each object uses and what uses it, down to the column where the
// server records one. Built once from the catalogue records: the rows of
// RDB$DEPENDENCIES, completed from the catalogue where that table is silent
// (domains of table columns, foreign keys, keys and indices on their columns,
// a trigger's or CHECK constraint's own table, TYPE OF COLUMN parameters).
// Asking about one object afterwards touches only its own edges.

#include "metacatalog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace quillet::db {

// Kinds in the order a bare name is resolved in (a constraint and the index
// behind it often share a name: the constraint is what breaks).
enum class ObjectKind {
    Table,
    View,
    Procedure,
    Function,
    Trigger,
    Package,
    Domain,
    Generator,
    Exception,
    Constraint,
    Index,
    // Named by descriptions only; nothing depends on them here.
    Role,
    Collation,
    Database,
};

// "table", "view", ... as the command line prints them.
QString objectKindName(ObjectKind kind);

struct ObjectRef {
    ObjectKind kind = ObjectKind::Table;
    QString name;
    // A column of a table or view, a procedure's output column, or the
    // member of a package; empty for the object as a whole.
    QString part;

    QString text() const { return part.isEmpty() ? name : name + u'.' + part; }
    bool sameObject(const ObjectRef &o) const { return kind == o.kind && name == o.name; }
    bool operator==(const ObjectRef &o) const { return sameObject(o) && part == o.part; }
};

class DependencyIndex {
public:
    // The catalogue must outlive the index, which reads its columns.
    explicit DependencyIndex(const catalog::Catalog &catalog);

    // The object of that name (exactly, else ignoring letter case), in the
    // kinds' order; false when the catalogue has none.
    bool find(const QString &name, ObjectRef &object) const;
    // The column's name as stored (exactly, else ignoring letter case), or
    // empty when the table or view has no such column.
    QString findColumn(const ObjectRef &relation, const QString &column) const;

    // What the object (or one of its columns) uses: the other objects with
    // the column used where there is one. An object's use of its own columns
    // shows only when a column is asked about.
    QList<ObjectRef> uses(const ObjectRef &object, const QString &column = {}) const;
    // What uses the object (or that column of it), with the user's own
    // column where the use belongs to one (a computed column, a foreign key).
    QList<ObjectRef> usedBy(const ObjectRef &object, const QString &column = {}) const;
    // Everything that uses it directly or through others, each object once
    // (without columns), nearest first; circles end where they close.
    QList<ObjectRef> usedByTransitive(const ObjectRef &object, const QString &column = {}) const;

private:
    struct Edge {
        ObjectRef from, to; // from.part: the dependent column; to.part: the column used
    };
    static QString key(ObjectKind kind, const QString &name);
    void add(ObjectRef from, ObjectRef to);
    // The object a row of RDB$DEPENDENCIES names; false for kinds not listed
    // (users, roles, character sets, collations, filters).
    bool mapObject(int type, const QString &name, const QString &package, ObjectRef &out) const;

    const catalog::Catalog &c;
    std::vector<Edge> m_edges;
    QSet<QString> m_edgeKeys;
    QHash<QString, QList<int>> m_out, m_in; // object key -> edges
    QHash<QString, ObjectKind> m_objects;   // name -> kind it resolves to
    QHash<QString, QString> m_upperNames;   // upper-case name -> name
    QHash<QString, QPair<QString, QString>> m_computedColumns; // RDB$n -> relation, column
};

} // namespace quillet::db
