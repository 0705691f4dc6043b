// Page 1 "Generators".

#include "exceptions.h"
#include "generatorspage.h"

#include "dialogs.h"
#include "drafts.h"
#include "errorreport.h"
#include "generatorrecord.h"
#include "generatorscript.h"
#include "meta.h"
#include "myexception.h"
#include "connectionsession.h"
#include "pagewidgets.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "taggedlexer.h"
#include "templatelist.h"
#include "treepage.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet::workbench {

namespace {
// The label's text from construction until an outcome of Execute replaces it.
const QString NotRunYet = QStringLiteral("Ainda não executado");
} // namespace

GeneratorsPage::GeneratorsPage(TfrmScriptSQL &owner, QWidget *parent) : WorkbenchPage(owner, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    cxPageControlGenControl = new QTabWidget(this);
    cxPageControlGenControl->setObjectName(QStringLiteral("cxPageControlGenControl"));
    layout->addWidget(cxPageControlGenControl);

    // Inner page 0 "Scripts".
    auto *scripts = new QWidget;
    auto *scriptsLayout = new QVBoxLayout(scripts);
    scriptsLayout->setContentsMargins(2, 2, 2, 2);
    pnlGenInfo = new QFrame(scripts);
    pnlGenInfo->setObjectName(QStringLiteral("pnlGenInfo"));
    pnlGenInfo->setFrameShape(QFrame::StyledPanel);
    auto *info = new QVBoxLayout(pnlGenInfo);
    info->setContentsMargins(4, 2, 4, 2);
    // Both labels are fields of the workbench, not of this page. Reparenting places them in the
    // panel and lets Qt delete them with it, while runFinished still writes through
    // wb.lblInfoCampo.
    wb.lblInfo->setParent(pnlGenInfo);
    wb.lblInfoCampo->setParent(pnlGenInfo);
    info->addWidget(wb.lblInfo);
    info->addWidget(wb.lblInfoCampo);
    scriptsLayout->addWidget(pnlGenInfo);

    auto *split = new QSplitter(Qt::Horizontal, scripts);
    advMemoGen = newSqlEditor(split, "advMemoGen");
    advCodeListGen = new TemplateList(split);
    advCodeListGen->setObjectName(QStringLiteral("advCodeListGen"));
    for (const GeneratorTemplate &t : GeneratorTemplates())
        advCodeListGen->addTemplate(t.name, t.lines);
    // Under this policy Qt builds the context menu from the actions attached to the widget, so no
    // menu handler is needed.
    advCodeListGen->setContextMenuPolicy(Qt::ActionsContextMenu);
    actInsertGenTemplate = newAction(advCodeListGen, "actInsertGenTemplate", QStringLiteral("Inserir seleção"));
    split->addWidget(advMemoGen);
    split->addWidget(advCodeListGen);
    // Index 0 is the editor, because the two addWidget calls fix the order. It takes the extra
    // width when the window grows.
    split->setStretchFactor(0, 1);
    scriptsLayout->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    lblExecGen = new QLabel(NotRunYet, scripts);
    lblExecGen->setObjectName(QStringLiteral("lblExecGen"));
    bottom->addWidget(lblExecGen, 1);
    cxbtnGen = newButton(scripts, "cxbtnGen", QStringLiteral("Orvan default generator"));
    cxbtnExecGen = newButton(scripts, "cxbtnExecGen", QStringLiteral("Execute"));
    cxbtnClear = newButton(scripts, "cxbtnClear", QStringLiteral("Limpar"));
    cxbtnGenDrop = newButton(scripts, "cxbtnGenDrop", QStringLiteral("Drop"));
    cxbtnCancelGen = newCancelButton(scripts, "cxbtnCancelGen");
    // The cast gives every element the same pointer type. The braced list cannot be deduced from a
    // mix of QPushButton and CancelButton pointers.
    for (QPushButton *b : {cxbtnGen, cxbtnExecGen, cxbtnClear, cxbtnGenDrop, static_cast<QPushButton *>(cxbtnCancelGen)})
        bottom->addWidget(b);
    scriptsLayout->addLayout(bottom);
    cxPageControlGenControl->addTab(scripts, QStringLiteral("Scripts"));

    // Inner page 1 "Histórico".
    auto *history = new QSplitter(Qt::Horizontal);
    QListWidget *list = wb.cxListBoxGenList;
    // The history list also belongs to the workbench and is only housed here, which is why the
    // methods below reach it through wb.
    list->setParent(history);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDeleteGenEntry = newAction(list, "actDeleteGenEntry", QStringLiteral("Excluir seleção"));
    actEditGenEntry = newAction(list, "actEditGenEntry", QStringLiteral("Editar seleção"));
    advMemoGenHistory = new SqlEditor(history);
    advMemoGenHistory->setObjectName(QStringLiteral("advMemoGenHistory"));
    advMemoGenHistory->setLexer(new TaggedSettingsLexer(advMemoGenHistory));
    history->addWidget(list);
    history->addWidget(advMemoGenHistory);
    history->setStretchFactor(1, 1);
    cxPageControlGenControl->addTab(history, QStringLiteral("Histórico"));

    // The instructions go in before textChanged is connected further down, so loading them does
    // not enable Execute by way of that handler.
    advMemoGen->setTextLines(GeneratorInstructions());
    cxbtnExecGen->setEnabled(false);
    wb.drafts->track(advMemoGen, QStringLiteral("Generators"));

    m_statusTimer = new QTimer(this);
    // One second after a successful run this timer replaces "Executado." in the label. runFailed
    // does not start it, so the failure text stays until something else writes the label.
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this,
            [this] { lblExecGen->setText(QStringLiteral("Ainda não executado.")); });

    connect(advMemoGen, &QsciScintilla::textChanged, this, [this] {
        // Without this test, a text change during a run could switch Execute back on. Outside a
        // run the limit is more than one line: a text of one line keeps the button off, a text of
        // two lines turns it on.
        if (!m_running)
            cxbtnExecGen->setEnabled(advMemoGen->lines() > 1);
    });
    connect(cxbtnGen, &QPushButton::clicked, this, [this] { fillForTreeField(false); });
    connect(cxbtnGenDrop, &QPushButton::clicked, this, [this] { fillForTreeField(true); });
    connect(cxbtnExecGen, &QPushButton::clicked, this, &GeneratorsPage::execute);
    connect(cxbtnCancelGen, &QPushButton::clicked, this, &GeneratorsPage::cancelWork);
    connect(cxbtnClear, &QPushButton::clicked, this, &GeneratorsPage::clear);
    connect(advCodeListGen, &QListWidget::itemDoubleClicked, this, &GeneratorsPage::insertTemplate);
    connect(actInsertGenTemplate, &QAction::triggered, this, &GeneratorsPage::insertTemplate);
    connect(list, &QListWidget::itemClicked, this, &GeneratorsPage::showEntry);
    connect(actEditGenEntry, &QAction::triggered, this, &GeneratorsPage::editEntry);
    connect(actDeleteGenEntry, &QAction::triggered, this, &GeneratorsPage::deleteEntry);
}

