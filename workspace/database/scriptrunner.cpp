#include "scriptrunner.h"

#include "statement.h"

#include <QRegularExpression>

namespace quillet::db {

namespace {

QString firstWord(const QString &text, qsizetype *after = nullptr)
{
    qsizetype e = 0;
    while (e < text.size() && (text[e].isLetterOrNumber() || text[e] == u'_'))
        ++e;
    if (after)
        *after = e;
    return text.left(e).toUpper();
}

QString secondWord(const QString &text)
{
    qsizetype after = 0;
    firstWord(text, &after);
    while (after < text.size() && text[after].isSpace())
        ++after;
    return firstWord(text.mid(after, 32));
}

// Statements whose changes to the metadata auto-DDL commits. Decided from the
// leading keyword so no round trip is spent asking the server.
bool isDdl(const QString &first, const QString &text)
{
    static const QStringList keywords{
        QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
        QStringLiteral("RECREATE"), QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
        QStringLiteral("GRANT"), QStringLiteral("REVOKE")};
    if (keywords.contains(first))
        return true;
    if (first == QLatin1String("SET")) {
        const QString second = secondWord(text);
        return second == QLatin1String("GENERATOR") || second == QLatin1String("STATISTICS");
    }
    return false;
}

bool isCreateDatabase(const QString &first, const QString &text)
{
    if (first != QLatin1String("CREATE"))
        return false;
    const QString second = secondWord(text);
    return second == QLatin1String("DATABASE") || second == QLatin1String("SCHEMA");
}

// The server part of a database name ("host/port:" or "inet://host:port/"),
// empty for a plain path (embedded engine; "D:" is a drive, not a host).
QString serverPrefix(const QString &name)
{
    static const QRegularExpression url(QStringLiteral("^(?:inet[46]?|wnet|xnet)://[^/]+/"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch u = url.match(name);
    if (u.hasMatch())
        return u.captured(0);
    static const QRegularExpression classic(QStringLiteral("^[A-Za-z0-9_.\\-\\[\\]]{2,}(?:/[A-Za-z0-9_]+)?:"));
    const QRegularExpressionMatch c = classic.match(name);
    return c.hasMatch() ? c.captured(0) : QString();
}

// A CREATE DATABASE naming a plain path runs on the server of the
// connection's profile, as the profile's other statements do.
QString onServerOf(const QString &statement, const QString &databaseName)
{
    const QString prefix = serverPrefix(databaseName);
    if (prefix.isEmpty())
        return statement;
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(?:DATABASE|SCHEMA)\\s+'((?:[^']|'')*)'"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(statement);
    if (!m.hasMatch() || !serverPrefix(m.captured(1)).isEmpty())
        return statement;
    QString prefixText = prefix;
    prefixText.replace(u'\'', QLatin1String("''"));
    QString result = statement;
    result.insert(m.capturedStart(1), prefixText);
    return result;
}

// CREATE DATABASE attaches with the character set named in the statement.
// Without one the new attachment would use NONE while the connection
// converts text with its own set, so the connection's set is added.
QString withCharacterSet(const QString &statement, const QString &charset)
{
    if (charset.isEmpty())
        return statement;
    static const QRegularExpression strings(QStringLiteral("'(?:[^']|'')*'"));
    QString bare = statement;
    bare.replace(strings, QStringLiteral("''"));
    static const QRegularExpression setNames(QStringLiteral("\\bSET\\s+NAMES\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (bare.contains(setNames))
        return statement;
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(?:DATABASE|SCHEMA)\\s+'(?:[^']|'')*'"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(statement);
    if (!m.hasMatch())
        return statement;
    QString result = statement;
    result.insert(m.capturedEnd(), QStringLiteral(" SET NAMES '%1'").arg(charset));
    return result;
}

// Plain INSERT, UPDATE, DELETE or MERGE statements without parameters, host
// variables or RETURNING: these mean the same inside an EXECUTE BLOCK, so a
// run of them can go to the server in one request.
bool isBatchableDml(const ScriptStatement &st)
{
    if (st.command != ClientCommand::None)
        return false;
    const QString first = firstWord(st.text);
    if (first != QLatin1String("INSERT") && first != QLatin1String("UPDATE")
        && first != QLatin1String("DELETE") && first != QLatin1String("MERGE"))
        return false;
    const QString &s = st.text;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            // The splitter saw every quote closed; a doubled quote reopens.
            const qsizetype close = s.indexOf(c, i + 1);
            if (close < 0)
                return false;
            i = close + 1;
        } else if ((c == u'q' || c == u'Q') && i + 1 < n && s[i + 1] == u'\'') {
            return false; // rare in scripts; not worth a second scanner
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const qsizetype eol = s.indexOf(u'\n', i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'?' || c == u':') {
            return false;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'$'))
                ++i;
            if (QStringView(s).sliced(start, i - start).compare(QLatin1String("RETURNING"),
                                                                  Qt::CaseInsensitive) == 0)
                return false;
        } else {
            ++i;
        }
    }
    return true;
}

