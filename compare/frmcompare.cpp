/*
 * The comparison window: it picks a target profile, lists what differs from the source, shows both
 * definitions side by side, writes a change script and runs it on the target. compareNow() hands
 * the work to the CompareSession, and showResult() fills the tree with rows that hold an index
 * into the diff kept in m_result; showSelected() and generateScript() look objects up by that
 * index, so tree and result must change together. A run shares a ScriptProgress with the worker,
 * which a timer polls, and a successful run starts a new comparison.
 */
#include "frmcompare.h"

#include "dialogs.h"
#include "errorreport.h"
#include "exceptions.h"
#include "filesave.h"
#include "profiles.h"
#include "scriptrunner.h"
#include "sqleditor.h"
#include "sqllexer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillet::compare {

using db::compare::DiffState;
using db::compare::ObjectDiff;
using db::compare::ObjectKind;

namespace {

QString kindLabel(ObjectKind kind)
{
    // Indexed by the value of ObjectKind, so the order must follow the enum. A kind added there
    // without a label here would show an empty name.
    static const char *labels[db::compare::ObjectKindCount] = {
        "Collations", "Roles",      "Funções externas", "Domínios", "Generators", "Exceções",
        "Tabelas",    "Colunas",    "Restrições",       "Índices",  "Views",      "Procedures",
        "Funções",    "Pacotes",    "Triggers",         "Permissões", "Descrições"};
    return QString::fromUtf8(labels[int(kind)]);
}

// What differs, in the window's words.
QString changeLabel(const QString &change)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("type"), QStringLiteral("tipo")},
        {QStringLiteral("default"), QStringLiteral("padrão")},
        {QStringLiteral("computed"), QStringLiteral("cálculo")},
        {QStringLiteral("identity"), QStringLiteral("identidade")},
        {QStringLiteral("column order"), QStringLiteral("ordem das colunas")},
        {QStringLiteral("columns"), QStringLiteral("colunas")},
        {QStringLiteral("source"), QStringLiteral("código")},
        {QStringLiteral("body"), QStringLiteral("corpo")},
        {QStringLiteral("parameters"), QStringLiteral("parâmetros")},
        {QStringLiteral("inactive"), QStringLiteral("inativo")},
        {QStringLiteral("text"), QStringLiteral("texto")},
        {QStringLiteral("message"), QStringLiteral("mensagem")},
        {QStringLiteral("initial value"), QStringLiteral("valor inicial")},
        {QStringLiteral("increment"), QStringLiteral("incremento")},
        {QStringLiteral("unique"), QStringLiteral("único")},
        {QStringLiteral("descending"), QStringLiteral("descendente")},
        {QStringLiteral("expression"), QStringLiteral("expressão")},
        {QStringLiteral("references"), QStringLiteral("referência")},
        {QStringLiteral("index"), QStringLiteral("índice")},
        {QStringLiteral("kind"), QStringLiteral("espécie")},
        {QStringLiteral("external file"), QStringLiteral("arquivo externo")},
        {QStringLiteral("result"), QStringLiteral("retorno")},
        {QStringLiteral("header"), QStringLiteral("cabeçalho")},
        {QStringLiteral("module"), QStringLiteral("módulo")},
        {QStringLiteral("entry point"), QStringLiteral("ponto de entrada")},
        {QStringLiteral("arguments"), QStringLiteral("argumentos")},
        {QStringLiteral("attributes"), QStringLiteral("atributos")},
    };
    // A word without a translation is shown as it came.
    return words.value(change, change);
}

QString stateLabel(const ObjectDiff &d)
{
    switch (d.state) {
    case DiffState::OnlyInSource: return QStringLiteral("só na origem");
    case DiffState::OnlyInTarget: return QStringLiteral("só no destino");
    case DiffState::Changed: {
        QStringList changes;
        // The changes are translated one by one: "type" and "default" give "alterado: tipo,
        // padrão".
        for (const QString &c : d.changes)
            changes.append(changeLabel(c));
        return QStringLiteral("alterado: ") + changes.join(QStringLiteral(", "));
    }
    }
    return {};
}

