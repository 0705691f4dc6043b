/*
 * Builds the scripts page and drives what it does: editing a script with its note, running it as a
 * job of the connection session, and keeping it in the script register. execute() locks the inputs
 * and starts the job; its outcome comes back through runFinished() or runFailed(), which both
 * unlock the page through endRun(). Page and job share m_progress, and running() is simply the
 * test that it is set. A script that ran to its end is saved to the register, a cancelled or
 * failed one is not. Templates, files and margin markers work on the same script editor.
 */
#include "scriptspage.h"

#include "codeblocks.h"
#include "codeblockswindow.h"
#include "connectionsession.h"
#include "datamodule.h"
#include "dialogs.h"
#include "drafts.h"
#include "errorreport.h"
#include "exceptions.h"
#include "scriptregister.h"
#include "scriptrun.h"
#include "scriptrunner.h"
#include "scriptsplitter.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "sqllexer.h"
#include "taggedlexer.h"
#include "templatelist.h"
#include "widgets.h"
#include "textfile.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillet::workbench {

namespace {

const QString kNotRun = QStringLiteral("Ainda não executado");
// Marker numbers of the six marker pictures (0 and 1 are the editor's own).
constexpr int kFirstMarker = 2;
constexpr int kMarkerCount = 6;
// Bits 2 to 7: (1 << 6) - 1 is 63, shifted left by 2 gives 252. A test against it leaves out the
// editor's own markers 0 and 1.
constexpr int kMarkerMask = ((1 << kMarkerCount) - 1) << kFirstMarker;

const QStringList &initialNote()
{
    static const QStringList lines{
        QStringLiteral("/*"),
        QStringLiteral("Company :      Orvan"),
        QStringLiteral("Project :      Orvan Generico definido.dm1"),
        QStringLiteral("Author :       bexo"),
        QStringLiteral(" "),
        QStringLiteral("Date Created : Monday, June 08, 2015 15:21:38"),
        QStringLiteral("Target DBMS : Firebird/Interbase"),
        QStringLiteral(" "),
        QStringLiteral("*/")};
    return lines;
}

// One blank per line and not an empty text; ScriptRegister::hasCode() takes both as no code, so a
// cleared editor does not pass checkTitleAndCode().
QStringList blankLines(int count) { return QStringList(count, QStringLiteral(" ")); }

} // namespace

WorkbenchPage *createScriptsPage(TfrmScriptSQL &wb, QWidget *parent) { return new ScriptsPage(wb, parent); }

