/*
 * Makes the rows of a query result editable and writes the edits back. findEditTarget decides from
 * the column descriptions whether the rows belong to one table and which columns identify a row;
 * when only a key is lacking, withDbKey can rewrite the SELECT to bring one. editStatement turns a
 * row change into parameterized SQL that also compares the values as first read, and applyChanges
 * runs all changes in one transaction. Columns are referred to by their position in the result
 * throughout, so the lists in EditTarget run parallel to it.
 */
#include "resultedit.h"

#include "columndecoder.h"
#include "meta.h"
#include "querymodel.h"
#include "scriptsplitter.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <map>

namespace quillet::db {

namespace {

// Divides a column's byte length into characters: a UTF8 column of 40 bytes holds 10. Character
// sets not named here count as one byte per character.
int bytesPerCharacter(const QString &charset)
{
    const QString cs = charset.toUpper();
    if (cs == u"UTF8")
        return 4;
    if (cs == u"UNICODE_FSS")
        return 3;
    return 1;
}

// The name alone is not enough, as a user's column could be called DB_KEY too. Only the low byte
// of the subtype is compared, so the higher bits make no difference.
bool isDbKey(const ColumnInfo &c)
{
    return c.name == u"DB_KEY" && c.sqlType == SQL_TEXT && (c.subType & 0xff) == 1;
}

// Texts of the system tables are CHAR: their blanks go.
QString trimmed(const QVariant &v) { return v.toString().trimmed(); }

// The row a change was meant for, by its key as it was read: "(ID = 2)".
QString keyText(const EditTarget &target, const RowChange &change)
{
    QStringList parts;
    for (const int k : target.key) {
        // A key position beyond the original values is shown as NULL rather than read out of
        // range. Bytes, such as a DB_KEY, appear in hexadecimal.
        const QVariant v = size_t(k) < change.original.size() ? change.original[size_t(k)] : QVariant();
        const QString value = !v.isValid() ? QStringLiteral("NULL")
                              : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                    : QueryResultModel::displayText(v);
        parts << (target.dbKey ? QStringLiteral("RDB$DB_KEY") : target.fields.value(k)) + QStringLiteral(" = ") + value;
    }
    return u'(' + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace

// An empty key in the returned target means the result cannot be edited, and reason then holds the
// text to show. The checks on columns alone come first, so a result that fails them costs no
// catalog query.
EditTarget findEditTarget(DatabaseConnection &connection, DatabaseTransaction &transaction,
                          const std::vector<ColumnInfo> &columns)
{
    EditTarget t;
    QSet<QString> relations;
    QSet<QString> seen;
    bool repeated = false;
    int dbKeyColumn = -1;
    const int perChar = bytesPerCharacter(connection.CharacterSet());
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo &c = columns[i];
        // A computed column has no relation or field name. It still gets an entry in each list,
        // with an empty name, to keep the positions aligned.
        const bool field = !c.relation.isEmpty() && !c.name.isEmpty();
        t.fields << (field ? c.name : QString());
        t.types << c.sqlType;
        t.subTypes << c.subType;
        t.scales << c.scale;
        // Zero stands for no character limit to apply: the column is not text, or it is the binary
        // DB_KEY.
        t.maxChars << ((c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && !isDbKey(c) ? c.length / perChar : 0);
        t.charsets << QString();
        if (!field)
            continue;
        relations.insert(c.relation);
        // The DB_KEY stays out of seen, so showing it twice does not count as a repeated field.
        if (isDbKey(c))
            dbKeyColumn = int(i);
        else if (seen.contains(c.name))
            repeated = true;
        else
            seen.insert(c.name);
    }
    if (relations.isEmpty()) {
        t.reason = QStringLiteral("O resultado não lê os campos de uma tabela.");
        return t;
    }
    if (relations.size() > 1) {
        t.reason = QStringLiteral("O resultado junta mais de uma tabela.");
        return t;
    }
    // Two columns of the same field could be given different new values, and one UPDATE cannot set
    // a field twice.
    if (repeated) {
        t.reason = QStringLiteral("O resultado mostra o mesmo campo mais de uma vez.");
        return t;
    }
    t.table = *relations.begin();

    // The fields' character sets, for the viewer of texts.
    {
        SqlStatement st(connection, transaction);
        st.prepare(QStringLiteral(
            "SELECT RF.RDB$FIELD_NAME, CS.RDB$CHARACTER_SET_NAME FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
            "WHERE RF.RDB$RELATION_NAME = ?"));
        st.bind(0, t.table);
        st.execute();
        bool fields = false;
        while (st.fetch()) {
            fields = true;
            // The catalog lists all fields of the table; those the result does not show give -1
            // and are passed over. Fields without a character set keep the empty text.
            const int at = int(t.fields.indexOf(trimmed(st.value(0))));
            if (at >= 0 && !st.isNull(1))
                t.charsets[at] = trimmed(st.value(1));
        }
        // A selectable procedure names itself as the relation of its columns.
        if (!fields) {
            t.reason = QStringLiteral("O resultado não vem de uma tabela nem de uma view.");
            t.table.clear();
            return t;
        }
    }

    // A DB_KEY in the result is preferred to any declared key and needs no look at the
    // constraints.
    if (dbKeyColumn >= 0) {
        t.key = {dbKeyColumn};
        t.dbKey = true;
        return t;
    }
    // The primary key first, then the unique keys, each with its fields in order.
    SqlStatement st(connection, transaction);
    // 'PRIMARY KEY' sorts before 'UNIQUE', which is what puts the primary key first.
    st.prepare(QStringLiteral(
        "SELECT RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
        "ORDER BY RC.RDB$CONSTRAINT_TYPE, RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION"));
    st.bind(0, t.table);
    st.execute();
    QList<QPair<QString, QStringList>> keys;
    while (st.fetch()) {
        const QString name = trimmed(st.value(0));
        // Rows of one constraint arrive together thanks to the ORDER BY, so a new name starts a
        // new key.
        if (keys.isEmpty() || keys.last().first != name)
            keys.append({name, {}});
        keys.last().second << trimmed(st.value(1));
    }
    for (const auto &key : keys) {
        QList<int> at;
        for (const QString &f : key.second)
            if (const int i = int(t.fields.indexOf(f)); i >= 0)
                at << i;
        // A key serves only when the result shows all its fields. For a key of ORDER_ID and LINE
        // with only ORDER_ID shown, one of two is found and the next key is tried.
        if (at.size() == key.second.size()) {
            t.key = at;
            return t;
        }
    }
    // Reached only for a single known table whose sole obstacle is the key, the case withDbKey can
    // help with.
    t.canAddDbKey = true;
    t.reason = keys.isEmpty() ? QStringLiteral("A tabela %1 não tem chave primária nem única.").arg(t.table)
                              : QStringLiteral("O resultado não traz os campos de uma chave de %1.").arg(t.table);
    return t;
}

// Adds the row's DB_KEY as the first column: SELECT * FROM T C becomes SELECT C.RDB$DB_KEY, C.*
// FROM T C. An empty result means the statement has a form not handled here, for example one
// starting with WITH. Comments are left out of the tokens so they cannot disturb the position
// tests, but offsets refer to the original text, so they survive in the output.
QString withDbKey(const QString &sql)
{
    const QList<ScriptToken> all = tokenize(sql, 0, sql.size());
    QList<ScriptToken> tokens;
    for (const ScriptToken &t : all)
        if (t.kind != TokenKind::Comment)
            tokens << t;
    const auto text = [&](int i) { return sql.mid(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    // Past the last token, or on a token that is not a plain word, this gives an empty text, so a
    // quoted "FROM" never passes for the keyword.
    const auto word = [&](int i) { return i < tokens.size() && tokens[i].kind == TokenKind::Word ? text(i).toUpper() : QString(); };
    if (word(0) != u"SELECT")
        return {};
    // Past a parenthesized expression or a single token.
    const auto skipItem = [&](int i) {
        if (i >= tokens.size())
            return i;
        // FIRST 10 skips one token, FIRST (5 + 5) everything up to the matching parenthesis. If
        // that is missing, the index ends at the token count and the function returns empty.
        if (text(i) != u"(")
            return i + 1;
        for (int depth = 0; i < tokens.size(); ++i) {
            if (tokens[i].kind != TokenKind::Symbol)
                continue;
            if (text(i) == u"(")
                ++depth;
            else if (text(i) == u")" && --depth == 0)
                return i + 1;
        }
        return i;
    };
    int i = 1;
    for (;;) {
        const QString w = word(i);
        if (w == u"FIRST" || w == u"SKIP")
            i = skipItem(i + 1);
        else if (w == u"DISTINCT" || w == u"ALL")
            ++i;
        else
            break;
    }
    if (i >= tokens.size())
        return {};
    const int listStart = i;
    int from = -1;
    // Only a FROM outside all parentheses ends the select list; those in subselects or in
    // EXTRACT(YEAR FROM D) lie deeper and are passed over.
    for (int depth = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Symbol) {
            depth += text(i) == u"(" ? 1 : text(i) == u")" ? -1 : 0;
            continue;
        }
        if (depth == 0 && word(i) == u"FROM") {
            from = i;
            break;
        }
    }
    if (from < 0 || from + 1 >= tokens.size())
        return {};
    const int table = from + 1;
    // A derived table starts with a parenthesis and is turned down here.
    if (tokens[table].kind != TokenKind::Word && tokens[table].kind != TokenKind::QuotedIdentifier)
        return {};
    // Words that may follow a table name without being its alias. Without them, FROM T WHERE would
    // take WHERE as the qualifier.
    static const QSet<QString> notAlias{
        QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("PLAN"),  QStringLiteral("ROWS"),  QStringLiteral("UNION"), QStringLiteral("FOR"),
        QStringLiteral("JOIN"),  QStringLiteral("INNER"), QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),
        QStringLiteral("FULL"),  QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("WITH"),
        QStringLiteral("OFFSET"), QStringLiteral("FETCH"), QStringLiteral("WINDOW")};
    // Once a table has an alias, Firebird expects columns to be qualified by it, so the alias
    // replaces the name. Either is copied as written, quotes included.
    QString qualifier = text(table);
    int alias = table + 1;
    if (word(alias) == u"AS")
        ++alias;
    if (alias < tokens.size() && (tokens[alias].kind == TokenKind::QuotedIdentifier ||
                                  (tokens[alias].kind == TokenKind::Word && !notAlias.contains(word(alias)))))
        qualifier = text(alias);
    // Firebird does not accept a bare * next to other items in the list, so it has to be
    // qualified.
    QString out = sql;
    // A lone * goes first: replacing it moves nothing before it.
    if (listStart + 1 == from && text(listStart) == u"*")
        out.replace(tokens[listStart].begin, 1, qualifier + QStringLiteral(".*"));
    out.insert(tokens[listStart].begin, qualifier + QStringLiteral(".RDB$DB_KEY, "));
    return out;
}

// Parameters are positional: add must be called in the order the question marks appear in the SQL.
// Changing NAME from A to B where ID is 2 gives the values B, 2, A. The columns list runs parallel
// to the values and tells bindValue each one's type.
EditStatement editStatement(const EditTarget &target, const RowChange &change)
{
    EditStatement s;
    const QString table = quoteIdentifier(target.table);
    const auto name = [&](int column) { return quoteIdentifier(target.fields.value(column)); };
    const auto add = [&](const QVariant &value, int column) {
        s.values.push_back(value);
        s.columns << column;
    };
    // The key, and the original values of the changed columns that are not
    // in it (blobs too: the grid holds them whole, and the server compares
    // their contents).
    const auto where = [&](const QList<int> &compared) {
        QStringList terms;
        // IS NOT DISTINCT FROM also matches NULL with NULL, which = would not. A changed key field
        // is searched by its original value, so change.original needs an entry for each key column
        // and each changed one.
        for (int k : target.key) {
            terms << (target.dbKey ? QStringLiteral("RDB$DB_KEY = ?") : name(k) + QStringLiteral(" IS NOT DISTINCT FROM ?"));
            add(change.original.at(size_t(k)), k);
        }
        for (int c : compared) {
            if (target.key.contains(c))
                continue;
            const QVariant &original = change.original.at(size_t(c));
            const short type = target.types.value(c);
            // A stored 10:00:00.1234 is held as 10:00:00.123 and matches from .123 up to, but
            // excluding, .124. The value is added twice, once for each mark. A NULL original takes
            // the plain comparison below.
            if (original.isValid() && (type == SQL_TIMESTAMP || type == SQL_TYPE_TIME)) {
                // The grid holds times to the millisecond, the server to a
                // tenth of it: the original is the millisecond it fell in.
                const QString cast = type == SQL_TIMESTAMP ? QStringLiteral("TIMESTAMP") : QStringLiteral("TIME");
                terms << QStringLiteral("%1 >= CAST(? AS %2) AND %1 < DATEADD(1 MILLISECOND TO CAST(? AS %2))")
                             .arg(name(c), cast);
                add(original, c);
                add(original, c);
                continue;
            }
            terms << name(c) + QStringLiteral(" IS NOT DISTINCT FROM ?");
            add(original, c);
        }
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    };
    switch (change.kind) {
    case RowChange::Update: {
        QStringList sets;
        for (qsizetype i = 0; i < change.columns.size(); ++i) {
            sets << name(change.columns[i]) + QStringLiteral(" = ?");
            add(change.values.at(size_t(i)), change.columns[i]);
        }
        s.sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        // Must follow the SET loop, because where() appends its own values behind the new ones.
        s.sql += where(change.columns);
        break;
    }
    case RowChange::Insert: {
        QStringList names, marks;
        for (qsizetype i = 0; i < change.columns.size(); ++i) {
            names << name(change.columns[i]);
            marks << QStringLiteral("?");
            add(change.values.at(size_t(i)), change.columns[i]);
        }
        // With no column filled in, a list of names would be empty, so the row is made of defaults
        // alone. Passing all texts to one arg call keeps a % inside a name from being taken for a
        // place marker.
        s.sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        break;
    }
    case RowChange::Delete:
        // No compared columns are passed, so the key alone picks the row to delete.
        s.sql = QStringLiteral("DELETE FROM ") + table + where({});
        break;
    }
    return s;
}

namespace {

// A value as the server reads it from text: dates and times in ISO form,
// numbers with every digit.
QString parameterText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::Double:
        // 17 significant digits bring any double back unchanged from its text, and 9 do so for a
        // float.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Float:
        return QString::number(double(value.toFloat()), 'g', 9);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return value.toString();
    }
}

// The order of the tests matters: NULL comes before any conversion, and the blob test before the
// byte test, because bytes meant for a blob column must go through bindBlob. Text for a blob is
// encoded by the connection first; other values travel as text that the server converts.
void bindValue(SqlStatement &st, DatabaseConnection &connection, const EditTarget &target, int index,
               const QVariant &value, int column)
{
    if (!value.isValid() || value.isNull()) {
        st.bind(index, QVariant());
    } else if (target.isBlob(column)) {
        st.bindBlob(index, value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                    : connection.encode(value.toString()));
    } else if (value.typeId() == QMetaType::QByteArray) {
        st.bindBytes(index, value.toByteArray());
    } else {
        st.bind(index, parameterText(value));
    }
}

} // namespace

// All or nothing: the changes run in the given order, and the first that fails rolls back those
// before it. On failure, failed is the position of that change and message tells why; conflict
// marks the case where the row was not found as read.
ApplyResult applyChanges(DatabaseConnection &connection, const QByteArray &tpb, int dialect, const EditTarget &target,
                         const std::vector<RowChange> &changes)
{
    ApplyResult result;
    DatabaseTransaction tr;
    tr.setDataBase(&connection);
    tr.setParams(tpb);
    const auto rollBack = [&tr] {
        try {
            tr.RollBack();
        } catch (const EDatabaseError &) {
            // the message that matters is the first one
        }
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        const EditStatement es = editStatement(target, changes[i]);
        try {
            // The statement lives only inside the try block, so it is gone before the rollback or
            // the commit.
            SqlStatement st(connection, tr);
            st.setDialect(dialect);
            st.prepare(es.sql);
            for (size_t p = 0; p < es.values.size(); ++p)
                bindValue(st, connection, target, int(p), es.values[p], es.columns[qsizetype(p)]);
            st.execute();
            const qint64 rows = st.rowsAffected();
            // Each change must touch exactly one row. None means the key or a compared value no
            // longer matches; several can occur when a unique key holds NULLs, which may repeat.
            if (rows == 1)
                continue;
            result.conflict = rows == 0;
            result.message = rows == 0
                ? QStringLiteral("A linha %1 foi alterada ou excluída por outro usuário depois de lida; nada foi gravado.")
                      .arg(keyText(target, changes[i]))
                : QStringLiteral("A chave encontrou %1 linhas em vez de uma; nada foi gravado.").arg(rows);
        } catch (const EDatabaseError &e) {
            result.message = e.message();
        }
        result.failed = int(i);
        rollBack();
        return result;
    }
    try {
        tr.Commit();
    } catch (const EDatabaseError &e) {
        rollBack();
        // A failed commit belongs to no particular change, so the last one is reported: position 2
        // of three changes, or 0 when there were none.
        result.failed = changes.empty() ? 0 : int(changes.size()) - 1;
        result.message = e.message();
        return result;
    }
    result.applied = int(changes.size());
    return result;
}

} // namespace quillet::db
