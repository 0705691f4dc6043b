/*
 * Works out what the SQL editor can offer at the caret and which database object or column a
 * position in the text refers to. Both entry points, completeAt and symbolAt, find the statement
 * around the position, tokenize that range and let CaretContext turn the tokens into CTEs,
 * relations in scope and the caret's place among them. Names are then looked up in an
 * SqlNameIndex, which build fills from the metadata on top of the keyword list. A StatementLocator
 * passed by the caller keeps the split of the last text it saw, so an edit costs a partial split
 * instead of a full one. Parsing is tolerant: half-typed statements yield whatever could be read.
 */
#include "sqlcompletion.h"

#include "meta.h"
#include "scriptsplitter.h"

#include <QSet>

#include <cstring>

#include <functional>

namespace quillet {

using db::MetaKind;
using db::ScriptToken;
using db::TokenKind;
using db::TMetaNode;

namespace {

// Keywords of Firebird 3 SQL and PSQL, with the built-in functions.
const char *const kKeywords =
    "ABS ACCENT ACOS ACTION ACTIVE ADD ADMIN AFTER ALL ALTER ALWAYS AND ANY AS ASC ASCENDING "
    "ASCII_CHAR ASCII_VAL ASIN AT ATAN ATAN2 AUTO AUTONOMOUS AVG BACKUP BEFORE BEGIN BETWEEN "
    "BIGINT BIN_AND BIN_NOT BIN_OR BIN_SHL BIN_SHR BIN_XOR BIT_LENGTH BLOB BLOCK BODY BOOLEAN "
    "BOTH BREAK BY CALLER CASCADE CASE CAST CEIL CEILING CHAR CHAR_LENGTH CHAR_TO_UUID "
    "CHARACTER CHARACTER_LENGTH CHECK CLOSE COALESCE COLLATE COLLATION COLUMN COMMENT COMMIT "
    "COMMITTED COMMON COMPUTED CONDITIONAL CONNECT CONSTRAINT CONTAINING CONTINUE COS COSH COT "
    "COUNT CREATE CROSS CSTRING CURRENT CURRENT_CONNECTION CURRENT_DATE CURRENT_ROLE "
    "CURRENT_TIME CURRENT_TIMESTAMP CURRENT_TRANSACTION CURRENT_USER CURSOR DATABASE DATA DATE "
    "DATEADD DATEDIFF DAY DDL DEC DECIMAL DECLARE DECODE DECRYPT DEFAULT DELETE DELETING "
    "DENSE_RANK DESC DESCENDING DESCRIPTOR DETERMINISTIC DIFFERENCE DISCONNECT DISTINCT DO "
    "DOMAIN DOUBLE DROP ELSE ENCRYPT END ENGINE ENTRY_POINT ESCAPE EXCEPTION EXECUTE EXISTS "
    "EXIT EXP EXTERNAL EXTRACT FALSE FETCH FILTER FIRST FIRST_VALUE FLOAT FLOOR FOR FOREIGN "
    "FREE_IT FROM FULL FUNCTION GDSCODE GEN_ID GEN_UUID GENERATED GENERATOR GLOBAL GRANT "
    "GRANTED GROUP HASH HAVING HOUR IDENTITY IF IIF IGNORE IN INACTIVE INCREMENT INDEX INNER "
    "INPUT_TYPE INSENSITIVE INSERT INSERTING INT INTEGER INTO IS ISOLATION JOIN KEY LAG "
    "LAST LAST_VALUE LASTNAME LEAD LEADING LEAVE LEFT LENGTH LEVEL LIKE LINGER LIST LN LOCK LOG "
    "LOG10 LONG LOWER LPAD MAPPING MATCHED MATCHING MAX MAXVALUE MERGE MIDDLENAME MILLISECOND MIN "
    "MINUTE MINVALUE MOD MODULE_NAME MONTH NAME NAMES NATIONAL NATURAL NCHAR NEXT NO NOT "
    "NTH_VALUE NULL NULLIF NULLS NUMERIC OCTET_LENGTH OF OFFSET ON ONLY OPEN OPTION OR ORDER "
    "OS_NAME OUTER OUTPUT_TYPE OVER OVERFLOW OVERLAY OVERRIDING PACKAGE PAD PAGE PAGE_SIZE PAGES "
    "PARAMETER PARTITION PASSWORD PI PLACING PLAN PLUGIN POSITION POST_EVENT POWER PRECISION "
    "PRESERVE PRIMARY PRIVILEGES PROCEDURE PROTECTED PUBLIC RAND RANK RDB$DB_KEY "
    "RDB$GET_CONTEXT RDB$SET_CONTEXT READ REAL RECORD_VERSION RECREATE RECURSIVE REFERENCES "
    "RELATIVE RELEASE REPLACE REQUESTS RESERVING RESTART RESTRICT RETAIN RETURN RETURNING "
    "RETURNING_VALUES RETURNS REVERSE REVOKE RIGHT ROLE ROLLBACK ROUND ROW ROW_COUNT ROW_NUMBER "
    "ROWS RPAD SAVEPOINT SCALAR_ARRAY SCHEMA SCROLL SECOND SEGMENT SELECT SENSITIVE SEQUENCE "
    "SERVERWIDE SESSION SET SHADOW SHARED SIGN SIMILAR SIN SINGULAR SINH SIZE SKIP SMALLINT "
    "SNAPSHOT SOME SORT SOURCE SPACE SQLCODE SQLSTATE SQRT STABILITY START STARTING STARTS "
    "STATEMENT STATISTICS STDDEV_POP STDDEV_SAMP SUB_TYPE SUBSTRING SUM SUSPEND TABLE TAN TANH "
    "TEMPORARY THEN TIME TIMEOUT TIMESTAMP TO TRAILING TRANSACTION TRIGGER TRIM TRUE TRUNC TYPE "
    "UNCOMMITTED UNDO UNION UNIQUE UNKNOWN UPDATE UPDATING UPPER USAGE USER USING UUID_TO_CHAR "
    "VALUE VALUES VAR_POP VAR_SAMP VARCHAR VARIABLE VARYING VIEW WAIT WEEK WEEKDAY WHEN WHERE "
    "WHILE WITH WORK WRITE YEAR YEARDAY";

// Words after a relation that end it rather than name an alias, beyond the
// reserved words.
bool endsRelation(const QString &upper)
{
    // Without this test, RETURNING in "DELETE FROM T RETURNING ID" would be read as the alias of
    // T, and "T." or a bare column could no longer be matched to the right relation. readRelation
    // applies it to the relation's own name as well as to the alias.
    static const QSet<QString> words{QStringLiteral("RETURNING"), QStringLiteral("MATCHING"),
                                     QStringLiteral("WINDOW"), QStringLiteral("LIMIT")};
    // The argument must already be in upper case, as Tok::upper is; a lower case word would miss
    // the set.
    return db::isReservedWord(upper) || words.contains(upper);
}

// A token with its text prepared: upper case for words, the plain name for
// identifiers (quoted ones unquoted).
struct Tok {
    TokenKind kind;
    qsizetype begin, end;
    QString upper; // words only
    QString name;  // words and quoted identifiers
    QChar symbol;  // symbols only
};

// Folding unquoted words to upper case follows SQL's rule for identifiers, so customer, Customer
// and "CUSTOMER" end up with the same name and can be compared with ==. Quoted names keep their
// case.
Tok prepare(const QString &text, const ScriptToken &t)
{
    Tok k{t.kind, t.begin, t.end, {}, {}, {}};
    const QStringView s = QStringView(text).sliced(t.begin, t.end - t.begin);
    if (t.kind == TokenKind::Word) {
        k.upper = s.toString().toUpper();
        k.name = k.upper;
    } else if (t.kind == TokenKind::QuotedIdentifier) {
        QStringView inner = s.sliced(1);
        // The last quote is removed only from a terminated token. While the user is still typing
        // "ab there is no closing quote, and a trailing quote in an unterminated token belongs to
        // a doubled pair.
        if (!t.unterminated && inner.endsWith(u'"'))
            inner.chop(1);
        // A doubled quote inside the identifier stands for one: "My ""T""" gives the name My "T".
        k.name = inner.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    } else if (t.kind == TokenKind::Symbol) {
        k.symbol = s.front();
    }
    return k;
}

// Numbers reach this code as Word tokens that start with a digit, hence the digit test. Keywords
// pass as names, so a caller that must not take SELECT for a name has to check that itself, as
// readRelation does with endsRelation.
bool isName(const Tok &t)
{
    return (t.kind == TokenKind::Word && !t.upper.front().isDigit()) || t.kind == TokenKind::QuotedIdentifier;
}

// The word must be given in upper case, because it is compared with the folded text. A quoted
// "FROM" is not a Word token and so does not match.
bool isWord(const Tok &t, const char *word)
{
    return t.kind == TokenKind::Word && t.upper == QLatin1String(word);
}

bool isSymbol(const Tok &t, char16_t c)
{
    return t.kind == TokenKind::Symbol && t.symbol == c;
}

// The range of the text the caret's statement takes: from the end of the
// statement before to the end of its own (the whole rest of a script the
// splitter stopped in).
std::pair<qsizetype, qsizetype> statementRange(const QList<db::ScriptStatement> &all, const QString &text,
                                               qsizetype caret)
{
    // A negative index means the caret belongs to no statement; the range is then the text after
    // the last one, or the whole text when there are none.
    const int i = db::StatementSplitter::indexAt(all, text, caret);
    if (i < 0)
        return {all.isEmpty() ? 0 : all.last().end, text.size()};
    const db::ScriptStatement &st = all[i];
    // On a line such as "COMMIT; sel" with the caret behind the terminator, indexAt can still
    // return the finished statement. Starting the range at its end makes the new text a statement
    // of its own, so COMMIT does not count as the words before it.
    if (st.terminated && caret >= st.end) // after its terminator, on its line
        return {st.end, i + 1 < all.size() ? all[i + 1].begin : text.size()};
    // Starting at the end of the previous statement rather than at st.begin keeps the gap in
    // front, with its comments, inside the range, so a caret there is still covered by the tokens.
    return {i > 0 ? all[i - 1].end : 0, st.end};
}

std::pair<qsizetype, qsizetype> rangeOf(const QString &text, qsizetype caret, StatementLocator *locator)
{
    // With a locator the split is reused between calls; without one the whole text is split on
    // every call, which gives the same kind of range at a higher cost.
    if (locator)
        return locator->rangeAt(text, caret);
    const db::StatementSplitter splitter(text);
    return statementRange(splitter.statements(), text, caret);
}

// A relation the statement names, with its alias; derived tables and CTE
// references carry their own columns.
struct ScopeEntry {
    // For a derived table name stays empty and columns is filled while reading. For a named
    // relation or a CTE reference columns stays empty, and Statement::columnsOf looks them up when
    // they are needed.
    QString name, alias;
    bool derived = false;
    std::vector<SqlColumnInfo> columns;
};

// Reads a statement's tokens: the relations it names, its CTEs, and the
// variables of a PSQL routine.
class Statement {
public:
    Statement(const SqlNameIndex &index, std::vector<Tok> tokens) : idx(index), t(std::move(tokens)) {}