// Inner page 1 is the history. For any other index, including -1 when there is no tab, the script
// editor is the answer.
SqlEditor *GeneratorsPage::currentEditor() const
{
    return cxPageControlGenControl->currentIndex() == 1 ? advMemoGenHistory : advMemoGen;
}

// Templates can be dragged into the editor while the page is shown; pageHidden switches off both
// ends again.
void GeneratorsPage::pageShown()
{
    advCodeListGen->setDragEnabled(true);
    advMemoGen->setAcceptDrops(true);
}

void GeneratorsPage::pageHidden()
{
    advCodeListGen->setDragEnabled(false);
    advMemoGen->setAcceptDrops(false);
}

// Copies the workbench fields into a plain value, so that the planning step needs no widgets.
// setState is its mirror: a field added to GeneratorState has to be added to both, or it is lost
// between planning and the workbench.
GeneratorState GeneratorsPage::state() const
{
    GeneratorState s;
    s.FTable = wb.FTable;
    s.FCampo = wb.FCampo;
    s.FGenerator = wb.FGenerator;
    s.FProcedure = wb.FProcedure;
    s.FDrop = wb.FDrop;
    s.FGenManual = wb.FGenManual;
    return s;
}

void GeneratorsPage::setState(const GeneratorState &s)
{
    wb.FTable = s.FTable;
    wb.FCampo = s.FCampo;
    wb.FGenerator = s.FGenerator;
    wb.FProcedure = s.FProcedure;
    wb.FDrop = s.FDrop;
    wb.FGenManual = s.FGenManual;
}

