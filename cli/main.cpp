/*
 * Takes one quillet-cli command from its arguments to its exit code. main fills the options from
 * the environment and the command line, runCommand opens and finishes the output around the work,
 * and runSubcommand picks the command by name and turns its exceptions into exit codes. Output
 * failures bypass that last step and are answered one level up, so they give 2 where a failure
 * caught in runSubcommand gives 1.
 */
#include "commands.h"

#include "exceptions.h"
#include "serviceclient.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

using namespace quillet::cli;

namespace {

// The defaults named in this text (WIN1252, dialect 3, FBCLIENT.DLL, CSV) repeat the initialisers
// in Options, so a change there has to be made here too.
const char kUsage[] =
    "usage: quillet-cli COMMAND [options] [--] [arguments]\n"
    "  run   --database DB [--user U] [--password P] [--role R] [--encoding E] [--stats] FILE\n"
    "  query --database DB [--user U] [--password P] [--role R] [--plan | --stats]\n"
    "        [--format csv|json|insert[=TABLE]] [--output FILE] SQL\n"
    "  users --host HOST/PORT --user U --password P\n"
    "  tree  --database DB [...]\n"
    "  ddl   --database DB [...] [--output FILE]\n"
    "  compare --database SOURCE --target TARGET [--target-user U] [--target-password P] [--drops]\n"
    "        [--sequence-values] [--output FILE]\n"
    "        prints the script that makes TARGET like SOURCE; exit 0 when they are\n"
    "        equal, 1 when they differ, 2 on errors. Drops of what only TARGET has\n"
    "        are comments unless --drops is given; sequences keep their values\n"
    "        unless --sequence-values sets them to SOURCE's.\n"
    "  monitor --database DB [--json] [--cancel-statement ID | --disconnect ID]\n"
    "        (exit 2 when the statement or attachment is gone or is its own)\n"
    "  backup   --database DB --file F.fbk [--replace] [--metadata-only] [--no-garbage-collect]\n"
    "  restore  --file F.fbk --database NEWDB [--replace] [--page-size N]\n"
    "        an existing file is replaced only with --replace, and only once the\n"
    "        new one is complete; a backup never goes over its own database.\n"
    "  validate --database DB [--full]   online (beside other attachments) unless\n"
    "        --full; exit 0 healthy, 1 damage found, 2 could not check\n"
    "  stats    --database DB [--json]\n"
    "  sweep    --database DB\n"
    "  deps   --database DB --object NAME [--column COL] [--transitive] [--json]\n"
    "        what the object (or column) uses and what uses it, one per line:\n"
    "        uses|used-by TAB kind TAB name[.COLUMN]; --transitive follows \"used by\"\n"
    "        through every level. Exit 0 with lines, 1 with none, 2 on errors.\n"
    "  search --database DB [--regex] [--code-only] [--json] TEXT\n"
    "        TEXT (any case) in names and every source: kind TAB name TAB line TAB\n"
    "        text (line 0: the name); --code-only skips comments and strings.\n"
    "        Exit 0 with hits, 1 with none, 2 on errors.\n"
    "DB is a plain path (embedded engine) or host/port:path. User and password\n"
    "default to ISC_USER and ISC_PASSWORD. Other options: --charset CS (WIN1252),\n"
    "--dialect 1|2|3 (3), --library NAME (FBCLIENT.DLL). A script without a\n"
    "byte-order mark is read as UTF-8 or Windows-1252 as its bytes show; --encoding\n"
    "UTF-8|WIN1252 decides for one that mixes both. --plan prints the plan without\n"
    "running; --stats prints what the run read and changed to standard error.\n"
    "--format writes the result as CSV (the default), a JSON array of objects, or\n"
    "INSERT statements into TABLE (by default the query's one table).\n"
    "--output FILE saves the result whole in FILE instead of standard output; the\n"
    "file keeps its old content when the command fails. A command refuses every\n"
    "option it does not take. \"--\" ends the options.\n"
    "Exit status: 0 done, 1 failed while working, 2 nothing done (bad command line\n"
    "or input, or the output could not be written).\n";

int runCommand(const Options &o);
int runSubcommand(const Options &o);

} // namespace

