// GRANT, REVOKE and ROLE statements from the grants page's choices: the
// worked examples as a table, and every statement the builder writes for a
// small schema run against the test server.

#include "dbtest.h"
#include "grantscript.h"
#include "scriptrunner.h"
#include "statement.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace quillet;
using namespace quillet::workbench;

// Tests the builder that turns a GrantChoices into GRANT, REVOKE and ROLE statements, first as
// text and then on a real server. The data rows pair one set of choices with the exact list of
// lines expected, so order and spacing count too. The last test goes through combinations of page,
// privileges, options and receivers, and runs each distinct statement once in a database made for
// it. The metatype declaration lets a GrantChoices travel through the data table's QVariant
// columns.
Q_DECLARE_METATYPE(quillet::workbench::GrantChoices)

namespace {
// Leaves the verb at its default, which gives GRANT; rows that revoke must turn grant off and
// revoke on themselves. A receiver must be chosen too, since neither toUser nor toRole is set
// here.
GrantChoices base(GrantObjectPage page = GrantObjectPage::Tabelas)
{
    GrantChoices c;
    c.page = page;
    c.user = QStringLiteral("JOHN");
    c.tables = {QStringLiteral("CLIENTES")};
    return c;
}
} // namespace

class TestGrantScript : public QObject {
    Q_OBJECT

private slots:
    void statements_data();
    void statements();
    void roleStatements();
    void privilegesPiece();
    void everyStatementRunsOnTheServer();
};

