// Dependencies and source search on the private server: the sample employee
// schema and a fixture with a package, a PSQL function, triggers, computed
// columns and CHECK constraints. What an object uses is held against
// RDB$DEPENDENCIES read through another attachment; search hits carry the
// line of their source.

#include "clirun.h"
#include "dbtest.h"
#include "metacatalog.h"
#include "metadeps.h"
#include "metasearch.h"
#include "scriptrunner.h"
#include "testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;
using namespace quillet::db::catalog;

namespace {

// Runs dependency lookup and source search over real catalogues. Two databases are created once
// from SQL scripts, their catalogues are read into memory, and the tests then work on those
// copies, while the server is asked again only to cross-check dependencies and to serve the
// command-line runs. References are turned into plain "kind NAME" strings before they are
// compared, so the order of a list is tested along with its contents. The last test repeats some
// of the queries through the command-line program and checks its output and exit status.
QString fixtureText(const QString &path) { return QString::fromUtf8(test::readBytes(path)); }

// Keeps the order of the references, so comparing the result with a list also checks the sorting.
QStringList texts(const QList<ObjectRef> &refs)
{
    QStringList out;
    for (const ObjectRef &r : refs)
        out << objectKindName(r.kind) + u' ' + r.text();
    return out;
}

// The fixtures' texts in and out unchanged, whatever their letters.
void connectTo(DatabaseConnection &c, const QString &database, const test::TestServer &server)
{
    test::configure(c, database, server.user, server.password);
    // The character set has to match fixtureText, which decodes the scripts as UTF-8; otherwise
    // accented letters would reach the database changed.
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=UTF8")});
}

} // namespace

// The databases and catalogues are made once in initTestCase, which Qt Test runs before the other
// slots. Those slots share them and must not change them, or the expected lists of later tests
// would no longer hold.
class MetaDepsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void objectDependencies_data();
    void objectDependencies();
    void columnDependencies_data();
    void columnDependencies();
    void transitiveEndsOnCircles();
    void search_data();
    void search();
    void badSearch();
    void commandLine();

private:
    QString makeDatabase(const QString &name, const QString &script);
    const Catalog &catalogue(const QString &name);
    // "kind NAME[.FIELD]" of each RDB$DEPENDENCIES row of a dependent, read
    // through an attachment of its own.
    QStringList serverRows(const QString &database, const QString &dependent);

    // Declared before the server, so it is constructed first and destroyed last.
    test::TestEnv m_env;
    test::TestServer m_server;
    QHash<QString, QString> m_databases; // employee, deps
    // A std::map keeps its elements in place when others are added, so a reference handed out by
    // catalogue() stays valid.
    std::map<QString, Catalog> m_catalogs;
};

// Creates the database, runs the script in it, and stores its catalogue under the short name.
// Returns the database name, which later attachments and the command-line runs need.
QString MetaDepsTest::makeDatabase(const QString &name, const QString &script)
{
    // The process id keeps two runs at the same time from sharing a database: process 1234 gets
    // employee-1234.fdb.
    const QString database =
        m_server.databaseName(QStringLiteral("%1-%2.fdb").arg(name).arg(QCoreApplication::applicationPid()));
    DatabaseConnection c;
    connectTo(c, database, m_server);
    c.createDatabase(test::createStatement(database, m_server.user, m_server.password), 3);
    // The attachment CREATE DATABASE makes has no character set of its own.
    c.setConnected(false);
    // The second attachment uses the parameters set in connectTo, so the script runs with UTF8 as
    // its character set.
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    ScriptRunner runner;
    runner.setTransaction(&tr);
    // The runner takes the script as a list of lines, not as one string.
    runner.setScript(fixtureText(script).split(u'\n'));
    runner.ExecuteScript();
    // Firebird finishes much of the work of DDL at commit, so the catalogue is read only after
    // this. The second commit ends the reading before the connection is closed.
    tr.Commit();
    readCatalog(tr, m_catalogs[name]);
    tr.Commit();
    c.setConnected(false);
    return database;
}

void MetaDepsTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    // COMPARE_FIXTURES is a string literal from the build, joined to the file name by the
    // compiler. The keys used here are the names the data rows give in their "database" column.
    m_databases.insert(QStringLiteral("employee"),
                       makeDatabase(QStringLiteral("employee"), QStringLiteral(COMPARE_FIXTURES "/employee.sql")));
    m_databases.insert(QStringLiteral("deps"),
                       makeDatabase(QStringLiteral("deps"), QStringLiteral(META_FIXTURES "/deps.sql")));
}

// The lookup adds an empty catalogue for a name it does not know, so a misspelt name shows up as
// objects not found rather than as an error here.
const Catalog &MetaDepsTest::catalogue(const QString &name) { return m_catalogs[name]; }

// Turns each row into the same form as texts(), so the two can be compared directly: type 0, name
// ITEMS and field QTY become "table ITEMS.QTY". The rows come in no set order, as the query has no
// ORDER BY.
QStringList MetaDepsTest::serverRows(const QString &database, const QString &dependent)
{
    // Only the kinds the fixtures' rows have.
    static const QHash<int, QString> kinds{{0, QStringLiteral("table")},     {1, QStringLiteral("view")},
                                           {5, QStringLiteral("procedure")}, {7, QStringLiteral("exception")},
                                           {9, QStringLiteral("domain")},    {14, QStringLiteral("generator")},
                                           {15, QStringLiteral("function")}};
    QStringList rows;
    DatabaseConnection c;
    connectTo(c, database, m_server);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    {
        // The inner block destroys the statement before the transaction it runs in is committed.
        SqlStatement st(c, tr);
        // System names are stored padded with blanks; without TRIM neither the test against the
        // dependent's name nor the later text comparison would match.
        st.prepare(QStringLiteral("SELECT TRIM(RDB$DEPENDED_ON_NAME), RDB$DEPENDED_ON_TYPE, TRIM(RDB$FIELD_NAME), "
                                  "TRIM(RDB$PACKAGE_NAME) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = '%1'")
                       .arg(dependent));
        st.execute();
        while (st.fetch()) {
            const QString name = st.value(0).toString();
            if (!st.isNull(3)) // a packaged routine: a member of its package
                rows << QStringLiteral("package ") + st.value(3).toString() + u'.' + name;
            else if (name != dependent)
                rows << kinds.value(st.value(1).toInt(), QStringLiteral("?")) + u' ' + name +
                            (st.isNull(2) ? QString() : u'.' + st.value(2).toString());
        }
    }
    tr.Commit();
    c.setConnected(false);
    return rows;
}

