#include "scriptrunner.h"
#include "runstats.h"

#include "statement.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace quillet::db {

namespace {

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

EScriptCancelled::EScriptCancelled(int statementNumber, int line, const QString &statement)
    : EScriptError(QStringLiteral("Script cancelled."), statementNumber, line, statement)
{
}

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

void ScriptRunner::setOnProgress(QObject *receiver, ProgressHandler handler)
{
    m_progressReceiver = receiver;
    m_progressHasReceiver = receiver != nullptr;
    m_progressHandler = std::move(handler);
}

void ScriptRunner::notifyProgress()
{
    if (!m_progressHandler || (m_progressHasReceiver && !m_progressReceiver))
        return;
    const ProgressHandler handler = m_progressHandler;
    handler(m_executed, m_total);
}

void ScriptRunner::setScript(const QStringList &lines)
{
    m_script = lines;
    m_split.reset();
}

const StatementSplitter &ScriptRunner::split() const
{
    if (!m_split)
        m_split = std::make_unique<StatementSplitter>(m_script);
    return *m_split;
}

int ScriptRunner::statementCount() const
{
    return int(split().statements().size());
}

void ScriptRunner::checkCancelled(const ScriptStatement &next)
{
    if (m_cancel.exchange(false, std::memory_order_relaxed))
        throw EScriptCancelled(next.number, next.line, next.text);
}

void ScriptRunner::throwIfCancelled(const EDatabaseError &e, const ScriptStatement &st)
{
    // The server stopped the statement because cancel() asked it to: the
    // statement left nothing behind and the run ends as cancelled.
    if (e.gdsCode() == isc_cancelled && m_cancel.exchange(false, std::memory_order_relaxed))
        throw EScriptCancelled(st.number, st.line, st.text);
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
    m_unterminatedNumber = m_unterminatedLine = 0;
    m_cancel.store(false, std::memory_order_relaxed);
    const StatementSplitter &split = this->split();
    m_runAutoDdl = m_autoDdl;
    const DatabaseConnection *db = DataBase();
    m_runDialect = db ? db->SQLDialect() : 3;

    const QList<ScriptStatement> &list = split.statements();
    m_total = int(list.size());
    notifyProgress();
    qsizetype i = 0;
    while (i < list.size()) {
        checkCancelled(list[i]);
        // Runs of plain DML go to the server as one block: one request
        // instead of one each.
        if (list[i].isBatchableDml()) {
            qsizetype j = i;
            qsizetype bytes = 0;
            while (j < list.size() && j - i < kBatchStatements && list[j].isBatchableDml()
                   && bytes + encodedSizeBound(list[j].text) <= kBatchBytes) {
                bytes += encodedSizeBound(list[j].text) + 2;
                ++j;
            }
            if (j - i > 1) {
                timed(list[i], list[j - 1], [&] { runBatch(list, i, j); });
                notifyProgress();
                i = j;
                continue;
            }
        }
        timed(list[i], list[i], [&] { runOne(list[i]); });
        notifyProgress();
        ++i;
    }
    if (split.hasError()) {
        const ScriptSyntaxError &e = split.error();
        throw EScriptError(e.message, e.number, e.line, split.text().mid(e.begin, 200));
    }
    if (!list.isEmpty() && !list.last().terminated) {
        m_unterminatedNumber = list.last().number;
        m_unterminatedLine = list.last().line;
    }
}

template <class Run>
void ScriptRunner::timed(const ScriptStatement &first, const ScriptStatement &last, Run &&run)
{
    if (!m_timingHandler) {
        run();
        return;
    }
    DatabaseConnection *db = DataBase();
    const bool counted = db && db->Connected();
    const quint64 serial = counted ? db->attachmentSerial() : 0;
    DatabaseCounters before;
    if (counted)
        before = readDatabaseCounters(*db);
    QElapsedTimer clock;
    clock.start();
    run();
    StatementTiming timing;
    timing.elapsedUs = clock.nsecsElapsed() / 1000;
    timing.number = first.number;
    timing.lastNumber = last.number;
    timing.line = first.line;
    // Counters of another attachment (CREATE DATABASE) do not compare.
    if (counted && db->Connected() && db->attachmentSerial() == serial) {
        RunStatistics changes;
        changes.add(before, readDatabaseCounters(*db));
        timing.rowsChanged = changes.rowsChanged();
    }
    const TimingHandler handler = m_timingHandler;
    handler(timing);
}

void ScriptRunner::runOne(const ScriptStatement &st, bool announce)
{
    if (announce)
        notifyParse(st.text);
    try {
        runStatement(st);
    } catch (const EDatabaseError &e) {
        throwIfCancelled(e, st);
        throw EScriptError(e.message(), st.number, st.line, st.text, e.gdsCode(), e.sqlCode());
    } catch (const quillet::Exception &e) {
        throw EScriptError(e.message(), st.number, st.line, st.text);
    }
    ++m_executed;
}

void ScriptRunner::runBatch(const QList<ScriptStatement> &list, qsizetype from, qsizetype to)
{
    const ScriptStatement &first = list[from];
    for (qsizetype k = from; k < to; ++k)
        notifyParse(list[k].text);
    QString block = QStringLiteral("EXECUTE BLOCK AS\nBEGIN\n");
    for (qsizetype k = from; k < to; ++k) {
        block += list[k].text;
        block += QLatin1String(";\n"); // the line break ends a trailing -- comment
    }
    block += QLatin1String("END");
    try {
        DatabaseConnection &db = connectedDatabase();
        // Batched statements hold no q-strings: no need to scan the block again.
        ScriptStatement blockStatement;
        blockStatement.text = block;
        SqlStatement::executeImmediate(db, *m_transaction, blockStatement, m_runDialect);
    } catch (const EDatabaseError &e) {
        throwIfCancelled(e, first);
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

    if (st.kind == StatementKind::CreateDatabase) {
        createDatabase(st, *db);
        return;
    }
    connectedDatabase();
    if (st.returnsRows()) {
        // Statements that may return rows need an output area; the rows of
        // a script are read and dropped, as isql reads them to print them.
        SqlStatement q(*db, tr);
        q.setDialect(m_runDialect);
        q.prepare(st.text);
        q.execute();
        while (q.fetch()) {
        }
    } else {
        SqlStatement::executeImmediate(*db, tr, st, m_runDialect);
    }
    if (m_runAutoDdl && st.kind == StatementKind::Ddl)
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
