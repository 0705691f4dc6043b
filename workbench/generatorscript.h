#pragma once
// The generator builder without its page: the fixed texts of the generator
// editor (instructions, templates, the standard create and drop scripts, the
// cleared editor), the registration block at the end of a hand-written
// script, and the decision Execute takes before anything is sent to the
// database.

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet::workbench {

// The marker line that starts the registration block of a script.
inline constexpr const char16_t *RegistrationMark = u"/* Informações para registro";

// The editor's text when the page opens: the instructions, then empty lines.
QStringList GeneratorInstructions();
inline constexpr int GeneratorInstructionLines = 61;
inline constexpr int GeneratorInstructionPadding = 46;

struct GeneratorTemplate {
    QString name;
    QStringList lines;
};
// The four templates of the template list, in list order.
const QList<GeneratorTemplate> &GeneratorTemplates();

// "Orvan default generator": generator and selectable procedure for a field.
QStringList DefaultGeneratorScript(const QString &field);
// "Drop": drops what DefaultGeneratorScript created.
QStringList DropGeneratorScript(const QString &field);
// "Limpar": 51 lines of one blank each.
QStringList ClearedGeneratorText();

// No line holds more than nothing or one blank: Execute answers "Sem código".
bool HoldsNoCode(const QStringList &lines);

// The lines before the registration block (all lines when there is none).
QStringList LinesBeforeRegistration(const QStringList &lines);

// The builder's state (the workbench fields FTable, FCampo, FGenerator,
// FProcedure, FDrop, FGenManual). Table and field come from the tree or from
// the history; "None" when nothing is chosen.
struct GeneratorState {
    QString FTable = QStringLiteral("None");
    QString FCampo = QStringLiteral("None");
    QString FGenerator;
    QString FProcedure;
    bool FDrop = false;
    bool FGenManual = false;

    bool hasTreeChoice() const;
    void clearChoice();
};

// What Execute does with the editor's lines.
struct GeneratorRunPlan {
    enum Outcome {
        Nothing,      // one line or none while names come from the tree: no reaction
        Inconsistent, // "Inconsistencia no script. Tente novamente agora."
        Missing,      // "Informações obrigatórias não preenchidas. Não posso executar o script."
        NoCode,       // status "Sem código"
        Run,          // send `script` to the script runner
    };
    Outcome outcome = Nothing;
    QStringList script;
};

// Execute's first steps: takes the names from the tree choice or from the
// registration block, updating the state as the page's fields would be.
GeneratorRunPlan PlanGeneratorRun(GeneratorState &state, const QStringList &editorLines);

// The message for an outcome ("" when it has none).
QString GeneratorRunMessage(GeneratorRunPlan::Outcome outcome);

} // namespace quillet::workbench
