// Comparing two databases' catalogues and the script that makes the target
// like the source. On records made by hand: sources compared by their
// tokens, and the column type changes the engine makes in place or leaves
// to the user. On the private server: the sample employee schema against a
// copy changed in every way the script handles, the script applied to the
// copy, and nothing left to tell them apart; and the same through
// quillet-cli compare, run and ddl.

#include "clirun.h"
#include "dbtest.h"
#include "meta.h"
#include "metacatalog.h"
#include "schemacompare.h"
#include "scriptrunner.h"
#include "testenv.h"

#include <QtTest>

using namespace quillet;
using namespace quillet::db;
using namespace quillet::db::catalog;
using namespace quillet::db::compare;

namespace {

QString fixture(const QString &name)
{
    return QString::fromUtf8(test::readBytes(QStringLiteral(COMPARE_FIXTURES "/") + name));
}

// One catalogue holding a procedure, a trigger and a view with the same
// source text (the comparison does not parse it).
Catalog sourcesCatalog(const QString &text)
{
    Catalog c;
    Procedure p;
    p.name = QStringLiteral("P");
    p.source = text;
    c.procedureIndex.insert(p.name, 0);
    c.procedures.push_back(p);
    Relation t;
    t.name = QStringLiteral("T");
    c.relationIndex.insert(t.name, 0);
    c.relations.push_back(t);
    Relation v;
    v.name = QStringLiteral("V");
    v.type = 1;
    v.viewSource = text;
    c.relationIndex.insert(v.name, 1);
    c.relations.push_back(v);
    Trigger tr;
    tr.name = QStringLiteral("T_BI");
    tr.relation = t.name;
    tr.type = 1;
    tr.source = text;
    c.triggers.push_back(tr);
    return c;
}

// A table T with column C of an inline type (or of the domain named), and an
// index on C when asked.
Catalog columnCatalog(int type, int length, int scale, bool indexed, const QString &domain = QString(),
                      const QString &table = QStringLiteral("T"))
{
    Catalog c;
    c.defaultCharset = QStringLiteral("WIN1252");
    c.charsetNames.insert(53, c.defaultCharset);
    c.bytesPerChar.insert(53, 1);
    FieldDef f;
    f.name = domain.isEmpty() ? QStringLiteral("RDB$1") : domain;
    f.type = type;
    f.scale = scale;
    if (type == fieldtype::VarChar || type == fieldtype::Char) {
        f.charLength = length;
        f.length = length;
        f.charsetId = 53;
    } else {
        f.precision = length;
    }
    c.fields.insert(f.name, f);
    Relation t;
    t.name = table;
    RelationField rf;
    rf.name = QStringLiteral("C");
    rf.source = f.name;
    t.fields.push_back(rf);
    c.relationIndex.insert(t.name, 0);
    c.relations.push_back(t);
    if (indexed) {
        IndexDef ix;
        ix.name = QStringLiteral("IX_C");
        ix.relation = t.name;
        ix.segments = QStringList{rf.name};
        c.indices.insert(ix.name, ix);
    }
    return c;
}

QStringList describe(const SchemaDiff &diff)
{
    static const char *states[] = {"source", "target", "changed"};
    QStringList out;
    for (const ObjectDiff &d : diff.objects) {
        QString line = kindName(d.kind) + u' ' + d.displayName() + u' ' + QLatin1String(states[int(d.state)]);
        if (!d.changes.isEmpty())
            line += QStringLiteral(" (") + d.changes.join(QStringLiteral(", ")) + u')';
        out.append(line);
    }
    return out;
}

} // namespace

class SchemaCompareTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sourcesByTokens_data();
    void sourcesByTokens();
    void columnTypeChange_data();
    void columnTypeChange();
    void namesStayInComments_data();
    void namesStayInComments();
    void employeeRoundTrip();
    void retypedRoutineReaders();
    void kindsConverge();
    void commandLine();

private:
    QString makeDatabase(const QString &name, const QStringList &scripts);
    Catalog read(const QString &database);
    // Runs a change script on the database; false (with the error logged) when it fails.
    bool runScript(const QString &database, const QString &script);
    QString wholeDdl(const QString &database);
    QStringList credentials() const
    {
        return {QStringLiteral("--user"), m_server.user, QStringLiteral("--password"), m_server.password};
    }

    test::TestEnv m_env;
    test::TestServer m_server;
};

