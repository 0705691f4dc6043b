/*
 * Loads the database's metadata and writes out its whole DDL, leaving any exception to the caller.
 */
#include "commands.h"

#include "meta.h"

namespace quillet::cli {

void loadMetadata(const Options &options, db::TMetaDatabase &meta); // cmd_tree.cpp

int printDdl(const Options &options)
{
    db::TMetaDatabase meta;
    loadMetadata(options, meta);
    writeOut(meta.WholeDDL());
    return 0;
}

} // namespace quillet::cli
