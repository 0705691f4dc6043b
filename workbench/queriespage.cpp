// Page 4 "Consultas".

#include "exceptions.h"
#include "queriespage.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "dialogs.h"
#include "drafts.h"
#include "grantspage.h"
#include "celleditor.h"
#include "columndecoder.h"
#include "gridcopy.h"
#include "largevalue.h"
#include "pagewidgets.h"
#include "querymodel.h"
#include "queryrun.h"
#include "scriptsql.h"
#include "scriptsplitter.h"
#include "sqleditor.h"
#include "textfile.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <Qsci/qscicommandset.h>

#include <utility>

namespace quillet::workbench {

namespace {

// What failed in Portuguese first; the server's or the library's own words
// (often English) after it, in parentheses.
QString errorStatus(const QString &what, const QString &message)
{
    // With "a consulta falhou" and "Token unknown" this gives "Erro: a consulta falhou (Token
    // unknown)".
    return QStringLiteral("Erro: ") + what + QStringLiteral(" (") + message + u')';
}

} // namespace

// Builds the controls first, then the grid model and its links to the session's data source, then
// the actions. The order matters: updateEditState() reads the model, the labels, the buttons and
// the actions, so its first call comes after all of them exist.
QueriesPage::QueriesPage(TfrmScriptSQL &owner, QWidget *parent) : WorkbenchPage(owner, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *top = new QHBoxLayout;
    lblConsultaExec = new QLabel(QStringLiteral("Ainda não executado"), this);
    lblConsultaExec->setObjectName(QStringLiteral("lblConsultaExec"));
    jvWaitGradient1 = new QProgressBar(this);
    jvWaitGradient1->setObjectName(QStringLiteral("jvWaitGradient1"));
    jvWaitGradient1->setRange(0, 0); // animates while shown
    jvWaitGradient1->setTextVisible(false);
    jvWaitGradient1->setMaximumHeight(12);
    jvWaitGradient1->hide();
    lblConsultaMemoria = new QLabel(this);
    lblConsultaMemoria->setObjectName(QStringLiteral("lblConsultaMemoria"));
    lblConsultaMemoria->hide();
    lblConsultaLinhas = new QLabel(this);
    lblConsultaLinhas->setObjectName(QStringLiteral("lblConsultaLinhas"));
    lblConsultaLinhas->hide();
    top->addWidget(lblConsultaExec);
    top->addWidget(lblConsultaLinhas);
    top->addWidget(lblConsultaMemoria);
    top->addWidget(jvWaitGradient1, 1);
    top->addStretch(0);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *editorRow = new QWidget(split);
    auto *row = new QHBoxLayout(editorRow);
    row->setContentsMargins(0, 0, 0, 0);
    advMemoConsulta = newSqlEditor(editorRow, "advMemoConsulta");
    advMemoConsulta->setWrapMode(QsciScintilla::WrapWord);
    row->addWidget(advMemoConsulta, 1);
    auto *buttons = new QVBoxLayout;
    cxbtnConsultaExec = newButton(editorRow, "cxbtnConsultaExec", QStringLiteral("Execute"));
    // Disabled and not hidden when idle, so the buttons below it in the column keep their place.
    cxbtnConsultaCancel = newCancelButton(editorRow, "cxbtnConsultaCancel", CancelButton::Idle::Disabled);
    cxbtnConsultaLerTodas = newButton(editorRow, "cxbtnConsultaLerTodas", QStringLiteral("Ler todas"));
    // showRowCount() enables it once a result with unread rows is shown and nothing runs.
    cxbtnConsultaLerTodas->setEnabled(false);
    cxbtnConsultaPlano = newButton(editorRow, "cxbtnConsultaPlano", QStringLiteral("Plano"));
    cxbtnConsultaPlano->setToolTip(QStringLiteral("Mostra o plano sem executar (Ctrl+L)"));
    buttons->addWidget(cxbtnConsultaExec);
    buttons->addWidget(cxbtnConsultaCancel);
    buttons->addWidget(cxbtnConsultaLerTodas);
    buttons->addWidget(cxbtnConsultaPlano);
    buttons->addStretch(1);
    row->addLayout(buttons);
    actConsultaPlano = newAction(this, "actConsultaPlano", QStringLiteral("Plano"));
    actConsultaPlano->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // The shortcut works while the focus is on the page or on a widget inside it. That holds for
    // the widgets the action was added to, hence addAction() below.
    actConsultaPlano->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actConsultaPlano);
    // The editor's own Ctrl+L (cut the line) gives way to the plan.
    if (QsciCommand *cut = advMemoConsulta->standardCommands()->boundTo(Qt::CTRL | Qt::Key_L))
        cut->setKey(0);

