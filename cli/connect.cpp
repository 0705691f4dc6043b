/*
 * Turns the options into connection settings and explains failures that those settings may have
 * caused. Both functions rest on the same character set option: one hands it to the connection,
 * the other judges a failure by it.
 */
#include "commands.h"

#include "connection.h"
#include "textfile.h"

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
    // The dialect is given twice, to the setter and as a parameter, and both must agree. The
    // defaults give "sql_dialect=3" and "lc_ctype=WIN1252".
    connection.setParams({QStringLiteral("sql_dialect=%1").arg(options.dialect),
                          QStringLiteral("lc_ctype=") + options.charset});
}

// Only for WIN1252 is the sent text itself checked; with other sets the hint depends on the
// wording of the message.
QString failureText(const Options &options, const QString &message, QStringView sent)
{
    const QString charset = options.charset.toUpper();
    if (charset == QLatin1String("UTF8") || charset == QLatin1String("UNICODE_FSS"))
        return message;
    // The server could not put a name or value into the connection's set, or
    // the text sent held characters the set has not (they went as '?').
    const bool cause = message.contains(QLatin1String("Cannot transliterate"), Qt::CaseInsensitive)
        || (charset == QLatin1String("WIN1252") && !canEncodeWindows1252(sent));
    if (!cause)
        return message;
    return message + QStringLiteral("\nuse --charset UTF8: the character set %1 cannot carry every character "
                                    "of the names or text")
                         .arg(charset);
}

} // namespace quillet::cli
