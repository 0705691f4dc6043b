#pragma once
// Reading the catalogue: each system table the metadata tree needs is read
// once, with one set-based query, into the plain records below. Nothing here
// builds text; the DDL builder (metaddl.h) works from these records alone, so
// tests can make them by hand.

#include "connection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillet::db::catalog {

// RDB$FIELD_TYPE codes.
namespace fieldtype {
enum Code : int {
    SmallInt = 7,
    Integer = 8,
    Quad = 9,
    Float = 10,
    Date = 12,
    Time = 13,
    Char = 14,
    BigInt = 16,
    Boolean = 23,
    Double = 27,
    Timestamp = 35,
    VarChar = 37,
    CString = 40,
    Blob = 261,
};
} // namespace fieldtype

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
inline bool isDdlTriggerType(qint64 type) { return (type & 0x6000) == 0x4000; }

struct Collation { // user collations of RDB$COLLATIONS
    QString name, base, specific;
    int charsetId = 0, attributes = 0; // 1 pad space, 2 case and 4 accent insensitive
};

struct Comment { // RDB$DESCRIPTION of an object
    QString kind, name, part; // part: the column or parameter, else empty
    QString text;
    QString package; // of a packaged procedure or function and their parameters
};

struct Generator {
    QString name, owner;
    qint64 initial = 0, increment = 1;
    qint64 value = 0; // the current value, once readSequenceValues read it
};

struct Privilege { // RDB$USER_PRIVILEGES
    QString user, grantor, privilege, object, field;
    int option = 0, userType = 0, objectType = 0;
};

struct Dependency { // one row of RDB$DEPENDENCIES
    QString dependent, dependedOn, field, package; // package: the depended-on routine's
    int dependentType = 0, dependedOnType = 0;
};

struct Catalog {
    QString defaultCharset;
    int pageSize = 0;
    bool sequenceValuesRead = false; // readSequenceValues filled Generator::value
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
    QHash<QString, QString> checkConstraintOf; // system trigger -> its CHECK constraint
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
    // Every row of RDB$DEPENDENCIES, system objects' included.
    std::vector<Dependency> dependencies;
    // relation -> relations it reads (views) ; computed field source -> relations
    QHash<QString, QSet<QString>> relationDeps, fieldDeps;
};


// Reads the catalogue of the transaction's connection.
void readCatalog(DatabaseTransaction &transaction, Catalog &catalog);
// The current value of each generator of the catalogue (read apart: it
// needs USAGE on every generator, and only comparisons that set values ask).
void readSequenceValues(DatabaseTransaction &transaction, Catalog &catalog);

} // namespace quillet::db::catalog
