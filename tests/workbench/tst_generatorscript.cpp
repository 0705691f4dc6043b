// The generator builder's texts, the decision Execute takes on the editor's
// lines, and the generator register on disk.

#include "fulldisk.h"
#include "generatorrecord.h"
#include "generatorscript.h"
#include "inimanager.h"
#include "testenv.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace quillet;
using namespace quillet::workbench;

namespace {
// Stands for "no table or field chosen". The planner takes names from the editor's registration
// block when the table is this value, and EntryTable returns it for an entry without brackets.
const QString None = QStringLiteral("None");

// The state as a choice in the tree leaves it: the generator and procedure names stay unset, and
// the register then derives them from the field.
GeneratorState treeChoice(const QString &table, const QString &field, bool drop = false)
{
    GeneratorState state;
    state.FTable = table;
    state.FCampo = field;
    state.FDrop = drop;
    return state;
}

// Fills the four name lines of a template's registration block and leaves its SQL alone. Generator
// and Procedure get a space after the "=", so an empty argument yields a line with only a blank
// value, which the planner has to treat as missing.
QStringList filledTemplate(int index, const QString &table, const QString &field, const QString &gen,
                           const QString &proc)
{
    // A copy, so the shared template list stays unchanged for the other tests.
    QStringList lines = GeneratorTemplates().at(index).lines;
    for (QString &line : lines) {
        // Matching by prefix covers both spellings in the templates: "Generator=" in the first and
        // "Generator= " with a trailing space in the second.
        if (line.startsWith(u"Tabela="))
            line = QStringLiteral("Tabela=") + table;
        else if (line.startsWith(u"Campo="))
            line = QStringLiteral("Campo=") + field;
        else if (line.startsWith(u"Generator="))
            line = QStringLiteral("Generator= ") + gen;
        else if (line.startsWith(u"Procedure="))
            line = QStringLiteral("Procedure= ") + proc;
    }
    return lines;
}
} // namespace

class TestGeneratorScript : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Quillet")); }
    // Qt Test runs this before each test function and each data row, so every case starts with a
    // new folder and no register file from the one before.
    void init();
    void cleanup();

    void instructionsText();
    void templatesExactly();
    void defaultAndDropScripts();
    void clearedText();
    void plan_data();
    void plan();
    void registrationNamesKeepMissingOnes();

    void registerCreateDropDeleteAcrossRestart();
    void registerManualNamesAndViewer();
    void registerStatusTexts();
    void failedSaveLeavesRegisterAsTheFile();
    void deleteRefusedUntilDropped();
    void deletedHeaderWrittenAgain();
    void listLoadSkipsDeletedAndDuplicates();

private:
    std::unique_ptr<quillet::test::TestEnv> m_env;
    // Opens the register file in the test's folder. Calling it again after the first store is gone
    // stands for a restart of the workbench. The caller owns the store and must keep it longer
    // than the GeneratorRegister, which is given only a raw pointer.
    std::unique_ptr<TIniManager> openRegister()
    {
        return std::make_unique<TIniManager>(m_env->path() + u'/', QStringLiteral("Generators"),
                                             QStringLiteral(".Generators"));
    }
    // Has to agree with the folder, name and extension that openRegister passes.
    QString registerFile() const { return m_env->file(QStringLiteral("Generators.Generators")); }
};

void TestGeneratorScript::init()
{
    m_env = std::make_unique<quillet::test::TestEnv>();
}

void TestGeneratorScript::cleanup()
{
    m_env.reset();
}

void TestGeneratorScript::instructionsText()
{
    const QStringList lines = GeneratorInstructions();
    QCOMPARE(lines.size(), 61 + 46);
    QCOMPARE(lines.at(0), QStringLiteral("000 Por favor! me leia pelo menos uma vez 00000"));
    QCOMPARE(lines.at(1), QStringLiteral("00000000000000000000000000000000000000000000000"));
    QCOMPARE(lines.at(2), QStringLiteral("OU CLIQUE no botão limpar para inserir seus códigos."));
    QVERIFY(!lines.at(60).isEmpty());
    for (int i = 61; i < lines.size(); ++i)
        QVERIFY(lines.at(i).isEmpty());
    for (const QString &expected :
         {QStringLiteral("Esta seção de generators foi projetada para executar"),
          QStringLiteral("somente um script de cada vez.")})
        QVERIFY(lines.contains(expected));
    const QString all = lines.join(u'\n');
    QVERIFY(all.contains(u"1. Escolhendo a tabela e o campo (Orvan default)"));
    QVERIFY(all.contains(u"2. Escolhendo a tabela e o campo (Usando template DRAGDROP)"));
    // No registration block: Execute never reads names from the instructions.
    QCOMPARE(LinesBeforeRegistration(lines), lines);
}

