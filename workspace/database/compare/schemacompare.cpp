// Comparing two catalogues on their records and writing the change script.

#include "schemacompare.h"

#include "metaddl.h"
#include "scriptsplitter.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace quillet::db::compare {

using namespace catalog;

// The heading for a kind of object. The kind is the index, so the list must follow the order of
// ObjectKind; a kind added to the enumeration without its heading in the same place shifts the
// ones after it.
QString kindName(ObjectKind kind)
{
    static const char *names[ObjectKindCount] = {
        "Collations", "Roles",      "External functions", "Domains", "Generators", "Exceptions",
        "Tables",     "Columns",    "Constraints",        "Indices", "Views",      "Procedures",
        "Functions",  "Packages",   "Triggers",           "Grants",  "Comments"};
    return QString::fromLatin1(names[int(kind)]);
}

// Identifies a difference by kind, table and name, joined with U+001F so that table "A" with name
// "B.C" and table "A.B" with name "C" stay apart. State and changes are not part of it, which lets
// the code below build a throwaway ObjectDiff with some state merely to ask whether its key is in
// a set.
QString ObjectDiff::key() const
{
    return QString::number(int(kind)) + u'\x1f' + table + u'\x1f' + name;
}

QString ObjectDiff::displayName() const
{
    if (kind == ObjectKind::Column)
        return table + u'.' + name;
    // An unnamed constraint is only what it is ("PRIMARY KEY (ID)"): its table says where.
    if (kind == ObjectKind::Constraint && !table.isEmpty())
        return table + QStringLiteral(": ") + name;
    return name;
}

int SchemaDiff::count(ObjectKind kind) const
{
    return int(std::count_if(objects.begin(), objects.end(), [&](const ObjectDiff &d) { return d.kind == kind; }));
}

QString tokenKey(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    for (const ScriptToken &t : tokenize(sql, 0, sql.size())) {
        if (t.kind == TokenKind::Comment)
            continue;
        // The start of this token in the output, so that upper-casing in place touches this token
        // alone.
        const qsizetype at = out.size();
        out += QStringView(sql).sliced(t.begin, t.end - t.begin);
        if (t.kind == TokenKind::Word)
            for (QChar *c = out.data() + at, *end = out.data() + out.size(); c != end; ++c)
                *c = c->toUpper();
        out += u'\x1f';
    }
    return out;
}

namespace {

// What an object is made of, attribute by attribute, from its records.
using Traits = std::vector<std::pair<const char *, QString>>;

// The record pointer has no type of its own: kind tells what to cast it to. The types passed to
// add() and the casts in ddlOf(), src() and tgt() must agree, and the catalogue has to outlive the
// item and stay unchanged.
struct Item {
    ObjectKind kind;
    QString table, name;
    Traits traits;
    const void *record = nullptr; // the catalogue record the kind names
};

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Words of SQL text (upper case), for "does this source mention that name".
// `key` is tokenKey() of the text with a separator before it.
bool keyMentions(const QString &key, const QString &name)
{
    // Matches whole tokens, either the plain word in upper case or the quoted name in its exact
    // case. The separators on both sides keep ID from matching inside ORDER_ID; without the one
    // put in front of the key, its first token could not match.
    return key.contains(u'\x1f' + name.toUpper() + u'\x1f') ||
           key.contains(QStringLiteral("\x1f\"") + name + QStringLiteral("\"\x1f"));
}

// Tokenizes the text on each call. Where one text is searched for many names, keep its key and
// call keyMentions() instead, as Dependents does.
bool mentions(const QString &sql, const QString &name) { return keyMentions(u'\x1f' + tokenKey(sql), name); }

bool isConstraintKind(const Constraint &k, const char *type) { return k.type == QLatin1String(type); }

// The items of one catalogue, by kind and key (table, then name).
class Side {
public:
    // Flattens the catalogue into items. diffSides() compares traits by position, so the traits of
    // one kind must keep the same order on both sides. Their labels end up in ObjectDiff::changes,
    // and ScriptWriter branches on the text ("type", "not null", "inactive", "parameters"), so a
    // label renamed here has to be renamed there too.
    explicit Side(const Catalog &c) : c(c), b(c), grants(c)
    {
        for (const Collation &k : c.collations)
            add(ObjectKind::Collation, {}, k.name, &k,
                {{"character set", c.charsetNames.value(k.charsetId)}, {"base", k.base},
                 {"attributes", QString::number(k.attributes)}, {"specific", k.specific}});
        for (const QString &r : c.roles)
            add(ObjectKind::Role, {}, r, &r, {});
        for (const Function &f : c.functions) {
            // The arguments become one trait, each as position, type and mechanism, so a change in
            // one of them reports "arguments" as a whole.
            QStringList args;
            for (const FuncArg &a : f.args)
                args.append(QString::number(a.position) + u':' + typeKey(a.type) + u':' +
                            QString::number(a.mechanism));
            add(ObjectKind::ExternalFunction, {}, f.name, &f,
                {{"module", f.module}, {"entry point", f.entry},
                 {"result", QString::number(f.returnArgument)}, {"arguments", args.join(u';')}});
        }
        // Generated domains stand for types written inline in a column or parameter. They make no
        // items of their own; typeOfColumnOrDomain() compares the type behind them where it is
        // used.
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            if (!isGeneratedDomain(it.key()))
                add(ObjectKind::Domain, {}, it.key(), &*it,
                    {{"type", typeKey(*it)},
                     {"default", tokenKey(it->defaultSource)},
                     {"not null", flag(it->notNull)},
                     {"check", tokenKey(it->validationSource)},
                     {"computed", tokenKey(it->computedSource)}});
        for (const Generator &g : c.generators)
            add(ObjectKind::Generator, {}, g.name, &g,
                {{"initial value", QString::number(g.initial)}, {"increment", QString::number(g.increment)}});
        for (const auto &e : c.exceptions)
            add(ObjectKind::Exception, {}, e.first, &e, {{"message", e.second}});
        for (const Relation &r : c.relations) {
            // Views and tables share the list of relations. A view's columns are compared as one
            // list of names and make no Column items, so a renamed view column is a change of the
            // view.
            if (r.isView()) {
                QStringList cols;
                for (const RelationField &rf : r.fields)
                    cols.append(rf.name);
                add(ObjectKind::View, {}, r.name, &r,
                    {{"columns", cols.join(u',')}, {"source", tokenKey(r.viewSource)}});
                continue;
            }
            add(ObjectKind::Table, {}, r.name, &r,
                {{"kind", QString::number(r.type)}, {"external file", r.externalFile}});
            for (const RelationField &rf : r.fields)
                add(ObjectKind::Column, r.name, rf.name, &rf, columnTraits(rf));
        }
        // The constraints are read first to learn which indices belong to them. Such an index is
        // compared with its constraint; listed as an index too, it would be dropped and made twice
        // in the script.
        QSet<QString> constraintIndices;
        for (const Constraint &k : c.constraints) {
            constraintIndices.insert(k.index);
            addConstraint(k);
        }
        for (auto it = c.indices.cbegin(); it != c.indices.cend(); ++it)
            if (!constraintIndices.contains(it.key()))
                add(ObjectKind::Index, it->relation, it->name, &*it,
                    {{"unique", flag(it->unique)},
                     {"descending", flag(it->descending)},
                     {"columns", it->segments.join(u',')},
                     {"expression", tokenKey(it->expression)},
                     {"inactive", flag(it->inactive)}});
        for (const Procedure &p : c.procedures)
            add(ObjectKind::Procedure, {}, p.name, &p,
                {{"parameters", paramsKey(p.params)}, {"body", tokenKey(p.source)}});
        for (const PsqlFunction &f : c.psqlFunctions)
            add(ObjectKind::Function, {}, f.name, &f,
                {{"parameters", paramsKey(f.params)},
                 {"result", QString::number(f.returnArgument)},
                 {"deterministic", flag(f.deterministic)},
                 {"body", tokenKey(f.source)}});
        for (const Package &p : c.packages)
            add(ObjectKind::Package, {}, p.name, &p,
                {{"header", tokenKey(p.header)}, {"body", tokenKey(p.body)}});
        for (const Trigger &t : c.triggers)
            add(ObjectKind::Trigger, t.relation, t.name, &t,
                {{"type", QString::number(t.type)},
                 {"position", QString::number(t.sequence)},
                 {"body", tokenKey(t.source)},
                 {"inactive", flag(t.inactive)}});
        addPrivileges();
        for (const Comment &k : c.comments) {
            // The item is named by what the comment stands on: kind COLUMN, name T and part C give
            // "COLUMN T.C", and a PROCEDURE P in package K gives "PROCEDURE K.P". A comment with
            // neither name nor package keeps its kind alone.
            QString on = k.kind;
            if (!k.package.isEmpty())
                on += u' ' + k.package + u'.' + k.name;
            else if (!k.name.isEmpty())
                on += u' ' + k.name;
            if (!k.part.isEmpty())
                on += u'.' + k.part;
            // Comments on a table, a view or their columns go with it.
            const bool onRelation = k.kind == QLatin1String("COLUMN") || k.kind == QLatin1String("TABLE") ||
                                    k.kind == QLatin1String("VIEW");
            add(ObjectKind::Comment, onRelation ? k.name : QString(), on, &k, {{"text", k.text}});
        }
    }

