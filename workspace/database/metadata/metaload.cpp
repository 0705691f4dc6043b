// Assembling the metadata tree and the whole-database script from the
// catalogue records (metacatalog.h) and the DDL built from them (metaddl.h).

#include "meta.h"
#include "metaddl.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace quillet::db {

using namespace catalog;

namespace {

// The sections of the whole-database script, in the order they run.
struct ScriptSections {
    QStringList collations, roles, udfs, generators, domains, exceptions, procHeaders, tables, keys,
        foreignKeys, indices, views, lateColumns, checks, packageHeaders, procBodies, triggers, grants, comments;

    QString text(const Catalog &c) const
    {
        // The defaults the script relies on, as a comment: the database it
        // runs in is made beforehand, with these or others.
        QString create = QStringLiteral("/* CREATE DATABASE 'file'");
        if (c.pageSize > 0)
            create += QStringLiteral(" PAGE_SIZE %1").arg(c.pageSize);
        if (!c.defaultCharset.isEmpty())
            create += QStringLiteral(" DEFAULT CHARACTER SET ") + c.defaultCharset;
        QStringList script{QStringLiteral("SET SQL DIALECT 3;"), create + QStringLiteral("; */")};
        const auto section = [&](const char *title, const QStringList &statements, bool psql = false) {
            if (statements.isEmpty())
                return;
            script.append(QStringLiteral("\n/* %1 */").arg(QLatin1String(title)));
            script.append(psql ? psqlBlock(statements) : statements.join(u'\n'));
            script.append(QStringLiteral("COMMIT WORK;"));
        };
        section("Collations", collations);
        section("Roles", roles);
        section("External functions", udfs);
        section("Generators", generators);
        section("Domains", domains);
        section("Exceptions", exceptions);
        section("Procedure and function headers", procHeaders, true);
        section("Tables", tables);
        section("Primary keys and unique constraints", keys);
        section("Foreign keys", foreignKeys);
        section("Indices", indices);
        section("Views", views);
        section("Computed columns that read other tables", lateColumns);
        section("Check constraints", checks);
        section("Package headers", packageHeaders, true);
        section("Procedure, function and package bodies", procBodies, true);
        section("Triggers", triggers, true);
        section("Grants", grants);
        section("Comments", comments);
        return script.join(u'\n') + u'\n';
    }
};

// Builds the tree under the database node from the catalogue, and the
// whole-database script with it: each object's statements go to its node and
// to their section of the script.
class TreeBuilder {
public:
    TreeBuilder(const Catalog &c, TMetaNode &root) : c(c), root(root), b(c), grantBuilder(c) {}

    ScriptSections build()
    {
        for (const Collation &k : c.collations)
            s.collations.append(b.collationDDL(k));
        addSimpleObjects();
        sortRelationParts();
        for (const Relation &rel : c.relations)
            if (!rel.isView())
                addTable(rel);
        addViews();
        addRoutines();
        addScriptOnlyGrants();
        for (const Trigger *t : databaseTriggers)
            if (!t->source.isEmpty())
                s.triggers.append(b.triggerText(*t));
        // Checks run in the order they were made in (across tables), so that
        // the engine numbers the unnamed ones in the same order again.
        std::stable_sort(pendingChecks.begin(), pendingChecks.end(),
                         [](const auto &x, const auto &y) { return x.first < y.first; });
        for (const auto &k : pendingChecks)
            s.checks.append(k.second);
        for (const Comment &k : c.comments)
            if (const QString ddl = DdlBuilder::commentDDL(k); !ddl.isEmpty())
                s.comments.append(ddl);
        return std::move(s);
    }

private:
    // A node of the root with its DDL, which also goes to a script section.
    TMetaNode *addNode(MetaKind kind, const QString &name, QString ddl, QStringList &section)
    {
        auto n = std::make_unique<TMetaNode>(kind, name);
        section.append(ddl);
        n->setDDL(std::move(ddl));
        return root.add(std::move(n));
    }