// Both lists are given in the exact order the index must return them, which is not simply
// alphabetical: in SET_SALARY's list the tables come before the domains.
void MetaDepsTest::objectDependencies_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("uses");
    QTest::addColumn<QStringList>("usedBy");

    QTest::newRow("view") << "employee" << "PHONE_LIST"
                          << QStringList{"table DEPARTMENT", "table DEPARTMENT.DEPT_NO", "table DEPARTMENT.LOCATION",
                                         "table DEPARTMENT.PHONE_NO", "table EMPLOYEE", "table EMPLOYEE.DEPT_NO",
                                         "table EMPLOYEE.EMP_NO", "table EMPLOYEE.FIRST_NAME",
                                         "table EMPLOYEE.LAST_NAME", "table EMPLOYEE.PHONE_EXT"}
                          << QStringList{"procedure PHONE_OF"};
    // EMPNO and SALARY are domains of the procedure's parameters; SALARY also appears as a column,
    // told apart by its kind and the table name.
    QTest::newRow("procedure with parameter domains") << "employee" << "SET_SALARY"
        << QStringList{"table EMPLOYEE", "table EMPLOYEE.EMP_NO", "table EMPLOYEE.SALARY", "domain EMPNO",
                       "domain SALARY", "exception UNKNOWN_EMP_ID"}
        << QStringList{};
    // A trigger whose body names a column; the package calls are members.
    QTest::newRow("trigger") << "deps" << "ITEMS_BI" << QStringList{"table ITEMS", "table ITEMS.QTY"} << QStringList{};
    // With no column named in the body, the table must appear once, without any NAME.FIELD entry.
    QTest::newRow("trigger naming no column") << "deps" << "ORDERS_BD"
                                              << QStringList{"table ORDERS", "exception E_EMPTY"} << QStringList{};
    // A caller of packaged routines uses the single members, but seen from the other side, in the
    // next row, the package lists REFILL just once.
    QTest::newRow("package members") << "deps" << "REFILL"
                                     << QStringList{"package SHOP.ADD_ITEM", "package SHOP.COUNT_ITEMS"}
                                     << QStringList{};
    QTest::newRow("package") << "deps" << "SHOP"
        << QStringList{"table ITEMS", "table ITEMS.ID", "table ITEMS.ORDER_ID", "table ITEMS.PRICE", "table ITEMS.QTY",
                       "domain D_AMOUNT", "generator G_ITEM"}
        << QStringList{"procedure REFILL"};
    // A column based on the domain is reported as that column, whereas the package is reported as
    // a whole and not by member.
    QTest::newRow("domain") << "deps" << "D_AMOUNT" << QStringList{}
                            << QStringList{"table ITEMS.PRICE", "package SHOP"};
    // INTEG_ names are given by the server to unnamed constraints, numbered as they are created.
    // Adding an unnamed constraint earlier in the fixture would shift these numbers.
    QTest::newRow("table") << "deps" << "ORDERS" << QStringList{}
        << QStringList{"table ITEMS.ORDER_ID", "procedure CLOSE_ORDER", "trigger ORDERS_BD", "constraint CK_NOTE",
                       "constraint INTEG_2", "constraint INTEG_6"};
}

// What an object uses is every row the server records for it (a name for
// the object, NAME.FIELD for a column) plus what only the catalogue says.
void MetaDepsTest::objectDependencies()
{
    QFETCH(QString, database);
    QFETCH(QString, object);
    QFETCH(QStringList, uses);
    QFETCH(QStringList, usedBy);
    // The index is built from the catalogue in memory; the server comes in only through serverRows
    // below.
    const DependencyIndex index(catalogue(database));
    ObjectRef ref;
    QVERIFY(index.find(object, ref));
    const QStringList found = texts(index.uses(ref));
    QCOMPARE(found, uses);
    // This check goes one way: each server row must be in the found list, but that list may hold
    // more. Exact contents are already fixed by the comparison above.
    for (const QString &row : serverRows(m_databases.value(database), object))
        QVERIFY2(found.contains(row), qPrintable(row));
    QCOMPARE(texts(index.usedBy(ref)), usedBy);
}

void MetaDepsTest::columnDependencies_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("uses");
    QTest::addColumn<QStringList>("usedBy");

    // A computed column uses the columns in its expression, and is itself used by whatever reads
    // the result.
    QTest::newRow("computed column") << "ITEMS" << "TOTAL" << QStringList{"table ITEMS.PRICE", "table ITEMS.QTY"}
                                     << QStringList{"view BIG_ITEMS", "function ORDER_TOTAL"};
    // The small letters are intended: the lookup has to find the stored name QTY. An index also
    // counts as a user of its column.
    QTest::newRow("read by many") << "ITEMS" << "qty" << QStringList{}
        << QStringList{"table ITEMS.TOTAL", "trigger ITEMS_BI", "package SHOP", "constraint CK_QTY",
                       "index IX_ITEMS_QTY"};
    QTest::newRow("foreign key and domain") << "ITEMS" << "PRICE" << QStringList{"domain D_AMOUNT"}
                                            << QStringList{"table ITEMS.TOTAL", "package SHOP"};
    // The foreign key makes the column use the one it points to, ORDERS.ID, and the constraint
    // behind it, INTEG_6, shows up among the users.
    QTest::newRow("foreign key") << "ITEMS" << "ORDER_ID" << QStringList{"table ORDERS.ID"}
                                 << QStringList{"function ORDER_TOTAL", "package SHOP", "constraint INTEG_6"};
}

void MetaDepsTest::columnDependencies()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QStringList, uses);
    QFETCH(QStringList, usedBy);
    const DependencyIndex index(catalogue(QStringLiteral("deps")));
    ObjectRef ref;
    QVERIFY(index.find(table, ref));
    // findColumn returns the name as stored, and that name is what uses() and usedBy() are given.
    // It returns an empty string when the table has no such column, as the last check shows.
    const QString stored = index.findColumn(ref, column);
    QCOMPARE(stored, column.toUpper());
    QCOMPARE(texts(index.uses(ref, stored)), uses);
    QCOMPARE(texts(index.usedBy(ref, stored)), usedBy);
    QVERIFY(index.findColumn(ref, QStringLiteral("NO_SUCH")).isEmpty());
}

void MetaDepsTest::transitiveEndsOnCircles()
{
    const DependencyIndex employee(catalogue(QStringLiteral("employee")));
    ObjectRef odd;
    QVERIFY(employee.find(QStringLiteral("is_odd"), odd));
    // IS_ODD and IS_EVEN depend on each other. The walk must stop when it gets back to its start,
    // and the start is not listed as its own user.
    QCOMPARE(texts(employee.usedByTransitive(odd)), QStringList{"procedure IS_EVEN"});
    ObjectRef budget;
    QVERIFY(employee.find(QStringLiteral("DEPT_BUDGET"), budget));
    // No other object leads to this procedure, so the list must be empty.
    QCOMPARE(texts(employee.usedByTransitive(budget)), QStringList{});

    // Through functions and packages, nearest first, each object once.
    const DependencyIndex deps(catalogue(QStringLiteral("deps")));
    ObjectRef items;
    QVERIFY(deps.find(QStringLiteral("ITEMS"), items));
    // The view and the function read TOTAL directly, as the "computed column" row above shows;
    // CLOSE_ORDER is reached one step later, so it comes last.
    QCOMPARE(texts(deps.usedByTransitive(items, QStringLiteral("TOTAL"))),
             (QStringList{"view BIG_ITEMS", "function ORDER_TOTAL", "procedure CLOSE_ORDER"}));
    const QStringList all = texts(deps.usedByTransitive(items));
    // REFILL reaches ITEMS only through the package SHOP, so with the nearest first it belongs at
    // the end.
    QVERIFY2(all.endsWith(QStringLiteral("procedure REFILL")), qPrintable(all.join(u',')));
    // A set drops repeats, so equal sizes prove that no object is listed twice.
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
    QVERIFY(!deps.find(QStringLiteral("NOTHING"), items));
}

void MetaDepsTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("codeOnly");
    QTest::addColumn<QStringList>("hits"); // kind, name, line, text

    QTest::newRow("lines of a body") << "qty" << false << false
        << QStringList{"table\tITEMS.QTY\t0\tQTY", "table\tITEMS.TOTAL\t1\t(PRICE * QTY)",
                       "procedure\tCLOSE_ORDER\t3\t  -- QTY is checked by ORDER_TOTAL",
                       "procedure\tCLOSE_ORDER\t6\t    EXCEPTION E_EMPTY 'ITEMS vazio: QTY';",
                       "package body\tSHOP\t5\t    INSERT INTO ITEMS (ID, ORDER_ID, PRICE, QTY)",
                       "trigger\tITEMS_BI\t3\t  IF (NEW.QTY IS NULL) THEN",
                       "trigger\tITEMS_BI\t4\t    NEW.QTY = 1;",
                       "constraint\tCK_QTY\t0\tCK_QTY", "constraint\tCK_QTY\t1\tCHECK (QTY > 0)", "index\tIX_ITEMS_QTY\t0\tIX_ITEMS_QTY"};
    // The same ten hits less those two in CLOSE_ORDER, so eight remain. The command-line test
    // counts on that number.
    QTest::newRow("code only") << "QTY" << false << true
        << QStringList{"table\tITEMS.QTY\t0\tQTY", "table\tITEMS.TOTAL\t1\t(PRICE * QTY)",
                       "package body\tSHOP\t5\t    INSERT INTO ITEMS (ID, ORDER_ID, PRICE, QTY)",
                       "trigger\tITEMS_BI\t3\t  IF (NEW.QTY IS NULL) THEN",
                       "trigger\tITEMS_BI\t4\t    NEW.QTY = 1;",
                       "constraint\tCK_QTY\t0\tCK_QTY", "constraint\tCK_QTY\t1\tCHECK (QTY > 0)", "index\tIX_ITEMS_QTY\t0\tIX_ITEMS_QTY"};
    // The pattern matches RETURN in capitals, so case is ignored here too, and ^ has to match at
    // the start of each line, not just of the whole source.
    QTest::newRow("regular expression") << "^\\s*return\\b" << true << false
        << QStringList{"function\tORDER_TOTAL\t2\t  RETURN (SELECT SUM(TOTAL) FROM ITEMS WHERE ORDER_ID = :O);",
                       "package body\tSHOP\t12\t    RETURN (SELECT COUNT(*) FROM ITEMS WHERE ORDER_ID = :O);"};
    // Ç must match ç, which a comparison that folds only ASCII letters would miss. The hit is in
    // the table's comment.
    QTest::newRow("non-ASCII, any case") << "PREÇO" << false << false
                                         << QStringList{"table\tITEMS\t1\tLinhas do pedido; preço em reais"};
    // The blank after the word is part of the search text, so it must not be trimmed away.
    QTest::newRow("defaults and messages") << "sem " << false << false
        << QStringList{"table\tORDERS.NOTE\t1\tDEFAULT 'sem observação'",
                       "exception\tE_EMPTY\t1\tPedido sem itens: não é possível fechar"};
    // The word occurs in the default of ORDERS.NOTE, but within quotes, so a code-only search
    // finds nothing.
    QTest::newRow("nothing inside strings") << "observação" << false << true << QStringList{};
}

void MetaDepsTest::search()
{
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(bool, codeOnly);
    QFETCH(QStringList, hits);
    SourceSearch s;
    s.text = text;
    s.regex = regex;
    s.codeOnly = codeOnly;
    QStringList found;
    for (const SearchHit &h : searchSources(catalogue(QStringLiteral("deps")), s)) {
        // Each arg() fills the lowest marker left, so the order of the calls matters. The source
        // text goes in last because it may contain a percent sign and a digit itself.
        found << QStringLiteral("%1\t%2\t%3\t%4").arg(hitKindName(h), h.object.text()).arg(h.line).arg(h.text);
        // The line is the source's own line.
        if (h.line > 0)
            QCOMPARE(h.source.split(u'\n').value(h.line - 1).remove(u'\r'), h.text);
    }
    // Compared with == so that a failure prints the whole found list, one hit per line, ready to
    // be held against the expected rows.
    QVERIFY2(found == hits, qPrintable(found.join(u'\n')));
}

// Two inputs must raise an Exception instead of giving an empty result: a search whose text was
// not set, and a pattern that does not compile.
void MetaDepsTest::badSearch()
{
    SourceSearch s;
    QVERIFY_THROWS_EXCEPTION(Exception, searchSources(catalogue(QStringLiteral("deps")), s));
    s.text = QStringLiteral("(unclosed");
    s.regex = true;
    QVERIFY_THROWS_EXCEPTION(Exception, searchSources(catalogue(QStringLiteral("deps")), s));
}