void SchemaCompareTest::initTestCase() { QVERIFY(m_env.isValid()); }

void SchemaCompareTest::sourcesByTokens_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("equal");
    // Against "BEGIN\n  X = X + 1;\n  Y = 'Ab';\nEND".
    QTest::newRow("same text") << "BEGIN\n  X = X + 1;\n  Y = 'Ab';\nEND" << true;
    QTest::newRow("blanks and lines") << "BEGIN X=X+1; Y='Ab'; END" << true;
    QTest::newRow("comments") << "BEGIN /* count */\n  X = X + 1; -- one more\n  Y = 'Ab';\nEND" << true;
    QTest::newRow("keyword and name case") << "begin\n  x = x + 1;\n  y = 'Ab';\nend" << true;
    QTest::newRow("number") << "BEGIN\n  X = X + 2;\n  Y = 'Ab';\nEND" << false;
    QTest::newRow("string case") << "BEGIN\n  X = X + 1;\n  Y = 'AB';\nEND" << false;
    QTest::newRow("quoted name") << "BEGIN\n  \"X\" = X + 1;\n  Y = 'Ab';\nEND" << false;
    QTest::newRow("operator") << "BEGIN\n  X = X - 1;\n  Y = 'Ab';\nEND" << false;
    QTest::newRow("comment turned code") << "BEGIN\n  X = X + 1; Z = 1;\n  Y = 'Ab';\nEND" << false;
}

// Procedure bodies, trigger bodies and view sources are equal when their
// tokens are, whatever the layout and comments.
void SchemaCompareTest::sourcesByTokens()
{
    QFETCH(QString, other);
    QFETCH(bool, equal);
    const QString body = QStringLiteral("BEGIN\n  X = X + 1;\n  Y = 'Ab';\nEND");
    const Catalog source = sourcesCatalog(body);
    const Catalog target = sourcesCatalog(other);
    const SchemaDiff diff = compareCatalogs(source, target);
    const QStringList changed = {QStringLiteral("Views V changed (source)"),
                                 QStringLiteral("Procedures P changed (body)"),
                                 QStringLiteral("Triggers T_BI changed (body)")};
    QCOMPARE(describe(diff), equal ? QStringList() : changed);
    const QString script = changeScript(source, target, diff);
    QCOMPARE(script.isEmpty(), equal);
    if (!equal) {
        QVERIFY2(script.contains(QLatin1String("CREATE OR ALTER VIEW V")), qPrintable(script));
        QVERIFY2(script.contains(QLatin1String("CREATE OR ALTER PROCEDURE P")), qPrintable(script));
        QVERIFY2(script.contains(QLatin1String("CREATE OR ALTER TRIGGER T_BI")), qPrintable(script));
    }
}

void SchemaCompareTest::columnTypeChange_data()
{
    using namespace fieldtype;
    QTest::addColumn<int>("fromType");
    QTest::addColumn<int>("fromLength");
    QTest::addColumn<int>("fromScale");
    QTest::addColumn<int>("toType");
    QTest::addColumn<int>("toLength");
    QTest::addColumn<int>("toScale");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<bool>("toDomain"); // the source's column is of the domain D of the new type
    QTest::addColumn<QString>("statement"); // empty: a block to do by hand

    const QString alter = QStringLiteral("ALTER TABLE T ALTER COLUMN C TYPE ");
    const auto row = [](const char *name, int fromType, int fromLength, int fromScale, int toType, int toLength,
                        int toScale, bool indexed, bool toDomain, const QString &statement) {
        QTest::newRow(name) << fromType << fromLength << fromScale << toType << toLength << toScale << indexed
                            << toDomain << statement;
    };
    row("longer varchar", VarChar, 5, 0, VarChar, 10, 0, false, false, alter + QStringLiteral("VARCHAR(10) CHARACTER SET WIN1252;"));
    row("char to longer varchar", Char, 5, 0, VarChar, 8, 0, false, false, alter + QStringLiteral("VARCHAR(8) CHARACTER SET WIN1252;"));
    row("shorter varchar", VarChar, 10, 0, VarChar, 5, 0, false, false, QString());
    row("integer to bigint", Integer, 0, 0, BigInt, 0, 0, false, false, alter + QStringLiteral("BIGINT;"));
    row("bigint to integer", BigInt, 0, 0, Integer, 0, 0, false, false, QString());
    row("numeric loses decimals", Integer, 9, -2, Integer, 9, 0, false, false, QString());
    row("numeric wider", Integer, 9, -2, BigInt, 18, -2, false, false, alter + QStringLiteral("NUMERIC(18, 2);"));
    row("varchar to integer", VarChar, 10, 0, Integer, 0, 0, false, false, QString());
    row("longer and indexed", VarChar, 5, 0, VarChar, 10, 0, true, false,
        alter + QStringLiteral("VARCHAR(10) CHARACTER SET WIN1252;"));
    row("same type under a domain", Date, 0, 0, Date, 0, 0, false, true, alter + QStringLiteral("D;"));
    row("wider type under a domain", SmallInt, 0, 0, Integer, 0, 0, false, true, alter + QStringLiteral("D;"));
    row("date to timestamp", Date, 0, 0, Timestamp, 0, 0, false, false, QString());
}

