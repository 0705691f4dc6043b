#pragma once
// The script runner (the data module's UIBScript1): runs the statements of a
// script in order on a transaction's connection. Client commands (SET TERM,
// SET SQL DIALECT, SET AUTODDL, SET NAMES, COMMIT, ROLLBACK) are handled here;
// everything else goes to the server, one round trip per statement, except
// runs of plain DML, which go as one EXECUTE BLOCK each. A run of INSERTs of
// the same shape (the same text once the literals of the VALUES list are
// taken out, see shapeOf) is prepared once as an EXECUTE BLOCK of many rows
// with parameters, and executed with the literals of its statements. In a
// block each statement runs under a handler of its own, so a failing one is
// undone alone and those before it never run again (a block whose statements
// can leave nothing a savepoint does not undo goes without handlers). The
// failing statement runs once more by itself, only to report its message.
// The first failing statement stops the run with EScriptError; what ran
// before it stays in the transaction (nothing is rolled back, the caller commits).

#include "connection.h"
#include "scriptsplitter.h"
#include "statement.h"

#include <QHash>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace quillet::db {

// A failing script statement: the server's (or the splitter's) message with
// the statement's number and its first line in the script.
class EScriptError : public EDatabaseError {
public:
    EScriptError(const QString &reason, int statementNumber, int line, const QString &statement,
                 ISC_STATUS gdsCode = 0, int sqlCode = 0);
    const char *className() const noexcept override { return "EScriptError"; }
    // The message without the position.
    const QString &reason() const { return m_reason; }
    int statementNumber() const { return m_number; }
    int line() const { return m_line; }
    const QString &statement() const { return m_statement; }

private:
    QString m_reason;
    int m_number;
    int m_line;
    QString m_statement;
};

// A run stopped by ScriptRunner::cancel(): the statement is the first one
// that did not run.
class EScriptCancelled : public EScriptError {
public:
    EScriptCancelled(int statementNumber, int line, const QString &statement);
    const char *className() const noexcept override { return "EScriptCancelled"; }
};

// How long a statement (or a run of DML sent as one block) took, and the
// rows of user tables it changed, triggers included.
struct StatementTiming {
    int number = 0;     // the (first) statement's number
    int lastNumber = 0; // the last statement's number: the same one unless a block
    int line = 0;
    qint64 elapsedUs = 0;
    qint64 rowsChanged = -1; // -1 when the database was not attached before it ran
};

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    using ParseHandler = std::function<void(const QString &statement)>;
    // Statements completed so far (client commands included) of the total.
    using ProgressHandler = std::function<void(int done, int total)>;

    explicit ScriptRunner(QObject *parent = nullptr);

    QStringList Script() const { return m_script; }
    void setScript(const QStringList &lines);
    // The statements of the script (client commands included), known before
    // it runs; a script with a syntax error counts those before the error.
    int statementCount() const;

    // The transaction statements run in; its connection is the runner's.
    DatabaseTransaction *Transaction() const { return m_transaction; }
    void setTransaction(DatabaseTransaction *transaction) { m_transaction = transaction; }
    DatabaseConnection *DataBase() const;

    // Auto-DDL at the start of each run (a script may switch it with SET AUTODDL).
    bool AutoDDL() const { return m_autoDdl; }
    void setAutoDDL(bool on) { m_autoDdl = on; }
    // Auto-DDL where the last run stopped, as its script left it.
    bool runAutoDDL() const { return m_runAutoDdl; }
    // Attach the connection when a statement needs it and it is detached
    // (for the command line; the program attaches before it runs scripts).
    bool AutoConnect() const { return m_autoConnect; }
    void setAutoConnect(bool on) { m_autoConnect = on; }
    // Runs of INSERTs of the same shape go prepared (on unless switched off;
    // off, every run of DML goes as text).
    bool preparedShapes() const { return m_preparedShapes; }
    void setPreparedShapes(bool on) { m_preparedShapes = on; }

    // OnParse receives each statement's text before it runs; the statements
    // of a batch are announced together, before the batch is sent (and again,
    // one by one, when the server refuses the batch and they run alone). With
    // a receiver the handler is called only while the receiver exists.
    // Replacing or clearing the handler is safe at any time, from inside it too.
    void setOnParse(QObject *receiver, ParseHandler handler);
    void setOnParse(ParseHandler handler) { setOnParse(nullptr, std::move(handler)); }
    void clearOnParse() { setOnParse(nullptr, nullptr); }
    bool hasOnParse() const;
    // Called with (0, total) when a run starts and after every statement or
    // batch; the same receiver rule as OnParse.
    void setOnProgress(QObject *receiver, ProgressHandler handler);

    // With a handler, each statement or block is timed and its changed rows
    // are counted from the attachment's counters (two more round trips each,
    // so only when asked for); called on the running thread after each one.
    using TimingHandler = std::function<void(const StatementTiming &)>;
    void setOnStatementTimed(TimingHandler handler) { m_timingHandler = std::move(handler); }

    // Runs the script. Raises EScriptError for the first statement that
    // fails, EScriptCancelled when cancel() stopped it.
    void ExecuteScript();
    // Stops the run in progress before its next statement or batch; safe from
    // any thread. A new run clears it. A statement the server stops on
    // request of the same caller (the client's cancel on the runner's
    // attachment) ends the run as cancelled too.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

    // Statements completed by the last run (client commands included).
    int executedCount() const { return m_executed; }
    // Of those, the statements that went as parameters of a prepared shape.
    int preparedCount() const { return m_prepared; }
    // The last statement of the last run had no terminator (it ran, as isql
    // runs it); its number and line, 0 when every statement was terminated.
    int unterminatedStatement() const { return m_unterminatedNumber; }
    int unterminatedLine() const { return m_unterminatedLine; }