// Builds the widgets first and connects the signals last, so the tabs added and the note text set
// on the way call no slot of a half-built page. The widgets have Qt parents, which delete them.
ScriptsPage::ScriptsPage(TfrmScriptSQL &owner, QWidget *parent) : WorkbenchPage(owner, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    cxPageControlSCControl = new QTabWidget(this);
    cxPageControlSCControl->setObjectName(QStringLiteral("cxPageControlSCControl"));
    layout->addWidget(cxPageControlSCControl, 1);

    // Inner page 0 "Scripts".
    auto *scripts = new QWidget(cxPageControlSCControl);
    auto *sl = new QVBoxLayout(scripts);
    sl->setContentsMargins(2, 2, 2, 2);
    auto *titleRow = new QHBoxLayout;
    lblSCTitle = new QLabel(QStringLiteral("Titulo"), scripts);
    lblSCTitle->setObjectName(QStringLiteral("lblSCTitle"));
    cxtextedtSCTitle = new QLineEdit(scripts);
    cxtextedtSCTitle->setObjectName(QStringLiteral("cxtextedtSCTitle"));
    lblSCTitle->setBuddy(cxtextedtSCTitle);
    titleRow->addWidget(lblSCTitle);
    titleRow->addWidget(cxtextedtSCTitle, 1);
    sl->addLayout(titleRow);

    auto *split = new QSplitter(Qt::Horizontal, scripts);
    cxPageControlSCSCNOTE = new QTabWidget(split);
    cxPageControlSCSCNOTE->setObjectName(QStringLiteral("cxPageControlSCSCNOTE"));
    advMemoProcTrig = newSqlEditor(cxPageControlSCSCNOTE, "advMemoProcTrig");
    advMemoScriptNote = newSqlEditor(cxPageControlSCSCNOTE, "advMemoScriptNote");
    advMemoScriptNote->setTextLines(initialNote());
    // The order of these tabs is relied on by number: 0 is the script, 1 the note, 2 the log.
    // currentEditor(), clear() and updateOpenButton() test these indexes, and editEntry() and
    // checkTitleAndCode() switch to 0.
    cxPageControlSCSCNOTE->addTab(advMemoProcTrig, QStringLiteral("Script"));
    cxPageControlSCSCNOTE->addTab(advMemoScriptNote, QStringLiteral("Anotação"));
    mmScriptLog = new QPlainTextEdit(cxPageControlSCSCNOTE);
    mmScriptLog->setObjectName(QStringLiteral("mmScriptLog"));
    mmScriptLog->setReadOnly(true);
    mmScriptLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxPageControlSCSCNOTE->addTab(mmScriptLog, QStringLiteral("Log"));
    advCodeListProcTrig = new TemplateList(split);
    advCodeListProcTrig->setObjectName(QStringLiteral("advCodeListProcTrig"));
    advCodeListProcTrig->setContextMenuPolicy(Qt::ActionsContextMenu);
    actInsertTemplate = newAction(advCodeListProcTrig, "actInsertTemplate", QStringLiteral("Inserir seleção"));
    split->addWidget(cxPageControlSCSCNOTE);
    split->addWidget(advCodeListProcTrig);
    split->setStretchFactor(0, 1);
    split->setSizes({560, 180});
    sl->addWidget(split, 1);

    auto *runRow = new QHBoxLayout;
    lblExecProcTrig = new QLabel(kNotRun, scripts);
    lblExecProcTrig->setObjectName(QStringLiteral("lblExecProcTrig"));
    runRow->addWidget(lblExecProcTrig, 1);
    cxbtnExecScript = newButton(scripts, "cxbtnExecScript", QStringLiteral("Execute"));
    // Off while the editor is empty; the textChanged handler below turns it on once canExecute()
    // holds.
    cxbtnExecScript->setEnabled(false);
    cxbtnClearScript = newButton(scripts, "cxbtnClearScript", QStringLiteral("Limpar"));
    cxbtnCriaTemplate = newButton(scripts, "cxbtnCriaTemplate", QStringLiteral("Criar template"));
    cxbtnProcTrigSoSalva = newButton(scripts, "cxbtnProcTrigSoSalva", QStringLiteral("Só Salvar"));
    for (QPushButton *b : {cxbtnExecScript, cxbtnClearScript, cxbtnCriaTemplate, cxbtnProcTrigSoSalva})
        runRow->addWidget(b);
    sl->addLayout(runRow);
    cxPageControlSCControl->addTab(scripts, QStringLiteral("Scripts"));

    // Inner page 1 "Histórico".
    auto *history = new QSplitter(Qt::Horizontal, cxPageControlSCControl);
    cxListBoxSCList = new QListWidget(history);
    cxListBoxSCList->setObjectName(QStringLiteral("cxListBoxSCList"));
    cxListBoxSCList->setSelectionMode(QAbstractItemView::SingleSelection);
    cxListBoxSCList->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDeleteEntry = newAction(cxListBoxSCList, "actDeleteEntry", QStringLiteral("Excluir seleção"));
    actEditEntry = newAction(cxListBoxSCList, "actEditEntry", QStringLiteral("Editar seleção"));
    advMemoScriptHistory = new SqlEditor(history);
    advMemoScriptHistory->setObjectName(QStringLiteral("advMemoScriptHistory"));
    advMemoScriptHistory->setLexer(new TaggedSettingsLexer(advMemoScriptHistory));
    advMemoScriptHistory->setNotFoundMessages(true);
    history->addWidget(cxListBoxSCList);
    history->addWidget(advMemoScriptHistory);
    history->setStretchFactor(1, 1);
    history->setSizes({200, 540});
    cxPageControlSCControl->addTab(history, QStringLiteral("Histórico"));

    // Progress of taking an entry back and of a script run.
    pnlInfo = new QFrame(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setFrameShape(QFrame::StyledPanel);
    auto *pl = new QHBoxLayout(pnlInfo);
    pl->setContentsMargins(4, 2, 4, 2);
    lblInfoCaption = new QLabel(pnlInfo);
    lblInfoCaption->setObjectName(QStringLiteral("lblInfoCaption"));
    advProgBarInfo = new QProgressBar(pnlInfo);
    advProgBarInfo->setObjectName(QStringLiteral("advProgBarInfo"));
    // Value and maximum, such as "12 de 40" for the twelfth of 40 statements.
    advProgBarInfo->setFormat(QStringLiteral("%v de %m"));
    lblInfoCaption->setBuddy(advProgBarInfo);
    cxbtnCancelScript = newButton(pnlInfo, "cxbtnCancelScript", QStringLiteral("Cancelar"));
    cxbtnCancelScript->hide();
    pl->addWidget(lblInfoCaption, 1);
    pl->addWidget(advProgBarInfo, 2);
    pl->addWidget(cxbtnCancelScript);
    pnlInfo->hide();
    layout->addWidget(pnlInfo);

    // The marker menu of the script editor, shown by a right click in its margins.
    advMemoProcTrig->setBookmarkOnMarginClick(false);
    for (int i = 0; i < kMarkerCount; ++i)
        advMemoProcTrig->markerDefine(QPixmap(QStringLiteral(":/workbench/markers/%1.png").arg(i)), kFirstMarker + i);
    // A margin draws just the markers named in its mask. The six bits are added to those already
    // set, so the editor's own markers stay visible in margin 1.
    advMemoProcTrig->setMarginMarkerMask(1, advMemoProcTrig->marginMarkerMask(1) | kMarkerMask);
    pmMarcas = new QMenu(this);
    pmMarcas->setObjectName(QStringLiteral("pmMarcas"));
    actRemoveAllMarks = pmMarcas->addAction(QStringLiteral("Remove All"));
    actRemoveAllMarks->setObjectName(QStringLiteral("actRemoveAllMarks"));
    actMarcas = pmMarcas->addAction(QStringLiteral("Marcas"));
    actMarcas->setObjectName(QStringLiteral("actMarcas"));
    advMemoProcTrig->setContextMenuPolicy(Qt::CustomContextMenu);

    m_progressTimer = new QTimer(this);
    // The run's counters are polled ten times a second, so the job only has to write them and
    // never touches a widget.
    m_progressTimer->setInterval(100);

    connect(cxbtnExecScript, &QPushButton::clicked, this, &ScriptsPage::execute);
    connect(cxbtnProcTrigSoSalva, &QPushButton::clicked, this, &ScriptsPage::saveOnly);
    connect(cxbtnClearScript, &QPushButton::clicked, this, &ScriptsPage::clear);
    connect(cxbtnCriaTemplate, &QPushButton::clicked, this, &ScriptsPage::createTemplate);
    connect(cxbtnCancelScript, &QPushButton::clicked, this, &ScriptsPage::cancelWork);
    connect(actInsertTemplate, &QAction::triggered, this, &ScriptsPage::insertTemplate);
    connect(advCodeListProcTrig, &QListWidget::itemDoubleClicked, this, &ScriptsPage::insertTemplate);
    connect(actDeleteEntry, &QAction::triggered, this, &ScriptsPage::deleteEntry);
    connect(actEditEntry, &QAction::triggered, this, &ScriptsPage::editEntry);
    connect(cxListBoxSCList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ShowScriptHistory(item->text()); });
    // Judged again on each change of the text. The running() test keeps the button off during a
    // run, whatever the editor holds.
    connect(advMemoProcTrig, &QsciScintilla::textChanged, this,
            [this] { cxbtnExecScript->setEnabled(!running() && canExecute()); });
    connect(advMemoProcTrig, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                if (margin == 1)
                    marginClicked(line);
            });
    connect(advMemoProcTrig, &QWidget::customContextMenuRequested, this, &ScriptsPage::editorMenu);
    connect(actRemoveAllMarks, &QAction::triggered, this, &ScriptsPage::removeAllMarkers);
    connect(actMarcas, &QAction::triggered, this, [this] { gotoMarker(actMarcas->text()); });
    connect(cxPageControlSCControl, &QTabWidget::currentChanged, this, &ScriptsPage::updateOpenButton);
    connect(cxPageControlSCSCNOTE, &QTabWidget::currentChanged, this, &ScriptsPage::updateOpenButton);
    connect(wb.SpeedButtonOpenScript, &QToolButton::clicked, this, &ScriptsPage::openScriptFile);
    connect(m_progressTimer, &QTimer::timeout, this, &ScriptsPage::showRunProgress);
    // Follows the script text as a draft until ScriptSave() reports it settled.
    wb.drafts->track(advMemoProcTrig, QStringLiteral("Scripts"));
}