// Types the engine converts in place become ALTER COLUMN ... TYPE, an index
// on the column or not; the others a commented block saying what to do.
void SchemaCompareTest::columnTypeChange()
{
    QFETCH(int, fromType);
    QFETCH(int, fromLength);
    QFETCH(int, fromScale);
    QFETCH(int, toType);
    QFETCH(int, toLength);
    QFETCH(int, toScale);
    QFETCH(bool, indexed);
    QFETCH(bool, toDomain);
    QFETCH(QString, statement);
    Catalog target = columnCatalog(fromType, fromLength, fromScale, indexed);
    const Catalog source = columnCatalog(toType, toLength, toScale, indexed, toDomain ? QStringLiteral("D") : QString());
    if (toDomain) // the domain is on both sides: only the column differs
        target.fields.insert(QStringLiteral("D"), source.fields.value(QStringLiteral("D")));
    const SchemaDiff diff = compareCatalogs(source, target);
    QCOMPARE(describe(diff), QStringList{QStringLiteral("Columns T.C changed (type)")});
    const QString script = changeScript(source, target, diff);
    if (!statement.isEmpty()) {
        QVERIFY2(script.contains(statement), qPrintable(script));
        QVERIFY2(!script.contains(QLatin1String("By hand")), qPrintable(script));
        return;
    }
    QVERIFY2(!script.contains(QLatin1String("ALTER TABLE T ALTER COLUMN C TYPE")), qPrintable(script));
    // The block is a comment: the runner sees no statement in it.
    const qsizetype open = script.indexOf(QLatin1String("/* Column T.C: "));
    QVERIFY2(open >= 0, qPrintable(script));
    const qsizetype close = script.indexOf(QLatin1String("*/"), open);
    QVERIFY(close > open);
    QVERIFY(script.mid(open, close - open).contains(QLatin1String("By hand: ")));
}

void SchemaCompareTest::namesStayInComments_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("onlyInTarget"); // a commented drop; otherwise a block to do by hand
    QTest::newRow("comment end in a name, by hand") << QStringLiteral("T*/ DELETE FROM X; /*") << false;
    QTest::newRow("CR in a name, commented drop") << QStringLiteral("T\rDELETE FROM X") << true;
    QTest::newRow("LF in a name, commented drop") << QStringLiteral("T\nDELETE FROM X") << true;
}

// What the script writes as a comment stays one, whatever the names hold:
// the runner finds no statement in it.
void SchemaCompareTest::namesStayInComments()
{
    QFETCH(QString, table);
    QFETCH(bool, onlyInTarget);
    using namespace fieldtype;
    const Catalog target = columnCatalog(VarChar, 10, 0, false, QString(), table);
    const Catalog source = onlyInTarget ? columnCatalog(VarChar, 10, 0, false, QString(), QStringLiteral("OTHER"))
                                        : columnCatalog(VarChar, 5, 0, false, QString(), table);
    const SchemaDiff diff = compareCatalogs(source, target);
    const QString script = changeScript(source, target, diff);
    QVERIFY2(script.contains(onlyInTarget ? QLatin1String("-- DROP TABLE") : QLatin1String("By hand")),
             qPrintable(script));
    // Lines as a script file is read: CR, LF and CR LF end them.
    const StatementSplitter split(script.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))));
    QVERIFY(!split.hasError());
    for (const ScriptStatement &st : split.statements())
        QVERIFY2(!st.text.contains(QLatin1String("DELETE")), qPrintable(script));
}

