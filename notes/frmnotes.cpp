/*
 * Runs the notes window: it joins four tab pages to a notes file and a to-do file. Inicializar
 * must come first, since it sets the path, project and user and loads both files; the handlers
 * that store or show notes return early without it. Notes go straight to their file and the title
 * list is then read again from it. To-do items live in the list model, and m_todoDirty tells
 * whether that model holds changes not yet written. Both ways of dismissing the window, and the OK
 * button, pass through mayClose, which asks before such changes are dropped.
 */
#include "frmnotes.h"

#include "dialogs.h"
#include "errorreport.h"
#include "frametop.h"
#include "notecreatepage.h"
#include "notelistpage.h"
#include "notesfile.h"
#include "textroutines.h"
#include "todocreatepage.h"
#include "todofile.h"
#include "todolistpage.h"
#include "todolistview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet::notes {

namespace {

const QString kNotAdded = QStringLiteral("Ainda não inserido");
const QString kAdded = QStringLiteral("Inserido.");
constexpr int kAddedShownMs = 1000;

// An empty memo gives no lines at all, where split alone would give one empty line. Inner and
// trailing breaks count: "a\n" gives "a" and "".
QStringList plainLines(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace

TfrmNotes::TfrmNotes(QWidget *parent) : TformBasic(parent, QStringLiteral("Orvan - Anotações e afazeres"))
{
    setObjectName(QStringLiteral("frmNotes"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);

    cxPageControlPrinc = new QTabWidget(content());
    cxPageControlPrinc->setObjectName(QStringLiteral("cxPageControlPrinc"));
    cxPageControlNotes = new QTabWidget;
    cxPageControlNotes->setObjectName(QStringLiteral("cxPageControlNotes"));
    cxPageControlTodo = new QTabWidget;
    cxPageControlTodo->setObjectName(QStringLiteral("cxPageControlTodo"));
    notePage = new NoteCreatePage;
    notePage->setObjectName(QStringLiteral("cxTabSheetNoteCreate"));
    noteListPage = new NoteListPage;
    noteListPage->setObjectName(QStringLiteral("cxTabSheetNoteList"));
    todoPage = new TodoCreatePage;
    todoPage->setObjectName(QStringLiteral("cxTabSheetTodoCreate"));
    todoListPage = new TodoListPage;
    todoListPage->setObjectName(QStringLiteral("cxTabSheetTodoList"));
    cxPageControlNotes->addTab(notePage, QStringLiteral("Criar anotação"));
    cxPageControlNotes->addTab(noteListPage, QStringLiteral("Lista de anotações"));
    cxPageControlTodo->addTab(todoPage, QStringLiteral("Criar um afazer"));
    cxPageControlTodo->addTab(todoListPage, QStringLiteral("Lista de afazeres"));
    cxPageControlPrinc->addTab(cxPageControlNotes, QStringLiteral("Anotações"));
    cxPageControlPrinc->addTab(cxPageControlTodo, QStringLiteral("ToDo List"));
    layout->addWidget(cxPageControlPrinc, 1);

    cxbtnOK = addOkPanel(layout);

    // Single shot timers put the waiting text back once. Starting one that still runs begins its
    // time anew, so two quick additions keep the label up for the full time after the second.
    m_noteAddedTimer = new QTimer(this);
    m_noteAddedTimer->setSingleShot(true);
    connect(m_noteAddedTimer, &QTimer::timeout, this, [this] { notePage->lblNoteAdded->setText(kNotAdded); });
    m_todoAddedTimer = new QTimer(this);
    m_todoAddedTimer->setSingleShot(true);
    connect(m_todoAddedTimer, &QTimer::timeout, this, [this] { todoPage->lblTodoAdded->setText(kNotAdded); });

    connect(notePage, &NoteCreatePage::titleLeft, this, &TfrmNotes::cxTextEditNoteTitleExit);
    connect(notePage->cxbtnNoteAdd, &QPushButton::clicked, this, &TfrmNotes::cxbtnNoteAddClick);
    connect(notePage->cxbtnNotesClear, &QPushButton::clicked, this, &TfrmNotes::NoteClear);
    // Two signals lead to the same slot: the selection change covers the keyboard, and the click
    // shows the note again when its row was already selected. A click on a new row may run the
    // slot twice, which just shows the same note again.
    connect(noteListPage->cxListBoxNotesList, &QListWidget::itemClicked, this, &TfrmNotes::cxListBoxNotesListClick);
    connect(noteListPage->cxListBoxNotesList, &QListWidget::itemSelectionChanged, this,
            &TfrmNotes::cxListBoxNotesListClick);
    connect(noteListPage->mniNoteDelete, &QAction::triggered, this, &TfrmNotes::deleteSelectedNote);
    connect(noteListPage->mniNoteEdit, &QAction::triggered, this, &TfrmNotes::editSelectedNote);
    connect(todoPage->cxbtnTodoADD, &QPushButton::clicked, this, &TfrmNotes::cxbtnTodoADDClick);
    connect(todoListPage->cxbtnToDoSave, &QPushButton::clicked, this, &TfrmNotes::cxbtnToDoSaveClick);
    connect(todoListPage->cxbtnToDoDelItem, &QPushButton::clicked, this, &TfrmNotes::cxbtnToDoDelItemClick);
    connect(todoListPage->cxbtnClearAll, &QPushButton::clicked, this, &TfrmNotes::cxbtnClearAllClick);
    connect(todoListPage->TodoList1, &TodoListView::listClicked, this, &TfrmNotes::TodoList1Click);
    // An edit typed in the list is a change to save, even one made from the keyboard.
    connect(todoListPage->TodoList1->todoModel(), &TodoListModel::itemEdited, this, [this] {
        m_todoDirty = true;
        todoListPage->cxbtnToDoSave->setEnabled(true);
    });
    connect(todoListPage->cxcheckboxToDoPreview, &QCheckBox::toggled, this, &TfrmNotes::previewChanged);
    connect(cxbtnOK, &QPushButton::clicked, this, &TfrmNotes::cxbtnOKClick);

    // FormCreate
    setP_Width(1024);
    setP_Height(594);
    setP_Position(Qt::WindowModal);
    FInitiated = false;
    cxPageControlPrinc->setCurrentIndex(0);
    cxPageControlNotes->setCurrentIndex(0);
    cxPageControlTodo->setCurrentIndex(0);
}

TfrmNotes::~TfrmNotes()
{
    // The pages outlive this part of the window while the base closes it.
    notePage->disconnect(this);
}

// Built from FPath and FProject at each call, so both must be set before the to-do file is looked
// for, read or written.
QString TfrmNotes::todoFileName() const
{
    return FixTrailing(FPath, QStringLiteral("/"), true) + FProject + QStringLiteral(".TodoList");
}

// Can be called again for another project: everything that belongs to the former one is replaced
// or reset here. The path and project are stored first because the file names below come from
// them.
void TfrmNotes::Inicializar(const QString &aPath, const QString &aProject, const QString &aUser)
{
    FInitiated = true;
    FPath = aPath;
    FProject = aProject;
    notePage->cxTextEditNoteProject->setText(FProject);
    todoPage->cxtextedtTodoProject->setText(FProject);
    FUser = aUser;
    notePage->cxTextEditNoteUser->setText(FUser);
    todoPage->cxtextedtTodoUser->setText(FUser);

    // Emptied before the read, so a missing file or a failed read leaves an empty list and not the
    // items of the former project. The copy name goes too, as it belongs to the former file.
    todoListPage->TodoList1->todoModel()->clear();
    m_todoDirty = false;
    m_damagedTodoCopy.clear();
    if (QFileInfo::exists(todoFileName()))
        loadTodoFile();

    // The former NotesFile is destroyed before the new one is made. With the assignment alone, the
    // new one would be built while the old one still existed.
    FNotes.reset();
    FNotes = std::make_unique<NotesFile>(FPath, FProject);
    NotesListLoad();
}

void TfrmNotes::loadTodoFile()
{
    TodoListModel *model = todoListPage->TodoList1->todoModel();
    try {
        const TodoReadResult read = TodoFile::read(todoFileName());
        // What could be read goes into the list even when the read reports an error. The copy is
        // merely named here; saveTodoList makes it, just before the first write.
        model->setItems(read.items);
        if (!read.ok()) {
            // Adding an item saves the list at once: what could not be read
            // is kept in a copy before that first write.
            m_damagedTodoCopy = TodoFile::damagedCopyName(todoFileName(), QDateTime::currentDateTime());
            ui::showMessage(this,
                            QStringLiteral("%1\n\nForam carregados %2 itens. Antes de o arquivo \"%3\" ser "
                                           "regravado, uma cópia dele será guardada em \"%4\".")
                                .arg(read.error)
                                .arg(read.items.size())
                                .arg(todoFileName(), m_damagedTodoCopy),
                            ui::DialogKind::Warning);
        }
    } catch (...) {
        // The notes still open; the to-do list starts empty.
        ui::reportError(this, std::current_exception());
    }
}

void TfrmNotes::NotesListLoad()
{
    if (!FInitiated || !FNotes)
        return;
    // No value means the titles could not be had, and the list then stays as it was; an empty list
    // of titles does clear it.
    const std::optional<QStringList> titles = FNotes->titles();
    if (!titles)
        return;
    QListWidget *list = noteListPage->cxListBoxNotesList;
    // Without the block, clearing a list with a selected row would report a selection change and
    // run cxListBoxNotesListClick in the middle of the refill.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(*titles);
}

// Project and user stay filled in for the next note. This also resets the status label, so a
// caller that wants to show "Inserido." must do so afterwards, as cxbtnNoteAddClick does.
void TfrmNotes::NoteClear()
{
    notePage->cxTextEditNoteTitle->clear();
    notePage->cxMemoNote->clear();
    notePage->cxTextEditNoteTitle->setFocus();
    m_noteAddedTimer->stop();
    notePage->lblNoteAdded->setText(kNotAdded);
    notePage->jvImgOK->hide();
}

// Compares the title with the titles now in the list, exactly and with case: "Lista" and "lista"
// count as different. The message is a warning and nothing more; the note can still be added and
// the check mark merely stays hidden.
void TfrmNotes::cxTextEditNoteTitleExit()
{
    const QString title = notePage->cxTextEditNoteTitle->text();
    if (title.isEmpty()) {
        notePage->jvImgOK->hide();
        return;
    }
    const QListWidget *list = noteListPage->cxListBoxNotesList;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == title) {
            notePage->jvImgOK->hide();
            ui::showMessage(this, QStringLiteral("Já existe uma anotação com este título.\n"
                                                 "Se você continuar ela será sobrescrita."));
            return;
        }
    }
    notePage->jvImgOK->show();
}

// Needs FNotes, which the caller checks. A refused title is reported and gets the focus back,
// before anything is written.
bool TfrmNotes::NoteWrite()
{
    const QString title = notePage->cxTextEditNoteTitle->text();
    const QString problem = NotesFile::titleProblem(title);
    if (!problem.isEmpty()) {
        ui::showMessage(this, problem, ui::DialogKind::Warning);
        notePage->cxTextEditNoteTitle->setFocus();
        return false;
    }
    // Project and user come from the page's edits, so a value changed there by hand is what is
    // stored, not FProject or FUser.
    if (!FNotes->write(title, notePage->cxTextEditNoteProject->text(), notePage->cxTextEditNoteUser->text(),
                       plainLines(notePage->cxMemoNote))) {
        // The note stays in the page, unlisted, for another try.
        ui::reportSaveFailure(this, FNotes->fileName(), FNotes->saveError());
        return false;
    }
    return true;
}

void TfrmNotes::cxbtnNoteAddClick()
{
    // The order of the tests matters: NoteWrite uses FNotes, so it must come last. When it fails,
    // the page keeps its text, because NoteClear is not reached.
    if (!FInitiated || !FNotes || !NoteWrite())
        return;
    NotesListLoad();
    NoteClear();
    // The page is ready for the next note at once; the label tells for a
    // second that this one was stored.
    flashAdded(notePage->lblNoteAdded, m_noteAddedTimer);
}

void TfrmNotes::flashAdded(QLabel *label, QTimer *timer)
{
    label->setText(kAdded);
    timer->start(kAddedShownMs);
}

void TfrmNotes::cxListBoxNotesListClick()
{
    const QListWidget *list = noteListPage->cxListBoxNotesList;
    if (!FInitiated || list->count() == 0)
        return;
    // The selection can be empty here, as a change that deselects the last row is reported too;
    // the preview then keeps its text.
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (!selected.isEmpty())
        NoteShow(selected.first()->text(), false);
}

void TfrmNotes::editSelectedNote()
{
    // The current item need not be selected, so both are tested; otherwise the menu could act on a
    // row that is not highlighted.
    const QListWidgetItem *item = noteListPage->cxListBoxNotesList->currentItem();
    if (!item || !item->isSelected() || !FNotes || !FNotes->hasSection())
        return;
    NoteShow(item->text(), true);
}

void TfrmNotes::deleteSelectedNote()
{
    const QListWidgetItem *item = noteListPage->cxListBoxNotesList->currentItem();
    if (!FInitiated || !FNotes || !item || !item->isSelected())
        return;
    if (!FNotes->remove(item->text()))
        ui::reportSaveFailure(this, FNotes->fileName(), FNotes->saveError());
    // Read again whether or not the removal was stored, so the list shows what FNotes holds. The
    // item pointer is no longer valid after this call, since the list is refilled.
    NotesListLoad();
}

// Fills the preview, and with aEdit also copies the note to the editing page and brings that page
// to the front. Editing keeps no link to the stored note: adding it later goes through NoteWrite
// with whatever title the page then has.
void TfrmNotes::NoteShow(const QString &aTitle, bool aEdit)
{
    if (!FInitiated || !FNotes)
        return;
    noteListPage->memoNotePreview->clear();
    if (aEdit)
        notePage->cxTextEditNoteTitle->setText(aTitle);
    const std::optional<NoteContent> note = FNotes->content(aTitle);
    if (!note)
        return;
    noteListPage->memoNotePreview->setPlainText(note->preview.join(u'\n'));
    if (aEdit) {
        QStringList lines;
        // Each line loses the blanks at both ends on its way to the editor: "  item 1 " becomes
        // "item 1". The preview gets its own text from the note and is not trimmed here.
        for (const QString &l : note->lines)
            lines << l.trimmed();
        notePage->cxMemoNote->setPlainText(lines.join(u'\n'));
        cxPageControlPrinc->setCurrentIndex(0);
        cxPageControlNotes->setCurrentIndex(0);
    }
}

// ------------------------------------------------------------ to-do list

void TfrmNotes::TodoClear()
{
    todoPage->cxtextedtTodoTitle->clear();
    todoPage->cxmemoTodoNotas->clear();
    todoPage->chooseDefaults();
    todoPage->cxtextedtTodoTitle->setFocus();
    m_todoAddedTimer->stop();
    todoPage->lblTodoAdded->setText(kNotAdded);
}

// Adds the item to the model and saves the whole list at once, so earlier unsaved edits and
// deletions are written along with it. If that fails, the insertion is undone.
void TfrmNotes::cxbtnTodoADDClick()
{
    if (!FInitiated)
        return;
    TodoItem item;
    item.title = todoPage->cxtextedtTodoTitle->text();
    item.setNoteLines(plainLines(todoPage->cxmemoTodoNotas));
    item.completion = 0;
    const QDateTime now = QDateTime::currentDateTime();
    // Both dates come from one reading of the clock, so they differ by exactly 60: a creation
    // value of 45000 gives a due value of 45060.
    item.dueDate = toDayCount(now) + 60;
    item.creationDate = toDayCount(now);
    if (const auto priority = todoPage->chosenPriority())
        item.priority = *priority;
    if (const auto status = todoPage->chosenStatus())
        item.status = *status;
    item.user = FUser;
    item.project = todoPage->cxtextedtTodoProject->text();
    // A combo box with nothing chosen has index -1, which is stored as 0.
    item.imageIndex = qMax(0, todoPage->jvImageComboBox2->currentIndex());
    TodoListModel *model = todoListPage->TodoList1->todoModel();
    // Remembered so that a failed save restores the state from before the click: if older edits
    // were pending, the list stays unsaved and "Salvar" stays enabled; if none were, both go back
    // to off.
    const bool wasDirty = m_todoDirty;
    // Put in at row 0, and the undo below relies on that. saveTodoList replaces rows in place and
    // does not move them, so the new item is still at row 0 when the save fails.
    model->insertItem(0, item);
    m_todoDirty = true;
    todoListPage->cxbtnToDoSave->setEnabled(true);
    if (!saveTodoList()) {
        // Not stored: the item leaves the list again and what was typed
        // stays in the page for another try.
        model->removeItem(0);
        m_todoDirty = wasDirty;
        todoListPage->cxbtnToDoSave->setEnabled(wasDirty);
        return;
    }
    TodoClear();
    flashAdded(todoPage->lblTodoAdded, m_todoAddedTimer);
}

void TfrmNotes::cxbtnToDoSaveClick()
{
    if (FInitiated && todoListPage->cxbtnToDoSave->isEnabled())
        saveTodoList();
}

// Works in three steps: shorten texts that are too long, keep a copy of a damaged file if one is
// due, then write. The flag and the button are reset after the write succeeded, and not before.
bool TfrmNotes::saveTodoList()
{
    TodoListModel *model = todoListPage->TodoList1->todoModel();
    QStringList cut;
    for (int row = 0; row < model->items().size(); ++row) {
        TodoItem item = model->items().at(row);
        // fitTexts works on the local copy and returns the fields it cut. No fields means the item
        // fits and the model is left alone; otherwise the shortened item goes back, so that list
        // and file agree.
        const QStringList fields = TodoFile::fitTexts(item);
        if (fields.isEmpty())
            continue;
        model->replaceItem(row, item);
        cut << QStringLiteral("\"%1\": %2").arg(item.title.left(40), fields.join(QStringLiteral(", ")));
    }
    try {
        if (!m_damagedTodoCopy.isEmpty() && QFileInfo::exists(todoFileName())) {
            // The copy must come before the write, which replaces the damaged file. If copying
            // throws, the write is not reached and the name stays set, so the next save tries
            // again. Once the copy exists the name is cleared, so later saves do not copy the new
            // file over it.
            TodoFile::keepDamagedCopy(todoFileName(), m_damagedTodoCopy);
            m_damagedTodoCopy.clear();
        }
        TodoFile::write(todoFileName(), model->items());
    } catch (...) {
        // Nothing is lost: the list stays as it is and "Salvar" stays enabled.
        ui::reportError(this, std::current_exception());
        return false;
    }
    todoListPage->cxbtnToDoSave->setEnabled(false);
    m_todoDirty = false;
    // Told after the write, so the message about cut texts appears for a list that really was
    // stored. The title in it is held to 40 characters to keep each entry short.
    if (!cut.isEmpty())
        ui::showMessage(this,
                        QStringLiteral("Textos com mais de %1 caracteres foram cortados ao salvar:\n%2")
                            .arg(TodoFile::kMaxTextChars)
                            .arg(cut.join(u'\n')),
                        ui::DialogKind::Warning);
    return true;
}

// Enables saving without marking the list as changed, so a mere click does not bring up the
// question on closing.
void TfrmNotes::TodoList1Click() { todoListPage->cxbtnToDoSave->setEnabled(true); }

void TfrmNotes::cxbtnToDoDelItemClick()
{
    // A negative row means no item is selected. The removal touches the model; the file keeps the
    // item until the next save.
    const int row = todoListPage->TodoList1->selectedItemRow();
    if (row < 0)
        return;
    todoListPage->TodoList1->todoModel()->removeItem(row);
    m_todoDirty = true;
}

void TfrmNotes::cxbtnClearAllClick()
{
    TodoListModel *model = todoListPage->TodoList1->todoModel();
    // An empty list is left unmarked, as clearing it changes nothing that would need saving.
    if (model->items().isEmpty())
        return;
    model->clear();
    m_todoDirty = true;
}

void TfrmNotes::previewChanged()
{
    todoListPage->TodoList1->setPreview(todoListPage->cxcheckboxToDoPreview->isChecked(),
                                        todoListPage->cxspnedtTodoPreviewHeigth->value());
}

// Saves first, so normally nothing is left to ask. If the save failed the list is still marked as
// changed, and mayClose lets the user stay or drop the changes.
void TfrmNotes::cxbtnOKClick()
{
    cxbtnToDoSaveClick();
    if (mayClose())
        accept();
}

bool TfrmNotes::mayClose()
{
    if (!m_todoDirty)
        return true;
    if (!ui::askYesNo(this,
                      QStringLiteral("A lista de afazeres tem alterações que não foram salvas.\n"
                                     "Deseja fechar e descartá-las?"),
                      QString(), ui::DialogKind::Warning))
        return false;
    // The user agreed to drop the changes, so the mark goes. A close that passes through here a
    // second time, by way of both closeEvent and reject, then does not ask again.
    m_todoDirty = false;
    return true;
}

void TfrmNotes::reject()
{
    if (mayClose())
        TformBasic::reject();
}

// An ignored event keeps the window open with the list as it is.
void TfrmNotes::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        TformBasic::closeEvent(event);
    else
        event->ignore();
}

} // namespace quillet::notes