void TestGrantScript::statements_data()
{
    QTest::addColumn<GrantChoices>("choices");
    QTest::addColumn<QStringList>("expected");

    // The same variable is changed from row to row. Each row stores a copy, so later changes don't
    // reach it, but a row without a fresh base() inherits what the row before it set.
    GrantChoices c = base();
    c.select = c.update = true;
    c.toUser = true;
    QTest::newRow("select,update to user") << c << QStringList{"GRANT SELECT,UPDATE ON CLIENTES TO JOHN;"};

    // SELECT and UPDATE are still set from the row above, and ALL replaces them. The doubled
    // spaces are expected: the verb ends in a space, the privilege piece is " ALL " with its own
    // spaces, and ON brings another.
    c.all = true;
    QTest::newRow("all to user") << c << QStringList{"GRANT  ALL  ON CLIENTES TO JOHN;"};

    c = base();
    c.grant = false;
    c.revoke = true;
    c.select = true;
    c.toRole = true;
    c.roles = {QStringLiteral("R1"), QStringLiteral("R2")};
    QTest::newRow("revoke from roles")
        << c << QStringList{"REVOKE SELECT ON CLIENTES FROM R1;", "REVOKE SELECT ON CLIENTES FROM R2;"};

    c = base();
    c.select = true;
    c.toRole = true;
    c.roles = {QStringLiteral("R1")};
    // For a role the two options don't combine into one line: each gives a statement of its own,
    // so one table and one role make two.
    c.grantOption = c.adminOption = true;
    QTest::newRow("role with both options")
        << c
        << QStringList{"GRANT SELECT ON CLIENTES TO R1 WITH GRANT OPTION;",
                       "GRANT SELECT ON CLIENTES TO R1 WITH ADMIN OPTION;"};

    c = base();
    // Columns come from selectedTable and fields, not from the list of tables. The column list
    // follows the privilege, as in UPDATE(A,B), and the grant option set below must leave no
    // trace.
    c.tables.clear();
    c.selectedTable = QStringLiteral("CLIENTES");
    c.fields = {QStringLiteral("A"), QStringLiteral("B")};
    c.update = true;
    c.toUser = true;
    c.grantOption = true;
    QTest::newRow("columns to user, no option") << c << QStringList{"GRANT UPDATE(A,B) ON CLIENTES TO JOHN;"};

    c = base(GrantObjectPage::Procedures);
    c.procedures = {QStringLiteral("PROC1")};
    c.toUser = true;
    // Table privileges mean nothing for a procedure, so SELECT and DELETE here must still come out
    // as EXECUTE.
    c.select = c.del = true;
    QTest::newRow("procedure whatever privileges")
        << c << QStringList{"GRANT EXECUTE ON PROCEDURE PROC1 TO JOHN;"};

    c = base(GrantObjectPage::Roles);
    c.allOnAll = true;
    c.toUser = true;
    QTest::newRow("all on all") << c << QStringList{"GRANT ALL ON ALL TO JOHN;"};

    c = base(GrantObjectPage::Roles);
    c.toUser = true;
    c.roles = {QStringLiteral("R1")};
    QTest::newRow("role to user") << c << QStringList{"GRANT R1 TO JOHN;"};
    c.adminOption = true;
    QTest::newRow("role to user, admin") << c << QStringList{"GRANT R1 TO JOHN WITH ADMIN OPTION;"};

    // Choices the worked examples leave open.
    c = base();
    // Two tables and two receivers give 2 x 2 = 4 lines, grouped by table, with the user before
    // the role.
    c.tables = {QStringLiteral("CLIENTES"), QStringLiteral("PEDIDOS")};
    c.select = true;
    c.toUser = c.toRole = true;
    c.roles = {QStringLiteral("R1")};
    c.grantOption = true;
    QTest::newRow("user lines carry the grant option on every object")
        << c
        << QStringList{"GRANT SELECT ON CLIENTES TO JOHN WITH GRANT OPTION;",
                       "GRANT SELECT ON CLIENTES TO R1 WITH GRANT OPTION;",
                       "GRANT SELECT ON PEDIDOS TO JOHN WITH GRANT OPTION;",
                       "GRANT SELECT ON PEDIDOS TO R1 WITH GRANT OPTION;"};
    c.grantOption = false;
    c.adminOption = true;
    QTest::newRow("no admin option on a user's object privilege")
        << c
        << QStringList{"GRANT SELECT ON CLIENTES TO JOHN;", "GRANT SELECT ON CLIENTES TO R1 WITH ADMIN OPTION;",
                       "GRANT SELECT ON PEDIDOS TO JOHN;", "GRANT SELECT ON PEDIDOS TO R1 WITH ADMIN OPTION;"};

    c = base(GrantObjectPage::Views);
    c.views = {QStringLiteral("V1")};
    c.grant = false;
    c.revoke = true;
    c.all = true;
    c.toUser = c.toRole = true;
    c.roles = {QStringLiteral("R1")};
    // When revoking, both options together still give one line per receiver, unlike the grant to a
    // role above, which gives two.
    c.grantOption = c.adminOption = true;
    QTest::newRow("revoke with grant option revokes the option")
        << c
        << QStringList{"REVOKE GRANT OPTION FOR  ALL  ON V1 FROM JOHN;", "REVOKE GRANT OPTION FOR  ALL  ON V1 FROM R1;"};

    c = base(GrantObjectPage::Roles);
    c.grant = false;
    c.revoke = true;
    c.toUser = true;
    c.roles = {QStringLiteral("R1"), QStringLiteral("R2")};
    // Roles are passed on by admin option, so on this page even the grant option is revoked as
    // ADMIN OPTION FOR.
    c.grantOption = true;
    QTest::newRow("roles page: revoke an option")
        << c << QStringList{"REVOKE ADMIN OPTION FOR R1 FROM JOHN;", "REVOKE ADMIN OPTION FOR R2 FROM JOHN;"};
    c.grantOption = false;
    // On this page the roles are what is granted, not who receives it; adding toRole must neither
    // repeat the user's lines nor add others.
    c.toRole = true;
    QTest::newRow("roles page: user and roles, no repeats")
        << c << QStringList{"REVOKE R1 FROM JOHN;", "REVOKE R2 FROM JOHN;"};

    c = base(GrantObjectPage::Roles);
    c.toUser = true;
    c.roles = {QStringLiteral("R1")};
    c.grantOption = c.adminOption = true;
    QTest::newRow("roles page: a role passes on with its admin option")
        << c << QStringList{"GRANT R1 TO JOHN WITH ADMIN OPTION;"};
    // With the user gone no receiver is left, so the result is an empty list and not a half-built
    // statement.
    c.toUser = false;
    c.toRole = true;
    QTest::newRow("roles page: no role granted to a role") << c << QStringList{};

    c = base();
    // One name has lower case and a space, the other is a reserved word; both lose their meaning
    // in SQL without quotes, while CLIENTES stays bare in the rows above.
    c.tables = {QStringLiteral("my table")};
    c.user = QStringLiteral("USER");
    c.insert = c.references = true;
    c.toUser = true;
    QTest::newRow("names that need quotes")
        << c << QStringList{"GRANT INSERT,REFERENCES ON \"my table\" TO \"USER\";"};
}