QString SchemaCompareTest::makeDatabase(const QString &name, const QStringList &scripts)
{
    const QString database =
        m_server.databaseName(QStringLiteral("%1-%2.fdb").arg(name).arg(QCoreApplication::applicationPid()));
    DatabaseConnection c;
    test::configure(c, database, m_server.user, m_server.password);
    c.createDatabase(test::createStatement(database, m_server.user, m_server.password), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    ScriptRunner runner;
    runner.setTransaction(&tr);
    for (const QString &script : scripts) {
        runner.setScript(fixture(script).split(u'\n'));
        runner.ExecuteScript();
        tr.Commit();
    }
    c.setConnected(false);
    return database;
}

// Runs `read` in a transaction on the database, attached for the while.
template <class Read>
void readFrom(const test::TestServer &server, const QString &database, Read &&read)
{
    DatabaseConnection c;
    test::configure(c, database, server.user, server.password);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    read(tr);
    tr.Commit();
    c.setConnected(false);
}

Catalog SchemaCompareTest::read(const QString &database)
{
    Catalog catalog;
    readFrom(m_server, database, [&](DatabaseTransaction &tr) { readCatalog(tr, catalog); });
    return catalog;
}

QString SchemaCompareTest::wholeDdl(const QString &database)
{
    TMetaDatabase meta;
    readFrom(m_server, database, [&](DatabaseTransaction &tr) { meta.LoadFromDatabase(tr); });
    return meta.WholeDDL();
}

bool SchemaCompareTest::runScript(const QString &database, const QString &script)
{
    DatabaseConnection c;
    test::configure(c, database, m_server.user, m_server.password);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    ScriptRunner runner;
    runner.setTransaction(&tr);
    runner.setAutoConnect(true);
    runner.setScript(script.split(u'\n'));
    try {
        runner.ExecuteScript();
    } catch (const EScriptError &e) {
        qWarning().noquote() << e.message() << '\n' << script;
        return false;
    }
    tr.Commit();
    c.setConnected(false);
    return true;
}

// Every change of the copy is found, the script undoes all of them, and the
// two databases then read the same.
void SchemaCompareTest::employeeRoundTrip()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    const QString source = makeDatabase(QStringLiteral("employee"), {QStringLiteral("employee.sql")});
    const QString target =
        makeDatabase(QStringLiteral("employee-copy"), {QStringLiteral("employee.sql"), QStringLiteral("changes.sql")});
    const Catalog s = read(source);
    Catalog t = read(target);

    const SchemaDiff diff = compareCatalogs(s, t);
    const QStringList expected = {
        QStringLiteral("Domains CUSTNO changed (check)"),
        QStringLiteral("Generators CUST_NO_GEN source"),
        QStringLiteral("Generators PROJ_ID_GEN target"),
        QStringLiteral("Exceptions REASSIGN_SALES source"),
        QStringLiteral("Tables CUSTOMER changed (column order)"),
        QStringLiteral("Tables PROJECT_NOTES target"),
        QStringLiteral("Tables SALARY_HISTORY source"),
        QStringLiteral("Columns CUSTOMER.CONTACT_LAST source"),
        QStringLiteral("Columns DEPARTMENT.COST_CENTER target"),
        QStringLiteral("Columns DEPARTMENT.LOCATION changed (not null)"),
        QStringLiteral("Columns DEPARTMENT.PHONE_NO changed (default)"),
        QStringLiteral("Columns EMPLOYEE.PHONE_EXT changed (type)"),
        QStringLiteral("Constraints EMPLOYEE: FK_EMP_DEPT changed (on update)"),
        QStringLiteral("Constraints PROJECT: PK_PROJECT changed (index)"),
        QStringLiteral("Constraints SALARY_HISTORY: FOREIGN KEY (EMP_NO) source"),
        QStringLiteral("Constraints SALARY_HISTORY: PRIMARY KEY (EMP_NO, CHANGE_DATE, UPDATER_ID) source"),
        QStringLiteral("Indices NAMEX changed (columns)"),
        QStringLiteral("Indices CHANGEX source"),
        QStringLiteral("Views PHONE_LIST changed (columns, source)"),
        QStringLiteral("Procedures DEPT_BUDGET changed (body)"),
        QStringLiteral("Procedures IS_EVEN source"),
        QStringLiteral("Procedures IS_ODD source"),
        QStringLiteral("Procedures SET_SALARY changed (parameters, body)"),
        QStringLiteral("Triggers SET_EMP_NO changed (inactive)"),
        QStringLiteral("Grants GRANT UPDATE ON CUSTOMER TO SALES_MGR source"),
        QStringLiteral("Comments PROCEDURE PARAMETER SET_SALARY.AMOUNT target"),
        QStringLiteral("Comments TABLE EMPLOYEE changed (text)"),
    };
    QCOMPARE(describe(diff), expected);
    QCOMPARE(diff.count(ObjectKind::Procedure), 4);

    // Without drops, what only the target has stays, written as comments.
    const QString kept = changeScript(s, t, diff);
    QVERIFY2(kept.contains(QLatin1String("\n-- DROP TABLE PROJECT_NOTES;\n")), qPrintable(kept));
    QVERIFY2(kept.contains(QLatin1String("\n-- ALTER TABLE DEPARTMENT DROP COST_CENTER;\n")), qPrintable(kept));
    QVERIFY2(!kept.contains(QLatin1String("\nDROP TABLE")), qPrintable(kept));

    ScriptOptions drops;
    drops.drops = true;
    const QString script = changeScript(s, t, diff, drops);
    // The view reading the widened column stays: the engine widens it with the column.
    QVERIFY2(script.contains(QLatin1String("ALTER TABLE EMPLOYEE ALTER COLUMN PHONE_EXT TYPE VARCHAR(4) CHARACTER SET WIN1252;")),
             qPrintable(script));
    QVERIFY2(!script.contains(QLatin1String("DROP VIEW")), qPrintable(script));
    QVERIFY2(!script.contains(QLatin1String("SET TERM")), qPrintable(script));
    QVERIFY(runScript(target, script));
    t = read(target);
    const SchemaDiff after = compareCatalogs(s, t);
    QVERIFY2(after.isEmpty(), qPrintable(describe(after).join(u'\n') + u'\n' + script));
    QCOMPARE(changeScript(s, t, after), QString());
    QCOMPARE(wholeDdl(target), wholeDdl(source));
}

