#pragma once
// quillet-cli: each sub-command is a function over the parsed options that
// returns the process exit code.

#include "scriptfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace quillet::db {
namespace catalog {
struct Catalog;
}
class DatabaseConnection;
struct RunStatistics;
}

namespace quillet::cli {

struct Options {
    QString command;    // run, query, users, tree, ddl, compare, monitor, backup, restore, validate, stats, sweep
    QString database;   // plain path (embedded) or host/port:path
    // compare: the database to make like --database, and its own credentials
    // (those of --database when not given)
    QString target;
    QString targetUser;
    QString targetPassword;
    bool drops = false; // compare --drops: drop what only the target has
    bool sequenceValues = false; // compare --sequence-values: set the source's sequence values
    QString host;       // host/port, for the services
    QString user;       // --user, else ISC_USER
    QString password;   // --password, else ISC_PASSWORD
    QString role;
    QString library = QStringLiteral("FBCLIENT.DLL");
    QString charset = QStringLiteral("WIN1252");
    int dialect = 3;
    ScriptEncoding encoding = ScriptEncoding::Detect; // run: --encoding UTF-8|WIN1252
    bool json = false;           // monitor, stats, deps, search: --json
    QString object;              // deps --object NAME
    QString column;              // deps --column COL
    bool transitive = false;     // deps --transitive
    bool regex = false;          // search --regex
    bool codeOnly = false;       // search --code-only
    qint64 cancelStatement = 0;  // monitor: --cancel-statement ID
    qint64 disconnect = 0;       // monitor: --disconnect ID
    bool plan = false;  // query --plan: the plan, without running
    bool stats = false; // query/run --stats: what the run cost, on standard error
    // query --format csv|json|insert[=TABLE]: how the result is written; the
    // table as typed (empty: the query's one table).
    QString format = QStringLiteral("csv");
    QString insertTable;
    QStringList arguments; // what follows the options (file, SQL text)
    // backup, restore, stats
    QString file;          // --file: the backup file
    // compare, ddl, query: --output FILE, the result saved whole in FILE
    // instead of written to standard output
    QString output;
    bool metadataOnly = false;
    bool noGarbageCollect = false;
    bool replace = false; // backup, restore: an existing file may be replaced
    int pageSize = 0;
    bool full = false;    // validate: the full validation (needs the database alone)
};

// The commands, and the parsing of a command line (without the program name)
// into options: the empty text, or a one-line description of what is wrong.
const QStringList &commandNames();
QString parseCommandLine(QStringList args, Options &options);

// The result of a command: standard output, or the --output file. Every
// write is checked and raises EInOutError with the system's reason;
// finishOutput flushes standard output, or saves the file whole when `keep`
// (raising EFCreateError when it cannot) and otherwise leaves it as it was.
void openOutput(const Options &options);
std::FILE *outputStream();
void writeOut(const QByteArray &bytes);
void writeOut(const QString &text);
void finishOutput(bool keep);

// Fills a connection from the options (database, user, password, role,
// library, dialect, character set); raises when no database was given.
void configureConnection(const Options &options, db::DatabaseConnection &connection);

// The message of a failure, with "use --charset UTF8" added when the
// connection's character set is the likely cause: the server could not
// transliterate a name or value into it, or `sent` holds characters it
// cannot carry.
QString failureText(const Options &options, const QString &message, QStringView sent = {});

// Attaches with the options and reads the catalogue in one transaction
// (compare, deps, search).
void readCatalogOf(const Options &options, db::catalog::Catalog &catalog);

// The --stats lines on standard error: a header, one line per table that
// moved, then elapsed_ms, fetches, reads, writes and marks.
void printStatistics(const db::RunStatistics &statistics);

int runScript(const Options &options);   // quillet-cli run
int runQuery(const Options &options);    // quillet-cli query
int listUsers(const Options &options);   // quillet-cli users
int printTree(const Options &options);   // quillet-cli tree
int printDdl(const Options &options);    // quillet-cli ddl
int compareDatabases(const Options &options); // quillet-cli compare
int runMonitor(const Options &options);  // quillet-cli monitor
int backupDatabase(const Options &options);   // quillet-cli backup
int restoreDatabase(const Options &options);  // quillet-cli restore
int validateDatabase(const Options &options); // quillet-cli validate
int printStatistics(const Options &options);  // quillet-cli stats
int sweepDatabase(const Options &options);    // quillet-cli sweep
int printDependencies(const Options &options); // quillet-cli deps
int searchDatabase(const Options &options);    // quillet-cli search

} // namespace quillet::cli