    auto *bottom = new QSplitter(Qt::Horizontal, split);
    bottom->setObjectName(QStringLiteral("splConsultaInfo"));
    auto *gridBox = new QWidget(bottom);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto *editRow = new QHBoxLayout;
    lblConsultaEdicao = new QLabel(gridBox);
    lblConsultaEdicao->setObjectName(QStringLiteral("lblConsultaEdicao"));
    cxbtnConsultaEditarChave = newButton(gridBox, "cxbtnConsultaEditarChave", QStringLiteral("Editar com RDB$DB_KEY"));
    cxbtnConsultaEditarChave->setToolTip(QStringLiteral("Executa a consulta de novo com a chave física das linhas, para editá-las"));
    // updateEditState() shows it when the result's edit target says that a key can be added.
    cxbtnConsultaEditarChave->hide();
    cxbtnConsultaAplicar = newButton(gridBox, "cxbtnConsultaAplicar", QStringLiteral("Aplicar"));
    cxbtnConsultaAplicar->setToolTip(QStringLiteral("Grava as alterações numa transação (Ctrl+S)"));
    cxbtnConsultaDescartar = newButton(gridBox, "cxbtnConsultaDescartar", QStringLiteral("Descartar"));
    editRow->addWidget(lblConsultaEdicao, 1);
    editRow->addWidget(cxbtnConsultaEditarChave);
    editRow->addWidget(cxbtnConsultaAplicar);
    editRow->addWidget(cxbtnConsultaDescartar);
    gridLayout->addLayout(editRow);
    cxgrd1 = new ResultGrid(gridBox);
    cxgrd1->setObjectName(QStringLiteral("cxgrd1"));
    gridLayout->addWidget(cxgrd1, 1);
    SetUpResultGrid(*cxgrd1);
    // A view does not own its delegate; the grid as parent frees it.
    cxgrd1->setItemDelegate(new CellEditorDelegate(cxgrd1));
    AddCopyAction(*cxgrd1);
    cxgrd1->setContextMenuPolicy(Qt::ActionsContextMenu);
    actExportCsv = newAction(cxgrd1, "actExportCsv", QStringLiteral("Exportar CSV..."));
    actExportCsv->setEnabled(false);
    actExportJson = newAction(cxgrd1, "actExportJson", QStringLiteral("Exportar JSON..."));
    actExportInsert = newAction(cxgrd1, "actExportInsert", QStringLiteral("Exportar Instruções INSERT..."));
    // The CSV action leads the other two: run(), runFinished() and fetchFailed() switch it alone,
    // and these follow through enabledChanged. That signal comes only on a change, so all three
    // have to start in the same state, disabled.
    for (QAction *other : {actExportJson, actExportInsert}) {
        other->setEnabled(false);
        connect(actExportCsv, &QAction::enabledChanged, other, &QAction::setEnabled);
    }
    pgcConsultaInfo = new QTabWidget(bottom);
    pgcConsultaInfo->setObjectName(QStringLiteral("pgcConsultaInfo"));
    auto *planTab = new QWidget(pgcConsultaInfo);
    auto *planLayout = new QVBoxLayout(planTab);
    planLayout->setContentsMargins(2, 2, 2, 2);
    mmConsultaPlano = new QPlainTextEdit(planTab);
    mmConsultaPlano->setObjectName(QStringLiteral("mmConsultaPlano"));
    mmConsultaPlano->setReadOnly(true);
    mmConsultaPlano->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for about four lines, so that the tree gets the rest: a font 16 pixels high gives 16 *
    // 4 + 10 = 74.
    mmConsultaPlano->setMaximumHeight(mmConsultaPlano->fontMetrics().height() * 4 + 10);
    tvConsultaPlano = new QTreeWidget(planTab);
    tvConsultaPlano->setObjectName(QStringLiteral("tvConsultaPlano"));
    tvConsultaPlano->setHeaderLabels({QStringLiteral("Passo"), QStringLiteral("Tabela"), QStringLiteral("Índice")});
    lstConsultaAvisos = new QListWidget(planTab);
    lstConsultaAvisos->setObjectName(QStringLiteral("lstConsultaAvisos"));
    lstConsultaAvisos->setWordWrap(true);
    lstConsultaAvisos->setMaximumHeight(lstConsultaAvisos->fontMetrics().height() * 3 + 10);
    planLayout->addWidget(mmConsultaPlano);
    planLayout->addWidget(tvConsultaPlano, 1);
    planLayout->addWidget(lstConsultaAvisos);
    chkConsultaContar = new QCheckBox(QStringLiteral("Contar as linhas das tabelas lidas por inteiro"), planTab);
    chkConsultaContar->setObjectName(QStringLiteral("chkConsultaContar"));
    planLayout->addWidget(chkConsultaContar);
    pgcConsultaInfo->addTab(planTab, QStringLiteral("Plano"));
    auto *statsTab = new QWidget(pgcConsultaInfo);
    auto *statsLayout = new QVBoxLayout(statsTab);
    statsLayout->setContentsMargins(2, 2, 2, 2);
    lblConsultaEstatisticas = new QLabel(QStringLiteral("Ainda não executado"), statsTab);
    lblConsultaEstatisticas->setObjectName(QStringLiteral("lblConsultaEstatisticas"));
    lblConsultaEstatisticas->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tvConsultaEstatisticas = new QTreeWidget(statsTab);
    tvConsultaEstatisticas->setObjectName(QStringLiteral("tvConsultaEstatisticas"));
    tvConsultaEstatisticas->setRootIsDecorated(false);
    // One column for the table and one for each counter, in the order in which fillStatistics()
    // fills them.
    tvConsultaEstatisticas->setHeaderLabels(StatisticsHeaders());
    statsLayout->addWidget(lblConsultaEstatisticas);
    statsLayout->addWidget(tvConsultaEstatisticas, 1);
    pgcConsultaInfo->addTab(statsTab, QStringLiteral("Estatísticas"));
    // While its tab is hidden no fresh counters are read, so a switch of tabs has to ask for them.
    connect(pgcConsultaInfo, &QTabWidget::currentChanged, this, &QueriesPage::refreshStatistics);
    bottom->addWidget(gridBox);
    bottom->addWidget(pgcConsultaInfo);
    bottom->setStretchFactor(0, 3);
    bottom->setStretchFactor(1, 2);
    // Stretch factors go by position: the editor is 0 and keeps the default factor of 0, the lower
    // part is 1 and takes the height gained when the window grows.
    split->addWidget(editorRow);
    split->addWidget(bottom);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    m_gridModel = new QueryGridModel(this);
    // The data source stays bound; while it is disabled the grid is empty.
    if (ConnectionSession *session = wb.context().session) {
        // Belongs to the session's data module and not to the page, which is why the destructor
        // has to let go of it and stop it.
        db::QueryResultModel *source = session->dataModule()->dsConsulta;
        m_gridModel->setSourceModel(source);
        // A chunk's error follows its arrival at once: decide after both.
        connect(source, &db::QueryResultModel::chunkFetched, this, [this] {
            QMetaObject::invokeMethod(this, &QueriesPage::firstChunkArrived, Qt::QueuedConnection);
        });
        // Called directly, unlike firstChunkArrived(): when the first read fails, this clears
        // m_awaitingFirstChunk before the queued call looks at it, and that call then does
        // nothing.
        connect(source, &db::QueryResultModel::fetchFailed, this, &QueriesPage::fetchFailed);
        connect(source, &QAbstractItemModel::rowsInserted, this, &QueriesPage::showMemoryNotice);
        connect(source, &QAbstractItemModel::modelReset, this, &QueriesPage::showMemoryNotice);
        connect(source, &QAbstractItemModel::rowsInserted, this, &QueriesPage::showRowCount);
        connect(source, &QAbstractItemModel::modelReset, this, &QueriesPage::showRowCount);
        // A chunk can change whether more rows are left without inserting any, for example an
        // empty last one, so the label is renewed here as well.
        connect(source, &db::QueryResultModel::chunkFetched, this, &QueriesPage::showRowCount);
        connect(source, &db::QueryResultModel::readAllEnded, this, &QueriesPage::readAllEnded);
        // The grid's later fetches add to the run's statistics.
        connect(source, &db::QueryResultModel::chunkFetched, this, &QueriesPage::refreshStatistics);
        // A drag to the end reads as many rows again as are held.
        connect(cxgrd1, &ResultGrid::draggedToEnd, source, [source] { source->fetchAhead(source->rowCount()); });
        connect(cxgrd1, &ResultGrid::endRequested, this, &QueriesPage::readAll);
    }
    // Without a session the model has no source and the grid stays empty.
    cxgrd1->setModel(m_gridModel);

