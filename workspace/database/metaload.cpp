// Loading the metadata tree: each system table is read once with one
// set-based query into plain rows, then the nodes and their DDL texts are
// built from those rows in memory. A per-object query would spend the load
// in round trips on a schema of thousands of objects.

#include "meta.h"
#include "statement.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>

namespace quillet::db {

namespace {

// ---------------------------------------------------------------------------
// Rows of the system tables

struct FieldDef { // RDB$FIELDS
    QString name;
    int type = 0, subType = 0, scale = 0, length = 0, precision = 0, charLength = 0;
    int charsetId = -1, collationId = -1, segmentLength = 0;
    bool notNull = false;
    QString defaultSource, validationSource, computedSource;
    QString dimensions; // "[4]" or "[0:2, 3]" for an array, else empty
};

struct RelationField { // RDB$RELATION_FIELDS
    QString name, source;
    int position = 0;
    bool notNull = false;
    QString defaultSource;
    int collationId = -1;
    int identityType = -1;
    QString generator;
};

struct Relation { // RDB$RELATIONS
    QString name, owner, viewSource, externalFile;
    int type = 0, id = 0;
    std::vector<RelationField> fields;
    bool isView() const { return type == 1; }
};

struct Constraint { // RDB$RELATION_CONSTRAINTS (+ RDB$REF_CONSTRAINTS)
    QString name, type, relation, index;
    QString uniqueName, updateRule, deleteRule; // foreign keys
};

struct IndexDef { // RDB$INDICES with RDB$INDEX_SEGMENTS
    QString name, relation, expression;
    bool unique = false, descending = false, inactive = false;
    QStringList segments;
};

struct Trigger { // RDB$TRIGGERS
    QString name, relation, source;
    qint64 type = 0;
    int sequence = 0;
    bool inactive = false;
};

struct ProcParam { // RDB$PROCEDURE_PARAMETERS
    QString name, source, defaultSource, relation, field;
    int number = 0, mechanism = 0, collationId = -1;
    bool output = false, notNull = false;
};

struct Procedure { // RDB$PROCEDURES
    QString name, source, owner;
    std::vector<ProcParam> params;
};

struct FuncArg { // RDB$FUNCTION_ARGUMENTS
    int position = 0, mechanism = 0;
    FieldDef type;
};

struct Function { // RDB$FUNCTIONS (legacy UDF declarations)
    QString name, module, entry;
    int returnArgument = 0;
    std::vector<FuncArg> args;
};

struct PsqlFunction { // RDB$FUNCTIONS written in PSQL
    QString name, source, owner;
    bool deterministic = false;
    int returnArgument = 0;
    std::vector<ProcParam> params; // the result first, at its position
};

struct Package { // RDB$PACKAGES
    QString name, header, body, owner;
};

// DDL triggers carry 0x4000 in their type (database triggers 0x2000).
bool isDdlTriggerType(qint64 type) { return (type & 0x6000) == 0x4000; }

struct Collation { // user collations of RDB$COLLATIONS
    QString name, base, specific;
    int charsetId = 0, attributes = 0; // 1 pad space, 2 case and 4 accent insensitive
};

struct Comment { // RDB$DESCRIPTION of an object
    QString kind, name, part; // part: the column or parameter, else empty
    QString text;
};

struct Generator {
    QString name, owner;
    qint64 initial = 0, increment = 1;
};

struct Privilege { // RDB$USER_PRIVILEGES
    QString user, grantor, privilege, object, field;
    int option = 0, userType = 0, objectType = 0;
};

struct Catalog {
    QString defaultCharset;
    QHash<int, QString> charsetNames;
    QHash<int, int> bytesPerChar;
    QHash<int, QString> defaultCollation; // per character set
    QHash<qint64, QString> collationNames; // (charset << 16 | collation)
    std::vector<Collation> collations;     // the user's own
    QHash<QString, FieldDef> fields;
    std::vector<Relation> relations;
    QHash<QString, int> relationIndex;
    std::vector<Constraint> constraints;
    QHash<QString, int> constraintIndex;
    QHash<QString, IndexDef> indices;
    QHash<QString, QString> checkSources; // constraint name -> CHECK (...)
    QHash<QString, QString> checkOrder;   // constraint name -> sort key of its trigger
    QSet<QString> checkTriggers;
    std::vector<Trigger> triggers;
    std::vector<Procedure> procedures;
    QHash<QString, int> procedureIndex;
    std::vector<Function> functions;
    std::vector<PsqlFunction> psqlFunctions;
    QHash<QString, int> psqlFunctionIndex;
    std::vector<Package> packages;
    std::vector<Generator> generators;
    QHash<QString, Generator> identityGenerators;
    std::vector<std::pair<QString, QString>> exceptions;
    QHash<QString, QString> exceptionOwners;
    std::vector<Comment> comments;
    QStringList roles;
    std::vector<Privilege> privileges;
    // relation -> relations it reads (views) ; computed field source -> relations
    QHash<QString, QSet<QString>> relationDeps, fieldDeps;
};

QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// Reads rows of one query; columns addressed by position.
class Rows {
public:
    Rows(DatabaseTransaction &tr, const QString &sql) : m_st(*tr.DataBase(), tr)
    {
        m_st.prepare(sql);
        m_st.execute();
    }
    bool next() { return m_st.fetch(); }
    QString name(int i) { return m_st.isNull(i) ? QString() : rtrim(m_st.value(i).toString()); }
    QString text(int i) { return m_st.isNull(i) ? QString() : m_st.value(i).toString(); }
    qint64 num(int i, qint64 null = 0) { return m_st.isNull(i) ? null : m_st.value(i).toLongLong(); }
    bool flag(int i) { return num(i) != 0; }

private:
    SqlStatement m_st;
};

QString trimSource(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).isSpace())
        ++b;
    while (e > b && s.at(e - 1).isSpace())
        --e;
    return s.mid(b, e - b);
}

void readFieldType(Rows &r, int c, FieldDef &f)
{
    // type, sub type, scale, length, precision, char length, charset, collation, segment
    f.type = int(r.num(c));
    f.subType = int(r.num(c + 1));
    f.scale = int(r.num(c + 2));
    f.length = int(r.num(c + 3));
    f.precision = int(r.num(c + 4));
    f.charLength = int(r.num(c + 5));
    f.charsetId = int(r.num(c + 6, -1));
    f.collationId = int(r.num(c + 7, -1));
    f.segmentLength = int(r.num(c + 8));
}

// A routine parameter from columns 1 to 9: name, number, domain, default,
// NOT NULL, mechanism, relation, field and collation.
ProcParam readParam(Rows &r)
{
    ProcParam p;
    p.name = r.name(1);
    p.number = int(r.num(2));
    p.source = r.name(3);
    p.defaultSource = trimSource(r.text(4));
    p.notNull = r.flag(5);
    p.mechanism = int(r.num(6));
    p.relation = r.name(7);
    p.field = r.name(8);
    p.collationId = int(r.num(9, -1));
    return p;
}

#define TYPE_COLUMNS(p)                                                                            \
    p "RDB$FIELD_TYPE, " p "RDB$FIELD_SUB_TYPE, " p "RDB$FIELD_SCALE, " p "RDB$FIELD_LENGTH, " p   \
      "RDB$FIELD_PRECISION, " p "RDB$CHARACTER_LENGTH, " p "RDB$CHARACTER_SET_ID, " p              \
      "RDB$COLLATION_ID, "

