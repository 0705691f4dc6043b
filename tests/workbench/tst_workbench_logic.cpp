// The workbench's logic without widgets: the code register built from the
// fixture schema, DDL line cutting, the script register, the code-blocks
// file, the generator register's status and a script run with cancel.

#include "codeblocks.h"
#include "coderegister.h"
#include "datamodule.h"
#include "generatorregister.h"
#include "scriptregister.h"
#include "scriptrun.h"
#include "wbtest.h"

#include <QFileInfo>
#include <QtTest>

using namespace quillet;
using namespace quillet::workbench;

namespace {

// Files a node and everything under it in the order the tree adds them.
void fileAll(CodeRegisterBuilder &builder, const db::TMetaNode &node)
{
    // The parent is filed before its children and the groups in their order. That order matters: a
    // grant under a table reaches the builder before the role it names.
    builder.add(node);
    for (int g = 0; g < node.GroupCount(); ++g)
        for (const auto &child : node.Group(g).nodes)
            fileAll(builder, *child);
}

QString readString(TIniManager &store, const QString &header, const QString &key)
{
    // The fallback text cannot be mistaken for a stored value, so a missing key shows up in the
    // comparison.
    const TIniKeyPtr k = store.ReadKey(CodeRegisterBuilder::Section, key, header, QStringLiteral("<none>"), ktString);
    return k->AsString();
}

QStringList keyNames(TIniManager &store, const QString &header)
{
    QStringList names;
    // GetSection and GetHeader also make what they find the current one, which p_Section() and
    // p_Header() then return, so the calls must keep this order. A missing section or header gives
    // an empty list.
    if (!store.GetSection(CodeRegisterBuilder::Section) || !store.p_Section()->GetHeader(header))
        return names;
    TIniHeader *h = store.p_Section()->p_Header();
    // Fills the list that p_KeyList() hands out below.
    h->GetKeyList();
    for (const auto &k : h->p_KeyList())
        names << k->p_Nome();
    return names;
}

// Each call makes a separate manager on the same file. The tests open a second one to see what
// reached the disk and not what the first still holds in memory.
std::unique_ptr<TIniManager> openStore(const QString &folder, const QString &name, const QString &ext)
{
    return std::make_unique<TIniManager>(folder + u'/', name, ext);
}

} // namespace

// Checks the workbench's rules by calling them directly and comparing values, with no window. The
// register tests write through one store and read through a second one on the same file, each in a
// folder of its own. The code register and the script runs share the database made in
// initTestCase. A run changes that database, so each run test uses a table name that no other has.
class WorkbenchLogicTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ddlLines_data();
    void ddlLines();
    void grantRoleAfterTo_data();
    void grantRoleAfterTo();
    void holdsDdl_data();
    void holdsDdl();
    void codeRegisterOfFixture();
    void scriptRegisterTitles();
    void scriptRegisterSameNameIgnoringCase();
    void scriptRegisterHistoryAndDelete();
    void codeBlocksFirstStart();
    void codeBlocksWriteAndRead();
    void genStatus();
    void scriptRunFailsAtThirdStatement();
    void scriptRunCancelledBeforeStart();
    void scriptRunLog();

private:
    test::TestEnv m_env;
    // Path of the shared database; each run test opens its own connection to it.
    QString m_db;
};

void WorkbenchLogicTest::initTestCase()
{
    m_db = m_env.file(QStringLiteral("wb.fdb"));
    test::createFixtureDatabase(m_db);
}

void WorkbenchLogicTest::ddlLines_data()
{
    QTest::addColumn<QString>("ddl");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << "CREATE TABLE T (\r\n  A INTEGER\r\n);" << QStringList{"CREATE TABLE T (", "  A INTEGER", ");"};
    // An empty piece between two breaks becomes the word None, so the line keeps its place in the
    // list.
    QTest::newRow("empty line is None") << "A\r\n\r\nB" << QStringList{"A", "None", "B"};
    // Each bar cuts like a line break. The two bars of || have nothing between them, hence the
    // None between "SELECT A " and " B".
    QTest::newRow("bar cuts too") << "SELECT A || B\r\nFROM T" << QStringList{"SELECT A ", "None", " B", "FROM T"};
    QTest::newRow("reader's line feeds") << "A\n\nB" << QStringList{"A", "None", "B"};
    // No text gives no lines at all, not one empty line.
    QTest::newRow("empty text") << "" << QStringList{};
    // After a final break the last piece stays an empty string; the word None stands for empty
    // pieces further inside.
    QTest::newRow("final break") << "A\r\n" << QStringList{"A", ""};
}

