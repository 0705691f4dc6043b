#include "commands.h"

#include "exceptions.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace quillet::cli;

namespace {

int usage()
{
    std::fputs("usage: quillet-cli COMMAND [options] [arguments]\n"
               "  run   --database DB [--user U] [--password P] [--role R] FILE\n"
               "  query --database DB [--user U] [--password P] [--role R] SQL\n"
               "  users --host HOST/PORT --user U --password P\n"
               "  tree  --database DB [...]\n"
               "  ddl   --database DB [...]\n"
               "DB is a plain path (embedded engine) or host/port:path. User and password\n"
               "default to ISC_USER and ISC_PASSWORD. Other options: --charset CS (WIN1252),\n"
               "--dialect N (3), --library NAME (FBCLIENT.DLL).\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();

    Options o;
    o.user = qEnvironmentVariable("ISC_USER");
    o.password = qEnvironmentVariable("ISC_PASSWORD");
    while (!args.isEmpty()) {
        const QString a = args.first();
        if (!a.startsWith(QLatin1String("--")))
            break;
        args.removeFirst();
        if (a == QLatin1String("--")) 
            break;
        if (args.isEmpty())
            return usage();
        const QString v = args.takeFirst();
        if (a == QLatin1String("--database"))
            o.database = v;
        else if (a == QLatin1String("--host"))
            o.host = v;
        else if (a == QLatin1String("--user"))
            o.user = v;
        else if (a == QLatin1String("--password"))
            o.password = v;
        else if (a == QLatin1String("--role"))
            o.role = v;
        else if (a == QLatin1String("--charset"))
            o.charset = v;
        else if (a == QLatin1String("--library"))
            o.library = v;
        else if (a == QLatin1String("--dialect"))
            o.dialect = v.toInt();
        else
            return usage();
    }
    o.arguments = args;

    try {
        if (command == QLatin1String("run"))
            return runScript(o);
        if (command == QLatin1String("query"))
            return runQuery(o);
        if (command == QLatin1String("users"))
            return listUsers(o);
        if (command == QLatin1String("tree"))
            return printTree(o);
        if (command == QLatin1String("ddl"))
            return printDdl(o);
    } catch (const quillet::Exception &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return usage();
}
