#include "commands.h"

#include "meta.h"


namespace quillet::cli {

// Attaches with the command-line options and reads the metadata tree in one
// transaction; shared by tree and ddl.
void loadMetadata(const Options &options, db::TMetaDatabase &meta)
{
    db::DatabaseConnection connection;
    configureConnection(options, connection);
    connection.setConnected(true);
    db::DatabaseTransaction transaction;
    transaction.setDataBase(&connection);
    meta.LoadFromDatabase(transaction);
    transaction.Commit();
    connection.setConnected(false);
}

int printTree(const Options &options)
{
    db::TMetaDatabase meta;
    loadMetadata(options, meta);
    writeOut(meta.TreeText());
    return 0;
}

} // namespace quillet::cli
