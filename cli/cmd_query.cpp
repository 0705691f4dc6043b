// quillet-cli query: runs one SQL statement and prints its result as CSV
// (header line, RFC 4180 quoting, UTF-8) on standard output. A statement
// without a result set is run and committed; the rows it changed go to
// standard error. The SQL comes from the arguments (joined by blanks) or,
// when there are none or the only one is "-", from standard input.

#include "commands.h"

#include "querycsv.h"
#include "statement.h"

#include <QFile>
#include <cstdio>

namespace quillet::cli {

using namespace quillet::db;

namespace {

QString readSql(const Options &options)
{
    if (!options.arguments.isEmpty() && options.arguments != QStringList{QStringLiteral("-")})
        return options.arguments.join(u' ');
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

} // namespace

int runQuery(const Options &options)
{
    QString sql = readSql(options);
    // Terminators as isql wants them are not part of the statement, nor are
    // the blanks around them.
    while (!sql.isEmpty() && (sql.back() == u';' || sql.back().isSpace()))
        sql.chop(1);
    sql = sql.trimmed();
    if (sql.isEmpty()) {
        std::fputs("quillet-cli query: no SQL given\n", stderr);
        return 2;
    }

    DatabaseConnection db;
    configureConnection(options, db);
    db.setConnected(true);

    DatabaseTransaction tr;
    tr.setDataBase(&db);
    {
        SqlStatement st(db, tr);
        st.prepare(sql);
        st.execute();
        if (st.returnsRows()) {
            CsvWriter out(stdout);
            out.writeResult(st);
        } else if (st.countsRows()) {
            std::fprintf(stderr, "%lld rows affected\n", static_cast<long long>(st.rowsAffected()));
        }
    }
    tr.Commit();
    db.setConnected(false);
    return 0;
}

} // namespace quillet::cli