void WorkbenchLogicTest::ddlLines()
{
    QFETCH(QString, ddl);
    QFETCH(QStringList, lines);
    QCOMPARE(workbench::ddlLines(ddl), lines);
}

void WorkbenchLogicTest::grantRoleAfterTo_data()
{
    QTest::addColumn<QString>("ddl");
    QTest::addColumn<QString>("role");
    // The semicolon is not part of the role's name.
    QTest::newRow("terminator") << "GRANT SELECT ON T TO GERENTE;" << "GERENTE";
    QTest::newRow("end of text") << "GRANT SELECT ON T TO GERENTE" << "GERENTE";
    // The name ends at the next blank, so the grant option does not get into it.
    QTest::newRow("option after") << "GRANT SELECT ON T TO AUDITOR WITH GRANT OPTION;" << "AUDITOR";
    // A REVOKE names its role after FROM; without TO the answer is empty.
    QTest::newRow("no TO") << "REVOKE SELECT ON T FROM GERENTE;" << "";
}

void WorkbenchLogicTest::grantRoleAfterTo()
{
    QFETCH(QString, ddl);
    QFETCH(QString, role);
    QCOMPARE(workbench::grantRoleAfterTo(ddl), role);
}

void WorkbenchLogicTest::holdsDdl_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("ddl");
    // One DDL statement anywhere is enough, and lower case counts: the INSERT before it does not
    // settle the answer.
    QTest::newRow("create after data") << QStringList{"INSERT INTO T VALUES (1);", "create table U (A INTEGER);"} << true;
    QTest::newRow("recreate") << QStringList{"RECREATE VIEW V AS SELECT 1 FROM RDB$DATABASE;"} << true;
    QTest::newRow("comment on") << QStringList{"COMMENT ON TABLE T IS 'x';"} << true;
    QTest::newRow("grant") << QStringList{"GRANT SELECT ON T TO PUBLIC;"} << true;
    QTest::newRow("revoke") << QStringList{"REVOKE SELECT ON T FROM PUBLIC;"} << true;
    // The statement is found although SET TERM has changed the terminator to ^.
    QTest::newRow("PSQL body") << QStringList{"SET TERM ^ ;", "CREATE PROCEDURE P AS BEGIN END^", "SET TERM ; ^"} << true;
    QTest::newRow("data and commit") << QStringList{"UPDATE T SET A = 1;", "COMMIT WORK;"} << false;
    // DROP stands inside a string, ALTER after a line comment and CREATE in a block comment: none
    // of them is a statement, so the answer is false.
    QTest::newRow("words in strings and comments")
        << QStringList{"INSERT INTO T VALUES ('DROP TABLE T;'); -- ALTER TABLE T", "/* CREATE TABLE X (A INT); */"} << false;
    QTest::newRow("select") << QStringList{"SELECT * FROM T;"} << false;
    QTest::newRow("empty") << QStringList{} << false;
}

void WorkbenchLogicTest::holdsDdl()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, ddl);
    QCOMPARE(HoldsDdl(lines), ddl);
}