int main(int argc, char *argv[])
{
    // The application object has to exist before arguments() can be asked; mid(1) drops the
    // program name, which parseCommandLine does not expect.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Help is recognised only as the sole argument, and goes to standard output with exit 0. A
    // call without arguments prints the same text to standard error and exits with 2.
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
                             args.first() == QLatin1String("help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    Options o;
    // The environment is read before the command line is parsed, so that --user and --password can
    // replace these values. An unset variable gives an empty string.
    o.user = qEnvironmentVariable("ISC_USER");
    o.password = qEnvironmentVariable("ISC_PASSWORD");
    const QString wrong = parseCommandLine(args, o);
    if (!wrong.isEmpty()) {
        std::fprintf(stderr, "quillet-cli: %s (see quillet-cli --help)\n", wrong.toLocal8Bit().constData());
        return 2;
    }

    const int code = runCommand(o);
    // After a maintenance action on the embedded engine the process ends
    // without unloading the engine, which can crash while doing so.
    if (quillet::db::embeddedServiceStarted()) {
        // _Exit runs no destructors or exit handlers and need not write out what stdio still
        // buffers, so both streams are flushed by hand first.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}

namespace {

// Puts the output around the command: open, run, finish. Failures that runSubcommand has turned
// into a code still reach finishOutput, with keep false for most codes, so an --output file is not
// replaced by a partial result. Code 1 from compare is the exception: it means that the databases
// differ, and the script it wrote is the result.
int runCommand(const Options &o)
{
    try {
        openOutput(o);
        const int code = runSubcommand(o);
        // What the command wrote is only out once it is flushed (or saved);
        // a file keeps its old content unless the command gave its result.
        finishOutput(code == 0 || (code == 1 && o.command == QLatin1String("compare")));
        return code;
    } catch (const quillet::EInOutError &e) {
        // The result was lost: nothing usable was done.
        std::fprintf(stderr, "quillet-cli: %s\n", e.message().toLocal8Bit().constData());
        // This replaces the code of the command itself: a query that returned 0 but whose output
        // could not be flushed ends with 2.
        return 2;
    } catch (const quillet::EFCreateError &e) {
        std::fprintf(stderr, "quillet-cli: %s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
}

// Commands that need another code for a failure catch it themselves, as validateDatabase does to
// return 2; what they let through ends as 1 here, apart from output failures.
int runSubcommand(const Options &o)
{
    try {
        if (o.command == QLatin1String("run"))
            return runScript(o);
        if (o.command == QLatin1String("query"))
            return runQuery(o);
        if (o.command == QLatin1String("users"))
            return listUsers(o);
        if (o.command == QLatin1String("tree"))
            return printTree(o);
        if (o.command == QLatin1String("monitor"))
            return runMonitor(o);
        if (o.command == QLatin1String("compare"))
            return compareDatabases(o);
        if (o.command == QLatin1String("backup"))
            return backupDatabase(o);
        if (o.command == QLatin1String("restore"))
            return restoreDatabase(o);
        if (o.command == QLatin1String("validate"))
            return validateDatabase(o);
        // Two functions share this name. The Options argument selects the database statistics; the
        // overload taking RunStatistics prints the --stats lines of a run or query.
        if (o.command == QLatin1String("stats"))
            return printStatistics(o);
        if (o.command == QLatin1String("sweep"))
            return sweepDatabase(o);
        if (o.command == QLatin1String("deps"))
            return printDependencies(o);
        if (o.command == QLatin1String("search"))
            return searchDatabase(o);
        // A name not matched above ends up here and runs as ddl, so a new command needs its own
        // test before this line.
        return printDdl(o);
    } catch (const quillet::EInOutError &) {
        // Handlers are tried in order, so the two that rethrow must stay ahead of the general ones
        // below; otherwise runCommand might not see the output failure.
        throw;
    } catch (const quillet::EFCreateError &) {
        throw;
    } catch (const quillet::Exception &e) {
        // The arguments stand in for the text sent to the server, which fits a query given on the
        // command line. When the SQL came from standard input they are empty or "-", and only the
        // message can then bring up the character set hint.
        std::fprintf(stderr, "%s\n",
                     failureText(o, e.message(), o.arguments.join(u' ')).toLocal8Bit().constData());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace
