#include "commands.h"

#include "connection.h"

namespace quillet::cli {

void configureConnection(const Options &options, db::DatabaseConnection &connection)
{
    if (options.database.isEmpty())
        throw db::EDatabaseError(QStringLiteral("No database given (--database)."));
    connection.setLibraryName(options.library);
    connection.setDatabaseName(options.database);
    connection.setUserName(options.user);
    connection.setPassWord(options.password);
    connection.setRole(options.role);
    connection.setSQLDialect(options.dialect);
    connection.setParams({QStringLiteral("sql_dialect=%1").arg(options.dialect),
                          QStringLiteral("lc_ctype=") + options.charset});
}

} // namespace quillet::cli