void TestGeneratorScript::templatesExactly()
{
    const auto &t = GeneratorTemplates();
    // The order is part of the contract as well as the count: filledTemplate picks templates by
    // index, 0 for the procedure and 1 for the trigger.
    QCOMPARE(t.size(), 4);
    QCOMPARE(t[0].name, QStringLiteral("Generator Procedure"));
    QCOMPARE(t[1].name, QStringLiteral("Generetor trigger"));
    QCOMPARE(t[2].name, QStringLiteral("Drop Procedure"));
    QCOMPARE(t[3].name, QStringLiteral("Drop Trigger"));
    QCOMPARE(t[0].lines.size(), 27);
    QCOMPARE(t[1].lines.size(), 21);
    QCOMPARE(t[2].lines.size(), 16);
    QCOMPARE(t[3].lines.size(), 15);
    QCOMPARE(t[0].lines.at(12), QStringLiteral("    Select Gen_Id(Gen,1)"));
    QCOMPARE(t[0].lines.at(15), QStringLiteral("   Suspend;"));
    QCOMPARE(t[0].lines.at(24), QStringLiteral("Generator="));
    QCOMPARE(t[0].lines.at(26), QStringLiteral("Procedure="));
    QCOMPARE(t[1].lines.at(8), QStringLiteral("  IF ((NEW.campo IS NULL) OR  (NEW.campo <=0)) THEN"));
    QCOMPARE(t[1].lines.at(18), QStringLiteral("Generator= "));
    QCOMPARE(t[1].lines.at(20), QStringLiteral("Procedure= "));
    QCOMPARE(t[2].lines.at(5), QStringLiteral("drop  generator gen;"));
    QCOMPARE(t[3].lines.at(1), QStringLiteral("DROP TRIGGER nometrigger; "));
    // The planner relies on this layout in every template: a comment that marks where the SQL
    // ends, then the [Generators] heading with the table line directly below it.
    for (const auto &tpl : t) {
        QVERIFY(tpl.lines.contains(QStringLiteral("/* Informações para registro   OBRIGATÒRIAS */")));
        QCOMPARE(tpl.lines.at(tpl.lines.indexOf(QStringLiteral("[Generators]")) + 1), QStringLiteral("Tabela="));
    }
}

void TestGeneratorScript::defaultAndDropScripts()
{
    // Every name comes from the field alone. For "ID" the generator is genID, the procedure GERAID
    // and the output column ID.
    const QStringList s = DefaultGeneratorScript(QStringLiteral("ID"));
    QCOMPARE(s.size(), 20);
    QCOMPARE(s.at(0), QStringLiteral("create generator genID;"));
    QCOMPARE(s.at(1), QString());
    QCOMPARE(s.at(5), QStringLiteral("CREATE PROCEDURE GERAID"));
    QCOMPARE(s.at(8), QStringLiteral("  ID INTEGER"));
    QCOMPARE(s.at(12), QStringLiteral("  Select Gen_Id(genID,1)"));
    QCOMPARE(s.at(14), QStringLiteral("  into ID;"));
    QCOMPARE(s.at(19), QStringLiteral("/*----------------------------------------*/"));
    // The procedure uses the generator, so it has to be dropped and committed first. The letter
    // case differs from the create script, which does no harm because Firebird folds unquoted
    // names to upper case.
    QCOMPARE(DropGeneratorScript(QStringLiteral("ID")),
             (QStringList{QStringLiteral("Drop procedure GeraID;"), QStringLiteral("Commit work;"),
                          QStringLiteral("Drop generator GenID;"), QStringLiteral("Commit work;")}));
}

void TestGeneratorScript::clearedText()
{
    const QStringList lines = ClearedGeneratorText();
    QCOMPARE(lines.size(), 51);
    // The lines hold one space each and are not empty. The planner must therefore look past the
    // line count to see that there is no code.
    QCOMPARE(lines.count(QStringLiteral(" ")), 51);
}