    // Held by reference, so the index must outlive the Statement.
    const SqlNameIndex &idx;
    std::vector<Tok> t;
    // Keyed by the prepared name. Filled by readCtes, and read through columnsOfName while later
    // CTEs and derived tables are being resolved.
    QHash<QString, std::vector<SqlColumnInfo>> ctes;

    int size() const { return int(t.size()); }

    // Index of the ')' closing the '(' at i (the end for none).
    int closing(int i, int end) const
    {
        // An unclosed parenthesis is normal while typing and gives end. Callers that go on at
        // closing() + 1 can therefore land one past end and must test their index, or clamp it as
        // readRelation does, before using it.
        int depth = 0;
        for (int k = i; k < end; ++k) {
            if (isSymbol(t[size_t(k)], u'('))
                ++depth;
            else if (isSymbol(t[size_t(k)], u')') && --depth == 0)
                return k;
        }
        return end;
    }

    // The names of a parenthesised list: the first name of each item.
    QStringList listNames(int open, int end) const
    {
        // In "(A INTEGER, B NUMERIC(10, 2), C)" the result is A, B, C: the comma inside NUMERIC is
        // at depth 1 and starts no item, and the type words come after itemStart was cleared.
        QStringList names;
        const int close = closing(open, end);
        bool itemStart = true;
        int depth = 0;
        for (int k = open + 1; k < close; ++k) {
            const Tok &x = t[size_t(k)];
            if (isSymbol(x, u'('))
                ++depth;
            else if (isSymbol(x, u')'))
                --depth;
            else if (depth == 0 && isSymbol(x, u','))
                itemStart = true;
            else if (itemStart && isName(x)) {
                names << x.name;
                itemStart = false;
            } else {
                // An item that begins with something other than a name, such as a number, is given
                // up here, so a later word in it is not mistaken for its name.
                itemStart = false;
            }
        }
        return names;
    }

    std::vector<SqlColumnInfo> columnsOfName(const QString &name) const
    {
        // CTEs are searched before the index, so a CTE hides a table or view of the same name, as
        // it does in SQL. An unknown name gives an empty list rather than an error.
        if (auto it = ctes.constFind(name); it != ctes.constEnd())
            return *it;
        if (const SqlRelationInfo *r = idx.relation(name))
            return r->columns;
        return {};
    }

    std::vector<SqlColumnInfo> columnsOf(const ScopeEntry &e) const
    {
        return e.derived ? e.columns : columnsOfName(e.name);
    }