ScriptsPage::~ScriptsPage()
{
    // A run still under way stops; its outcome reaches no one.
    cancelWork();
}

// Asks for the end of a run but does not end it: the page stays locked until the job's outcome
// arrives in runFinished() or runFailed(). The flag is read by the progress handler in
// runScript(), which stops before the next statement or batch, while session->cancel() addresses
// the job itself. Without a run nothing happens, so the destructor can call it too.
void ScriptsPage::cancelWork()
{
    if (!m_progress)
        return;
    m_progress->cancel = true;
    lblInfoCaption->setText(QStringLiteral("Cancelando..."));
    if (ConnectionSession *session = wb.context().session)
        session->cancel(m_job);
}

TfrmCodeBlocks *ScriptsPage::frmCodeBlocks() const { return m_codeBlocks.data(); }

// The log tab has no SqlEditor of its own, so it yields the script editor just as tab 0 does.
SqlEditor *ScriptsPage::currentEditor() const
{
    if (cxPageControlSCControl->currentIndex() == 1)
        return advMemoScriptHistory;
    return cxPageControlSCSCNOTE->currentIndex() == 1 ? advMemoScriptNote : advMemoProcTrig;
}

void ScriptsPage::pageShown()
{
    advMemoProcTrig->setAcceptDrops(true);
    // The editor is a scroll area whose viewport receives the drops, so both get the flag here and
    // lose it in pageHidden().
    advMemoProcTrig->viewport()->setAcceptDrops(true);
    advCodeListProcTrig->setDragEnabled(true);
    updateOpenButton();
}