void TestGrantScript::statements()
{
    QFETCH(GrantChoices, choices);
    QFETCH(QStringList, expected);
    QCOMPARE(GrantStatements(choices), expected);
}

void TestGrantScript::roleStatements()
{
    const QStringList roles{QStringLiteral("R1"), QStringLiteral("R2")};
    // Each role is followed by a commit of its own, so two roles make four lines; an empty list
    // below must not leave a lone commit.
    QCOMPARE(RoleStatements(roles, true),
             (QStringList{"CREATE ROLE R1;", "COMMIT WORK;", "CREATE ROLE R2;", "COMMIT WORK;"}));
    QCOMPARE(RoleStatements(roles, false),
             (QStringList{"DROP ROLE R1;", "COMMIT WORK;", "DROP ROLE R2;", "COMMIT WORK;"}));
    QVERIFY(RoleStatements({}, true).isEmpty());
}

void TestGrantScript::privilegesPiece()
{
    GrantChoices c;
    QCOMPARE(GrantPrivileges(c), QString());
    c.select = c.del = c.insert = c.update = c.references = true;
    // The order is the builder's own, not the order in which the flags were set.
    QCOMPARE(GrantPrivileges(c), QStringLiteral("SELECT,UPDATE,DELETE,INSERT,REFERENCES"));
    c.all = true;
    QCOMPARE(GrantPrivileges(c), QStringLiteral(" ALL "));
    // The grant flag still has its default here, so this also shows that revoke wins when both are
    // set. With both off, the verb and the preposition are empty.
    c.revoke = true;
    QCOMPARE(GrantVerb(c) + GrantPreposition(c), QStringLiteral("REVOKE  FROM "));
    c.revoke = c.grant = false;
    QCOMPARE(GrantVerb(c) + GrantPreposition(c), QString());
}