    // Editing the result.
    const auto gridAction = [this](const char *name, const QString &text, const QKeySequence &keys) {
        QAction *a = newAction(cxgrd1, name, text);
        a->setShortcut(keys);
        // Limited to the grid, so that Insert, Ctrl+Delete and the other keys keep their usual
        // meaning in the SQL editor.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        return a;
    };
    actConsultaAbrirValor = gridAction("actConsultaAbrirValor", QStringLiteral("Abrir valor…"), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    actConsultaNulo = gridAction("actConsultaNulo", QStringLiteral("Definir como NULL"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    actConsultaInserir = gridAction("actConsultaInserir", QStringLiteral("Inserir linha"), QKeySequence(Qt::Key_Insert));
    actConsultaExcluir = gridAction("actConsultaExcluir", QStringLiteral("Excluir linhas"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actConsultaAplicar = newAction(this, "actConsultaAplicar", QStringLiteral("Aplicar"));
    actConsultaAplicar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Valid for the whole page, so that pending changes can be applied from the SQL editor too.
    actConsultaAplicar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actConsultaAplicar);
    actConsultaDescartar = newAction(this, "actConsultaDescartar", QStringLiteral("Descartar"));
    connect(m_gridModel, &QueryGridModel::changesChanged, this, &QueriesPage::updateEditState);
    connect(cxgrd1, &ResultGrid::largeValueRequested, this, &QueriesPage::openLargeValue);
    connect(actConsultaAbrirValor, &QAction::triggered, this, [this] { openLargeValue(cxgrd1->currentIndex()); });
    connect(actConsultaNulo, &QAction::triggered, this, &QueriesPage::setSelectionNull);
    connect(actConsultaInserir, &QAction::triggered, this, &QueriesPage::insertRow);
    connect(actConsultaExcluir, &QAction::triggered, this, &QueriesPage::deleteSelectedRows);
    connect(actConsultaAplicar, &QAction::triggered, this, &QueriesPage::applyChanges);
    connect(actConsultaDescartar, &QAction::triggered, this, &QueriesPage::discardChanges);
    connect(cxbtnConsultaAplicar, &QPushButton::clicked, this, &QueriesPage::applyChanges);
    connect(cxbtnConsultaDescartar, &QPushButton::clicked, this, &QueriesPage::discardChanges);
    connect(cxbtnConsultaEditarChave, &QPushButton::clicked, this, &QueriesPage::editWithDbKey);
    // Sets the state of a page without a result: the edit row's label and buttons hidden, the
    // editing actions disabled.
    updateEditState();

    connect(cxbtnConsultaExec, &QPushButton::clicked, this, &QueriesPage::execute);
    connect(cxbtnConsultaCancel, &QPushButton::clicked, this, &QueriesPage::cancelWork);
    connect(cxbtnConsultaLerTodas, &QPushButton::clicked, this, &QueriesPage::readAll);
    connect(cxbtnConsultaPlano, &QPushButton::clicked, this, &QueriesPage::showPlan);
    connect(actConsultaPlano, &QAction::triggered, this, &QueriesPage::showPlan);
    connect(actExportCsv, &QAction::triggered, this, [this] { chooseExportFile(db::ExportFormat::Csv); });
    connect(actExportJson, &QAction::triggered, this, [this] { chooseExportFile(db::ExportFormat::Json); });
    connect(actExportInsert, &QAction::triggered, this, &QueriesPage::chooseExportTable);
    // The grants page's Execute follows this editor too.
    if (auto *grants = qobject_cast<GrantsPage *>(wb.page(3)))
        connect(advMemoConsulta, &QsciScintilla::textChanged, grants, &GrantsPage::enableExecute);
    // runFinished() reports the same editor to drafts as settled once its SQL has run.
    wb.drafts->track(advMemoConsulta, QStringLiteral("Consultas"));
}

// Stops the work, then takes the view off the data source, then closes the result. The grid model
// must not follow a source that is being emptied while the page goes away.
QueriesPage::~QueriesPage()
{
    // Does nothing when idle, and during a read of all rows it only stops the reading. The source
    // therefore has to be disabled and cancelled below in every case.
    cancelWork();
    // The data source outlives the page; the view lets go of it first.
    m_gridModel->setSourceModel(nullptr);
    // The result and its transaction live on the session's query connection:
    // an open cursor would keep its statement on the server and hold back
    // the oldest active transaction after the window is gone.
    if (db::QueryResultModel *source = dataSource()) {
        source->setEnabled(false);
        source->cancel();
    }
}

// Asks the running work to stop; which call that takes depends on who does the work. The page
// stays busy here: m_running is cleared when the work reports its end, through readAllEnded(),
// firstChunkArrived() or the callbacks given to runQuery().
void QueriesPage::cancelWork()
{
    ConnectionSession *session = wb.context().session;
    if (!session || !m_running)
        return;
    if (m_readingAll) {
        // The rows read stay, and so does the rest of the result.
        session->dataModule()->dsConsulta->stopReading();
        // m_cancelRequested is left alone, because readAllEnded() tells a stopped reading by its
        // own argument.
        return;
    }
    // firstChunkArrived() reads this to say "Cancelado." if the first rows come in all the same.
    m_cancelRequested = true;
    if (m_awaitingFirstChunk) {
        // The first rows are being read by the data source's own job.
        session->queryWorker().cancelAll();
        session->dataModule()->dsConsulta->cancel();
    } else {
        // m_job is the handle of the latest run, plan, export or apply. They can share it because
        // m_running lets one of them start at a time.
        session->cancel(m_job);
    }
}

SqlEditor *QueriesPage::currentEditor() const
{
    return advMemoConsulta;
}

// Marks the start and the end of any work that excludes other work. Every path that sets it to
// true needs a matching false, or the page refuses all further runs.
void QueriesPage::setBusy(bool busy)
{
    // Set before showRowCount(), which reads it and passes on to updateEditState(): with the old
    // value the buttons would show the state before the change.
    m_running = busy;
    jvWaitGradient1->setVisible(busy);
    if (busy)
        cxbtnConsultaCancel->begin();
    else
        cxbtnConsultaCancel->end();
    showRowCount();
}

// Null without a session, so callers check it or run only where a session is known to exist.
db::QueryResultModel *QueriesPage::dataSource() const
{
    ConnectionSession *session = wb.context().session;
    return session ? session->dataModule()->dsConsulta : nullptr;
}

// Renews the row count, the "Ler todas" button and, through updateEditState(), all the editing
// controls. It is called for new rows, resets, chunks and each change of setBusy().
void QueriesPage::showRowCount()
{
    db::QueryResultModel *source = dataSource();
    // A statement without columns has no rows to count, and while the first chunk is awaited a
    // count of 0 would look like an empty result.
    const bool shown = source && source->Enabled() && source->columnCount() > 0 && !m_awaitingFirstChunk;
    lblConsultaLinhas->setVisible(shown);
    cxbtnConsultaLerTodas->setEnabled(shown && !m_running && source->hasMore());
    // Comes before the return, since the editing controls have to be hidden too when there is no
    // result.
    updateEditState();
    if (!shown)
        return;
    const int rows = source->rowCount();
    const QString count = ui::displayLocale().toString(rows);
    // 1 gives "1 linha lida"; 0 and 500 take the plural, and 500 with rows still unread gives "500
    // linhas lidas, há mais".
    QString text = rows == 1 ? count + QStringLiteral(" linha lida") : count + QStringLiteral(" linhas lidas");
    if (source->hasMore())
        text += QStringLiteral(", há mais");
    lblConsultaLinhas->setText(text);
}

// Reads the rest of the result into the grid. Refused while other work runs or when nothing is
// left to read; otherwise readAllEnded() finishes it.
void QueriesPage::readAll()
{
    db::QueryResultModel *source = dataSource();
    if (!source || m_running || !source->hasMore())
        return;
    // Set before the reading starts, because cancelWork() and readAllEnded() both go by it.
    m_readingAll = true;
    setBusy(true);
    lblConsultaExec->setText(QStringLiteral("Lendo todas as linhas..."));
    source->readAll();
}

// Ends what readAll() began. The exchange clears the flag and tests it in one step, so the end of
// a reading that this page did not start, or a second report of the same one, is ignored.
void QueriesPage::readAllEnded(bool complete)
{
    if (!std::exchange(m_readingAll, false))
        return;
    setBusy(false);
    // A read that failed has said why (fetchFailed).
    if (complete)
        lblConsultaExec->setText(QStringLiteral("Executado."));
    else if (dataSource()->lastError().isEmpty())
        lblConsultaExec->setText(QStringLiteral("Leitura cancelada."));
    // After a full read the grid goes to the last row: 1200 rows make row 1199 current. A stopped
    // or failed read leaves the user's place as it is.
    const int rows = m_gridModel->rowCount();
    if (complete && rows > 0) {
        // With no current cell the index is invalid and its column is -1, which becomes column 0.
        const int column = qMax(0, cxgrd1->currentIndex().column());
        cxgrd1->setCurrentIndex(m_gridModel->index(rows - 1, column));
        cxgrd1->scrollToBottom();
    }
    // The rows now in sight may be wider than the first ones were.
    cxgrd1->sizeColumns();
    emit readAllFinished(complete);
}

// Runs the editor's whole text, unlike executeStatementAtCaret().
void QueriesPage::execute()
{
    run(advMemoConsulta->textLines());
}

// Runs only the statement the caret is in. The result is true even when there is none and nothing
// is run, so it does not tell whether a run began.
bool QueriesPage::executeStatementAtCaret()
{
    // The same split as a script's, so terminators, strings and SET TERM
    // blocks divide the text as they do when it runs as a script.
    const db::StatementSplitter splitter(advMemoConsulta->text());
    const int index = splitter.indexAt(advMemoConsulta->caretOffset());
    // The index counts from 0, so the second statement is 1; a negative one means that the caret
    // is in no statement.
    if (index >= 0)
        run(splitLines(splitter.statements()[index].text));
    return true;
}

// Starts the lines on the query worker and returns before the result is there. A started run ends
// in queryFinished(), sent by runFinished() without a result set, by firstChunkArrived() with one,
// or by failRun(). A call refused because of running work, or because the user keeps the pending
// changes, sends nothing.
void QueriesPage::run(const QStringList &lines)
{
    ConnectionSession *session = wb.context().session;
    if (!session || !session->queryConnectionReady()) {
        sayQueryUnavailable();
        // Nothing was started, but whoever waits for the signal is let go.
        emit queryFinished();
        return;
    }
    if (m_running)
        return;
    // The old rows go away with the run and their unapplied edits with them, so the user decides
    // before any state is touched.
    if (m_gridModel->hasChanges() &&
        !ui::askYesNo(this, QStringLiteral("Há alterações não aplicadas no resultado. Descartá-las?")))
        return;
    // The old table and key do not describe the next result. An empty target comes first because
    // setBusy() renews the editing controls from it.
    m_gridModel->setEditTarget(db::EditTarget());
    setBusy(true);
    m_cancelRequested = false;
    m_awaitingFirstChunk = false;
    // Filled again by runFinished(), so after a failed run the list of field names stays empty.
    wb.Flista.clear();
    // Kept apart from the editor, whose text may change afterwards: exports and editWithDbKey()
    // use m_lastSql, and the run after applied changes uses m_lastLines.
    m_lastSql = lines.join(u'\n');
    m_lastLines = lines;
    // Whoever runs a query with an added key sets this again after run() returns, as
    // editWithDbKey() and applyChanges() do.
    m_dbKeyAdded = false;
    actExportCsv->setEnabled(false);
    // Empties the grid at once, so that rows of the previous query are not taken for those of the
    // new one.
    session->dataModule()->dsConsulta->setEnabled(false);
    // What the last action said is over; the statistics are this run's or none.
    lblConsultaExec->setText(QStringLiteral("Executando..."));
    // The text firstChunkArrived() shows at the end. applyChanges() puts its own there after run()
    // returns, which is why it is set here and not in runFinished().
    m_doneStatus = QStringLiteral("Executado.");
    lblConsultaEstatisticas->setText(QStringLiteral("Ainda não executado"));
    tvConsultaEstatisticas->clear();
    // The first function works on the query worker, so it has its own copy of the lines and
    // touches only dm. The other two change the page.
    m_job = session->runQuery(
        this, [lines](db::TDMPrinc &dm) { return RunQueryOnce(*dm.sqlqryConsulta, lines); },
        [this](const QueryRunResult &result) { runFinished(result); },
        [this](std::exception_ptr error) { runFailed(error); });
}

// The statement was executed. With a result set the run is only half done and firstChunkArrived()
// or fetchFailed() ends it; without one it ends here.
void QueriesPage::runFinished(const QueryRunResult &result)
{
    wb.drafts->settled(advMemoConsulta);
    fillStatistics(result.statistics);
    wb.Flista = result.fieldNames;
    // The flag has to be set before the source is enabled, since enabling can bring signals that
    // renew the row count and the editing controls. Busy stays on, so "Cancelar" still works, now
    // by the data source's branch of cancelWork().
    if (result.resultSet) {
        // The server does the query's work while the first rows are read:
        // the run (waiting bar, "Cancelar") lasts until they are shown.
        m_awaitingFirstChunk = true;
        m_gridModel->setEditTarget(result.edit);
        wb.context().session->dataModule()->dsConsulta->setEnabled(true);
        actExportCsv->setEnabled(true);
        return;
    }
    // No rows will come, for example after an UPDATE, so there is no chunk to wait for.
    setBusy(false);
    lblConsultaExec->setText(QueryExecutedStatus(result));
    emit queryFinished();
}

// Runs after each chunk, but only the first after a run passes the check. The call is queued, so a
// failure of that chunk has already been dealt with by fetchFailed().
void QueriesPage::firstChunkArrived()
{
    if (!m_awaitingFirstChunk)
        return;
    // Cleared before setBusy(), which renews the row count and the editing controls; both stay
    // hidden while the flag is set.
    m_awaitingFirstChunk = false;
    setBusy(false);
    cxgrd1->sizeColumns();
    // The key added for editing is not part of what the user asked for.
    const db::EditTarget &target = m_gridModel->editTarget();
    // Sets every column and not only the key's, because hiding outlasts a run: if column 0 held
    // the added key last time, the next query's column 0 has to be shown again. A key the user
    // selected is not hidden, as m_dbKeyAdded is false then.
    for (int c = 0; c < m_gridModel->columnCount(); ++c)
        cxgrd1->setColumnHidden(c, m_dbKeyAdded && target.dbKey && target.key.contains(c));
    lblConsultaExec->setText(m_cancelRequested ? QStringLiteral("Cancelado.") : m_doneStatus);
    emit queryFinished();
}

// Tells two failures apart: a later chunk leaves the result in place, while the first one means
// that the whole run failed.
void QueriesPage::fetchFailed(const QString &message)
{
    if (!m_awaitingFirstChunk) {
        // Rows read so far stay; the grid says why it stopped.
        lblConsultaExec->setText(errorStatus(QStringLiteral("a leitura das linhas parou"), message));
        return;
    }
    // Cleared first, so that the queued firstChunkArrived() does not report this run as done.
    m_awaitingFirstChunk = false;
    wb.context().session->dataModule()->dsConsulta->setEnabled(false);
    // Enabled by runFinished() before any row had come; a failed query has nothing to export.
    actExportCsv->setEnabled(false);
    failRun(message);
}

// Connected only where the constructor found a session, so the session is used without a check.
// Resets call it as well, which takes the notice away when the result is closed.
void QueriesPage::showMemoryNotice()
{
    db::QueryResultModel *source = wb.context().session->dataModule()->dsConsulta;
    const db::RowStore &store = source->rowStore();
    lblConsultaMemoria->setVisible(source->Enabled() && store.heldInMemory());
    if (store.heldInMemory())
        lblConsultaMemoria->setText(
            QStringLiteral("Resultado mantido em memória: o arquivo temporário não pôde ser gravado (%1).")
                .arg(store.writeError()));
}

// The statement itself failed, before the data source was enabled, so there is no result to close.
void QueriesPage::runFailed(std::exception_ptr error)
{
    failRun(errorMessage(error));
}

// The common end of a run whose statement failed and of one whose first rows failed. It sends
// queryFinished(), so callers must not send it again.
void QueriesPage::failRun(const QString &message)
{
    setBusy(false);
    // The editor holds the user's SQL (and its draft): errors stay out of it.
    lblConsultaExec->setText(errorStatus(QStringLiteral("a consulta falhou"), message));
    emit queryFinished();
}

// The first line goes to the status label and all of them to the message, so the list must not be
// empty.
void QueriesPage::sayQueryUnavailable()
{
    const QStringList lines = QueryUnavailableLines();
    lblConsultaExec->setText(lines.first());
    QString text = lines.join(u'\n');
    if (wb.context().session && wb.context().session->queryConnectionLost())
        text += QStringLiteral("\nConexão perdida... Tentando reconectar.");
    ui::showMessage(this, text, ui::DialogKind::Warning);
}

// Prepares the plan of the editor's whole text without running it. It leaves the result in the
// grid and its pending changes alone, so it asks nothing, but it counts as running work: no query,
// export or apply can start meanwhile. planFinished() tells how it ended, and is not sent when
// other work is running.
void QueriesPage::showPlan()
{
    ConnectionSession *session = wb.context().session;
    if (!session || !session->queryConnectionReady()) {
        sayQueryUnavailable();
        emit planFinished(false);
        return;
    }
    if (m_running)
        return;
    // The text and the check box are read here, before the job starts, because the worker must not
    // touch widgets.
    const QString sql = advMemoConsulta->textLines().join(u'\n');
    const bool countRows = chkConsultaContar->isChecked();
    setBusy(true);
    m_cancelRequested = false;
    lblConsultaExec->setText(QStringLiteral("Preparando o plano..."));
    m_job = session->runQuery(
        this, [sql, countRows](db::TDMPrinc &dm) { return PlanQuery(*dm.SqlConConsulta, sql, countRows); },
        [this](const db::StatementPlan &plan) {
            // Comes before planFinished(), so that a receiver can start the next run at once.
            setBusy(false);
            fillPlan(plan);
            lblConsultaExec->setText(QStringLiteral("Plano preparado, nada executado."));
            emit planFinished(true);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            lblConsultaExec->setText(errorStatus(QStringLiteral("o plano não foi preparado"), errorMessage(error)));
            emit planFinished(false);
        });
}

namespace {

// The alias is added only where it says something new: CLIENTE with alias C gives "CLIENTE (C)",
// while an alias equal to the name is left out.
QString tableText(const db::PlanNode &node)
{
    if (node.alias.isEmpty() || node.alias == node.table)
        return node.table;
    return node.table + QStringLiteral(" (") + node.alias + u')';
}

// Adds the nodes depth first, each item before its children, since it is their parent. A null
// parent means the top level, where the items hang on the tree itself.
void addPlanNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const std::vector<db::PlanNode> &nodes)
{
    for (const db::PlanNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.text);
        item->setText(1, tableText(node));
        item->setText(2, node.index);
        // The kind is kept as data, so it can be read from the item without going by its text or
        // colour.
        item->setData(0, Qt::UserRole, int(node.kind));
        if (node.kind == db::PlanNode::Kind::FullScan)
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, QColor(0xB0, 0x40, 0x00));
        addPlanNodes(item, tree, node.children);
    }
}

} // namespace

// Replaces the whole plan tab, so nothing of an earlier plan stays beside the new one, and brings
// that tab to the front.
void QueriesPage::fillPlan(const db::StatementPlan &plan)
{
    mmConsultaPlano->setPlainText(plan.classic);
    tvConsultaPlano->clear();
    addPlanNodes(nullptr, tvConsultaPlano, plan.nodes);
    // Expanded before the column is sized, so that the indented child steps count for its width.
    tvConsultaPlano->expandAll();
    tvConsultaPlano->resizeColumnToContents(0);
    lstConsultaAvisos->clear();
    for (const db::PlanWarning &w : plan.warnings)
        lstConsultaAvisos->addItem(w.text);
    // Without warnings the list is hidden and its height goes to the tree.
    lstConsultaAvisos->setVisible(!plan.warnings.empty());
    pgcConsultaInfo->setCurrentIndex(0);
}

void QueriesPage::fillStatistics(const db::RunStatistics &statistics)
{
    lblConsultaEstatisticas->setText(StatisticsSummary(statistics));
    tvConsultaEstatisticas->clear();
    const QLocale locale = ui::displayLocale();
    for (const db::TableStatistics &t : statistics.tables) {
        auto *item = new QTreeWidgetItem(tvConsultaEstatisticas);
        item->setText(0, t.table);
        // Counter c goes to column c + 1, because column 0 holds the table: the first counter is
        // in column 1.
        for (int c = 0; c < db::TableCounterCount; ++c) {
            item->setText(c + 1, locale.toString(t.counts[size_t(c)]));
            item->setTextAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // Runs up to and including the number of counters, as the table's column makes one more.
    for (int c = 0; c <= db::TableCounterCount; ++c)
        tvConsultaEstatisticas->resizeColumnToContents(c);
}

// Shows the counters the query already holds and then, if they are worth it, asks the worker for
// fresh ones. Called after each chunk and on each change of tab.
void QueriesPage::refreshStatistics()
{
    ConnectionSession *session = wb.context().session;
    if (!session || !session->dataModule()->sqlqryConsulta)
        return;
    // These numbers are at hand without a job, so the label is never left waiting for the worker.
    fillStatistics(session->dataModule()->sqlqryConsulta->statistics());
    // Between chunks the counters are read only for someone looking: the
    // job's run on the query worker takes the reading (runQuery settles).
    if (m_statisticsPending || !tvConsultaEstatisticas->isVisible() || !session->dataModule()->dsConsulta->hasMore())
        return;
    // Lets one reading be under way at a time; quick chunks would otherwise queue a job each. Both
    // endings clear it, or a single failure would stop all later readings.
    m_statisticsPending = true;
    // Neither setBusy() nor m_job is used: the reading goes on in the background, and "Cancelar"
    // has to keep the handle of the user's own work.
    session->runQuery(
        this, [](db::TDMPrinc &dm) { return dm.sqlqryConsulta->statistics(); },
        [this](const db::RunStatistics &statistics) {
            m_statisticsPending = false;
            fillStatistics(statistics);
        },
        [this](std::exception_ptr) { m_statisticsPending = false; });
}

// Asks for the file and passes everything on to exportResult(). The table matters to the INSERT
// format, the only one called with a name.
void QueriesPage::chooseExportFile(db::ExportFormat format, const QString &table)
{
    const bool json = format == db::ExportFormat::Json;
    const QString file =
        format == db::ExportFormat::Csv
            ? ui::chooseSaveFile(this, QStringLiteral("Exportar CSV"), wb.p_path(), QStringLiteral("CSV (*.csv)"))
            : ui::chooseSaveFile(this, json ? QStringLiteral("Exportar JSON") : QStringLiteral("Exportar Instruções INSERT"),
                                 wb.p_path(), json ? QStringLiteral("JSON (*.json)") : QStringLiteral("SQL (*.sql)"));
    // An empty name means that the user closed the dialog, and nothing is exported.
    if (!file.isEmpty())
        exportResult(file, format, table);
}

// An INSERT needs a table name, so this takes one step more than the other formats: the worker
// looks for the query's table, the user confirms or changes it, and then the file is chosen.
void QueriesPage::chooseExportTable()
{
    ConnectionSession *session = wb.context().session;
    if (!session || m_lastSql.isEmpty() || m_running)
        return;
    // The query's own table, when it reads one, is the first answer.
    setBusy(true);
    m_job = session->runQuery(
        this, [sql = m_lastSql](db::TDMPrinc &dm) { return DefaultExportTable(*dm.SqlConConsulta, sql); },
        [this](const QString &table) {
            // Has to come before the dialogs: they lead to exportResult(), which refuses to start
            // while m_running is set.
            setBusy(false);
            const QString typed = ui::askText(this, QStringLiteral("Instruções INSERT"), QStringLiteral("Tabela:"), table);
            // An answer that yields no table name, as after a cancelled dialog, ends the export
            // here without a message.
            const QString name = db::tableNameFromInput(typed);
            if (!name.isEmpty())
                chooseExportFile(db::ExportFormat::Insert, name);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            lblConsultaExec->setText(errorStatus(QStringLiteral("a tabela da consulta não foi lida"), errorMessage(error)));
        });
}

void QueriesPage::exportCsv(const QString &fileName)
{
    exportResult(fileName, db::ExportFormat::Csv);
}

// Exports by the SQL of the last run, not by the grid's rows or the editor's present text. Edits
// still pending in the grid are therefore not in the file, and rows the grid has not read yet need
// not be read first.
void QueriesPage::exportResult(const QString &fileName, db::ExportFormat format, const QString &table)
{
    ConnectionSession *session = wb.context().session;
    if (!session || m_lastSql.isEmpty() || m_running)
        return;
    setBusy(true);
    lblConsultaExec->setText(QStringLiteral("Exportando..."));
    m_job = session->runQuery(
        this,
        [sql = m_lastSql, fileName, format, table](db::TDMPrinc &dm) {
            return ExportQuery(*dm.SqlConConsulta, sql, fileName, format, table);
        },
        [this](qint64 rows) {
            setBusy(false);
            lblConsultaExec->setText(QStringLiteral("Exportado: %1 linha(s).").arg(ui::displayLocale().toString(rows)));
            emit exportFinished(true);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            lblConsultaExec->setText(errorStatus(QStringLiteral("a exportação falhou"), errorMessage(error)));
            emit exportFinished(false);
        });
}

// Derives the whole editing state from the model, m_running and m_awaitingFirstChunk, and keeps
// none of its own. It can be called at any time, and has to be called after each change of one of
// them.
void QueriesPage::updateEditState()
{
    const db::EditTarget &target = m_gridModel->editTarget();
    const bool shown = m_gridModel->columnCount() > 0 && !m_awaitingFirstChunk;
    const bool pending = m_gridModel->hasChanges();
    // Three conditions with different uses: shown decides what is visible, pending what can be
    // applied or discarded, editable whether cells and rows can be changed. A read-only result is
    // shown with its reason but without the buttons.
    const bool editable = shown && target.editable() && !m_running;
    lblConsultaEdicao->setVisible(shown);
    // Pending changes go first, as a result that has them is editable too: 3 changes in CLIENTE
    // read "3 alteração(ões) pendente(s) em CLIENTE".
    if (pending) {
        const int n = m_gridModel->changeCount();
        lblConsultaEdicao->setText(QStringLiteral("%1 alteração(ões) pendente(s) em %2").arg(n).arg(target.table));
    } else if (target.editable()) {
        lblConsultaEdicao->setText(QStringLiteral("Editável: %1").arg(target.table));
    } else {
        lblConsultaEdicao->setText(QStringLiteral("Somente leitura. ") + target.reason);
    }
    cxbtnConsultaEditarChave->setVisible(shown && target.canAddDbKey);
    // Adding the key runs the query again, so it has to wait like any other run.
    cxbtnConsultaEditarChave->setEnabled(!m_running);
    // Only an editable result has changes to apply.
    cxbtnConsultaAplicar->setVisible(shown && target.editable());
    cxbtnConsultaDescartar->setVisible(shown && target.editable());
    cxbtnConsultaAplicar->setEnabled(pending && !m_running);
    cxbtnConsultaDescartar->setEnabled(pending && !m_running);
    actConsultaAplicar->setEnabled(pending && !m_running);
    actConsultaDescartar->setEnabled(pending && !m_running);
    actConsultaNulo->setEnabled(editable);
    actConsultaInserir->setEnabled(editable);
    actConsultaExcluir->setEnabled(editable);
}

bool QueriesPage::holdsChanges() const
{
    return m_gridModel->hasChanges();
}

void QueriesPage::discardChanges()
{
    if (m_running)
        return;
    // The value still being typed becomes a change first and is then dropped with the rest. Left
    // open, the editor would write it into the model afterwards.
    cxgrd1->commitOpenEditor();
    m_gridModel->discardChanges();
}

// An invalid QVariant stands for NULL, not for an empty text. Cells of the selection that cannot
// be edited are passed over, so a selection over mixed columns works.
void QueriesPage::setSelectionNull()
{
    for (const QModelIndex &index : cxgrd1->selectionModel()->selectedIndexes())
        if (m_gridModel->flags(index) & Qt::ItemIsEditable)
            m_gridModel->setData(index, QVariant());
}

// Returns the new row's number, or a negative one when work is running or the model takes no new
// row.
int QueriesPage::insertRow()
{
    if (m_running)
        return -1;
    cxgrd1->commitOpenEditor();
    const int row = m_gridModel->appendRow();
    if (row < 0)
        return row;
    const db::EditTarget &target = m_gridModel->editTarget();
    int column = 0;
    // The cursor goes to the first column that can be typed into: if 0 and 1 are not editable, it
    // stands on 2.
    while (column < m_gridModel->columnCount() && !target.isEditable(column))
        ++column;
    cxgrd1->setCurrentIndex(m_gridModel->index(row, column));
    cxgrd1->scrollTo(cxgrd1->currentIndex());
    return row;
}

// Hands the rows of all selected cells to the model; without a selection the current cell's row is
// taken.
void QueriesPage::deleteSelectedRows()
{
    if (m_running)
        return;
    cxgrd1->commitOpenEditor();
    QList<int> rows;
    // One entry for each cell: three cells selected in row 5 give 5, 5, 5. deleteRows() therefore
    // gets repeats.
    for (const QModelIndex &index : cxgrd1->selectionModel()->selectedIndexes())
        rows << index.row();
    if (rows.isEmpty() && cxgrd1->currentIndex().isValid())
        rows << cxgrd1->currentIndex().row();
    m_gridModel->deleteRows(rows);
}

// Sends all pending changes to the worker as one list. On success the query runs again to show the
// stored rows; on failure the changes stay in the grid with the failed row marked, so the user can
// correct them and try again.
void QueriesPage::applyChanges()
{
    ConnectionSession *session = wb.context().session;
    // Done before hasChanges() is asked: a value still in the open cell editor may be the only
    // change.
    cxgrd1->commitOpenEditor();
    if (!session || m_running || !m_gridModel->hasChanges())
        return;
    // Filled with the grid row of each change, in the same order, so that a failed change can be
    // traced back to its row.
    QList<int> rows;
    std::vector<db::RowChange> changes = m_gridModel->changes(&rows);
    // A copy, because the worker uses it outside this thread while the model keeps its own.
    const db::EditTarget target = m_gridModel->editTarget();
    setBusy(true);
    lblConsultaExec->setText(QStringLiteral("Aplicando as alterações..."));
    m_job = session->runQuery(
        this,
        [target, changes = std::move(changes)](db::TDMPrinc &dm) {
            db::QueryConnection &c = *dm.SqlConConsulta;
            return db::applyChanges(c.database(), c.settings().transactionParams(), c.settings().dialect, target,
                                    changes);
        },
        [this, rows](const db::ApplyResult &result) {
            // Needed before run() below, which returns at once while m_running is set.
            setBusy(false);
            if (result.ok()) {
                // The changes are stored by now. If they stayed pending, run() would ask whether
                // to throw them away.
                m_gridModel->discardChanges();
                emit changesApplied(true);
                // The grid shows the rows as they are now; the status says what was applied.
                const bool withKey = m_dbKeyAdded;
                run(m_lastLines);
                // run() has just cleared this flag and set the plain status, so both are put back
                // after it. The rows arrive later, and firstChunkArrived() then hides the key
                // column and shows this text.
                m_dbKeyAdded = withKey;
                m_doneStatus = QStringLiteral("Alterações aplicadas: %1.").arg(result.applied);
                lblConsultaExec->setText(m_doneStatus);
                return;
            }
            // The failed number counts changes, not grid rows: with rows 4, 9 and 12, a failed
            // value of 2 marks row 12. A number outside the list gives -1, which is no row.
            m_gridModel->markFailed(rows.value(result.failed, -1), result.message);
            lblConsultaExec->setText(result.conflict ? QStringLiteral("Erro: nada foi gravado. ") + result.message
                                            : errorStatus(QStringLiteral("nada foi gravado"), result.message));
            // A conflict also gets a message box, while other errors are only shown in the status.
            if (result.conflict)
                ui::showMessage(this, result.message, ui::DialogKind::Warning);
            emit changesApplied(false);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            lblConsultaExec->setText(errorStatus(QStringLiteral("nada foi gravado"), errorMessage(error)));
            emit changesApplied(false);
        });
}

// Runs the last query again with the rows' physical key added, so that a table without another
// usable key can be edited.
void QueriesPage::editWithDbKey()
{
    const QString sql = db::withDbKey(m_lastSql);
    // withDbKey() gives an empty text for a query it cannot add the key to.
    if (sql.isEmpty()) {
        ui::showMessage(this, QStringLiteral("Só uma consulta simples (SELECT … FROM tabela) recebe a chave física."),
                        ui::DialogKind::Warning);
        return;
    }
    run(splitLines(sql));
    // Set after run(), which clears it. m_running tells whether the run began: if the connection
    // is not ready or the user keeps the pending changes, the flag stays false.
    m_dbKeyAdded = m_running;
}

void QueriesPage::openLargeValue(const QModelIndex &index)
{
    // The grid holds whole values (blobs included): the viewer shows it.
    if (index.isValid() && wb.context().session && !m_running)
        showLargeValue(index, index.data(Qt::EditRole));
}

// Opens the viewer without blocking the page and writes the value back when the user accepts a
// change. The write goes through the grid model, so it is one more pending change until
// applyChanges().
void QueriesPage::showLargeValue(const QModelIndex &index, const QVariant &value)
{
    const db::EditTarget &target = m_gridModel->editTarget();
    const int column = index.column();
    bool text = value.typeId() != QMetaType::QByteArray;
    // The value's type is not enough for a blob: a NULL has no type and would pass for text, even
    // in a binary column. What the target says of the column therefore wins.
    if (target.isBlob(column))
        text = target.isTextBlob(column);
    const bool editable = m_gridModel->flags(index) & Qt::ItemIsEditable;
    const QString name = m_gridModel->headerData(column, Qt::Horizontal).toString();
    auto *dialog = new LargeValueDialog(name, value, text, target.charsets.value(column), editable, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog does not block, so rows can move or go away while it is open. A persistent index
    // follows its cell and turns invalid when the cell is gone, and the value is then dropped.
    const QPersistentModelIndex at(index);
    connect(dialog, &QDialog::accepted, this, [this, dialog, at] {
        if (at.isValid() && dialog->changed())
            m_gridModel->setData(at, dialog->value());
    });
    // Returns at once, so the signal below goes out while the dialog is still open.
    dialog->open();
    emit largeValueOpened(dialog);
}

WorkbenchPage *createQueriesPage(TfrmScriptSQL &wb, QWidget *parent)
{
    return new QueriesPage(wb, parent);
}

} // namespace quillet::workbench