    // The key is the table, U+001F and the name; for an object that stands alone the table is
    // empty and the key starts with the separator. Returns null when this side lacks the object.
    const Item *find(ObjectKind kind, const QString &key) const
    {
        auto it = items[int(kind)].find(key);
        return it == items[int(kind)].end() ? nullptr : &it->second;
    }
    // The DDL of one object, as the metadata tree shows it.
    QString ddlOf(const Item &item) const
    {
        // The casts mirror the record types the constructor gave to add() for each kind.
        // Dependents searches this text for names, so whatever is missing from it goes unseen as a
        // dependency as well.
        switch (item.kind) {
        case ObjectKind::Collation: return b.collationDDL(*static_cast<const Collation *>(item.record));
        case ObjectKind::Role: return DdlBuilder::roleDDL(item.name);
        case ObjectKind::ExternalFunction: return b.functionDDL(*static_cast<const Function *>(item.record));
        case ObjectKind::Domain: return b.domainDDL(*static_cast<const FieldDef *>(item.record));
        case ObjectKind::Generator: return DdlBuilder::generatorDDL(*static_cast<const Generator *>(item.record));
        case ObjectKind::Exception: {
            const auto *e = static_cast<const std::pair<QString, QString> *>(item.record);
            return DdlBuilder::exceptionDDL(e->first, e->second);
        }
        case ObjectKind::Table: {
            const auto *r = static_cast<const Relation *>(item.record);
            QStringList columns;
            for (const RelationField &rf : r->fields)
                columns.append(b.columnText(rf));
            return b.tableDDL(*r, columns);
        }
        case ObjectKind::Column:
            // A column is shown as the statement that would add it to its table.
            return QStringLiteral("ALTER TABLE ") + quoted(item.table) + QStringLiteral(" ADD ") +
                   b.columnText(*static_cast<const RelationField *>(item.record)) + u';';
        case ObjectKind::Constraint: return b.constraintDDL(*static_cast<const Constraint *>(item.record));
        case ObjectKind::Index: return b.indexDDL(*static_cast<const IndexDef *>(item.record));
        case ObjectKind::View: return b.viewDDL(*static_cast<const Relation *>(item.record));
        case ObjectKind::Procedure: {
            const auto *p = static_cast<const Procedure *>(item.record);
            return b.procedureHead(*p, false, false) + p->source;
        }
        case ObjectKind::Function: {
            const auto *f = static_cast<const PsqlFunction *>(item.record);
            return b.functionHead(*f, false, false) + f->source;
        }
        case ObjectKind::Package: {
            const auto *p = static_cast<const Package *>(item.record);
            return DdlBuilder::packageHeaderDDL(*p) + QStringLiteral(";\n\n") + DdlBuilder::packageBodyDDL(*p);
        }
        case ObjectKind::Trigger: return b.triggerText(*static_cast<const Trigger *>(item.record));
        case ObjectKind::Grant: return grants.grantStatement(*static_cast<const Privilege *>(item.record));
        case ObjectKind::Comment: return DdlBuilder::commentDDL(*static_cast<const Comment *>(item.record));
        }
        return {};
    }

    const Catalog &c;
    DdlBuilder b;
    GrantBuilder grants;
    // One sorted map per kind. diffSides() walks the maps of both sides in step and relies on
    // their having the same order.
    std::map<QString, Item> items[ObjectKindCount];

private:
    void add(ObjectKind kind, const QString &table, const QString &name, const void *record, Traits traits)
    {
        // emplace keeps the first item of a key and ignores later ones. Two unnamed checks with
        // the same text on one table therefore count as one item.
        items[int(kind)].emplace(table + u'\x1f' + name, Item{kind, table, name, std::move(traits), record});
    }

    // A type from its records; names where ids could differ between databases.
    QString typeKey(const FieldDef &f) const
    {
        // The length in characters where the catalogue has it, otherwise in bytes. A VARCHAR(20)
        // counts as 20 whatever its character set, and the set itself is compared by name further
        // on.
        const int chars = f.charLength > 0 ? f.charLength : f.length;
        QString key;
        for (int n : {f.type, f.subType, f.scale, f.precision, chars, f.segmentLength})
            key += QString::number(n) + u':';
        key += f.dimensions;
        if (b.hasCharset(f))
            key += u':' + c.charsetNames.value(f.charsetId) + u':' + b.collationName(f.charsetId, f.collationId);
        return key;
    }

    QString typeOfColumnOrDomain(const QString &source) const
    {
        // A named domain is compared by its name alone. A change inside the domain is then
        // reported once, on the domain, and not again on the columns that use it. The prefix keeps
        // a domain's name from being mistaken for a type key.
        if (!isGeneratedDomain(source))
            return QStringLiteral("domain ") + source;
        const FieldDef *f = b.field(source);
        // Without a definition the type is empty, so two sides that both lack it compare equal
        // here.
        return f ? typeKey(*f) : QString();
    }

    Traits columnTraits(const RelationField &rf) const
    {
        const FieldDef *f = b.field(rf.source);
        const bool inlineType = isGeneratedDomain(rf.source);
        QString def = rf.defaultSource;
        // A default stored with the inline type counts as the column's own. One that comes from a
        // named domain is left out, since it belongs to the domain and is compared there.
        if (def.isEmpty() && inlineType && f)
            def = f->defaultSource;
        QString collation;
        // A collation set on the column itself; a negative id means there is none. The character
        // set it belongs to is taken from the field's definition.
        if (rf.collationId >= 0 && f && b.hasCharset(*f))
            collation = b.collationName(f->charsetId, rf.collationId);
        QString identity;
        // The kind of identity and the initial value of its generator count. The generator's name
        // serves just to look that value up and is not compared.
        if (rf.identityType >= 0)
            identity = QString::number(rf.identityType) + u':' +
                       QString::number(c.identityGenerators.value(rf.generator).initial);
        const bool computed = f && !f->computedSource.isEmpty();
        return {{"type", typeOfColumnOrDomain(rf.source)},
                {"computed", computed ? tokenKey(f->computedSource) : QString()},
                {"default", tokenKey(def)},
                {"not null", flag(rf.notNull)},
                {"collation", collation},
                {"identity", identity}};
    }

    QString paramsKey(const std::vector<ProcParam> &params) const
    {
        // A parameter becomes seven parts joined with "|", and the parameters are joined with line
        // ends. A difference in direction, number, name, type, nullability, default or collation
        // thus shows as one change, "parameters", which is what recompileRoutineReaders() looks
        // for.
        QStringList list;
        for (const ProcParam &p : params) {
            QString type;
            // With mechanism 1 the type is taken from a column or a domain, so that reference is
            // compared and not the type it currently leads to.
            if (p.mechanism == 1 && !p.relation.isEmpty())
                type = QStringLiteral("type of column ") + p.relation + u'.' + p.field;
            else if (p.mechanism == 1)
                type = QStringLiteral("type of ") + p.source;
            else
                type = typeOfColumnOrDomain(p.source);
            QString collation;
            if (const FieldDef *f = b.field(p.source); f && p.collationId >= 0 && b.hasCharset(*f))
                collation = b.collationName(f->charsetId, p.collationId);
            list.append(QStringList{p.output ? QStringLiteral("out") : QStringLiteral("in"),
                                    QString::number(p.number), p.name, type, flag(p.notNull),
                                    tokenKey(p.defaultSource), collation}
                            .join(u'|'));
        }
        return list.join(u'\n');
    }

    // Named constraints by name; the engine's INTEG_<n> by what they are,
    // since the numbers differ from one database to the other.
    void addConstraint(const Constraint &k)
    {
        // value() gives an empty definition when the constraint has no index in the catalogue, so
        // the index traits then come out as empty texts and "0".
        const IndexDef ix = c.indices.value(k.index);
        const bool check = isConstraintKind(k, "CHECK");
        QString name = k.name;
        // A primary key INTEG_12 on ID and LINE is called "PRIMARY KEY (ID, LINE)" and meets its
        // counterpart even if that one is INTEG_40. The record keeps the real name, which
        // ScriptWriter::constraint() needs for the drop.
        if (k.name.startsWith(QLatin1String("INTEG_")))
            name = k.type + QStringLiteral(" (") +
                   (check ? c.checkSources.value(k.name).simplified() : ix.segments.join(QStringLiteral(", "))) +
                   u')';
        // The kind comes first, so two constraints of one name but different kinds differ at once,
        // even though the traits after the common ones depend on the kind.
        Traits t{{"kind", k.type}, {"columns", ix.segments.join(u',')}, {"descending", flag(ix.descending)}};
        // The index keeps its own name only when it is not the engine's.
        t.push_back({"index", ix.name.startsWith(QLatin1String("RDB$")) ? QString() : ix.name});
        if (check)
            t.push_back({"check", tokenKey(c.checkSources.value(k.name))});
        if (isConstraintKind(k, "FOREIGN KEY")) {
            QString references;
            // The referenced key is resolved to its table and columns, such as CUSTOMER(ID). An
            // unnamed key with another number in each database then still compares equal.
            if (auto uq = c.constraintIndex.constFind(k.uniqueName); uq != c.constraintIndex.constEnd()) {
                const Constraint &u = c.constraints[size_t(*uq)];
                references = u.relation + u'(' + c.indices.value(u.index).segments.join(u',') + u')';
            }
            t.push_back({"references", references});
            t.push_back({"on update", k.updateRule});
            t.push_back({"on delete", k.deleteRule});
        }
        add(ObjectKind::Constraint, k.relation, name, &k, std::move(t));
    }