    // Roles, external functions, generators, domains and exceptions.
    void addSimpleObjects()
    {
        for (const QString &name : c.roles)
            addNode(MetaKind::Role, name, DdlBuilder::roleDDL(name), s.roles);
        for (const Function &f : c.functions) {
            TMetaNode *n = addNode(MetaKind::UDF, f.name, b.functionDDL(f), s.udfs);
            for (const FuncArg &a : f.args) {
                const QString name = a.position == 0 ? QStringLiteral("RESULT")
                                                     : QStringLiteral("ARG%1").arg(a.position);
                auto arg = std::make_unique<TMetaNode>(MetaKind::UDFField, name);
                arg->setDDL(b.argTypeText(a));
                n->add(std::move(arg));
            }
        }
        for (const Generator &g : c.generators)
            addNode(MetaKind::Generator, g.name, DdlBuilder::generatorDDL(g), s.generators);
        // User domains only: the engine names the others RDB$<n>.
        QStringList domains;
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            if (!isGeneratedDomain(it.key()))
                domains.append(it.key());
        domains.sort();
        for (const QString &name : domains)
            addNode(MetaKind::Domain, name, b.domainDDL(c.fields.value(name)), s.domains);
        for (const auto &[name, message] : c.exceptions)
            addNode(MetaKind::Exception, name, DdlBuilder::exceptionDDL(name, message), s.exceptions);
    }

    // Triggers, constraints and indices by the table or view they belong to.
    void sortRelationParts()
    {
        for (const Trigger &t : c.triggers) {
            if (!t.relation.isEmpty())
                triggersOf[t.relation].push_back(&t);
            else if ((t.type >= 8192 && t.type <= 8196) || isDdlTriggerType(t.type))
                databaseTriggers.push_back(&t);
        }
        QSet<QString> constraintIndices;
        for (const Constraint &k : c.constraints) {
            constraintsOf[k.relation].push_back(&k);
            if (!k.index.isEmpty())
                constraintIndices.insert(k.index);
        }
        QStringList names = c.indices.keys();
        names.sort();
        for (const QString &name : names) {
            const IndexDef &ix = *c.indices.constFind(name);
            if (!constraintIndices.contains(name))
                indicesOf[ix.relation].push_back(&ix);
        }
    }

    // Type, nullability and default of a column, for the editor's hints.
    void setColumnTraits(TMetaTableField &f, const RelationField &rf, const FieldDef &fd) const
    {
        const QString def = rf.defaultSource.isEmpty() ? fd.defaultSource : rf.defaultSource;
        f.setColumnTraits(fd.computedSource.isEmpty() ? b.typeText(fd) : b.typeText(fd) + QStringLiteral(" COMPUTED"),
                          rf.notNull || fd.notNull, def.trimmed());
    }

    void addTrigger(TMetaNode *parent, const Trigger &t)
    {
        auto n = std::make_unique<TMetaNode>(MetaKind::Trigger, t.name);
        if (t.source.isEmpty()) {
            n->setDDL(QStringLiteral("/* trigger %1: no source */").arg(t.name));
        } else {
            const QString text = b.triggerText(t);
            n->setDDL(psqlBlock({text}));
            s.triggers.append(text);
        }
        parent->add(std::move(n));
    }

    // A child node of a table for a constraint or index; its DDL also goes
    // to the table's own DDL.
    TMetaNode *addPart(TMetaNode &table, QStringList &own, MetaKind kind, const QString &name, QString ddl)
    {
        auto n = std::make_unique<TMetaNode>(kind, name);
        own.append(ddl);
        n->setDDL(std::move(ddl));
        return table.add(std::move(n));
    }