void loadCatalog(DatabaseTransaction &tr, Catalog &c)
{
    {
        Rows r(tr, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"));
        if (r.next())
            c.defaultCharset = r.name(0);
    }
    {
        Rows r(tr, QStringLiteral("SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, "
                                  "RDB$DEFAULT_COLLATE_NAME, RDB$BYTES_PER_CHARACTER "
                                  "FROM RDB$CHARACTER_SETS"));
        while (r.next()) {
            const int id = int(r.num(0));
            c.charsetNames.insert(id, r.name(1));
            c.defaultCollation.insert(id, r.name(2));
            c.bytesPerChar.insert(id, int(r.num(3, 1)));
        }
    }
    {
        Rows r(tr, QStringLiteral("SELECT RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, "
                                  "RDB$COLLATION_NAME, COALESCE(RDB$SYSTEM_FLAG, 0), "
                                  "RDB$BASE_COLLATION_NAME, RDB$COLLATION_ATTRIBUTES, "
                                  "RDB$SPECIFIC_ATTRIBUTES FROM RDB$COLLATIONS "
                                  "ORDER BY RDB$COLLATION_NAME"));
        while (r.next()) {
            c.collationNames.insert(r.num(0) << 16 | r.num(1), r.name(2));
            if (r.num(3) == 0)
                c.collations.push_back({r.name(2), r.name(4), r.text(6), int(r.num(0)), int(r.num(5))});
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$FIELD_NAME, " TYPE_COLUMNS("") "RDB$SEGMENT_LENGTH, "
                       "RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE, "
                       "RDB$COMPUTED_SOURCE FROM RDB$FIELDS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        while (r.next()) {
            FieldDef f;
            f.name = r.name(0);
            readFieldType(r, 1, f);
            f.notNull = r.flag(10);
            f.defaultSource = trimSource(r.text(11));
            f.validationSource = trimSource(r.text(12));
            f.computedSource = trimSource(r.text(13));
            c.fields.insert(f.name, f);
        }
    }
    {
        // Bounds of array fields, one row per dimension.
        Rows r(tr, QStringLiteral("SELECT D.RDB$FIELD_NAME, D.RDB$LOWER_BOUND, D.RDB$UPPER_BOUND "
                                  "FROM RDB$FIELD_DIMENSIONS D "
                                  "ORDER BY D.RDB$FIELD_NAME, D.RDB$DIMENSION"));
        QHash<QString, QStringList> bounds;
        QStringList order;
        while (r.next()) {
            const QString field = r.name(0);
            const qint64 lower = r.num(1, 1), upper = r.num(2, 1);
            if (!bounds.contains(field))
                order << field;
            bounds[field] << (lower == 1 ? QString::number(upper)
                                         : QStringLiteral("%1:%2").arg(lower).arg(upper));
        }
        for (const QString &field : std::as_const(order)) {
            auto it = c.fields.find(field);
            if (it != c.fields.end())
                it->dimensions = u'[' + bounds.value(field).join(QStringLiteral(", ")) + u']';
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$RELATION_NAME, RDB$OWNER_NAME, RDB$RELATION_TYPE, "
                       "RDB$VIEW_SOURCE, RDB$EXTERNAL_FILE, RDB$RELATION_ID FROM RDB$RELATIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$RELATION_NAME"));
        while (r.next()) {
            Relation rel;
            rel.name = r.name(0);
            rel.owner = r.name(1);
            rel.type = int(r.num(2));
            rel.viewSource = trimSource(r.text(3));
            rel.externalFile = r.text(4);
            rel.id = int(r.num(5));
            if (rel.type == 3) // monitoring and other virtual tables
                continue;
            if (rel.type == 0 && !rel.viewSource.isEmpty())
                rel.type = 1; // old databases leave the type empty
            c.relationIndex.insert(rel.name, int(c.relations.size()));
            c.relations.push_back(std::move(rel));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$FIELD_SOURCE, "
                       "RDB$FIELD_POSITION, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$COLLATION_ID, "
                       "RDB$IDENTITY_TYPE, RDB$GENERATOR_NAME FROM RDB$RELATION_FIELDS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "ORDER BY RDB$RELATION_NAME, RDB$FIELD_POSITION"));
        while (r.next()) {
            auto it = c.relationIndex.constFind(r.name(0));
            if (it == c.relationIndex.constEnd())
                continue;
            RelationField f;
            f.name = r.name(1);
            f.source = r.name(2);
            f.position = int(r.num(3));
            f.notNull = r.flag(4);
            f.defaultSource = trimSource(r.text(5));
            f.collationId = int(r.num(6, -1));
            f.identityType = int(r.num(7, -1));
            f.generator = r.name(8);
            c.relations[size_t(*it)].fields.push_back(std::move(f));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$CONSTRAINT_TYPE, C.RDB$RELATION_NAME, "
                       "C.RDB$INDEX_NAME, R.RDB$CONST_NAME_UQ, R.RDB$UPDATE_RULE, R.RDB$DELETE_RULE "
                       "FROM RDB$RELATION_CONSTRAINTS C LEFT JOIN RDB$REF_CONSTRAINTS R "
                       "ON R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                       "WHERE C.RDB$CONSTRAINT_TYPE <> 'NOT NULL' ORDER BY C.RDB$CONSTRAINT_NAME"));
        while (r.next()) {
            Constraint k;
            k.name = r.name(0);
            k.type = r.name(1);
            k.relation = r.name(2);
            if (!c.relationIndex.contains(k.relation))
                continue;
            k.index = r.name(3);
            k.uniqueName = r.name(4);
            k.updateRule = r.name(5);
            k.deleteRule = r.name(6);
            c.constraintIndex.insert(k.name, int(c.constraints.size()));
            c.constraints.push_back(std::move(k));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, "
                       "RDB$INDEX_INACTIVE, RDB$EXPRESSION_SOURCE FROM RDB$INDICES "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        while (r.next()) {
            IndexDef ix;
            ix.name = r.name(0);
            ix.relation = r.name(1);
            ix.unique = r.flag(2);
            ix.descending = r.num(3) == 1;
            ix.inactive = r.flag(4);
            ix.expression = trimSource(r.text(5));
            c.indices.insert(ix.name, std::move(ix));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT S.RDB$INDEX_NAME, S.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS S "
                       "JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
                       "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 "
                       "ORDER BY S.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
        while (r.next()) {
            auto it = c.indices.find(r.name(0));
            if (it != c.indices.end())
                it->segments.append(r.name(1));
        }
    }
    {
        // The system triggers behind CHECK constraints: their source is the
        // constraint's, and they stay out of the trigger lists.
        Rows r(tr, QStringLiteral(
                       "SELECT CC.RDB$CONSTRAINT_NAME, T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_TYPE, "
                       "T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS CC "
                       "JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME "
                       "ORDER BY CC.RDB$CONSTRAINT_NAME, T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_NAME"));
        while (r.next()) {
            const QString constraint = r.name(0);
            const QString trigger = r.name(1);
            c.checkTriggers.insert(trigger);
            if (!c.checkSources.contains(constraint)) {
                c.checkSources.insert(constraint, trimSource(r.text(3)));
                // CHECK_<n>: the number gives the order the checks were made in.
                const QString digits = trigger.mid(trigger.lastIndexOf(u'_') + 1);
                c.checkOrder.insert(constraint, digits.rightJustified(12, u'0') + trigger);
            }
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                       "RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE "
                       "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "ORDER BY RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                       "RDB$TRIGGER_NAME"));
        while (r.next()) {
            Trigger t;
            t.name = r.name(0);
            if (c.checkTriggers.contains(t.name))
                continue;
            t.relation = r.name(1);
            t.type = r.num(2);
            t.sequence = int(r.num(3));
            t.inactive = r.flag(4);
            t.source = trimSource(r.text(5));
            c.triggers.push_back(std::move(t));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, RDB$OWNER_NAME "
                       "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "AND RDB$PACKAGE_NAME IS NULL ORDER BY RDB$PROCEDURE_NAME"));
        while (r.next()) {
            Procedure p;
            p.name = r.name(0);
            p.source = trimSource(r.text(1));
            p.owner = r.name(2);
            c.procedureIndex.insert(p.name, int(c.procedures.size()));
            c.procedures.push_back(std::move(p));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_NUMBER, "
                       "RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, "
                       "RDB$PARAMETER_MECHANISM, RDB$RELATION_NAME, RDB$FIELD_NAME, "
                       "RDB$COLLATION_ID, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
        while (r.next()) {
            auto it = c.procedureIndex.constFind(r.name(0));
            if (it == c.procedureIndex.constEnd())
                continue;
            ProcParam p = readParam(r);
            p.output = r.num(10) == 1;
            c.procedures[size_t(*it)].params.push_back(std::move(p));
        }
    }
    {
        // Functions written in PSQL (packaged routines belong to their package).
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$DETERMINISTIC_FLAG, "
                       "RDB$RETURN_ARGUMENT, RDB$OWNER_NAME FROM RDB$FUNCTIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$LEGACY_FLAG, 0) = 0 "
                       "AND RDB$PACKAGE_NAME IS NULL ORDER BY RDB$FUNCTION_NAME"));
        while (r.next()) {
            PsqlFunction f;
            f.name = r.name(0);
            f.source = trimSource(r.text(1));
            f.deterministic = r.flag(2);
            f.returnArgument = int(r.num(3));
            f.owner = r.name(4);
            c.psqlFunctionIndex.insert(f.name, int(c.psqlFunctions.size()));
            c.psqlFunctions.push_back(std::move(f));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME, RDB$ARGUMENT_POSITION, "
                       "RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, "
                       "RDB$ARGUMENT_MECHANISM, RDB$RELATION_NAME, RDB$FIELD_NAME, "
                       "RDB$COLLATION_ID FROM RDB$FUNCTION_ARGUMENTS "
                       "WHERE RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY RDB$FUNCTION_NAME, RDB$ARGUMENT_POSITION"));
        while (r.next()) {
            auto it = c.psqlFunctionIndex.constFind(r.name(0));
            if (it == c.psqlFunctionIndex.constEnd())
                continue;
            c.psqlFunctions[size_t(*it)].params.push_back(readParam(r));
        }
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$PACKAGE_NAME, RDB$PACKAGE_HEADER_SOURCE, RDB$PACKAGE_BODY_SOURCE, "
                       "RDB$OWNER_NAME FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "ORDER BY RDB$PACKAGE_NAME"));
        while (r.next())
            c.packages.push_back({r.name(0), trimSource(r.text(1)), trimSource(r.text(2)), r.name(3)});
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT F.RDB$FUNCTION_NAME, F.RDB$MODULE_NAME, F.RDB$ENTRYPOINT, "
                       "F.RDB$RETURN_ARGUMENT, A.RDB$ARGUMENT_POSITION, A.RDB$MECHANISM, "
                       TYPE_COLUMNS("A.") "0 "
                       "FROM RDB$FUNCTIONS F LEFT JOIN RDB$FUNCTION_ARGUMENTS A "
                       "ON A.RDB$FUNCTION_NAME = F.RDB$FUNCTION_NAME AND A.RDB$PACKAGE_NAME IS NULL "
                       "WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$LEGACY_FLAG = 1 "
                       "AND F.RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY F.RDB$FUNCTION_NAME, A.RDB$ARGUMENT_POSITION"));
        while (r.next()) {
            const QString name = r.name(0);
            if (c.functions.empty() || c.functions.back().name != name) {
                Function f;
                f.name = name;
                f.module = trimSource(r.text(1));
                f.entry = trimSource(r.text(2));
                f.returnArgument = int(r.num(3));
                c.functions.push_back(std::move(f));
            }
            if (r.num(4, -1) < 0)
                continue;
            FuncArg a;
            a.position = int(r.num(4));
            a.mechanism = int(r.num(5));
            readFieldType(r, 6, a.type);
            c.functions.back().args.push_back(std::move(a));
        }
    }
    {
        // User generators (flag 0) and those behind identity columns (flag 6).
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$GENERATOR_NAME, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT, "
                       "COALESCE(RDB$SYSTEM_FLAG, 0), RDB$OWNER_NAME FROM RDB$GENERATORS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) IN (0, 6) ORDER BY RDB$GENERATOR_NAME"));
        while (r.next()) {
            Generator g;
            g.name = r.name(0);
            g.initial = r.num(1);
            g.increment = r.num(2, 1);
            g.owner = r.name(4);
            if (r.num(3) == 0)
                c.generators.push_back(g);
            else
                c.identityGenerators.insert(g.name, g);
        }
    }
    {
        Rows r(tr, QStringLiteral("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$OWNER_NAME "
                                  "FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                  "ORDER BY RDB$EXCEPTION_NAME"));
        while (r.next()) {
            c.exceptions.emplace_back(r.name(0), r.text(1));
            c.exceptionOwners.insert(r.name(0), r.name(2));
        }
    }
    {
        // Descriptions of every kind of object, in one request.
        Rows r(tr, QStringLiteral(
            "SELECT 'DATABASE', CAST(NULL AS VARCHAR(63)), CAST(NULL AS VARCHAR(63)), RDB$DESCRIPTION "
            "FROM RDB$DATABASE WHERE RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT IIF(RDB$VIEW_BLR IS NULL, 'TABLE', 'VIEW'), RDB$RELATION_NAME, NULL, "
            "RDB$DESCRIPTION FROM RDB$RELATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'COLUMN', RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$DESCRIPTION "
            "FROM RDB$RELATION_FIELDS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'DOMAIN', RDB$FIELD_NAME, NULL, RDB$DESCRIPTION FROM RDB$FIELDS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'PROCEDURE', RDB$PROCEDURE_NAME, NULL, RDB$DESCRIPTION "
            "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$PACKAGE_NAME IS NULL AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'PROCEDURE PARAMETER', RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, "
            "RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$PACKAGE_NAME IS NULL AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'TRIGGER', RDB$TRIGGER_NAME, NULL, RDB$DESCRIPTION FROM RDB$TRIGGERS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'EXCEPTION', RDB$EXCEPTION_NAME, NULL, RDB$DESCRIPTION "
            "FROM RDB$EXCEPTIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'GENERATOR', RDB$GENERATOR_NAME, NULL, RDB$DESCRIPTION "
            "FROM RDB$GENERATORS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'ROLE', RDB$ROLE_NAME, NULL, RDB$DESCRIPTION FROM RDB$ROLES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'INDEX', RDB$INDEX_NAME, NULL, RDB$DESCRIPTION FROM RDB$INDICES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT IIF(COALESCE(RDB$LEGACY_FLAG, 0) = 1, 'EXTERNAL FUNCTION', 'FUNCTION'), "
            "RDB$FUNCTION_NAME, NULL, RDB$DESCRIPTION FROM RDB$FUNCTIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL "
            "AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'FUNCTION PARAMETER', RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME, "
            "RDB$DESCRIPTION FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$PACKAGE_NAME IS NULL "
            "AND RDB$ARGUMENT_NAME IS NOT NULL AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'PACKAGE', RDB$PACKAGE_NAME, NULL, RDB$DESCRIPTION FROM RDB$PACKAGES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'COLLATION', RDB$COLLATION_NAME, NULL, RDB$DESCRIPTION "
            "FROM RDB$COLLATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL"));
        while (r.next())
            c.comments.push_back({r.name(0), r.name(1), r.name(2), r.text(3)});
    }
    {
        Rows r(tr, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES "
                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$ROLE_NAME"));
        while (r.next())
            c.roles.append(r.name(0));
    }
    {
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$USER, RDB$GRANTOR, RDB$PRIVILEGE, RDB$GRANT_OPTION, "
                       "RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$USER_TYPE, RDB$OBJECT_TYPE "
                       "FROM RDB$USER_PRIVILEGES WHERE RDB$OBJECT_TYPE IN (0, 1, 5, 7, 13, 14, 15, 18) "
                       "AND RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R', 'X', 'M', 'G')"));
        while (r.next()) {
            Privilege p;
            p.user = r.name(0);
            p.grantor = r.name(1);
            p.privilege = r.name(2);
            p.option = int(r.num(3));
            p.object = r.name(4);
            p.field = r.name(5);
            p.userType = int(r.num(6));
            p.objectType = int(r.num(7));
            c.privileges.push_back(std::move(p));
        }
    }
    {
        // What views read (for their order) and what computed columns read
        // (a column that reads another table is completed after the tables).
        Rows r(tr, QStringLiteral(
                       "SELECT DISTINCT RDB$DEPENDENT_NAME, RDB$DEPENDENT_TYPE, "
                       "RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES "
                       "WHERE RDB$DEPENDENT_TYPE IN (1, 3) AND RDB$DEPENDED_ON_TYPE IN (0, 1)"));
        while (r.next()) {
            if (r.num(1) == 1)
                c.relationDeps[r.name(0)].insert(r.name(2));
            else
                c.fieldDeps[r.name(0)].insert(r.name(2));
        }
    }
}

