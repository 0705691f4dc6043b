// The command line of quillet-cli: COMMAND, options (each with its value),
// then the command's arguments. Everything wrong with it is found here,
// before anything reaches a database.

#include "commands.h"

namespace quillet::cli {

namespace {

// Pairs an option that takes free text with the QString member of Options it fills. The pointer to
// member lets parseCommandLine store every such value with one assignment instead of a branch for
// each name.
struct OptionSpec {
    const char *name;
    QString Options::*field;
};

// An entry here only says where a value goes. The name needs a row in kScopes too, or
// parseCommandLine refuses it as unknown before it looks here. Values are stored as typed, and a
// repeated option overwrites the earlier value.
const OptionSpec kTextOptions[] = {
    {"--database", &Options::database}, {"--host", &Options::host},
    {"--user", &Options::user},         {"--password", &Options::password},
    {"--role", &Options::role},         {"--charset", &Options::charset},
    {"--library", &Options::library},   {"--file", &Options::file},
    {"--target", &Options::target},     {"--target-user", &Options::targetUser},
    {"--target-password", &Options::targetPassword}, {"--output", &Options::output},
    {"--object", &Options::object},     {"--column", &Options::column},
};

// Every option and the commands that take it; the others refuse it.
struct OptionScope {
    const char *name;
    // Command names with exactly one space between them. scopeOf compares whole words and puts the
    // last one after "and", so a trailing space would end the refusal with an empty name.
    const char *commands;
    const char *refusal = nullptr; // instead of "NAME applies to COMMANDS only"
};

constexpr const char *kAttaching = "run query tree ddl compare monitor deps search";
constexpr const char *kAnyDatabase =
    "run query tree ddl compare monitor deps search users backup restore validate stats sweep";
// Shared by three rows of kScopes, so that whichever of the options is given, the refusal names
// the whole group.
const char kTargets[] = "--target, --target-user and --target-password apply to compare only";
const char kObject[] = "--object and --column apply to deps only";

// A new option takes a row here and a place in parseCommandLine that reads it: kFlags,
// kTextOptions or a branch of its own. With the row alone it would swallow a value and be read as
// --encoding.
const OptionScope kScopes[] = {
    {"--database", kAnyDatabase},
    {"--user", kAnyDatabase},
    {"--password", kAnyDatabase},
    {"--library", kAnyDatabase},
    {"--role", kAttaching},
    {"--charset", kAttaching},
    {"--dialect", kAttaching},
    {"--host", "users"},
    {"--file", "backup restore"},
    {"--output", "compare ddl query"},
    {"--target", "compare", kTargets},
    {"--target-user", "compare", kTargets},
    {"--target-password", "compare", kTargets},
    {"--drops", "compare"},
    {"--sequence-values", "compare"},
    {"--encoding", "run"},
    {"--stats", "query run"},
    {"--plan", "query"},
    {"--format", "query"},
    {"--json", "monitor stats deps search"},
    {"--object", "deps", kObject},
    {"--column", "deps", kObject},
    {"--transitive", "deps"},
    {"--regex", "search"},
    {"--code-only", "search"},
    {"--cancel-statement", "monitor"},
    {"--disconnect", "monitor"},
    {"--metadata-only", "backup"},
    {"--no-garbage-collect", "backup"},
    {"--replace", "backup restore"},
    {"--full", "validate"},
    {"--page-size", "restore"},
};

// "-" for an unknown option, "" when the command takes it, else the refusal.
QString scopeOf(const QString &name, const QString &command)
{
    for (const OptionScope &scope : kScopes) {
        if (name != QLatin1String(scope.name))
            continue;
        const QStringList commands = QString::fromLatin1(scope.commands).split(u' ');
        // An empty answer means accepted, so the caller must test for "-" first and for a
        // non-empty text after that.
        if (commands.contains(command))
            return {};
        if (scope.refusal)
            return QString::fromLatin1(scope.refusal);
        // Builds the list for the message. "compare ddl query" gives "--output applies to compare,
        // ddl and query only"; a single command skips the join, as in "--host applies to users
        // only".
        QString list = commands.last();
        if (commands.size() > 1)
            list = QStringList(commands.mid(0, commands.size() - 1)).join(QLatin1String(", "))
                   + QLatin1String(" and ") + list;
        return QStringLiteral("%1 applies to %2 only").arg(name, list);
    }
    return QStringLiteral("-");
}

// Switches without a value.
struct FlagSpec {
    const char *name;
    // Parsing sets the member to true and has no way to set it back, so repeating a switch changes
    // nothing.
    bool Options::*field;
};

const FlagSpec kFlags[] = {
    {"--metadata-only", &Options::metadataOnly},
    {"--no-garbage-collect", &Options::noGarbageCollect},
    {"--replace", &Options::replace},
    {"--drops", &Options::drops},
    {"--sequence-values", &Options::sequenceValues},
    {"--full", &Options::full},
    {"--transitive", &Options::transitive},
    {"--regex", &Options::regex},
    {"--code-only", &Options::codeOnly},
};

bool needsFile(const QString &command)
{
    return command == QLatin1String("backup") || command == QLatin1String("restore");
}

// The users command may be given --database, as kAnyDatabase lists it, but is the one command that
// can do without.
bool needsDatabase(const QString &command) { return command != QLatin1String("users"); }

// The text as it was given, on one line.
QString quoted(QString text)
{
    // An argument can be a whole SQL text, and its line breaks would otherwise spread the error
    // message over several lines. The parameter is a copy, so the caller's text stays unchanged.
    text.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return u'"' + text + u'"';
}

// --cancel-statement ID and --disconnect ID of monitor: "-" when the option
// is another, "" when taken, else what is wrong.
QString parseMonitorId(const QString &name, QStringList &args, Options &o)
{
    // The chosen member also serves as the answer to "is this one of mine": null sends the caller
    // on to its other branches with args untouched.
    qint64 Options::*field = name == QLatin1String("--cancel-statement") ? &Options::cancelStatement
                             : name == QLatin1String("--disconnect")    ? &Options::disconnect
                                                                        : nullptr;
    if (!field)
        return QStringLiteral("-");
    // Zero counts as not given here, which is one reason ids below 1 are refused further down. The
    // test covers both members, so "--disconnect 12 --disconnect 15" fails just as mixing the two
    // options does.
    if (o.cancelStatement || o.disconnect)
        return QStringLiteral("monitor takes one --cancel-statement or --disconnect");
    if (args.isEmpty())
        return QStringLiteral("option %1 needs a value").arg(name);
    const QString value = args.takeFirst();
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    // ok is false for letters, an empty text or a number too large for 64 bits. 0 and -3 do parse,
    // and are caught by the second half of the test.
    if (!ok || id <= 0)
        return name + QStringLiteral(" needs a positive id, not ") + quoted(value);
    o.*field = id;
    return {};
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The spelling must match the words in kScopes, or a command would be refused its own
// options.
const QStringList &commandNames()
{
    static const QStringList names = {QStringLiteral("run"), QStringLiteral("query"), QStringLiteral("users"),
                                      QStringLiteral("tree"), QStringLiteral("ddl"), QStringLiteral("compare"),
                                      QStringLiteral("monitor"),
                                      QStringLiteral("backup"), QStringLiteral("restore"),
                                      QStringLiteral("validate"), QStringLiteral("stats"),
                                      QStringLiteral("sweep"), QStringLiteral("deps"),
                                      QStringLiteral("search")};
    return names;
}

// Returns an empty string on success, else the message for the first problem found. Members of o
// are filled while the options are read, so after an error o is partly filled and must not be
// used. args is a copy that is consumed from the front; what remains becomes the arguments.
QString parseCommandLine(QStringList args, Options &o)
{
    if (args.isEmpty())
        return QStringLiteral("no command given");
    o.command = args.takeFirst();
    if (!commandNames().contains(o.command))
        return QStringLiteral("unknown command ") + quoted(o.command);

    // Options come first; "--" ends them, so an argument may start with "--"
    // (an SQL text that opens with a comment). A lone "-" is an argument.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString name = args.takeFirst();
        if (name == QLatin1String("--"))
            break;
        // Asked before any value is read, so an option of another command is reported as such and
        // not as one with a missing or bad value.
        const QString scope = scopeOf(name, o.command);
        if (scope == QLatin1String("-"))
            return QStringLiteral("unknown option ") + quoted(name);
        if (!scope.isEmpty())
            return scope;
        if (name == QLatin1String("--json")) {
            o.json = true;
            continue;
        }
        if (const QString id = parseMonitorId(name, args, o); id != QLatin1String("-")) {
            if (!id.isEmpty())
                return id;
            continue;
        }
        if (name == QLatin1String("--plan") || name == QLatin1String("--stats")) {
            (name == QLatin1String("--plan") ? o.plan : o.stats) = true;
            continue;
        }
        if (name == QLatin1String("--format")) {
            if (args.isEmpty())
                return QStringLiteral("option --format needs a value");
            const QString value = args.takeFirst();
            // Without "=" eq is -1, and left(-1) returns the whole text: "CSV" gives csv. For
            // "insert=Items" eq is 6, which gives the format insert and the table Items, whose
            // case is kept.
            const qsizetype eq = value.indexOf(u'=');
            const QString format = value.left(eq).toLower();
            if (format == QLatin1String("insert") && eq >= 0 && value.sliced(eq + 1).trimmed().isEmpty())
                return QStringLiteral("--format insert= needs a table name");
            const bool known = format == QLatin1String("csv") || format == QLatin1String("json")
                               || format == QLatin1String("insert");
            // Only insert may carry "=", so "csv=x" is refused although csv itself is known.
            if (!known || (eq >= 0 && format != QLatin1String("insert")))
                return QStringLiteral("--format must be csv, json, insert or insert=TABLE, not ") + quoted(value);
            o.format = format;
            // Assigned in both cases, so a later --format csv also clears the table of an earlier
            // insert=TABLE.
            o.insertTable = eq >= 0 ? value.sliced(eq + 1) : QString();
            continue;
        }
        const FlagSpec *flag = nullptr;
        for (const FlagSpec &spec : kFlags)
            if (name == QLatin1String(spec.name))
                flag = &spec;
        if (flag) {
            o.*(flag->field) = true;
            continue;
        }
        // Stays null for --page-size, --dialect and --encoding, whose values are checked in the
        // branches below.
        const OptionSpec *text = nullptr;
        for (const OptionSpec &spec : kTextOptions)
            if (name == QLatin1String(spec.name))
                text = &spec;
        if (args.isEmpty())
            return QStringLiteral("option %1 needs a value").arg(name);
        // The next word is the value whatever it looks like, so a password may begin with "--".
        const QString value = args.takeFirst();
        if (text) {
            o.*(text->field) = value;
        } else if (name == QLatin1String("--page-size")) {
            bool ok = false;
            o.pageSize = value.toInt(&ok);
            if (!ok || !QList<int>{4096, 8192, 16384, 32768}.contains(o.pageSize))
                return QStringLiteral("--page-size must be 4096, 8192, 16384 or 32768, not ") + quoted(value);
        } else if (name == QLatin1String("--dialect")) {
            if (value != QLatin1String("1") && value != QLatin1String("2") && value != QLatin1String("3"))
                return QStringLiteral("--dialect must be 1, 2 or 3, not ") + quoted(value);
            o.dialect = value.toInt();
        } else {
            // Only --encoding gets this far: scopeOf has turned away unknown names, and the
            // branches above take every other name in kScopes.
            const QString upper = value.toUpper();
            if (upper == QLatin1String("UTF-8") || upper == QLatin1String("UTF8"))
                o.encoding = ScriptEncoding::Utf8;
            else if (upper == QLatin1String("WIN1252"))
                o.encoding = ScriptEncoding::Windows1252;
            else
                return QStringLiteral("--encoding must be UTF-8 or WIN1252, not ") + quoted(value);
        }
    }
    o.arguments = args;

    // Checks that involve more than one option wait until the loop is over, because options may
    // come in any order.
    if (o.plan && o.stats)
        return QStringLiteral("--plan runs nothing: it takes no --stats");
    if (o.plan && o.format != QLatin1String("csv"))
        return QStringLiteral("--plan runs nothing: it takes no --format");
    if (needsDatabase(o.command) && o.database.isEmpty())
        return QStringLiteral("%1 needs --database").arg(o.command);
    const bool compare = o.command == QLatin1String("compare");
    if (compare && o.target.isEmpty())
        return QStringLiteral("compare needs --target");
    if (needsFile(o.command) && o.file.isEmpty())
        return QStringLiteral("%1 needs --file").arg(o.command);
    // The loop stops at the first word without "--", so "run a.sql --stats" leaves two arguments.
    // That is why the message recalls where options belong.
    if (o.command == QLatin1String("run") && o.arguments.size() != 1)
        return o.arguments.isEmpty()
                   ? QStringLiteral("run needs a script file")
                   : QStringLiteral("run takes one script file, not %1 arguments (options go before it)")
                         .arg(o.arguments.size());
    if (o.command == QLatin1String("deps") && o.object.isEmpty())
        return QStringLiteral("deps needs --object");
    if (o.command == QLatin1String("search") && o.arguments.size() != 1)
        return o.arguments.isEmpty() ? QStringLiteral("search needs the text to search for")
                                     : QStringLiteral("search takes one text, not %1 arguments (options go before it)")
                                           .arg(o.arguments.size());
    // run and search have had their count checked above, and query may have any number of
    // arguments here. For the other commands a single leftover word is an error.
    if (o.command != QLatin1String("run") && o.command != QLatin1String("query") &&
        o.command != QLatin1String("search") && !o.arguments.isEmpty())
        return QStringLiteral("unexpected argument ") + quoted(o.arguments.first());
    return {};
}

} // namespace quillet::cli
