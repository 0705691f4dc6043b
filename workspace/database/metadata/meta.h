#pragma once
// The metadata reader: the connected database as a tree of typed nodes, each
// with its DDL text. One load reads every system table it needs once, with
// set-based queries, and assembles the tree in memory.
//
// Every node kind is described by one row of the kind table (kind name,
// label, image, child groups); code that walks the tree asks the table
// instead of testing kinds one by one.

#include "connection.h"
#include "metacatalog.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quillet::db {

enum class MetaKind {
    Database,
    Domain,
    Table,
    View,
    Procedure,
    Generator,
    Exception,
    UDF,
    Role,
    TableField,
    Primary,
    Foreign,
    Trigger,
    Unique,
    Index,
    Check,
    TableGrant,
    FieldGrant,
    Field, // a view's column
    ProcInField,
    ProcOutField,
    ProcedureGrant,
    UDFField,
    RoleGrant,
    UserGrantee,
    RoleGrantee,
    ProcedureGrantee,
    TriggerGrantee,
    ViewGrantee,
};
constexpr int MetaKindCount = int(MetaKind::ViewGrantee) + 1;

struct MetaKindInfo {
    MetaKind kind;
    const char *kindName; // "TMetaTable"
    const char *label;    // "Table"
    int image;            // index into the tree's image list
    std::vector<MetaKind> groups; // child groups, in display order
};
const MetaKindInfo &metaKindInfo(MetaKind kind);

// Field types as the system tables store them (RDB$FIELD_TYPE), with the
// exact numerics split out so that INTEGER can be told from NUMERIC(9,2).
enum class MetaFieldType {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Numeric,
    Decimal,
    Float,
    DoublePrecision,
    Date,
    Time,
    Timestamp,
    Char,
    VarChar,
    CString,
    Blob,
    Boolean,
    Quad,
};

// Quotes a name when it is not a plain upper-case identifier or is a
// reserved word; inner double quotes are doubled.
QString quoteIdentifier(const QString &name);
// Whether an upper-case word is one quoteIdentifier quotes.
bool isReservedWord(const QString &word);

class TMetaNode;

struct TMetaGroup {
    MetaKind kind;
    std::vector<std::unique_ptr<TMetaNode>> nodes;
};

class TMetaNode {
public:
    TMetaNode(MetaKind kind, QString name);
    virtual ~TMetaNode();
    TMetaNode(const TMetaNode &) = delete;
    TMetaNode &operator=(const TMetaNode &) = delete;

    MetaKind Kind() const { return m_kind; }
    QString Name() const { return m_name; }
    QString KindName() const;
    QString Label() const;
    virtual int ImageIndex() const;
    // The statements that recreate this object.
    QString AsDDL() const { return m_ddl; }
    TMetaNode *Parent() const { return m_parent; }

    // Child groups in the kind table's order; every group of the kind is
    // present, possibly empty.
    int GroupCount() const { return int(m_groups.size()); }
    const TMetaGroup &Group(int index) const { return m_groups[size_t(index)]; }
    // The group of one kind, or nullptr when this kind has no such group.
    const TMetaGroup *GroupOf(MetaKind kind) const;
    // "Tables: TMetaTable(12)": the text a tree shows for a group.
    static QString groupText(const TMetaGroup &group);

    // Used while the tree is built.
    TMetaNode *add(std::unique_ptr<TMetaNode> child);
    void setDDL(QString ddl) { m_ddl = std::move(ddl); }

protected:
    void setName(QString name) { m_name = std::move(name); }
    std::vector<TMetaGroup> &groups() { return m_groups; }

private:
    MetaKind m_kind;
    QString m_name;
    QString m_ddl;
    TMetaNode *m_parent = nullptr;
    std::vector<TMetaGroup> m_groups;
};

class TMetaTableField : public TMetaNode {
public:
    using TMetaNode::TMetaNode;
    MetaFieldType FieldType() const { return m_fieldType; }
    // The 32-bit integer without scale (INTEGER, not NUMERIC(9,x)).
    bool IsInteger() const { return m_fieldType == MetaFieldType::Integer; }
    bool IsPrimaryKey() const { return m_primary; }
    bool IsForeignKey() const { return m_foreign; }
    // The declared type as DDL writes it ("INTEGER", "D_MONEY", "VARCHAR(40)").
    QString TypeText() const { return m_typeText; }
    // The data type under a domain ("INTEGER" for a column of domain CUSTNO);
    // the same as TypeText for a column declared with a type.
    QString BaseTypeText() const { return m_baseTypeText; }
    // NOT NULL on the column or its domain.
    bool IsNotNull() const { return m_notNull; }
    // "DEFAULT 0": the column's default, else its domain's ("" for none).
    QString DefaultText() const { return m_defaultText; }
    int ImageIndex() const override;

    void setFieldType(MetaFieldType type) { m_fieldType = type; }
    void setKeys(bool primary, bool foreign)
    {
        m_primary = primary;
        m_foreign = foreign;
    }
    void setTypeText(QString text) { m_typeText = std::move(text); }
    void setColumnTraits(QString baseType, bool notNull, QString defaultText)
    {
        m_baseTypeText = std::move(baseType);
        m_notNull = notNull;
        m_defaultText = std::move(defaultText);
    }

private:
    MetaFieldType m_fieldType = MetaFieldType::Unknown;
    bool m_primary = false;
    bool m_foreign = false;
    bool m_notNull = false;
    QString m_typeText;
    QString m_baseTypeText;
    QString m_defaultText;
};

class TMetaTable : public TMetaNode {
public:
    using TMetaNode::TMetaNode;
    // The field of this name, letter case counting. Raises EDatabaseError
    // "Field not found." when there is none: the lookup is the reader's, and
    // callers treat it like any other failure of the database client.
    TMetaTableField *FindFieldName(const QString &name) const;
    int FieldCount() const;
    TMetaTableField *Field(int index) const;
};

class TMetaDatabase : public TMetaNode {
public:
    TMetaDatabase();
    ~TMetaDatabase() override;

    // Reads the metadata of the transaction's connection, replacing what was
    // loaded before. The transaction is left open (the caller commits it).
    void LoadFromDatabase(DatabaseTransaction &transaction);

    // A table by name, letter case ignored; nullptr when there is none.
    TMetaTable *FindTableName(const QString &name) const;

    // Whole-database DDL, in an order that runs into an empty database
    // (the same text as the database node's AsDDL).
    QString WholeDDL() const { return AsDDL(); }
    // The tree as text: one node per line, two blanks per level, groups
    // written as the tree shows them, empty groups left out.
    QString TreeText() const;
    // The database's default character set ("" for NONE or unknown).
    QString DefaultCharacterSet() const { return m_defaultCharset; }
    // Functions written in PSQL and packages: the tree has no nodes for them.
    const QStringList &FunctionNames() const { return m_functionNames; }
    const QStringList &PackageNames() const { return m_packageNames; }
    // The catalogue records the tree was built from (dependencies and source
    // search work on them); null before the first load.
    std::shared_ptr<const catalog::Catalog> Catalogue() const { return m_catalog; }

private:
    std::shared_ptr<const catalog::Catalog> m_catalog;
    QString m_defaultCharset;
    QStringList m_functionNames;
    QStringList m_packageNames;
};

} // namespace quillet::db