// A routine whose parameters change: the procedure and the trigger that
// call it, the same on both sides, are written again after it, or they
// would fail on the target, compiled against the old parameters.
void SchemaCompareTest::retypedRoutineReaders()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    const QString source = makeDatabase(QStringLiteral("retyped"), {QStringLiteral("retyped_source.sql")});
    const QString target = makeDatabase(QStringLiteral("retyped-copy"), {QStringLiteral("retyped_target.sql")});
    const Catalog s = read(source);
    const Catalog t = read(target);
    const SchemaDiff diff = compareCatalogs(s, t);
    QCOMPARE(describe(diff), QStringList{QStringLiteral("Procedures P changed (parameters, body)")});
    const QString script = changeScript(s, t, diff);
    const qsizetype p = script.indexOf(QLatin1String("CREATE OR ALTER PROCEDURE P "));
    QVERIFY2(p >= 0 && script.indexOf(QLatin1String("CREATE OR ALTER PROCEDURE Q")) > p, qPrintable(script));
    QVERIFY2(script.indexOf(QLatin1String("CREATE OR ALTER TRIGGER T_BI")) > p, qPrintable(script));
    QVERIFY(runScript(target, script));
    QVERIFY(runScript(target, QStringLiteral("INSERT INTO T (ID) VALUES (1);")));
    readFrom(m_server, target, [](DatabaseTransaction &tr) {
        for (const char *sql : {"SELECT Y FROM Q", "SELECT V FROM T"}) {
            SqlStatement st(*tr.DataBase(), tr);
            st.prepare(QLatin1String(sql));
            st.execute();
            QVERIFY(st.fetch());
            QCOMPARE(st.value(0).toString(), QStringLiteral("1z"));
        }
    });
}