    // WITH [RECURSIVE] name [(columns)] AS (select), ...
    void readCtes(int from, int to)
    {
        int i = from;
        // Only a segment whose first token is WITH is read. Returning early on a malformed part
        // keeps the CTEs collected up to there.
        if (i >= to || !isWord(t[size_t(i)], "WITH"))
            return;
        ++i;
        if (i < to && isWord(t[size_t(i)], "RECURSIVE"))
            ++i;
        while (i < to && isName(t[size_t(i)])) {
            const QString name = t[size_t(i)].name;
            ++i;
            QStringList explicitColumns;
            if (i < to && isSymbol(t[size_t(i)], u'(')) {
                explicitColumns = listNames(i, to);
                i = closing(i, to) + 1;
            }
            if (i >= to || !isWord(t[size_t(i)], "AS"))
                return;
            ++i;
            if (i >= to || !isSymbol(t[size_t(i)], u'('))
                return;
            const int close = closing(i, to);
            // Inserting in reading order lets a CTE build on earlier ones: in "WITH A AS (SELECT
            // ID FROM T), B AS (SELECT * FROM A)" B gets ID because A is already stored. An
            // explicit column list wins over the names of the select. An unclosed body is read up
            // to the end of the segment, which helps while it is being typed.
            ctes.insert(name, explicitColumns.isEmpty() ? selectListColumns(i + 1, close)
                                                        : namedColumns(explicitColumns));
            i = close + 1;
            if (i < to && isSymbol(t[size_t(i)], u','))
                ++i;
            else
                return;
        }
    }

    static std::vector<SqlColumnInfo> namedColumns(const QStringList &names)
    {
        // Only the names are known here; type, default and the NOT NULL flag stay unset.
        std::vector<SqlColumnInfo> out;
        for (const QString &n : names)
            out.push_back(SqlColumnInfo{n, {}, {}, false, {}});
        return out;
    }

    // The relations named after FROM, JOIN, UPDATE, INTO, USING (and TABLE,
    // for the columns of a table's DDL), at any depth of [from, to).
    std::vector<ScopeEntry> relations(int from, int to) const
    {
        // Parentheses are not tracked, so relations of subqueries join those of the outer query in
        // one list. For "FROM (SELECT ID FROM T) X" the result holds X and then T, because the
        // scan goes on through the tokens the derived table covered.
        std::vector<ScopeEntry> out;
        for (int i = from; i < to; ++i) {
            const Tok &x = t[size_t(i)];
            if (x.kind != TokenKind::Word)
                continue;
            const bool fromList = x.upper == QLatin1String("FROM");
            if (!fromList && x.upper != QLatin1String("JOIN") && x.upper != QLatin1String("UPDATE")
                && x.upper != QLatin1String("INTO") && x.upper != QLatin1String("USING")
                && x.upper != QLatin1String("TABLE"))
                continue;
            int j = i + 1;
            while (j < to) {
                ScopeEntry e;
                const int next = readRelation(j, to, e);
                // An unchanged position is the signal for "no relation here", which happens for
                // "FROM" with nothing after it or with a reserved word next.
                if (next == j)
                    break;
                out.push_back(std::move(e));
                j = next;
                // A comma continues the list after FROM only. After INTO, UPDATE and the others a
                // comma belongs to something else, and reading on would invent relations.
                if (!fromList || j >= to || !isSymbol(t[size_t(j)], u','))
                    break;
                ++j;
            }
        }
        return out;
    }

    // One relation of a FROM list at i: a name (a procedure with its
    // arguments) or a derived table, then its alias. Returns where it ends
    // (i when there is none).
    int readRelation(int i, int to, ScopeEntry &e) const
    {
        const Tok &x = t[size_t(i)];
        int j = i;
        if (isSymbol(x, u'(')) {
            const int close = closing(i, to);
            // The parenthesis counts as a derived table only if it is closed and starts with
            // SELECT or WITH. Otherwise i is returned and the caller stops; relations inside the
            // parenthesis are still found by its outer scan.
            if (close >= to || !firstWordIs(i + 1, close, "SELECT", "WITH"))
                return i;
            e.derived = true;
            e.columns = selectListColumns(i + 1, close);
            j = close + 1;
        } else if (isName(x) && !(x.kind == TokenKind::Word && endsRelation(x.upper))) {
            e.name = x.name;
            j = i + 1;
            // The skipped parenthesis is either a procedure's arguments or the column list of
            // "INSERT INTO T (A, B)". Without the skip the alias test below would look at the
            // wrong token.
            if (j < to && isSymbol(t[size_t(j)], u'('))
                j = closing(j, to) + 1;
        } else {
            return i;
        }
        if (j < to && isWord(t[size_t(j)], "AS"))
            ++j;
        if (j < to && isName(t[size_t(j)])
            && !(t[size_t(j)].kind == TokenKind::Word && endsRelation(t[size_t(j)].upper))) {
            e.alias = t[size_t(j)].name;
            ++j;
            // A derived table's own column names.
            if (e.derived && j < to && isSymbol(t[size_t(j)], u'(')) {
                // In "(SELECT ID, NAME FROM T) X (A, B)" the columns are visible outside as A and
                // B, so these names replace the ones read from the select.
                e.columns = namedColumns(listNames(j, to));
                j = closing(j, to) + 1;
            }
        }
        // closing() + 1 passes the end when a parenthesis is still open; clamping keeps the
        // returned index usable as a bound.
        return qMin(j, to);
    }

    bool firstWordIs(int from, int to, const char *a, const char *b) const
    {
        return from < to && (isWord(t[size_t(from)], a) || isWord(t[size_t(from)], b));
    }

    // The columns a SELECT in [from, to) returns, where they are plain: a
    // column, an aliased expression, or a star over its own relations.
    std::vector<SqlColumnInfo> selectListColumns(int from, int to) const
    {
        // The search takes the first SELECT of the range, so for a UNION the first branch names
        // the columns, as SQL does.
        int i = from;
        while (i < to && !isWord(t[size_t(i)], "SELECT"))
            ++i;
        if (i >= to)
            return {};
        ++i;
        // The list ends at the FROM of this level.
        int end = i, depth = 0;
        // The depth test keeps the FROM of "EXTRACT(YEAR FROM D)" or of a scalar subquery from
        // ending the list early.
        for (; end < to; ++end) {
            const Tok &x = t[size_t(end)];
            if (isSymbol(x, u'('))
                ++depth;
            else if (isSymbol(x, u')'))
                --depth;
            else if (depth == 0 && isWord(x, "FROM"))
                break;
        }
        const std::vector<ScopeEntry> inner = relations(end, to);
        // Finds the column in the first relation that has it, so type and default carry over into
        // the CTE or derived table. A name that no relation knows is kept without a type, which
        // still lets it be completed.
        const auto innerColumn = [&](const QString &name) {
            for (const ScopeEntry &e : inner)
                for (const SqlColumnInfo &c : columnsOf(e))
                    if (c.name == name)
                        return c;
            return SqlColumnInfo{name, {}, {}, false, {}};
        };
        // Leading DISTINCT, ALL, FIRST n, SKIP n.
        while (i < end) {
            const Tok &x = t[size_t(i)];
            if (isWord(x, "DISTINCT") || isWord(x, "ALL"))
                ++i;
            else if ((isWord(x, "FIRST") || isWord(x, "SKIP")) && i + 1 < end)
                i = isSymbol(t[size_t(i + 1)], u'(') ? closing(i + 1, end) + 1 : i + 2;
            else
                break;
        }
        std::vector<SqlColumnInfo> out;
        int itemStart = i;
        depth = 0;
        // k runs up to and including end so that the last item, which has no comma behind it, is
        // closed by the same code as the others. An item is the token range [a, b).
        for (int k = i; k <= end; ++k) {
            if (k < end) {
                const Tok &x = t[size_t(k)];
                if (isSymbol(x, u'('))
                    ++depth;
                else if (isSymbol(x, u')'))
                    --depth;
                if (depth != 0 || !isSymbol(x, u','))
                    continue;
            }
            const int a = itemStart, b = k, n = b - a;
            itemStart = k + 1;
            if (n <= 0)
                continue;
            const Tok &last = t[size_t(b - 1)];
            if (isSymbol(last, u'*')) {
                // A bare star takes the columns of all inner relations; "C.*" is three tokens and
                // takes those whose alias or name is C.
                for (const ScopeEntry &e : inner)
                    if (n == 1 || (n == 3 && (t[size_t(a)].name == e.alias || t[size_t(a)].name == e.name)))
                        for (const SqlColumnInfo &c : columnsOf(e))
                            out.push_back(c);
            } else if (isName(last) && (n == 1 || (n == 3 && isSymbol(t[size_t(a + 1)], u'.')))) {
                // "ID" or "C.ID": a plain column keeps the details known for its source.
                out.push_back(innerColumn(last.name));
            } else if (isName(last) && n >= 2 && !isSymbol(t[size_t(b - 2)], u'.')
                       && (last.kind == TokenKind::QuotedIdentifier || isWord(t[size_t(b - 2)], "AS")
                           || !db::isReservedWord(last.upper))) {
                out.push_back(SqlColumnInfo{last.name, {}, {}, false, {}});
            }
        }
        return out;
    }