void ScriptsPage::pageHidden()
{
    // The open-script button belongs to this page's "Script" tab only.
    wb.SpeedButtonOpenScript->hide();
    advMemoProcTrig->setAcceptDrops(false);
    advMemoProcTrig->viewport()->setAcceptDrops(false);
    advCodeListProcTrig->setDragEnabled(false);
}

void ScriptsPage::updateOpenButton()
{
    // The button sits in the workbench window, not in this page, so a tab change here must not
    // show it while another page is in front.
    if (wb.cxPageControlMaster->currentWidget() != this)
        return;
    wb.SpeedButtonOpenScript->setVisible(cxPageControlSCSCNOTE->currentIndex() == 0);
}

void ScriptsPage::initialised() { ScriptListLoad(); }

// --- Register ---------------------------------------------------------------

void ScriptsPage::ScriptSave()
{
    if (!wb.FInitiated || !wb.FSCRegister)
        return;
    const QString title = cxtextedtSCTitle->text();
    if (!ScriptRegister(*wb.FSCRegister).save(title, advMemoProcTrig->textLines(), advMemoScriptNote->textLines())) {
        ui::reportSaveFailure(this, wb.FSCRegister->FullFileName(), wb.FSCRegister->SaveError());
        return;
    }
    // Reached only after a successful save; when the file was not written, the text remains a
    // draft and the list stays as it was.
    wb.drafts->settled(advMemoProcTrig);
    // Saving again under a listed title replaces the entry in the register, so the title is not
    // added a second time.
    for (int i = 0; i < cxListBoxSCList->count(); ++i)
        if (cxListBoxSCList->item(i)->text() == title)
            return;
    cxListBoxSCList->addItem(title);
}