    void addTable(const Relation &rel)
    {
        auto table = std::make_unique<TMetaTable>(MetaKind::Table, rel.name);
        const auto &constraints = constraintsOf.value(rel.name);
        QSet<QString> primaryCols, foreignCols;
        for (const Constraint *k : constraints) {
            const QStringList segs = c.indices.value(k->index).segments;
            if (k->type == QLatin1String("PRIMARY KEY"))
                primaryCols.unite(QSet<QString>(segs.begin(), segs.end()));
            else if (k->type == QLatin1String("FOREIGN KEY"))
                foreignCols.unite(QSet<QString>(segs.begin(), segs.end()));
        }
        QStringList columns;
        for (const RelationField &rf : rel.fields) {
            auto f = std::make_unique<TMetaTableField>(MetaKind::TableField, rf.name);
            const QString col = b.columnText(rf);
            f->setDDL(QStringLiteral("ALTER TABLE ") + quoted(rel.name) + QStringLiteral(" ADD ") + col + u';');
            columns.append(col);
            if (const FieldDef *fd = b.field(rf.source)) {
                f->setFieldType(fieldType(*fd));
                f->setTypeText(isGeneratedDomain(rf.source) ? b.typeText(*fd) : rf.source);
                setColumnTraits(*f, rf, *fd);
                if (b.readsOtherTables(rel.name, rf)) {
                    columns.last() = b.columnText(rf, true);
                    s.lateColumns.append(b.computedColumnDDL(rel.name, rf.name, *fd));
                }
            }
            f->setKeys(primaryCols.contains(rf.name), foreignCols.contains(rf.name));
            table->add(std::move(f));
        }
        const QString create = b.tableDDL(rel, columns);
        s.tables.append(create);

        // The table's own DDL: the table as it stands, with its constraints
        // and indices.
        QStringList own{create};
        for (const auto &[type, kind] : {std::pair{"PRIMARY KEY", MetaKind::Primary},
                                         std::pair{"UNIQUE", MetaKind::Unique},
                                         std::pair{"FOREIGN KEY", MetaKind::Foreign}}) {
            for (const Constraint *k : constraints)
                if (k->type == QLatin1String(type))
                    (kind == MetaKind::Foreign ? s.foreignKeys : s.keys)
                        .append(addPart(*table, own, kind, k->name, b.constraintDDL(*k))->AsDDL());
        }
        std::vector<const Constraint *> tableChecks;
        for (const Constraint *k : constraints)
            if (k->type == QLatin1String("CHECK"))
                tableChecks.push_back(k);
        std::sort(tableChecks.begin(), tableChecks.end(), [&](const Constraint *x, const Constraint *y) {
            return c.checkOrder.value(x->name) < c.checkOrder.value(y->name);
        });
        for (const Constraint *k : tableChecks)
            pendingChecks.push_back({c.checkOrder.value(k->name),
                              addPart(*table, own, MetaKind::Check, k->name, b.constraintDDL(*k))->AsDDL()});
        for (const IndexDef *ix : indicesOf.value(rel.name))
            s.indices.append(addPart(*table, own, MetaKind::Index, ix->name, b.indexDDL(*ix))->AsDDL());
        for (const Trigger *t : triggersOf.value(rel.name))
            addTrigger(table.get(), *t);
        grantBuilder.addGrants(table.get(), rel.name, 0, rel.owner, s.grants);
        table->setDDL(own.join(QStringLiteral("\n")));
        root.add(std::move(table));
    }

    // Views: the tree by name, the script in dependency order.
    void addViews()
    {
        QHash<QString, QString> viewDDL;
        for (const Relation &rel : c.relations) {
            if (!rel.isView())
                continue;
            auto view = std::make_unique<TMetaNode>(MetaKind::View, rel.name);
            for (const RelationField &rf : rel.fields) {
                auto f = std::make_unique<TMetaTableField>(MetaKind::Field, rf.name);
                const FieldDef *fd = b.field(rf.source);
                f->setDDL(quoted(rf.name) + u' ' + (fd ? b.typeText(*fd) : QString()));
                if (fd) {
                    f->setFieldType(fieldType(*fd));
                    f->setTypeText(b.typeText(*fd));
                    setColumnTraits(*f, rf, *fd);
                }
                view->add(std::move(f));
            }
            const QString ddl = b.viewDDL(rel);
            view->setDDL(ddl);
            viewDDL.insert(rel.name, ddl);
            for (const Trigger *t : triggersOf.value(rel.name))
                addTrigger(view.get(), *t);
            grantBuilder.addGrants(view.get(), rel.name, 0, rel.owner, s.grants);
            root.add(std::move(view));
        }
        for (const Relation *v : viewsInOrder(c))
            s.views.append(viewDDL.value(v->name));
    }

