#pragma once
// Page 1 "Generators": the generator editor with its templates, the standard
// create and drop scripts for an integer field chosen in the tree, Execute
// on the database worker, and the history of the generator register.

#include "generatorscript.h"
#include "databaseworker.h"
#include "workbenchpage.h"

#include <exception>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace quillet::workbench {

class CancelButton;

class TemplateList;

class GeneratorsPage : public WorkbenchPage {
    Q_OBJECT
public:
    GeneratorsPage(TfrmScriptSQL &wb, QWidget *parent);

    SqlEditor *currentEditor() const override;
    QPushButton *executeButton() const override { return cxbtnExecGen; }
    void pageShown() override;
    void pageHidden() override;

    QTabWidget *cxPageControlGenControl = nullptr;
    QFrame *pnlGenInfo = nullptr;
    SqlEditor *advMemoGen = nullptr;
    TemplateList *advCodeListGen = nullptr;
    QAction *actInsertGenTemplate = nullptr; // "Inserir seleção"
    QLabel *lblExecGen = nullptr;
    QPushButton *cxbtnGen = nullptr;
    QPushButton *cxbtnExecGen = nullptr;
    QPushButton *cxbtnClear = nullptr;
    QPushButton *cxbtnGenDrop = nullptr;
    CancelButton *cxbtnCancelGen = nullptr; // "Cancelar", while a run is under way
    SqlEditor *advMemoGenHistory = nullptr;
    QAction *actDeleteGenEntry = nullptr; // "Excluir seleção"
    QAction *actEditGenEntry = nullptr;   // "Editar seleção"

    // A run is under way on the worker.
    bool running() const { return m_running; }
    bool busy() const override { return m_running; }
    void cancelWork() override;

signals:
    // Execute ended: registered, failed, or stopped before running.
    void generatorFinished();

private:
    // "Orvan default generator" and "Drop": the integer field chosen in the tree.
    void fillForTreeField(bool drop);
    void execute();
    void runFinished();
    void runFailed(std::exception_ptr error);
    void clear();
    void insertTemplate();
    void showEntry();
    void editEntry();
    void deleteEntry();
    void reloadHistory();
    QString selectedEntry() const;
    GeneratorState state() const;
    void setState(const GeneratorState &state);

    QStringList m_runLines;
    GeneratorState m_runState;
    bool m_running = false;
    db::JobHandle m_job;
    QTimer *m_statusTimer = nullptr;
};

} // namespace quillet::workbench