// Changes the engine takes only in some ways (a DDL trigger's events, a
// table trigger turned database trigger, a sequence in use given another
// increment, a computed column of a derived type, an indexed column
// widened, comments on a package's routine): the script of quillet-cli
// compare runs with quillet-cli run, keeps the sequence's value and leaves
// nothing to tell the databases apart. The same script with a failure
// forced in the middle leaves the target as it was.
void SchemaCompareTest::kindsConverge()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    const QString source = makeDatabase(QStringLiteral("kinds"), {QStringLiteral("kinds_source.sql")});
    const QString target = makeDatabase(QStringLiteral("kinds-copy"), {QStringLiteral("kinds_target.sql")});
    const Catalog s = read(source);
    const Catalog t = read(target);
    const SchemaComparison comparison(s, t);
    QCOMPARE(describe(comparison.diff()),
             (QStringList{QStringLiteral("Domains D_CODE source"),
                          QStringLiteral("Generators S_ITEM changed (increment)"),
                          QStringLiteral("Columns ITEM.CODE source"),
                          QStringLiteral("Columns ITEM.NAME changed (type)"),
                          QStringLiteral("Columns ITEM.TOTAL changed (type)"),
                          QStringLiteral("Views V_ITEM_CODE source"),
                          QStringLiteral("Triggers TR_DDL changed (type)"),
                          QStringLiteral("Triggers TR_MOVED source"),
                          QStringLiteral("Triggers TR_ITEM changed (type)"),
                          QStringLiteral("Triggers TR_MOVED target"),
                          QStringLiteral("Comments PROCEDURE PARAMETER PK_ITEM.P_TOUCH.X source"),
                          QStringLiteral("Comments PROCEDURE PK_ITEM.P_TOUCH changed (text)")}));

    // The new domain left out takes along the column of that domain and the
    // view reading the column.
    const ObjectDiff domain{ObjectKind::Domain, QStringLiteral("D_CODE"), {}, DiffState::OnlyInSource, {}};
    const ObjectDiff column{ObjectKind::Column, QStringLiteral("CODE"), QStringLiteral("ITEM"), DiffState::OnlyInSource, {}};
    const ObjectDiff view{ObjectKind::View, QStringLiteral("V_ITEM_CODE"), {}, DiffState::OnlyInSource, {}};
    QCOMPARE(comparison.dependents({domain.key()}), (QStringList{column.key(), view.key()}));
    ScriptOptions withoutDomain;
    withoutDomain.skipped.insert(domain.key());
    const QString partial = comparison.script(withoutDomain);
    QVERIFY2(!partial.contains(QLatin1String("D_CODE")) && !partial.contains(QLatin1String("V_ITEM_CODE")),
             qPrintable(partial));

    const QStringList compare = QStringList{QStringLiteral("compare")} + credentials() +
                                QStringList{QStringLiteral("--database"), source, QStringLiteral("--target"), target};
    const test::CliRun changes = test::runCli(compare);
    QCOMPARE(changes.exitCode, 1);
    const QString script = QString::fromUtf8(changes.out);
    for (const char *statement : {"SET AUTODDL OFF;", "ALTER SEQUENCE S_ITEM INCREMENT BY 5;",
                                  "ALTER TABLE ITEM ALTER COLUMN NAME TYPE VARCHAR(40) CHARACTER SET WIN1252;",
                                  "ALTER TABLE ITEM ALTER TOTAL COMPUTED BY (QTY * PRICE);",
                                  "RECREATE TRIGGER TR_DDL", "RECREATE TRIGGER TR_MOVED",
                                  "COMMENT ON TRIGGER TR_MOVED IS 'moved';", "CREATE OR ALTER TRIGGER TR_ITEM"})
        QVERIFY2(script.contains(QLatin1String(statement)), statement);
    for (const char *absent : {"RESTART", "By hand", "DROP VIEW", "COMMIT WORK;\n\n"})
        QVERIFY2(!script.contains(QLatin1String(absent)), qPrintable(script));
    QVERIFY(script.endsWith(QLatin1String("\nCOMMIT WORK;\n")));

    // A failure half-way: nothing of what ran before it stays.
    const QString before = wholeDdl(target);
    QStringList broken = script.split(u'\n');
    broken.insert(broken.indexOf(QStringLiteral("/* Triggers */")), QStringLiteral("ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;"));
    const QString brokenFile = m_env.file(QStringLiteral("kinds-broken.sql"));
    test::writeBytes(brokenFile, broken.join(u'\n').toUtf8());
    const QStringList run = QStringList{QStringLiteral("run")} + credentials() + QStringList{QStringLiteral("--database"), target};
    const test::CliRun failed = test::runCli(run + QStringList{brokenFile});
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.err.contains("Rolled back"), failed.err.constData());
    QCOMPARE(wholeDdl(target), before);

    const QString file = m_env.file(QStringLiteral("kinds.sql"));
    test::writeBytes(file, changes.out);
    const test::CliRun done = test::runCli(run + QStringList{file});
    QVERIFY2(done.exitCode == 0, done.err.constData());
    const test::CliRun again = test::runCli(compare);
    QVERIFY2(again.exitCode == 0, again.out.constData());

    // The sequence kept its value; its values are set only when asked for.
    Catalog after;
    readFrom(m_server, target, [&](DatabaseTransaction &tr) {
        readCatalog(tr, after);
        readSequenceValues(tr, after);
    });
    QCOMPARE(after.generators.size(), size_t(1));
    QCOMPARE(after.generators[0].value, qint64(1000));
    QCOMPARE(after.generators[0].increment, qint64(5));
    const test::CliRun values = test::runCli(compare + QStringList{QStringLiteral("--sequence-values")});
    QCOMPARE(values.exitCode, 1);
    QVERIFY2(values.out.contains("\nSET GENERATOR S_ITEM TO 0;\n"), values.out.constData());
}