void WorkbenchLogicTest::codeRegisterOfFixture()
{
    auto meta = test::readMetadata(m_db);
    auto codes = newCodeRegister();
    // The builder writes into codes, so the checks below read the register directly.
    CodeRegisterBuilder builder(*codes);
    fileAll(builder, *meta);

    // A table: its DDL lines, then one key per field, none for a field "0".
    const db::TMetaTable *clientes = meta->FindTableName(QStringLiteral("CLIENTES"));
    // Arguments are section, key and header. The header is the kind joined to the name, "Tables"
    // and "CLIENTES", and the key that holds the DDL is the bare name.
    QCOMPARE(codes->ReadMult("Codes", "CLIENTES", "TablesCLIENTES"), workbench::ddlLines(clientes->AsDDL()));
    QCOMPARE(keyNames(*codes, "TablesCLIENTES"), (QStringList{"CLIENTES", "ID", "NOME", "PESO", "CODIGO"}));
    QCOMPARE(readString(*codes, "TablesCLIENTES", "NOME"), QStringLiteral("NOME"));
    QCOMPARE(keyNames(*codes, "TablesPEDIDOS"), (QStringList{"PEDIDOS", "CLIENTE_ID", "NUMERO", "VENDEDOR_ID"}));

    // A procedure whose source has an empty line keeps "None" in its place.
    const QStringList proc = codes->ReadMult("Codes", "P_TOTAL", "ProcsP_TOTAL");
    const qsizetype total = proc.indexOf(QStringLiteral("  TOTAL = 0;"));
    // indexOf gives -1 for a missing line; this stops the test before such an index is used below,
    // and prints the whole source.
    QVERIFY2(total > 0, qPrintable(proc.join(u'|')));
    QCOMPARE(proc.at(total + 1), QStringLiteral("None"));
    QCOMPARE(proc.at(total + 2), QStringLiteral("  SUSPEND;"));

    QCOMPARE(codes->ReadMult("Codes", "V_CLIENTES", "ViewsV_CLIENTES"),
             (QStringList{"CREATE VIEW V_CLIENTES (ID, NOME)", "AS", "SELECT ID, NOME FROM CLIENTES;"}));

    // Grants of tables, views and procedures come before the roles: filed by
    // the word after " TO ". The role grant finds its role in the list; its
    // node carries the role's name, so it takes the place of the role's DDL.
    QCOMPARE(codes->ReadMult("Codes", "AUDITOR", "RolesAUDITOR"), QStringList{"CREATE ROLE AUDITOR;"});
    // The key is the grant without its first word and without the part from " TO " on, and the
    // value is the full statement.
    QCOMPARE(readString(*codes, "RolesAUDITOR", "SELECT, UPDATE ON PEDIDOS"),
             QStringLiteral("GRANT SELECT, UPDATE ON PEDIDOS TO AUDITOR;"));
    QCOMPARE(readString(*codes, "RolesGERENTE", "SELECT ON CLIENTES"), QStringLiteral("GRANT SELECT ON CLIENTES TO GERENTE;"));
    QCOMPARE(readString(*codes, "RolesGERENTE", "SELECT ON V_CLIENTES"),
             QStringLiteral("GRANT SELECT ON V_CLIENTES TO GERENTE;"));
    QCOMPARE(readString(*codes, "RolesGERENTE", "EXECUTE ON PROCEDURE P_TOTAL"),
             QStringLiteral("GRANT EXECUTE ON PROCEDURE P_TOTAL TO GERENTE;"));
    // The role's key now holds the grant to USUARIO1, where AUDITOR, which is granted to no one
    // here, still has its CREATE ROLE.
    QCOMPARE(readString(*codes, "RolesGERENTE", "GERENTE"), QStringLiteral("GRANT GERENTE TO USUARIO1;"));
    // GERENTE is named by several grants but listed once.
    QCOMPARE(builder.roles(), (QStringList{"AUDITOR", "GERENTE"}));

    // A new load starts from nothing.
    builder.clear();
    QVERIFY(!codes->GetSection(QStringLiteral("Codes")));
    QVERIFY(builder.roles().isEmpty());
}

void WorkbenchLogicTest::scriptRegisterTitles()
{
    test::TestEnv env;
    auto store = openStore(env.path(), "Scripts", ".SQLScripts");
    ScriptRegister reg(*store);
    QVERIFY(reg.save(QStringLiteral("   "), {"select 1 from rdb$database;"}, {"nota"}));
    QVERIFY(reg.save(QStringLiteral("Carga"), {"a"}, {}));
    // Trailing blanks make a header of its own, so this does not overwrite "Carga", though
    // titles() shows the two as one.
    QVERIFY(reg.save(QStringLiteral("Carga  "), {"b"}, {}));
    QVERIFY(reg.save(QStringLiteral("Depois"), {"c"}, {}));
    // A title of blanks is listed as the empty text; trailing blanks are listed once.
    QCOMPARE(reg.titles(), (QStringList{"", "Carga", "Depois"}));
    // The file holds them under the titles as typed.
    auto reread = openStore(env.path(), "Scripts", ".SQLScripts");
    QCOMPARE(ScriptRegister(*reread).titles(), (QStringList{"", "Carga", "Depois"}));
    // The header must be given with its two blanks to reach the second script; "Carga" holds "a".
    QCOMPARE(reread->ReadMult("Scripts", "Script", "Carga  "), QStringList{"b"});
    QVERIFY(ScriptRegister::hasCode({" ", "", "x"}));
    // Lines of blanks do not count as code, however many there are.
    QVERIFY(!ScriptRegister::hasCode({" ", "", " "}));
    QVERIFY(!ScriptRegister::hasCode({}));
}

