#pragma once
// quillet-cli: each sub-command is a function over the parsed options that
// returns the process exit code.

#include <QString>
#include <QStringList>

namespace quillet::db {
class DatabaseConnection;
}

namespace quillet::cli {

struct Options {
    QString database;   // plain path (embedded) or host/port:path
    QString host;       // host/port, for the services
    QString user;       // --user, else ISC_USER
    QString password;   // --password, else ISC_PASSWORD
    QString role;
    QString library = QStringLiteral("FBCLIENT.DLL");
    QString charset = QStringLiteral("WIN1252");
    int dialect = 3;
    QStringList arguments; // what follows the options (file, SQL text)
};

// Fills a connection from the options (database, user, password, role,
// library, dialect, character set); raises when no database was given.
void configureConnection(const Options &options, db::DatabaseConnection &connection);

int runScript(const Options &options);   // quillet-cli run
int runQuery(const Options &options);    // quillet-cli query
int listUsers(const Options &options);   // quillet-cli users
int printTree(const Options &options);   // quillet-cli tree
int printDdl(const Options &options);    // quillet-cli ddl

} // namespace quillet::cli
