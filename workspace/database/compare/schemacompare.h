#pragma once
// Comparing two databases' catalogues (metacatalog.h) and writing the script
// that makes the target like the source. Objects are compared on their
// records, so that two objects written differently but meaning the same are
// equal: PSQL bodies, view sources, defaults, checks and computed columns are
// compared by their token streams (comments and blanks left out, words in
// any letter case). The script is built with the DDL builder (metaddl.h) and
// runs through the script runner as it is (no SET TERM), as one transaction
// (AUTODDL off, one COMMIT at the end).

#include "metacatalog.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quillet::db::compare {

// The kinds in the order the script makes them.
enum class ObjectKind {
    Collation,
    Role,
    ExternalFunction,
    Domain,
    Generator,
    Exception,
    Table,
    Column,
    Constraint, // primary and unique keys, foreign keys and checks
    Index,
    View,
    Procedure,
    Function,
    Package,
    Trigger,
    Grant,
    Comment,
};
constexpr int ObjectKindCount = int(ObjectKind::Comment) + 1;

// "Domains" and so on: the kind as the script's section titles name it.
QString kindName(ObjectKind kind);

enum class DiffState {
    OnlyInSource, // the script makes it in the target
    OnlyInTarget, // the script drops it (commented out unless drops are asked for)
    Changed,      // the script alters it, or drops and makes it again
};

struct ObjectDiff {
    ObjectKind kind = ObjectKind::Table;
    QString name;  // for grants the GRANT text, for comments what it is on
    QString table; // the table or view of a column, constraint, index or trigger
    DiffState state = DiffState::Changed;
    QStringList changes; // of a changed object: what differs ("type", "default", ...)

    // The object's key, unique within a comparison: kind, table and name.
    QString key() const;
    // "EMPLOYEE.SALARY" for a column, "EMPLOYEE: PRIMARY KEY (EMP_NO)" for a
    // constraint, else the name.
    QString displayName() const;
};

struct SchemaDiff {
    std::vector<ObjectDiff> objects; // by kind, then table and name
    bool isEmpty() const { return objects.empty(); }
    int count(ObjectKind kind) const;
};

// Token stream of SQL text for comparing: comments and blanks left out,
// words upper-cased, strings and quoted names as written.
QString tokenKey(const QString &sql);

SchemaDiff compareCatalogs(const catalog::Catalog &source, const catalog::Catalog &target);

struct ScriptOptions {
    bool drops = false;    // drop objects only in the target (else the drops are comments)
    // Set the target's sequences to the source's current values (read with
    // readSequenceValues); otherwise no value is ever touched.
    bool sequenceValues = false;
    QSet<QString> skipped; // ObjectDiff::key() of objects the script leaves out
};

// The script that makes the target like the source; empty when the
// comparison found nothing (or every difference is skipped).
QString changeScript(const catalog::Catalog &source, const catalog::Catalog &target, const SchemaDiff &diff,
                     const ScriptOptions &options = {});

// Both catalogues' objects indexed once, for the comparison and for any
// number of scripts from it (one each time objects are left out). The
// catalogues must outlive it.
class SchemaComparison {
public:
    SchemaComparison(const catalog::Catalog &source, const catalog::Catalog &target);
    ~SchemaComparison();
    SchemaComparison(const SchemaComparison &) = delete;
    SchemaComparison &operator=(const SchemaComparison &) = delete;

    const SchemaDiff &diff() const { return m_diff; }
    // The script; what depends on a left-out object is left out with it.
    QString script(const ScriptOptions &options = {}) const;
    // ObjectDiff::key() of the differences that depend on the left-out ones
    // (and so on), which the script leaves out with them: the objects they
    // name, a column of their table they name, or (for drops) what they would
    // have dropped while a left-out drop keeps something naming it.
    QStringList dependents(const QSet<QString> &skipped) const;
    // The object's DDL as one side has it, for showing the two side by side
    // (empty on the side that lacks it).
    QString ddl(const ObjectDiff &object, bool source) const;

private:
    struct Sides;
    std::unique_ptr<Sides> m_sides;
    SchemaDiff m_diff;
};

} // namespace quillet::db::compare