void WorkbenchLogicTest::scriptRegisterSameNameIgnoringCase()
{
    test::TestEnv env;
    auto store = openStore(env.path(), "Scripts", ".SQLScripts");
    ScriptRegister reg(*store);
    QVERIFY(reg.save(QStringLiteral("TESTE"), {"primeiro"}, {"n1"}));
    // Saving matches the header without regard to case: script and note are replaced, while the
    // first spelling, TESTE, stays.
    QVERIFY(reg.save(QStringLiteral("Teste"), {"segundo"}, {"n2"}));
    auto reread = openStore(env.path(), "Scripts", ".SQLScripts");
    QCOMPARE(ScriptRegister(*reread).titles(), QStringList{"TESTE"});
    QStringList script, note;
    QVERIFY(ScriptRegister(*reread).find(QStringLiteral("TESTE"), &script, &note));
    QCOMPARE(script, QStringList{"segundo"});
    QCOMPARE(note, QStringList{"n2"});
    // find() does compare case, so the spelling of the second save is not found.
    QVERIFY(!ScriptRegister(*reread).find(QStringLiteral("Teste"), &script, &note));
}

void WorkbenchLogicTest::scriptRegisterHistoryAndDelete()
{
    test::TestEnv env;
    auto store = openStore(env.path(), "Scripts", ".SQLScripts");
    ScriptRegister reg(*store);
    QVERIFY(reg.save(QStringLiteral("A"), {"select 1", "from rdb$database;"}, {"nota A"}));
    QVERIFY(reg.save(QStringLiteral("A "), {"select 2"}, {"nota A2"}));
    QVERIFY(reg.save(QStringLiteral("B"), {"select 3"}, {}));
    // Every header whose trimmed name matches, note in a comment, then the script.
    QCOMPARE(reg.history(QStringLiteral("A")),
             (QStringList{"/*", "nota A", "*/", "select 1", "from rdb$database;", "/*", "nota A2", "*/", "select 2"}));

    // Removing goes by the exact title, unlike history(), so "A " is left alone.
    QVERIFY(reg.remove(QStringLiteral("A")));
    QCOMPARE(reg.titles(), (QStringList{"A", "B"})); // "A " is still there
    QVERIFY(reg.remove(QStringLiteral("A ")));
    QCOMPARE(reg.titles(), QStringList{"B"});
    // Registered again before a reload: written into the deleted header,
    // which stays deleted, so the file does not list it.
    QVERIFY(reg.save(QStringLiteral("A"), {"select 4"}, {}));
    auto reread = openStore(env.path(), "Scripts", ".SQLScripts");
    QCOMPARE(ScriptRegister(*reread).titles(), QStringList{"B"});
}

void WorkbenchLogicTest::codeBlocksFirstStart()
{
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("CodeBlocks.iniEx"));
    auto store = openStore(env.path(), "CodeBlocks", ".iniEx");
    // The second argument says whether the file is already there. It is worked out before the
    // call, so a first start passes false and the built-in blocks are written.
    const QList<CodeBlock> list = CodeBlocksLoad(*store, QFileInfo::exists(file));
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(list.size(), 10);
    // The first block has no title, and its lines must still be kept.
    QCOMPARE(list.first().title, QString());
    QCOMPARE(list.first().lines.first(), QStringLiteral("/**/"));
    QCOMPARE(list.first().lines.at(1), QStringLiteral("/* Stored procedure */"));
    QCOMPARE(list.last().title, QStringLiteral("Foreign Key"));
    QCOMPARE(list.last().lines.first(), QStringLiteral("/*Foreign Key*/"));

    // The file holds the ten blocks under "Scripts Templates"; indentation is lost.
    auto reread = openStore(env.path(), "CodeBlocks", ".iniEx");
    // Read through a second store, so this counts what the file holds and not the list returned
    // above.
    const QList<CodeBlock> stored = readCodeBlocks(*reread);
    QCOMPARE(stored.size(), 10);
    QCOMPARE(stored.at(1).title, QStringLiteral("Trigger"));
    QCOMPARE(stored.at(9).lines.at(2), QStringLiteral("ADD CONSTRAINT nomeConstraint"));
    // An existing file is not written again.
    reread->WriteKey(CodeBlocksSection, "Title", "X", ktString, "Trigger");
    QCOMPARE(CodeBlocksLoad(*reread, true).at(1).title, QStringLiteral("X"));
    QCOMPARE(readCodeBlocks(*openStore(env.path(), "CodeBlocks", ".iniEx")).at(1).title, QStringLiteral("Trigger"));
}

