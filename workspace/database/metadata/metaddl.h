#pragma once
// Building DDL text from catalogue records (metacatalog.h): no server, no
// tree. Every statement the metadata tree or the whole-database script shows
// is written here.

#include "meta.h"
#include "metacatalog.h"

#include <map>

namespace quillet::db::catalog {

QString quoted(const QString &name);
// A string literal with inner quotes doubled.
QString literal(const QString &text);
// Domains named RDB$<n> are the engine's own, made for a column's inline type.
bool isGeneratedDomain(const QString &name);
MetaFieldType fieldType(const FieldDef &f);
// PSQL statements with their own terminator change, so that the text runs as
// it is in isql and in the script runner.
QString psqlBlock(const QStringList &statements);
// "CREATE X ..." as "CREATE OR ALTER X ...": the same object, made or replaced.
QString createOrAlter(const QString &createStatement);
// Views after the views they read; otherwise in catalogue order.
std::vector<const Relation *> viewsInOrder(const Catalog &c);

class DdlBuilder {
public:
    explicit DdlBuilder(const Catalog &c) : c(c) {}

    QString charsetName(int id) const { return c.charsetNames.value(id); }
    QString collationName(int charset, int collation) const;
    // " COLLATE X" when the collation is not the character set's default.
    QString collateClause(int charset, int collation) const;
    bool hasCharset(const FieldDef &f) const;
    // The data type as declared, with its character set.
    QString typeText(const FieldDef &f, bool charset = true) const;
    const FieldDef *field(const QString &name) const
    {
        auto it = c.fields.constFind(name);
        return it == c.fields.constEnd() ? nullptr : &*it;
    }

    // Whether a computed column's type is written: not when the catalogue
    // shows the engine derived it, nor when writing it would lose the
    // expression's collation.
    bool declaresComputedType(const FieldDef &f) const;
    // One column of a table or view. Computed columns are written with their
    // type so that a declared type that differs from the expression's is kept.
    QString columnText(const RelationField &rf, bool placeholderComputed = false) const;
    // The table's CREATE statement from its column texts.
    QString tableDDL(const Relation &rel, const QStringList &columns) const;
    QString viewDDL(const Relation &rel) const;
    // A computed column that reads another table than its own: it waits for
    // that table (made with a placeholder, then given its expression).
    bool readsOtherTables(const QString &table, const RelationField &rf) const;
    // A computed column given its expression once the tables it reads exist.
    QString computedColumnDDL(const QString &table, const QString &column, const FieldDef &f) const;

    QString domainDDL(const FieldDef &f) const;
    QString paramText(const ProcParam &p, bool headerOnly) const;
    // A parameter's type with NOT NULL and collation, without name and default.
    QString paramType(const ProcParam &p, bool headerOnly) const;
    QString functionHead(const PsqlFunction &fn, bool alter, bool headerOnly) const;
    QString procedureHead(const Procedure &p, bool alter, bool headerOnly) const;
    static QString triggerTypeText(qint64 type);
    // The trigger as one PSQL statement, without terminator.
    QString triggerText(const Trigger &t) const;
    QString constraintDDL(const Constraint &k) const;
    QString indexDDL(const IndexDef &ix) const;
    QString argTypeText(const FuncArg &a) const;
    static QString mechanismText(int mechanism, bool result);
    QString functionDDL(const Function &f) const;
    QString collationDDL(const Collation &k) const;
    static QString roleDDL(const QString &name);
    static QString generatorDDL(const Generator &g);
    static QString exceptionDDL(const QString &name, const QString &message);
    static QString packageHeaderDDL(const Package &p);
    static QString packageBodyDDL(const Package &p);
    // "COMMENT ON ..."; empty for comments on the engine's own domains.
    static QString commentDDL(const Comment &k);
    // Quoted names joined with ", ".
    static QString names(const QStringList &list);

    const Catalog &c;
};

// Privileges are grouped per object into grant nodes: one node for each set
// of privileges given with the same option, named after the GRANT text
// without its grantee ("SELECT, INSERT ON CUSTOMER", "UPDATE (CITY) ON
// CUSTOMER WITH GRANT OPTION", "EXECUTE ON PROCEDURE ADD_ORDER", "READER WITH
// ADMIN OPTION" for a role). Under each node the grantees are grouped by
// kind and named after the grantee; a grantee's DDL is its GRANT statement,
// a grant node's DDL the statements of all its grantees.
class GrantBuilder {
public:
    explicit GrantBuilder(const Catalog &c);

    QString granteeRef(int userType, const QString &name) const;
    // Adds the grant groups of one object (a table, view, procedure or role)
    // to its node and its GRANT statements to the whole script. Objects the
    // tree does not show (functions, packages, exceptions, generators) pass no
    // node: their grants go to the script only. Grantees the tree has no kind
    // for (functions, packages) are in the script and the grant's text but
    // get no node of their own.
    void addGrants(TMetaNode *node, const QString &object, int objectType, const QString &owner,
                   QStringList &wholeScript) const;
    static QString onClause(int objectType);
    // "SELECT" for 'S' and so on; empty for a letter that is no privilege.
    static QString privilegeWord(QChar letter);
    // One privilege as its own GRANT or REVOKE statement.
    QString grantStatement(const Privilege &p) const;
    QString revokeStatement(const Privilege &p) const;

private:
    const Catalog &c;
    QSet<QString> roleNames;
    QHash<QString, QList<const Privilege *>> privilegesOf;
};

} // namespace quillet::db::catalog