// Lines of one text that the other lacks (as many times as it lacks them).
QList<int> linesNotIn(const QStringList &lines, const QStringList &other)
{
    // Counts how often each line occurs in the other text, trimmed, so that a different
    // indentation alone marks nothing.
    QHash<QString, int> available;
    for (const QString &l : other)
        ++available[l.trimmed()];
    QList<int> marked;
    for (int i = 0; i < lines.size(); ++i) {
        // Each match uses up one occurrence. For lines A, A, B against A, B, the first A takes the
        // only one, the second finds 0 and is marked, and B matches, so the result is index 1. A
        // line the other text lacks starts at 0.
        int &n = available[lines[i].trimmed()];
        if (n > 0)
            --n;
        else
            marked.append(i);
    }
    return marked;
}

void showMarked(QPlainTextEdit *memo, const QString &text, const QList<int> &marked, const QColor &colour)
{
    // The text goes in first because the cursors below are made on its blocks. Block numbers count
    // from 0, as the marked indexes do.
    memo->setPlainText(text);
    QList<QTextEdit::ExtraSelection> selections;
    for (int line : marked) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(memo->document()->findBlockByNumber(line));
        s.format.setBackground(colour);
        s.format.setForeground(QColor(Qt::black)); // readable on a dark style too
        // The cursor selects no characters, so without this property no background would show;
        // with it the whole line is coloured.
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(s);
    }
    memo->setExtraSelections(selections);
}

// Holds an object row's index into the diff's objects. Group rows have no such data, which is how
// showSelected() tells them apart.
constexpr int kIndexRole = Qt::UserRole + 1;

// The target last compared with, per connected profile (the header), in the
// project folder's "Comparar.iniEx".
const QString kMemorySection = QStringLiteral("Comparar");
const QString kMemoryKey = QStringLiteral("Destino");

} // namespace

