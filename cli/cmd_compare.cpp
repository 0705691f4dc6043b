// quillet-cli compare: the script that makes --target like --database on
// standard output (or --output FILE). Exit 0 when they are equal, 1 when
// they differ (like diff), 2 when either cannot be read or the script cannot
// be written.

#include "commands.h"

#include "exceptions.h"
#include "metacatalog.h"
#include "schemacompare.h"

#include <cstdio>

namespace quillet::cli {

void readCatalogOf(const Options &options, db::catalog::Catalog &catalog)
{
    db::DatabaseConnection connection;
    configureConnection(options, connection);
    connection.setConnected(true);
    db::DatabaseTransaction transaction;
    transaction.setDataBase(&connection);
    db::catalog::readCatalog(transaction, catalog);
    if (options.sequenceValues)
        db::catalog::readSequenceValues(transaction, catalog);
    transaction.Commit();
    connection.setConnected(false);
}

int compareDatabases(const Options &options)
{
    try {
        db::catalog::Catalog source, target;
        readCatalogOf(options, source);
        Options other = options;
        other.database = options.target;
        if (!options.targetUser.isEmpty())
            other.user = options.targetUser;
        if (!options.targetPassword.isEmpty())
            other.password = options.targetPassword;
        readCatalogOf(other, target);
        const db::compare::SchemaComparison comparison(source, target);
        db::compare::ScriptOptions scriptOptions;
        scriptOptions.drops = options.drops;
        scriptOptions.sequenceValues = options.sequenceValues;
        const QString script = comparison.script(scriptOptions);
        writeOut(script);
        // Sequence values that differ are a difference once asked for.
        return comparison.diff().isEmpty() && script.isEmpty() ? 0 : 1;
    } catch (const EInOutError &) {
        throw; // the script was lost: main says so
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", failureText(options, e.message()).toLocal8Bit().constData());
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

} // namespace quillet::cli