void GeneratorsPage::fillForTreeField(bool drop)
{
    // Every press decides the drop mark: a creating script written after an
    // abandoned "Drop" must not be registered as dropped.
    wb.FDrop = drop;
    QTreeWidgetItem *current = wb.TreeView->currentItem();
    QTreeWidgetItem *parent = current ? current->parent() : nullptr;
    // The table is taken from the row displayed directly above the field's parent node. With the
    // rows table, group, field, the parent is the group and the row above it is the table. A
    // change in the tree's layout would break this lookup.
    QTreeWidgetItem *before = parent ? wb.TreeView->itemAbove(parent) : nullptr;
    // The names are stored before they are checked, so a rejected press still replaces the earlier
    // choice. With nothing selected both become "None".
    wb.FCampo = current ? current->text(0) : QStringLiteral("None");
    wb.FTable = before ? before->text(0) : QStringLiteral("None");
    // Absent metadata is handled like an unknown table: both end in the message below.
    db::TMetaTable *table = wb.FMetaData ? wb.FMetaData->FindTableName(wb.FTable) : nullptr;
    if (!table) {
        ui::showMessage(this, QStringLiteral("Tabela: ") + wb.FTable + QStringLiteral(" não encontrada."));
        return;
    }
    db::TMetaTableField *field = nullptr;
    try {
        // An unknown field name arrives as an exception, not as a null result, so the field is
        // used below without a null test.
        field = table->FindFieldName(wb.FCampo);
    } catch (const Exception &) {
        // The selected node is no field of the table: the reader's own error.
        Reporter().AppException(this, std::current_exception());
        return;
    }
    if (!field->IsInteger()) {
        ui::showMessage(this, QStringLiteral("O campo: ") + wb.FCampo + QStringLiteral(" não é um inteiro."));
        return;
    }
    advMemoGen->setTextLines(drop ? DropGeneratorScript(wb.FCampo) : DefaultGeneratorScript(wb.FCampo));
}

void GeneratorsPage::execute()
{
    if (m_running)
        return;
    // Planning works on a copy and may change the names and flags in it. The copy is written back
    // for every outcome, so even a refused run can alter the workbench fields.
    GeneratorState s = state();
    const GeneratorRunPlan plan = PlanGeneratorRun(s, advMemoGen->textLines());
    setState(s);
    switch (plan.outcome) {
    // The only outcome that ends without generatorFinished; the other refusals emit it, as do both
    // ends of a run.
    case GeneratorRunPlan::Nothing:
        return;
    case GeneratorRunPlan::Inconsistent:
    case GeneratorRunPlan::Missing:
        ui::showMessage(this, GeneratorRunMessage(plan.outcome));
        emit generatorFinished();
        return;
    case GeneratorRunPlan::NoCode:
        lblExecGen->setText(GeneratorRunMessage(plan.outcome));
        emit generatorFinished();
        return;
    case GeneratorRunPlan::Run:
        break;
    }
    // A run started within a second of the last success would otherwise have its label overwritten
    // by the pending reset.
    m_statusTimer->stop();
    m_running = true;
    // Keeps the whole text, registration block included, while the job receives plan.script.
    // runFinished cuts the block off for the register, and scriptRan gets the full text.
    m_runLines = advMemoGen->textLines();
    m_runState = s;
    advMemoGen->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(cxbtnExecGen), static_cast<QWidget *>(cxbtnGen),
                       static_cast<QWidget *>(cxbtnGenDrop), static_cast<QWidget *>(cxbtnClear)})
        w->setEnabled(false);
    cxbtnCancelGen->begin();
    // The handle is kept for cancelWork. The controls locked above are released by runFinished or
    // runFailed, whichever the job calls.
    m_job = runScriptJob(
        this, wb.context().session, plan.script, [this] { runFinished(); },
        [this](std::exception_ptr error) { runFailed(error); });
}