void ScriptsPage::ScriptListLoad()
{
    // Without the section the list is left as it stands; it is cleared only when there are titles
    // to read.
    if (!wb.FInitiated || !wb.FSCRegister || !wb.FSCRegister->GetSection(ScriptRegister::Section))
        return;
    cxListBoxSCList->clear();
    cxListBoxSCList->addItems(ScriptRegister(*wb.FSCRegister).titles());
}

void ScriptsPage::ShowScriptHistory(const QString &title)
{
    // Cleared before the register is tested, so the history of an earlier title does not stay on
    // show without one.
    advMemoScriptHistory->clear();
    if (wb.FSCRegister)
        advMemoScriptHistory->setTextLines(ScriptRegister(*wb.FSCRegister).history(title));
}

void ScriptsPage::editEntry()
{
    QListWidgetItem *item = cxListBoxSCList->currentItem();
    if (!item || !wb.FSCRegister)
        return;
    QStringList script, note;
    if (!ScriptRegister(*wb.FSCRegister).find(item->text(), &script, &note))
        return;
    cxtextedtSCTitle->setText(item->text());
    // Each editor gets its text in one call, built in one pass (trimming
    // line by line in the stored list would copy every line first): a
    // progress shown line by line was never painted and made a long script
    // take seconds.
    auto fill = [](SqlEditor *editor, const QStringList &lines) {
        // Upper bound of the joined length, one extra per line for its break, so the text grows
        // without a new allocation. The lines "a" and "  b " reserve 2 + 5 = 7 and give "a", a
        // break and "b", which is 3.
        qsizetype size = 0;
        for (const QString &line : lines)
            size += line.size() + 1;
        QString text;
        text.reserve(size);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A break goes before each line but the first, so the text does not end in an
            // additional empty line.
            if (i)
                text += u'\n';
            text += QStringView(lines.at(i)).trimmed();
        }
        editor->setText(text);
    };
    fill(advMemoScriptNote, note);
    fill(advMemoProcTrig, script);
    cxPageControlSCControl->setCurrentIndex(0);
    cxPageControlSCSCNOTE->setCurrentIndex(0);
}

void ScriptsPage::deleteEntry()
{
    QListWidgetItem *item = cxListBoxSCList->currentItem();
    if (!item || !wb.FSCRegister)
        return;
    if (!ScriptRegister(*wb.FSCRegister).remove(item->text()))
        ui::reportSaveFailure(this, wb.FSCRegister->FullFileName(), wb.FSCRegister->SaveError());
    // Also done after a failed save: the register is then as before, and the reloaded list shows
    // the entry again.
    ScriptListLoad();
}

// --- Running ----------------------------------------------------------------

bool ScriptsPage::checkTitleAndCode()
{
    // The script tab comes to the front first, so the user sees the editor the checks are about. A
    // missing title gets a message, missing code just the label text.
    cxPageControlSCSCNOTE->setCurrentIndex(0);
    if (cxtextedtSCTitle->text().isEmpty()) {
        ui::showMessage(this, QStringLiteral("É necessário um título para o script para que ele seja "
                                             "registrado.\rScript não executado."));
        return false;
    }
    if (!ScriptRegister::hasCode(advMemoProcTrig->textLines())) {
        lblExecProcTrig->setText(QStringLiteral("Sem código"));
        return false;
    }
    lblExecProcTrig->setText(kNotRun);
    return true;
}

