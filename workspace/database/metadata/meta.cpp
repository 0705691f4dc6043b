/*
 * Gives the metadata tree its behaviour: the table that describes each node kind, the nodes that
 * own their children, the lookups by name and the text dump. A new node takes its child groups
 * from its kind's row, so adding, searching and dumping follow the same list without testing
 * kinds. The tree grows through add, which passes ownership to the parent and sets the link back.
 * Beside the tree stands the quoting of identifiers, which decides with a set of reserved words
 * whether a name can stand bare in SQL.
 */
#include "meta.h"

#include <QSet>
#include <array>

namespace quillet::db {

namespace {

using K = MetaKind;

// The grantee groups shared by every grant kind.
#define QUILLET_GRANTEES K::UserGrantee, K::RoleGrantee, K::ProcedureGrantee, K::TriggerGrantee, K::ViewGrantee

// The rows must stand in the order of the MetaKind enumerators, because metaKindInfo uses the
// enumerator as the position. A new kind needs its row at the same place; with a row too few the
// compiler stays silent and fills the end of the array with empty entries. The order of the groups
// matters too: TMetaTable reads its fields as group 0, so TableField has to stay first in the
// table's row.
const std::array<MetaKindInfo, MetaKindCount> &kindTable()
{
    static const std::array<MetaKindInfo, MetaKindCount> table{{
        {K::Database, "TMetaDatabase", "Database", 1,
         {K::Domain, K::Table, K::View, K::Procedure, K::Generator, K::Exception, K::UDF, K::Role}},
        {K::Domain, "TMetaDomain", "Domain", 0, {}},
        {K::Table, "TMetaTable", "Table", 3,
         {K::TableField, K::Primary, K::Foreign, K::Trigger, K::Unique, K::Index, K::Check,
          K::TableGrant, K::FieldGrant}},
        {K::View, "TMetaView", "View", 4, {K::Field, K::Trigger, K::TableGrant, K::FieldGrant}},
        {K::Procedure, "TMetaProcedure", "Procedure", 5,
         {K::ProcInField, K::ProcOutField, K::ProcedureGrant}},
        {K::Generator, "TMetaGenerator", "Generator", 6, {}},
        {K::Exception, "TMetaException", "Exception", 7, {}},
        {K::UDF, "TMetaUDF", "UDF", 8, {K::UDFField}},
        {K::Role, "TMetaRole", "Role", 9, {K::RoleGrant}},
        {K::TableField, "TMetaTableField", "Field", 2, {}},
        {K::Primary, "TMetaPrimary", "Primary key", 16, {}},
        {K::Foreign, "TMetaForeign", "Foreign", 17, {}},
        {K::Trigger, "TMetaTrigger", "Trigger", 14, {}},
        {K::Unique, "TMetaUnique", "Unique", 9, {}},
        {K::Index, "TMetaIndex", "Indice", 11, {}},
        {K::Check, "TMetaCheck", "Check", 15, {}},
        {K::TableGrant, "TMetaTableGrant", "Table/View Grant", 9, {QUILLET_GRANTEES}},
        {K::FieldGrant, "TMetaFieldGrant", "Field Grant", 9, {QUILLET_GRANTEES}},
        {K::Field, "TMetaField", "Field", 10, {}},
        {K::ProcInField, "TMetaProcInField", "Input parameter", 10, {}},
        {K::ProcOutField, "TMetaProcOutField", "Output parameter", 10, {}},
        {K::ProcedureGrant, "TMetaProcedureGrant", "Procedure Grant", 9, {QUILLET_GRANTEES}},
        {K::UDFField, "TMetaUDFField", "Field", 10, {}},
        {K::RoleGrant, "TMetaRoleGrant", "Role Grant", 9, {K::UserGrantee}},
        {K::UserGrantee, "TMetaUserGrantee", "User Grantee", 9, {}},
        {K::RoleGrantee, "TMetaRoleGrantee", "Role Grantee", 9, {}},
        {K::ProcedureGrantee, "TMetaProcedureGrantee", "Procedure Grantee", 9, {}},
        {K::TriggerGrantee, "TMetaTriggerGrantee", "Trigger Grantee", 9, {}},
        {K::ViewGrantee, "TMetaViewGrantee", "View Grantee", 9, {}},
    }};
    return table;
}

#undef QUILLET_GRANTEES

// Firebird 3 reserved words, plus the few keywords that other tools quote
// (harmless: a quoted upper-case name is the same name).
const QSet<QString> &reservedWords()
{
    // The set is filled on the first call and shared afterwards; initialising a local static is
    // thread-safe in C++.
    static const QSet<QString> words = [] {
        const char *list[] = {
            "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN",
            "BIGINT", "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR",
            "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN",
            "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE",
            "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE",
            "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
            "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING",
            "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE",
            "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR",
            "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING",
            "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER",
            "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX",
            "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR",
            "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN",
            "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT",
            "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL",
            "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY",
            "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY",
            "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT",
            "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT",
            "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START",
            "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO",
            "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE",
            "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP",
            "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
            // keywords that read badly unquoted as names
            "ACTIVE", "INACTIVE", "COMPUTED", "DOMAIN", "EXCEPTION", "GENERATOR", "SEQUENCE",
            "ROLE", "TYPE", "KEY", "PASSWORD", "DATABASE"};
        QSet<QString> s;
        for (const char *w : list)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

} // namespace

const MetaKindInfo &metaKindInfo(MetaKind kind) { return kindTable()[size_t(kind)]; }

// The comparison is exact, so "ORDER" is found and "order" is not. Callers with mixed case must
// convert to upper case first.
bool isReservedWord(const QString &word) { return reservedWords().contains(word); }

// Returns the name bare when it starts with A to Z, goes on with A to Z, digits, _ or $, and is
// not reserved. CUST_1 stays as it is, while Customer, 1ST and ORDER come back in double quotes,
// and A"B becomes "A""B". An empty name gives a pair of quotes.
QString quoteIdentifier(const QString &name)
{
    // The first character has the narrower rule: a digit, _ or $ may follow but not lead. The test
    // for empty comes first because at(0) needs a character.
    bool plain = !name.isEmpty() && name.at(0) >= u'A' && name.at(0) <= u'Z';
    for (QChar c : name) {
        if (!plain)
            break;
        plain = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
    }
    if (plain && !reservedWords().contains(name))
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Creates the kind's groups at once, empty and in table order. Lookups can therefore count on a
// group being there before any child is added.
TMetaNode::TMetaNode(MetaKind kind, QString name) : m_kind(kind), m_name(std::move(name))
{
    const auto &groups = metaKindInfo(kind).groups;
    m_groups.reserve(groups.size());
    for (MetaKind g : groups)
        m_groups.push_back(TMetaGroup{g, {}});
}

TMetaNode::~TMetaNode() = default;

QString TMetaNode::KindName() const { return QString::fromLatin1(metaKindInfo(m_kind).kindName); }
QString TMetaNode::Label() const { return QString::fromLatin1(metaKindInfo(m_kind).label); }
int TMetaNode::ImageIndex() const { return metaKindInfo(m_kind).image; }

const TMetaGroup *TMetaNode::GroupOf(MetaKind kind) const
{
    for (const TMetaGroup &g : m_groups)
        if (g.kind == kind)
            return &g;
    return nullptr;
}

// The plural is made by adding an s to the label, which is why the table's labels are singular:
// "Indice" with two nodes gives "Indices: TMetaIndex(2)".
QString TMetaNode::groupText(const TMetaGroup &group)
{
    const MetaKindInfo &info = metaKindInfo(group.kind);
    return QString::fromLatin1(info.label) + QStringLiteral("s: ") +
           QString::fromLatin1(info.kindName) + u'(' + QString::number(group.nodes.size()) + u')';
}

// Takes ownership and files the child under the group of its kind. The returned pointer stays
// valid while the group grows, since the vector moves the owning pointers and not the nodes. A
// kind without a matching group raises EDatabaseError, and the rejected child is destroyed.
TMetaNode *TMetaNode::add(std::unique_ptr<TMetaNode> child)
{
    for (TMetaGroup &g : m_groups) {
        if (g.kind == child->Kind()) {
            // The parent is set before the move, because child is null afterwards.
            child->m_parent = this;
            g.nodes.push_back(std::move(child));
            return g.nodes.back().get();
        }
    }
    throw EDatabaseError(QStringLiteral("A %1 cannot hold a %2.").arg(KindName(), child->KindName()));
}

// A column's image depends on its keys: 13 for one in both a primary and a foreign key, 16 for
// primary alone, 17 for foreign alone, 2 for neither. The double case has to be tested first, or
// the primary test would catch it.
int TMetaTableField::ImageIndex() const
{
    if (Kind() != MetaKind::TableField)
        return TMetaNode::ImageIndex(); // a view's column
    if (m_primary && m_foreign)
        return 13;
    if (m_primary)
        return 16;
    if (m_foreign)
        return 17;
    return 2;
}

// The cast relies on the nodes in group 0 having been created as TMetaTableField; add checks the
// kind but not the class. The table keeps ownership of the result.
TMetaTableField *TMetaTable::FindFieldName(const QString &name) const
{
    const TMetaGroup &fields = Group(0);
    for (const auto &f : fields.nodes)
        if (f->Name() == name)
            return static_cast<TMetaTableField *>(f.get());
    throw EDatabaseError(QStringLiteral("Field not found."));
}

int TMetaTable::FieldCount() const { return int(Group(0).nodes.size()); }

// The index must lie between 0 and FieldCount() - 1; it is not checked here.
TMetaTableField *TMetaTable::Field(int index) const
{
    return static_cast<TMetaTableField *>(Group(0).nodes[size_t(index)].get());
}

TMetaDatabase::TMetaDatabase() : TMetaNode(MetaKind::Database, QString()) {}
TMetaDatabase::~TMetaDatabase() = default;

// The group pointer needs no null test, because the Database row of the kind table lists Table. If
// two names differ only in case, the first in the group is returned.
TMetaTable *TMetaDatabase::FindTableName(const QString &name) const
{
    const TMetaGroup *tables = GroupOf(MetaKind::Table);
    for (const auto &t : tables->nodes)
        if (t->Name().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<TMetaTable *>(t.get());
    return nullptr;
}

namespace {

// Each nesting step uses two levels, one for the group line and one for its nodes. With the
// database at level 0, "Tables: ..." is indented by two blanks, a table's name by four, its
// "Fields: ..." line by six and a field by eight.
void writeTree(const TMetaNode &node, int level, QString &out)
{
    out += QString(level * 2, u' ') + node.Name() + u'\n';
    for (int g = 0; g < node.GroupCount(); ++g) {
        const TMetaGroup &group = node.Group(g);
        if (group.nodes.empty())
            continue;
        out += QString((level + 1) * 2, u' ') + TMetaNode::groupText(group) + u'\n';
        for (const auto &child : group.nodes)
            writeTree(*child, level + 2, out);
    }
}

} // namespace

QString TMetaDatabase::TreeText() const
{
    QString out;
    writeTree(*this, 0, out);
    return out;
}

} // namespace quillet::db