// Only passes the request to the session. The running flag and the buttons stay as they are until
// the job reports back through its callbacks.
void GeneratorsPage::cancelWork()
{
    if (ConnectionSession *session = wb.context().session; session && m_running)
        session->cancel(m_job);
}

void GeneratorsPage::runFinished()
{
    m_running = false;
    m_job.reset();
    cxbtnCancelGen->end();
    advMemoGen->setReadOnly(false);
    for (QPushButton *b : {cxbtnGen, cxbtnGenDrop, cxbtnClear})
        b->setEnabled(true);
    // The names as they were when the run started: the tree may have
    // changed the selection meanwhile.
    const GeneratorState &s = m_runState;
    GeneratorRegister reg(wb.FGenRegister.get());
    const auto saveFailed = [this] {
        ui::reportSaveFailure(this, wb.FGenRegister->FullFileName(), wb.FGenRegister->SaveError());
    };
    if (wb.FGenRegister && !s.FCampo.isEmpty()) {
        // Only the lines above the registration block are stored: if the block starts on the
        // eighth line, the first seven are written.
        if (reg.GenRegisterWrite(s, LinesBeforeRegistration(m_runLines))) {
            const QString entry = GeneratorRegister::EntryText(s.FTable, s.FCampo);
            // MatchFixedString ignores case, so running the same field again, even in another
            // letter case, adds no second row.
            if (wb.cxListBoxGenList->findItems(entry, Qt::MatchFixedString).isEmpty())
                wb.cxListBoxGenList->addItem(entry);
            wb.lblInfoCampo->setText(QStringLiteral("O campo: ") + s.FCampo.trimmed() +
                                     QStringLiteral(" foi gerado"));
            // A drop is written like any other script and then marked. deleteEntry depends on that
            // mark, since it refuses entries that were not dropped.
            if (s.FDrop) {
                if (reg.GenMarkDropped(s.FTable, s.FCampo))
                    wb.lblInfoCampo->setText(QStringLiteral("O generator do campo: ") + s.FCampo.trimmed() +
                                             QStringLiteral(" foi dropado"));
                else
                    saveFailed(); // the section was just written: only the save can fail
            }
        } else {
            saveFailed();
        }
    }
    // Both flags are reset even when the register could not be saved, because the script itself
    // has run. runFailed leaves them alone.
    wb.FGenManual = false;
    wb.FDrop = false;
    wb.drafts->settled(advMemoGen);
    // Execute stays off until the text changes again, so a second click does not repeat a script
    // that has just succeeded.
    cxbtnExecGen->setEnabled(false);
    lblExecGen->setText(QStringLiteral("Executado."));
    m_statusTimer->start();
    wb.scriptRan(m_runLines);
    emit generatorFinished();
}