// quillet-cli deps and search: the same lists, one per line, and the exit
// status saying whether anything was found.
void MetaDepsTest::commandLine()
{
    // The list ends with --database on purpose: the next two lines append the database name, which
    // becomes that option's value.
    const QStringList common{QStringLiteral("--user"), m_server.user, QStringLiteral("--password"), m_server.password,
                             QStringLiteral("--charset"), QStringLiteral("UTF8"), QStringLiteral("--database")};
    const QStringList employee = common + QStringList{m_databases.value(QStringLiteral("employee"))};
    const QStringList deps = common + QStringList{m_databases.value(QStringLiteral("deps"))};
    // Puts the command first, then the connection options, then the arguments of the single case.
    const auto run = [](const char *command, const QStringList &database, const QStringList &rest) {
        return test::runCli(QStringList{QString::fromLatin1(command)} + database + rest);
    };

    test::CliRun r = run("deps", employee, {"--object", "is_odd", "--transitive"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The uses come before the used-by lines. IS_EVEN.R is listed as well as the procedure, since
    // a member is an entry of its own.
    QCOMPARE(r.out, QByteArray("uses\tprocedure\tIS_EVEN\nuses\tprocedure\tIS_EVEN.R\n"
                               "used-by\tprocedure\tIS_EVEN\n"));
    r = run("deps", deps, {"--object", "ITEMS", "--column", "order_id"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("uses\ttable\tORDERS.ID\nused-by\tfunction\tORDER_TOTAL\n"
                               "used-by\tpackage\tSHOP\nused-by\tconstraint\tINTEG_6\n"));
    // Nothing uses G_SPARE and it uses nothing: the object exists but there is nothing to list,
    // which is status 1. Status 2 is kept for errors such as the unknown names below.
    r = run("deps", deps, {"--object", "G_SPARE", "--json"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QJsonDocument::fromJson(r.out).array().size(), 0);
    r = run("deps", deps, {"--object", "NOTHING"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("no object named NOTHING"), r.err.constData());
    r = run("deps", deps, {"--object", "SHOP", "--column", "X"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("package SHOP has no column X"), r.err.constData());

    r = run("search", deps, {"--code-only", "--json", "qty"});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray hits = QJsonDocument::fromJson(r.out).array();
    // The same eight hits as the "code only" row; the second of them is the expression of the
    // computed column.
    QCOMPARE(hits.size(), 8);
    QCOMPARE(hits.at(1).toObject().value("name").toString(), QStringLiteral("ITEMS.TOTAL"));
    QCOMPARE(hits.at(1).toObject().value("line").toInt(), 1);
    // The text occurs only inside a string literal, so the plain search succeeds with status 0 and
    // the code-only search after it finds nothing, with status 1 and no output.
    r = run("search", deps, {"às "});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.out),
             QStringLiteral("procedure\tCLOSE_ORDER\t7\t  UPDATE ORDERS SET NOTE = 'Fechado às ' || CURRENT_TIME "
                            "WHERE ID = :O;\n"));
    r = run("search", deps, {"--code-only", "às "});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    r = run("search", deps, {"--regex", "(unclosed"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("Invalid regular expression"), r.err.constData());

    // Output that cannot be written is an error, with the reason.
    QProcess full;
    // On Linux, each write to /dev/full fails for lack of space. The search itself has hits, so a
    // status of 0 here would mean the failed write went unnoticed.
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    full.start(QStringLiteral(QUILLET_CLI_PATH), QStringList{QStringLiteral("search")} + deps + QStringList{"QTY"});
    QVERIFY(full.waitForFinished(60000));
    QCOMPARE(full.exitCode(), 2);
    QVERIFY(full.readAllStandardError().contains("No space left on device"));
}

QTEST_GUILESS_MAIN(MetaDepsTest)
#include "metadeps_test.moc"
