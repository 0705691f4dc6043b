// Reading the catalogue into plain records. A per-object query would spend
// the load in round trips on a schema of thousands of objects.

#include "metacatalog.h"
#include "meta.h"
#include "statement.h"

#include <algorithm>

namespace quillet::db::catalog {

namespace {

// System tables keep names in fixed-width columns, so a name can arrive filled up with blanks, and
// "CUST   " has to become "CUST" before it can serve as a key. Leading blanks stay, as a quoted
// name may begin with one.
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
    // One object stands for one executed query. The transaction must already have its connection,
    // because DataBase() is dereferenced here. The readers below put each object in a block of its
    // own, so a statement is gone before the next one is prepared.
    Rows(DatabaseTransaction &tr, const QString &sql) : m_st(*tr.DataBase(), tr)
    {
        m_st.prepare(sql);
        m_st.execute();
    }
    bool next() { return m_st.fetch(); }
    // For identifiers: null becomes an empty string and the blanks at the end go.
    QString name(int i) { return m_st.isNull(i) ? QString() : rtrim(m_st.value(i).toString()); }
    // For free text, where blanks at the end may be part of the content; null becomes an empty
    // string here too.
    QString text(int i) { return m_st.isNull(i) ? QString() : m_st.value(i).toString(); }
    // The second argument is the value that stands for null. Callers pass -1 where a stored 0 has
    // to remain distinguishable from null.
    qint64 num(int i, qint64 null = 0) { return m_st.isNull(i) ? null : m_st.value(i).toLongLong(); }
    // Null counts as false, which suits the system tables, where an unset flag is often null.
    bool flag(int i) { return num(i) != 0; }

private:
    SqlStatement m_st;
};

// Strips white space, line breaks included, from both ends and leaves the inside alone. Text made
// up of white space alone gives an empty string, because b stops at e.
QString trimSource(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).isSpace())
        ++b;
    while (e > b && s.at(e - 1).isSpace())
        --e;
    return s.mid(b, e - b);
}

// Reads nine neighbouring columns starting at c. The first eight must come in the order of
// TYPE_COLUMNS; the ninth, the segment length, is added by each query itself. A changed order
// would not fail but put values into the wrong fields.
void readFieldType(Rows &r, int c, FieldDef &f)
{
    // type, sub type, scale, length, precision, char length, charset, collation, segment
    f.type = int(r.num(c));
    f.subType = int(r.num(c + 1));
    f.scale = int(r.num(c + 2));
    f.length = int(r.num(c + 3));
    f.precision = int(r.num(c + 4));
    f.charLength = int(r.num(c + 5));
    // Character set and collation get -1 for null, since 0 is a valid id for both.
    f.charsetId = int(r.num(c + 6, -1));
    f.collationId = int(r.num(c + 7, -1));
    f.segmentLength = int(r.num(c + 8));
}

// A routine parameter from columns 1 to 9: name, number, domain, default,
// NOT NULL, mechanism, relation, field and collation.
ProcParam readParam(Rows &r)
{
    // Column 0 holds the routine's name, which the callers use to find the owner before they call
    // this. Whether the parameter is an output is not set here; the procedure reader takes that
    // from its own column 10.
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

// Expands to eight column names, each with the prefix p: an empty one, or a table alias such as
// "A.". The text ends in a comma, so a query must name another column after it. Neighbouring
// string literals are joined by the compiler, which lets the macro stand inside QStringLiteral.
#define TYPE_COLUMNS(p)                                                                            \
    p "RDB$FIELD_TYPE, " p "RDB$FIELD_SUB_TYPE, " p "RDB$FIELD_SCALE, " p "RDB$FIELD_LENGTH, " p   \
      "RDB$FIELD_PRECISION, " p "RDB$CHARACTER_LENGTH, " p "RDB$CHARACTER_SET_ID, " p              \
      "RDB$COLLATION_ID, "

} // namespace