void WorkbenchLogicTest::codeBlocksWriteAndRead()
{
    test::TestEnv env;
    auto store = openStore(env.path(), "CodeBlocks", ".iniEx");
    QVERIFY(writeCodeBlocks(*store, {{"Teste", {"select 1", "from rdb$database"}}, {"Dois", {"x"}}, {"Teste", {"y"}}}));
    auto reread = openStore(env.path(), "CodeBlocks", ".iniEx");
    // Two blocks of one title become one header: the later one wins.
    QCOMPARE(readCodeBlocks(*reread), (QList<CodeBlock>{{"Teste", {"y"}}, {"Dois", {"x"}}}));
    // An empty list removes the blocks stored before; it does not leave them as they were.
    QVERIFY(writeCodeBlocks(*reread, {}));
    QVERIFY(readCodeBlocks(*openStore(env.path(), "CodeBlocks", ".iniEx")).isEmpty());
}

void WorkbenchLogicTest::genStatus()
{
    test::TestEnv env;
    auto store = openStore(env.path(), "Generators", ".Generators");
    // Arguments are section, key, value, type and header: the table is the section and the field
    // is the header.
    store->WriteKey("CLIENTES", "Campo", "ID", ktString, "ID");
    // The blanks around the value are trimmed when the status is read.
    store->WriteKey("CLIENTES", "Status", " Gerado ", ktString, "ID");
    store->WriteKey("CLIENTES", "Campo", "COD", ktString, "COD");
    // The section is matched without regard to case, so this field joins CLIENTES and is listed as
    // CLIENTES(X).
    store->WriteKey("clientes", "Campo", "X", ktString, "X");
    store->WriteKey("PEDIDOS", "Campo", "NUM", ktString, "NUM ");
    store->WriteKey("VELHA", "Campo", "ID", ktString, "ID");
    // Acts on the current section, which is VELHA because it was written last; this line must
    // follow that write. With its one header deleted, VELHA has no entry in the list below.
    store->p_Section()->DelHeader("ID", true);
    QCOMPARE(GenStatus(*store, "CLIENTES", "ID"), QStringLiteral("Gerado"));
    // A field without a status and a field that is not registered give the same text, with a
    // leading blank and a period. An unknown table, as in FORNECEDOR, gives it without either.
    QCOMPARE(GenStatus(*store, "CLIENTES", "COD"), QStringLiteral(" Não gerado."));
    QCOMPARE(GenStatus(*store, "CLIENTES", "NOME"), QStringLiteral(" Não gerado."));
    QCOMPARE(GenStatus(*store, "FORNECEDOR", "ID"), QStringLiteral("Não gerado"));
    QCOMPARE(generatorEntries(*store), (QStringList{"CLIENTES(ID)", "CLIENTES(COD)", "CLIENTES(X)", "PEDIDOS(NUM)"}));
}

void WorkbenchLogicTest::scriptRunFailsAtThirdStatement()
{
    db::TDMPrinc dm;
    test::configure(*dm.UIBDBLocal, m_db);
    // The components are bound to this database before it connects.
    dm.bindTo(dm.UIBDBLocal);
    dm.UIBDBLocal->setConnected(true);
    ScriptProgress progress;
    const QStringList lines{"CREATE TABLE RUN1 (A INTEGER);", "INSERT INTO RUN1 VALUES (1);", "",
                            "INSERT INTO NO_SUCH_TABLE VALUES (2);", "INSERT INTO RUN1 VALUES (3);"};
    try {
        runScript(*dm.UIBScript1, lines, progress);
        // Reached when nothing was thrown; QFAIL records the failure and leaves the test.
        QFAIL("the third statement must fail");
    } catch (const db::EScriptError &e) {
        QCOMPARE(e.statementNumber(), 3);
        QCOMPARE(e.line(), 4);
    }
    // The total covers the whole script, also the statement after the failure, which does not run.
    QCOMPARE(progress.total.load(), 4);
    // Progress counts what completed (per statement or per batch): never the failing one.
    QVERIFY(progress.started.load() < 3);
    // The log keeps the statements that ran before the failing one.
    const std::vector<db::StatementTiming> timings = progress.takeTimings();
    QVERIFY(!timings.empty());
    // One timing can cover a batch, from number to lastNumber, so the end of the last one is what
    // must lie before statement 3.
    QVERIFY(timings.back().lastNumber < 3);
    // The transaction is ended before the connection closes.
    dm.UIBTransaction1->Commit();
    dm.UIBDBLocal->setConnected(false);
}