    // The head of a PSQL statement: CREATE [OR ALTER] | ALTER | RECREATE
    // PROCEDURE | FUNCTION | TRIGGER name, or EXECUTE BLOCK. Returns the
    // kind word's index, -1 for other statements.
    int psqlKind() const
    {
        // "CREATE OR ALTER PROCEDURE P" gives 3 and "ALTER TRIGGER T" gives 1. The test looks at
        // the statement's first tokens, not at the caret's segment, since the head lies before the
        // first semicolon of the body. For EXECUTE BLOCK the index is that of BLOCK, so callers
        // can count from it in the same way, except that no name follows.
        if (size() < 2)
            return -1;
        if (isWord(t[0], "EXECUTE"))
            return isWord(t[1], "BLOCK") ? 1 : -1;
        int k = 1;
        if (isWord(t[0], "CREATE")) {
            if (size() > 3 && isWord(t[1], "OR") && isWord(t[2], "ALTER"))
                k = 3;
        } else if (!isWord(t[0], "ALTER") && !isWord(t[0], "RECREATE")) {
            return -1;
        }
        if (k < size() && (isWord(t[size_t(k)], "PROCEDURE") || isWord(t[size_t(k)], "FUNCTION")
                           || isWord(t[size_t(k)], "TRIGGER")))
            return k;
        return -1;
    }

    // Where the routine's body starts (its AS outside parentheses), -1 for none.
    int bodyStart(int kind) const
    {
        // The depth count skips an AS inside parentheses, for instance in a CAST within the
        // header, which would otherwise be taken as the start of the body.
        int depth = 0;
        for (int k = kind + 1; k < size(); ++k) {
            if (isSymbol(t[size_t(k)], u'('))
                ++depth;
            else if (isSymbol(t[size_t(k)], u')'))
                --depth;
            else if (depth == 0 && isWord(t[size_t(k)], "AS"))
                return k;
        }
        return -1;
    }

    // Parameters and variables of the routine whose body holds token `at`.
    QStringList variables(int at) const
    {
        const int kind = psqlKind();
        if (kind < 0)
            return {};
        const int body = bodyStart(kind);
        // In the header there are no variables to offer. completeAt also relies on this: a
        // non-empty result tells it that the caret is in a routine's body.
        if (body < 0 || at <= body)
            return {};
        QStringList names;
        const bool trigger = isWord(t[size_t(kind)], "TRIGGER");
        if (trigger)
            names << QStringLiteral("NEW") << QStringLiteral("OLD");
        // Parameter lists sit directly after BLOCK (kind + 1), after the routine's name (kind + 2)
        // or after RETURNS. Other parentheses are type sizes: in "RETURNS NUMERIC(10, 2)" the one
        // after NUMERIC matches none of these positions and is left alone. Jumping to the closing
        // one keeps nested parentheses from being tested.
        for (int k = kind + 1; k < body; ++k)
            if (isSymbol(t[size_t(k)], u'(') && (k == kind + 1 || k == kind + 2 || isWord(t[size_t(k - 1)], "RETURNS"))) {
                names << listNames(k, body);
                k = closing(k, body);
            }
        // Only declarations that begin before the caret count. DECLARE may be followed by VARIABLE
        // or by the name at once; PROCEDURE and FUNCTION after it introduce a subroutine, which is
        // not a variable.
        for (int k = body + 1; k + 1 < at; ++k) {
            if (!isWord(t[size_t(k)], "DECLARE"))
                continue;
            int n = k + 1;
            if (isWord(t[size_t(n)], "VARIABLE"))
                ++n;
            if (n < size() && isName(t[size_t(n)]) && !isWord(t[size_t(n)], "PROCEDURE")
                && !isWord(t[size_t(n)], "FUNCTION"))
                names << t[size_t(n)].name;
        }
        return names;
    }

    // The table of a trigger (FOR table, or ON table in the newer form).
    QString triggerTable() const
    {
        const int kind = psqlKind();
        if (kind < 0 || !isWord(t[size_t(kind)], "TRIGGER"))
            return {};
        const int body = bodyStart(kind);
        // Starting at kind + 2 steps over the trigger's name. "CREATE TRIGGER T FOR ORDERS" and
        // "CREATE TRIGGER T BEFORE INSERT ON ORDERS" both give ORDERS. The search stops at the
        // body, where FOR begins loops; without a body yet it runs to the end.
        for (int k = kind + 2; k + 1 < (body < 0 ? size() : body); ++k)
            if ((isWord(t[size_t(k)], "FOR") || isWord(t[size_t(k)], "ON")) && isName(t[size_t(k + 1)]))
                return t[size_t(k + 1)].name;
        return {};
    }
};

// The statement around the caret, read into tokens, with the segment (the
// PSQL sub-statement between semicolons) that holds it.
struct CaretContext {
    // Created by read; the other members are indexes into its tokens or were derived from them, so
    // read must run before they are used.
    std::unique_ptr<Statement> st;
    int at = 0; // index of the first token at or after the caret word
    int segmentBegin = 0, segmentEnd = 0;
    std::vector<ScopeEntry> scope;
    // True when the segment contains a SELECT, UPDATE, DELETE, MERGE or INSERT; completeAt offers
    // columns of the scope on that condition.
    bool dml = false;