void TestGrantScript::everyStatementRunsOnTheServer()
{
    test::TestServer server;
    if (!server.available())
        QSKIP("no test server (QUILLET_FB_PORT unset)");
    // The process id keeps test programs running at the same time from sharing a database file.
    const QString file = QStringLiteral("grants_%1.fdb").arg(QCoreApplication::applicationPid());
    const QString dbName = server.databaseName(file);
    db::DatabaseConnection conn;
    test::configure(conn, dbName, server.user, server.password);
    conn.createDatabase(test::createStatement(dbName, server.user, server.password), 3);
    db::DatabaseTransaction tr;
    tr.setDataBase(&conn);
    db::ScriptRunner runner;
    runner.setTransaction(&tr);
    // The procedure's body holds semicolons, so the terminator is changed to ^ around it;
    // otherwise the script would be split inside the body.
    runner.setScript(QStringLiteral(
        "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10), B INTEGER);\n"
        "CREATE TABLE \"my table\" (X INTEGER);\n"
        "CREATE VIEW V1 AS SELECT ID, A FROM CLIENTES;\n"
        "SET TERM ^;\n"
        "CREATE PROCEDURE PROC1 RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END^\n"
        "SET TERM ;^\n"
        "CREATE ROLE R1;\nCREATE ROLE R2;\n"
        "CREATE OR ALTER USER GRANTEE_JOHN PASSWORD 'x';\n")
                         .split(u'\n'));
    runner.ExecuteScript();
    // The tables, the view, the procedure and the roles must be committed before statements can
    // refer to them.
    tr.Commit();

    struct Privileges {
        const char *name;
        bool all, select, update, del, insert, references;
    };
    // The initialisers go by position: all, select, update, del, insert, references. "five" is
    // every single privilege without ALL.
    const Privileges privilegeSets[] = {{"all", true, false, false, false, false, false},
                                        {"select", false, true, false, false, false, false},
                                        {"five", false, true, true, true, true, true},
                                        {"update", false, false, true, false, false, false},
                                        {"references", false, false, false, false, false, true}};
    int run = 0;
    // Different choices often lead to the same line, so a line already run is skipped and the
    // count below is of distinct statements.
    QSet<QString> seen;
    for (int page = 0; page < 5; ++page) // 4: Tabelas with columns
        for (bool revoke : {false, true})
            for (const Privileges &p : privilegeSets)
                for (int options = 0; options < 4; ++options)
                    for (int to = 1; to < 4; ++to)
                        for (bool allOnAll : {false, true}) {
                            GrantChoices c;
                            // The cast needs the four pages to be numbered 0 to 3; pass 4 goes
                            // back to the tables page to try column lists.
                            c.page = page == 4 ? GrantObjectPage::Tabelas : GrantObjectPage(page);
                            c.grant = !revoke;
                            c.revoke = revoke;
                            c.all = p.all;
                            c.select = p.select;
                            c.update = p.update;
                            c.del = p.del;
                            c.insert = p.insert;
                            c.references = p.references;
                            // Bit 1 is the grant option and bit 2 the admin option, so 3 sets
                            // both. The receivers use the same scheme from 1 up, because 0 would
                            // name nobody.
                            c.grantOption = options & 1;
                            c.adminOption = options & 2;
                            c.toUser = to & 1;
                            c.toRole = to & 2;
                            c.allOnAll = allOnAll && c.page == GrantObjectPage::Roles;
                            c.user = QStringLiteral("GRANTEE_JOHN");
                            c.roles = {QStringLiteral("R1"), QStringLiteral("R2")};
                            c.tables = {QStringLiteral("CLIENTES"), QStringLiteral("my table")};
                            c.procedures = {QStringLiteral("PROC1")};
                            c.views = {QStringLiteral("V1")};
                            if (page == 4) {
                                // Firebird takes column lists on UPDATE and REFERENCES only.
                                if (!(p.update || p.references) || p.select || p.all)
                                    continue;
                                c.selectedTable = QStringLiteral("CLIENTES");
                                c.fields = {QStringLiteral("A"), QStringLiteral("B")};
                            }
                            // Written as the worked examples say, which Firebird 3 refuses:
                            // "GRANT ALL ON ALL" and the admin option on object privileges.
                            if (c.allOnAll && !revoke)
                                continue;
                            if (c.page != GrantObjectPage::Roles && c.adminOption && c.toRole && !revoke)
                                continue;
                            const QStringList lines = GrantStatements(c);
                            // Within one call no line may appear twice; a repeat would make the
                            // set smaller than the list.
                            QCOMPARE(QSet<QString>(lines.cbegin(), lines.cend()).size(), lines.size());
                            for (const QString &line : lines) {
                                QVERIFY2(line.endsWith(u';'), qPrintable(line));
                                QVERIFY2(!line.contains(u"R1 TO R1") && !line.contains(u"R2 TO R2"), qPrintable(line));
                                if (seen.contains(line))
                                    continue;
                                seen.insert(line);
                                try {
                                    db::SqlStatement::executeImmediate(conn, tr, line, 3);
                                    // The commit is inside the try, so an error that Firebird
                                    // raises only when the change is committed also fails this
                                    // line.
                                    tr.Commit();
                                } catch (const std::exception &e) {
                                    QFAIL(qPrintable(line + QStringLiteral(" -> ") + QString::fromUtf8(e.what())));
                                }
                                ++run;
                            }
                        }
    // Guards against a pass that proves nothing because the skips above left hardly any
    // statements.
    QVERIFY(run > 40);
    qInfo("%d distinct statements ran", run);
    conn.setConnected(false);
    QFile::remove(QDir(server.dataDir).filePath(file));
}

QTEST_GUILESS_MAIN(TestGrantScript)
#include "tst_grantscript.moc"