void WorkbenchLogicTest::scriptRunCancelledBeforeStart()
{
    db::TDMPrinc dm;
    test::configure(*dm.UIBDBLocal, m_db);
    dm.bindTo(dm.UIBDBLocal);
    dm.UIBDBLocal->setConnected(true);
    ScriptProgress progress;
    // Set before the run begins, so the first statement must not be sent. It is still counted:
    // executed is 0 and total is 1.
    progress.cancel = true;
    const ScriptRunResult r = runScript(*dm.UIBScript1, {"CREATE TABLE RUN2 (A INTEGER);"}, progress);
    QVERIFY(r.cancelled);
    QCOMPARE(r.executed, 0);
    QCOMPARE(r.total, 1);
    auto meta = std::make_unique<db::TMetaDatabase>();
    // Asks the database itself whether the table was made, instead of trusting the result alone.
    meta->LoadFromDatabase(*dm.UIBTransaction1);
    dm.UIBTransaction1->Commit();
    QVERIFY(!meta->FindTableName(QStringLiteral("RUN2")));
    dm.UIBDBLocal->setConnected(false);
}

void WorkbenchLogicTest::scriptRunLog()
{
    db::TDMPrinc dm;
    test::configure(*dm.UIBDBLocal, m_db);
    dm.bindTo(dm.UIBDBLocal);
    dm.UIBDBLocal->setConnected(true);
    ScriptProgress progress;
    const QStringList lines{"CREATE TABLE RUN3 (A INTEGER);", "INSERT INTO RUN3 VALUES (1);",
                            "INSERT INTO RUN3 VALUES (2);", "SELECT * FROM RUN3;", "UPDATE RUN3 SET A = A + 1;"};
    runScript(*dm.UIBScript1, lines, progress);
    dm.UIBDBLocal->setConnected(false);
    const std::vector<db::StatementTiming> timings = progress.takeTimings();
    // Five statements may give fewer timings, because statements can be timed as one batch. The
    // first and last numbers below show that the ends of the script are covered.
    QVERIFY(timings.size() >= 3);
    QCOMPARE(timings.front().number, 1);
    QCOMPARE(timings.back().lastNumber, 5);

    const QStringList log = ScriptRunLog(lines, timings, 2);
    // With five timings the log has nine lines: 0 to 4 for the timings, 5 in between, 6 the
    // heading, 7 and 8 the two slowest, as asked by the last argument.
    QCOMPARE(log.size(), int(timings.size()) + 4);
    QVERIFY(log[0].startsWith(QStringLiteral("#1 (linha 1): ")));
    // The UPDATE touches the two rows inserted before it, hence 2 linha(s); its semicolon is not
    // shown.
    QVERIFY2(log[int(timings.size()) - 1].endsWith(QStringLiteral(", 2 linha(s) – UPDATE RUN3 SET A = A + 1")),
             qPrintable(log.join(u'\n')));
    QCOMPARE(log[int(timings.size()) + 1], QStringLiteral("Mais lentos:"));
    // The slowest first.
    std::vector<db::StatementTiming> order = timings;
    // A stable sort keeps running order among equal times, so a tie has one expected winner, the
    // earlier statement.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.elapsedUs > b.elapsedUs; });
    QVERIFY(log[int(timings.size()) + 2].startsWith(QStringLiteral("#%1").arg(order[0].number)));
}

// Starts a QCoreApplication without a GUI, so nothing tested here may create a widget.
QTEST_GUILESS_MAIN(WorkbenchLogicTest)
#include "tst_workbench_logic.moc"