void GeneratorsPage::runFailed(std::exception_ptr error)
{
    m_running = false;
    m_job.reset();
    cxbtnCancelGen->end();
    advMemoGen->setReadOnly(false);
    for (QPushButton *b : {cxbtnGen, cxbtnGenDrop, cxbtnClear})
        b->setEnabled(true);
    // Unlike after a success, the script may be tried again at once, provided it has more than one
    // line.
    cxbtnExecGen->setEnabled(advMemoGen->lines() > 1);
    appendLine(advMemoGen, QStringLiteral("Erro: ") + errorMessage(error));
    lblExecGen->setText(QStringLiteral("Ainda não executado. Except"));
    wb.scriptRan(m_runLines);
    emit generatorFinished();
}

void GeneratorsPage::clear()
{
    wb.FDrop = false;
    advMemoGen->setTextLines(ClearedGeneratorText());
    // This has to follow setTextLines: the cleared text has 51 lines, more than one, so the
    // textChanged handler would leave the button enabled.
    cxbtnExecGen->setEnabled(false);
}

void GeneratorsPage::insertTemplate()
{
    const QString text = advCodeListGen->currentText();
    if (text.isEmpty())
        return;
    // Inserting a template ends a pending "Drop", so that the edited script is not registered as
    // dropped.
    wb.FDrop = false;
    int line = 0, index = 0;
    advMemoGen->getCursorPosition(&line, &index);
    advMemoGen->insertAt(text, line, index);
}

QString GeneratorsPage::selectedEntry() const
{
    const QListWidgetItem *item = wb.cxListBoxGenList->currentItem();
    // An item can stay current after it has been deselected, so both conditions are tested. An
    // empty result means no choice, and the callers then do nothing.
    return item && item->isSelected() ? item->text() : QString();
}

void GeneratorsPage::showEntry()
{
    const QString entry = selectedEntry();
    if (entry.isEmpty() || !wb.FGenRegister)
        return;
    advMemoGenHistory->setTextLines(GeneratorRegister(wb.FGenRegister.get()).ShowGenInfo(entry));
}

void GeneratorsPage::editEntry()
{
    const QString entry = selectedEntry();
    if (entry.isEmpty() || !wb.FGenRegister)
        return;
    // Table and field now come from the history entry instead of the tree.
    wb.FTable = GeneratorRegister::EntryTable(entry);
    wb.FCampo = GeneratorRegister::EntryField(entry);
    QStringList code = GeneratorRegister(wb.FGenRegister.get()).Code(entry);
    for (QString &line : code)
        line = line.trimmed();
    advMemoGen->setTextLines(code);
    cxPageControlGenControl->setCurrentIndex(0);
}

void GeneratorsPage::deleteEntry()
{
    const QString entry = selectedEntry();
    if (entry.isEmpty() || !wb.FGenRegister)
        return;
    switch (GeneratorRegister(wb.FGenRegister.get()).DeleteEntry(entry)) {
    case GeneratorRegister::DeleteResult::NotDropped:
        ui::showMessage(this, QStringLiteral("Para apagar um registro você deve dropar o campo antes."));
        return;
    case GeneratorRegister::DeleteResult::NotSaved:
        ui::reportSaveFailure(this, wb.FGenRegister->FullFileName(), wb.FGenRegister->SaveError());
        // The list is reloaded after a failed save too, so that it shows what the register now
        // holds. Only a refused deletion leaves it untouched.
        break;
    case GeneratorRegister::DeleteResult::Deleted:
        break;
    }
    reloadHistory();
}

// Needs an existing register, which deleteEntry has checked. Clearing the list also drops the
// selection, so a new entry must be chosen before the next action.
void GeneratorsPage::reloadHistory()
{
    wb.cxListBoxGenList->clear();
    wb.cxListBoxGenList->addItems(GeneratorRegister(wb.FGenRegister.get()).GenListLoad());
}

// Returns the base type, so a caller can create the page without knowing its class. By Qt's rules
// the parent deletes it.
WorkbenchPage *createGeneratorsPage(TfrmScriptSQL &wb, QWidget *parent)
{
    return new GeneratorsPage(wb, parent);
}

} // namespace quillet::workbench
