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

// Views after the views they read; otherwise by name.
std::vector<const Relation *> viewsInOrder(const Catalog &c)
{
    // These are pointers into c.relations, so they hold only while the catalogue is neither
    // changed nor destroyed.
    std::vector<const Relation *> views;
    for (const Relation &r : c.relations)
        if (r.isView())
            views.push_back(&r);
    std::vector<const Relation *> ordered;
    // done holds the views already placed in ordered, visiting those on the current recursion
    // path. The second set stops views that depend on each other from recursing without end; the
    // edge that closes such a circle is ignored.
    QSet<QString> done, visiting;
    // Depth first, with a view added after everything it reads. If A reads B, visit(A) first calls
    // visit(B), so B is pushed before A; when the outer loop reaches B, done makes it return at
    // once.
    std::function<void(const Relation *)> visit = [&](const Relation *v) {
        if (done.contains(v->name) || visiting.contains(v->name))
            return;
        visiting.insert(v->name);
        QStringList deps(c.relationDeps.value(v->name).begin(), c.relationDeps.value(v->name).end());
        // Sorting fixes the order in which dependencies are visited, so the resulting script does
        // not depend on the order the container hands them out.
        deps.sort();
        for (const QString &d : deps) {
            // A dependency may be a table or a name without a relation record. Neither needs a
            // place here, because the script creates tables in an earlier section than views.
            auto it = c.relationIndex.constFind(d);
            if (it != c.relationIndex.constEnd() && c.relations[size_t(*it)].isView())
                visit(&c.relations[size_t(*it)]);
        }
        visiting.remove(v->name);
        done.insert(v->name);
        ordered.push_back(v);
    };
    for (const Relation *v : views)
        visit(v);
    return ordered;
}

} // namespace

