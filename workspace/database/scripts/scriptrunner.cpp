#include "scriptrunner.h"
#include "runstats.h"

#include "statement.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <map>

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

// A run of INSERTs of one shape shorter than this goes as text: preparing
// costs more than parsing a few statements.
constexpr qsizetype kMinShapeRun = 10;
// Rows of one prepared block, and a bound of the bytes its parameters take
// on the server (a message stays below 64 KB).
constexpr qsizetype kShapeRows = 100;
constexpr qsizetype kShapeMessageBytes = 60000;
// Every name a block of the runner declares starts with this; its parameters
// are kBlockParameter and a number. A statement that mentions the prefix
// stays out of blocks, where a bare name could mean one of them.
const QLatin1String kBlockNames("QUILLET$");
const QLatin1String kBlockParameter("QUILLET$P");
// What a guarded block adds around each statement, at most.
constexpr qsizetype kGuardBytes = 100;

bool batchable(const ScriptStatement &st)
{
    return st.isBatchableDml() && !st.text.contains(kBlockNames, Qt::CaseInsensitive);
}

// Statements as one EXECUTE BLOCK, each under a handler of its own: the first
// that fails is undone alone and ends the block, which returns its place
// (from 1; 0 when all ran) and its error code as its one row. The statements before it
// stand, so none of them has to run again: a savepoint does not undo
// sequences, context variables or autonomous transactions. Unguarded (for
// statements that leave nothing a savepoint does not undo; a handler costs
// a savepoint per statement), the block has no handlers and returns nothing.
template <class Statement>
QString guardedBlock(const QString &parameters, qsizetype count, Statement &&append, bool guarded = true)
{
    QString text = QStringLiteral("EXECUTE BLOCK ");
    if (!parameters.isEmpty())
        text += QLatin1Char('(') + parameters + QLatin1String(")\n");
    if (guarded)
        text += QLatin1String("RETURNS (QUILLET$FAILED INTEGER, QUILLET$CODE INTEGER)\n");
    text += QLatin1String("AS\nBEGIN\n");
    if (guarded)
        text += QLatin1String("QUILLET$FAILED = 0;\n");
    for (qsizetype k = 0; k < count; ++k) {
        if (guarded)
            text += QLatin1String("BEGIN\n");
        append(text, k);
        // The line break ends a trailing -- comment.
        text += QLatin1String("\n;\n");
        if (guarded)
            text += QStringLiteral("WHEN ANY DO BEGIN QUILLET$FAILED = %1; QUILLET$CODE = GDSCODE; SUSPEND; EXIT; END\nEND\n")
                        .arg(k + 1);
    }
    if (guarded)
        text += QLatin1String("SUSPEND;\n");
    text += QLatin1String("END");
    return text;
}

// Every item of the shape's VALUES list is one of its literals: nothing
// there (NEXT VALUE FOR, a function) can do what a savepoint does not undo.
bool onlyLiterals(const StatementShape &shape)
{
    for (qsizetype k = 1; k + 1 < shape.pieces.size(); ++k)
        if (shape.pieces[k].trimmed() != QLatin1String(","))
            return false;
    return shape.pieces.size() >= 2 && shape.pieces.last().trimmed() == QLatin1String(")")
        && shape.pieces.first().trimmed().endsWith(u'(');
}

// The table an INSERT statement names, as the catalogue holds it.
QString insertTarget(const QString &statement)
{
    const QList<ScriptToken> tokens = tokenize(statement, 0, statement.size());
    int words = 0;
    for (const ScriptToken &t : tokens) {
        if (t.kind == TokenKind::Comment)
            continue;
        if (++words < 3)
            continue; // INSERT INTO
        QString name = statement.mid(t.begin, t.end - t.begin);
        if (t.kind == TokenKind::QuotedIdentifier)
            return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        return t.kind == TokenKind::Word ? name.toUpper() : QString();
    }
    return {};
}