TfrmCompare::TfrmCompare(std::unique_ptr<CompareSession> session, const QString &sourceName,
                         const QString &projectFolder, QWidget *parent)
    : TformBasic(parent, QStringLiteral("Orvan - Comparar bancos")), m_session(std::move(session)),
      m_projectFolder(projectFolder), m_progressTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmCompare"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);
    // Sets the object name and hands the widget back as a QWidget, hence the casts at each use.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    auto *top = new QHBoxLayout;
    lblSource = static_cast<QLabel *>(named(new QLabel(QStringLiteral("Origem: ") + sourceName), "lblSource"));
    top->addWidget(lblSource, 1);
    top->addWidget(new QLabel(QStringLiteral("Destino:")));
    cbxTarget = static_cast<QComboBox *>(named(new QComboBox, "cbxTarget"));
    cbxTarget->setMinimumContentsLength(20);
    // Without a project folder the list stays empty, and updateButtons() then keeps btnCompare
    // disabled.
    if (!projectFolder.isEmpty()) {
        const std::unique_ptr<TIniManager> list = profiles::openFolderList(projectFolder);
        const QStringList names = profiles::readFolderNames(*list);
        cbxTarget->addItems(names);
        // Fills m_connectedName, which memoryHeader() needs for the lookup below, so this read
        // must come first.
        profiles::readLastConnection(*list, m_connectedName);
        // The target compared with last from this connection; else the first
        // profile that is not the connected database itself.
        int at = profiles::indexOfName(names, targetMemory()->ReadKey(kMemorySection, kMemoryKey, memoryHeader(),
                                                                      QString(), ktString)->AsString());
        // Runs only when no remembered target was found (at is -1). With profiles A, B, C and A
        // connected, index 0 is passed over, index 1 is taken, and the loop ends.
        for (int i = 0; at < 0 && i < names.size(); ++i)
            if (profiles::indexOfName({m_connectedName}, names[i]) < 0)
                at = i;
        // If the connected profile is the only one listed, at is still -1 and the first entry is
        // chosen after all.
        cbxTarget->setCurrentIndex(qMax(at, 0));
    }
    top->addWidget(cbxTarget);
    btnCompare = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Comparar")), "btnCompare"));
    top->addWidget(btnCompare);
    layout->addLayout(top);
    lblStatus = static_cast<QLabel *>(
        named(new QLabel(QStringLiteral("Escolha o perfil do banco de destino e clique em \"Comparar\".")),
              "lblStatus"));
    layout->addWidget(lblStatus);

    auto *vertical = new QSplitter(Qt::Vertical);
    auto *horizontal = new QSplitter(Qt::Horizontal);
    treeDiff = static_cast<QTreeWidget *>(named(new QTreeWidget, "treeDiff"));
    treeDiff->setHeaderLabels({QStringLiteral("Objeto"), QStringLiteral("Diferença")});
    treeDiff->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontal->addWidget(treeDiff);
    // Both panes are built by the same steps; the pointers to the members let the loop store each
    // new memo in its field.
    for (auto [memo, title, name] : {std::tuple{&memoSource, "DDL na origem", "memoSource"},
                                     std::tuple{&memoTarget, "DDL no destino", "memoTarget"}}) {
        auto *box = new QWidget;
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QString::fromUtf8(title)));
        *memo = static_cast<QPlainTextEdit *>(named(new QPlainTextEdit, name));
        (*memo)->setReadOnly(true);
        // Long lines wrap: the panes are narrow, and a line is read whole.
        (*memo)->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        l->addWidget(*memo);
        horizontal->addWidget(box);
    }
    horizontal->setSizes({400, 290, 290});
    vertical->addWidget(horizontal);

    auto *scriptBox = new QWidget;
    auto *scriptLayout = new QVBoxLayout(scriptBox);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    auto *actions = new QHBoxLayout;
    chkDrops = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("Excluir o que só existe no destino")), "chkDrops"));
    chkDrops->setToolTip(QStringLiteral("Desmarcado, as exclusões ficam no script como comentários."));
    chkSequenceValues = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("Igualar os valores dos generators")), "chkSequenceValues"));
    chkSequenceValues->setToolTip(
        QStringLiteral("Marcado, os generators do destino recebem os valores atuais da origem; "
                       "desmarcado, nenhum valor é tocado."));
    btnGenerate = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Gerar script")), "btnGenerate"));
    btnSave = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Salvar script…")), "btnSave"));
    btnRun = static_cast<QPushButton *>(
        named(new QPushButton(QStringLiteral("Executar no destino")), "btnRun"));
    actions->addWidget(chkDrops);
    actions->addWidget(chkSequenceValues);
    actions->addStretch(1);
    for (QPushButton *b : {btnGenerate, btnSave, btnRun})
        actions->addWidget(b);
    scriptLayout->addLayout(actions);
    edtScript = static_cast<SqlEditor *>(named(new SqlEditor, "edtScript"));
    edtScript->setLexer(new SqlLexer(edtScript));
    scriptLayout->addWidget(edtScript, 1);
    auto *runRow = new QHBoxLayout;
    lblRun = static_cast<QLabel *>(named(new QLabel, "lblRun"));
    progressRun = static_cast<QProgressBar *>(named(new QProgressBar, "progressRun"));
    btnCancel = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Cancelar")), "btnCancel"));
    progressRun->hide();
    btnCancel->hide();
    runRow->addWidget(lblRun, 1);
    runRow->addWidget(progressRun, 1);
    runRow->addWidget(btnCancel);
    scriptLayout->addLayout(runRow);
    vertical->addWidget(scriptBox);
    layout->addWidget(vertical, 1);

    QPushButton *ok = addOkPanel(layout);
    connect(ok, &QPushButton::clicked, this, &TfrmCompare::accept);
    connect(btnCompare, &QPushButton::clicked, this, &TfrmCompare::compareNow);
    connect(btnGenerate, &QPushButton::clicked, this, &TfrmCompare::generateScript);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCompare::saveScript);
    connect(btnRun, &QPushButton::clicked, this, &TfrmCompare::runOnTarget);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCompare::cancelRun);
    connect(treeDiff, &QTreeWidget::currentItemChanged, this, &TfrmCompare::showSelected);
    // Typing or pasting a script enables saving as well, not just generating one.
    connect(edtScript, &QsciScintilla::textChanged, this, &TfrmCompare::updateButtons);
    // The worker never touches the widgets: it updates the shared progress, and this timer reads
    // it ten times a second while a script runs.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (!m_progress)
            return;
        // Once a cancel was asked for, "Cancelando..." must stay and not be overwritten by the
        // elapsed time.
        if (!m_progress->cancel)
            lblRun->setText(QStringLiteral("Executando... %1 s").arg(m_runClock.elapsed() / 1000));
        // The total is 0 until the worker has set it; until then the bar keeps the 0 to 0 range
        // from runOnTarget(), which Qt draws as a busy indicator.
        if (const int total = m_progress->total.load(); total > 0) {
            progressRun->setRange(0, total);
            progressRun->setValue(qMin(total, m_progress->started.load()));
        }
    });
    updateButtons();
    setP_Width(980);
    setP_Height(720);
    setP_Position(Qt::WindowModal);
}

