#pragma once
// Shared pieces of the workbench tests: an embedded database made from the
// fixture schema, and its metadata read the way the workbench reads it.

#include "connection.h"
#include "dbtest.h"
#include "meta.h"
#include "scriptrunner.h"
#include "testenv.h"
#include "textfile.h"

#include <memory>

namespace quillet::test {

inline QString workbenchFixture() { return QStringLiteral(WORKBENCH_FIXTURE); }

// Creates the database (a file, or host/port:path on a server) and runs the
// fixture script into it.
inline void createFixtureDatabase(const QString &databaseName, const QString &user = QStringLiteral("SYSDBA"),
                                  const QString &password = QStringLiteral("masterkey"))
{
    db::DatabaseConnection c;
    configure(c, databaseName, user, password);
    c.createDatabase(createStatement(databaseName, user, password), 3);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::ScriptRunner runner;
    runner.setTransaction(&tr);
    runner.setScript(readTextLines(workbenchFixture(), nullptr, Utf8Detection::On));
    runner.ExecuteScript();
    tr.Commit();
    c.setConnected(false);
}

// The metadata of a database file (the connection is closed again, since the
// embedded engine opens a file for one process at a time).
inline std::shared_ptr<db::TMetaDatabase> readMetadata(const QString &file)
{
    db::DatabaseConnection c;
    configure(c, file);
    c.setConnected(true);
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    auto meta = std::make_shared<db::TMetaDatabase>();
    meta->LoadFromDatabase(tr);
    tr.Commit();
    c.setConnected(false);
    return meta;
}

} // namespace quillet::test