// Whether the literal, sent as text and converted by the server to the
// column's type, gives exactly what the server makes of it in the SQL
// text. A string is text in both cases. A number in SQL text is an exact
// number first: the same value in an exact numeric column of at least its
// scale (more scale rounds, the text would not) and in a floating column
// while every integer is exact in a double; in a text column its text
// would change ("007" is "7"), so it stays in the statement.
bool carriesExactly(const StatementLiteral &literal, const ShapeParameter &p)
{
    switch (literal.kind) {
    case LiteralKind::Null:
        return true;
    case LiteralKind::String:
        switch (p.type) {
        case SQL_TEXT: case SQL_VARYING: case SQL_SHORT: case SQL_LONG: case SQL_INT64:
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_TYPE_DATE: case SQL_TYPE_TIME:
        case SQL_TIMESTAMP: case SQL_BOOLEAN: case SQL_BLOB:
            return encodedSizeBound(literal.value) <= 32767;
        default:
            return false;
        }
    case LiteralKind::Boolean:
        return p.type == SQL_BOOLEAN;
    // A typed literal is its text converted as a bound text is converted
    // into a parameter of the same type. Words ('NOW', 'TODAY') are read
    // once when the statement is prepared, not as each row runs: they stay.
    case LiteralKind::Date:
    case LiteralKind::Time:
    case LiteralKind::Timestamp: {
        const short type = literal.kind == LiteralKind::Date ? SQL_TYPE_DATE
                         : literal.kind == LiteralKind::Time ? SQL_TYPE_TIME
                                                             : SQL_TIMESTAMP;
        const QString trimmed = literal.value.trimmed();
        return p.type == type && !trimmed.isEmpty() && trimmed.front().isDigit();
    }
    case LiteralKind::Integer:
    case LiteralKind::Decimal: {
        if (literal.digits > 18)
            return false;
        const bool exact = p.type == SQL_SHORT || p.type == SQL_LONG || p.type == SQL_INT64;
        if (exact)
            return literal.scale <= -p.scale;
        // "-0" in the text negates the integer 0, giving 0; the server
        // reads the text "-0" as the double -0.
        const bool negativeZero = literal.value.startsWith(u'-')
            && std::all_of(literal.value.cbegin() + 1, literal.value.cend(), [](QChar c) { return c == u'0'; });
        return (p.type == SQL_DOUBLE || p.type == SQL_FLOAT) && p.scale == 0
            && literal.kind == LiteralKind::Integer && literal.digits <= 15 && !negativeZero;
    }
    }
    return false;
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

void ScriptRunner::throwUnlessBlockRetryable(const EDatabaseError &e, const ScriptStatement &first)
{
    throwIfCancelled(e, first);
    // Without the connection its statements cannot run again one by one.
    if (e.isConnectionLost() || !m_transaction || !m_transaction->DataBase()
        || !m_transaction->DataBase()->Connected())
        throw EScriptError(e.message(), first.number, first.line, first.text, e.gdsCode(), e.sqlCode());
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
    m_prepared = 0;
    m_unterminatedNumber = m_unterminatedLine = 0;
    m_cancel.store(false, std::memory_order_relaxed);
    const StatementSplitter &split = this->split();
    m_runAutoDdl = m_autoDdl;
    const DatabaseConnection *db = DataBase();
    m_runDialect = db ? db->SQLDialect() : 3;

    const QList<ScriptStatement> &list = split.statements();
    m_total = int(list.size());
    notifyProgress();
    m_shapes.assign(size_t(list.size()), Shape());
    m_characterSets.clear();
    dropPreparedBlocks();
    // The blocks live for this run only, however it ends.
    struct Drop {
        ScriptRunner *runner;
        ~Drop() { runner->dropPreparedBlocks(); }
    } drop{this};
    qsizetype i = 0;
    while (i < list.size()) {
        checkCancelled(list[i]);
        const ScriptStatement &st = list[i];
        if (!m_preparedBlocks.empty() && st.command != ClientCommand::Commit
            && st.command != ClientCommand::Rollback && st.kind != StatementKind::Insert
            && st.kind != StatementKind::Update && st.kind != StatementKind::Delete
            && st.kind != StatementKind::Merge)
            dropPreparedBlocks();
        if (m_preparedShapes) {
            const qsizetype next = runShapes(list, i);
            if (next > i) {
                i = next;
                continue;
            }
        }
        i = runPlain(list, i, list.size());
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

void ScriptRunner::dropPreparedBlocks()
{
    m_preparedBlocks.clear();
}

// One statement, or a run of plain DML before `to` as one block, as text.
qsizetype ScriptRunner::runPlain(const QList<ScriptStatement> &list, qsizetype i, qsizetype to)
{
    // Runs of plain DML go to the server as one block: one request
    // instead of one each.
    if (batchable(list[i])) {
        qsizetype j = i;
        qsizetype bytes = 0;
        while (j < to && j - i < kBatchStatements && batchable(list[j])
               && bytes + encodedSizeBound(list[j].text) <= kBatchBytes) {
            bytes += encodedSizeBound(list[j].text) + kGuardBytes;
            ++j;
        }
        if (j - i > 1) {
            qsizetype failed = j;
            timed(list[i], list[j - 1], [&] { failed = runBatch(list, i, j); });
            notifyProgress();
            if (failed == j)
                return j;
            return runFailed(list, failed);
        }
    }
    timed(list[i], list[i], [&] { runOne(list[i]); });
    notifyProgress();
    return i + 1;
}

const StatementShape &ScriptRunner::shapeAt(const QList<ScriptStatement> &list, qsizetype index)
{
    Shape &s = m_shapes[size_t(index)];
    if (!s.known) {
        s.known = true;
        if (list[index].isBatchableDml()) {
            s.shape = shapeOf(list[index]);
            if (!s.shape.isEmpty())
                s.text = s.shape.text();
        }
    }
    return s.shape;
}

QString ScriptRunner::declaredType(const XSQLVAR &v, DatabaseConnection &db)
{
    const auto characterSet = [&](int id) -> const CharacterSet * {
        if (m_characterSets.isEmpty()) {
            SqlStatement q(db, *m_transaction);
            q.prepare(QStringLiteral("SELECT RDB$CHARACTER_SET_ID, TRIM(RDB$CHARACTER_SET_NAME), "
                                     "RDB$BYTES_PER_CHARACTER FROM RDB$CHARACTER_SETS"));
            q.execute();
            while (q.fetch())
                m_characterSets.insert(q.value(0).toInt(),
                                       {q.text(1), qMax(1, q.value(2).toInt())});
        }
        const auto it = m_characterSets.constFind(id);
        return it == m_characterSets.constEnd() ? nullptr : &*it;
    };
    const int scale = -v.sqlscale;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        return scale ? QStringLiteral("NUMERIC(4, %1)").arg(scale) : QStringLiteral("SMALLINT");
    case SQL_LONG:
        return scale ? QStringLiteral("NUMERIC(9, %1)").arg(scale) : QStringLiteral("INTEGER");
    case SQL_INT64:
        return scale ? QStringLiteral("NUMERIC(18, %1)").arg(scale) : QStringLiteral("BIGINT");
    case SQL_FLOAT:
        return scale ? QString() : QStringLiteral("FLOAT");
    case SQL_DOUBLE:
        return scale ? QString() : QStringLiteral("DOUBLE PRECISION");
    case SQL_TYPE_DATE:
        return QStringLiteral("DATE");
    case SQL_TYPE_TIME:
        return QStringLiteral("TIME");
    case SQL_TIMESTAMP:
        return QStringLiteral("TIMESTAMP");
    case SQL_BOOLEAN:
        return QStringLiteral("BOOLEAN");
    case SQL_TEXT:
    case SQL_VARYING: {
        const CharacterSet *cs = characterSet(v.sqlsubtype & 0xFF);
        if (!cs || v.sqllen % cs->bytesPerCharacter != 0)
            return QString();
        return QStringLiteral("%1(%2) CHARACTER SET %3")
            .arg((v.sqltype & ~1) == SQL_TEXT ? QLatin1String("CHAR") : QLatin1String("VARCHAR"))
            .arg(v.sqllen / cs->bytesPerCharacter)
            .arg(cs->name);
    }
    case SQL_BLOB: {
        if (v.sqlsubtype != 1)
            return QStringLiteral("BLOB SUB_TYPE %1").arg(v.sqlsubtype);
        const CharacterSet *cs = characterSet(v.sqlscale & 0xFF);
        return cs ? QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET %1").arg(cs->name) : QString();
    }
    default:
        return QString();
    }
}

// A run of INSERTs of the same shape from `from` on, prepared once as a
// block of rows with parameters. Statements whose literals the parameters
// do not carry exactly, and the run as a whole when the shape cannot be
// prepared, go as text. Returns the statement after those it ran (`from`
// when it ran none).
qsizetype ScriptRunner::runShapes(const QList<ScriptStatement> &list, qsizetype from)
{
    if (m_runDialect != 3 || from + kMinShapeRun > list.size())
        return from;
    // Statements of one shape read the same up to their first literal, which
    // comes after VALUES: those that differ before it are no run, and need no
    // shape.
    const QString &text = list[from].text;
    const qsizetype values = text.indexOf(QLatin1String("VALUES"), 0, Qt::CaseInsensitive);
    if (values < 0 || !list[from].isBatchableDml())
        return from;
    const QStringView head = QStringView(text).first(values + 6);
    for (qsizetype k = from + 1; k < from + kMinShapeRun; ++k)
        if (!list[k].isBatchableDml() || !QStringView(list[k].text).startsWith(head))
            return from;
    if (shapeAt(list, from).isEmpty())
        return from;
    const QString &shapeText = m_shapes[size_t(from)].text;
    // Inside the block a bare name could mean one of its parameters.
    if (shapeText.contains(kBlockNames, Qt::CaseInsensitive))
        return from;
    qsizetype end = from + 1;
    while (end < list.size() && !shapeAt(list, end).isEmpty() && m_shapes[size_t(end)].text == shapeText)
        ++end;
    if (end - from < kMinShapeRun)
        return from;

    const StatementShape &headShape = m_shapes[size_t(from)].shape;
    const qsizetype columns = headShape.literals.size();
    DatabaseConnection *db = nullptr;
    PreparedShape *cached = nullptr;
    try {
        db = &connectedDatabase();
        if (m_preparedSerial != db->attachmentSerial()) {
            dropPreparedBlocks();
            m_preparedSerial = db->attachmentSerial();
        }
        const auto known = m_preparedBlocks.find(shapeText);
        if (known != m_preparedBlocks.end()) {
            cached = &known->second;
        } else {
            PreparedShape entry;
            SqlStatement single(*db, *m_transaction);
            single.setDialect(3);
            single.prepare(shapeText);
            if (single.type() == StatementType::Insert && single.parameterCount() == columns) {
                qsizetype rowBytes = 0;
                qsizetype declarations = 0;
                for (int p = 0; p < columns; ++p) {
                    const XSQLVAR &v = single.parameter(p);
                    entry.types.push_back({short(v.sqltype & ~1), v.sqlscale, v.sqllen});
                    entry.declared << declaredType(v, *db);
                    if (entry.declared.last().isEmpty())
                        break;
                    rowBytes += v.sqllen + 10;
                    declarations += entry.declared.last().size() + 16;
                }
                if (entry.declared.size() == columns && !entry.declared.contains(QString())) {
                    const qsizetype textBytes =
                        declarations + encodedSizeBound(shapeText) + columns * 6 + kGuardBytes;
                    entry.rows = qMin(kShapeRows, qMin(kShapeMessageBytes / qMax<qsizetype>(1, rowBytes),
                                                       kBatchBytes / textBytes));
                }
            }
            entry.guarded = entry.rows < 2 || !onlyLiterals(headShape)
                || leavesLastingEffects(*db, insertTarget(shapeText));
            cached = &(m_preparedBlocks[shapeText] = std::move(entry));
        }
    } catch (const EDatabaseError &e) {
        throwIfCancelled(e, list[from]);
        cached = nullptr;
    } catch (const quillet::Exception &) {
        cached = nullptr;
    }
    const qsizetype rows = cached ? cached->rows : 0;
    if (rows < 2) {
        // The shape does not go prepared: the run goes as text.
        qsizetype i = from;
        while (i < end) {
            if (i > from)
                checkCancelled(list[i]);
            i = runPlain(list, i, end);
        }
        return end;
    }

    const auto carried = [&](qsizetype index) {
        const StatementShape &shape = m_shapes[size_t(index)].shape;
        for (qsizetype p = 0; p < columns; ++p)
            if (!carriesExactly(shape.literals[p], cached->types[size_t(p)]))
                return false;
        return true;
    };
    const auto literalBytes = [&](qsizetype index) {
        qsizetype n = 0;
        for (const StatementLiteral &l : m_shapes[size_t(index)].shape.literals)
            n += encodedSizeBound(l.value) + 2;
        return n;
    };
    // The blocks by their number of rows: a full one and the last, shorter one.
    std::map<qsizetype, std::unique_ptr<SqlStatement>> &blocks = cached->blocks;
    const QStringList &declared = cached->declared;
    const auto blockOf = [&](qsizetype count) -> SqlStatement & {
        std::unique_ptr<SqlStatement> &block = blocks[count];
        if (!block) {
            QString parameters;
            for (qsizetype r = 0; r < count; ++r)
                for (qsizetype p = 0; p < columns; ++p) {
                    if (r || p)
                        parameters += QLatin1String(", ");
                    parameters += QStringLiteral("%1%2 %3 = ?")
                                      .arg(kBlockParameter)
                                      .arg(r * columns + p + 1)
                                      .arg(declared[p]);
                }
            const QString text = guardedBlock(
                parameters, count,
                [&](QString &out, qsizetype r) {
                    out += headShape.text(QString(QLatin1Char(':')) + kBlockParameter, int(r * columns));
                },
                cached->guarded);
            auto statement = std::make_unique<SqlStatement>(*db, *m_transaction);
            statement->setDialect(3);
            statement->prepare(text);
            block = std::move(statement);
        }
        return *block;
    };

    qsizetype i = from;
    bool prepared = true;
    while (i < end) {
        if (i > from)
            checkCancelled(list[i]);
        qsizetype j = i;
        qsizetype bytes = 0;
        if (prepared)
            while (j < end && j - i < rows && carried(j) && bytes + literalBytes(j) <= kBatchBytes) {
                bytes += literalBytes(j);
                ++j;
            }
        if (j - i < 2) {
            // Literals that stay in the text, up to the next statement that
            // goes prepared.
            qsizetype to = i + 1;
            while (prepared && to < end && !carried(to))
                ++to;
            i = runPlain(list, i, prepared ? to : end);
            continue;
        }
        const ScriptStatement &first = list[i];
        for (qsizetype k = i; k < j; ++k)
            notifyParse(list[k].text);
        qsizetype failed = j;
        try {
            SqlStatement &block = blockOf(j - i);
            for (qsizetype k = i; k < j; ++k) {
                const QList<StatementLiteral> &literals = m_shapes[size_t(k)].shape.literals;
                for (qsizetype p = 0; p < columns; ++p) {
                    const StatementLiteral &l = literals[p];
                    block.bind(int((k - i) * columns + p),
                               l.kind == LiteralKind::Null ? QVariant() : QVariant(l.value));
                }
            }
            timed(first, list[j - 1], [&] {
                block.execute();
                failed = guardedResult(block, list, i, j);
            });
        } catch (const EScriptError &) {
            throw;
        } catch (const EDatabaseError &e) {
            throwUnlessBlockRetryable(e, first);
            // A guarded block stops before its first statement ran (it
            // could not be prepared, or the server refused a parameter's
            // text); one without handlers is undone whole, and its
            // statements leave nothing else. Its statements go as text,
            // and the failing one reports itself as it would without the block.
            if (!blocks.count(j - i) || !blocks[j - i])
                prepared = false; // the block could not be prepared: the rest goes as text
            for (qsizetype k = i; k < j;)
                k = runPlain(list, k, j);
            i = j;
            continue;
        }
        m_executed += int(failed - i);
        m_prepared += int(failed - i);
        notifyProgress();
        i = failed < j ? runFailed(list, failed) : j;
    }
    return end;
}

bool ScriptRunner::leavesLastingEffects(DatabaseConnection &db, const QString &table)
{
    // Triggers (CHECK constraints are triggers too), identity columns and
    // the checks of domains (which may call functions) may take sequence
    // values or do what a savepoint does not undo; a view passes its rows
    // on to a table's.
    try {
        SqlStatement q(db, *m_transaction);
        q.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = ? AND R.RDB$VIEW_BLR IS NULL "
            "AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS T WHERE T.RDB$RELATION_NAME = R.RDB$RELATION_NAME) "
            "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS F WHERE F.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
            "AND F.RDB$IDENTITY_TYPE IS NOT NULL) "
            "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS F JOIN RDB$FIELDS D "
            "ON D.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE WHERE F.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
            "AND D.RDB$VALIDATION_BLR IS NOT NULL)"));
        q.bind(0, table);
        q.execute();
        return !q.fetch() || q.value(0).toInt() == 0;
    } catch (const EDatabaseError &e) {
        throwIfCancelled(e, ScriptStatement());
        return true; // a server without identity columns: guarded, to be safe
    }
}