void TestGeneratorScript::plan_data()
{
    // tableAfter and manual describe the state after planning, because PlanGeneratorRun changes
    // the state it is given.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("tableAfter");
    QTest::addColumn<bool>("manual");

    const QString t = QStringLiteral("CLIENTES"), f = QStringLiteral("ID");
    QTest::newRow("tree: standard script runs")
        << t << f << DefaultGeneratorScript(f) << int(GeneratorRunPlan::Run) << t << false;
    // With a tree choice a single line is too little to run, even if it is valid SQL.
    QTest::newRow("tree: one line does nothing")
        << t << f << QStringList{QStringLiteral("select 1 from rdb$database;")} << int(GeneratorRunPlan::Nothing)
        << t << false;
    // The names would come from two places, the tree and the block. The run is refused even though
    // both agree here, and the table choice is reset to None.
    QTest::newRow("tree: registration block is inconsistent")
        << t << f << filledTemplate(0, t, f, QStringLiteral("G"), QStringLiteral("P"))
        << int(GeneratorRunPlan::Inconsistent) << None << false;
    QTest::newRow("tree: cleared editor has no code")
        << t << f << ClearedGeneratorText() << int(GeneratorRunPlan::NoCode) << t << false;
    // With a tree choice the planner does not check that the lines are SQL, so even the
    // instructions go through as a script.
    QTest::newRow("tree: instructions are sent")
        << t << f << GeneratorInstructions() << int(GeneratorRunPlan::Run) << t << false;
    QTest::newRow("block: instructions miss the names")
        << None << None << GeneratorInstructions() << int(GeneratorRunPlan::Missing) << None << true;
    // The outcome is Missing, yet the table is already set: names read before the blank one stay
    // in the state.
    QTest::newRow("block: blank Generator=")
        << None << None << filledTemplate(1, t, f, QString(), QStringLiteral("TRG"))
        << int(GeneratorRunPlan::Missing) << t << true;
    QTest::newRow("block: cleared editor misses the names")
        << None << None << ClearedGeneratorText() << int(GeneratorRunPlan::Missing) << None << true;
    QTest::newRow("block: filled template runs")
        << None << None << filledTemplate(0, t, f, QStringLiteral("GEN_C"), QStringLiteral("GERA_C"))
        << int(GeneratorRunPlan::Run) << t << true;
}

void TestGeneratorScript::plan()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QStringList, lines);
    QFETCH(int, outcome);
    QFETCH(QString, tableAfter);
    QFETCH(bool, manual);

    GeneratorState state = treeChoice(table, field);
    const GeneratorRunPlan p = PlanGeneratorRun(state, lines);
    // The state is checked for every outcome, since a refused run can change it too.
    QCOMPARE(int(p.outcome), outcome);
    QCOMPARE(state.FTable, tableAfter);
    QCOMPARE(state.FGenManual, manual);
    // In manual mode the block only supplies names and must not reach the server, so the script is
    // cut before it. With a tree choice the lines are sent unchanged.
    if (p.outcome == GeneratorRunPlan::Run)
        QCOMPARE(p.script, manual ? LinesBeforeRegistration(lines) : lines);
    else
        QVERIFY(p.script.isEmpty());
    if (p.outcome == GeneratorRunPlan::Run && manual) {
        // Only the filled template row gets here, which is why its names can be written out.
        QCOMPARE(state.FCampo, QStringLiteral("ID"));
        QCOMPARE(state.FGenerator, QStringLiteral("GEN_C"));
        QCOMPARE(state.FProcedure, QStringLiteral("GERA_C"));
        QVERIFY(!p.script.join(u'\n').contains(u"Tabela="));
    }
}

