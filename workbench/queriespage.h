#pragma once
// Page 4 "Consultas": a query typed by the developer runs once on the query
// connection (on the database worker); a result set fills the grid, whose
// rows are read as the grid scrolls; any other statement is executed and
// committed. A running query can be cancelled, a result exported as CSV,
// JSON or INSERT statements.

#include "databaseworker.h"
#include "queryexport.h"
#include "resultgrid.h"
#include "workbenchpage.h"

#include <exception>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace quillet::db {
class QueryResultModel;
struct RunStatistics;
struct StatementPlan;
}

namespace quillet::workbench {

class CancelButton;
class LargeValueDialog;

class QueryGridModel;
struct QueryRunResult;

class QueriesPage : public WorkbenchPage {
    Q_OBJECT
public:
    QueriesPage(TfrmScriptSQL &wb, QWidget *parent);
    ~QueriesPage() override;

    SqlEditor *currentEditor() const override;
    QPushButton *executeButton() const override { return cxbtnConsultaExec; }
    // From Execute until the first rows are shown (or the run failed), and
    // while "Ler todas" reads.
    bool running() const { return m_running; }
    bool busy() const override { return m_running; }
    void cancelWork() override;
    bool holdsChanges() const override;

    QLabel *lblConsultaExec = nullptr;
    // Shown while the result's rows are all kept in memory, the temporary
    // file having refused them.
    QLabel *lblConsultaMemoria = nullptr;
    // How many rows were read and whether more remain ("1.024 linhas lidas, há mais").
    QLabel *lblConsultaLinhas = nullptr;
    QProgressBar *jvWaitGradient1 = nullptr;
    SqlEditor *advMemoConsulta = nullptr;
    QPushButton *cxbtnConsultaExec = nullptr;
    CancelButton *cxbtnConsultaCancel = nullptr; // "Cancelar", with the time the query has run
    // Reads the rest of the result, then goes to its last row (as Ctrl+End in the grid).
    QPushButton *cxbtnConsultaLerTodas = nullptr;
    ResultGrid *cxgrd1 = nullptr;
    QAction *actExportCsv = nullptr;
    // Beside "Exportar CSV...", enabled with it.
    QAction *actExportJson = nullptr;
    QAction *actExportInsert = nullptr; // asks for the table first
    // "Plano" (Ctrl+L): the plan of the text, prepared but not run.
    QPushButton *cxbtnConsultaPlano = nullptr;
    QAction *actConsultaPlano = nullptr;
    // Beside the grid: the plan ("Plano") and the last run's cost ("Estatísticas").
    QTabWidget *pgcConsultaInfo = nullptr;
    QPlainTextEdit *mmConsultaPlano = nullptr; // the classic plan
    QTreeWidget *tvConsultaPlano = nullptr;    // the detailed plan: step, table, index
    QListWidget *lstConsultaAvisos = nullptr;  // full scans of large tables
    // Counts the rows of each table read whole (SELECT COUNT(*)) instead of
    // estimating them from index statistics.
    QCheckBox *chkConsultaContar = nullptr;
    QLabel *lblConsultaEstatisticas = nullptr; // time, rows, pages, memory
    QTreeWidget *tvConsultaEstatisticas = nullptr; // per table

    // Editing the result (when it reads one table by a key): the state and
    // the changes held ("2 alterações pendentes em CLIENTES"), "Aplicar"
    // (Ctrl+S), "Descartar", and for a table without a key in the result
    // "Editar com RDB$DB_KEY", which runs the query again with it.
    QLabel *lblConsultaEdicao = nullptr;
    QPushButton *cxbtnConsultaAplicar = nullptr;
    QPushButton *cxbtnConsultaDescartar = nullptr;
    QPushButton *cxbtnConsultaEditarChave = nullptr;
    QAction *actConsultaAplicar = nullptr;
    QAction *actConsultaDescartar = nullptr;
    QAction *actConsultaNulo = nullptr;     // "Definir como NULL" (Ctrl+Shift+N)
    QAction *actConsultaInserir = nullptr;  // "Inserir linha" (Insert)
    QAction *actConsultaExcluir = nullptr;  // "Excluir linhas" (Ctrl+Delete)
    QAction *actConsultaAbrirValor = nullptr; // "Abrir valor…" (Shift+F2)
    QueryGridModel *gridModel() const { return m_gridModel; }

    // Runs the changes held in one transaction on the query worker.
    void applyChanges();
    void discardChanges();
    // The selected cells that can be edited become NULL.
    void setSelectionNull();
    int insertRow();
    void deleteSelectedRows();
    // Runs the last query again with the RDB$DB_KEY of its table.
    void editWithDbKey();
    // The viewer of a blob or long text; a blob is read now, by the row's key.
    void openLargeValue(const QModelIndex &index);

    // Writes the whole result as CSV to fileName (the grid's "Exportar CSV").
    void exportCsv(const QString &fileName);
    // The same in any format (the grid's "Exportar ..."): INSERT statements
    // go into table (empty: the query's one table).
    void exportResult(const QString &fileName, db::ExportFormat format, const QString &table = QString());
    // "Ler todas": the rest of the result on the worker, "Cancelar" stops it.
    void readAll();
    // Ctrl+Enter: runs only the statement the caret is in (Execute and F9
    // run the whole text).
    bool executeStatementAtCaret() override;
    // "Plano": prepares the text on the query worker and shows its plan.
    void showPlan();
    // What the "Plano" and "Estatísticas" tabs show.
    void fillPlan(const db::StatementPlan &plan);
    void fillStatistics(const db::RunStatistics &statistics);

signals:
    // Execute ended (shown, executed, failed or refused).
    void queryFinished();
    void exportFinished(bool ok);
    // "Ler todas" ended; complete when the last row was read.
    void readAllFinished(bool complete);
    // "Plano" ended: shown, or failed (the status label says why).
    void planFinished(bool ok);
    // "Aplicar" ended: committed (the query then runs again), or nothing kept.
    void changesApplied(bool ok);
    // A large value's viewer opened (or its value could not be read: null).
    void largeValueOpened(LargeValueDialog *dialog);

private:
    void execute();
    void run(const QStringList &lines);
    void runFinished(const QueryRunResult &result);
    void runFailed(std::exception_ptr error);
    void failRun(const QString &message);
    // The query connection is not open: said in the status and a message.
    void sayQueryUnavailable();
    // The first rows of a result arrived (or could not be read).
    void firstChunkArrived();
    void fetchFailed(const QString &message);
    void showMemoryNotice();
    void showRowCount();
    void readAllEnded(bool complete);
    db::QueryResultModel *dataSource() const;
    void setBusy(bool busy);
    void chooseExportFile(db::ExportFormat format, const QString &table = QString());
    // Asks for the table of the INSERT statements, then for the file.
    void chooseExportTable();
    void refreshStatistics();
    void updateEditState();
    void showLargeValue(const QModelIndex &index, const QVariant &value);

    QueryGridModel *m_gridModel = nullptr;
    bool m_running = false;
    // A result opened and its first rows are on their way: the run is not over.
    bool m_awaitingFirstChunk = false;
    bool m_cancelRequested = false;
    bool m_readingAll = false;
    bool m_statisticsPending = false; // a reading of the counters is on its way
    db::JobHandle m_job;
    // What the status says once the run's first rows are shown.
    QString m_doneStatus;
    QString m_lastSql;
    QStringList m_lastLines;
    bool m_dbKeyAdded = false; // the last run is the query with RDB$DB_KEY added
};

} // namespace quillet::workbench
