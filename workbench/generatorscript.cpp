/*
 * Supplies the texts of the generator page and decides whether the editor's content may be run.
 * PlanGeneratorRun takes the names either from the tree choice kept in GeneratorState or from a
 * registration block typed in the editor, and refuses a mixture of both. It returns the lines to
 * execute with an outcome that GeneratorRunMessage turns into user text. The state is changed
 * along the way, so the same editor text can give another outcome on the next call.
 */
#include "generatorscript.h"

#include "textroutines.h"

namespace quillet::workbench {

namespace {
// Marks a name that is not set. GetField also answers with this word for an empty piece, so an
// unset name and an empty one in a block are recognised alike.
const QString None = QStringLiteral("None");

// Only the text after the first "=" counts, up to a second "=" or the end.
QString nameAfterEquals(const QString &line)
{
    // "Tabela=CLIENTE" gives "CLIENTE", and "Tabela=A=B" gives "A".
    return GetField(line, 2, QStringLiteral("=")).trimmed();
}

bool missing(const QString &name)
{
    // Both tests are needed: "Tabela=" has an empty piece after the sign, which GetField reports
    // as "None", while "Generator= " holds one blank that trimming reduces to an empty string.
    return name.isEmpty() || name == None;
}
} // namespace

QStringList GeneratorInstructions()
{
    QStringList lines{
        QStringLiteral("000 Por favor! me leia pelo menos uma vez 00000"),
        QString(47, u'0'),
        QStringLiteral("OU CLIQUE no botão limpar para inserir seus códigos."),
        QString(),
        QStringLiteral("/*"),
        QStringLiteral("Esta seção de generators foi projetada para executar"),
        QStringLiteral("somente um script de cada vez."),
        QStringLiteral("Para vários scripts use a página Procedures e Triggers e Scripts."),
        QStringLiteral("*/"),
        QString(),
        QStringLiteral("/* 1. Escolhendo a tabela e o campo (Orvan default)"),
        QString(),
        QStringLiteral("   a) Na árvore à esquerda expanda o nó Tables."),
        QStringLiteral("   b) Encontre a tabela desejada e expanda-a."),
        QStringLiteral("   c) Expanda o grupo Fields da tabela."),
        QStringLiteral("   d) Selecione o campo inteiro (normalmente a primary key)."),
        QStringLiteral("      O painel acima informa se o campo é um inteiro"),
        QStringLiteral("      e se o generator dele já foi gerado."),
        QStringLiteral("   e) Clique no botão Orvan default generator."),
        QStringLiteral("      O editor recebe o script do generator e da procedure"),
        QStringLiteral("      que devolve o próximo valor do generator."),
        QStringLiteral("   f) Confira o script e clique em Execute."),
        QString(),
        QStringLiteral("   O registro fica na página Histórico, de onde o script pode"),
        QStringLiteral("   ser visto, editado e executado de novo."),
        QStringLiteral("   Para desfazer, selecione o mesmo campo, clique em Drop"),
        QStringLiteral("   e depois em Execute."),
        QStringLiteral("*/"),
        QString(),
        QStringLiteral("/* 2. Escolhendo a tabela e o campo (Usando template DRAGDROP)"),
        QString(),
        QStringLiteral("   a) Clique no botão Limpar para esvaziar o editor."),
        QStringLiteral("   b) Dê um duplo clique num template da lista à direita"),
        QStringLiteral("      (ou use o menu Inserir seleção): o template é inserido"),
        QStringLiteral("      na posição do cursor."),
        QStringLiteral("   c) Arraste da árvore o nome da tabela e o nome do campo"),
        QStringLiteral("      para dentro do template, onde eles devem aparecer."),
        QStringLiteral("   d) Troque os nomes do generator, da procedure ou da trigger"),
        QStringLiteral("      pelos nomes que você quer usar."),
        QStringLiteral("   e) Preencha o bloco de registro no final do template:"),
        QStringLiteral("      a tabela, o campo, o generator e a procedure."),
        QStringLiteral("      Sem essas informações o script não é executado."),
        QStringLiteral("   f) Clique em Execute."),
        QString(),
        QStringLiteral("   O bloco de registro não é enviado ao banco de dados;"),
        QStringLiteral("   ele só diz ao histórico qual tabela e qual campo"),
        QStringLiteral("   receberam o generator."),
        QStringLiteral("*/"),
        QString(),
        QStringLiteral("/* Arrastando texto dentro do editor"),
        QString(),
        QStringLiteral("   Para mover um trecho, selecione-o e arraste-o"),
        QStringLiteral("   até a nova posição."),
        QStringLiteral("   Para copiar um trecho, selecione-o e arraste-o"),
        QStringLiteral("   segurando a tecla Ctrl."),
        QStringLiteral("   Os botões acima do editor desfazem, refazem, recortam,"),
        QStringLiteral("   copiam, colam, localizam e substituem texto."),
        QStringLiteral("*/"),
        QString(),
        QStringLiteral("Lembre-se: cada comando termina com ; e cada bloco"),
        QStringLiteral("termina com COMMIT WORK;"),
    };
    // The blank lines come on top of the fixed text, whose own length does not affect how many are
    // added.
    for (int i = 0; i < GeneratorInstructionPadding; ++i)
        lines << QString();
    return lines;
}

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference. Names such as gen, GERA, nometrigger and campo are placeholders for the user to
// replace. Each template ends with the four lines PlanGeneratorRun looks for; their spelling and
// letter case must stay in step with the tests there. In the trigger templates the "Procedure="
// line takes the trigger's name. The drop templates remove the procedure or trigger before the
// generator it uses.
const QList<GeneratorTemplate> &GeneratorTemplates()
{
    static const QList<GeneratorTemplate> templates{
        {QStringLiteral("Generator Procedure"),
         {QStringLiteral("create generator gen;"), QStringLiteral("COMMIT WORK;"), QString(),
          QStringLiteral("/* Stored procedures */"), QString(), QStringLiteral("CREATE PROCEDURE GERA"),
          QStringLiteral("RETURNS"), QStringLiteral("("), QStringLiteral("  COD INTEGER"), QStringLiteral(")"),
          QStringLiteral("AS"), QStringLiteral("begin"), QStringLiteral("    Select Gen_Id(Gen,1)"),
          QStringLiteral("    from rdb$database"), QStringLiteral("    into Cod;"), QStringLiteral("   Suspend;"),
          QStringLiteral("end;"), QStringLiteral("COMMIT WORK;"), QString(),
          QStringLiteral("/* Informações para registro   OBRIGATÒRIAS */"), QStringLiteral("[Generators]"),
          QStringLiteral("Tabela="), QStringLiteral("Campo="), QStringLiteral("/*Nome do generator*/"),
          QStringLiteral("Generator="), QStringLiteral("/*Nome da procedure*/"), QStringLiteral("Procedure=")}},
        {QStringLiteral("Generetor trigger"),
         {QStringLiteral("CREATE GENERATOR GEN;"), QStringLiteral("COMMIT WORK;"), QString(),
          QStringLiteral("/* DDL for trigger */"),
          QStringLiteral("CREATE TRIGGER nometrigger FOR nomeTabela ACTIVE"),
          QStringLiteral("BEFORE INSERT POSITION 0"), QStringLiteral("AS"), QStringLiteral("BEGIN"),
          QStringLiteral("  IF ((NEW.campo IS NULL) OR  (NEW.campo <=0)) THEN"),
          QStringLiteral("    NEW.campo = GEN_ID(GEN, 1);"), QStringLiteral("END;"),
          QStringLiteral("COMMIT WORK;"), QString(),
          QStringLiteral("/* Informações para registro   OBRIGATÒRIAS */"), QStringLiteral("[Generators]"),
          QStringLiteral("Tabela="), QStringLiteral("Campo="), QStringLiteral("/*Nome do generator*/"),
          QStringLiteral("Generator= "), QStringLiteral("/*Nome da trigger*/"), QStringLiteral("Procedure= ")}},
        {QStringLiteral("Drop Procedure"),
         {QStringLiteral("/*Dropando Generator e procedure */"), QString(), QStringLiteral("DROP PROCEDURE GERA;"),
          QStringLiteral("COMMIT WORK;"), QString(), QStringLiteral("drop  generator gen;"),
          QStringLiteral("COMMIT WORK;"), QString(),
          QStringLiteral("/* Informações para registro   OBRIGATÒRIAS */"), QStringLiteral("[Generators]"),
          QStringLiteral("Tabela="), QStringLiteral("Campo="), QStringLiteral("/*Nome do generator*/"),
          QStringLiteral("Generator= "), QStringLiteral("/*Nome da procedure*/"), QStringLiteral("Procedure= ")}},
        {QStringLiteral("Drop Trigger"),
         {QStringLiteral("/*Dropando trigger e generator */"), QStringLiteral("DROP TRIGGER nometrigger; "),
          QStringLiteral("COMMIT WORK;"), QString(), QStringLiteral("DROP GENERATOR GEN;"),
          QStringLiteral("COMMIT WORK;"), QString(),
          QStringLiteral("/* Informações para registro   OBRIGATÒRIAS */"), QStringLiteral("[Generators]"),
          QStringLiteral("Tabela="), QStringLiteral("Campo="), QStringLiteral("/*Nome do generator*/"),
          QStringLiteral("Generator= "), QStringLiteral("/*Nome da trigger*/"), QStringLiteral("Procedure= ")}},
    };
    return templates;
}

// Builds every name from the field: for "COD" it creates the generator genCOD and the procedure
// GERACOD, which returns COD. Gen_Id adds 1 and returns the new value, rdb$database supplies the
// single row for the select, and Suspend hands the row to the caller. The generator is committed
// before the procedure that refers to it. The text has no registration block, since a run with a
// tree choice refuses one.
QStringList DefaultGeneratorScript(const QString &f)
{
    return {
        QStringLiteral("create generator gen") + f + u';',
        QString(),
        QStringLiteral("COMMIT WORK;"),
        QStringLiteral("/* Stored procedures */"),
        QString(),
        QStringLiteral("CREATE PROCEDURE GERA") + f,
        QStringLiteral("RETURNS"),
        QStringLiteral("("),
        QStringLiteral("  ") + f + QStringLiteral(" INTEGER"),
        QStringLiteral(")"),
        QStringLiteral("AS"),
        QStringLiteral("begin"),
        QStringLiteral("  Select Gen_Id(gen") + f + QStringLiteral(",1)"),
        QStringLiteral("  from rdb$database"),
        QStringLiteral("  into ") + f + u';',
        QStringLiteral("  Suspend;"),
        QStringLiteral("end;"),
        QString(),
        QStringLiteral("COMMIT WORK;"),
        QStringLiteral("/*") + QString(40, u'-') + QStringLiteral("*/"),
    };
}

// Undoes DefaultGeneratorScript for the same field. The procedure goes first and is committed,
// because the database will not drop a generator that a procedure still uses. The letter case
// differs from the creating script, which does not matter for unquoted SQL names.
QStringList DropGeneratorScript(const QString &f)
{
    return {
        QStringLiteral("Drop procedure Gera") + f + u';',
        QStringLiteral("Commit work;"),
        QStringLiteral("Drop generator Gen") + f + u';',
        QStringLiteral("Commit work;"),
    };
}

// HoldsNoCode must keep recognising these one-blank lines, or an emptied editor would be taken for
// a script.
QStringList ClearedGeneratorText()
{
    return QStringList(51, QStringLiteral(" "));
}

// Only an empty line or a single blank counts as no code; two blanks or a tab already count as
// code. An empty list gives true.
bool HoldsNoCode(const QStringList &lines)
{
    return std::all_of(lines.cbegin(), lines.cend(),
                       [](const QString &line) { return line.isEmpty() || line == QLatin1String(" "); });
}

// The line with the mark is left out as well. Without a mark all lines are returned, and with the
// mark on the first line the result is empty.
QStringList LinesBeforeRegistration(const QStringList &lines)
{
    QStringList before;
    for (const QString &line : lines) {
        if (line.contains(RegistrationMark))
            break;
        before << line;
    }
    return before;
}

// Both names must be set; a table without a field is no choice, and PlanGeneratorRun then expects
// a registration block.
bool GeneratorState::hasTreeChoice() const
{
    return FTable != None && FCampo != None;
}

// Resets only the two names hasTreeChoice tests; the generator and procedure names and the flags
// keep their values.
void GeneratorState::clearChoice()
{
    FTable = None;
    FCampo = None;
}

// Expects the state as the tree or an earlier call left it. A Run outcome comes with the lines to
// execute, while a refusal comes with an empty script. FGenManual is set in both branches, since
// GenRegisterWrite later reads it to choose between typed and derived names.
GeneratorRunPlan PlanGeneratorRun(GeneratorState &state, const QStringList &editorLines)
{
    GeneratorRunPlan plan;
    if (state.hasTreeChoice()) {
        state.FGenManual = false;
        // With one line or none the plan goes back with its initial outcome and an empty script.
        if (editorLines.size() <= 1)
            return plan;
        for (const QString &line : editorLines) {
            if (line.contains(RegistrationMark)) {
                // Names from the tree and a registration block disagree about
                // which names count: forget the tree's, the block wins next time.
                state.clearChoice();
                // Returned before the script is filled, so nothing of the mixed text is handed
                // over for execution.
                plan.outcome = GeneratorRunPlan::Inconsistent;
                return plan;
            }
        }
        plan.script = editorLines;
    } else {
        state.FGenManual = true;
        bool inBlock = false;
        for (const QString &line : editorLines) {
            // The flag is raised before the test below, so the marked line already belongs to the
            // block and is not sent to the database. It stays raised to the end: SQL typed after
            // the block is not executed either.
            if (!inBlock && line.contains(RegistrationMark))
                inBlock = true;
            if (!inBlock) {
                plan.script << line;
                continue;
            }
            if (line.contains(u"Tabela="))
                state.FTable = nameAfterEquals(line);
            if (line.contains(u"Campo="))
                state.FCampo = nameAfterEquals(line);
            if (line.contains(u"Generator="))
                state.FGenerator = nameAfterEquals(line);
            if (line.contains(u"Procedure="))
                state.FProcedure = nameAfterEquals(line);
        }
        // One missing name is enough to refuse the run, because the history could not file it
        // properly. The lines collected so far are dropped.
        if (missing(state.FTable) || missing(state.FCampo) || missing(state.FGenerator) ||
            missing(state.FProcedure)) {
            plan.outcome = GeneratorRunPlan::Missing;
            plan.script.clear();
            return plan;
        }
    }
    // Reached with a tree choice when the editor was just cleared: its 51 one-blank lines pass the
    // size test above but hold nothing to run.
    if (HoldsNoCode(editorLines)) {
        plan.outcome = GeneratorRunPlan::NoCode;
        plan.script.clear();
        return plan;
    }
    plan.outcome = GeneratorRunPlan::Run;
    return plan;
}

// Gives the text for the three refusals; any other outcome, Run included, gives an empty string,
// meaning there is nothing to tell the user.
QString GeneratorRunMessage(GeneratorRunPlan::Outcome outcome)
{
    switch (outcome) {
    case GeneratorRunPlan::Inconsistent:
        return QStringLiteral("Inconsistencia no script. Tente novamente agora.");
    case GeneratorRunPlan::Missing:
        return QStringLiteral("Informações obrigatórias não preenchidas. Não posso executar o script.");
    case GeneratorRunPlan::NoCode:
        return QStringLiteral("Sem código");
    default:
        return QString();
    }
}

} // namespace quillet::workbench
