// DDL text from catalogue records.

#include "metaddl.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace quillet::db::catalog {

// Turns catalogue records into Firebird DDL text. DdlBuilder looks up domains, collations, indices
// and constraints in the Catalog; its column, domain and parameter texts share typeText and
// collateClause, so a type reads the same wherever it stands. Most statements end in a semicolon,
// but trigger, routine and package texts come without a terminator, because psqlBlock ends them
// with ^. GrantBuilder sorts the privileges by object when it is made, and addGrants then gathers
// them into tree nodes and script text.
QString quoted(const QString &name) { return quoteIdentifier(name); }

// Doubles each quote inside the text before adding the outer pair, so it's becomes 'it''s' and an
// empty text becomes ''.
QString literal(const QString &text)
{
    QString t = text;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

// The engine makes an RDB$ domain for a column or parameter declared with a plain type. Such a
// name means nothing in a new database, so callers write the type out instead of the name.
bool isGeneratedDomain(const QString &name) { return name.startsWith(QLatin1String("RDB$")); }

// Works from the storage type plus sub-type and scale, since NUMERIC and DECIMAL are stored as
// plain integers. typeText relies on the same answer to choose between the plain word and a
// precision with scale.
MetaFieldType fieldType(const FieldDef &f)
{
    // Sub-type 2 is tested first, or a DECIMAL with a scale would be taken for NUMERIC. NUMERIC(9,
    // 0) has scale 0 and is told from INTEGER by sub-type 1 alone.
    auto exact = [&](MetaFieldType plain) {
        if (f.subType == 2)
            return MetaFieldType::Decimal;
        if (f.subType == 1 || f.scale < 0)
            return MetaFieldType::Numeric;
        return plain;
    };
    using namespace fieldtype;
    switch (f.type) {
    case SmallInt: return exact(MetaFieldType::SmallInt);
    case Integer: return exact(MetaFieldType::Integer);
    case BigInt: return exact(MetaFieldType::BigInt);
    case Float: return MetaFieldType::Float;
    // A double with a negative scale is a NUMERIC of a dialect 1 database, where high precisions
    // are stored as floating point.
    case Double: return f.scale < 0 ? MetaFieldType::Numeric : MetaFieldType::DoublePrecision;
    case Date: return MetaFieldType::Date;
    case Time: return MetaFieldType::Time;
    case Timestamp: return MetaFieldType::Timestamp;
    case Char: return MetaFieldType::Char;
    case VarChar: return MetaFieldType::VarChar;
    case CString: return MetaFieldType::CString;
    case Blob: return MetaFieldType::Blob;
    case Boolean: return MetaFieldType::Boolean;
    case Quad: return MetaFieldType::Quad;
    default: return MetaFieldType::Unknown;
    }
}

QString DdlBuilder::collationName(int charset, int collation) const
{
    // Must pack the key as the catalogue does. The shift binds tighter than the bitwise or:
    // character set 4 with collation 3 gives 262144 | 3 = 262147. An unknown pair gives an empty
    // name.
    return c.collationNames.value(qint64(charset) << 16 | collation);
}

// The result starts with a space, or is empty, so callers append it without a test. It is empty
// for an unset id (-1), an unknown collation, and the character set's default, which applies
// without being named.
QString DdlBuilder::collateClause(int charset, int collation) const
{
    if (charset < 0 || collation < 0)
        return {};
    const QString name = collationName(charset, collation);
    if (name.isEmpty() || name == c.defaultCollation.value(charset))
        return {};
    return QStringLiteral(" COLLATE ") + quoted(name);
}

bool DdlBuilder::hasCharset(const FieldDef &f) const
{
    using namespace fieldtype;
    return f.type == Char || f.type == VarChar || f.type == CString
        || (f.type == Blob && f.subType == isc_blob_text);
}

// Gives type, array bounds and character set, but no COLLATE: that clause has to follow DEFAULT
// and NOT NULL, so the callers add it last.
QString DdlBuilder::typeText(const FieldDef &f, bool charset) const
{
    QString t;
    // The catalogue keeps the scale negative, so it is turned round here. An Integer of sub-type 1
    // with scale -2 and precision 0 takes the default 9 and becomes NUMERIC(9, 2).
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
    // Without a character count the byte length is divided by the width of a character: 40 bytes
    // at 4 per character give 10. An unknown character set counts as one byte, and qMax keeps a
    // stored 0 from becoming a division by zero.
    auto chars = [&]() {
        if (f.charLength > 0)
            return f.charLength;
        const int bpc = qMax(1, c.bytesPerChar.value(f.charsetId, 1));
        return f.length / bpc;
    };
    using namespace fieldtype;
    switch (f.type) {
    case SmallInt: t = exact("SMALLINT", 4); break;
    case Integer: t = exact("INTEGER", 9); break;
    case BigInt: t = exact("BIGINT", 18); break;
    case Float: t = QStringLiteral("FLOAT"); break;
    case Double:
        t = f.scale < 0 ? QStringLiteral("NUMERIC(15, %1)").arg(-f.scale)
                        : QStringLiteral("DOUBLE PRECISION");
        break;
    case Date: t = QStringLiteral("DATE"); break;
    case Time: t = QStringLiteral("TIME"); break;
    case Timestamp: t = QStringLiteral("TIMESTAMP"); break;
    case Boolean: t = QStringLiteral("BOOLEAN"); break;
    case Quad: t = QStringLiteral("BLOB"); break; // QUAD: only in old databases
    case Char: t = QStringLiteral("CHAR(%1)").arg(chars()); break;
    case VarChar: t = QStringLiteral("VARCHAR(%1)").arg(chars()); break;
    case CString: t = QStringLiteral("CSTRING(%1)").arg(chars()); break;
    case Blob:
        t = f.subType == isc_blob_text ? QStringLiteral("BLOB SUB_TYPE TEXT")
                           : QStringLiteral("BLOB SUB_TYPE %1").arg(f.subType);
        // 80 is the engine's default segment size, so naming it would add nothing.
        if (f.segmentLength > 0 && f.segmentLength != 80)
            t += QStringLiteral(" SEGMENT SIZE %1").arg(f.segmentLength);
        break;
    // The unknown code is kept inside an SQL comment, and the statement still gets a type to
    // parse.
    default: t = QStringLiteral("/* unknown type %1 */ BLOB").arg(f.type); break;
    }
    // The bounds belong to the type and must stand before CHARACTER SET, as in CHAR(5)[4]
    // CHARACTER SET UTF8.
    t += f.dimensions;
    // Always named: the script may run in a database of another default,
    // where a collation would otherwise meet the wrong character set.
    if (charset && hasCharset(f) && f.charsetId >= 0) {
        const QString cs = charsetName(f.charsetId);
        if (!cs.isEmpty())
            t += QStringLiteral(" CHARACTER SET ") + cs;
    }
    return t;
}

// Says whether a type may stand before COMPUTED BY; columnText and computedColumnDDL both ask it,
// so a column is treated alike in CREATE and ALTER. A BigInt of scale -4 gives false with sub-type
// 0 and true with sub-type 1.
bool DdlBuilder::declaresComputedType(const FieldDef &f) const
{
    // A scaled exact number of sub-type 0 is what the engine derives from an
    // expression; a declared NUMERIC or DECIMAL has sub-type 1 or 2.
    using namespace fieldtype;
    if ((f.type == SmallInt || f.type == Integer || f.type == BigInt) && f.scale < 0 && f.subType == 0)
        return false;
    // A text expression keeps the collation it derives; a declared type
    // would reset it to the character set's default.
    return !(hasCharset(f) && !collateClause(f.charsetId, f.collationId).isEmpty());
}

// Writes one column line for tableDDL. The clauses follow the order of the grammar: type or
// domain, identity, default, NOT NULL, COLLATE. With placeholderComputed a computed column gets
// (NULL), and the ALTER from computedColumnDDL can put in the real expression once the tables it
// reads exist.
QString DdlBuilder::columnText(const RelationField &rf, bool placeholderComputed) const
{
    const FieldDef *f = field(rf.source);
    QString s = quoted(rf.name) + u' ';
    // Everything below reads the domain record, so a column whose domain is not in the catalogue
    // ends here.
    if (!f)
        return s + QStringLiteral("/* unknown domain %1 */").arg(rf.source);
    if (!f->computedSource.isEmpty()) {
        // The placeholder (NULL) has no type to derive; the expression given
        // later without a type derives it again.
        if (placeholderComputed || declaresComputedType(*f))
            s += typeText(*f) + u' ';
        s += QStringLiteral("COMPUTED BY ");
        // The stored source goes in as it is and must bring its own parentheses, as the
        // placeholder does.
        s += placeholderComputed ? QStringLiteral("(NULL)") : f->computedSource;
        return s;
    }
    // A named domain already carries its type, default and collation. Only for an engine-made one
    // must they be copied into the column.
    const bool inlineType = isGeneratedDomain(rf.source);
    s += inlineType ? typeText(*f) : quoted(rf.source);
    if (rf.identityType >= 0) {
        s += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
        // A generator that is not found comes back as a default record with initial 0, which
        // simply leaves START WITH out.
        const Generator g = c.identityGenerators.value(rf.generator);
        if (g.initial != 0)
            s += QStringLiteral(" (START WITH %1)").arg(g.initial);
    }
    // The column's own default wins over the domain's. The stored text already begins with its
    // keyword, so none is added.
    QString def = rf.defaultSource;
    if (def.isEmpty() && inlineType)
        def = f->defaultSource;
    if (!def.isEmpty())
        s += u' ' + def;
    if (rf.notNull)
        s += QStringLiteral(" NOT NULL");
    // A column on a named domain gets a COLLATE only where its collation differs from the
    // domain's; with 2 in both, neither branch adds one. An inline type without a collation of its
    // own (-1) takes that of its engine-made domain. The character set comes from the domain
    // record either way, as a column holds none.
    if (rf.collationId >= 0 && hasCharset(*f) && (inlineType || rf.collationId != f->collationId))
        s += collateClause(f->charsetId, rf.collationId);
    else if (inlineType && hasCharset(*f))
        s += collateClause(f->charsetId, f->collationId);
    return s;
}

// The grammar fixes the clause order, with COLLATE last. Default and validation sources are
// appended as stored, with their own DEFAULT and CHECK words.
QString DdlBuilder::domainDDL(const FieldDef &f) const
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

// The default is appended as stored, so its leading keyword or sign must be part of the record.
// functionHead calls paramType directly for the result, which has neither name nor default.
QString DdlBuilder::paramText(const ProcParam &p, bool headerOnly) const
{
    QString s = quoted(p.name) + u' ' + paramType(p, headerOnly);
    if (!p.defaultSource.isEmpty())
        s += u' ' + p.defaultSource;
    return s;
}

// Mechanism 1 means the parameter was declared with TYPE OF, on a column if a relation is given,
// else on a domain. Otherwise a user's domain is named and an engine-made one is written out as
// its type.
QString DdlBuilder::paramType(const ProcParam &p, bool headerOnly) const
{
    const FieldDef *f = field(p.source);
    QString s;
    if (p.mechanism == 1 && !p.relation.isEmpty()) {
        // Writing the type out needs the domain record; without one, even a header names the
        // column.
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
    // Only a type written out in the declaration takes a COLLATE here; TYPE OF and named domains
    // bring their own. The parameter's collation goes before the domain's.
    if (f && hasCharset(*f) && p.mechanism == 0 && isGeneratedDomain(p.source)) {
        const int coll = p.collationId >= 0 ? p.collationId : f->collationId;
        s += collateClause(f->charsetId, coll);
    }
    return s;
}

// Returns the text up to AS, and the caller adds the body. The parameter whose number equals
// returnArgument becomes the RETURNS type: with returnArgument 0 and parameters 0, 1 and 2, the
// last two form the input list. One parameter must have that number, or RETURNS stays without a
// type.
QString DdlBuilder::functionHead(const PsqlFunction &fn, bool alter, bool headerOnly) const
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

// Inputs and outputs may be mixed in params; each list keeps the order it finds there. A procedure
// without either gets no empty parentheses, which the grammar would refuse.
QString DdlBuilder::procedureHead(const Procedure &p, bool alter, bool headerOnly) const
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

// The type number has three encodings: database triggers from 8192 on, DDL triggers as a bit mask,
// and table triggers as packed two-bit slots. The first two must be sorted out first, because the
// slot decoding at the end would read any number as table events.
QString DdlBuilder::triggerTypeText(qint64 type)
{
    static const char *db[] = {"CONNECT", "DISCONNECT", "TRANSACTION START",
                               "TRANSACTION COMMIT", "TRANSACTION ROLLBACK"};
    // The offset from 8192 is the index into the names, so 8194 gives ON TRANSACTION START.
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
        // The constant has every bit from 1 to 62 set except 13. Bit 0 is masked out first so that
        // BEFORE and AFTER both match. Without this test the trigger would be written as a long
        // list of single events.
        if ((type & ~qint64(1)) == qint64(0x7FFFFFFFFFFFDFFELL))
            return when + QStringLiteral("ANY DDL STATEMENT");
        QStringList names;
        // 0x4007 has bits 0, 1 and 2 set beside the kind bit and gives AFTER CREATE TABLE OR ALTER
        // TABLE. The null entries skip bits that stand for no event, among them bit 14, which is
        // set in every DDL trigger.
        for (int bit = 1; bit < 48; ++bit)
            if (events[bit] && (type >> bit & 1))
                names.append(QString::fromLatin1(events[bit]));
        return when + names.join(QStringLiteral(" OR "));
    }
    // Adding one moves the phase into bit 0 and the events into pairs of bits above it. Type 17
    // becomes 18, binary 10010: bit 0 is clear, so BEFORE; the pairs are 01 and 10, so INSERT OR
    // UPDATE.
    QString s = ((type + 1) & 1) ? QStringLiteral("AFTER") : QStringLiteral("BEFORE");
    static const char *actions[] = {nullptr, "INSERT", "UPDATE", "DELETE"};
    for (int slot = 1; slot <= 3; ++slot) {
        const int a = int(((type + 1) >> (slot * 2 - 1)) & 3);
        // Slots are filled from the lowest up, so the first empty one ends the list.
        if (!a)
            break;
        // The empty QString makes both arms of the conditional the same type.
        s += (slot == 1 ? u' ' + QString() : QStringLiteral(" OR ")) + QString::fromLatin1(actions[a]);
    }
    return s;
}

// Database and DDL triggers have no relation and so no FOR clause. The source must begin with its
// own AS, and the text has no terminator, which suits psqlBlock.
QString DdlBuilder::triggerText(const Trigger &t) const
{
    QString s = QStringLiteral("CREATE TRIGGER ") + quoted(t.name);
    if (!t.relation.isEmpty())
        s += QStringLiteral(" FOR ") + quoted(t.relation);
    s += t.inactive ? QStringLiteral("\nINACTIVE ") : QStringLiteral("\nACTIVE ");
    s += triggerTypeText(t.type) + QStringLiteral(" POSITION %1\n").arg(t.sequence);
    return s + t.source;
}

// The constraint record holds no columns; they are the segments of the index behind it. A foreign
// key also follows uniqueName to the constraint it refers to and takes the target table and
// columns from there.
QString DdlBuilder::constraintDDL(const Constraint &k) const
{
    QString s = QStringLiteral("ALTER TABLE ") + quoted(k.relation) + QStringLiteral(" ADD ");
    // INTEG_<n> is the engine's name for an unnamed constraint.
    if (!k.name.startsWith(QLatin1String("INTEG_")))
        s += QStringLiteral("CONSTRAINT ") + quoted(k.name) + u' ';
    // An unknown or empty index name yields an empty record. A CHECK constraint has no index, so
    // it returns before the USING part is reached.
    const IndexDef ix = c.indices.value(k.index);
    if (k.type == QLatin1String("CHECK"))
        return s + c.checkSources.value(k.name) + u';';
    if (k.type == QLatin1String("PRIMARY KEY"))
        s += QStringLiteral("PRIMARY KEY (") + names(ix.segments) + u')';
    else if (k.type == QLatin1String("UNIQUE"))
        s += QStringLiteral("UNIQUE (") + names(ix.segments) + u')';
    else if (k.type == QLatin1String("FOREIGN KEY")) {
        // constraintIndex holds positions in c.constraints, so the two must be changed together.
        // The segment order matters: the n-th foreign key column refers to the n-th column of the
        // unique index.
        const auto uq = c.constraintIndex.constFind(k.uniqueName);
        QString refTable, refColumns;
        if (uq != c.constraintIndex.constEnd()) {
            const Constraint &u = c.constraints[size_t(*uq)];
            refTable = u.relation;
            refColumns = names(c.indices.value(u.index).segments);
        }
        s += QStringLiteral("FOREIGN KEY (") + names(ix.segments) + QStringLiteral(") REFERENCES ") +
             quoted(refTable) + QStringLiteral(" (") + refColumns + u')';
        // RESTRICT is what the engine records when no rule was declared, so it is left out here
        // and for deletes.
        if (!k.updateRule.isEmpty() && k.updateRule != QLatin1String("RESTRICT"))
            s += QStringLiteral(" ON UPDATE ") + k.updateRule;
        if (!k.deleteRule.isEmpty() && k.deleteRule != QLatin1String("RESTRICT"))
            s += QStringLiteral(" ON DELETE ") + k.deleteRule;
    }
    // The index keeps its own name when it differs from the constraint's;
    // RDB$... names are the engine's own and are made anew.
    const bool ownName = !ix.name.startsWith(QLatin1String("RDB$"));
    // USING is needed even for an index named like its constraint when it is descending, because
    // the engine would otherwise make an ascending one.
    if (ownName && (ix.name != k.name || ix.descending))
        s += QStringLiteral(" USING ") + (ix.descending ? QStringLiteral("DESC ") : QString()) +
             QStringLiteral("INDEX ") + quoted(ix.name);
    return s + u';';
}

// May return two statements: CREATE INDEX cannot make an inactive index, so an ALTER follows on a
// new line. An expression replaces the column list and must bring its own parentheses.
QString DdlBuilder::indexDDL(const IndexDef &ix) const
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

QString DdlBuilder::argTypeText(const FuncArg &a) const
{
    return typeText(a.type);
}

// A negative mechanism marks a result the engine has to free; functionDDL writes that as FREE_IT,
// so the sign is dropped here. Passing by reference is the default and gets no words, as does any
// other unlisted code.
QString DdlBuilder::mechanismText(int mechanism, bool result)
{
    switch (qAbs(mechanism)) {
    case 0: return QStringLiteral(" BY VALUE");
    case 2: return QStringLiteral(" BY DESCRIPTOR");
    case 5: return result ? QString() : QStringLiteral(" NULL");
    default: return {};
    }
}

// With returnArgument 0 the argument at position 0 is the result and leaves the list. With 2, say,
// the value comes back through the second argument: it stays in the list, and the text reads
// RETURNS PARAMETER 2.
QString DdlBuilder::functionDDL(const Function &f) const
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

QString DdlBuilder::names(const QStringList &list)
{
    QStringList q;
    q.reserve(list.size());
    for (const QString &n : list)
        q.append(quoted(n));
    return q.join(QStringLiteral(", "));
}

// The columns come as finished text, so the caller decides which computed ones are placeholders.
// Constraints are not part of the statement; constraintDDL adds them by ALTER TABLE. For a
// temporary table the type decides both the opening words and the ON COMMIT clause.
QString DdlBuilder::tableDDL(const Relation &rel, const QStringList &columns) const
{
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
    return create + u';';
}

// The column list is always written, since a view's names may differ from those its query yields.
// The names match the query by position, so rel.fields must be in that order.
QString DdlBuilder::viewDDL(const Relation &rel) const
{
    QStringList cols;
    for (const RelationField &rf : rel.fields)
        cols.append(quoted(rf.name));
    return QStringLiteral("CREATE VIEW ") + quoted(rel.name) + QStringLiteral(" (") +
           cols.join(QStringLiteral(", ")) + QStringLiteral(")\nAS\n") + rel.viewSource + u';';
}

// True for a computed column that cannot be created with its real expression until another table
// exists. The dependencies are kept under the column's domain, where the expression is stored, and
// reads of the column's own table do not count.
bool DdlBuilder::readsOtherTables(const QString &table, const RelationField &rf) const
{
    const FieldDef *fd = field(rf.source);
    if (!fd || fd->computedSource.isEmpty())
        return false;
    const QSet<QString> deps = c.fieldDeps.value(rf.source);
    return std::any_of(deps.begin(), deps.end(), [&](const QString &d) { return d != table; });
}

// Gives the real expression to a column that columnText created as (NULL). The type is left out in
// the same cases as there, so that the engine derives it again.
QString DdlBuilder::computedColumnDDL(const QString &table, const QString &column,
                                      const FieldDef &f) const
{
    QString s = QStringLiteral("ALTER TABLE ") + quoted(table) + QStringLiteral(" ALTER ") + quoted(column);
    if (declaresComputedType(f))
        s += QStringLiteral(" TYPE ") + typeText(f);
    return s + QStringLiteral(" COMPUTED BY ") + f.computedSource + u';';
}

// attributes is a bit set: 3 gives PAD SPACE CASE INSENSITIVE, while 0 gives NO PAD, as the
// padding is always spelled out. The specific attributes are a quoted string and must come last.
QString DdlBuilder::collationDDL(const Collation &k) const
{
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
    return st + u';';
}

QString DdlBuilder::roleDDL(const QString &name)
{
    return QStringLiteral("CREATE ROLE ") + quoted(name) + u';';
}

// Writes where the sequence starts, not its current value. The defaults 0 and 1 are left out; 100
// and 5 give START WITH 100 INCREMENT BY 5.
QString DdlBuilder::generatorDDL(const Generator &g)
{
    QString s = QStringLiteral("CREATE GENERATOR ") + quoted(g.name);
    if (g.initial != 0)
        s += QStringLiteral(" START WITH %1").arg(g.initial);
    if (g.increment != 1)
        s += QStringLiteral(" INCREMENT BY %1").arg(g.increment);
    return s + u';';
}

QString DdlBuilder::exceptionDDL(const QString &name, const QString &message)
{
    return QStringLiteral("CREATE EXCEPTION ") + quoted(name) + u' ' + literal(message) + u';';
}

// The header text has semicolons of its own, so no terminator is added and the statement belongs
// in a psqlBlock.
QString DdlBuilder::packageHeaderDDL(const Package &p)
{
    return QStringLiteral("CREATE PACKAGE ") + quoted(p.name) + QStringLiteral("\nAS\n") + p.header;
}

// The engine takes a body only for a package that exists, so this must run after the header's
// statement.
QString DdlBuilder::packageBodyDDL(const Package &p)
{
    return QStringLiteral("CREATE PACKAGE BODY ") + quoted(p.name) + QStringLiteral("\nAS\n") + p.body;
}

// Returns an empty text for an engine-made domain, which callers must be ready to skip. Kind
// COLUMN with name T and part C gives COMMENT ON COLUMN T.C; an empty name leaves the kind alone,
// as COMMENT ON DATABASE needs.
QString DdlBuilder::commentDDL(const Comment &k)
{
    if (k.kind == QLatin1String("DOMAIN") && isGeneratedDomain(k.name))
        return {};
    QString target = k.kind;
    if (!k.package.isEmpty())
        target += u' ' + quoted(k.package) + u'.' + quoted(k.name);
    else if (!k.name.isEmpty())
        target += u' ' + quoted(k.name);
    if (!k.part.isEmpty())
        target += u'.' + quoted(k.part);
    return QStringLiteral("COMMENT ON ") + target + QStringLiteral(" IS ") + literal(k.text) + u';';
}


// Switches the script terminator to ^ so that semicolons inside the bodies do not end a statement
// early, then switches it back. The statements must come without a terminator; an empty list gives
// no SET TERM lines at all.
QString psqlBlock(const QStringList &statements)
{
    if (statements.isEmpty())
        return {};
    QString s = QStringLiteral("SET TERM ^ ;\n");
    for (const QString &st : statements)
        s += st + QStringLiteral("^\n\n");
    // Each statement leaves a blank line behind it; this drops the one before the closing SET
    // TERM.
    s.chop(1);
    return s + QStringLiteral("SET TERM ; ^");
}

// Changes only the leading word, so CREATE TRIGGER X becomes CREATE OR ALTER TRIGGER X. Call it on
// the single statement before psqlBlock, whose text starts with SET TERM and would come back
// unchanged, and only once, or OR ALTER is put in twice.
QString createOrAlter(const QString &createStatement)
{
    static const QLatin1String create("CREATE ");
    if (!createStatement.startsWith(create))
        return createStatement;
    return QStringLiteral("CREATE OR ALTER ") + createStatement.mid(create.size());
}

// Depth-first walk that lists a view after the views it reads: if V1 reads V2, the result is V2,
// V1 whatever their order in the catalogue. The pointers lead into c.relations and hold only while
// that vector is unchanged.
std::vector<const Relation *> viewsInOrder(const Catalog &c)
{
    std::vector<const Relation *> ordered;
    QSet<QString> done, visiting;
    std::function<void(const Relation *)> visit = [&](const Relation *v) {
        // done keeps a view shared by several others from being listed twice; visiting stops the
        // recursion should views depend on each other in a circle.
        if (done.contains(v->name) || visiting.contains(v->name))
            return;
        visiting.insert(v->name);
        QStringList deps(c.relationDeps.value(v->name).begin(), c.relationDeps.value(v->name).end());
        // A QSet has no fixed order, so sorting keeps the script the same from run to run.
        deps.sort();
        for (const QString &d : deps) {
            auto it = c.relationIndex.constFind(d);
            // Tables and names outside the catalogue are passed over; only views need ordering
            // here.
            if (it != c.relationIndex.constEnd() && c.relations[size_t(*it)].isView())
                visit(&c.relations[size_t(*it)]);
        }
        visiting.remove(v->name);
        done.insert(v->name);
        ordered.push_back(v);
    };
    for (const Relation &r : c.relations)
        if (r.isView())
            visit(&r);
    return ordered;
}

namespace {

// The option is part of the key because one GRANT statement either has the option or has not; a
// grantee holding both sorts gets two entries.
struct GranteeKey {
    int type;
    QString name;
    int option;
    bool operator<(const GranteeKey &o) const
    {
        return std::tie(type, name, option) < std::tie(o.type, o.name, o.option);
    }
};

// What one grantee holds on one object with one option. Letters are collected as the rows come;
// addGrants puts them in order when it writes them.
struct GranteePrivileges {
    QString table;                     // table-level letters in SIUDR order
    std::map<QChar, QStringList> columns; // column-level letter -> columns
};

// Database doubles as the answer for no kind, and addGrants tests for it. Functions (15) and
// packages (18) land there too, yet still get their statements.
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

} // namespace

// A null QChar, which callers pass for an empty privilege, gives an empty word like any unknown
// letter.
QString GrantBuilder::privilegeWord(QChar p)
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

// The lists hold pointers into the catalogue's privileges, so that vector must outlive the builder
// unchanged. They are keyed by name alone: a table and a procedure of the same name share a list,
// and addGrants has to filter by object type.
GrantBuilder::GrantBuilder(const Catalog &c) : c(c)
{
    for (const QString &r : c.roles)
        roleNames.insert(r);
    for (const Privilege &p : c.privileges)
        privilegesOf[p.object].append(&p);
}

// With both a role and a user named SALES, the role is written bare and the user as USER SALES.
// PUBLIC is a keyword and must stay unquoted, or it would be read as an ordinary name.
QString GrantBuilder::granteeRef(int userType, const QString &name) const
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

// Tables and views take no word for their kind, so types 0 and 1 use the default.
QString GrantBuilder::onClause(int objectType)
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

// Writes one statement for one catalogue row, where addGrants merges rows. For a role membership
// only option 2 counts, as ADMIN OPTION; for other privileges any value but 0 is the GRANT OPTION.
// Letter S with field A on T gives GRANT SELECT (A) ON T.
QString GrantBuilder::grantStatement(const Privilege &p) const
{
    const QString to = QStringLiteral(" TO ") + granteeRef(p.userType, p.user);
    if (p.objectType == 13)
        return QStringLiteral("GRANT ") + quoted(p.object) + to +
               (p.option == 2 ? QStringLiteral(" WITH ADMIN OPTION;") : QStringLiteral(";"));
    QString what = privilegeWord(p.privilege.isEmpty() ? QChar() : p.privilege.at(0));
    if (!p.field.isEmpty())
        what += QStringLiteral(" (") + quoted(p.field) + u')';
    return QStringLiteral("GRANT ") + what + onClause(p.objectType) + quoted(p.object) + to +
           (p.option ? QStringLiteral(" WITH GRANT OPTION;") : QStringLiteral(";"));
}

// Takes the option with it: the whole privilege is revoked, so p.option plays no part.
QString GrantBuilder::revokeStatement(const Privilege &p) const
{
    const QString from = QStringLiteral(" FROM ") + granteeRef(p.userType, p.user) + u';';
    if (p.objectType == 13)
        return QStringLiteral("REVOKE ") + quoted(p.object) + from;
    QString what = privilegeWord(p.privilege.isEmpty() ? QChar() : p.privilege.at(0));
    if (!p.field.isEmpty())
        what += QStringLiteral(" (") + quoted(p.field) + u')';
    return QStringLiteral("REVOKE ") + what + onClause(p.objectType) + quoted(p.object) + from;
}

// Works in two passes. The first gathers the rows by grantee, the second turns them round by
// statement text, so that users A and B with SELECT on T share one node SELECT ON T with two
// grantees below it. node may be null, and then only wholeScript is filled.
void GrantBuilder::addGrants(TMetaNode *node, const QString &object, int objectType,
                             const QString &owner, QStringList &wholeScript) const
{
    std::map<GranteeKey, GranteePrivileges> byGrantee;
    for (const Privilege *p : privilegesOf.value(object)) {
        // Type 0 asks for tables and views alike, so rows of type 0 and 1 both pass; any other
        // type must match exactly.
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
            // Two grantors giving the same privilege leave two rows; the statement must name the
            // column once.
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
        // A membership has no privilege letters to list: the role's name, with its option, is both
        // the node's name and what is granted.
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
            // Fixes the order of the words and which letters count, so rows arriving as D, S still
            // give SELECT, DELETE and grantees with equal rights meet under one name.
            const QString order = objectType == 0 ? QStringLiteral("SIUDR")
                                  : objectType == 7 || objectType == 14 ? QStringLiteral("G")
                                                                        : QStringLiteral("X");
            for (QChar l : order)
                if (g.table.contains(l))
                    words.append(privilegeWord(l));
            // Only a table can reach five words, and then holds all of SIUDR.
            const QString privs = words.size() == 5 ? QStringLiteral("ALL") : words.join(QStringLiteral(", "));
            // The option is part of the name, so the same rights with and without it become
            // separate nodes.
            Grant &gr = grants[privs + on + option];
            gr.kind = objectType == 5 ? MetaKind::ProcedureGrant : MetaKind::TableGrant;
            gr.grantees[granteeId] = QStringLiteral("GRANT ") + privs + on + to + option + u';';
        }
        // A grantee may hold both table-wide and column privileges; these get a statement and a
        // node of their own.
        if (!g.columns.empty()) {
            QStringList parts;
            for (QChar l : QStringLiteral("UR")) {
                auto it = g.columns.find(l);
                if (it == g.columns.end())
                    continue;
                QStringList cols = it->second;
                // Sorted so that the same columns granted in another order still give the same
                // node name.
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
            // Functions and packages have negative keys: their statement stays in the node's DDL
            // and the script, but no child node is made.
            if (key.first < 0)
                continue;
            auto grantee = std::make_unique<TMetaNode>(MetaKind(key.first), key.second);
            grantee->setDDL(statement);
            grantNode->add(std::move(grantee));
        }
        const QString ddl = all.join(u'\n');
        grantNode->setDDL(ddl);
        wholeScript.append(ddl);
        // Without a parent the new node is dropped at the end of the round; its text is already in
        // the script.
        if (node)
            node->add(std::move(grantNode));
    }
}

} // namespace quillet::db::catalog