    void read(const SqlNameIndex &idx, const QString &text, qsizetype wordBegin, const QList<ScriptToken> &raw)
    {
        std::vector<Tok> tokens;
        tokens.reserve(size_t(raw.size()));
        // Dropping comments makes neighbours in the list neighbours in the grammar, so the checks
        // on at - 1 and at - 2 work across a comment.
        for (const ScriptToken &r : raw)
            if (r.kind != TokenKind::Comment)
                tokens.push_back(prepare(text, r));
        st = std::make_unique<Statement>(idx, std::move(tokens));
        const auto &t = st->t;
        at = 0;
        // For "SELECT ID FROM CU" with the caret at the end, the word begins at 15 and at becomes
        // 3, the token CU. With nothing typed yet at is the next token, or size() at the end of
        // the range, so it must be checked before it is used as an index.
        while (at < st->size() && t[size_t(at)].end <= wordBegin)
            ++at;
        segmentBegin = at;
        while (segmentBegin > 0 && !isSymbol(t[size_t(segmentBegin - 1)], u';'))
            --segmentBegin;
        segmentEnd = at;
        while (segmentEnd < st->size() && !isSymbol(t[size_t(segmentEnd)], u';'))
            ++segmentEnd;
        const int end = segmentEnd;
        // The CTEs have to be known first: relations() resolves the columns of derived tables at
        // once, and those may select from a CTE.
        st->readCtes(segmentBegin, end);
        scope = st->relations(segmentBegin, end);
        static const char *const dmlWords[] = {"SELECT", "UPDATE", "DELETE", "MERGE", "INSERT"};
        for (int k = segmentBegin; k < end && !dml; ++k)
            for (const char *w : dmlWords)
                dml |= isWord(t[size_t(k)], w);
    }

    // The relation a qualifier stands for: an alias, a relation of the
    // statement, NEW/OLD in a trigger, or any relation by name.
    std::vector<SqlColumnInfo> qualifiedColumns(const QString &qualifier, QString *relation = nullptr) const
    {
        // The scope comes first so that an alias wins over a table of the same name. A relation
        // that has an alias is not matched by its own name here, but the lookup by name further
        // down still finds its columns.
        for (const ScopeEntry &e : scope)
            if (e.alias == qualifier || (e.alias.isEmpty() && e.name == qualifier)) {
                if (relation)
                    *relation = e.derived ? QString() : e.name;
                return st->columnsOf(e);
            }
        QString name = qualifier;
        // NEW and OLD stand for the row of the trigger's table. If no table can be read from the
        // header, the word is looked up as an ordinary name.
        if (qualifier == QLatin1String("NEW") || qualifier == QLatin1String("OLD"))
            if (const QString table = st->triggerTable(); !table.isEmpty())
                name = table;
        if (relation)
            *relation = st->ctes.contains(name) ? QString() : name;
        return st->columnsOfName(name);
    }
};

// What kind of object the word before the caret asks for.
QList<SqlNameKind> expectedKinds(const Statement &st, int at, int segmentBegin)
{
    // An empty result means that the preceding word gives no hint; completeAt then falls back to
    // columns. The check also guarantees that at - 1 lies within the segment.
    if (at <= segmentBegin)
        return {};
    const Tok &prev = st.t[size_t(at - 1)];
    if (prev.kind != TokenKind::Word)
        return {};
    const QString &w = prev.upper;
    const bool grant = isWord(st.t[size_t(segmentBegin)], "GRANT") || isWord(st.t[size_t(segmentBegin)], "REVOKE");
    // This must come before the general FROM case: in "REVOKE SELECT ON T FROM" the word wanted is
    // a grantee, not a table.
    if (grant && (w == QLatin1String("TO") || w == QLatin1String("FROM")))
        return {SqlNameKind::User, SqlNameKind::Role};
    // ON asks for an object in GRANT and REVOKE only; in a join it starts a condition, where
    // columns are wanted.
    if (w == QLatin1String("FROM") || w == QLatin1String("JOIN") || w == QLatin1String("UPDATE")
        || w == QLatin1String("INTO") || w == QLatin1String("TABLE") || (grant && w == QLatin1String("ON")))
        return {SqlNameKind::Table, SqlNameKind::View, SqlNameKind::Procedure};
    if (w == QLatin1String("VIEW"))
        return {SqlNameKind::View};
    if (w == QLatin1String("PROCEDURE"))
        return {SqlNameKind::Procedure};
    if (w == QLatin1String("FUNCTION"))
        return {SqlNameKind::Function};
    if (w == QLatin1String("PACKAGE"))
        return {SqlNameKind::Package};
    // "NEXT VALUE FOR" asks for a generator, whereas a FOR without VALUE before it says nothing.
    const bool valueFor = w == QLatin1String("FOR") && at - 2 >= segmentBegin && isWord(st.t[size_t(at - 2)], "VALUE");
    if (w == QLatin1String("GENERATOR") || w == QLatin1String("SEQUENCE") || valueFor)
        return {SqlNameKind::Generator};
    if (w == QLatin1String("EXCEPTION"))
        return {SqlNameKind::Exception};
    if (w == QLatin1String("DOMAIN"))
        return {SqlNameKind::Domain};
    if (w == QLatin1String("ROLE"))
        return {SqlNameKind::Role};
    return {};
}

// The procedure whose argument list holds the caret: EXECUTE PROCEDURE
// name( or FROM name( of a selectable one.
const SqlRelationInfo *calledProcedure(const SqlNameIndex &idx, const Statement &st, int at, int segmentBegin)
{
    // Walking back, each ')' opens a nested pair to be skipped, and the first '(' with depth 0 is
    // the one around the caret. For "EXECUTE PROCEDURE P(F(1), " the pair of F raises depth to 1
    // and brings it back to 0, then the next '(' leads to P.
    int depth = 0;
    for (int k = at - 1; k > segmentBegin; --k) {
        const Tok &x = st.t[size_t(k)];
        if (isSymbol(x, u')')) {
            ++depth;
        } else if (isSymbol(x, u'(')) {
            if (depth-- > 0)
                continue;
            if (!isName(st.t[size_t(k - 1)]) || k < 2)
                return nullptr;
            const SqlRelationInfo *p = idx.relation(st.t[size_t(k - 1)].name);
            if (!p || p->kind != SqlNameKind::Procedure)
                return nullptr;
            const Tok &before = st.t[size_t(k - 2)];
            if (isWord(before, "PROCEDURE"))
                return p;
            // Outside EXECUTE PROCEDURE the name must stand where a relation can, and the
            // procedure must be selectable; otherwise the parenthesis is something else and no
            // parameters are offered.
            if ((isWord(before, "FROM") || isWord(before, "JOIN") || isSymbol(before, u',')) && p->selectable())
                return p;
            return nullptr;
        }
    }
    return nullptr;
}

// Builds the list: candidates in the order added, each once.
class ItemList {
public:
    ItemList(const QString &prefix)
    {
        // An opening quote in the prefix asks for exact case: "Cu matches Customer but not
        // CUSTOMER, while cu without the quote matches both. The quote itself is not part of the
        // text compared.
        m_quoted = prefix.startsWith(u'"');
        m_match = m_quoted ? prefix.mid(1) : prefix;
        m_upper = m_match.toUpper();
    }