void ScriptsPage::execute()
{
    if (running() || !checkTitleAndCode())
        return;
    ConnectionSession *session = wb.context().session;
    if (!session) {
        // Takes the path of a failed run, so the message lands in the editor and scriptFinished()
        // is emitted. endRun() copes with the unset m_progress, as showRunLog() tests it.
        runFailed(std::make_exception_ptr(Exception(QStringLiteral("Sem conexão com o banco de dados."))));
        return;
    }
    lblExecProcTrig->setText(QStringLiteral("Executando..."));
    advMemoProcTrig->clearErrors();
    // Kept for the time after the run: the log, the statement count of an early cancel and
    // wb.scriptRan() all use these lines, not the editor's.
    m_runLines = advMemoProcTrig->textLines();
    // From here running() is true, until endRun() resets the pointer.
    m_progress = std::make_shared<ScriptProgress>();
    // The text that runs is the text that gets registered.
    advMemoProcTrig->setReadOnly(true);
    advMemoScriptNote->setReadOnly(true);
    cxtextedtSCTitle->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(cxbtnExecScript), static_cast<QWidget *>(cxbtnProcTrigSoSalva),
                       static_cast<QWidget *>(cxbtnClearScript), static_cast<QWidget *>(cxListBoxSCList)})
        w->setEnabled(false);
    lblInfoCaption->setText(QStringLiteral("Executando..."));
    m_runClock.start();
    // An empty range makes the bar show a busy state; showRunProgress() sets the real one once the
    // statements are counted.
    advProgBarInfo->setRange(0, 0);
    cxbtnCancelScript->show();
    pnlInfo->show();
    m_progressTimer->start();
    // The job gets the lines by value and shares ownership of the progress, so both stay valid for
    // it even if the page is destroyed meanwhile. Widgets are touched in the two outcome callbacks
    // only.
    m_job = session->run(
        this,
        [lines = m_runLines, progress = m_progress](db::TDMPrinc &dm) {
            return runScript(*dm.UIBScript1, lines, *progress);
        },
        [this](ScriptRunResult result) { runFinished(result); },
        [this](std::exception_ptr error) { runFailed(error); });
}

void ScriptsPage::showRunProgress()
{
    if (!m_progress)
        return;
    // Once a cancel is asked for, the "Cancelando..." set by cancelWork() must stay. Otherwise
    // whole seconds are shown: 2350 ms give "2 s".
    if (!m_progress->cancel)
        lblInfoCaption->setText(QStringLiteral("Executando... %1 s").arg(m_runClock.elapsed() / 1000));
    // Stays 0 until runScript() has split the script, and for a script without statements; the bar
    // keeps its busy state then.
    const int total = m_progress->total.load();
    if (total <= 0)
        return;
    advProgBarInfo->setRange(0, total);
    // QProgressBar ignores a value outside its range, hence the limit to total.
    advProgBarInfo->setValue(qMin(total, m_progress->started.load()));
}

void ScriptsPage::showRunLog()
{
    if (m_progress)
        mmScriptLog->setPlainText(ScriptRunLog(m_runLines, m_progress->takeTimings()).join(u'\n'));
}

// Undoes the locking of execute() for both outcomes. The Execute button is left to the callers:
// off after a complete run, set by canExecute() after a cancel or an error.
void ScriptsPage::endRun()
{
    // Has to come first, because the timings live in m_progress, which is reset just below.
    showRunLog();
    m_progressTimer->stop();
    m_progress.reset();
    m_job.reset();
    advMemoProcTrig->setReadOnly(false);
    advMemoScriptNote->setReadOnly(false);
    cxtextedtSCTitle->setReadOnly(false);
    cxbtnProcTrigSoSalva->setEnabled(true);
    cxbtnClearScript->setEnabled(true);
    cxListBoxSCList->setEnabled(true);
    cxbtnCancelScript->hide();
    pnlInfo->hide();
}

void ScriptsPage::runFinished(const ScriptRunResult &result)
{
    endRun();
    wb.scriptRan(m_runLines);
    if (result.cancelled) {
        cxbtnExecScript->setEnabled(canExecute());
        lblExecProcTrig->setText(QStringLiteral("Cancelado: %1 de %2 comandos executados.")
                                     .arg(result.executed)
                                     .arg(result.total));
        emit scriptFinished();
        return;
    }
    // The inputs were read-only during the run, so the text saved here is the text that ran.
    ScriptSave();
    // A script that ran stays off until its text changes and the textChanged handler judges it
    // again.
    cxbtnExecScript->setEnabled(false);
    // ScriptSave() adds the title as typed; reloading shows it trimmed and once, as titles() gives
    // it.
    ScriptListLoad();
    // Said until the next action: the script ran.
    lblExecProcTrig->setText(QStringLiteral("executado"));
    emit scriptFinished();
}