// Each object's DDL is built once per purpose: for its tree node, and for one of the section
// lists. The lists are joined only at the end, in an order where a statement finds what it refers
// to, so the order of the loops here is not the order of the script.
void TMetaDatabase::LoadFromDatabase(DatabaseTransaction &transaction)
{
    if (!transaction.DataBase())
        throw EDatabaseError(QStringLiteral("The transaction has no database."));
    // The old tree and script go before the catalogue is read. If reading raises an error, the
    // object is left empty and does not show a previous database's nodes.
    for (TMetaGroup &g : groups())
        g.nodes.clear();
    setDDL(QString());

    Catalog c;
    readCatalog(transaction, c);
    // NONE counts as having no default character set and is kept as an empty string.
    m_defaultCharset = c.defaultCharset == QLatin1String("NONE") ? QString() : c.defaultCharset;
    DdlBuilder b(c);
    const GrantBuilder grants(c);

    // Sections of the whole-database script, in the order they run.
    QStringList roles, udfs, generators, domains, exceptions, procHeaders, tables, keys, foreignKeys,
        indices, views, lateColumns, packageHeaders, procBodies, triggers, grantLines;
    // Checks run in the order they were made in (across tables), so that the
    // engine numbers the unnamed ones in the same order again.
    std::vector<std::pair<QString, QString>> checks;

    // Collations of the user's own: not tree nodes, but columns and domains use them.
    QStringList collations;
    for (const Collation &k : c.collations)
        collations.append(b.collationDDL(k));
    // Roles
    for (const QString &name : c.roles) {
        auto n = std::make_unique<TMetaNode>(MetaKind::Role, name);
        n->setDDL(DdlBuilder::roleDDL(name));
        // The DDL must be read before add() takes the node, since n is null after the move. The
        // same holds for the other node blocks below.
        roles.append(n->AsDDL());
        add(std::move(n));
    }
    // UDFs
    for (const Function &f : c.functions) {
        auto n = std::make_unique<TMetaNode>(MetaKind::UDF, f.name);
        n->setDDL(b.functionDDL(f));
        for (const FuncArg &a : f.args) {
            // Position 0 is the return value and shows as RESULT; the argument at position 2 shows
            // as ARG2. These nodes serve the tree alone, as the script takes the function's whole
            // DDL.
            const QString name = a.position == 0 ? QStringLiteral("RESULT")
                                                 : QStringLiteral("ARG%1").arg(a.position);
            auto arg = std::make_unique<TMetaNode>(MetaKind::UDFField, name);
            arg->setDDL(b.argTypeText(a));
            n->add(std::move(arg));
        }
        udfs.append(n->AsDDL());
        add(std::move(n));
    }
    // Generators
    for (const Generator &g : c.generators) {
        auto n = std::make_unique<TMetaNode>(MetaKind::Generator, g.name);
        n->setDDL(DdlBuilder::generatorDDL(g));
        generators.append(n->AsDDL());
        add(std::move(n));
    }
    // Domains (user ones: the engine names the others RDB$<n>)
    {
        QStringList names;
        // c.fields holds the generated domains as well. They get no node and no statement, because
        // columns based on them spell out their type instead.
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            if (!isGeneratedDomain(it.key()))
                names.append(it.key());
        // The names are sorted because the script takes the domains in this order; the sort near
        // the end of the method touches only the tree.
        names.sort();
        for (const QString &name : names) {
            auto n = std::make_unique<TMetaNode>(MetaKind::Domain, name);
            n->setDDL(b.domainDDL(c.fields.value(name)));
            domains.append(n->AsDDL());
            add(std::move(n));
        }
    }
    // Exceptions
    for (const auto &[name, message] : c.exceptions) {
        auto n = std::make_unique<TMetaNode>(MetaKind::Exception, name);
        n->setDDL(DdlBuilder::exceptionDDL(name, message));
        exceptions.append(n->AsDDL());
        add(std::move(n));
    }

    // Tables and views
    QHash<QString, std::vector<const Trigger *>> triggersOf;
    std::vector<const Trigger *> databaseTriggers;
    for (const Trigger &t : c.triggers) {
        // A trigger without a relation is kept if its type is in 8192 to 8196 or isDdlTriggerType
        // accepts it; otherwise it appears in neither tree nor script.
        if (t.relation.isEmpty()) {
            if ((t.type >= 8192 && t.type <= 8196) || isDdlTriggerType(t.type))
                databaseTriggers.push_back(&t);
        } else {
            triggersOf[t.relation].push_back(&t);
        }
    }
    QHash<QString, std::vector<const Constraint *>> constraintsOf;
    // An index that backs a constraint is created by the engine along with the constraint. Listing
    // it as an index too would make the script create it twice.
    QSet<QString> constraintIndices;
    for (const Constraint &k : c.constraints) {
        constraintsOf[k.relation].push_back(&k);
        if (!k.index.isEmpty())
            constraintIndices.insert(k.index);
    }
    QHash<QString, std::vector<const IndexDef *>> indicesOf;
    {
        QStringList names = c.indices.keys();
        names.sort();
        for (const QString &name : names) {
            // This has to be a reference into c.indices: its address is stored in indicesOf and
            // used in the table loop, so a copy returned by value() would be gone by then.
            const IndexDef &ix = *c.indices.constFind(name);
            if (!constraintIndices.contains(name))
                indicesOf[ix.relation].push_back(&ix);
        }
    }
    // Adds a trigger under its table or view. The node gets a block of its own, while the script
    // list gets the bare text, because section() wraps the whole list once. A trigger without
    // source leaves a remark in the tree and nothing in the script.
    auto triggerNode = [&](TMetaNode *parent, const Trigger &t) {
        auto n = std::make_unique<TMetaNode>(MetaKind::Trigger, t.name);
        if (t.source.isEmpty()) {
            n->setDDL(QStringLiteral("/* trigger %1: no source */").arg(t.name));
        } else {
            const QString text = b.triggerText(t);
            n->setDDL(psqlBlock({text}));
            triggers.append(text);
        }
        parent->add(std::move(n));
    };
    // Picks a table's CHECK constraints in the order they were made. The order comes from
    // c.checkOrder by constraint name; the table's own DDL uses it directly, and the script sorts
    // again over all tables.
    auto sortedChecks = [&](const std::vector<const Constraint *> &list) {
        std::vector<const Constraint *> out;
        for (const Constraint *k : list)
            if (k->type == QLatin1String("CHECK"))
                out.push_back(k);
        std::sort(out.begin(), out.end(), [&](const Constraint *a, const Constraint *b) {
            return c.checkOrder.value(a->name) < c.checkOrder.value(b->name);
        });
        return out;
    };

    for (const Relation &rel : c.relations) {
        if (rel.isView())
            continue;
        auto table = std::make_unique<TMetaTable>(MetaKind::Table, rel.name);
        QSet<QString> primaryCols, foreignCols;
        // value() returns a temporary, and binding it to a const reference keeps it alive for the
        // whole iteration. A table without constraints gives an empty list.
        const auto &ks = constraintsOf.value(rel.name);
        for (const Constraint *k : ks) {
            // A constraint with no index on record, such as a CHECK, looks up a default IndexDef
            // without segments and so marks no column.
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
            // The field's own DDL uses the full column text, even when the table's statement below
            // takes the deferred form.
            f->setDDL(QStringLiteral("ALTER TABLE ") + quoted(rel.name) + QStringLiteral(" ADD ") + col + u';');
            if (const FieldDef *fd = b.field(rf.source)) {
                f->setFieldType(fieldType(*fd));
                // A column based on a named domain shows the domain's name; one on a generated
                // domain shows the type itself.
                f->setTypeText(isGeneratedDomain(rf.source) ? b.typeText(*fd) : rf.source);
                // A computed column that reads another table waits for it.
                bool readsOthers = false;
                // Dependencies are filed under the column's field source. For a computed column of
                // ORDERS, a dependency on ORDERS leaves the flag false, while one on CUSTOMER sets
                // it, as CUSTOMER may not exist yet when ORDERS is created.
                if (!fd->computedSource.isEmpty())
                    for (const QString &d : c.fieldDeps.value(rf.source))
                        readsOthers |= d != rel.name;
                if (readsOthers) {
                    // The column stays in the list in its deferred form, so it keeps its place
                    // among the columns; the computed expression follows in lateColumns, after
                    // tables and views.
                    columns.append(b.columnText(rf, true));
                    lateColumns.append(b.computedColumnDDL(rel.name, rf.name, *fd));
                } else {
                    columns.append(col);
                }
            } else {
                columns.append(col);
            }
            f->setKeys(primaryCols.contains(rf.name), foreignCols.contains(rf.name));
            table->add(std::move(f));
        }
        const QString create = b.tableDDL(rel, columns);
        tables.append(create);

        // The table's own DDL: the table as it stands, with its constraints
        // and indices.
        QStringList own{create};
        // Primary and unique keys come before foreign keys, which need a key to point at. In the
        // script foreign keys have a separate list, because the referenced table may be created
        // later than this one. The first letter of the type picks the node kind.
        for (const char *type : {"PRIMARY KEY", "UNIQUE", "FOREIGN KEY"}) {
            const MetaKind kind = type[0] == 'P' ? MetaKind::Primary
                                  : type[0] == 'U' ? MetaKind::Unique
                                                   : MetaKind::Foreign;
            for (const Constraint *k : ks) {
                if (k->type != QLatin1String(type))
                    continue;
                auto n = std::make_unique<TMetaNode>(kind, k->name);
                n->setDDL(b.constraintDDL(*k));
                own.append(n->AsDDL());
                (kind == MetaKind::Foreign ? foreignKeys : keys).append(n->AsDDL());
                table->add(std::move(n));
            }
        }
        for (const Constraint *k : sortedChecks(ks)) {
            auto n = std::make_unique<TMetaNode>(MetaKind::Check, k->name);
            n->setDDL(b.constraintDDL(*k));
            own.append(n->AsDDL());
            // The order key travels with the statement so that checks of different tables can be
            // merged by it once all tables are done.
            checks.push_back({c.checkOrder.value(k->name), n->AsDDL()});
            table->add(std::move(n));
        }
        for (const IndexDef *ix : indicesOf.value(rel.name)) {
            auto n = std::make_unique<TMetaNode>(MetaKind::Index, ix->name);
            n->setDDL(b.indexDDL(*ix));
            own.append(n->AsDDL());
            indices.append(n->AsDDL());
            table->add(std::move(n));
        }
        for (const Trigger *t : triggersOf.value(rel.name))
            triggerNode(table.get(), *t);
        grants.addGrants(table.get(), rel.name, 0, rel.owner, grantLines);
        // Set last, when own holds the table followed by its keys, checks and indices. Triggers
        // and grants are not part of it.
        table->setDDL(own.join(QStringLiteral("\n")));
        add(std::move(table));
    }

    // Views: the tree by name, the script in dependency order.
    QHash<QString, QString> viewDDL;
    for (const Relation &rel : c.relations) {
        if (!rel.isView())
            continue;
        auto view = std::make_unique<TMetaNode>(MetaKind::View, rel.name);
        for (const RelationField &rf : rel.fields) {
            auto f = std::make_unique<TMetaNode>(MetaKind::Field, rf.name);
            const FieldDef *fd = b.field(rf.source);
            // A field whose source has no definition still gets a node, with its name and no type.
            f->setDDL(quoted(rf.name) + u' ' + (fd ? b.typeText(*fd) : QString()));
            view->add(std::move(f));
        }
        const QString ddl = b.viewDDL(rel);
        view->setDDL(ddl);
        // Kept by name, since the script needs the views in another order than this loop visits
        // them.
        viewDDL.insert(rel.name, ddl);
        for (const Trigger *t : triggersOf.value(rel.name))
            triggerNode(view.get(), *t);
        grants.addGrants(view.get(), rel.name, 0, rel.owner, grantLines);
        add(std::move(view));
    }
    for (const Relation *v : viewsInOrder(c))
        views.append(viewDDL.value(v->name));

    // Procedures: headers with empty bodies first, so that everything may
    // refer to them; the bodies once tables and views exist.
    for (const Procedure &p : c.procedures) {
        auto n = std::make_unique<TMetaNode>(MetaKind::Procedure, p.name);
        bool selectable = false;
        for (const ProcParam &a : p.params) {
            auto f = std::make_unique<TMetaNode>(a.output ? MetaKind::ProcOutField : MetaKind::ProcInField, a.name);
            f->setDDL(b.paramText(a, false));
            n->add(std::move(f));
            // One output parameter is enough to make the procedure selectable, which decides the
            // stub body below.
            selectable |= a.output;
        }
        if (p.source.isEmpty()) {
            n->setDDL(QStringLiteral("/* procedure %1: no source */").arg(p.name));
        } else {
            n->setDDL(psqlBlock({b.procedureHead(p, false, false) + p.source}));
            // The stub has to suit those who refer to it before the real body arrives. A procedure
            // with an output parameter gets SUSPEND, because the engine refuses a view that
            // selects from a procedure without it; one with inputs alone gets EXIT.
            procHeaders.append(b.procedureHead(p, false, true) +
                               (selectable ? QStringLiteral("BEGIN SUSPEND; END")
                                           : QStringLiteral("BEGIN EXIT; END")));
            procBodies.append(b.procedureHead(p, true, false) + p.source);
        }
        grants.addGrants(n.get(), p.name, 5, p.owner, grantLines);
        add(std::move(n));
    }
    // Functions written in PSQL and packages are not nodes of the tree, but
    // the whole-database script needs them: procedures and triggers call them.
    // A function starts as an empty body (it returns NULL) and gets its own
    // body with the procedures; a package header comes after the views and
    // its body after the routines it may call.
    QStringList packageBodies;
    for (const PsqlFunction &fn : c.psqlFunctions) {
        if (fn.source.isEmpty())
            continue; // external functions have no PSQL to write
        procHeaders.append(b.functionHead(fn, false, true) + QStringLiteral("BEGIN END"));
        procBodies.append(b.functionHead(fn, true, false) + fn.source);
    }
    for (const Package &pk : c.packages) {
        if (!pk.header.isEmpty())
            packageHeaders.append(DdlBuilder::packageHeaderDDL(pk));
        if (!pk.body.isEmpty())
            packageBodies.append(DdlBuilder::packageBodyDDL(pk));
    }
    // Package bodies go behind all procedure and function bodies within the same section.
    procBodies += packageBodies;
    // Functions, packages, exceptions and generators pass no tree node, so their grants are
    // collected for the script through grantLines.
    for (const PsqlFunction &fn : c.psqlFunctions)
        grants.addGrants(nullptr, fn.name, 15, fn.owner, grantLines);
    for (const Package &pk : c.packages)
        grants.addGrants(nullptr, pk.name, 18, pk.owner, grantLines);
    for (const auto &[name, message] : c.exceptions)
        grants.addGrants(nullptr, name, 7, c.exceptionOwners.value(name), grantLines);
    for (const Generator &g : c.generators)
        grants.addGrants(nullptr, g.name, 14, g.owner, grantLines);
    // Role grants, filed under their roles.
    {
        // Read from the tree, so the role nodes must already have been added above.
        const TMetaGroup *roleGroup = GroupOf(MetaKind::Role);
        for (const auto &role : roleGroup->nodes)
            grants.addGrants(role.get(), role->Name(), 13, QString(), grantLines);
    }
    // Triggers that belong to no table or view go into the script after the others and get no tree
    // node.
    for (const Trigger *t : databaseTriggers)
        if (!t->source.isEmpty())
            triggers.append(b.triggerText(*t));

    // Tree order: by name within each group (fields and parameters keep
    // their declared order).
    for (TMetaGroup &g : groups()) {
        // Sorts the top level of each group alone; child nodes are not touched. The section lists
        // were filled earlier and keep their own order.
        std::stable_sort(g.nodes.begin(), g.nodes.end(),
                         [](const auto &a, const auto &b) { return a->Name() < b->Name(); });
    }

    QStringList script{QStringLiteral("SET SQL DIALECT 3;")};
    // Adds one titled section, or nothing when it has no statements. The commit at its end makes
    // the new objects available to the sections that follow. With psql set, the statements are
    // wrapped as a block, as their bodies contain semicolons.
    auto section = [&](const char *title, const QStringList &statements, bool psql = false) {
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
    // These run after domains, which parameters may use, and before tables and views, whose
    // expressions may call the routines.
    section("Procedure and function headers", procHeaders, true);
    section("Tables", tables);
    section("Primary keys and unique constraints", keys);
    section("Foreign keys", foreignKeys);
    section("Indices", indices);
    section("Views", views);
    section("Computed columns that read other tables", lateColumns);
    // Merges the checks of all tables by order key. If table A has keys 1 and 4 and table B has 2,
    // the script runs them as 1, 2, 4. Equal keys keep the order in which the tables were visited.
    std::stable_sort(checks.begin(), checks.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList checkLines;
    for (const auto &k : checks)
        checkLines.append(k.second);
    section("Check constraints", checkLines);
    section("Package headers", packageHeaders, true);
    section("Procedure, function and package bodies", procBodies, true);
    section("Triggers", triggers, true);
    section("Grants", grantLines);
    {
        QStringList comments;
        // Comments come last because they name objects from the earlier sections. An empty text
        // from commentDDL means there is nothing to write for that record.
        for (const Comment &k : c.comments)
            if (const QString ddl = DdlBuilder::commentDDL(k); !ddl.isEmpty())
                comments.append(ddl);
        section("Comments", comments);
    }
    setDDL(script.join(u'\n') + u'\n');

    setName(transaction.DataBase()->DatabaseName());
}

} // namespace quillet::db