void TestGeneratorScript::registrationNamesKeepMissingOnes()
{
    GeneratorState state;
    // The block below has no Generator= line, so this earlier name has to survive and the run
    // still counts as complete.
    state.FGenerator = QStringLiteral("OLDGEN");
    // Only the text between the first and a second "=" counts, trimmed.
    const QStringList lines{QStringLiteral("create generator g;"), QStringLiteral("/* Informações para registro */"),
                            QStringLiteral("Tabela=  T1 =junk"), QStringLiteral("Campo=C1"),
                            QStringLiteral("Procedure=P1")};
    // "Tabela=  T1 =junk" splits at each "=" into "Tabela", "  T1 " and "junk"; the middle part
    // trimmed is T1. The cut needs only the comment line, as there is no [Generators] heading
    // here.
    const GeneratorRunPlan p = PlanGeneratorRun(state, lines);
    QCOMPARE(int(p.outcome), int(GeneratorRunPlan::Run));
    QCOMPARE(state.FTable, QStringLiteral("T1"));
    QCOMPARE(state.FGenerator, QStringLiteral("OLDGEN"));
    QCOMPARE(p.script, QStringList{QStringLiteral("create generator g;")});
}

void TestGeneratorScript::registerCreateDropDeleteAcrossRestart()
{
    // The braces below end the life of each store, so the next block sees only what reached the
    // disk.
    const QString t = QStringLiteral("CLIENTES"), f = QStringLiteral("ID");
    {
        auto store = openRegister();
        GeneratorRegister reg(store.get());
        GeneratorState state = treeChoice(t, f);
        QVERIFY(reg.GenRegisterWrite(state, DefaultGeneratorScript(f)));
        // An entry is listed as the table followed by the field in brackets, the form that
        // DeleteEntry, Code and ShowGenInfo take back.
        QCOMPARE(reg.GenListLoad(), QStringList{QStringLiteral("CLIENTES(ID)")});
        QCOMPARE(reg.GenStatus(t, f), QStringLiteral("Gerado"));

        // The drop run: written as "Dropado", then marked "Droped".
        state.FDrop = true;
        // Writes over the record of the create run. The table and field are the same, so the list
        // does not grow.
        QVERIFY(reg.GenRegisterWrite(state, DropGeneratorScript(f)));
        QCOMPARE(reg.GenStatus(t, f), QStringLiteral("Dropado"));
        QVERIFY(reg.GenMarkDropped(t, f));
        // Marking needs an existing record; an unknown table gives false and no new record.
        QVERIFY(!reg.GenMarkDropped(QStringLiteral("OUTRA"), f));
    }
    const QString file = readTextLines(registerFile()).join(u'\n');
    QVERIFY(file.contains(u"Generators Info"));
    QVERIFY(file.contains(u"Droped"));
    // The mark replaces the earlier status in the file and does not add a second one.
    QVERIFY(!file.contains(u"Dropado"));
    {
        auto store = openRegister();
        GeneratorRegister reg(store.get());
        QCOMPARE(store->ReadKey(t, QStringLiteral("Campo"), f, QString(), ktString)->AsString(), f);
        // The state never held a generator name, so GenID was built from the field when the record
        // was written.
        QCOMPARE(store->ReadKey(t, QStringLiteral("Generator"), f, QString(), ktString)->AsString(),
                 QStringLiteral("GenID"));
        QCOMPARE(store->ReadKey(t, QStringLiteral("Procedure"), f, QString(), ktString)->AsString(),
                 QStringLiteral("GeraID"));
        // The stored code is that of the last run, so the drop script has taken the place of the
        // create script.
        QCOMPARE(store->ReadMult(t, QStringLiteral("Code"), f), DropGeneratorScript(f));
        QCOMPARE(reg.GenStatus(t, f), QStringLiteral("Droped"));
        // Possible only because the status read back from the file is "Droped".
        QCOMPARE(reg.DeleteEntry(QStringLiteral("CLIENTES(ID)")), GeneratorRegister::DeleteResult::Deleted);
        QVERIFY(reg.GenListLoad().isEmpty());
    }
    // A third opening shows that the deletion itself was saved and did not just hide the entry in
    // memory.
    auto store = openRegister();
    QVERIFY(GeneratorRegister(store.get()).GenListLoad().isEmpty());
}