// quillet-cli compare: the exit status says whether the databases differ;
// its script, run with quillet-cli run, leaves nothing to tell them apart.
void SchemaCompareTest::commandLine()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    const QString source = makeDatabase(QStringLiteral("cli-employee"), {QStringLiteral("employee.sql")});
    const QString same = makeDatabase(QStringLiteral("cli-same"), {QStringLiteral("employee.sql")});
    const QString target =
        makeDatabase(QStringLiteral("cli-copy"), {QStringLiteral("employee.sql"), QStringLiteral("changes.sql")});
    const QStringList compare = QStringList{QStringLiteral("compare")} + credentials();

    test::CliRun equal = test::runCli(compare + QStringList{QStringLiteral("--database"), source,
                                                            QStringLiteral("--target"), same});
    QCOMPARE(equal.exitCode, 0);
    QCOMPARE(equal.out, QByteArray());

    test::CliRun missing = test::runCli(compare + QStringList{QStringLiteral("--database"), source,
                                                              QStringLiteral("--target"),
                                                              m_server.databaseName(QStringLiteral("none.fdb"))});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(!missing.err.isEmpty());
    QCOMPARE(test::runCli(compare + QStringList{QStringLiteral("--database"), source}).exitCode, 2);

    test::CliRun changes = test::runCli(compare + QStringList{QStringLiteral("--database"), source,
                                                              QStringLiteral("--target"), target,
                                                              QStringLiteral("--drops")});
    QCOMPARE(changes.exitCode, 1);
    QVERIFY2(changes.out.contains("\nDROP TABLE PROJECT_NOTES;\n"), changes.out.constData());
    const QString file = m_env.file(QStringLiteral("changes.sql"));
    test::writeBytes(file, changes.out);
    const test::CliRun run = test::runCli(QStringList{QStringLiteral("run")} + credentials() +
                                          QStringList{QStringLiteral("--database"), target, file});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    const test::CliRun again = test::runCli(compare + QStringList{QStringLiteral("--database"), source,
                                                                  QStringLiteral("--target"), target});
    QVERIFY2(again.exitCode == 0, again.out.constData());
    QCOMPARE(again.out, QByteArray());
    const QStringList ddl = QStringList{QStringLiteral("ddl")} + credentials() + QStringList{QStringLiteral("--database")};
    const test::CliRun ddlSource = test::runCli(ddl + QStringList{source});
    const test::CliRun ddlTarget = test::runCli(ddl + QStringList{target});
    QCOMPARE(ddlSource.exitCode, 0);
    QVERIFY(!ddlSource.out.isEmpty());
    QCOMPARE(ddlTarget.out, ddlSource.out);
}

QTEST_GUILESS_MAIN(SchemaCompareTest)
#include "tst_schemacompare.moc"
