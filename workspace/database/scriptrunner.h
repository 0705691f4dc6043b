#pragma once
// The script runner (the data module's UIBScript1): runs the statements of a
// script in order on a transaction's connection. Client commands (SET TERM,
// SET SQL DIALECT, SET AUTODDL, SET NAMES, COMMIT, ROLLBACK) are handled here;
// everything else goes to the server, one round trip per statement. The first
// failing statement stops the run with EScriptError; what ran before it stays
// in the transaction (nothing is rolled back, the caller commits).

#include "connection.h"
#include "scriptsplitter.h"

#include <QPointer>
#include <functional>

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

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    using ParseHandler = std::function<void(const QString &statement)>;

    explicit ScriptRunner(QObject *parent = nullptr);

    QStringList Script() const { return m_script; }
    void setScript(const QStringList &lines) { m_script = lines; }

    // The transaction statements run in; its connection is the runner's.
    DatabaseTransaction *Transaction() const { return m_transaction; }
    void setTransaction(DatabaseTransaction *transaction) { m_transaction = transaction; }
    DatabaseConnection *DataBase() const;

    // Auto-DDL at the start of each run (a script may switch it with SET AUTODDL).
    bool AutoDDL() const { return m_autoDdl; }
    void setAutoDDL(bool on) { m_autoDdl = on; }
    // Attach the connection when a statement needs it and it is detached
    // (for the command line; the program attaches before it runs scripts).
    bool AutoConnect() const { return m_autoConnect; }
    void setAutoConnect(bool on) { m_autoConnect = on; }

    // OnParse receives each statement's text before it runs. With a receiver
    // the handler is called only while the receiver exists. Replacing or
    // clearing the handler is safe at any time, from inside it too.
    void setOnParse(QObject *receiver, ParseHandler handler);
    void setOnParse(ParseHandler handler) { setOnParse(nullptr, std::move(handler)); }
    void clearOnParse() { setOnParse(nullptr, nullptr); }
    bool hasOnParse() const;

    // Runs the script. Raises EScriptError for the first statement that fails.
    void ExecuteScript();

    // Statements completed by the last run (client commands included).
    int executedCount() const { return m_executed; }

private:
    void runOne(const ScriptStatement &st);
    void runBatch(const QList<ScriptStatement> &list, qsizetype from, qsizetype to);
    void runStatement(const ScriptStatement &st);
    DatabaseConnection &connectedDatabase();
    void runServerStatement(const ScriptStatement &st, DatabaseConnection &db);
    void createDatabase(const ScriptStatement &st, DatabaseConnection &db);
    void notifyParse(const QString &text);

    QStringList m_script;
    QPointer<DatabaseTransaction> m_transaction;
    bool m_autoDdl = true;
    bool m_autoConnect = false;
    QPointer<QObject> m_parseReceiver;
    bool m_parseHasReceiver = false;
    ParseHandler m_parseHandler;
    int m_executed = 0;

    // State of the run in progress.
    bool m_runAutoDdl = true;
    int m_runDialect = 3;
};

} // namespace quillet::db