#undef TYPE_COLUMNS

// ---------------------------------------------------------------------------
// DDL pieces

QString quoted(const QString &s) { return quoteIdentifier(s); }

QString literal(const QString &s)
{
    QString t = s;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

bool isGeneratedDomain(const QString &name) { return name.startsWith(QLatin1String("RDB$")); }

MetaFieldType fieldType(const FieldDef &f)
{
    auto exact = [&](MetaFieldType plain) {
        if (f.subType == 2)
            return MetaFieldType::Decimal;
        if (f.subType == 1 || f.scale < 0)
            return MetaFieldType::Numeric;
        return plain;
    };
    switch (f.type) {
    case 7: return exact(MetaFieldType::SmallInt);
    case 8: return exact(MetaFieldType::Integer);
    case 16: return exact(MetaFieldType::BigInt);
    case 10: return MetaFieldType::Float;
    case 27: return f.scale < 0 ? MetaFieldType::Numeric : MetaFieldType::DoublePrecision;
    case 12: return MetaFieldType::Date;
    case 13: return MetaFieldType::Time;
    case 35: return MetaFieldType::Timestamp;
    case 14: return MetaFieldType::Char;
    case 37: return MetaFieldType::VarChar;
    case 40: return MetaFieldType::CString;
    case 261: return MetaFieldType::Blob;
    case 23: return MetaFieldType::Boolean;
    case 9: return MetaFieldType::Quad;
    default: return MetaFieldType::Unknown;
    }
}

class DdlBuilder {
public:
    explicit DdlBuilder(const Catalog &c) : c(c) {}

    QString charsetName(int id) const { return c.charsetNames.value(id); }

    QString collationName(int charset, int collation) const
    {
        return c.collationNames.value(qint64(charset) << 16 | collation);
    }

    // " COLLATE X" when the collation is not the character set's default.
    QString collateClause(int charset, int collation) const
    {
        if (charset < 0 || collation < 0)
            return {};
        const QString name = collationName(charset, collation);
        if (name.isEmpty() || name == c.defaultCollation.value(charset))
            return {};
        return QStringLiteral(" COLLATE ") + quoted(name);
    }

    bool hasCharset(const FieldDef &f) const
    {
        return f.type == 14 || f.type == 37 || f.type == 40 || (f.type == 261 && f.subType == 1);
    }

    // The data type as declared, with its character set when that is not
    // the database default.
    QString typeText(const FieldDef &f, bool charset = true) const
    {
        QString t;
        auto exact = [&](const char *plain, int defaultPrecision) {
            const MetaFieldType ft = fieldType(f);
            if (ft != MetaFieldType::Numeric && ft != MetaFieldType::Decimal)
                return QString::fromLatin1(plain);
            const int precision = f.precision > 0 ? f.precision : defaultPrecision;
            return QStringLiteral("%1(%2, %3)")
                .arg(ft == MetaFieldType::Decimal ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                .arg(precision)
                .arg(-f.scale);
        };
        auto chars = [&]() {
            if (f.charLength > 0)
                return f.charLength;
            const int bpc = qMax(1, c.bytesPerChar.value(f.charsetId, 1));
            return f.length / bpc;
        };
        switch (f.type) {
        case 7: t = exact("SMALLINT", 4); break;
        case 8: t = exact("INTEGER", 9); break;
        case 16: t = exact("BIGINT", 18); break;
        case 10: t = QStringLiteral("FLOAT"); break;
        case 27:
            t = f.scale < 0 ? QStringLiteral("NUMERIC(15, %1)").arg(-f.scale)
                            : QStringLiteral("DOUBLE PRECISION");
            break;
        case 12: t = QStringLiteral("DATE"); break;
        case 13: t = QStringLiteral("TIME"); break;
        case 35: t = QStringLiteral("TIMESTAMP"); break;
        case 23: t = QStringLiteral("BOOLEAN"); break;
        case 9: t = QStringLiteral("BLOB"); break; // QUAD: only in old databases
        case 14: t = QStringLiteral("CHAR(%1)").arg(chars()); break;
        case 37: t = QStringLiteral("VARCHAR(%1)").arg(chars()); break;
        case 40: t = QStringLiteral("CSTRING(%1)").arg(chars()); break;
        case 261:
            t = f.subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT")
                               : QStringLiteral("BLOB SUB_TYPE %1").arg(f.subType);
            if (f.segmentLength > 0 && f.segmentLength != 80)
                t += QStringLiteral(" SEGMENT SIZE %1").arg(f.segmentLength);
            break;
        default: t = QStringLiteral("/* unknown type %1 */ BLOB").arg(f.type); break;
        }
        t += f.dimensions;
        if (charset && hasCharset(f) && f.charsetId >= 0) {
            const QString cs = charsetName(f.charsetId);
            if (!cs.isEmpty() && cs != c.defaultCharset)
                t += QStringLiteral(" CHARACTER SET ") + cs;
        }
        return t;
    }

    const FieldDef *field(const QString &name) const
    {
        auto it = c.fields.constFind(name);
        return it == c.fields.constEnd() ? nullptr : &*it;
    }

    // One column of a table or view. Computed columns are written with their
    // type so that a declared type that differs from the expression's is kept.
    QString columnText(const RelationField &rf, bool placeholderComputed = false) const
    {
        const FieldDef *f = field(rf.source);
        QString s = quoted(rf.name) + u' ';
        if (!f)
            return s + QStringLiteral("/* unknown domain %1 */").arg(rf.source);
        if (!f->computedSource.isEmpty()) {
            // A text expression keeps the collation it derives; a declared type
            // would reset it to the character set's default.
            if (!(hasCharset(*f) && !collateClause(f->charsetId, f->collationId).isEmpty()))
                s += typeText(*f) + u' ';
            s += QStringLiteral("COMPUTED BY ");
            s += placeholderComputed ? QStringLiteral("(NULL)") : f->computedSource;
            return s;
        }
        const bool inlineType = isGeneratedDomain(rf.source);
        s += inlineType ? typeText(*f) : quoted(rf.source);
        if (rf.identityType >= 0) {
            s += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
            const Generator g = c.identityGenerators.value(rf.generator);
            if (g.initial != 0)
                s += QStringLiteral(" (START WITH %1)").arg(g.initial);
        }
        QString def = rf.defaultSource;
        if (def.isEmpty() && inlineType)
            def = f->defaultSource;
        if (!def.isEmpty())
            s += u' ' + def;
        if (rf.notNull)
            s += QStringLiteral(" NOT NULL");
        if (rf.collationId >= 0 && hasCharset(*f) && (inlineType || rf.collationId != f->collationId))
            s += collateClause(f->charsetId, rf.collationId);
        else if (inlineType && hasCharset(*f))
            s += collateClause(f->charsetId, f->collationId);
        return s;
    }

    QString domainDDL(const FieldDef &f) const
    {
        QString s = QStringLiteral("CREATE DOMAIN ") + quoted(f.name) + QStringLiteral(" AS ") + typeText(f);
        if (!f.defaultSource.isEmpty())
            s += u' ' + f.defaultSource;
        if (f.notNull)
            s += QStringLiteral(" NOT NULL");
        if (!f.validationSource.isEmpty())
            s += u' ' + f.validationSource;
        if (hasCharset(f))
            s += collateClause(f.charsetId, f.collationId);
        return s + u';';
    }

    QString paramText(const ProcParam &p, bool headerOnly) const
    {
        QString s = quoted(p.name) + u' ' + paramType(p, headerOnly);
        if (!p.defaultSource.isEmpty())
            s += u' ' + p.defaultSource;
        return s;
    }

    // A parameter's type with NOT NULL and collation, without name and default.
    QString paramType(const ProcParam &p, bool headerOnly) const
    {
        const FieldDef *f = field(p.source);
        QString s;
        if (p.mechanism == 1 && !p.relation.isEmpty()) {
            if (headerOnly && f)
                s += typeText(*f); // the table does not exist yet
            else
                s += QStringLiteral("TYPE OF COLUMN ") + quoted(p.relation) + u'.' + quoted(p.field);
        } else if (p.mechanism == 1) {
            s += QStringLiteral("TYPE OF ") + quoted(p.source);
        } else if (!isGeneratedDomain(p.source)) {
            s += quoted(p.source);
        } else if (f) {
            s += typeText(*f);
        }
        if (p.notNull)
            s += QStringLiteral(" NOT NULL");
        if (f && hasCharset(*f) && p.mechanism == 0 && isGeneratedDomain(p.source)) {
            const int coll = p.collationId >= 0 ? p.collationId : f->collationId;
            s += collateClause(f->charsetId, coll);
        }
        return s;
    }

    QString functionHead(const PsqlFunction &fn, bool alter, bool headerOnly) const
    {
        QString s = (alter ? QStringLiteral("ALTER FUNCTION ") : QStringLiteral("CREATE FUNCTION ")) +
                    quoted(fn.name);
        QStringList in;
        QString result;
        for (const ProcParam &a : fn.params) {
            if (a.number == fn.returnArgument)
                result = paramType(a, headerOnly);
            else
                in.append(paramText(a, headerOnly));
        }
        if (!in.isEmpty())
            s += QStringLiteral(" (") + in.join(QStringLiteral(",\n    ")) + u')';
        s += QStringLiteral("\nRETURNS ") + result;
        if (fn.deterministic)
            s += QStringLiteral(" DETERMINISTIC");
        return s + QStringLiteral("\nAS\n");
    }

    QString procedureHead(const Procedure &p, bool alter, bool headerOnly) const
    {
        QString s = (alter ? QStringLiteral("ALTER PROCEDURE ") : QStringLiteral("CREATE PROCEDURE ")) +
                    quoted(p.name);
        QStringList in, out;
        for (const ProcParam &a : p.params)
            (a.output ? out : in).append(paramText(a, headerOnly));
        if (!in.isEmpty())
            s += QStringLiteral(" (") + in.join(QStringLiteral(",\n    ")) + u')';
        if (!out.isEmpty())
            s += QStringLiteral("\nRETURNS (") + out.join(QStringLiteral(",\n    ")) + u')';
        return s + QStringLiteral("\nAS\n");
    }

    static QString triggerTypeText(qint64 type)
    {
        static const char *db[] = {"CONNECT", "DISCONNECT", "TRANSACTION START",
                                   "TRANSACTION COMMIT", "TRANSACTION ROLLBACK"};
        if (type >= 8192 && type <= 8196)
            return QStringLiteral("ON ") + QString::fromLatin1(db[type - 8192]);
        if (isDdlTriggerType(type)) {
            // Bit 0 is AFTER; every other bit is one DDL event (bits 13 and
            // 14 mark the trigger kind).
            static const char *events[48] = {
                nullptr, "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE PROCEDURE",
                "ALTER PROCEDURE", "DROP PROCEDURE", "CREATE FUNCTION", "ALTER FUNCTION",
                "DROP FUNCTION", "CREATE TRIGGER", "ALTER TRIGGER", "DROP TRIGGER", nullptr, nullptr,
                nullptr, "CREATE EXCEPTION", "ALTER EXCEPTION", "DROP EXCEPTION", "CREATE VIEW",
                "ALTER VIEW", "DROP VIEW", "CREATE DOMAIN", "ALTER DOMAIN", "DROP DOMAIN",
                "CREATE ROLE", "ALTER ROLE", "DROP ROLE", "CREATE INDEX", "ALTER INDEX", "DROP INDEX",
                "CREATE SEQUENCE", "ALTER SEQUENCE", "DROP SEQUENCE", "CREATE USER", "ALTER USER",
                "DROP USER", "CREATE COLLATION", "DROP COLLATION", "ALTER CHARACTER SET",
                "CREATE PACKAGE", "ALTER PACKAGE", "DROP PACKAGE", "CREATE PACKAGE BODY",
                "DROP PACKAGE BODY", "CREATE MAPPING", "ALTER MAPPING", "DROP MAPPING"};
            const QString when = (type & 1) ? QStringLiteral("AFTER ") : QStringLiteral("BEFORE ");
            if ((type & ~qint64(1)) == qint64(0x7FFFFFFFFFFFDFFELL))
                return when + QStringLiteral("ANY DDL STATEMENT");
            QStringList names;
            for (int bit = 1; bit < 48; ++bit)
                if (events[bit] && (type >> bit & 1))
                    names.append(QString::fromLatin1(events[bit]));
            return when + names.join(QStringLiteral(" OR "));
        }
        QString s = ((type + 1) & 1) ? QStringLiteral("AFTER") : QStringLiteral("BEFORE");
        static const char *actions[] = {nullptr, "INSERT", "UPDATE", "DELETE"};
        for (int slot = 1; slot <= 3; ++slot) {
            const int a = int(((type + 1) >> (slot * 2 - 1)) & 3);
            if (!a)
                break;
            s += (slot == 1 ? u' ' + QString() : QStringLiteral(" OR ")) + QString::fromLatin1(actions[a]);
        }
        return s;
    }

    // The trigger as one PSQL statement, without terminator.
    QString triggerText(const Trigger &t) const
    {
        QString s = QStringLiteral("CREATE TRIGGER ") + quoted(t.name);
        if (!t.relation.isEmpty())
            s += QStringLiteral(" FOR ") + quoted(t.relation);
        s += t.inactive ? QStringLiteral("\nINACTIVE ") : QStringLiteral("\nACTIVE ");
        s += triggerTypeText(t.type) + QStringLiteral(" POSITION %1\n").arg(t.sequence);
        return s + t.source;
    }

    QString constraintDDL(const Constraint &k) const
    {
        QString s = QStringLiteral("ALTER TABLE ") + quoted(k.relation) + QStringLiteral(" ADD ");
        // INTEG_<n> is the engine's name for an unnamed constraint.
        if (!k.name.startsWith(QLatin1String("INTEG_")))
            s += QStringLiteral("CONSTRAINT ") + quoted(k.name) + u' ';
        const IndexDef ix = c.indices.value(k.index);
        if (k.type == QLatin1String("CHECK"))
            return s + c.checkSources.value(k.name) + u';';
        if (k.type == QLatin1String("PRIMARY KEY"))
            s += QStringLiteral("PRIMARY KEY (") + names(ix.segments) + u')';
        else if (k.type == QLatin1String("UNIQUE"))
            s += QStringLiteral("UNIQUE (") + names(ix.segments) + u')';
        else if (k.type == QLatin1String("FOREIGN KEY")) {
            const auto uq = c.constraintIndex.constFind(k.uniqueName);
            QString refTable, refColumns;
            if (uq != c.constraintIndex.constEnd()) {
                const Constraint &u = c.constraints[size_t(*uq)];
                refTable = u.relation;
                refColumns = names(c.indices.value(u.index).segments);
            }
            s += QStringLiteral("FOREIGN KEY (") + names(ix.segments) + QStringLiteral(") REFERENCES ") +
                 quoted(refTable) + QStringLiteral(" (") + refColumns + u')';
            if (!k.updateRule.isEmpty() && k.updateRule != QLatin1String("RESTRICT"))
                s += QStringLiteral(" ON UPDATE ") + k.updateRule;
            if (!k.deleteRule.isEmpty() && k.deleteRule != QLatin1String("RESTRICT"))
                s += QStringLiteral(" ON DELETE ") + k.deleteRule;
        }
        // The index keeps its own name when it differs from the constraint's;
        // RDB$... names are the engine's own and are made anew.
        const bool ownName = !ix.name.startsWith(QLatin1String("RDB$"));
        if (ownName && (ix.name != k.name || ix.descending))
            s += QStringLiteral(" USING ") + (ix.descending ? QStringLiteral("DESC ") : QString()) +
                 QStringLiteral("INDEX ") + quoted(ix.name);
        return s + u';';
    }

    QString indexDDL(const IndexDef &ix) const
    {
        QString s = QStringLiteral("CREATE ");
        if (ix.unique)
            s += QStringLiteral("UNIQUE ");
        if (ix.descending)
            s += QStringLiteral("DESCENDING ");
        s += QStringLiteral("INDEX ") + quoted(ix.name) + QStringLiteral(" ON ") + quoted(ix.relation);
        if (!ix.expression.isEmpty())
            s += QStringLiteral(" COMPUTED BY ") + ix.expression;
        else
            s += QStringLiteral(" (") + names(ix.segments) + u')';
        s += u';';
        if (ix.inactive)
            s += QStringLiteral("\nALTER INDEX ") + quoted(ix.name) + QStringLiteral(" INACTIVE;");
        return s;
    }

    QString argTypeText(const FuncArg &a) const
    {
        FieldDef f = a.type;
        QString t = typeText(f, false);
        if (hasCharset(f) && f.charsetId >= 0) {
            const QString cs = charsetName(f.charsetId);
            if (!cs.isEmpty() && cs != c.defaultCharset)
                t += QStringLiteral(" CHARACTER SET ") + cs;
        }
        return t;
    }

    static QString mechanismText(int mechanism, bool result)
    {
        switch (qAbs(mechanism)) {
        case 0: return QStringLiteral(" BY VALUE");
        case 2: return QStringLiteral(" BY DESCRIPTOR");
        case 5: return result ? QString() : QStringLiteral(" NULL");
        default: return {};
        }
    }

    QString functionDDL(const Function &f) const
    {
        QStringList args;
        QString result;
        for (const FuncArg &a : f.args) {
            if (a.position == f.returnArgument && f.returnArgument == 0) {
                result = argTypeText(a) + mechanismText(a.mechanism, true);
                if (a.mechanism < 0)
                    result += QStringLiteral(" FREE_IT");
            } else {
                args.append(argTypeText(a) + mechanismText(a.mechanism, false));
            }
        }
        if (f.returnArgument > 0)
            result = QStringLiteral("PARAMETER %1").arg(f.returnArgument);
        QString s = QStringLiteral("DECLARE EXTERNAL FUNCTION ") + quoted(f.name);
        if (!args.isEmpty())
            s += QStringLiteral("\n  ") + args.join(QStringLiteral(", "));
        s += QStringLiteral("\n  RETURNS ") + result;
        s += QStringLiteral("\n  ENTRY_POINT ") + literal(f.entry) + QStringLiteral(" MODULE_NAME ") +
             literal(f.module) + u';';
        return s;
    }

    static QString names(const QStringList &list)
    {
        QStringList q;
        q.reserve(list.size());
        for (const QString &n : list)
            q.append(quoted(n));
        return q.join(QStringLiteral(", "));
    }

    const Catalog &c;
};

// PSQL statements carry their own terminator change so that the text runs
// as it is in isql and in the script runner.
QString psqlBlock(const QStringList &statements)
{
    if (statements.isEmpty())
        return {};
    QString s = QStringLiteral("SET TERM ^ ;\n");
    for (const QString &st : statements)
        s += st + QStringLiteral("^\n\n");
    s.chop(1);
    return s + QStringLiteral("SET TERM ; ^");
}

// ---------------------------------------------------------------------------
// Grants
//
// Privileges are grouped per object into grant nodes: one node for each set
// of privileges given with the same option, named after the GRANT text
// without its grantee ("SELECT, INSERT ON CUSTOMER", "UPDATE (CITY) ON
// CUSTOMER WITH GRANT OPTION", "EXECUTE ON PROCEDURE ADD_ORDER", "READER WITH
// ADMIN OPTION" for a role). Under each node the grantees are grouped by
// kind and named after the grantee; a grantee's DDL is its GRANT statement,
// a grant node's DDL the statements of all its grantees.

struct GranteeKey {
    int type;
    QString name;
    int option;
    bool operator<(const GranteeKey &o) const
    {
        return std::tie(type, name, option) < std::tie(o.type, o.name, o.option);
    }
};

struct GranteePrivileges {
    QString table;                     // table-level letters in SIUDR order
    std::map<QChar, QStringList> columns; // column-level letter -> columns
};

MetaKind granteeKind(int userType)
{
    switch (userType) {
    case 8: return MetaKind::UserGrantee;
    case 13: return MetaKind::RoleGrantee;
    case 5: return MetaKind::ProcedureGrantee;
    case 2: return MetaKind::TriggerGrantee;
    case 1: return MetaKind::ViewGrantee;
    default: return MetaKind::Database; // not a grantee the tree shows
    }
}

QString privilegeWord(QChar p)
{
    switch (p.unicode()) {
    case 'S': return QStringLiteral("SELECT");
    case 'I': return QStringLiteral("INSERT");
    case 'U': return QStringLiteral("UPDATE");
    case 'D': return QStringLiteral("DELETE");
    case 'R': return QStringLiteral("REFERENCES");
    case 'X': return QStringLiteral("EXECUTE");
    case 'G': return QStringLiteral("USAGE");
    default: return {};
    }
}

class GrantBuilder {
public:
    GrantBuilder(const Catalog &c) : c(c)
    {
        for (const QString &r : c.roles)
            roleNames.insert(r);
    }

    QString granteeRef(int userType, const QString &name) const
    {
        switch (userType) {
        case 5: return QStringLiteral("PROCEDURE ") + quoted(name);
        case 2: return QStringLiteral("TRIGGER ") + quoted(name);
        case 1: return QStringLiteral("VIEW ") + quoted(name);
        case 13: return quoted(name);
        case 15: return QStringLiteral("FUNCTION ") + quoted(name);
        case 18: return QStringLiteral("PACKAGE ") + quoted(name);
        default:
            if (name == QLatin1String("PUBLIC"))
                return name;
            // A bare name is taken for the role when one has that name.
            return roleNames.contains(name) ? QStringLiteral("USER ") + quoted(name) : quoted(name);
        }
    }

    // Adds the grant groups of one object (a table, view, procedure or role)
    // to its node and its GRANT statements to the whole script. Objects the
    // tree does not show (functions, packages, exceptions, generators) pass no
    // node: their grants go to the script only. Grantees the tree has no kind
    // for (functions, packages) are in the script and the grant's text but
    // get no node of their own.
    void addGrants(TMetaNode *node, const QString &object, int objectType, const QString &owner,
                   QStringList &wholeScript) const
    {
        std::map<GranteeKey, GranteePrivileges> byGrantee;
        for (const Privilege *p : privilegesOf.value(object)) {
            if (objectType == 0 ? p->objectType != 0 && p->objectType != 1
                                : p->objectType != objectType)
                continue;
            // The owner's own privileges come with the object.
            if (p->userType == 8 && p->user == owner && (p->grantor.isEmpty() || p->grantor == owner))
                continue;
            if (granteeKind(p->userType) == MetaKind::Database && p->userType != 15 && p->userType != 18)
                continue;
            GranteePrivileges &g = byGrantee[GranteeKey{p->userType, p->user, p->option}];
            const QChar letter = p->privilege.isEmpty() ? QChar() : p->privilege.at(0);
            if (!p->field.isEmpty()) {
                QStringList &cols = g.columns[letter];
                if (!cols.contains(p->field))
                    cols.append(p->field);
            } else if (!g.table.contains(letter)) {
                g.table.append(letter);
            }
        }

        // node name -> grantees with their statements
        struct Grant {
            MetaKind kind;
            std::map<std::pair<int, QString>, QString> grantees; // (kind, name) -> statement
        };
        std::map<QString, Grant> grants;
        for (auto &[key, g] : byGrantee) {
            const QString to = QStringLiteral(" TO ") + granteeRef(key.type, key.name);
            if (objectType == 13) {
                QString name = quoted(object);
                QString option;
                if (key.option == 2)
                    option = QStringLiteral(" WITH ADMIN OPTION");
                Grant &gr = grants[name + option];
                gr.kind = MetaKind::RoleGrant;
                gr.grantees[{int(granteeKind(key.type)), key.name}] =
                    QStringLiteral("GRANT ") + name + to + option + u';';
                continue;
            }
            const QString on = onClause(objectType) + quoted(object);
            // Grantees without a tree kind keep a key of their own (negative).
            const std::pair<int, QString> granteeId{granteeKind(key.type) == MetaKind::Database
                                                        ? -key.type
                                                        : int(granteeKind(key.type)),
                                                    key.name};
            const QString option = key.option ? QStringLiteral(" WITH GRANT OPTION") : QString();
            if (!g.table.isEmpty()) {
                QStringList words;
                const QString order = objectType == 0 ? QStringLiteral("SIUDR")
                                      : objectType == 7 || objectType == 14 ? QStringLiteral("G")
                                                                            : QStringLiteral("X");
                for (QChar l : order)
                    if (g.table.contains(l))
                        words.append(privilegeWord(l));
                const QString privs = words.size() == 5 ? QStringLiteral("ALL") : words.join(QStringLiteral(", "));
                Grant &gr = grants[privs + on + option];
                gr.kind = objectType == 5 ? MetaKind::ProcedureGrant : MetaKind::TableGrant;
                gr.grantees[granteeId] = QStringLiteral("GRANT ") + privs + on + to + option + u';';
            }
            if (!g.columns.empty()) {
                QStringList parts;
                for (QChar l : QStringLiteral("UR")) {
                    auto it = g.columns.find(l);
                    if (it == g.columns.end())
                        continue;
                    QStringList cols = it->second;
                    cols.sort();
                    parts.append(privilegeWord(l) + QStringLiteral(" (") + DdlBuilder::names(cols) + u')');
                }
                const QString privs = parts.join(QStringLiteral(", "));
                Grant &gr = grants[privs + on + option];
                gr.kind = MetaKind::FieldGrant;
                gr.grantees[granteeId] = QStringLiteral("GRANT ") + privs + on + to + option + u';';
            }
        }
        for (auto &[name, gr] : grants) {
            auto grantNode = std::make_unique<TMetaNode>(gr.kind, name);
            QStringList all;
            for (auto &[key, statement] : gr.grantees) {
                all.append(statement);
                if (key.first < 0)
                    continue;
                auto grantee = std::make_unique<TMetaNode>(MetaKind(key.first), key.second);
                grantee->setDDL(statement);
                grantNode->add(std::move(grantee));
            }
            const QString ddl = all.join(u'\n');
            grantNode->setDDL(ddl);
            wholeScript.append(ddl);
            if (node)
                node->add(std::move(grantNode));
        }
    }

    static QString onClause(int objectType)
    {
        switch (objectType) {
        case 5: return QStringLiteral(" ON PROCEDURE ");
        case 7: return QStringLiteral(" ON EXCEPTION ");
        case 14: return QStringLiteral(" ON GENERATOR ");
        case 15: return QStringLiteral(" ON FUNCTION ");
        case 18: return QStringLiteral(" ON PACKAGE ");
        default: return QStringLiteral(" ON ");
        }
    }

    void index()
    {
        for (const Privilege &p : c.privileges)
            privilegesOf[p.object].append(&p);
    }

    const Catalog &c;
    QSet<QString> roleNames;
    QHash<QString, QList<const Privilege *>> privilegesOf;
};

// Views after the views they read; otherwise by name.
std::vector<const Relation *> viewsInOrder(const Catalog &c)
{
    std::vector<const Relation *> views;
    for (const Relation &r : c.relations)
        if (r.isView())
            views.push_back(&r);
    std::vector<const Relation *> ordered;
    QSet<QString> done, visiting;
    std::function<void(const Relation *)> visit = [&](const Relation *v) {
        if (done.contains(v->name) || visiting.contains(v->name))
            return;
        visiting.insert(v->name);
        QStringList deps(c.relationDeps.value(v->name).begin(), c.relationDeps.value(v->name).end());
        deps.sort();
        for (const QString &d : deps) {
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

void TMetaDatabase::LoadFromDatabase(DatabaseTransaction &transaction)
{
    if (!transaction.DataBase())
        throw EDatabaseError(QStringLiteral("The transaction has no database."));
    for (TMetaGroup &g : groups())
        g.nodes.clear();
    setDDL(QString());

    Catalog c;
    loadCatalog(transaction, c);
    m_defaultCharset = c.defaultCharset == QLatin1String("NONE") ? QString() : c.defaultCharset;
    DdlBuilder b(c);
    GrantBuilder grants(c);
    grants.index();

    // Sections of the whole-database script, in the order they run.
    QStringList roles, udfs, generators, domains, exceptions, procHeaders, tables, keys, foreignKeys,
        indices, views, lateColumns, packageHeaders, procBodies, triggers, grantLines;
    // Checks run in the order they were made in (across tables), so that the
    // engine numbers the unnamed ones in the same order again.
    std::vector<std::pair<QString, QString>> checks;

    // Collations of the user's own: not tree nodes, but columns and domains use them.
    QStringList collations;
    for (const Collation &k : c.collations) {
        QString st = QStringLiteral("CREATE COLLATION ") + quoted(k.name) + QStringLiteral(" FOR ") +
                     quoted(c.charsetNames.value(k.charsetId)) + QStringLiteral(" FROM EXTERNAL (") +
                     literal(k.base) + u')';
        st += (k.attributes & 1) ? QStringLiteral(" PAD SPACE") : QStringLiteral(" NO PAD");
        if (k.attributes & 2)
            st += QStringLiteral(" CASE INSENSITIVE");
        if (k.attributes & 4)
            st += QStringLiteral(" ACCENT INSENSITIVE");
        if (!k.specific.isEmpty())
            st += u' ' + literal(k.specific);
        collations.append(st + u';');
    }
    // Roles
    for (const QString &name : c.roles) {
        auto n = std::make_unique<TMetaNode>(MetaKind::Role, name);
        n->setDDL(QStringLiteral("CREATE ROLE ") + quoted(name) + u';');
        roles.append(n->AsDDL());
        add(std::move(n));
    }
    // UDFs
    for (const Function &f : c.functions) {
        auto n = std::make_unique<TMetaNode>(MetaKind::UDF, f.name);
        n->setDDL(b.functionDDL(f));
        for (const FuncArg &a : f.args) {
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
        QString s = QStringLiteral("CREATE GENERATOR ") + quoted(g.name);
        if (g.initial != 0)
            s += QStringLiteral(" START WITH %1").arg(g.initial);
        if (g.increment != 1)
            s += QStringLiteral(" INCREMENT BY %1").arg(g.increment);
        n->setDDL(s + u';');
        generators.append(n->AsDDL());
        add(std::move(n));
    }
    // Domains (user ones: the engine names the others RDB$<n>)
    {
        QStringList names;
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            if (!isGeneratedDomain(it.key()))
                names.append(it.key());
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
        n->setDDL(QStringLiteral("CREATE EXCEPTION ") + quoted(name) + u' ' + literal(message) + u';');
        exceptions.append(n->AsDDL());
        add(std::move(n));
    }

    // Tables and views
    QHash<QString, std::vector<const Trigger *>> triggersOf;
    std::vector<const Trigger *> databaseTriggers;
    for (const Trigger &t : c.triggers) {
        if (t.relation.isEmpty()) {
            if ((t.type >= 8192 && t.type <= 8196) || isDdlTriggerType(t.type))
                databaseTriggers.push_back(&t);
        } else {
            triggersOf[t.relation].push_back(&t);
        }
    }
    QHash<QString, std::vector<const Constraint *>> constraintsOf;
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
            const IndexDef &ix = *c.indices.constFind(name);
            if (!constraintIndices.contains(name))
                indicesOf[ix.relation].push_back(&ix);
        }
    }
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
        const auto &ks = constraintsOf.value(rel.name);
        for (const Constraint *k : ks) {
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
            if (const FieldDef *fd = b.field(rf.source)) {
                f->setFieldType(fieldType(*fd));
                f->setTypeText(isGeneratedDomain(rf.source) ? b.typeText(*fd) : rf.source);
                // A computed column that reads another table waits for it.
                bool readsOthers = false;
                if (!fd->computedSource.isEmpty())
                    for (const QString &d : c.fieldDeps.value(rf.source))
                        readsOthers |= d != rel.name;
                if (readsOthers) {
                    columns.append(b.columnText(rf, true));
                    lateColumns.append(QStringLiteral("ALTER TABLE ") + quoted(rel.name) +
                                       QStringLiteral(" ALTER ") + quoted(rf.name) + QStringLiteral(" TYPE ") +
                                       b.typeText(*fd) + QStringLiteral(" COMPUTED BY ") +
                                       fd->computedSource + u';');
                } else {
                    columns.append(col);
                }
            } else {
                columns.append(col);
            }
            f->setKeys(primaryCols.contains(rf.name), foreignCols.contains(rf.name));
            table->add(std::move(f));
        }
        QString create;
        if (rel.type == 4 || rel.type == 5)
            create = QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ");
        else
            create = QStringLiteral("CREATE TABLE ");
        create += quoted(rel.name);
        if (!rel.externalFile.isEmpty())
            create += QStringLiteral(" EXTERNAL FILE ") + literal(rel.externalFile);
        create += QStringLiteral(" (\n  ") + columns.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
        if (rel.type == 4)
            create += QStringLiteral(" ON COMMIT PRESERVE ROWS");
        else if (rel.type == 5)
            create += QStringLiteral(" ON COMMIT DELETE ROWS");
        create += u';';
        tables.append(create);

        // The table's own DDL: the table as it stands, with its constraints
        // and indices.
        QStringList own{create};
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
        table->setDDL(own.join(QStringLiteral("\n")));
        add(std::move(table));
    }

    // Views: the tree by name, the script in dependency order.
    QHash<QString, QString> viewDDL;
    for (const Relation &rel : c.relations) {
        if (!rel.isView())
            continue;
        auto view = std::make_unique<TMetaNode>(MetaKind::View, rel.name);
        QStringList cols;
        for (const RelationField &rf : rel.fields) {
            cols.append(quoted(rf.name));
            auto f = std::make_unique<TMetaNode>(MetaKind::Field, rf.name);
            const FieldDef *fd = b.field(rf.source);
            f->setDDL(quoted(rf.name) + u' ' + (fd ? b.typeText(*fd) : QString()));
            view->add(std::move(f));
        }
        const QString ddl = QStringLiteral("CREATE VIEW ") + quoted(rel.name) + QStringLiteral(" (") +
                            cols.join(QStringLiteral(", ")) + QStringLiteral(")\nAS\n") + rel.viewSource + u';';
        view->setDDL(ddl);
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
            selectable |= a.output;
        }
        if (p.source.isEmpty()) {
            n->setDDL(QStringLiteral("/* procedure %1: no source */").arg(p.name));
        } else {
            n->setDDL(psqlBlock({b.procedureHead(p, false, false) + p.source}));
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
            packageHeaders.append(QStringLiteral("CREATE PACKAGE ") + quoted(pk.name) +
                                  QStringLiteral("\nAS\n") + pk.header);
        if (!pk.body.isEmpty())
            packageBodies.append(QStringLiteral("CREATE PACKAGE BODY ") + quoted(pk.name) +
                                 QStringLiteral("\nAS\n") + pk.body);
    }
    procBodies += packageBodies;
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
        const TMetaGroup *roleGroup = GroupOf(MetaKind::Role);
        for (const auto &role : roleGroup->nodes)
            grants.addGrants(role.get(), role->Name(), 13, QString(), grantLines);
    }
    for (const Trigger *t : databaseTriggers)
        if (!t->source.isEmpty())
            triggers.append(b.triggerText(*t));

    // Tree order: by name within each group (fields and parameters keep
    // their declared order).
    for (TMetaGroup &g : groups()) {
        std::stable_sort(g.nodes.begin(), g.nodes.end(),
                         [](const auto &a, const auto &b) { return a->Name() < b->Name(); });
    }

    QStringList script{QStringLiteral("SET SQL DIALECT 3;")};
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
    section("Procedure and function headers", procHeaders, true);
    section("Tables", tables);
    section("Primary keys and unique constraints", keys);
    section("Foreign keys", foreignKeys);
    section("Indices", indices);
    section("Views", views);
    section("Computed columns that read other tables", lateColumns);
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
        for (const Comment &k : c.comments) {
            if (k.kind == QLatin1String("DOMAIN") && isGeneratedDomain(k.name))
                continue;
            QString target = k.kind;
            if (!k.name.isEmpty())
                target += u' ' + quoted(k.name);
            if (!k.part.isEmpty())
                target += u'.' + quoted(k.part);
            comments.append(QStringLiteral("COMMENT ON ") + target + QStringLiteral(" IS ") +
                            literal(k.text) + u';');
        }
        section("Comments", comments);
    }
    setDDL(script.join(u'\n') + u'\n');

    setName(transaction.DataBase()->DatabaseName());
}

} // namespace quillet::db