// Fills the catalogue in one pass, one block per query. The order of the blocks matters: relations
// come before their columns and constraints, domains before array bounds, indices before segments,
// check triggers before the other triggers, and routines before their parameters, because the
// later block looks up what the earlier one stored. Lists are appended to and not cleared, so the
// caller should pass an empty catalogue; a second run on the same one would double the entries.
void readCatalog(DatabaseTransaction &tr, Catalog &c)
{
    {
        // Both tables hold a single row, so the cross join gives one row with the two values.
        Rows r(tr, QStringLiteral("SELECT D.RDB$CHARACTER_SET_NAME, M.MON$PAGE_SIZE "
                                  "FROM RDB$DATABASE D CROSS JOIN MON$DATABASE M"));
        if (r.next()) {
            c.defaultCharset = r.name(0);
            c.pageSize = int(r.num(1));
        }
    }
    {
        Rows r(tr, QStringLiteral("SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, "
                                  "RDB$DEFAULT_COLLATE_NAME, RDB$BYTES_PER_CHARACTER "
                                  "FROM RDB$CHARACTER_SETS"));
        while (r.next()) {
            const int id = int(r.num(0));
            c.charsetNames.insert(id, r.name(1));
            c.defaultCollation.insert(id, r.name(2));
            // An unknown width counts as one byte per character, which keeps a later division by
            // it from meeting zero through a null.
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
            // A collation id is unique only within its character set, so the key packs both into
            // one number, with the character set above the low 16 bits. Character set 4 and
            // collation 3 give 4 * 65536 + 3 = 262147.
            c.collationNames.insert(r.num(0) << 16 | r.num(1), r.name(2));
            // Names are kept for built-in collations as well, since columns may use them; only
            // those with system flag 0 go into the list of user collations.
            if (r.num(3) == 0)
                c.collations.push_back({r.name(2), r.name(4), r.text(6), int(r.num(0)), int(r.num(5))});
        }
    }
    {
        // The result includes the domains Firebird creates itself (RDB$ and a number) for columns
        // declared with a plain type, as their system flag is 0 too. The type of such a column is
        // found through them.
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$FIELD_NAME, " TYPE_COLUMNS("") "RDB$SEGMENT_LENGTH, "
                       "RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE, "
                       "RDB$COMPUTED_SOURCE FROM RDB$FIELDS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        while (r.next()) {
            FieldDef f;
            f.name = r.name(0);
            readFieldType(r, 1, f);
            // The eight type columns take positions 1 to 8 and the segment length 9, so the
            // remaining columns start at 10.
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
        // The bounds are gathered per field first, because a field with several dimensions spans
        // several rows. The sort by dimension puts them in declaration order.
        QHash<QString, QStringList> bounds;
        QStringList order;
        while (r.next()) {
            const QString field = r.name(0);
            const qint64 lower = r.num(1, 1), upper = r.num(2, 1);
            if (!bounds.contains(field))
                order << field;
            // A lower bound of 1 is the default and is left out. Bounds 1 to 10 and 0 to 4 give
            // "10" and "0:4", which are joined below to "[10, 0:4]".
            bounds[field] << (lower == 1 ? QString::number(upper)
                                         : QStringLiteral("%1:%2").arg(lower).arg(upper));
        }
        for (const QString &field : std::as_const(order)) {
            auto it = c.fields.find(field);
            // Dimensions of a field that was not read above, such as a system one, are dropped.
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
            // The index entry is made first: the current size is the position the record is about
            // to take, and the name is still there. After the move below rel.name could no longer
            // be relied on. The constraints, procedures and functions further down follow the same
            // pattern.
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
            // Columns of relations that were not kept, such as the virtual ones skipped above,
            // find no entry and are passed over.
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
            // A null identity type becomes -1, so that a stored 0 is not taken for an ordinary
            // column.
            f.identityType = int(r.num(7, -1));
            f.generator = r.name(8);
            // The query sorts by relation and position, so appending leaves each relation's
            // columns in their declared order.
            c.relations[size_t(*it)].fields.push_back(std::move(f));
        }
    }
    {
        // The left join keeps constraints that have no row in the reference table, such as primary
        // keys; their unique name and rules come out empty. NOT NULL constraints are left out, as
        // that property is read as a flag with the column.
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
            // For a constraint backed by an index, this is the name under which the index is
            // stored in the next block. uniqueName is the constraint at the other end of a foreign
            // key.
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
            // A null index type reads as 0 and therefore counts as ascending.
            ix.descending = r.num(3) == 1;
            ix.inactive = r.flag(4);
            ix.expression = trimSource(r.text(5));
            c.indices.insert(ix.name, std::move(ix));
        }
    }
    {
        // Sorting by field position matters here: the segments are appended as they arrive, and
        // the column order of a composite index is part of its meaning.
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
        // A CHECK constraint normally has two triggers with the same source, one for insert and
        // one for update. Both names are recorded, but source and order come from the first row
        // alone.
        while (r.next()) {
            const QString constraint = r.name(0);
            const QString trigger = r.name(1);
            c.checkTriggers.insert(trigger);
            c.checkConstraintOf.insert(trigger, constraint);
            if (!c.checkSources.contains(constraint)) {
                c.checkSources.insert(constraint, trimSource(r.text(3)));
                // CHECK_<n>: the number gives the order the checks were made in.
                const QString digits = trigger.mid(trigger.lastIndexOf(u'_') + 1);
                // Padding the number makes a text sort follow it: CHECK_7 gives
                // "000000000007CHECK_7" and CHECK_12 gives "000000000012CHECK_12", so 7 comes
                // first, whereas the bare names would sort the other way round. The trigger name
                // at the end keeps keys distinct when two numbers are equal.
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
            // This test needs the check block to have run before, or the triggers behind the
            // constraints could appear as the user's own.
            if (c.checkTriggers.contains(t.name))
                continue;
            t.relation = r.name(1);
            // Unlike its neighbours this value is not cast to int: for DDL triggers the type is a
            // mask of events that goes beyond 32 bits.
            t.type = r.num(2);
            t.sequence = int(r.num(3));
            t.inactive = r.flag(4);
            t.source = trimSource(r.text(5));
            c.triggers.push_back(std::move(t));
        }
    }
    {
        // Procedures inside packages are left out. One of them may share its name with a
        // standalone procedure, and the index by name could not tell the two apart.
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
        // The sort on parameter type before number groups inputs and outputs, each in its own
        // numbering, so both lists can be taken from params in order.
        Rows r(tr, QStringLiteral(
                       "SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_NUMBER, "
                       "RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, "
                       "RDB$PARAMETER_MECHANISM, RDB$RELATION_NAME, RDB$FIELD_NAME, "
                       "RDB$COLLATION_ID, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
        while (r.next()) {
            auto it = c.procedureIndex.constFind(r.name(0));
            // A parameter is attached only if its procedure was read in the block before.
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
            // The position of the argument that carries the return value. The return value has an
            // argument row like the others, so the next block puts it into params as well, and its
            // number tells it apart.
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
            // The query does not separate external functions from those in PSQL. This lookup does:
            // arguments of a function missing from the PSQL index are skipped, and the external
            // ones are read in a block of their own.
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
        // The values are placed by position, so their order must match the members of the package
        // record: name, header, body, owner.
        while (r.next())
            c.packages.push_back({r.name(0), trimSource(r.text(1)), trimSource(r.text(2)), r.name(3)});
    }
    {
        // Functions and arguments come from one joined query, with the function's columns repeated
        // on each row. The literal 0 after the type columns fills the ninth place, which
        // readFieldType expects as segment length.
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
            // The rows are sorted by function name, so a changed name means a new function. One
            // with a return value and two parameters gives three rows, hence one record with three
            // arguments. Without the sort a function could be entered twice.
            if (c.functions.empty() || c.functions.back().name != name) {
                Function f;
                f.name = name;
                f.module = trimSource(r.text(1));
                f.entry = trimSource(r.text(2));
                f.returnArgument = int(r.num(3));
                c.functions.push_back(std::move(f));
            }
            // The left join yields one row with a null position for a function without arguments.
            // It reads as -1, and the function stays in the list with no arguments.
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
            // A missing increment counts as 1, the default step of a sequence.
            g.increment = r.num(2, 1);
            g.owner = r.name(4);
            // Generators behind identity columns go into a map of their own, where a column finds
            // its generator by name. Keeping them out of the list means they are not presented as
            // the user's sequences, and readSequenceValues does not query them.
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
            // The message is read as text, so blanks at its end survive. The owner is kept apart,
            // under the exception's name.
            c.exceptions.emplace_back(r.name(0), r.text(1));
            c.exceptionOwners.insert(r.name(0), r.name(2));
        }
    }
    {
        // Descriptions of every kind of object, in one request, in an order
        // of their own (the script reads the same from every copy).
        Rows r(tr, QStringLiteral(
            "SELECT 'DATABASE', CAST(NULL AS VARCHAR(63)), CAST(NULL AS VARCHAR(63)), RDB$DESCRIPTION, "
            "CAST(NULL AS VARCHAR(63)) FROM RDB$DATABASE WHERE RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT IIF(RDB$VIEW_BLR IS NULL, 'TABLE', 'VIEW'), RDB$RELATION_NAME, NULL, "
            "RDB$DESCRIPTION, NULL FROM RDB$RELATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'COLUMN', RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$DESCRIPTION, NULL "
            "FROM RDB$RELATION_FIELDS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'DOMAIN', RDB$FIELD_NAME, NULL, RDB$DESCRIPTION, NULL FROM RDB$FIELDS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'PROCEDURE', RDB$PROCEDURE_NAME, NULL, RDB$DESCRIPTION, RDB$PACKAGE_NAME "
            "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'PROCEDURE PARAMETER', RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, "
            "RDB$DESCRIPTION, RDB$PACKAGE_NAME FROM RDB$PROCEDURE_PARAMETERS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'TRIGGER', RDB$TRIGGER_NAME, NULL, RDB$DESCRIPTION, NULL FROM RDB$TRIGGERS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'EXCEPTION', RDB$EXCEPTION_NAME, NULL, RDB$DESCRIPTION, NULL "
            "FROM RDB$EXCEPTIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'GENERATOR', RDB$GENERATOR_NAME, NULL, RDB$DESCRIPTION, NULL "
            "FROM RDB$GENERATORS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'ROLE', RDB$ROLE_NAME, NULL, RDB$DESCRIPTION, NULL FROM RDB$ROLES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'INDEX', RDB$INDEX_NAME, NULL, RDB$DESCRIPTION, NULL FROM RDB$INDICES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT IIF(COALESCE(RDB$LEGACY_FLAG, 0) = 1, 'EXTERNAL FUNCTION', 'FUNCTION'), "
            "RDB$FUNCTION_NAME, NULL, RDB$DESCRIPTION, RDB$PACKAGE_NAME FROM RDB$FUNCTIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'FUNCTION PARAMETER', RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME, "
            "RDB$DESCRIPTION, RDB$PACKAGE_NAME FROM RDB$FUNCTION_ARGUMENTS "
            "WHERE RDB$ARGUMENT_NAME IS NOT NULL AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'PACKAGE', RDB$PACKAGE_NAME, NULL, RDB$DESCRIPTION, NULL FROM RDB$PACKAGES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "UNION ALL SELECT 'COLLATION', RDB$COLLATION_NAME, NULL, RDB$DESCRIPTION, NULL "
            "FROM RDB$COLLATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$DESCRIPTION IS NOT NULL "
            "ORDER BY 1, 2, 5, 3"));
        // The columns are the kind of object, its name, the column or parameter, the description
        // and the package. The kind is read with name() because a union of literals of different
        // lengths can return the shorter ones filled with blanks. The description keeps its
        // blanks.
        while (r.next())
            c.comments.push_back({r.name(0), r.name(1), r.name(2), r.text(3), r.name(4)});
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
        // The query has no ORDER BY and no filter on system objects. Code that needs a fixed order
        // must sort the list, and code that wants user objects alone must match the object names
        // against the lists read above.
        while (r.next()) {
            Privilege p;
            p.user = r.name(0);
            p.grantor = r.name(1);
            p.privilege = r.name(2);
            p.option = int(r.num(3));
            p.object = r.name(4);
            // Empty when the privilege covers the whole object and not a single column.
            p.field = r.name(5);
            p.userType = int(r.num(6));
            p.objectType = int(r.num(7));
            c.privileges.push_back(std::move(p));
        }
    }
    {
        // The whole table in one request: views read for their order and
        // computed columns read (a column that reads another table is
        // completed after the tables) come from it, and so does every
        // object's "uses" and "used by".
        Rows r(tr, QStringLiteral(
                       "SELECT DISTINCT RDB$DEPENDENT_NAME, RDB$DEPENDENT_TYPE, RDB$DEPENDED_ON_NAME, "
                       "RDB$DEPENDED_ON_TYPE, RDB$FIELD_NAME, RDB$PACKAGE_NAME FROM RDB$DEPENDENCIES"));
        while (r.next()) {
            Dependency d;
            d.dependent = r.name(0);
            d.dependentType = int(r.num(1));
            d.dependedOn = r.name(2);
            d.dependedOnType = int(r.num(3));
            d.field = r.name(4);
            d.package = r.name(5);
            // Dependent type 1 goes to relationDeps and type 3 to fieldDeps, in both cases only
            // where the source is itself type 0 or 1. DISTINCT still leaves one row per column, so
            // a view that reads three columns of one table arrives three times; the insert into a
            // set reduces that to one name.
            if ((d.dependentType == 1 || d.dependentType == 3) && (d.dependedOnType == 0 || d.dependedOnType == 1))
                (d.dependentType == 1 ? c.relationDeps : c.fieldDeps)[d.dependent].insert(d.dependedOn);
            // The full row is kept whether or not it went into the sets, and it is moved last
            // because the sets need its names.
            c.dependencies.push_back(std::move(d));
        }
    }
}

#undef TYPE_COLUMNS

// Reads the current values of the generators, so readCatalog must have filled c.generators first.
// GEN_ID with a step of 0 returns the value without changing it.
void readSequenceValues(DatabaseTransaction &tr, Catalog &c)
{
    // One GEN_ID(g, 0) column per generator, a few hundred to a request.
    constexpr size_t perRequest = 200;
    // With 450 generators there are three requests, for positions 0 to 199, 200 to 399 and 400 to
    // 449. With none the loop does not run, which also avoids a SELECT without columns.
    for (size_t from = 0; from < c.generators.size(); from += perRequest) {
        const size_t to = std::min(c.generators.size(), from + perRequest);
        QStringList columns;
        // Names go through quoteIdentifier because they are part of the SQL text here; a generator
        // named in mixed case would otherwise be looked up in upper case.
        for (size_t i = from; i < to; ++i)
            columns.append(QStringLiteral("GEN_ID(%1, 0)").arg(quoteIdentifier(c.generators[i].name)));
        Rows r(tr, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                       QStringLiteral(" FROM RDB$DATABASE"));
        // The columns of a request count from 0 again, so the generator at position 230 is column
        // 30 of the second request.
        if (r.next())
            for (size_t i = from; i < to; ++i)
                c.generators[i].value = r.num(int(i - from));
    }
    // Set after the last request, and also when there are no generators. It separates a value of 0
    // that was read from one that was not read yet.
    c.sequenceValuesRead = true;
}


} // namespace quillet::db::catalog