constexpr int kBatchStatements = 100;
// A statement may be 64 KB long once encoded; blocks stay well below that.
constexpr qsizetype kBatchBytes = 30000;

// At most the bytes the text takes in the connection's character set (four
// for any character beyond ASCII, as in UTF-8).
qsizetype encodedSizeBound(const QString &text)
{
    qsizetype n = text.size();
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            n += 3;
    return n;
}

} // namespace

EScriptError::EScriptError(const QString &reason, int statementNumber, int line,
                           const QString &statement, ISC_STATUS gdsCode, int sqlCode)
    : EDatabaseError(QStringLiteral("%1\nStatement %2, line %3.")
                         .arg(reason, QString::number(statementNumber), QString::number(line)),
                     gdsCode, sqlCode),
      m_reason(reason), m_number(statementNumber), m_line(line), m_statement(statement)
{
}

ScriptRunner::ScriptRunner(QObject *parent) : QObject(parent) {}

DatabaseConnection *ScriptRunner::DataBase() const
{
    return m_transaction ? m_transaction->DataBase() : nullptr;
}

void ScriptRunner::setOnParse(QObject *receiver, ParseHandler handler)
{
    m_parseReceiver = receiver;
    m_parseHasReceiver = receiver != nullptr;
    m_parseHandler = std::move(handler);
}

bool ScriptRunner::hasOnParse() const
{
    return m_parseHandler && (!m_parseHasReceiver || m_parseReceiver);
}

void ScriptRunner::notifyParse(const QString &text)
{
    if (!hasOnParse())
        return;
    // A copy, so the handler may replace or clear itself while it runs.
    const ParseHandler handler = m_parseHandler;
    handler(text);
}

void ScriptRunner::ExecuteScript()
{
    m_executed = 0;
    const StatementSplitter split(m_script);
    m_runAutoDdl = m_autoDdl;
    const DatabaseConnection *db = DataBase();
    m_runDialect = db ? db->SQLDialect() : 3;

    const QList<ScriptStatement> &list = split.statements();
    qsizetype i = 0;
    while (i < list.size()) {
        // Without a handler to announce each statement, runs of plain DML
        // go to the server as one block: one request instead of one each.
        if (!hasOnParse() && isBatchableDml(list[i])) {
            qsizetype j = i;
            qsizetype bytes = 0;
            while (j < list.size() && j - i < kBatchStatements && isBatchableDml(list[j])
                   && bytes + encodedSizeBound(list[j].text) <= kBatchBytes) {
                bytes += encodedSizeBound(list[j].text) + 2;
                ++j;
            }
            if (j - i > 1) {
                runBatch(list, i, j);
                i = j;
                continue;
            }
        }
        runOne(list[i]);
        ++i;
    }
    if (split.hasError()) {
        const ScriptSyntaxError &e = split.error();
        throw EScriptError(e.message, e.number, e.line, split.text().mid(e.begin, 200));
    }
}

void ScriptRunner::runOne(const ScriptStatement &st)
{
    notifyParse(st.text);
    try {
        runStatement(st);
    } catch (const EDatabaseError &e) {
        throw EScriptError(e.message(), st.number, st.line, st.text, e.gdsCode(), e.sqlCode());
    } catch (const quillet::Exception &e) {
        throw EScriptError(e.message(), st.number, st.line, st.text);
    }
    ++m_executed;
}

