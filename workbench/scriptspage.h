#pragma once
// Page 2 "Procedures e Triggers e Scripts": the script editor with its title,
// note, markers and templates; running a script on the database worker with
// progress and cancel; the script register's history.

#include "databaseworker.h"
#include "workbenchpage.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace quillet {

class TfrmCodeBlocks;
struct ScriptProgress;
struct ScriptRunResult;

namespace workbench {

class TemplateList;

class ScriptsPage : public WorkbenchPage {
    Q_OBJECT
public:
    ScriptsPage(TfrmScriptSQL &wb, QWidget *parent);
    ~ScriptsPage() override;

    SqlEditor *currentEditor() const override;
    QPushButton *executeButton() const override { return cxbtnExecScript; }
    void pageShown() override;
    void pageHidden() override;
    void initialised() override;
    bool busy() const override { return running(); }
    void cancelWork() override;

    // The register operations (nothing before Inicializar).
    void ScriptSave();
    void ScriptListLoad();
    void ShowScriptHistory(const QString &title);
    // Fills the template list from the code-blocks store (Part of the
    // creation step and of closing the code-blocks window).
    void CodeBlocksLoad(bool fileExists = true);
    // A run is under way on the worker.
    bool running() const { return m_progress != nullptr; }

    QTabWidget *cxPageControlSCControl = nullptr;
    QLabel *lblSCTitle = nullptr;
    QLineEdit *cxtextedtSCTitle = nullptr;
    QTabWidget *cxPageControlSCSCNOTE = nullptr;
    SqlEditor *advMemoProcTrig = nullptr;
    SqlEditor *advMemoScriptNote = nullptr;
    // "Log": each statement's time and changed rows of the last run, the slowest at the end.
    QPlainTextEdit *mmScriptLog = nullptr;
    TemplateList *advCodeListProcTrig = nullptr;
    QAction *actInsertTemplate = nullptr; // "Inserir seleção"
    QLabel *lblExecProcTrig = nullptr;
    QPushButton *cxbtnExecScript = nullptr;
    QPushButton *cxbtnClearScript = nullptr;
    QPushButton *cxbtnCriaTemplate = nullptr;
    QPushButton *cxbtnProcTrigSoSalva = nullptr;
    QListWidget *cxListBoxSCList = nullptr;
    QAction *actDeleteEntry = nullptr; // "Excluir seleção"
    QAction *actEditEntry = nullptr;   // "Editar seleção"
    SqlEditor *advMemoScriptHistory = nullptr;
    QFrame *pnlInfo = nullptr;
    QLabel *lblInfoCaption = nullptr;
    QProgressBar *advProgBarInfo = nullptr;
    QPushButton *cxbtnCancelScript = nullptr;
    QMenu *pmMarcas = nullptr; // the marker menu
    QAction *actRemoveAllMarks = nullptr;
    QAction *actMarcas = nullptr;
    TfrmCodeBlocks *frmCodeBlocks() const;

signals:
    // A run ended (done, failed or cancelled).
    void scriptFinished();

private:
    // The script editor holds something to run ("Execute" is enabled).
    bool canExecute() const;
    void execute();
    void saveOnly();
    // Steps 1 to 3 of Execute and "Só Salvar"; false when the action stops.
    bool checkTitleAndCode();
    void clear();
    void insertTemplate();
    void createTemplate();
    void editEntry();
    void deleteEntry();
    void openScriptFile();
    void updateOpenButton();
    void runFinished(const ScriptRunResult &result);
    void runFailed(std::exception_ptr error);
    void endRun();
    void showRunLog();
    void showRunProgress();
    // Markers of the script editor.
    void marginClicked(int line);
    void removeAllMarkers();
    void gotoMarker(const QString &name);
    void editorMenu(const QPoint &pos);

    struct Marker {
        QString name;
        int handle;
        QAction *action;
    };
    QList<Marker> m_markers;
    QPointer<TfrmCodeBlocks> m_codeBlocks;
    std::shared_ptr<ScriptProgress> m_progress;
    db::JobHandle m_job;
    QStringList m_runLines;
    QTimer *m_progressTimer = nullptr;
    QElapsedTimer m_runClock;
};

} // namespace workbench
} // namespace quillet