TfrmCompare::~TfrmCompare()
{
    // What still runs stops with the session; its outcome reaches no one.
    if (m_progress)
        m_progress->cancel = true;
}

// Null until a comparison has succeeded. The pointer refers into m_result, so it ends with the
// next result and must not be kept.
const db::compare::SchemaDiff *TfrmCompare::diff() const
{
    return m_result ? &m_result->comparison->diff() : nullptr;
}

// Index 0 holds the source's marked lines and index 1 the target's, as showSelected() fills them.
QList<int> TfrmCompare::markedLines(bool source) const { return m_marked[source ? 0 : 1]; }

void TfrmCompare::updateButtons()
{
    // Comparing and running exclude each other, so either one locks the actions that would start
    // the other or change its input.
    const bool busy = m_comparing || running();
    btnCompare->setEnabled(!busy && cbxTarget->count() > 0);
    cbxTarget->setEnabled(!busy);
    btnGenerate->setEnabled(!busy && m_result);
    const bool script = !edtScript->text().trimmed().isEmpty();
    btnSave->setEnabled(!busy && script);
    // Running also needs a finished comparison, while saving needs just some text in the editor.
    btnRun->setEnabled(!busy && script && m_result);
    // The editor is locked during a run alone, so the line numbers of a reported error still fit
    // the text; a comparison leaves it editable.
    edtScript->setReadOnly(running());
}

void TfrmCompare::compareNow()
{
    // The buttons already prevent this, but runDone() calls the method directly, so the conditions
    // are checked here too.
    if (m_comparing || running() || cbxTarget->currentText().isEmpty())
        return;
    m_targetName = cbxTarget->currentText();
    profiles::ConnectionInputs target;
    try {
        target = readProfileInputs(m_projectFolder, m_targetName);
    } catch (const Exception &e) {
        lblStatus->setText(QStringLiteral("Não foi possível ler o perfil %1: %2").arg(m_targetName, e.message()));
        // compared() goes out on every ending of a started attempt, failures included, so that a
        // listener is not left waiting.
        emit compared();
        return;
    }
    rememberTarget();
    // The lambda carries its own copy of the fields because it runs later, on the worker. It is
    // posted before compare(), so the comparison sees the new target.
    m_session->setTarget([target](db::DatabaseConnection &c) { configureFromInputs(target, c); });
    m_comparing = true;
    updateButtons();
    lblStatus->setText(QStringLiteral("Lendo os metadados dos dois bancos..."));
    // Both handlers are called back on the window's thread, so they may change widgets directly.
    m_job = m_session->compare(
        this, [this](std::shared_ptr<CompareResult> result) { showResult(std::move(result)); },
        [this](std::exception_ptr error) { compareFailed(error); });
}