void ScriptRunner::runBatch(const QList<ScriptStatement> &list, qsizetype from, qsizetype to)
{
    const ScriptStatement &first = list[from];
    QString block = QStringLiteral("EXECUTE BLOCK AS\nBEGIN\n");
    for (qsizetype k = from; k < to; ++k) {
        block += list[k].text;
        block += QLatin1String(";\n"); // the line break ends a trailing -- comment
    }
    block += QLatin1String("END");
    try {
        DatabaseConnection &db = connectedDatabase();
        SqlStatement::executeImmediate(db, *m_transaction, block, m_runDialect);
    } catch (const EDatabaseError &e) {
        if (e.isConnectionLost() || !m_transaction || !m_transaction->DataBase()
            || !m_transaction->DataBase()->Connected())
            throw EScriptError(e.message(), first.number, first.line, first.text, e.gdsCode(),
                               e.sqlCode());
        // The failed block left nothing behind (it runs under its own
        // savepoint): run its statements one by one to find the failing
        // one, or to run them all when only the block form was refused.
        for (qsizetype k = from; k < to; ++k)
            runOne(list[k]);
        return;
    } catch (const quillet::Exception &e) {
        throw EScriptError(e.message(), first.number, first.line, first.text);
    }
    m_executed += int(to - from);
}

DatabaseConnection &ScriptRunner::connectedDatabase()
{
    if (!m_transaction)
        throw EDatabaseError(QStringLiteral("The script runner has no transaction."));
    DatabaseConnection *db = m_transaction->DataBase();
    if (!db)
        throw EDatabaseError(QStringLiteral("Transaction has no database."));
    if (!db->Connected()) {
        if (!m_autoConnect)
            throw EDatabaseError(QStringLiteral("Database not connected."));
        db->setConnected(true);
    }
    return *db;
}

void ScriptRunner::runStatement(const ScriptStatement &st)
{
    switch (st.command) {
    case ClientCommand::SetTerm:
        return; // the splitter already switched terminators
    case ClientCommand::SetSqlDialect: {
        const int dialect = st.argument.toInt();
        if (dialect < 1 || dialect > 3)
            throw EDatabaseError(QStringLiteral("Unknown SQL dialect %1.").arg(st.argument));
        m_runDialect = dialect;
        return;
    }
    case ClientCommand::SetAutoDdl:
        m_runAutoDdl = st.argument.isEmpty() ? !m_runAutoDdl : st.argument == QLatin1String("ON");
        return;
    default:
        break;
    }

    if (!m_transaction)
        throw EDatabaseError(QStringLiteral("The script runner has no transaction."));
    DatabaseTransaction &tr = *m_transaction;
    DatabaseConnection *db = tr.DataBase();
    if (!db)
        throw EDatabaseError(QStringLiteral("Transaction has no database."));

    switch (st.command) {
    case ClientCommand::SetNames: {
        // Applies from the next attach (or CREATE DATABASE) on, as in isql.
        QStringList params = db->Params();
        params.erase(std::remove_if(params.begin(), params.end(),
                                    [](const QString &p) {
                                        return p.section(u'=', 0, 0).trimmed().compare(
                                                   QLatin1String("lc_ctype"), Qt::CaseInsensitive)
                                            == 0;
                                    }),
                     params.end());
        params << QStringLiteral("lc_ctype=%1").arg(st.argument);
        db->setParams(params);
        return;
    }
    case ClientCommand::Commit:
        tr.Commit();
        return;
    case ClientCommand::Rollback:
        tr.RollBack();
        return;
    default:
        break;
    }

    const QString first = firstWord(st.text);
    if (isCreateDatabase(first, st.text)) {
        createDatabase(st, *db);
        return;
    }
    connectedDatabase();
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH")
        || (first == QLatin1String("EXECUTE") && secondWord(st.text) == QLatin1String("BLOCK"))) {
        // Statements that may return rows need an output area; the rows of
        // a script are read and dropped, as isql reads them to print them.
        SqlStatement q(*db, tr);
        q.setDialect(m_runDialect);
        q.prepare(st.text);
        q.execute();
        while (q.fetch()) {
        }
    } else {
        SqlStatement::executeImmediate(*db, tr, st.text, m_runDialect);
    }
    if (m_runAutoDdl && isDdl(first, st.text))
        tr.CommitRetaining();
}

void ScriptRunner::createDatabase(const ScriptStatement &st, DatabaseConnection &db)
{
    // Work done so far on the old attachment keeps its effect.
    if (db.Connected() && m_transaction->InTransaction())
        m_transaction->Commit();
    const QString statement = onServerOf(st.text, db.DatabaseName());
    db.createDatabase(withCharacterSet(statement, db.CharacterSet()), m_runDialect);
}

} // namespace quillet::db