    // For searching the index, whose keys are upper case. It ignores case even for a quoted
    // prefix, so add() still filters the hits through matches().
    const QString &upperPrefix() const { return m_upper; }

    bool matches(const QString &name) const
    {
        return m_quoted ? name.startsWith(m_match) : name.startsWith(m_match, Qt::CaseInsensitive);
    }

    void add(const QString &name, SqlNameKind kind)
    {
        if (!matches(name))
            return;
        // Names are written the way the script needs them, so duplicates are detected on the
        // inserted text and not on the kind. The first one added wins: a column NAME added early
        // keeps the keyword NAME out of the list. The order of the add calls in completeAt is
        // therefore the ranking.
        const QString text = kind == SqlNameKind::Keyword ? name : db::quoteIdentifier(name);
        if (m_seen.contains(text))
            return;
        m_seen.insert(text);
        items.append(SqlCompletionItem{text, kind});
    }

    QList<SqlCompletionItem> items;

private:
    bool m_quoted = false;
    QString m_match, m_upper;
    QSet<QString> m_seen;
};

// The word the caret is in or at the end of: [begin, caret). False when the
// caret is inside a comment, a string or a number.
bool caretWord(const QString &text, const QList<ScriptToken> &tokens, qsizetype caret, qsizetype &begin)
{
    // With no word at the caret, begin stays at the caret and the prefix is empty, which is still
    // a valid place to complete.
    begin = caret;
    for (const ScriptToken &t : tokens) {
        if (t.begin >= caret)
            break;
        const bool lineComment = t.kind == TokenKind::Comment && text[t.begin] == u'-';
        // A token ending exactly at the caret still contains it if it is open: an unterminated
        // string, or a line comment without its newline. A line comment that includes the newline
        // has ended, and the caret is on the next line.
        const bool open = t.unterminated || (lineComment && !text.sliced(t.begin, t.end - t.begin).endsWith(u'\n'));
        const bool wordLike = t.kind == TokenKind::Word || (t.kind == TokenKind::QuotedIdentifier && t.unterminated);
        // In "SELECT NA" the word NA ends at the caret and is the one being typed. After a closed
        // string or a closed quoted identifier, the caret is outside, so the token is skipped.
        if (t.end < caret || (t.end == caret && !open && !wordLike))
            continue;
        // The caret is inside this token, or at the end of an open one.
        if (t.kind == TokenKind::Comment || t.kind == TokenKind::String)
            return false;
        if (t.kind == TokenKind::Word && text[t.begin].isDigit())
            return false;
        if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedIdentifier)
            begin = t.begin;
    }
    return true;
}

} // namespace

StatementLocator::StatementLocator() = default;
StatementLocator::~StatementLocator() = default;

std::pair<qsizetype, qsizetype> StatementLocator::rangeAt(const QString &text, qsizetype offset)
{
    // The cache must match the text before the offset is looked up, otherwise the range could
    // refer to old positions.
    update(text);
    return statementRange(m_statements, text, offset);
}

void StatementLocator::update(const QString &text)
{
    // The edit is found by comparing the old and new text from both ends; what lies between the
    // equal prefix and the equal suffix is the change. Statements before it are kept, those around
    // it are split again, and those after it are moved by the difference in length where that is
    // possible.
    const qsizetype oldSize = m_text.size(), newSize = text.size();
    const qsizetype common = qMin(oldSize, newSize);
    const QChar *a = m_text.constData(), *b = text.constData();
    // Compared in blocks first: this runs on every keystroke over the whole text.
    constexpr qsizetype block = 256;
    qsizetype d = 0;
    while (d + block <= common && std::memcmp(a + d, b + d, block * sizeof(QChar)) == 0)
        d += block;
    while (d < common && a[d] == b[d])
        ++d;
    // m_valid keeps the very first call from returning here when the text is empty.
    if (m_valid && d == oldSize && d == newSize)
        return;
    qsizetype suffix = 0;
    // The suffix may use only what the prefix left over. From "aa" to "aaa" the prefix takes both
    // old characters; without the limit the suffix would count them again and the change would get
    // a negative length.
    while (suffix + block <= common - d
           && std::memcmp(a + oldSize - suffix - block, b + newSize - suffix - block, block * sizeof(QChar)) == 0)
        suffix += block;
    while (suffix < common - d && a[oldSize - 1 - suffix] == b[newSize - 1 - suffix])
        ++suffix;
    const qsizetype delta = newSize - oldSize;
    const qsizetype oldChangeEnd = oldSize - suffix, newChangeEnd = newSize - suffix;

    // Statements ended before the change stay as they are.
    int keep = 0;
    // The comparison is strict because a statement that ends right at the change has the edited
    // text touching its terminator and has to be read again.
    while (keep < m_statements.size() && m_statements[keep].terminated && m_statements[keep].end < d)
        ++keep;
    // The terminator in force after the first count statements, found by replaying their SET TERM
    // commands from the default ";". A split that starts in the middle of a script needs it, or it
    // would cut procedure bodies at their inner semicolons.
    const auto terminatorAfter = [](const QList<db::ScriptStatement> &list, int count) {
        QString terminator = QStringLiteral(";");
        for (int i = 0; i < count; ++i)
            if (list[i].command == db::ClientCommand::SetTerm)
                terminator = list[i].argument;
        return terminator;
    };
    QList<db::ScriptStatement> result = m_statements.mid(0, keep);
    const db::StatementSplitter part(text, keep > 0 ? result.last().end : 0, terminatorAfter(result, keep),
                                     newChangeEnd);
    result += part.statements();
    // Past the change, the old statements hold again from where an old one
    // ends at the same place with the same terminator.
    const bool stopped = !part.hasError() && !result.isEmpty() && result.last().terminated
        && result.last().end > newChangeEnd && result.last().end < newSize;
    if (stopped) {
        const qsizetype end = result.last().end;
        int match = -1;
        // Inserting 3 characters into a first statement that ended at 20 makes it end at 23; 20 +
        // 3 matches, so the statements behind it can be reused. The old end must lie at or after
        // the change, and the terminators must agree, because a changed SET TERM gives the same
        // text other boundaries.
        for (int j = keep; j < m_statements.size() && m_statements[j].end + delta <= end; ++j)
            if (m_statements[j].end + delta == end && m_statements[j].terminated && m_statements[j].end >= oldChangeEnd
                && terminatorAfter(m_statements, j + 1) == part.terminator())
                match = j;
        if (match >= 0) {
            for (int j = match + 1; j < m_statements.size(); ++j) {
                // The text of these statements is unchanged, so moving their positions by delta is
                // enough; for a deletion delta is negative.
                db::ScriptStatement st = m_statements[j];
                st.begin += delta;
                st.end += delta;
                result.append(st);
            }
        } else {
            // No old boundary fits, so the rest is split from here with the terminator now in
            // force.
            result += db::StatementSplitter(text, end, part.terminator(), -1).statements();
        }
    }
    m_text = text;
    // Replaced last, since the matching above still reads the old statements.
    m_statements = std::move(result);
    m_valid = true;
}