    void addPrivileges()
    {
        // Owners by object name, collected from the lists of objects that carry one. An object
        // missing here has an empty owner, so a privilege on it held by a named user is kept.
        QHash<QString, QString> owners;
        for (const Relation &r : c.relations)
            owners.insert(r.name, r.owner);
        for (const Procedure &p : c.procedures)
            owners.insert(p.name, p.owner);
        for (const PsqlFunction &f : c.psqlFunctions)
            owners.insert(f.name, f.owner);
        for (const Package &p : c.packages)
            owners.insert(p.name, p.owner);
        for (const Generator &g : c.generators)
            owners.insert(g.name, g.owner);
        for (auto it = c.exceptionOwners.cbegin(); it != c.exceptionOwners.cend(); ++it)
            owners.insert(it.key(), it.value());
        for (const Privilege &p : c.privileges) {
            // The owner's own privileges come with the object.
            if (p.objectType != 13 && p.userType == 8 && p.user == owners.value(p.object) &&
                (p.grantor.isEmpty() || p.grantor == p.user))
                continue;
            Privilege plain = p;
            // The item is named by the privilege without its grant option. A privilege that has
            // the option on one side and not on the other is then one changed item, not one lost
            // and one gained. Chopping the last character removes the statement's semicolon.
            plain.option = 0;
            QString name = grants.grantStatement(plain);
            name.chop(1);
            // Privileges of these object types carry the object in the table field. That ties them
            // to the table, and they are passed over when it is dropped or left out.
            const QString table = p.objectType == 0 || p.objectType == 1 ? p.object : QString();
            add(ObjectKind::Grant, table, name, &p, {{"grant option", QString::number(p.option)}});
        }
    }
};

// Columns of a table in the order the target has them once the script has
// dropped the columns the source lacks and added the new ones at the end.
QStringList orderAfterChanges(const Relation &source, const Relation &target)
{
    // With A, C, B in the source and A, B, D in the target, D is dropped and C added at the end,
    // which gives A, B, C. The result holds the same names as the source, perhaps in another
    // order.
    QSet<QString> inSource, inTarget;
    for (const RelationField &f : source.fields)
        inSource.insert(f.name);
    QStringList order;
    for (const RelationField &f : target.fields) {
        inTarget.insert(f.name);
        if (inSource.contains(f.name))
            order.append(f.name);
    }
    for (const RelationField &f : source.fields)
        if (!inTarget.contains(f.name))
            order.append(f.name);
    return order;
}

QStringList columnNames(const Relation &r)
{
    QStringList names;
    for (const RelationField &f : r.fields)
        names.append(f.name);
    return names;
}

// The word COMMENT ON names a kind with; null for kinds without comments.
const char *commentWord(ObjectKind kind)
{
    // diffSides() puts these words before an object's name to see whether a comment's object is
    // gone, so they must read like the kinds stored with the catalogue's comments.
    switch (kind) {
    case ObjectKind::Collation: return "COLLATION";
    case ObjectKind::Role: return "ROLE";
    case ObjectKind::ExternalFunction: return "EXTERNAL FUNCTION";
    case ObjectKind::Domain: return "DOMAIN";
    case ObjectKind::Generator: return "GENERATOR";
    case ObjectKind::Exception: return "EXCEPTION";
    case ObjectKind::Table: return "TABLE";
    case ObjectKind::Column: return "COLUMN";
    case ObjectKind::Index: return "INDEX";
    case ObjectKind::View: return "VIEW";
    case ObjectKind::Procedure: return "PROCEDURE";
    case ObjectKind::Function: return "FUNCTION";
    case ObjectKind::Package: return "PACKAGE";
    case ObjectKind::Trigger: return "TRIGGER";
    default: return nullptr;
    }
}

// Merges the sorted items of the two sides, kind by kind. The order of kinds matters: tables have
// to come before their parts and comments after what they describe, because newTables, oldTables
// and gone are filled on the way and read by later kinds.
SchemaDiff diffSides(const Side &source, const Side &target)
{
    SchemaDiff diff;
    QSet<QString> newTables, oldTables;
    // Objects only the target has ("PROCEDURE P", "COLUMN T.C"): their
    // comments (and their parameters' comments) go with them.
    QSet<QString> gone;
    const auto commentOnGone = [&](const Item &item) {
        if (item.kind != ObjectKind::Comment)
            return false;
        const auto *k = static_cast<const Comment *>(item.record);
        // Comments inside a package depend on the package as a whole, so the routine and the
        // parameter need no look.
        if (!k->package.isEmpty())
            return gone.contains(QStringLiteral("PACKAGE ") + k->package);
        QString on = k->kind;
        // " PARAMETER" has ten characters: "PROCEDURE PARAMETER" becomes "PROCEDURE", and the
        // comment on a parameter goes with its routine.
        if (on.endsWith(QLatin1String(" PARAMETER")))
            on.chop(10);
        on += u' ' + k->name;
        if (k->kind == QLatin1String("COLUMN"))
            on += u'.' + k->part;
        return gone.contains(on);
    };
    for (int k = 0; k < ObjectKindCount; ++k) {
        const ObjectKind kind = ObjectKind(k);
        const auto &s = source.items[k];
        const auto &t = target.items[k];
        // Parts of a table only one side has come and go with the table.
        const auto partOfLoneTable = [&](const Item &item, const QSet<QString> &lone) {
            // A new table's own DDL holds its columns, so these are folded into it, while its
            // constraints, indices, triggers and grants have statements of their own and stay
            // listed. Dropping a table takes its parts along, so for the target they are all
            // folded. Comparing addresses tells which of the two sets was passed.
            return !item.table.isEmpty() && kind != ObjectKind::Table && lone.contains(item.table) &&
                   (kind == ObjectKind::Column || &lone == &oldTables);
        };
        auto si = s.begin();
        auto ti = t.begin();
        while (si != s.end() || ti != t.end()) {
            // Below zero the key is in the source alone, above zero in the target alone, and at
            // zero in both; a side that has run out yields to the other. Source keys A, C against
            // target keys B, C give -1, 1 and 0.
            const int order = si == s.end() ? 1 : ti == t.end() ? -1 : si->first.compare(ti->first);
            if (order < 0) {
                if (!partOfLoneTable(si->second, newTables))
                    diff.objects.push_back({kind, si->second.name, si->second.table, DiffState::OnlyInSource, {}});
                if (kind == ObjectKind::Table)
                    newTables.insert(si->second.name);
                ++si;
            } else if (order > 0) {
                if (!partOfLoneTable(ti->second, oldTables) && !commentOnGone(ti->second))
                    diff.objects.push_back({kind, ti->second.name, ti->second.table, DiffState::OnlyInTarget, {}});
                if (kind == ObjectKind::Table)
                    oldTables.insert(ti->second.name);
                // Recorded even when the object was folded into its table and not listed, so that
                // a comment on it is recognized too.
                if (const char *word = commentWord(kind))
                    gone.insert(QLatin1String(word) + u' ' +
                                (kind == ObjectKind::Column ? ti->second.table + u'.' : QString()) + ti->second.name);
                ++ti;
            } else {
                QStringList changes;
                const Traits &a = si->second.traits;
                const Traits &b = ti->second.traits;
                // Traits are paired by position and the labels of those that differ are collected.
                // An object without a collected label is alike on both sides and is not reported.
                for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                    if (a[i].second != b[i].second)
                        changes.append(QString::fromLatin1(a[i].first));
                if (kind == ObjectKind::Table) {
                    // Column order cannot be a trait of one side. What counts is the order the
                    // target will have after the script's drops and additions, held against the
                    // source's order.
                    const auto *sr = static_cast<const Relation *>(si->second.record);
                    const auto *tr = static_cast<const Relation *>(ti->second.record);
                    if (orderAfterChanges(*sr, *tr) != columnNames(*sr))
                        changes.append(QStringLiteral("column order"));
                }
                if (!changes.isEmpty())
                    diff.objects.push_back({kind, si->second.name, si->second.table, DiffState::Changed, changes});
                ++si;
                ++ti;
            }
        }
    }
    return diff;
}

// ---------------------------------------------------------------------------
// The script

const QRegularExpression &defaultKeyword()
{
    static const QRegularExpression re(QStringLiteral("^\\s*DEFAULT\\s+"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The stored default may begin with its keyword while the callers write SET DEFAULT themselves:
// "DEFAULT 0" becomes "0". A text without the keyword stays as it is.
QString withoutDefaultKeyword(QString def) { return def.remove(defaultKeyword()); }

// Whether Firebird converts a column of type `from` to `to` in place without
// losing values: longer strings of the same character set, wider integers
// and exact numerics with as many digits on both sides of the point, FLOAT
// to DOUBLE PRECISION.
bool canWiden(const DdlBuilder &fromB, const FieldDef &from, const DdlBuilder &toB, const FieldDef &to)
{
    using namespace fieldtype;
    // The same type (a column moving between an inline type and a domain).
    if (from.type == to.type && from.subType == to.subType && from.scale == to.scale &&
        from.precision == to.precision && from.length == to.length && from.dimensions == to.dimensions &&
        fromB.charsetName(from.charsetId) == toB.charsetName(to.charsetId) &&
        fromB.collationName(from.charsetId, from.collationId) == toB.collationName(to.charsetId, to.collationId))
        return true;
    // Arrays pass when the types are identical, which was tested above; any other change of an
    // array is refused.
    if (!from.dimensions.isEmpty() || !to.dimensions.isEmpty())
        return false;
    // The length in characters, from the catalogue or worked out from the bytes: 40 bytes at 4 per
    // character are 10. A missing or zero width counts as 1, which keeps the division valid.
    const auto chars = [](const DdlBuilder &b, const FieldDef &f) {
        if (f.charLength > 0)
            return f.charLength;
        return f.length / qMax(1, b.c.bytesPerChar.value(f.charsetId, 1));
    };
    const auto isString = [](const FieldDef &f) { return f.type == Char || f.type == VarChar; };
    // CHAR may become VARCHAR but not the other way round. VARCHAR(20) to VARCHAR(30) passes, the
    // reverse fails, and a different character set or collation fails at any length.
    if (isString(from) && isString(to))
        return !(from.type == VarChar && to.type == Char) && chars(toB, to) >= chars(fromB, from) &&
               fromB.charsetName(from.charsetId) == toB.charsetName(to.charsetId) &&
               fromB.collationName(from.charsetId, from.collationId) ==
                   toB.collationName(to.charsetId, to.collationId);
    // Orders the integer storage types by width. Zero marks a type outside this family and keeps
    // it out of the exact numeric test below.
    const auto rank = [](const FieldDef &f) {
        switch (f.type) {
        case SmallInt: return 1;
        case Integer: return 2;
        case BigInt: return 3;
        default: return 0;
        }
    };
    if (rank(from) && rank(to)) {
        // Digits the type is taken to hold: the declared precision, or 4, 9 and 18 by storage size
        // when none is declared.
        const auto digits = [&](const FieldDef &f) {
            return f.precision > 0 ? f.precision : rank(f) == 1 ? 4 : rank(f) == 2 ? 9 : 18;
        };
        // A scale is stored as a negative number, so digits plus scale gives the places before the
        // point. NUMERIC(9,2) to NUMERIC(18,4) passes: -4 is not above -2, and 18 - 4 = 14 is at
        // least 9 - 2 = 7. To NUMERIC(9,4) it fails, since 9 - 4 = 5 is less than 7.
        return rank(to) >= rank(from) && to.scale <= from.scale &&
               digits(to) + to.scale >= digits(from) + from.scale;
    }
    // The scale test keeps out a DOUBLE PRECISION that carries decimal places.
    return from.type == Float && to.type == Double && to.scale == 0;
}

// Writes one change script. The handlers below turn each difference into statements filed under a
// section, and write() prints the sections in a fixed order, so the order of statements does not
// hang on the order of the differences. Sides, diff and options are held by reference and must
// outlive the writer.
class ScriptWriter {
public:
    ScriptWriter(const Side &s, const Side &t, const SchemaDiff &diff, const ScriptOptions &o)
        : s(s), t(t), diff(diff), o(o)
    {
    }

    QString write();

private:
    // Finished statements by section. The order of declaration has no effect; the order in the
    // script is set at the end of write().
    struct Sections {
        QStringList revokes, dropTriggers, dropViews, dropRoutines, dropForeignKeys, dropKeys, dropIndices,
            dropColumns, dropTables, dropOthers, manual, collations, roles, udfs, domains, generators,
            exceptions, routineHeaders, tables, keys, foreignKeys, indices, views, lateColumns, columnOrder,
            checks, packageHeaders, routines, triggers, grants, comments, sequenceValues;
    };

    template <class R>
    const R &src(const ObjectDiff &d) const
    {
        // The result of find() is used without a test, so call this just for differences the
        // source has, which excludes OnlyInTarget. R must be the record type that Side stored for
        // the kind.
        return *static_cast<const R *>(s.find(d.kind, d.table + u'\x1f' + d.name)->record);
    }
    template <class R>
    const R &tgt(const ObjectDiff &d) const
    {
        // The counterpart of src(): not to be called for OnlyInSource, where the target has no
        // item.
        return *static_cast<const R *>(t.find(d.kind, d.table + u'\x1f' + d.name)->record);
    }

    // A drop of an object only the target has: a comment unless asked for.
    void drop(QStringList &section, const QString &statement, const ObjectDiff &d)
    {
        // A drop that is half of a remake (state Changed) is written whether or not drops were
        // asked for, because the statement that makes the object again needs the name free.
        if (d.state != DiffState::OnlyInTarget || o.drops) {
            section.append(statement);
            return;
        }
        // Every line commented, CR counting as a line end as the script
        // reader counts it (a quoted name may hold one).
        QString text = statement;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QStringList lines = text.split(u'\n');
        for (QString &l : lines)
            l.prepend(QStringLiteral("-- "));
        section.append(lines.join(u'\n'));
    }
    void manual(const QString &what, const QString &why, const QString &todo)
    {
        // The texts name objects: a name holding "*/" must not end the comment.
        const auto inComment = [](QString t) { return t.replace(QStringLiteral("*/"), QStringLiteral("* /")); };
        // The three texts go in with a single arg() call, so a "%1" within an object's name stays
        // as it is and is not taken for a placeholder.
        x.manual.append(
            QStringLiteral("/* %1: %2.\n   By hand: %3 */").arg(inComment(what), inComment(why), inComment(todo)));
    }

    // A routine's or trigger's statement as the source has it, made or replaced.
    QString remade(const Procedure &p) const
    {
        // The stored source holds the part after the head, so the two are joined to a whole
        // statement and closed with a semicolon.
        return createOrAlter(s.b.procedureHead(p, false, false)) + p.source + u';';
    }
    QString remade(const PsqlFunction &f) const
    {
        return createOrAlter(s.b.functionHead(f, false, false)) + f.source + u';';
    }
    QString remade(const Trigger &tr) const { return createOrAlter(s.b.triggerText(tr)) + u';'; }

    void domain(const ObjectDiff &d);
    void column(const ObjectDiff &d);
    void table(const ObjectDiff &d);
    void constraint(const ObjectDiff &d);
    void index(const ObjectDiff &d);
    void view(const ObjectDiff &d);
    void routine(const ObjectDiff &d);
    void trigger(const ObjectDiff &d);
    void grant(const ObjectDiff &d);
    void comment(const ObjectDiff &d);
    void other(const ObjectDiff &d);
    void dropReferencingKeys(const Constraint &key);
    void recompileRoutineReaders();
    bool sourceHasParameter(const Comment &k) const
    {
        // Input and output parameters share the list, so a name found among either counts.
        const auto has = [&](const std::vector<ProcParam> &params) {
            return std::any_of(params.begin(), params.end(), [&](const ProcParam &p) { return p.name == k.part; });
        };
        if (k.kind.startsWith(QLatin1String("PROCEDURE"))) {
            auto it = s.c.procedureIndex.constFind(k.name);
            return it != s.c.procedureIndex.constEnd() && has(s.c.procedures[size_t(*it)].params);
        }
        auto it = s.c.psqlFunctionIndex.constFind(k.name);
        return it != s.c.psqlFunctionIndex.constEnd() && has(s.c.psqlFunctions[size_t(*it)].params);
    }
    // A packaged routine (and its parameter) the source's package header declares.
    bool sourcePackageDeclares(const Comment &k) const
    {
        // The catalogue keeps a package's header as text, so the routine and its parameter are
        // searched among the header's tokens and not looked up in a list.
        const auto pk = std::find_if(s.c.packages.begin(), s.c.packages.end(),
                                     [&](const Package &p) { return p.name == k.package; });
        return pk != s.c.packages.end() && mentions(pk->header, k.name) &&
               (k.part.isEmpty() || mentions(pk->header, k.part));
    }
    void writeViews();
    void sequenceValues();
    // The source's item is in the target alike: the comparison left it alone.
    bool unchangedInTarget(ObjectKind kind, const QString &key, const Item &item) const
    {
        // The state is left at its default, since key() ignores it. diffKeys must be complete
        // before this is asked, which write() sees to before it calls a handler.
        return t.find(kind, key) && !diffKeys.contains(ObjectDiff{kind, item.name, item.table, {}, {}}.key());
    }
    // Comments the comparison saw alike, written again for objects the
    // script drops and makes anew.
    void rewriteComments(const std::function<bool(const Comment &)> &on);

    const Side &s, &t;
    const SchemaDiff &diff;
    const ScriptOptions &o;
    Sections x;
    QSet<QString> newTables, goneTables;
    QSet<QString> viewsToCreate;  // from the source, in dependency order
    QSet<QString> viewsAltered;
    QSet<QString> diffKeys; // ObjectDiff::key() of every difference
    QSet<QString> written; // "P:", "F:" and "T:" with the name: routines and triggers written whole
};

void ScriptWriter::domain(const ObjectDiff &d)
{
    if (d.state == DiffState::OnlyInSource) {
        x.domains.append(s.b.domainDDL(src<FieldDef>(d)));
        return;
    }
    if (d.state == DiffState::OnlyInTarget) {
        drop(x.dropOthers, QStringLiteral("DROP DOMAIN ") + quoted(d.name) + u';', d);
        return;
    }
    // a is what the domain is to become, b what the target has now.
    const FieldDef &a = src<FieldDef>(d), &b = tgt<FieldDef>(d);
    const QString alter = QStringLiteral("ALTER DOMAIN ") + quoted(d.name);
    for (const QString &change : d.changes) {
        if (change == QLatin1String("type")) {
            // The conversion goes from the target's type to the source's, hence the target first.
            if (canWiden(t.b, b, s.b, a))
                x.domains.append(alter + QStringLiteral(" TYPE ") + s.b.typeText(a) + u';');
            else
                manual(QStringLiteral("Domain ") + d.name,
                       QStringLiteral("its type cannot change in place from %1 to %2 (the new type may not "
                                      "hold every value, or the engine does not convert it)")
                           .arg(t.b.typeText(b), s.b.typeText(a)),
                       QStringLiteral("make a new domain of the new type, move the columns to it "
                                      "(ALTER TABLE ... ALTER COLUMN ... TYPE), copying the values where "
                                      "they need converting, then drop the old domain."));
        } else if (change == QLatin1String("default")) {
            x.domains.append(a.defaultSource.isEmpty()
                                 ? alter + QStringLiteral(" DROP DEFAULT;")
                                 : alter + QStringLiteral(" SET DEFAULT ") + withoutDefaultKeyword(a.defaultSource) + u';');
        } else if (change == QLatin1String("not null")) {
            x.domains.append(alter + (a.notNull ? QStringLiteral(" SET NOT NULL;") : QStringLiteral(" DROP NOT NULL;")));
        } else if (change == QLatin1String("check")) {
            // A domain holds one check, so the old one is dropped before the new one is added.
            // When just one side has a check, one of the two statements is written.
            if (!b.validationSource.isEmpty())
                x.domains.append(alter + QStringLiteral(" DROP CONSTRAINT;"));
            if (!a.validationSource.isEmpty())
                x.domains.append(alter + QStringLiteral(" ADD ") + a.validationSource + u';');
        }
    }
}

void ScriptWriter::table(const ObjectDiff &d)
{
    if (d.state == DiffState::OnlyInTarget) {
        drop(x.dropTables, QStringLiteral("DROP TABLE ") + quoted(d.name) + u';', d);
        return;
    }
    const Relation &rel = src<Relation>(d);
    if (d.state == DiffState::OnlyInSource) {
        QStringList columns;
        for (const RelationField &rf : rel.fields) {
            // A computed column that reads other tables cannot get its expression while those may
            // still be missing. The real expression follows as a separate statement among the late
            // columns, after tables and views.
            const bool late = s.b.readsOtherTables(rel.name, rf);
            columns.append(s.b.columnText(rf, late));
            if (late)
                x.lateColumns.append(s.b.computedColumnDDL(rel.name, rf.name, *s.b.field(rf.source)));
        }
        x.tables.append(s.b.tableDDL(rel, columns));
        return;
    }
    for (const QString &change : d.changes) {
        if (change == QLatin1String("column order")) {
            const QStringList wanted = columnNames(rel);
            // now follows the target's order as the statements would change it. With wanted A, C,
            // B and now A, B, C, the second place gets C moved to POSITION 2, after which the rest
            // agrees and one statement is enough.
            QStringList now = orderAfterChanges(rel, tgt<Relation>(d));
            for (int i = 0; i < wanted.size(); ++i) {
                if (now.value(i) == wanted[i])
                    continue;
                x.columnOrder.append(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 POSITION %3;")
                                         .arg(quoted(d.name), quoted(wanted[i]))
                                         .arg(i + 1));
                // Repeats the move on the list, so that the next places are compared with the
                // order the statement leaves behind.
                now.removeOne(wanted[i]);
                now.insert(i, wanted[i]);
            }
        } else {
            manual(QStringLiteral("Table ") + d.name,
                   QStringLiteral("its %1 differs, and a table cannot change that in place").arg(change),
                   QStringLiteral("make the table anew under another name, copy the rows over, drop the old "
                                  "one and give the new one its name."));
        }
    }
}

void ScriptWriter::column(const ObjectDiff &d)
{
    const QString alterTable = QStringLiteral("ALTER TABLE ") + quoted(d.table);
    if (d.state == DiffState::OnlyInTarget) {
        drop(x.dropColumns, alterTable + QStringLiteral(" DROP ") + quoted(d.name) + u';', d);
        return;
    }
    const RelationField &a = src<RelationField>(d);
    if (d.state == DiffState::OnlyInSource) {
        // A computed column is added after the stored ones, as its expression may name columns,
        // tables or views that the same script makes.
        const FieldDef *f = s.b.field(a.source);
        (f && !f->computedSource.isEmpty() ? x.lateColumns : x.tables)
            .append(alterTable + QStringLiteral(" ADD ") + s.b.columnText(a) + u';');
        return;
    }
    const RelationField &b = tgt<RelationField>(d);
    const FieldDef *fa = s.b.field(a.source);
    const FieldDef *fb = t.b.field(b.source);
    // Without a definition on both sides there is no type to convert from or to, so nothing is
    // written.
    if (!fa || !fb)
        return;
    const QString what = QStringLiteral("Column %1.%2").arg(d.table, d.name);
    const QString alter = alterTable + QStringLiteral(" ALTER COLUMN ") + quoted(d.name);
    const bool computed = !fa->computedSource.isEmpty() || !fb->computedSource.isEmpty();
    // A computed column ends here in either case: its type follows from the expression, so the
    // separate changes below do not apply to it.
    if (computed) {
        if (fa->computedSource.isEmpty() || fb->computedSource.isEmpty())
            manual(what, QStringLiteral("a computed column cannot become a stored one or the other way round"),
                   QStringLiteral("drop the column and add it again as the source database has it."));
        else
            x.lateColumns.append(s.b.computedColumnDDL(d.table, d.name, *fa));
        return;
    }
    for (const QString &change : d.changes) {
        if (change == QLatin1String("type")) {
            // A column with a type of its own gets the type written out, such as VARCHAR(40); one
            // based on a domain gets the domain's name.
            const QString newType = isGeneratedDomain(a.source) ? s.b.typeText(*fa) : quoted(a.source);
            // Firebird 3 converts in place what loses no value, indices,
            // views and computed columns on the column included.
            if (canWiden(t.b, *fb, s.b, *fa))
                x.tables.append(alter + QStringLiteral(" TYPE ") + newType + u';');
            else
                manual(what,
                       QStringLiteral("its type cannot change in place from %1 to %2 (the new type may not "
                                      "hold every value, or the engine does not convert it)")
                           .arg(t.b.typeText(*fb), s.b.typeText(*fa)),
                       QStringLiteral("drop what uses the column, add a column of type %1, copy the values "
                                      "with UPDATE, drop the old column, rename the new one (ALTER COLUMN ... TO) "
                                      "and make again what was dropped.")
                           .arg(newType));
        } else if (change == QLatin1String("default")) {
            // Finds the default by the same rule as columnTraits(). If the two differed, a change
            // could be reported and then written with the wrong default.
            const QString def = a.defaultSource.isEmpty() && isGeneratedDomain(a.source) ? fa->defaultSource
                                                                                        : a.defaultSource;
            x.tables.append(def.isEmpty() ? alter + QStringLiteral(" DROP DEFAULT;")
                                          : alter + QStringLiteral(" SET DEFAULT ") + withoutDefaultKeyword(def) + u';');
        } else if (change == QLatin1String("not null")) {
            x.tables.append(alter + (a.notNull ? QStringLiteral(" SET NOT NULL;") : QStringLiteral(" DROP NOT NULL;")));
        } else {
            // Reached for the collation and the identity, as the other traits are dealt with
            // above.
            manual(what, QStringLiteral("its %1 differs and cannot change in place").arg(change),
                   QStringLiteral("add a column as the source database has it, copy the values, drop the old "
                                  "column and rename the new one (ALTER COLUMN ... TO)."));
        }
    }
}

void ScriptWriter::constraint(const ObjectDiff &d)
{
    if (d.state != DiffState::OnlyInSource) {
        // The drop takes the name from the target's record. The difference may be called "PRIMARY
        // KEY (ID)", but the server knows the constraint by its INTEG_ name, which can differ from
        // the source's.
        const Constraint &k = tgt<Constraint>(d);
        drop(isConstraintKind(k, "FOREIGN KEY") ? x.dropForeignKeys : x.dropKeys,
             QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2;").arg(quoted(k.relation), quoted(k.name)), d);
        // The same condition under which drop() writes a statement that runs. When the key's drop
        // is merely a comment, the foreign keys on it can stay.
        if (!isConstraintKind(k, "FOREIGN KEY") && (d.state == DiffState::Changed || o.drops))
            dropReferencingKeys(k);
    }
    if (d.state == DiffState::OnlyInTarget)
        return;
    // A changed constraint gets here too, after its drop: it is made again in the source's form.
    const Constraint &k = src<Constraint>(d);
    QStringList &section = isConstraintKind(k, "FOREIGN KEY") ? x.foreignKeys
                           : isConstraintKind(k, "CHECK")     ? x.checks
                                                              : x.keys;
    section.append(s.b.constraintDDL(k));
}

// A key that foreign keys reference is dropped after them: those the
// comparison leaves alone are dropped and made again from the source.
void ScriptWriter::dropReferencingKeys(const Constraint &key)
{
    // Looks through the target's constraints for foreign keys on this key, whatever table they
    // belong to.
    for (const auto &[itemKey, item] : t.items[int(ObjectKind::Constraint)]) {
        const auto *fk = static_cast<const Constraint *>(item.record);
        if (!isConstraintKind(*fk, "FOREIGN KEY") || fk->uniqueName != key.name)
            continue;
        const ObjectDiff same{ObjectKind::Constraint, item.name, item.table, DiffState::Changed, {}};
        if (diffKeys.contains(same.key()))
            continue; // changed or dropped on its own
        x.dropForeignKeys.append(
            QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2;").arg(quoted(fk->relation), quoted(fk->name)));
        // The foreign key was alike on both sides, so the source's definition serves to make it
        // again. It lands in a section printed after the keys, when the new key exists.
        if (const Item *again = s.find(ObjectKind::Constraint, itemKey))
            x.foreignKeys.append(s.b.constraintDDL(*static_cast<const Constraint *>(again->record)));
    }
}

void ScriptWriter::index(const ObjectDiff &d)
{
    // When the active state is the sole change, the index is switched in place. With another
    // change beside it, the index is dropped and made again below.
    if (d.state == DiffState::Changed && d.changes == QStringList{QStringLiteral("inactive")}) {
        x.indices.append(QStringLiteral("ALTER INDEX ") + quoted(d.name) +
                         (src<IndexDef>(d).inactive ? QStringLiteral(" INACTIVE;") : QStringLiteral(" ACTIVE;")));
        return;
    }
    if (d.state != DiffState::OnlyInSource)
        drop(x.dropIndices, QStringLiteral("DROP INDEX ") + quoted(d.name) + u';', d);
    if (d.state != DiffState::OnlyInTarget)
        x.indices.append(s.b.indexDDL(src<IndexDef>(d)));
}

void ScriptWriter::view(const ObjectDiff &d)
{
    if (d.state == DiffState::OnlyInTarget) {
        drop(x.dropViews, QStringLiteral("DROP VIEW ") + quoted(d.name) + u';', d);
        return;
    }
    // Views are just noted here. Their order depends on which view reads which, so writeViews()
    // writes them once all differences have been seen.
    if (d.state == DiffState::OnlyInSource)
        viewsToCreate.insert(d.name);
    else
        viewsAltered.insert(d.name);
}

void ScriptWriter::routine(const ObjectDiff &d)
{
    const bool isProcedure = d.kind == ObjectKind::Procedure;
    if (d.kind == ObjectKind::Package) {
        if (d.state == DiffState::OnlyInTarget) {
            drop(x.dropRoutines, QStringLiteral("DROP PACKAGE ") + quoted(d.name) + u';', d);
            return;
        }
        const Package &p = src<Package>(d);
        // Headers go to an earlier section than bodies, so that a routine body can call a package
        // whose own body comes later.
        if (!p.header.isEmpty())
            x.packageHeaders.append(createOrAlter(DdlBuilder::packageHeaderDDL(p)) + u';');
        // A new header makes its routines anew, without their comments.
        if (d.state == DiffState::Changed && d.changes.contains(QLatin1String("header")))
            rewriteComments([&](const Comment &k) { return k.package == p.name; });
        // Cuts off the six letters of CREATE: "CREATE PACKAGE BODY P" becomes "RECREATE PACKAGE
        // BODY P", which works whether or not the target has a body already.
        if (!p.body.isEmpty())
            x.routines.append(QStringLiteral("RECREATE") + DdlBuilder::packageBodyDDL(p).mid(6) + u';');
        return;
    }
    if (d.state == DiffState::OnlyInTarget) {
        drop(x.dropRoutines,
             (isProcedure ? QStringLiteral("DROP PROCEDURE ") : QStringLiteral("DROP FUNCTION ")) + quoted(d.name) + u';',
             d);
        return;
    }
    // New routines start with empty bodies, so that routines calling each
    // other (in a circle too) and the objects using them all find them; the
    // bodies come once tables and views exist.
    if (isProcedure) {
        const Procedure &p = src<Procedure>(d);
        // A procedure without stored source text has nothing to write a body from, so it is passed
        // over.
        if (p.source.isEmpty())
            return;
        if (d.state == DiffState::OnlyInSource) {
            // A procedure with output parameters gets a SUSPEND in its placeholder body. Without
            // one the server does not treat it as selectable, and a view or routine that selects
            // from it could not be made.
            const bool selectable = std::any_of(p.params.begin(), p.params.end(), [](const ProcParam &a) { return a.output; });
            x.routineHeaders.append(s.b.procedureHead(p, false, true) +
                                    (selectable ? QStringLiteral("BEGIN SUSPEND; END;") : QStringLiteral("BEGIN EXIT; END;")));
        }
        x.routines.append(remade(p));
        // Noted so that recompileRoutineReaders() does not write the same procedure a second time.
        written.insert(QStringLiteral("P:") + p.name);
    } else {
        const PsqlFunction &f = src<PsqlFunction>(d);
        if (f.source.isEmpty())
            return;
        if (d.state == DiffState::OnlyInSource)
            x.routineHeaders.append(s.b.functionHead(f, false, true) + QStringLiteral("BEGIN END;"));
        x.routines.append(remade(f));
        written.insert(QStringLiteral("F:") + f.name);
    }
}

// Searches by name alone. Trigger names are unique in a database, while the items are keyed by
// table and name, so a trigger moved to another table shows up as two differences that this search
// brings together.
const Trigger *triggerNamed(const Catalog &c, const QString &name)
{
    const auto it = std::find_if(c.triggers.begin(), c.triggers.end(), [&](const Trigger &t) { return t.name == name; });
    return it == c.triggers.end() ? nullptr : &*it;
}

// Database and DDL triggers keep their kind and events for good: the
// engine refuses to change them in place.
bool isDatabaseLevel(qint64 type) { return (type & 0x6000) != 0; }

void ScriptWriter::trigger(const ObjectDiff &d)
{
    // A trigger moving to another table or to a database event is one name
    // on both sides: the source's side replaces it.
    const Trigger *other = triggerNamed(d.state == DiffState::OnlyInTarget ? s.c : t.c, d.name);
    // For a moved trigger this is the entry under its old table: the source's entry replaces the
    // trigger, so no drop is written. The drop is written when the source has no trigger of that
    // name, or has one without text to make it from.
    if (d.state == DiffState::OnlyInTarget) {
        if (!other || other->source.isEmpty())
            drop(x.dropTriggers, QStringLiteral("DROP TRIGGER ") + quoted(d.name) + u';', d);
        return;
    }
    const Trigger &a = src<Trigger>(d);
    if (a.source.isEmpty())
        return;
    // When the active state alone differs, the trigger is switched and its body is not written
    // again.
    if (d.state == DiffState::Changed && d.changes == QStringList{QStringLiteral("inactive")}) {
        x.triggers.append(QStringLiteral("ALTER TRIGGER ") + quoted(d.name) +
                          (a.inactive ? QStringLiteral(" INACTIVE;") : QStringLiteral(" ACTIVE;")));
        return;
    }
    written.insert(QStringLiteral("T:") + a.name);
    // The kind changes when the table differs, or when the type differs and one of the two is at
    // database level: 8192 & 0x6000 is 8192 and counts, 1 & 0x6000 is 0 and does not. A change
    // between two table-level types can be made in place.
    const bool kindChanges = other && (other->relation != a.relation ||
                                       (other->type != a.type && (isDatabaseLevel(a.type) || isDatabaseLevel(other->type))));
    if (!kindChanges) {
        x.triggers.append(remade(a));
        return;
    }
    // Again the six letters of CREATE are replaced. RECREATE drops the old trigger first, and its
    // comments and the privileges it held go with it, so both are written again below.
    x.triggers.append(QStringLiteral("RECREATE") + s.b.triggerText(a).mid(6) + u';');
    // What the drop takes with it.
    rewriteComments([&](const Comment &k) { return k.kind == QLatin1String("TRIGGER") && k.name == a.name; });
    for (const auto &[key, item] : s.items[int(ObjectKind::Grant)]) {
        const auto *p = static_cast<const Privilege *>(item.record);
        // A privilege that is itself a difference is written by grant(), so just the unchanged
        // ones are given again here.
        if (p->userType == 2 && p->user == a.name && unchangedInTarget(ObjectKind::Grant, key, item))
            x.grants.append(s.grants.grantStatement(*p));
    }
}

void ScriptWriter::rewriteComments(const std::function<bool(const Comment &)> &on)
{
    // Comments that are differences are written by comment(), so leaving them out here keeps a
    // comment from appearing twice.
    for (const auto &[key, item] : s.items[int(ObjectKind::Comment)])
        if (on(*static_cast<const Comment *>(item.record)) && unchangedInTarget(ObjectKind::Comment, key, item))
            x.comments.append(DdlBuilder::commentDDL(*static_cast<const Comment *>(item.record)));
}

void ScriptWriter::grant(const ObjectDiff &d)
{
    // A changed privilege differs in its grant option. It is revoked as the target has it and
    // granted as the source has it; revokes stand at the start of the script and grants near its
    // end.
    if (d.state != DiffState::OnlyInSource)
        drop(x.revokes, t.grants.revokeStatement(tgt<Privilege>(d)), d);
    if (d.state != DiffState::OnlyInTarget)
        x.grants.append(s.grants.grantStatement(src<Privilege>(d)));
}

void ScriptWriter::comment(const ObjectDiff &d)
{
    if (d.state == DiffState::OnlyInTarget) {
        const Comment &k = tgt<Comment>(d);
        if (!k.package.isEmpty() && !sourcePackageDeclares(k))
            return; // the package made anew has no such routine or parameter
        if (k.package.isEmpty() && k.kind.endsWith(QLatin1String(" PARAMETER")) && !sourceHasParameter(k))
            return; // the routine made anew has no such parameter, nor its comment
        QString ddl = DdlBuilder::commentDDL(k);
        if (ddl.isEmpty())
            return;
        ddl.truncate(ddl.lastIndexOf(QLatin1String(" IS ")));
        drop(x.comments, ddl + QStringLiteral(" IS NULL;"), d);
        return;
    }
    // An empty text means there is no COMMENT ON statement for this comment, and nothing is
    // written.
    if (const QString ddl = DdlBuilder::commentDDL(src<Comment>(d)); !ddl.isEmpty())
        x.comments.append(ddl);
}

// Collations, roles, external functions, generators and exceptions.
void ScriptWriter::other(const ObjectDiff &d)
{
    const QString name = quoted(d.name);
    switch (d.kind) {
    case ObjectKind::Collation:
        // A changed collation passes both tests: it is dropped, then made again in a later
        // section. External functions below work the same way.
        if (d.state != DiffState::OnlyInSource)
            drop(x.dropOthers, QStringLiteral("DROP COLLATION ") + name + u';', d);
        if (d.state != DiffState::OnlyInTarget)
            x.collations.append(s.b.collationDDL(src<Collation>(d)));
        break;
    case ObjectKind::Role:
        // Roles carry no traits and so are never Changed; the other branch is a role that the
        // target lacks.
        if (d.state == DiffState::OnlyInTarget)
            drop(x.dropOthers, QStringLiteral("DROP ROLE ") + name + u';', d);
        else
            x.roles.append(DdlBuilder::roleDDL(d.name));
        break;
    case ObjectKind::ExternalFunction:
        if (d.state != DiffState::OnlyInSource)
            drop(x.dropOthers, QStringLiteral("DROP EXTERNAL FUNCTION ") + name + u';', d);
        if (d.state != DiffState::OnlyInTarget)
            x.udfs.append(s.b.functionDDL(src<Function>(d)));
        break;
    case ObjectKind::Generator:
        if (d.state == DiffState::OnlyInTarget) {
            drop(x.dropOthers, QStringLiteral("DROP GENERATOR ") + name + u';', d);
        } else if (d.state == DiffState::OnlyInSource) {
            x.generators.append(DdlBuilder::generatorDDL(src<Generator>(d)));
        } else {
            // Only what changed: a RESTART would set a sequence in use back.
            const Generator &g = src<Generator>(d);
            // The increment is changed by a statement of its own, which leaves the current value
            // alone, so it does not depend on the initial value below.
            if (d.changes.contains(QLatin1String("increment")))
                x.generators.append(QStringLiteral("ALTER SEQUENCE %1 INCREMENT BY %2;").arg(name).arg(g.increment));
            if (!d.changes.contains(QLatin1String("initial value")))
                break;
            if (o.sequenceValues) // the value is set again with the others
                x.generators.append(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2;").arg(name).arg(g.initial));
            else
                manual(QStringLiteral("Generator ") + d.name,
                       QStringLiteral("its initial value differs (%1 in the source, %2 in the target), and "
                                      "Firebird 3 sets it only with RESTART, which sets the current value too")
                           .arg(g.initial)
                           .arg(tgt<Generator>(d).initial),
                       QStringLiteral("ALTER SEQUENCE ... RESTART WITH %1, then SET GENERATOR ... TO the value "
                                      "it has now, or ask for the sequence values to be set.")
                           .arg(g.initial));
        }
        break;
    case ObjectKind::Exception:
        if (d.state == DiffState::OnlyInTarget) {
            drop(x.dropOthers, QStringLiteral("DROP EXCEPTION ") + name + u';', d);
        } else {
            const auto &e = src<std::pair<QString, QString>>(d);
            const QString ddl = DdlBuilder::exceptionDDL(e.first, e.second);
            // A changed exception is altered under its name and not dropped, since routines that
            // raise it may depend on it.
            x.exceptions.append(d.state == DiffState::Changed ? createOrAlter(ddl) : ddl);
        }
        break;
    default: break;
    }
}

void ScriptWriter::writeViews()
{
    // Walking the source's views in dependency order puts a view after the views it reads, whether
    // it is created or altered. Names in neither set are alike, left out, or gone.
    const std::vector<const Relation *> sourceOrder = viewsInOrder(s.c);
    for (const Relation *v : sourceOrder)
        if (viewsToCreate.contains(v->name))
            x.views.append(s.b.viewDDL(*v));
        else if (viewsAltered.contains(v->name))
            x.views.append(createOrAlter(s.b.viewDDL(*v)));
}

// A routine whose parameters change leaves the routines and triggers that
// call it compiled against the old ones: the server takes the change, and
// they fail when they run. Those the script does not write anyway are
// written again with the source's text, after the routines they call.
void ScriptWriter::recompileRoutineReaders()
{
    // Names of the routines whose parameters the script changes. New routines are not among them,
    // as nothing in the target was compiled against them, and neither are the ones left out.
    QStringList retyped;
    for (const ObjectDiff &d : diff.objects)
        if ((d.kind == ObjectKind::Procedure || d.kind == ObjectKind::Function) && d.state == DiffState::Changed &&
            d.changes.contains(QStringLiteral("parameters")) && !o.skipped.contains(d.key()))
            retyped.append(d.name);
    if (retyped.isEmpty())
        return;
    // A reader is due when it has source text, was not written yet, is not left out, exists in the
    // target and names a changed routine other than itself. The search goes by tokens, so a column
    // that shares a routine's name also counts and leads to one more rewrite with the source's
    // text.
    const auto due = [&](ObjectKind kind, const QString &table, const QString &name, const QString &source,
                         const QString &writtenKey) {
        const ObjectDiff self{kind, name, table, DiffState::Changed, {}};
        if (source.isEmpty() || written.contains(writtenKey) || o.skipped.contains(self.key()) ||
            !t.find(kind, table + u'\x1f' + name))
            return false;
        return std::any_of(retyped.begin(), retyped.end(),
                           [&](const QString &r) { return r != name && mentions(source, r); });
    };
    // A reader found here is not added to the changed names: its own parameters stay as they are,
    // so its callers need no rewrite.
    for (const Procedure &p : s.c.procedures)
        if (due(ObjectKind::Procedure, {}, p.name, p.source, QStringLiteral("P:") + p.name)) {
            x.routines.append(remade(p));
            written.insert(QStringLiteral("P:") + p.name);
        }
    for (const PsqlFunction &f : s.c.psqlFunctions)
        if (due(ObjectKind::Function, {}, f.name, f.source, QStringLiteral("F:") + f.name)) {
            x.routines.append(remade(f));
            written.insert(QStringLiteral("F:") + f.name);
        }
    // Triggers go into a section printed after the routines, so they are compiled against the new
    // parameters.
    for (const Trigger &tr : s.c.triggers)
        if (due(ObjectKind::Trigger, tr.relation, tr.name, tr.source, QStringLiteral("T:") + tr.name)) {
            x.triggers.append(remade(tr));
            written.insert(QStringLiteral("T:") + tr.name);
        }
}

// Current values only when asked for: the source's, where the target's
// differ or a RESTART of the initial value changed it.
void ScriptWriter::sequenceValues()
{
    if (!o.sequenceValues)
        return;
    // Without values from both sides there is nothing to compare, and a note with the steps by
    // hand takes the place of the statements.
    if (!s.c.sequenceValuesRead || !t.c.sequenceValuesRead) {
        manual(QStringLiteral("Sequence values"), QStringLiteral("they could not be read from both databases"),
               QStringLiteral("read them with SELECT GEN_ID(name, 0) FROM RDB$DATABASE (USAGE on the "
                              "generators is needed) and set them with SET GENERATOR ... TO."));
        return;
    }
    for (const Generator &g : s.c.generators) {
        const ObjectDiff self{ObjectKind::Generator, g.name, {}, DiffState::Changed, {}};
        if (o.skipped.contains(self.key()))
            continue;
        const Item *there = t.find(ObjectKind::Generator, u'\x1f' + g.name);
        // The value the target has when this section runs: its present one, or the initial one for
        // a generator the script has just made.
        const qint64 now = there ? static_cast<const Generator *>(there->record)->value : g.initial;
        // The current values may agree and still need setting. With an initial value of 1 against
        // 0 and both sequences at 500, the RESTART sets the target to 1, so 500 is set again.
        const bool restarted = there && static_cast<const Generator *>(there->record)->initial != g.initial;
        if (now != g.value || restarted)
            x.sequenceValues.append(QStringLiteral("SET GENERATOR %1 TO %2;").arg(quoted(g.name)).arg(g.value));
    }
}

// Files the differences into sections and prints them. Gives an empty text when no section has a
// statement, so a caller can tell that there is nothing to run.
QString ScriptWriter::write()
{
    // A pass of its own, because goneTables has to be complete before a part of a table is looked
    // at, wherever the parts stand in the list.
    for (const ObjectDiff &d : diff.objects)
        if (d.kind == ObjectKind::Table && !o.skipped.contains(d.key())) {
            if (d.state == DiffState::OnlyInSource)
                newTables.insert(d.name);
            else if (d.state == DiffState::OnlyInTarget)
                goneTables.insert(d.name);
        }
    // Differences that are left out are entered as well: leaving one out does not make the two
    // sides alike, and unchangedInTarget() must not take it for unchanged.
    for (const ObjectDiff &d : diff.objects)
        diffKeys.insert(d.key());
    for (const ObjectDiff &d : diff.objects) {
        if (o.skipped.contains(d.key()))
            continue;
        // Left out with their table, or gone with it.
        if (!d.table.isEmpty() && d.kind != ObjectKind::Column) {
            // Columns are exempt from this test, so leaving out a table's own change, such as its
            // column order, still lets the differences of its columns through.
            const ObjectDiff table{ObjectKind::Table, d.table, {}, DiffState::Changed, {}};
            if (o.skipped.contains(table.key()) || goneTables.contains(d.table))
                continue;
        }
        switch (d.kind) {
        case ObjectKind::Domain: domain(d); break;
        case ObjectKind::Table: table(d); break;
        case ObjectKind::Column: column(d); break;
        case ObjectKind::Constraint: constraint(d); break;
        case ObjectKind::Index: index(d); break;
        case ObjectKind::View: view(d); break;
        case ObjectKind::Procedure:
        case ObjectKind::Function:
        case ObjectKind::Package: routine(d); break;
        case ObjectKind::Trigger: trigger(d); break;
        case ObjectKind::Grant: grant(d); break;
        case ObjectKind::Comment: comment(d); break;
        default: other(d); break;
        }
    }
    // These three come after the loop: the views need both sets filled, the readers need to know
    // what was written, and the sequence values may still add a note to the manual section, which
    // is printed first.
    writeViews();
    recompileRoutineReaders();
    sequenceValues();

    QStringList script;
    // A section without statements leaves no title behind, so the script stays empty when nothing
    // was filed.
    const auto section = [&](const char *title, const QStringList &statements) {
        if (statements.isEmpty())
            return;
        script.append(QStringLiteral("\n/* %1 */").arg(QLatin1String(title)));
        script.append(statements.join(u'\n'));
    };
    section("Changes to make by hand", x.manual);
    // Revokes come before the drops, while the objects they name still exist.
    section("Grants to revoke", x.revokes);
    // The drops go from readers to what is read: triggers, views and routines first, then the
    // parts of tables, the tables, and last the domains and other objects these were built on.
    section("Triggers to drop", x.dropTriggers);
    section("Views to drop", x.dropViews);
    section("Procedures, functions and packages to drop", x.dropRoutines);
    // A key cannot be dropped while a foreign key references it, so foreign keys go first.
    section("Foreign keys to drop", x.dropForeignKeys);
    section("Keys and checks to drop", x.dropKeys);
    section("Indices to drop", x.dropIndices);
    section("Columns to drop", x.dropColumns);
    section("Tables to drop", x.dropTables);
    section("Domains, generators, exceptions and other objects to drop", x.dropOthers);
    section("Collations", x.collations);
    section("Roles", x.roles);
    section("External functions", x.udfs);
    section("Domains", x.domains);
    section("Generators", x.generators);
    section("Exceptions", x.exceptions);
    // After the domains and exceptions, whose names the heads may use, and before the tables and
    // views that may call the routines.
    section("New procedures and functions, with empty bodies", x.routineHeaders);
    section("Tables and columns", x.tables);
    section("Primary keys and unique constraints", x.keys);
    // After the primary and unique keys, one of which each foreign key references.
    section("Foreign keys", x.foreignKeys);
    section("Indices", x.indices);
    section("Views", x.views);
    section("Computed columns", x.lateColumns);
    // After the late columns, because a POSITION counts the table's columns and the new ones have
    // to be there.
    section("Column order", x.columnOrder);
    section("Check constraints", x.checks);
    section("Package headers", x.packageHeaders);
    // By now tables, views, computed columns and package headers exist, so the real bodies can
    // replace the empty ones.
    section("Procedure, function and package bodies", x.routines);
    section("Triggers", x.triggers);
    // Grants and comments follow the objects they name, including triggers and packages made anew,
    // which lose both when they are recreated.
    section("Grants", x.grants);
    section("Comments", x.comments);
    // Last, so that nothing after them can fail.
    section("Sequence values", x.sequenceValues);
    if (script.isEmpty())
        return {};
    // One transaction: a statement that fails leaves the target as it was
    // (the runner then commits nothing of it), and the one commit at the
    // end makes every change at once.
    script.prepend(QStringLiteral("SET SQL DIALECT 3;\nSET AUTODDL OFF;"));
    script.append(QStringLiteral("\nCOMMIT WORK;"));
    return script.join(u'\n') + u'\n';
}

} // namespace

SchemaDiff compareCatalogs(const Catalog &source, const Catalog &target)
{
    // Both sides are temporaries. That works because the result holds copies of names and labels
    // and no pointers into the sides.
    return diffSides(Side(source), Side(target));
}

QString changeScript(const Catalog &source, const Catalog &target, const SchemaDiff &diff,
                     const ScriptOptions &options)
{
    // Builds both sides again and takes the left-out keys as given. SchemaComparison::script()
    // reuses its sides and first adds what depends on the keys left out.
    const Side s(source), t(target);
    return ScriptWriter(s, t, diff, options).write();
}

// Keeps the items of both catalogues for later calls of ddl(), script() and dependents(). The
// items point into the catalogues passed in, so the caller has to keep those alive and unchanged
// as long as the comparison.
struct SchemaComparison::Sides {
    Side source, target;
};

SchemaComparison::SchemaComparison(const Catalog &source, const Catalog &target)
    : m_sides(new Sides{Side(source), Side(target)})
{
    m_diff = diffSides(m_sides->source, m_sides->target);
}

// Defined here, where Sides is a complete type, as the destruction of m_sides may need it.
SchemaComparison::~SchemaComparison() = default;

QString SchemaComparison::ddl(const ObjectDiff &object, bool source) const
{
    const Side &side = source ? m_sides->source : m_sides->target;
    // The side may lack the object, as the source does for a difference found in the target alone;
    // the text is then empty.
    const Item *item = side.find(object.kind, object.table + u'\x1f' + object.name);
    return item ? side.ddlOf(*item) : QString();
}

namespace {

// Which differences cannot be written while others are left out: a new
// object naming a new one left out (a column within its table or with its
// table named, a table's parts with the table, a foreign key with the key of
// the table it references), and a drop of what a left-out drop keeps naming.
class Dependents {
public:
    // One slot for each difference, sized once. The vector does not grow later, so the references
    // keyOf() returns stay valid.
    Dependents(const Side &source, const Side &target, const SchemaDiff &diff)
        : source(source), target(target), diff(diff), keys(diff.objects.size())
    {
    }

    QStringList of(const QSet<QString> &skipped)
    {
        // Gives the keys that have to be left out in addition to those passed in. With a new
        // domain left out, a new table that uses it is found, and through the table its new index.
        QStringList found;
        // Holds what was passed in and what has been found. Testing it before needs() queues a
        // difference at most once, so the search ends even when objects name each other in a
        // circle.
        QSet<QString> out = skipped;
        std::vector<size_t> left;
        for (size_t i = 0; i < diff.objects.size(); ++i)
            if (skipped.contains(diff.objects[i].key()))
                left.push_back(i);
        // Breadth first: what depends on what was left out is left out in turn.
        for (size_t n = 0; n < left.size(); ++n)
            for (size_t i = 0; i < diff.objects.size(); ++i)
                if (!out.contains(diff.objects[i].key()) && needs(i, left[n])) {
                    out.insert(diff.objects[i].key());
                    found.append(diff.objects[i].key());
                    left.push_back(i);
                }
        return found;
    }

private:
    bool needs(size_t dependent, size_t left)
    {
        const ObjectDiff &l = diff.objects[left];
        const ObjectDiff &d = diff.objects[dependent];
        // Grants and comments have nothing that builds on them, and a changed object left out is
        // still there in its old form, so none of these hold back another difference.
        if (l.kind == ObjectKind::Grant || l.kind == ObjectKind::Comment || l.state == DiffState::Changed)
            return false;
        // A new object left out will be missing from the target, so whatever is made or changed
        // and names it cannot be written.
        if (l.state == DiffState::OnlyInSource)
            return d.state != DiffState::OnlyInTarget && reads(dependent, left);
        // Here the drop itself is left out, so the direction turns: the object stays and goes on
        // naming what it reads, and that may not be dropped.
        return d.state == DiffState::OnlyInTarget && reads(left, dependent);
    }

    // Whether the reader, as its side has it (the target's for drops),
    // names the object read.
    bool reads(size_t readerIndex, size_t readIndex)
    {
        const ObjectDiff &reader = diff.objects[readerIndex];
        const ObjectDiff &read = diff.objects[readIndex];
        // A table's DDL lists its columns by name, so without this test a left-out column would
        // take along tables that have a column of that name.
        if (reader.kind == ObjectKind::Table && read.kind == ObjectKind::Column)
            return false;
        // Parts belong to their table whether or not their DDL would match by name.
        if (read.kind == ObjectKind::Table && reader.table == read.name)
            return true;
        const QString &key = keyOf(readerIndex);
        // A column name alone, such as ID, is found in many places. It counts when the reader
        // belongs to the same table or its DDL also names that table.
        if (read.kind == ObjectKind::Column)
            return keyMentions(key, read.name) && (reader.table == read.table || keyMentions(key, read.table));
        // Of the other parts of tables, just a constraint read by a constraint of another table
        // matters: a foreign key names the table whose key it references.
        if (!read.table.isEmpty())
            return read.kind == ObjectKind::Constraint && reader.kind == ObjectKind::Constraint &&
                   reader.table != read.table && keyMentions(key, read.table);
        return keyMentions(key, read.name);
    }

    // The tokens of a difference's DDL, made once.
    const QString &keyOf(size_t index)
    {
        // Filled at the first question about this difference, since tokenizing the DDL for each
        // pair would repeat the same work many times. An object that is not found gets an empty
        // key, which mentions nothing.
        std::optional<QString> &key = keys[index];
        if (!key) {
            const ObjectDiff &d = diff.objects[index];
            const Side &side = d.state == DiffState::OnlyInTarget ? target : source;
            const Item *item = side.find(d.kind, d.table + u'\x1f' + d.name);
            key = item ? u'\x1f' + tokenKey(side.ddlOf(*item)) : QString();
        }
        return *key;
    }

    const Side &source, &target;
    const SchemaDiff &diff;
    std::vector<std::optional<QString>> keys;
};

} // namespace

QStringList SchemaComparison::dependents(const QSet<QString> &skipped) const
{
    if (skipped.isEmpty())
        return {};
    // A new helper for each call, so the stored tokens last for one search and the comparison
    // itself stays unchanged.
    return Dependents(m_sides->source, m_sides->target, m_diff).of(skipped);
}

QString SchemaComparison::script(const ScriptOptions &options) const
{
    // Works on a copy, so the caller's options keep the choice as it was made. Adding the
    // dependents keeps statements out of the script that name an object it does not make.
    ScriptOptions closed = options;
    for (const QString &key : dependents(options.skipped))
        closed.skipped.insert(key);
    return ScriptWriter(m_sides->source, m_sides->target, m_diff, closed).write();
}

} // namespace quillet::db::compare