void TestGeneratorScript::registerManualNamesAndViewer()
{
    auto store = openRegister();
    GeneratorRegister reg(store.get());
    GeneratorState state;
    const QStringList lines =
        filledTemplate(1, QStringLiteral("PEDIDOS"), QStringLiteral("NUM"), QStringLiteral("GEN_PED"),
                       QStringLiteral("TRG_PED"));
    // Planning has to come before the write: it fills the empty state with the table, field,
    // generator and procedure from the block, and the register takes its names from there.
    const GeneratorRunPlan p = PlanGeneratorRun(state, lines);
    QCOMPARE(int(p.outcome), int(GeneratorRunPlan::Run));
    QVERIFY(reg.GenRegisterWrite(state, LinesBeforeRegistration(lines)));

    const QStringList info = reg.ShowGenInfo(QStringLiteral("PEDIDOS(NUM)"));
    // Seven fixed lines come first, and the stored code follows from index 7 on.
    QCOMPARE(info.mid(0, 7),
             (QStringList{QStringLiteral("[GeneratorInfo]"), QStringLiteral("Tabela=PEDIDOS"),
                          QStringLiteral("Campo=NUM"), QStringLiteral("Generator=GEN_PED"),
                          QStringLiteral("Procedure=TRG_PED"), QStringLiteral("Status=Gerado"),
                          QStringLiteral("Código = ")}));
    QCOMPARE(info.mid(7), LinesBeforeRegistration(lines));
    // The table is written in lower case here, so the lookup has to ignore its case.
    QCOMPARE(reg.Code(QStringLiteral("pedidos(NUM)")), LinesBeforeRegistration(lines));
}

void TestGeneratorScript::registerStatusTexts()
{
    auto store = openRegister();
    GeneratorRegister reg(store.get());
    // Two texts stand for "not generated". This one is for a table the register does not know; the
    // one with a leading space and a full stop is for a known table without that field.
    QCOMPARE(reg.GenStatus(QStringLiteral("T"), QStringLiteral("F")), QStringLiteral("Não gerado"));
    GeneratorState state = treeChoice(QStringLiteral("T"), QStringLiteral("F"));
    QVERIFY(reg.GenRegisterWrite(state, {QStringLiteral("x")}));
    QCOMPARE(reg.GenStatus(QStringLiteral("T"), QStringLiteral("G")), QStringLiteral(" Não gerado."));
    // An empty field registers nothing.
    state.FCampo.clear();
    QVERIFY(!reg.GenRegisterWrite(state, {QStringLiteral("x")}));

    // The spaces before the table and before the bracket are trimmed, so an entry with loose
    // spacing still finds its section.
    QCOMPARE(GeneratorRegister::EntryTable(QStringLiteral(" CLIENTES (ID)")), QStringLiteral("CLIENTES"));
    QCOMPARE(GeneratorRegister::EntryField(QStringLiteral("CLIENTES(ID)")), QStringLiteral("ID"));
    QCOMPARE(GeneratorRegister::EntryTable(QStringLiteral("CLIENTES")), None);
}