const SqlNameIndex &SqlNameIndex::keywordsOnly()
{
    // Built once, on first use, and shared afterwards. The sort by key is what isKeyword's binary
    // search depends on; the words are upper case already, so key and name are the same.
    static const SqlNameIndex index = [] {
        SqlNameIndex i;
        for (const QString &w : QString::fromLatin1(kKeywords).split(u' ', Qt::SkipEmptyParts))
            i.m_names.push_back(Name{w, w, SqlNameKind::Keyword});
        std::sort(i.m_names.begin(), i.m_names.end(), [](const Name &a, const Name &b) { return a.key < b.key; });
        return i;
    }();
    return index;
}

bool SqlNameIndex::isKeyword(const QString &upperWord)
{
    // The word has to be upper case already; "select" is not found.
    const auto &names = keywordsOnly().m_names;
    const auto it = std::lower_bound(names.begin(), names.end(), upperWord,
                                     [](const Name &n, const QString &w) { return n.key < w; });
    return it != names.end() && it->key == upperWord;
}

std::shared_ptr<const SqlNameIndex> SqlNameIndex::build(const db::TMetaDatabase &meta)
{
    // Starts as a copy of the keyword index, so one index serves both objects and keywords. It is
    // handed out as const, which lets callers keep pointers into it for as long as they hold it.
    auto index = std::make_shared<SqlNameIndex>(keywordsOnly());
    SqlNameIndex &i = *index;
    const auto addName = [&i](const QString &name, SqlNameKind kind) {
        i.m_names.push_back(Name{name.toUpper(), name, kind});
        // A name used by several kinds keeps the kind inserted last here, while m_names holds an
        // entry for each. Keywords are not entered, so kindOf gives None for a word that is merely
        // a keyword.
        i.m_kinds.insert(name, kind);
    };
    const auto columnOf = [](const TMetaNode &n) {
        SqlColumnInfo c{n.Name(), {}, {}, false, {}};
        if (const auto *f = dynamic_cast<const db::TMetaTableField *>(&n)) {
            c.type = f->TypeText();
            c.baseType = f->BaseTypeText();
            c.notNull = f->IsNotNull();
            c.defaultText = f->DefaultText();
        } else {
            // A procedure's output: its DDL is "NAME TYPE".
            c.type = n.AsDDL().section(u' ', 1);
        }
        return c;
    };
    const auto addRelation = [&](const TMetaNode &node, SqlNameKind kind, MetaKind columns) {
        SqlRelationInfo r{node.Name(), kind, {}, {}};
        if (const db::TMetaGroup *g = node.GroupOf(columns))
            for (const auto &c : g->nodes)
                r.columns.push_back(columnOf(*c));
        if (kind == SqlNameKind::Procedure)
            if (const db::TMetaGroup *g = node.GroupOf(MetaKind::ProcInField))
                for (const auto &c : g->nodes)
                    r.inputs << c->Name();
        // The position is stored, not a pointer, because m_relations moves its elements as it
        // grows. It has to be taken before the push_back, and r.name read before r is moved away.
        i.m_relationIndex.insert(r.name, int(i.m_relations.size()));
        i.m_relations.push_back(std::move(r));
        addName(node.Name(), kind);
    };
    // Users appear only as grantees, anywhere under the objects.
    QSet<QString> users;
    // A std::function, since the lambda calls itself. The set removes the repeats of a user who
    // has rights on several objects.
    const std::function<void(const TMetaNode &)> findUsers = [&](const TMetaNode &n) {
        for (int g = 0; g < n.GroupCount(); ++g) {
            const db::TMetaGroup &group = n.Group(g);
            for (const auto &child : group.nodes) {
                if (group.kind == MetaKind::UserGrantee)
                    users.insert(child->Name());
                else
                    findUsers(*child);
            }
        }
    };
    for (int g = 0; g < meta.GroupCount(); ++g) {
        const db::TMetaGroup &group = meta.Group(g);
        for (const auto &node : group.nodes) {
            switch (group.kind) {
            case MetaKind::Table:
                addRelation(*node, SqlNameKind::Table, MetaKind::TableField);
                break;
            case MetaKind::View:
                addRelation(*node, SqlNameKind::View, MetaKind::Field);
                break;
            case MetaKind::Procedure:
                addRelation(*node, SqlNameKind::Procedure, MetaKind::ProcOutField);
                break;
            case MetaKind::UDF:
                addName(node->Name(), SqlNameKind::Function);
                break;
            case MetaKind::Generator:
                addName(node->Name(), SqlNameKind::Generator);
                break;
            case MetaKind::Exception:
                addName(node->Name(), SqlNameKind::Exception);
                break;
            case MetaKind::Domain:
                addName(node->Name(), SqlNameKind::Domain);
                break;
            case MetaKind::Role:
                addName(node->Name(), SqlNameKind::Role);
                break;
            default:
                break;
            }
            // Grantees are searched under these four kinds only; the other groups contribute just
            // their names.
            if (group.kind == MetaKind::Table || group.kind == MetaKind::View
                || group.kind == MetaKind::Procedure || group.kind == MetaKind::Role)
                findUsers(*node);
        }
    }
    for (const QString &name : meta.FunctionNames())
        addName(name, SqlNameKind::Function);
    for (const QString &name : meta.PackageNames())
        addName(name, SqlNameKind::Package);
    for (const QString &name : std::as_const(users))
        addName(name, SqlNameKind::User);
    // Sorting again is needed because the objects were appended behind the keywords. Key order
    // puts names with a common prefix side by side; the kind decides between equal keys, which
    // keeps the order stable from build to build.
    std::sort(i.m_names.begin(), i.m_names.end(), [](const Name &a, const Name &b) {
        return a.key < b.key || (a.key == b.key && a.kind < b.kind);
    });
    return index;
}

const SqlRelationInfo *SqlNameIndex::relation(const QString &name) const
{
    // The lookup is exact, so callers pass prepared names: folded for unquoted words, as written
    // for quoted ones. The pointer belongs to the index and is null for an unknown name.
    const auto it = m_relationIndex.constFind(name);
    return it == m_relationIndex.constEnd() ? nullptr : &m_relations[size_t(*it)];
}

SqlNameKind SqlNameIndex::kindOf(const QString &name) const
{
    return m_kinds.value(name, SqlNameKind::None);
}