std::unique_ptr<TIniManager> TfrmCompare::targetMemory() const
{
    return std::make_unique<TIniManager>(profiles::withSeparator(m_projectFolder), QStringLiteral("Comparar"),
                                         QStringLiteral(".iniEx"));
}

QString TfrmCompare::memoryHeader() const
{
    // The header under which the target is stored. Reading and writing both go through this
    // method, so "None" serves as the entry for an unknown connected profile in both directions.
    return m_connectedName.isEmpty() ? QStringLiteral("None") : m_connectedName;
}

void TfrmCompare::rememberTarget()
{
    if (m_projectFolder.isEmpty())
        return;
    const std::unique_ptr<TIniManager> memory = targetMemory();
    // An unchanged target is not written again, so repeated comparisons leave the file alone.
    if (memory->ReadKey(kMemorySection, kMemoryKey, memoryHeader(), QString(), ktString)->AsString() == m_targetName)
        return;
    memory->WriteKey(kMemorySection, kMemoryKey, m_targetName, ktString, memoryHeader());
    // A failed save is reported but does not stop the comparison: what is lost is the preselection
    // of this target next time.
    if (!memory->Save(QStringLiteral("Comparações do projeto"), toNone, toNone))
        ui::reportSaveFailure(this, memory->FullFileName(), memory->SaveError());
}

void TfrmCompare::compareFailed(std::exception_ptr error)
{
    // Cleared before updateButtons(), which would otherwise still see a comparison under way and
    // keep the buttons disabled.
    m_comparing = false;
    m_job.reset();
    lblStatus->setText(QStringLiteral("A comparação falhou (") + errorMessage(error) + u')');
    updateButtons();
    emit compared();
}

