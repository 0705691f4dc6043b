#pragma once
// Shared pieces of the database tests: the private test server (from the
// environment the test command sets) and embedded database files.

#include "connection.h"
#include "statement.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <optional>

namespace quillet::test {

struct TestServer {
    QString host = qEnvironmentVariable("QUILLET_FB_HOST", QStringLiteral("127.0.0.1"));
    QString port = qEnvironmentVariable("QUILLET_FB_PORT");
    QString user = qEnvironmentVariable("QUILLET_FB_USER", QStringLiteral("SYSDBA"));
    QString password = qEnvironmentVariable("QUILLET_FB_PASSWORD");
    QString dataDir = qEnvironmentVariable("QUILLET_FB_DATA");
    QString serverDir = qEnvironmentVariable("QUILLET_FB_SERVER_DIR");
    bool available() const { return !port.isEmpty() && !dataDir.isEmpty(); }
    // host/port:path of a database file in the server's data folder
    QString databaseName(const QString &file) const
    {
        return host + u'/' + port + u':' + QDir(dataDir).filePath(file);
    }
    QString serviceHost() const { return host + u'/' + port; }
};

// Stops the private server and starts it again on the same port (with
// scripts/fbserver.sh); started again when the guard goes, even after a
// check failed half-way, so that the tests after this one find it running.
struct ServerGuard {
    const TestServer &server;
    bool stopped = false;

    bool stop()
    {
        stopped = script({QStringLiteral("stop"), server.serverDir});
        return stopped;
    }
    bool start()
    {
        const bool ok = script({QStringLiteral("start"), server.serverDir, server.password});
        stopped = !ok;
        return ok;
    }
    ~ServerGuard()
    {
        if (stopped)
            start();
    }

private:
    bool script(const QStringList &arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FB_TEST_PORT"), server.port);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QUILLET_FBSERVER_SCRIPT), arguments);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// Skips a test that needs the private server when none was started; when the
// test command started one (QUILLET_REQUIRE_SERVER) a missing server fails.
#define QUILLET_REQUIRE_TEST_SERVER(server)                                                        \
    do {                                                                                           \
        if (!(server).available()) {                                                               \
            if (qEnvironmentVariableIsSet("QUILLET_REQUIRE_SERVER"))                               \
                QFAIL("the test command started a server, but its settings did not arrive");       \
            QSKIP("QUILLET_FB_PORT is not set: no test server");                                   \
        }                                                                                          \
    } while (false)

// Fills a connection for a database name with the usual settings.
inline void configure(db::DatabaseConnection &c, const QString &databaseName,
                      const QString &user = QStringLiteral("SYSDBA"),
                      const QString &password = QStringLiteral("masterkey"))
{
    c.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    c.setDatabaseName(databaseName);
    c.setUserName(user);
    c.setPassWord(password);
    c.setSQLDialect(3);
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=WIN1252")});
}

// CREATE DATABASE statement for a file (embedded path or host/port:path).
inline QString createStatement(const QString &databaseName, const QString &user,
                               const QString &password)
{
    return QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 8192 "
                          "DEFAULT CHARACTER SET WIN1252")
        .arg(databaseName, user, password);
}

// Runs a statement through an attachment of its own (as another user of the
// database would) and commits it.
inline void executeAside(const TestServer &server, const QString &databaseName, const QString &sql)
{
    db::DatabaseConnection c;
    configure(c, databaseName, server.user, server.password);
    c.setConnected(true);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::SqlStatement::executeImmediate(c, tr, sql, 3);
    tr.Commit();
    c.setConnected(false);
}

// The first value of a query's first row, read the same way; nothing when
// the query gives no row.
inline std::optional<QVariant> firstValueAside(const TestServer &server, const QString &databaseName,
                                               const QString &sql)
{
    db::DatabaseConnection c;
    configure(c, databaseName, server.user, server.password);
    c.setConnected(true);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    std::optional<QVariant> value;
    {
        db::SqlStatement st(c, tr);
        st.prepare(sql);
        st.execute();
        if (st.fetch())
            value = st.value(0);
        st.closeCursor();
    }
    tr.Commit();
    c.setConnected(false);
    return value;
}

} // namespace quillet::test