SqlCompletion completeAt(const SqlNameIndex *index, const QString &text, qsizetype caret,
                         StatementLocator *locator)
{
    // Without metadata, for instance before a connection exists, keywords can still be completed.
    const SqlNameIndex &idx = index ? *index : SqlNameIndex::keywordsOnly();
    SqlCompletion out;
    caret = qBound<qsizetype>(0, caret, text.size());
    const auto [from, to] = rangeOf(text, caret, locator);
    const QList<ScriptToken> raw = db::tokenize(text, from, to);
    if (!caretWord(text, raw, caret, out.begin)) {
        out.inactive = true;
        return out;
    }
    // Text of the word behind the caret is not part of the prefix.
    out.prefix = text.sliced(out.begin, caret - out.begin);

    CaretContext cx;
    cx.read(idx, text, out.begin, raw);
    const Statement &st = *cx.st;
    const int at = cx.at;
    ItemList list(out.prefix);
    const auto addColumns = [&list](const std::vector<SqlColumnInfo> &columns) {
        for (const SqlColumnInfo &c : columns)
            list.add(c.name, SqlNameKind::Column);
    };
    // With keywords set, only keywords are added and the kind list is ignored. Otherwise keywords
    // are left out, and an empty kind list means every kind of object.
    const auto addObjects = [&](const QList<SqlNameKind> &only, bool keywords) {
        idx.forEachWithPrefix(list.upperPrefix(), [&](const SqlNameIndex::Name &n) {
            if (keywords ? n.kind == SqlNameKind::Keyword : (n.kind != SqlNameKind::Keyword && (only.isEmpty() || only.contains(n.kind))))
                list.add(n.name, n.kind);
        });
    };

    // name. : the columns of that relation, nothing else.
    if (at >= 2 && isSymbol(st.t[size_t(at - 1)], u'.') && isName(st.t[size_t(at - 2)])
        && st.t[size_t(at - 1)].begin == st.t[size_t(at - 2)].end) {
        out.qualified = true;
        addColumns(cx.qualifiedColumns(st.t[size_t(at - 2)].name));
        out.items = std::move(list.items);
        return out;
    }
    const QStringList variables = st.variables(at);
    // :name in PSQL is a variable or parameter.
    if (at >= 1 && isSymbol(st.t[size_t(at - 1)], u':')) {
        for (const QString &v : variables)
            list.add(v, SqlNameKind::Variable);
        out.items = std::move(list.items);
        return out;
    }
    // A statement also starts right after BEGIN, which no semicolon separates from what follows.
    // at - 1 is valid in the second test because at is greater than segmentBegin there.
    if (at <= cx.segmentBegin || (!variables.isEmpty() && isWord(st.t[size_t(at - 1)], "BEGIN"))) {
        // A statement starts here: its keywords first.
        addObjects({}, true);
        for (const QString &v : variables)
            list.add(v, SqlNameKind::Variable);
        addObjects({}, false);
        out.items = std::move(list.items);
        return out;
    }
    if (const SqlRelationInfo *p = calledProcedure(idx, st, at, cx.segmentBegin))
        for (const QString &input : p->inputs)
            list.add(input, SqlNameKind::Parameter);
    const QList<SqlNameKind> expected = expectedKinds(st, at, cx.segmentBegin);
    if (!expected.isEmpty()) {
        addObjects(expected, false);
    } else if (cx.dml) {
        // The scope was read from the whole segment, including text after the caret, so "SELECT |
        // FROM CUSTOMER" already offers the columns of CUSTOMER.
        for (const ScopeEntry &e : cx.scope)
            addColumns(st.columnsOf(e));
    }
    for (const QString &v : variables)
        list.add(v, SqlNameKind::Variable);
    // The remaining objects and keywords are appended as a fallback. Those already listed are
    // dropped by ItemList, so the better guesses stay on top.
    addObjects({}, false);
    addObjects({}, true);
    out.items = std::move(list.items);
    return out;
}

SqlSymbol symbolAt(const SqlNameIndex *index, const QString &text, qsizetype offset, StatementLocator *locator)
{
    SqlSymbol symbol;
    if (!index || offset < 0 || offset > text.size())
        return symbol;
    const auto [from, to] = rangeOf(text, offset, locator);
    const QList<ScriptToken> raw = db::tokenize(text, from, to);
    const ScriptToken *hit = nullptr;
    for (const ScriptToken &t : raw)
        if (t.begin <= offset && offset <= t.end
            && (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedIdentifier) && !text[t.begin].isDigit()) {
            // If two tokens touch at the offset, the first is a provisional hit and the one
            // starting there replaces it; the loop ends early only when the offset is clearly
            // inside a token.
            hit = &t;
            if (offset < t.end)
                break;
        }
    if (!hit)
        return symbol;
    CaretContext cx;
    // Passing the start of the hit as the word's beginning makes cx.at the index of that same
    // token.
    cx.read(*index, text, hit->begin, raw);
    const Statement &st = *cx.st;
    const int at = cx.at;
    if (at >= st.size())
        return symbol;
    const Tok &word = st.t[size_t(at)];
    const auto columnIn = [&](const QString &relation) {
        if (relation.isEmpty() || !index->relation(relation))
            return false;
        for (const SqlColumnInfo &c : index->relation(relation)->columns)
            if (c.name == word.name) {
                symbol.kind = SqlNameKind::Column;
                symbol.object = relation;
                symbol.column = c.name;
                // Points into the index, so the symbol must not be used after the index is gone.
                symbol.columnInfo = &c;
                return true;
            }
        return false;
    };
    // qualifier.word
    if (at >= 2 && isSymbol(st.t[size_t(at - 1)], u'.') && isName(st.t[size_t(at - 2)])) {
        QString relation;
        cx.qualifiedColumns(st.t[size_t(at - 2)].name, &relation);
        // The result is ignored on purpose of the return below: when the relation has no such
        // column, the symbol stays empty instead of matching an unrelated object with that name.
        columnIn(relation);
        return symbol;
    }
    // word. : an alias or a relation
    if (at + 1 < st.size() && isSymbol(st.t[size_t(at + 1)], u'.')) {
        QString relation;
        cx.qualifiedColumns(word.name, &relation);
        // An alias of a derived table has no relation in the index, so the word goes on to be
        // examined as a plain name.
        if (const SqlRelationInfo *r = index->relation(relation)) {
            symbol.kind = r->kind;
            symbol.object = r->name;
            return symbol;
        }
    }
    // A column in scope named like a domain (SALARY) or another object that
    // is not a relation is the column; a relation's name stays the relation.
    const SqlNameKind kind = index->kindOf(word.name);
    // Derived entries are skipped because their columns do not belong to an object in the index
    // that a symbol could refer to.
    if (kind != SqlNameKind::Table && kind != SqlNameKind::View && kind != SqlNameKind::Procedure)
        for (const ScopeEntry &e : cx.scope)
            if (!e.derived && columnIn(e.name))
                return symbol;
    if (kind != SqlNameKind::None) {
        symbol.kind = kind;
        symbol.object = word.name;
    }
    return symbol;
}

QString columnHint(const SqlSymbol &symbol)
{
    // Reads through columnInfo, so the index that produced the symbol must still exist.
    if (symbol.kind != SqlNameKind::Column || !symbol.columnInfo)
        return {};
    const SqlColumnInfo &c = *symbol.columnInfo;
    QString type = c.type;
    // A column typed by a domain shows both, as in "D_MONEY (NUMERIC(15, 2))"; when the two texts
    // are equal the type is shown once.
    if (!c.baseType.isEmpty() && c.baseType != c.type)
        type += QStringLiteral(" (") + c.baseType + u')';
    QStringList parts{db::quoteIdentifier(symbol.object) + u'.' + db::quoteIdentifier(c.name)};
    if (!type.isEmpty())
        parts << type;
    parts << (c.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"));
    if (!c.defaultText.isEmpty())
        parts << c.defaultText;
    return parts.join(QStringLiteral("\n"));
}

} // namespace quillet