    // Procedures: headers with empty bodies first, so that everything may
    // refer to them; the bodies once tables and views exist. Functions
    // written in PSQL and packages are not nodes of the tree, but the
    // whole-database script needs them: procedures and triggers call them.
    // A function starts as an empty body (it returns NULL) and gets its own
    // body with the procedures; a package header comes after the views and
    // its body after the routines it may call.
    void addRoutines()
    {
        for (const Procedure &p : c.procedures) {
            auto n = std::make_unique<TMetaNode>(MetaKind::Procedure, p.name);
            bool selectable = false;
            for (const ProcParam &a : p.params) {
                auto f = std::make_unique<TMetaNode>(a.output ? MetaKind::ProcOutField : MetaKind::ProcInField,
                                                     a.name);
                f->setDDL(b.paramText(a, false));
                n->add(std::move(f));
                selectable |= a.output;
            }
            if (p.source.isEmpty()) {
                n->setDDL(QStringLiteral("/* procedure %1: no source */").arg(p.name));
            } else {
                n->setDDL(psqlBlock({b.procedureHead(p, false, false) + p.source}));
                s.procHeaders.append(b.procedureHead(p, false, true) +
                                     (selectable ? QStringLiteral("BEGIN SUSPEND; END")
                                                 : QStringLiteral("BEGIN EXIT; END")));
                s.procBodies.append(b.procedureHead(p, true, false) + p.source);
            }
            grantBuilder.addGrants(n.get(), p.name, 5, p.owner, s.grants);
            root.add(std::move(n));
        }
        for (const PsqlFunction &fn : c.psqlFunctions) {
            if (fn.source.isEmpty())
                continue; // external functions have no PSQL to write
            s.procHeaders.append(b.functionHead(fn, false, true) + QStringLiteral("BEGIN END"));
            s.procBodies.append(b.functionHead(fn, true, false) + fn.source);
        }
        for (const Package &pk : c.packages)
            if (!pk.header.isEmpty())
                s.packageHeaders.append(DdlBuilder::packageHeaderDDL(pk));
        for (const Package &pk : c.packages)
            if (!pk.body.isEmpty())
                s.procBodies.append(DdlBuilder::packageBodyDDL(pk));
    }

    // Grants on objects the tree does not show, then the role grants, filed
    // under their roles.
    void addScriptOnlyGrants()
    {
        for (const PsqlFunction &fn : c.psqlFunctions)
            grantBuilder.addGrants(nullptr, fn.name, 15, fn.owner, s.grants);
        for (const Package &pk : c.packages)
            grantBuilder.addGrants(nullptr, pk.name, 18, pk.owner, s.grants);
        for (const auto &[name, message] : c.exceptions)
            grantBuilder.addGrants(nullptr, name, 7, c.exceptionOwners.value(name), s.grants);
        for (const Generator &g : c.generators)
            grantBuilder.addGrants(nullptr, g.name, 14, g.owner, s.grants);
        for (const auto &role : root.GroupOf(MetaKind::Role)->nodes)
            grantBuilder.addGrants(role.get(), role->Name(), 13, QString(), s.grants);
    }

    const Catalog &c;
    TMetaNode &root;
    DdlBuilder b;
    const GrantBuilder grantBuilder;
    ScriptSections s;
    std::vector<std::pair<QString, QString>> pendingChecks; // creation order, statement
    QHash<QString, std::vector<const Trigger *>> triggersOf;
    std::vector<const Trigger *> databaseTriggers;
    QHash<QString, std::vector<const Constraint *>> constraintsOf;
    QHash<QString, std::vector<const IndexDef *>> indicesOf;
};

} // namespace

void TMetaDatabase::LoadFromDatabase(DatabaseTransaction &transaction)
{
    if (!transaction.DataBase())
        throw EDatabaseError(QStringLiteral("The transaction has no database."));
    for (TMetaGroup &g : groups())
        g.nodes.clear();
    setDDL(QString());

    m_catalog.reset();
    auto catalogue = std::make_shared<Catalog>();
    readCatalog(transaction, *catalogue);
    const Catalog &c = *catalogue;
    m_defaultCharset = c.defaultCharset == QLatin1String("NONE") ? QString() : c.defaultCharset;
    m_functionNames.clear();
    for (const PsqlFunction &fn : c.psqlFunctions)
        m_functionNames.append(fn.name);
    m_packageNames.clear();
    for (const Package &pk : c.packages)
        m_packageNames.append(pk.name);
    const ScriptSections script = TreeBuilder(c, *this).build();
    // Tree order: by name within each group (fields and parameters keep
    // their declared order).
    for (TMetaGroup &g : groups()) {
        std::stable_sort(g.nodes.begin(), g.nodes.end(),
                         [](const auto &a, const auto &b) { return a->Name() < b->Name(); });
    }
    setDDL(script.text(c));
    setName(transaction.DataBase()->DatabaseName());
    m_catalog = std::move(catalogue);
}

} // namespace quillet::db