qsizetype ScriptRunner::guardedResult(SqlStatement &block, const QList<ScriptStatement> &list, qsizetype from,
                                      qsizetype to)
{
    // The block runs as its row is fetched.
    if (!block.fetch())
        return to;
    const qsizetype place = block.isNull(0) ? 0 : block.value(0).toLongLong();
    const ISC_STATUS code = block.isNull(1) ? 0 : ISC_STATUS(block.value(1).toLongLong());
    block.closeCursor();
    if (place <= 0 || place > to - from)
        return to;
    const qsizetype failed = from + place - 1;
    // The server stopped the statement because cancel() asked it to.
    if (code == isc_cancelled && m_cancel.exchange(false, std::memory_order_relaxed))
        throw EScriptCancelled(list[failed].number, list[failed].line, list[failed].text);
    return failed;
}

qsizetype ScriptRunner::runFailed(const QList<ScriptStatement> &list, qsizetype failed)
{
    // The block undid the statement alone; it runs once more by itself to
    // report its own message (or to run, when only the block form failed).
    timed(list[failed], list[failed], [&] { runOne(list[failed]); });
    notifyProgress();
    return failed + 1;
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

qsizetype ScriptRunner::runBatch(const QList<ScriptStatement> &list, qsizetype from, qsizetype to)
{
    const ScriptStatement &first = list[from];
    for (qsizetype k = from; k < to; ++k)
        notifyParse(list[k].text);
    const QString block = guardedBlock(QString(), to - from, [&](QString &out, qsizetype k) {
        out += list[from + k].text;
    });
    qsizetype failed = to;
    try {
        DatabaseConnection &db = connectedDatabase();
        SqlStatement q(db, *m_transaction);
        q.setDialect(m_runDialect);
        q.prepare(block);
        q.execute();
        failed = guardedResult(q, list, from, to);
    } catch (const EScriptError &) {
        throw;
    } catch (const EDatabaseError &e) {
        throwUnlessBlockRetryable(e, first);
        // Every statement has a handler: the block stopped before any of
        // them ran (the server refused the block form). They run one by one.
        for (qsizetype k = from; k < to; ++k)
            runOne(list[k]);
        return to;
    } catch (const quillet::Exception &e) {
        throw EScriptError(e.message(), first.number, first.line, first.text);
    }
    m_executed += int(failed - from);
    return failed;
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