private:
    void runOne(const ScriptStatement &st, bool announce = true);
    qsizetype runPlain(const QList<ScriptStatement> &list, qsizetype from, qsizetype to);
    qsizetype runShapes(const QList<ScriptStatement> &list, qsizetype from);
    const StatementShape &shapeAt(const QList<ScriptStatement> &list, qsizetype index);
    QString declaredType(const XSQLVAR &v, DatabaseConnection &db);
    // Runs [from, to) as one guarded block: returns the statement that
    // failed in it (undone, not yet reported) or `to`.
    qsizetype runBatch(const QList<ScriptStatement> &list, qsizetype from, qsizetype to);
    // Whether INSERTs into the table may leave what a savepoint does not undo.
    bool leavesLastingEffects(DatabaseConnection &db, const QString &table);
    // The place of the failing statement a guarded block returned, or `to`
    // (always for a block without handlers).
    qsizetype guardedResult(SqlStatement &block, const QList<ScriptStatement> &list, qsizetype from,
                            qsizetype to);
    // Runs the statement a guarded block undid, alone; returns the next one.
    qsizetype runFailed(const QList<ScriptStatement> &list, qsizetype failed);
    void checkCancelled(const ScriptStatement &next);
    void throwIfCancelled(const EDatabaseError &e, const ScriptStatement &st);
    // A block (batched text or prepared shape) failed on e: raises when its
    // statements cannot be run again one by one to find the failing one.
    void throwUnlessBlockRetryable(const EDatabaseError &e, const ScriptStatement &first);
    void notifyProgress();
    const StatementSplitter &split() const;
    void runStatement(const ScriptStatement &st);
    DatabaseConnection &connectedDatabase();
    void runServerStatement(const ScriptStatement &st, DatabaseConnection &db);
    void createDatabase(const ScriptStatement &st, DatabaseConnection &db);
    void notifyParse(const QString &text);
    template <class Run>
    void timed(const ScriptStatement &first, const ScriptStatement &last, Run &&run);

    QStringList m_script;
    QPointer<DatabaseTransaction> m_transaction;
    bool m_autoDdl = true;
    bool m_autoConnect = false;
    bool m_preparedShapes = true;
    QPointer<QObject> m_parseReceiver;
    bool m_parseHasReceiver = false;
    ParseHandler m_parseHandler;
    QPointer<QObject> m_progressReceiver;
    bool m_progressHasReceiver = false;
    ProgressHandler m_progressHandler;
    TimingHandler m_timingHandler;
    mutable std::unique_ptr<StatementSplitter> m_split; // of m_script, made on demand
    std::atomic<bool> m_cancel{false};
    int m_executed = 0;
    int m_prepared = 0;
    int m_total = 0;
    int m_unterminatedNumber = 0;
    int m_unterminatedLine = 0;

    // State of the run in progress.
    bool m_runAutoDdl = true;
    int m_runDialect = 3;
    struct Shape {
        bool known = false;
        StatementShape shape;
        QString text;
    };
    std::vector<Shape> m_shapes; // of the statements, made as the run reaches them
    // What the server said of a shape, and its blocks prepared so far. They
    // stay across COMMIT and ROLLBACK while the script runs only DML: any
    // other statement drops them first (a prepared block keeps its tables
    // in use, and DDL could change them).
    struct PreparedShape {
        std::vector<ShapeParameter> types;
        QStringList declared; // the block's declaration of each parameter
        qsizetype rows = 0;   // of a full block; below 2 the shape goes as text
        // Its blocks have a handler per statement: the table's rows may
        // leave what a savepoint does not undo.
        bool guarded = true;
        std::map<qsizetype, std::unique_ptr<SqlStatement>> blocks; // by their number of rows
    };
    std::map<QString, PreparedShape> m_preparedBlocks; // by the shape's text
    quint64 m_preparedSerial = 0; // the attachment they were prepared on
    void dropPreparedBlocks();
    struct CharacterSet {
        QString name;
        int bytesPerCharacter = 1;
    };
    QHash<int, CharacterSet> m_characterSets; // of the attachment, read when a shape needs them
};

} // namespace quillet::db