void ScriptsPage::runFailed(std::exception_ptr error)
{
    if (db::isCancellation(error)) {
        // Cancelled before its first statement reached the server.
        ScriptRunResult none;
        none.cancelled = true;
        // No result came from the job, so the total for the label is counted by splitting the same
        // lines again. runFinished() calls endRun(), which is why this branch does not.
        none.total = int(db::StatementSplitter(m_runLines).statements().size());
        runFinished(none);
        return;
    }
    endRun();
    wb.scriptRan(m_runLines);
    cxbtnExecScript->setEnabled(canExecute());
    QString message;
    // 0 means no known line; only EScriptError brings one, and the other handlers leave it alone.
    int line = 0;
    try {
        std::rethrow_exception(error);
    } catch (const db::EScriptError &e) {
        // Handlers are tried in order, so the one that knows the line stands before the general
        // ones.
        message = e.message();
        line = e.line();
    } catch (const Exception &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    const QString text = advMemoProcTrig->text();
    // Puts the message on a line of its own: a script ending in "commit" without a break gets one
    // first.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        advMemoProcTrig->append(QStringLiteral("\n"));
    advMemoProcTrig->append(QStringLiteral("Erro: ") + message);
    if (line > 0) {
        advMemoProcTrig->markErrorLine(line - 1);
        advMemoProcTrig->setCursorPosition(line - 1, 0);
        advMemoProcTrig->ensureLineVisible(line - 1);
    }
    lblExecProcTrig->setText(QStringLiteral("Ainda não executado. Except"));
    emit scriptFinished();
}

// More than one line is enough, blank or not, and spares building the line list on each keystroke
// in a longer script. The real test for code follows in checkTitleAndCode() when the button is
// pressed.
bool ScriptsPage::canExecute() const
{
    // One line of code is a script too.
    return advMemoProcTrig->lines() > 1 || ScriptRegister::hasCode(advMemoProcTrig->textLines());
}

void ScriptsPage::saveOnly()
{
    if (running() || !checkTitleAndCode())
        return;
    ScriptSave();
}

void ScriptsPage::clear()
{
    // From the script tab script, title and note are emptied; from the note or log tab the note
    // alone.
    if (cxPageControlSCSCNOTE->currentIndex() == 0) {
        advMemoProcTrig->setTextLines(blankLines(26));
        // Has to follow the new text: 26 lines satisfy canExecute(), so the textChanged handler
        // would turn the button on again.
        cxbtnExecScript->setEnabled(false);
        cxtextedtSCTitle->clear();
    }
    advMemoScriptNote->setTextLines(blankLines(11));
}

// --- Templates and files ----------------------------------------------------

void ScriptsPage::CodeBlocksLoad(bool fileExists)
{
    advCodeListProcTrig->clear();
    if (!wb.FCodeBlocks)
        return;
    // The qualifier is needed: within the class the plain name means this method, not the free
    // function.
    for (const CodeBlock &b : workbench::CodeBlocksLoad(*wb.FCodeBlocks, fileExists))
        advCodeListProcTrig->addTemplate(b.title, b.lines);
}

void ScriptsPage::insertTemplate()
{
    if (!advCodeListProcTrig->currentItem())
        return;
    int line = 0, index = 0;
    advMemoProcTrig->getCursorPosition(&line, &index);
    advMemoProcTrig->insertAt(advCodeListProcTrig->currentText(), line, index);
    cxbtnExecScript->setEnabled(!running());
    // With the title gone, checkTitleAndCode() stops the next run or save until one is typed, so
    // the changed text does not replace the entry it came from unnoticed.
    cxtextedtSCTitle->clear();
}

void ScriptsPage::createTemplate()
{
    // The window is reused between openings; the QPointer turns null if it was destroyed, and a
    // new one is made then.
    if (!m_codeBlocks)
        m_codeBlocks = new TfrmCodeBlocks(&wb);
    m_codeBlocks->p_CodeBlocks = wb.FCodeBlocks.get();
    m_codeBlocks->Inicializar();
    m_codeBlocks->setWindowModality(Qt::ApplicationModal);
    // Connected at each opening of the same window. Without the single shot the connections would
    // add up, and the third closing would reload the templates three times.
    connect(m_codeBlocks, &QDialog::finished, this, [this] { CodeBlocksLoad(); },
            Qt::SingleShotConnection);
    m_codeBlocks->open();
}

void ScriptsPage::openScriptFile()
{
    const QString file = ui::chooseOpenFile(this, QStringLiteral("Script Sql"), wb.p_path(),
                                            QStringLiteral("SQL Script (*.sql);;Arquivo de texto (*.txt)"));
    if (file.isEmpty())
        return;
    // The file is read before the editor is touched, so an exception while reading leaves the
    // present text in place.
    try {
        advMemoProcTrig->setTextLines(readTextLines(file, nullptr, Utf8Detection::On));
    } catch (const Exception &e) {
        ui::showMessage(this, e.message(), ui::DialogKind::Error);
    }
}

// --- Markers ----------------------------------------------------------------

void ScriptsPage::marginClicked(int line)
{
    // A click toggles: a line that carries one of the six markers loses it, another line gets one.
    if (advMemoProcTrig->markersAtLine(line) & kMarkerMask) {
        for (qsizetype i = 0; i < m_markers.size(); ++i) {
            // Asked by handle, since a marker moves with its line when text is inserted or removed
            // above it.
            if (advMemoProcTrig->markerLine(m_markers[i].handle) != line)
                continue;
            // Every menu entry of that name goes, then the marker itself.
            const QString name = m_markers[i].name;
            for (Marker &m : m_markers) {
                if (m.name == name && m.action) {
                    delete m.action;
                    // The entry may remain in the list with its menu item gone; the null keeps a
                    // later removal from deleting the action twice.
                    m.action = nullptr;
                }
            }
            advMemoProcTrig->markerDeleteHandle(m_markers[i].handle);
            m_markers.removeAt(i);
            // Must leave the loop here, as the list has just been shortened under it.
            return;
        }
        return;
    }
    // The name keeps the line number of its creation, counted from 1: a marker set on line index 4
    // stays "Marca (5)" wherever it moves. Names can therefore repeat.
    const QString name = QStringLiteral("Marca (%1)").arg(line + 1);
    auto *action = new QAction(name, pmMarcas);
    connect(action, &QAction::triggered, this, [this, action] { gotoMarker(action->text()); });
    const int handle = advMemoProcTrig->markerAdd(line, kFirstMarker + wb.FIconMarker);
    pmMarcas->addAction(action);
    m_markers.append({name, handle, action});
    // Pictures are taken in turn, 0 to 5 and then 0 again, which gives the marker numbers 2 to 7.
    // The counter belongs to the workbench.
    wb.FIconMarker = (wb.FIconMarker + 1) % kMarkerCount;
}

void ScriptsPage::removeAllMarkers()
{
    for (int i = 0; i < kMarkerCount; ++i)
        advMemoProcTrig->markerDeleteAll(kFirstMarker + i);
    for (const Marker &m : std::as_const(m_markers))
        delete m.action;
    m_markers.clear();
}

void ScriptsPage::gotoMarker(const QString &name)
{
    for (const Marker &m : std::as_const(m_markers)) {
        if (m.name != name)
            continue;
        // Negative when the editor no longer has the marker; the cursor then stays where it is.
        // With repeated names the first entry decides.
        const int line = advMemoProcTrig->markerLine(m.handle);
        if (line >= 0) {
            advMemoProcTrig->setCursorPosition(line, 0);
            advMemoProcTrig->ensureLineVisible(line);
        }
        return;
    }
}

void ScriptsPage::editorMenu(const QPoint &pos)
{
    // The margins lie left of the text: the marker menu there, the editing menu elsewhere.
    int margins = 0;
    // Adds up the margin widths: 40, 16 and 0 make 56, so a click at x = 55 opens the marker menu
    // and one at 56 the editing menu.
    for (int m = 0; m < advMemoProcTrig->margins(); ++m)
        margins += advMemoProcTrig->marginWidth(m);
    if (pos.x() < margins) {
        pmMarcas->popup(advMemoProcTrig->mapToGlobal(pos));
        return;
    }
    QMenu *menu = advMemoProcTrig->createStandardContextMenu();
    if (!menu)
        return;
    // popup() returns at once, so the menu cannot be deleted here and does it itself on closing.
    // pmMarcas is kept and shown again.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(advMemoProcTrig->mapToGlobal(pos));
}

} // namespace quillet::workbench