void TfrmCompare::showResult(std::shared_ptr<CompareResult> result)
{
    m_comparing = false;
    m_job.reset();
    m_result = std::move(result);
    treeDiff->clear();
    memoSource->clear();
    memoTarget->clear();
    const db::compare::SchemaDiff &diff = m_result->comparison->diff();
    QTreeWidgetItem *group = nullptr;
    ObjectKind groupKind{};
    for (int i = 0; i < int(diff.objects.size()); ++i) {
        const ObjectDiff &d = diff.objects[size_t(i)];
        // A new group starts whenever the kind changes, so this relies on objects of one kind
        // standing together. A kind that came back later would get a second group, headed by the
        // same total.
        if (!group || groupKind != d.kind) {
            groupKind = d.kind;
            group = new QTreeWidgetItem(treeDiff, {QStringLiteral("%1 (%2)").arg(kindLabel(d.kind)).arg(diff.count(d.kind))});
            // Auto-tristate ties the group's box to its children: ticking it ticks or clears them
            // all, and a mixed group shows as partly checked.
            group->setFlags(group->flags() | Qt::ItemIsAutoTristate | Qt::ItemIsUserCheckable);
            group->setExpanded(true);
        }
        auto *item = new QTreeWidgetItem(group, {d.displayName(), stateLabel(d)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Everything starts ticked; generateScript() leaves out what has been cleared since.
        item->setCheckState(0, Qt::Checked);
        // The position in this diff, valid as long as m_result is the same object; the tree is
        // rebuilt with every new result for that reason.
        item->setData(0, kIndexRole, i);
    }
    lblStatus->setText(diff.isEmpty()
                           ? QStringLiteral("Os bancos são iguais.")
                           : QStringLiteral("%1 diferença(s) com %2.").arg(diff.objects.size()).arg(m_targetName));
    updateButtons();
    emit compared();
}

void TfrmCompare::showSelected()
{
    m_marked[0].clear();
    m_marked[1].clear();
    QTreeWidgetItem *item = treeDiff->currentItem();
    // No result, no current row or a group row: there is no single object to show, so both panes
    // are emptied along with the marks cleared above.
    if (!m_result || !item || !item->data(0, kIndexRole).isValid()) {
        memoSource->clear();
        memoTarget->clear();
        return;
    }
    const ObjectDiff &d = m_result->comparison->diff().objects[size_t(item->data(0, kIndexRole).toInt())];
    const QString source = m_result->comparison->ddl(d, true);
    const QString target = m_result->comparison->ddl(d, false);
    const QStringList sourceLines = source.split(u'\n');
    const QStringList targetLines = target.split(u'\n');
    // Splitting an empty text gives one empty line, not none. For an object missing on the other
    // side that line would match a blank line here and leave it unmarked, so an empty list is
    // passed and every line is marked.
    if (!source.isEmpty())
        m_marked[0] = linesNotIn(sourceLines, target.isEmpty() ? QStringList() : targetLines);
    if (!target.isEmpty())
        m_marked[1] = linesNotIn(targetLines, source.isEmpty() ? QStringList() : sourceLines);
    showMarked(memoSource, source, m_marked[0], QColor(200, 240, 200));
    showMarked(memoTarget, target, m_marked[1], QColor(250, 210, 210));
}

void TfrmCompare::generateScript()
{
    if (!m_result)
        return;
    db::compare::ScriptOptions options;
    options.drops = chkDrops->isChecked();
    const db::compare::SchemaDiff &diff = m_result->comparison->diff();
    for (int g = 0; g < treeDiff->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = treeDiff->topLevelItem(g);
        // Skipped objects are passed on by key; a partly checked group needs no case of its own,
        // because its children are looked at one by one.
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->checkState(0) != Qt::Checked)
                options.skipped.insert(diff.objects[size_t(group->child(i)->data(0, kIndexRole).toInt())].key());
    }
    options.sequenceValues = chkSequenceValues->isChecked();
    // What depends on an unchecked object is left out with it, and shown so.
    const QStringList dependents = m_result->comparison->dependents(options.skipped);
    QStringList names;
    for (int g = 0; g < treeDiff->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = treeDiff->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem *item = group->child(i);
            const ObjectDiff &d = diff.objects[size_t(item->data(0, kIndexRole).toInt())];
            if (dependents.contains(d.key())) {
                // The tick is really removed, so the next generation counts this object as
                // unchecked in its own right: ticking the object it depends on does not bring it
                // back, it has to be ticked too.
                item->setCheckState(0, Qt::Unchecked);
                names.append(d.displayName());
            }
        }
    }
    const QString script = m_result->comparison->script(options);
    // Error marks of an earlier run belong to the text that is about to be replaced.
    edtScript->clearErrors();
    edtScript->setText(script);
    QString note = script.isEmpty() ? QStringLiteral("Nada a mudar no destino.") : QString();
    // The note can have two parts, and the space is put between them only when the first is there.
    if (!names.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(" ")) +
                QStringLiteral("Também deixados de fora, porque dependem do que foi desmarcado: ") +
                names.join(QStringLiteral(", ")) + u'.';
    lblRun->setText(note);
    updateButtons();
}

void TfrmCompare::saveScript()
{
    const QString file = ui::chooseSaveFile(this, QStringLiteral("Salvar script"), m_projectFolder,
                                            QStringLiteral("Scripts SQL (*.sql);;Todos os arquivos (*)"));
    // An empty name means that no file was chosen; the status line then stays as it is.
    if (file.isEmpty())
        return;
    try {
        saveFileAtomically(file, edtScript->text().toUtf8());
        lblRun->setText(QStringLiteral("Script salvo em ") + file);
    } catch (const Exception &e) {
        // The file keeps what it had.
        ui::showMessage(this, QStringLiteral("Não foi possível salvar o script: ") + e.message(),
                        ui::DialogKind::Error);
    }
}

