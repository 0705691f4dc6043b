/*
 * Turns a database catalogue into a graph of which objects use which, and answers lookups and
 * queries on it. The constructor does all the building: it registers object names, then computed
 * columns, then adds edges from the recorded dependencies and from keys, indices, triggers and
 * parameters. Each recorded dependency goes through mapObject, which turns a numeric type and a
 * name into an object reference, and add stores each distinct edge once, reachable from both ends.
 * The const queries only read that result: uses follows edges forward, usedBy backward, and
 * usedByTransitive repeats usedBy until nothing new turns up.
 */
#include "metadeps.h"

#include "metaddl.h"

#include <algorithm>

namespace quillet::db {

using namespace catalog;

// The enum value is the array index, so the order here must match the declaration of ObjectKind. A
// new kind needs its entry at the same position, or the lookup gives a wrong word or reads past
// the end.
QString objectKindName(ObjectKind kind)
{
    static const char *const names[] = {"table",     "view",   "procedure", "function",  "trigger",   "package",
                                        "domain",    "generator", "exception", "constraint", "index",
                                        "role",      "collation", "database"};
    return QLatin1String(names[int(kind)]);
}

// The kind goes first so that a table and an index of the same name get different keys.
QString DependencyIndex::key(ObjectKind kind, const QString &name) { return QString::number(int(kind)) + u':' + name; }

DependencyIndex::DependencyIndex(const Catalog &catalog) : c(catalog)
{
    // Names in the order they resolve in: the first kind to claim one keeps it.
    const auto object = [this](ObjectKind kind, const QString &name) {
        if (!m_objects.contains(name))
            m_objects.insert(name, kind);
        // Here a later name replaces an earlier one that differs only in case. That affects only
        // lookups with no exact match, since find tries the exact spelling first.
        m_upperNames.insert(name.toUpper(), name);
    };
    for (const Relation &rel : c.relations)
        object(rel.isView() ? ObjectKind::View : ObjectKind::Table, rel.name);
    for (const Procedure &p : c.procedures)
        object(ObjectKind::Procedure, p.name);
    for (const PsqlFunction &f : c.psqlFunctions)
        object(ObjectKind::Function, f.name);
    for (const Function &f : c.functions)
        object(ObjectKind::Function, f.name);
    for (const Trigger &t : c.triggers)
        object(ObjectKind::Trigger, t.name);
    for (const Package &p : c.packages)
        object(ObjectKind::Package, p.name);
    for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
        if (!isGeneratedDomain(it.key()))
            object(ObjectKind::Domain, it.key());
    for (const Generator &g : c.generators)
        object(ObjectKind::Generator, g.name);
    for (const auto &e : c.exceptions)
        object(ObjectKind::Exception, e.first);
    for (const Constraint &k : c.constraints)
        object(ObjectKind::Constraint, k.name);
    for (auto it = c.indices.cbegin(); it != c.indices.cend(); ++it)
        object(ObjectKind::Index, it.key());

    // Columns: their domains, and the RDB$n sources of computed ones, which
    // name the column in RDB$DEPENDENCIES.
    // (A view's columns borrow their base columns' fields: left out.)
    for (const Relation &rel : c.relations) {
        // This loop must run before the dependencies are read, because mapObject resolves type 3
        // through m_computedColumns.
        if (rel.isView())
            continue;
        for (const RelationField &f : rel.fields) {
            // A source missing from the catalogue yields a default record with no computed text,
            // so the column then counts as an ordinary one.
            if (!c.fields.value(f.source).computedSource.isEmpty())
                m_computedColumns.insert(f.source, {rel.name, f.name});
            else if (!isGeneratedDomain(f.source))
                add({ObjectKind::Table, rel.name, f.name}, {ObjectKind::Domain, f.source, {}});
        }
    }

    for (const Dependency &d : c.dependencies) {
        ObjectRef from, to;
        // Rows whose type has no kind here, or whose computed column is unknown, are dropped
        // whole: an edge needs both ends.
        if (!mapObject(d.dependentType, d.dependent, QString(), from) ||
            !mapObject(d.dependedOnType, d.dependedOn, d.package, to))
            continue;
        // mapObject may have set the part already, to a packaged routine or a computed column, and
        // that must not be overwritten. An empty field name leaves the edge pointing at the object
        // as a whole.
        if (to.part.isEmpty())
            to.part = d.field;
        add(std::move(from), std::move(to));
    }

    // Keys and indices on their columns; a foreign key also on the columns it
    // references, which its own columns use.
    QSet<QString> constraintIndices;
    for (const Constraint &k : c.constraints) {
        // Remembered so that the index loop below skips it: the constraint already stands for its
        // index.
        constraintIndices.insert(k.index);
        const ObjectRef self{ObjectKind::Constraint, k.name, {}};
        const ObjectRef table{ObjectKind::Table, k.relation, {}};
        add(self, table);
        const QStringList columns = c.indices.value(k.index).segments;
        for (const QString &column : columns)
            add(self, {ObjectKind::Table, k.relation, column});
        if (k.type != QLatin1String("FOREIGN KEY"))
            continue;
        // A foreign key finds its parent by constraint name. If that is not in the catalogue, the
        // key keeps the edges to its own table and columns only.
        const auto parent = c.constraintIndex.constFind(k.uniqueName);
        if (parent == c.constraintIndex.constEnd())
            continue;
        const Constraint &uq = c.constraints[size_t(*parent)];
        const QStringList referenced = c.indices.value(uq.index).segments;
        // Columns pair up by position. For a key on ORDERS (CUST_ID) referencing CUSTOMER (ID),
        // both the constraint and the column ORDERS.CUST_ID get an edge to CUSTOMER.ID. The size
        // check covers a key with fewer known columns than its parent.
        for (qsizetype i = 0; i < referenced.size(); ++i) {
            const ObjectRef target{ObjectKind::Table, uq.relation, referenced.at(i)};
            add(self, target);
            if (i < columns.size())
                add({ObjectKind::Table, k.relation, columns.at(i)}, target);
        }
    }
    for (auto it = c.indices.cbegin(); it != c.indices.cend(); ++it) {
        if (constraintIndices.contains(it.key()))
            continue;
        ObjectRef table;
        if (!mapObject(0, it->relation, QString(), table))
            continue;
        add({ObjectKind::Index, it.key(), {}}, table);
        for (const QString &column : it->segments)
            add({ObjectKind::Index, it.key(), {}}, {table.kind, table.name, column});
    }
    // A trigger uses its table even when its body names no column.
    for (const Trigger &t : c.triggers) {
        ObjectRef table;
        // A trigger without a relation has no table to link to.
        if (!t.relation.isEmpty() && mapObject(0, t.relation, QString(), table))
            add({ObjectKind::Trigger, t.name, {}}, table);
    }
    // CHECK constraints are recorded through their system triggers (mapped
    // above); TYPE OF COLUMN parameters are not recorded at all.
    const auto typeOfColumns = [this](ObjectKind kind, const QString &name, const std::vector<ProcParam> &params) {
        for (const ProcParam &p : params) {
            ObjectRef table;
            if (!p.relation.isEmpty() && mapObject(0, p.relation, QString(), table))
                add({kind, name, {}}, {table.kind, table.name, p.field});
        }
    };
    for (const Procedure &p : c.procedures)
        typeOfColumns(ObjectKind::Procedure, p.name, p.params);
    for (const PsqlFunction &f : c.psqlFunctions)
        typeOfColumns(ObjectKind::Function, f.name, f.params);
}

// Translates a numeric dependency type and a name into an object reference. On false, out has
// already been partly overwritten, so the caller must discard it.
bool DependencyIndex::mapObject(int type, const QString &name, const QString &package, ObjectRef &out) const
{
    out.name = name;
    out.part.clear();
    // Tested before the type, so a name with a package becomes a part of that package whatever its
    // type number says.
    if (!package.isEmpty()) { // a packaged routine is a member of its package
        out = {ObjectKind::Package, package, name};
        return true;
    }
    switch (type) {
    case 0:
    case 1: {
        // Type 0 alone does not tell a table from a view, so the catalogue decides.
        const auto it = c.relationIndex.constFind(name);
        // System tables are not in the catalogue: they are tables.
        out.kind = type == 1 || (it != c.relationIndex.constEnd() && c.relations[size_t(*it)].isView())
                       ? ObjectKind::View
                       : ObjectKind::Table;
        return true;
    }
    case 2:
        // The trigger behind a CHECK constraint is reported as the constraint itself.
        if (const auto it = c.checkConstraintOf.constFind(name); it != c.checkConstraintOf.constEnd()) {
            out = {ObjectKind::Constraint, *it, {}};
            return true;
        }
        out.kind = ObjectKind::Trigger;
        return true;
    case 3: { // a computed column, named by its RDB$n source
        const auto it = m_computedColumns.constFind(name);
        if (it == m_computedColumns.constEnd())
            return false;
        // The part is set after this call because mapObject clears it. If RDB$12 is the source of
        // ORDERS.TOTAL, the result is the table ORDERS with the part TOTAL.
        if (!mapObject(0, it->first, QString(), out))
            return false;
        out.part = it->second;
        return true;
    }
    case 4:
    case 9:
        out.kind = ObjectKind::Domain;
        return true;
    case 5:
        out.kind = ObjectKind::Procedure;
        return true;
    case 6:
    case 10:
        out.kind = ObjectKind::Index;
        return true;
    case 7:
        out.kind = ObjectKind::Exception;
        return true;
    case 14:
        out.kind = ObjectKind::Generator;
        return true;
    case 15:
        out.kind = ObjectKind::Function;
        return true;
    case 18:
    case 19:
        out.kind = ObjectKind::Package;
        return true;
    default:
        return false;
    }
}

// The duplicate check includes the parts, but m_out and m_in are keyed by object alone, so one
// lookup gives the edges of an object and all its columns. They hold positions in m_edges, which
// stay valid only while edges are appended and never removed or reordered.
void DependencyIndex::add(ObjectRef from, ObjectRef to)
{
    const QString fromKey = key(from.kind, from.name), toKey = key(to.kind, to.name);
    const QString edgeKey = fromKey + u'.' + from.part + u'>' + toKey + u'.' + to.part;
    if (m_edgeKeys.contains(edgeKey))
        return;
    m_edgeKeys.insert(edgeKey);
    const int index = int(m_edges.size());
    m_edges.push_back({std::move(from), std::move(to)});
    m_out[fromKey].append(index);
    m_in[toKey].append(index);
}

// The exact spelling wins, then the upper-case form is tried, so "customer" finds CUSTOMER. The
// result carries the stored spelling, and object is left untouched when nothing matches.
bool DependencyIndex::find(const QString &name, ObjectRef &object) const
{
    QString stored = name;
    if (!m_objects.contains(stored))
        stored = m_upperNames.value(name.toUpper());
    const auto it = m_objects.constFind(stored);
    if (stored.isEmpty() || it == m_objects.constEnd())
        return false;
    object = {*it, stored, {}};
    return true;
}

// Returns the column's stored spelling, or an empty string if the object is no table or view, is
// not in the catalogue, or lacks the column. Two passes are needed so that an exact match beats an
// earlier column differing only in case.
QString DependencyIndex::findColumn(const ObjectRef &relation, const QString &column) const
{
    const auto it = c.relationIndex.constFind(relation.name);
    if ((relation.kind != ObjectKind::Table && relation.kind != ObjectKind::View) || it == c.relationIndex.constEnd())
        return {};
    const std::vector<RelationField> &fields = c.relations[size_t(*it)].fields;
    for (const RelationField &f : fields)
        if (f.name == column)
            return f.name;
    for (const RelationField &f : fields)
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return f.name;
    return {};
}

namespace {

void sortRefs(QList<ObjectRef> &refs)
{
    std::sort(refs.begin(), refs.end(), [](const ObjectRef &a, const ObjectRef &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.name != b.name ? a.name < b.name : a.part < b.part;
    });
}

// Different edges can lead to the same reference: two columns of one table based on the same
// domain would otherwise list that domain twice.
void appendOnce(QList<ObjectRef> &refs, const ObjectRef &ref)
{
    if (!refs.contains(ref))
        refs.append(ref);
}

} // namespace

QList<ObjectRef> DependencyIndex::uses(const ObjectRef &object, const QString &column) const
{
    QList<ObjectRef> found;
    for (const int i : m_out.value(key(object.kind, object.name))) {
        const Edge &e = m_edges[size_t(i)];
        // Without a column, edges within the object are left out; with one, they count. If TOTAL
        // is computed from PRICE in the same table, the table does not list itself, but asking for
        // TOTAL gives PRICE.
        if (column.isEmpty() ? !e.to.sameObject(object) : e.from.part == column)
            appendOnce(found, e.to);
    }
    sortRefs(found);
    return found;
}

QList<ObjectRef> DependencyIndex::usedBy(const ObjectRef &object, const QString &column) const
{
    QList<ObjectRef> found;
    for (const int i : m_in.value(key(object.kind, object.name))) {
        const Edge &e = m_edges[size_t(i)];
        // With a column, only edges that name it match; a user recorded against the table as a
        // whole is not listed.
        if (column.isEmpty() ? !e.from.sameObject(object) : e.to.part == column)
            appendOnce(found, e.from);
    }
    sortRefs(found);
    return found;
}

// Walks breadth first, so direct users come before indirect ones. The starting object is marked as
// seen at once and is never reported, and since each object is expanded only once, cycles end.
QList<ObjectRef> DependencyIndex::usedByTransitive(const ObjectRef &object, const QString &column) const
{
    QSet<QString> seen{key(object.kind, object.name)};
    QList<ObjectRef> reached;
    QList<ObjectRef> level = usedBy(object, column);
    while (!level.isEmpty()) {
        QList<ObjectRef> next;
        for (ObjectRef ref : std::as_const(level)) {
            // From here on whole objects count: a column that uses the start brings in its table,
            // and the next level holds everything that uses any part of that table.
            ref.part.clear();
            const QString k = key(ref.kind, ref.name);
            if (seen.contains(k))
                continue;
            seen.insert(k);
            reached.append(ref);
            next += usedBy(ref);
        }
        level = std::move(next);
    }
    return reached;
}

} // namespace quillet::db