void TestGeneratorScript::failedSaveLeavesRegisterAsTheFile()
{
    // A small file system of 256 KB that the test can fill, so that a save really fails for lack
    // of space.
    quillet::test::FullDisk disk(m_env->path(), 256 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    TIniManager store(disk.path() + u'/', QStringLiteral("Generators"), QStringLiteral(".Generators"));
    GeneratorRegister reg(&store);
    // Saved while there is still room, so that the later failures have a good file and a known
    // record to preserve.
    QVERIFY(reg.GenRegisterWrite(treeChoice(QStringLiteral("CLIENTES"), QStringLiteral("ID")),
                                 DefaultGeneratorScript(QStringLiteral("ID"))));
    const QString file = disk.file(QStringLiteral("Generators.Generators"));
    const QByteArray before = quillet::test::readBytes(file);
    QVERIFY(disk.fill());
    QVERIFY(!reg.GenRegisterWrite(treeChoice(QStringLiteral("PEDIDOS"), QStringLiteral("NUM")), {"x"}));
    // This is the system's own text for a full disk, so the store has to pass the cause on and not
    // just report a failure.
    QVERIFY2(store.SaveError().contains(QStringLiteral("No space left on device")), qPrintable(store.SaveError()));
    QVERIFY(!reg.GenMarkDropped(QStringLiteral("CLIENTES"), QStringLiteral("ID")));
    // The register is what the file holds: the refused run is not listed,
    // the refused drop not recorded.
    QCOMPARE(reg.GenListLoad(), QStringList{QStringLiteral("CLIENTES(ID)")});
    QCOMPARE(reg.GenStatus(QStringLiteral("CLIENTES"), QStringLiteral("ID")), QStringLiteral("Gerado"));
    // Compared byte for byte, so a failed save may not shorten the old file or leave it half
    // written.
    QCOMPARE(quillet::test::readBytes(file), before);
}

void TestGeneratorScript::deleteRefusedUntilDropped()
{
    auto store = openRegister();
    GeneratorRegister reg(store.get());
    QVERIFY(reg.GenRegisterWrite(treeChoice(QStringLiteral("CLIENTES"), QStringLiteral("ID")),
                                 DefaultGeneratorScript(QStringLiteral("ID"))));
    // The status is still "Gerado", so the generator may exist in the database, and deleting its
    // record would lose track of it.
    QCOMPARE(reg.DeleteEntry(QStringLiteral("CLIENTES(ID)")), GeneratorRegister::DeleteResult::NotDropped);
    QCOMPARE(reg.GenListLoad(), QStringList{QStringLiteral("CLIENTES(ID)")});
    // An entry the register does not know gets the same answer; there is no separate result for
    // it.
    QCOMPARE(reg.DeleteEntry(QStringLiteral("NADA(ID)")), GeneratorRegister::DeleteResult::NotDropped);
}

void TestGeneratorScript::deletedHeaderWrittenAgain()
{
    const QString t = QStringLiteral("CLIENTES"), f = QStringLiteral("ID");
    {
        auto store = openRegister();
        GeneratorRegister reg(store.get());
        GeneratorState state = treeChoice(t, f, true);
        // The entry has to pass through the drop run and the mark before DeleteEntry accepts it.
        QVERIFY(reg.GenRegisterWrite(state, DropGeneratorScript(f)));
        QVERIFY(reg.GenMarkDropped(t, f));
        QCOMPARE(reg.DeleteEntry(QStringLiteral("CLIENTES(ID)")), GeneratorRegister::DeleteResult::Deleted);
        // Generated again before the workbench is reopened.
        state.FDrop = false;
        // Writes to the table just deleted, through the same open store. The deletion must not
        // stick to the name, or the new record would be missing from the list.
        QVERIFY(reg.GenRegisterWrite(state, DefaultGeneratorScript(f)));
        QCOMPARE(reg.GenListLoad(), QStringList{QStringLiteral("CLIENTES(ID)")});
    }
    auto store = openRegister();
    GeneratorRegister reg(store.get());
    // Repeated on a new store, because a deletion carried into the file would show only after
    // reopening.
    QCOMPARE(reg.GenListLoad(), QStringList{QStringLiteral("CLIENTES(ID)")});
    QCOMPARE(reg.GenStatus(t, f), QStringLiteral("Gerado"));
}

void TestGeneratorScript::listLoadSkipsDeletedAndDuplicates()
{
    auto store = openRegister();
    // The last argument tells records of one section apart, so A holds two, X and Y, each with its
    // own status.
    store->WriteKey(QStringLiteral("A"), QStringLiteral("Status"), QStringLiteral("Gerado"), ktString,
                    QStringLiteral("X"));
    store->WriteKey(QStringLiteral("A"), QStringLiteral("Status"), QStringLiteral("Droped"), ktString,
                    QStringLiteral("Y"));
    store->WriteKey(QStringLiteral("B"), QStringLiteral("Status"), QStringLiteral("Gerado"), ktString,
                    QStringLiteral("Z"));
    // Removes the whole section, so B(Z) must be missing from the list even though its status was
    // "Gerado".
    store->DelSection(QStringLiteral("B"));
    GeneratorRegister reg(store.get());
    // Y may go because it is "Droped". X shares the section and has to stay.
    QCOMPARE(reg.DeleteEntry(QStringLiteral("A(Y)")), GeneratorRegister::DeleteResult::Deleted);
    QCOMPARE(reg.GenListLoad(), QStringList{QStringLiteral("A(X)")});

    QStringList entries{QStringLiteral("A(X)")};
    // Duplicates are found without regard to case. The call returns false and leaves the list as
    // it was, so the size is 2 after the next one.
    QVERIFY(!GeneratorRegister::AppendEntry(entries, QStringLiteral("a(x)")));
    QVERIFY(GeneratorRegister::AppendEntry(entries, QStringLiteral("A(Y)")));
    QCOMPARE(entries.size(), 2);
}

// Nothing here uses widgets, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestGeneratorScript)
#include "tst_generatorscript.moc"