void TfrmCompare::runOnTarget()
{
    if (running() || m_comparing || edtScript->text().trimmed().isEmpty())
        return;
    // One snapshot serves the check, the run and the later count, so the statements checked are
    // those executed.
    const QStringList lines = edtScript->textLines();
    // The script runs as one transaction, so that a failure leaves the
    // target as it was; one that commits on its way cannot.
    if (const QString refusal = oneTransactionRefusal(lines); !refusal.isEmpty()) {
        // Refused before the question is asked, because the question promises that nothing changes
        // on a failure.
        lblRun->setText(refusal);
        return;
    }
    if (!ui::askYesNo(this,
                      QStringLiteral("Executar o script no banco de destino (%1) em uma só transação? "
                                     "Se algum comando falhar, nada será mudado.")
                          .arg(m_targetName),
                      QStringLiteral("Comparar bancos"), ui::DialogKind::Warning))
        return;
    edtScript->clearErrors();
    m_runLines = lines;
    // A fresh object for each run: the counters start anew and a cancel flag from an earlier run
    // cannot stop this one. The worker gets a share of it, so it outlives the window if need be.
    m_progress = std::make_shared<ScriptProgress>();
    m_runClock.start();
    // Equal limits make the bar a busy indicator until the timer finds a total.
    progressRun->setRange(0, 0);
    progressRun->show();
    btnCancel->show();
    lblRun->setText(QStringLiteral("Executando..."));
    m_progressTimer->start();
    updateButtons();
    m_job = m_session->runOnTarget(
        this, m_runLines, m_progress, [this](ScriptRunResult r) { runDone(r); },
        [this](std::exception_ptr error) { runFailed(error); });
}

void TfrmCompare::cancelRun()
{
    if (!m_progress)
        return;
    // The flag is set before the label changes, which keeps the timer from writing over it. It is
    // shared with the running script, while the session's cancel below is addressed to the job
    // itself.
    m_progress->cancel = true;
    lblRun->setText(QStringLiteral("Cancelando..."));
    m_session->cancel(m_job);
}

void TfrmCompare::endRun()
{
    // Common to every way a run ends. Timer and shared state go first, then the buttons are worked
    // out anew from what is left.
    m_progressTimer->stop();
    m_progress.reset();
    m_job.reset();
    progressRun->hide();
    btnCancel->hide();
    updateButtons();
}

void TfrmCompare::runDone(const ScriptRunResult &result)
{
    // Must come before compareNow() at the end, which returns at once while a script counts as
    // running.
    endRun();
    // The transaction was undone, so the databases differ as before and the tree stays valid; no
    // new comparison is started.
    if (result.cancelled) {
        lblRun->setText(QStringLiteral("Cancelado: nada foi mudado no destino (a transação foi desfeita)."));
        emit runFinished();
        return;
    }
    lblRun->setText(QStringLiteral("Executado no destino em uma só transação: %1 comandos.").arg(result.executed));
    // Listeners get this signal before the follow-up comparison starts, and compared() when that
    // one ends.
    emit runFinished();
    // What is left to tell the databases apart.
    compareNow();
}

void TfrmCompare::runFailed(std::exception_ptr error)
{
    // A cancel can also arrive as an exception from an interrupted operation. It is turned into a
    // cancelled result, so the user sees the same message either way and no error dialog.
    if (db::isCancellation(error)) {
        ScriptRunResult none;
        none.cancelled = true;
        none.total = int(db::StatementSplitter(m_runLines).statements().size());
        runDone(none);
        return;
    }
    endRun();
    const QString message = errorMessage(error);
    try {
        // Rethrown just to learn its type: a script error carries a line to mark. Other kinds are
        // dropped here, since their message has been taken already and is shown below.
        std::rethrow_exception(error);
    } catch (const db::EScriptError &e) {
        if (e.line() > 0)
            edtScript->markErrorLine(e.line() - 1);
    } catch (...) {
    }
    // The label has room for the first line of the message; the dialog below shows the whole of
    // it.
    lblRun->setText(QStringLiteral("Falhou, e nada foi mudado no destino (a transação foi desfeita): ") +
                    message.section(u'\n', 0, 0));
    ui::showMessage(this, message, ui::DialogKind::Error);
    emit runFinished();
}

} // namespace quillet::compare
