// The notes window driven through its widgets in a temporary connection
// folder: notes in "<connection>.Notes", to-dos in "<connection>.TodoList".

#include "accessibilitycheck.h"
#include "dialogs.h"
#include "frametop.h"
#include "frmnotes.h"
#include "fulldisk.h"
#include "notecreatepage.h"
#include "notelistpage.h"
#include "testenv.h"
#include "textfile.h"
#include "todocreatepage.h"
#include "todofile.h"
#include "todolistpage.h"
#include "todolistview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::notes;

namespace {

const QString kProject = QStringLiteral("VENDAS");
const QString kUser = QStringLiteral("Ana");

// Row texts from top to bottom. Comparing the result with a string list therefore checks the order
// and the number of rows as well as the titles.
QStringList listTitles(const QListWidget *list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        titles << list->item(i)->text();
    return titles;
}

} // namespace

// Each test starts from init(), which gives it a fresh temporary folder and an empty dialog log,
// and most tests then get a window from open(). They act through the widgets and check three
// things: what the widgets show, which dialogs were logged in ui::requests(), and what bytes are
// on disk. Files are prepared before open(), because the window reads them while it is being
// initialised. Dialogs are answered by the responder with m_answer, so none waits for a person.
class FrmNotesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void createdState();
    void firstNoteCreatesFile();
    void titleCheckAndLetterCaseOverwrite();
    void deleteAndReAdd();
    void editShowsTrimmedLines();
    void badTitlesRefused_data();
    void badTitlesRefused();
    void todoBytesFromChoices_data();
    void todoBytesFromChoices();
    void todoListShowsItems();
    void todoSurvivesReopenByteForByte();
    void damagedTodoFileKeptUntilSaved();
    void fullDiskKeepsFilesAndTyping();
    void unsavedTodoChangesAskBeforeClosing();
    void salvarEnablingRules();
    void previewBand();

private:
    // Returns an initialised, visible window owned by the caller. Resetting the pointer and
    // calling open() again makes the second window depend on what the first one left on disk.
    std::unique_ptr<TfrmNotes> open();
    void addNote(TfrmNotes &w, const QString &title, const QString &text);
    // Both paths are built from m_folder on each call, so a test that points m_folder elsewhere
    // before open() gets matching paths. The folder has to end with a slash, since the file name
    // is appended directly.
    QString notesFile() const { return m_folder + kProject + QStringLiteral(".Notes"); }
    QString todoFile() const { return m_folder + kProject + QStringLiteral(".TodoList"); }

    std::unique_ptr<test::TestEnv> m_env;
    QString m_folder;
    // Answer given to each dialog. The responder reads it when the dialog is raised, so a test can
    // change it between two clicks.
    QString m_answer = QStringLiteral("yes");
};

// Qt Test calls this before each test function, and before each data row of the data-driven ones,
// so rows don't see each other's files.
void FrmNotesTest::init()
{
    // The environment comes first because the connection folder is created below its path.
    m_env = std::make_unique<test::TestEnv>();
    m_folder = m_env->path() + QStringLiteral("/Projetos/VENDAS/");
    QDir().mkpath(m_folder);
    m_answer = QStringLiteral("yes");
    ui::requests().clear();
    // Captures this rather than a copy of the answer, so later assignments to m_answer take
    // effect.
    ui::setResponder([this](const ui::DialogRequest &) { return m_answer; });
}

void FrmNotesTest::cleanup()
{
    // The responder refers to this object and is removed before the environment goes away.
    ui::setResponder(nullptr);
    m_env.reset();
}

std::unique_ptr<TfrmNotes> FrmNotesTest::open()
{
    auto w = std::make_unique<TfrmNotes>();
    // Initialising comes before show(). This call gives the window its folder, project and user,
    // and createdState() shows that adding stores nothing without it.
    w->Inicializar(m_folder, kProject, kUser);
    w->show();
    return w;
}

// Types a note and clicks the add button without checking the outcome, so it serves for notes that
// must be refused as well as for those that must be stored.
void FrmNotesTest::addNote(TfrmNotes &w, const QString &title, const QString &text)
{
    w.notePage->cxTextEditNoteTitle->setText(title);
    w.notePage->cxMemoNote->setPlainText(text);
    QTest::mouseClick(w.notePage->cxbtnNoteAdd, Qt::LeftButton);
}

void FrmNotesTest::createdState()
{
    // Built directly instead of through open(), because the state before Inicializar is what is
    // being tested.
    TfrmNotes w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvan - Anotações e afazeres"));
    QCOMPARE(w.frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Anotações e afazeres"));
    QCOMPARE(w.p_Width(), 1024);
    QCOMPARE(w.p_Height(), 594);
    QVERIFY(!w.p_Initiated());
    QCOMPARE(w.cxPageControlPrinc->tabText(0), QStringLiteral("Anotações"));
    QCOMPARE(w.cxPageControlPrinc->tabText(1), QStringLiteral("ToDo List"));
    QCOMPARE(w.cxPageControlNotes->tabText(1), QStringLiteral("Lista de anotações"));
    QCOMPARE(w.cxPageControlTodo->tabText(0), QStringLiteral("Criar um afazer"));
    for (auto *tabs : {w.cxPageControlPrinc, w.cxPageControlNotes, w.cxPageControlTodo})
        QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(w.findChild<QLabel *>("lblNoteAdded")->text(), QStringLiteral("Ainda não inserido"));
    QVERIFY(w.findChild<QLabel *>("jvImgOK")->isHidden());
    QCOMPARE(w.findChild<QComboBox *>("cxComboBoxTodoPriority")->currentText(), QStringLiteral("Normal"));
    QCOMPARE(w.findChild<QComboBox *>("cxComboBoxTodoStatus")->currentText(), QStringLiteral("Não iniciado"));
    QCOMPARE(w.findChild<QComboBox *>("jvImageComboBox2")->currentText(), QStringLiteral("Nota"));
    QVERIFY(!w.findChild<QPushButton *>("cxbtnToDoSave")->isEnabled());
    QVERIFY(!w.findChild<QCheckBox *>("cxcheckboxToDoPreview")->isChecked());
    QCOMPARE(w.findChild<QSpinBox *>("cxspnedtTodoPreviewHeigth")->value(), 100);
    QCOMPARE(w.findChild<QSpinBox *>("cxspnedtTodoPreviewHeigth")->maximum(), 200);
    QCOMPARE(w.findChild<QLabel *>("lblNoteTitle")->buddy(), w.notePage->cxTextEditNoteTitle);
    w.show();
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&w);
    // The delete action has to be the first one on the list widget.
    QCOMPARE(w.noteListPage->cxListBoxNotesList->actions().first()->text(),
             QStringLiteral("Apagar anotação selecionada"));
    // Captions in column order. The first three columns have none, so the title is column 3, the
    // column index unsavedTodoChangesAskBeforeClosing() uses to select an item.
    const QStringList captions{QString(),  QString(),    QString(),         QStringLiteral("Tidulo"),
                               QStringLiteral("Notas"), QStringLiteral("Prioridade"), QStringLiteral("Compl."),
                               QStringLiteral("Status"), QStringLiteral("Criação"), QStringLiteral("Finalização"),
                               QStringLiteral("Usuário"), QStringLiteral("Projeto")};
    auto *model = w.todoListPage->TodoList1->todoModel();
    QCOMPARE(model->columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions.at(c));
    QCOMPARE(w.todoListPage->TodoList1->columnWidth(TodoListModel::colTitle), 200);

    // Nothing is stored before Inicializar.
    addNote(w, QStringLiteral("X"), QStringLiteral("y"));
    QTest::mouseClick(w.todoPage->cxbtnTodoADD, Qt::LeftButton);
    QVERIFY(QDir(m_folder).isEmpty());
}

void FrmNotesTest::firstNoteCreatesFile()
{
    auto w = open();
    QCOMPARE(w->notePage->cxTextEditNoteProject->text(), kProject);
    QCOMPARE(w->todoPage->cxtextedtTodoUser->text(), kUser);
    QCOMPARE(w->noteListPage->cxListBoxNotesList->count(), 0);
    QCOMPARE(w->todoListPage->TodoList1->todoModel()->rowCount(), 0);
    // Opening a window must not create the notes file; the first stored note does.
    QVERIFY(!QFile::exists(notesFile()));

    addNote(*w, QStringLiteral("Reunião"), QStringLiteral("linha 1\nlinha 2"));
    QCOMPARE(w->notePage->lblNoteAdded->text(), QStringLiteral("Inserido."));
    // A stored note empties both edits. Failed adds leave them filled, as badTitlesRefused() and
    // fullDiskKeepsFilesAndTyping() check.
    QCOMPARE(w->notePage->cxTextEditNoteTitle->text(), QString());
    QCOMPARE(w->notePage->cxMemoNote->toPlainText(), QString());
    QCOMPARE(listTitles(w->noteListPage->cxListBoxNotesList), QStringList{QStringLiteral("Reunião")});
    // The "Inserido." text goes back to the initial one by itself, so the check polls for up to
    // three seconds instead of reading the label once.
    QTRY_COMPARE_WITH_TIMEOUT(w->notePage->lblNoteAdded->text(), QStringLiteral("Ainda não inserido"), 3000);

    // The checks below compare whole lines, so indentation counts: the project value is indented
    // by six spaces, while the lines of the note text start at the margin.
    const QStringList lines = splitLines(decodeText(test::readBytes(notesFile())));
    QVERIFY(lines.contains(QStringLiteral("<Section Nome=\"Notas\">")));
    QVERIFY(lines.contains(QStringLiteral("  <Header Nome=\"Reunião\">")));
    QVERIFY(lines.contains(QStringLiteral("    <Key Nome=\"Project\" Tipo=\"String\">")));
    QVERIFY(lines.contains(QStringLiteral("      VENDAS")));
    QVERIFY(lines.contains(QStringLiteral("    <Key Nome=\"Usuario\" Tipo=\"String\">")));
    QVERIFY(lines.contains(QStringLiteral("    <Key Nome=\"Nota\" Tipo=\"Mult\">")));
    QVERIFY(lines.contains(QStringLiteral("linha 2")));
    // Here filter() matches part of a line, so this asks that the phrase occur in exactly one line
    // of the file.
    QVERIFY(lines.filter(QStringLiteral("Anotações de projeto")).size() == 1);

    // A new window reads it back.
    w.reset();
    auto again = open();
    QCOMPARE(listTitles(again->noteListPage->cxListBoxNotesList), QStringList{QStringLiteral("Reunião")});
}

// The warning and the store compare titles differently. The warning needs the exact spelling,
// while storing ignores letter case, so "PLANO" replaces the text of "Plano" without a warning.
void FrmNotesTest::titleCheckAndLetterCaseOverwrite()
{
    auto w = open();
    addNote(*w, QStringLiteral("Plano"), QStringLiteral("velho"));
    ui::requests().clear();
    // Focus moves only inside the active window.
    w->activateWindow();
    // Without an active window the setFocus() calls below would move no focus, and the title check
    // that runs on leaving the edit would not start.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    // The exact title warns when the edit is left.
    w->notePage->cxTextEditNoteTitle->setFocus();
    w->notePage->cxTextEditNoteTitle->setText(QStringLiteral("Plano"));
    // Moving focus to the memo is what leaves the title edit and triggers the check.
    w->notePage->cxMemoNote->setFocus();
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().text,
             QStringLiteral("Já existe uma anotação com este título.\nSe você continuar ela será sobrescrita."));
    QVERIFY(w->notePage->jvImgOK->isHidden());

    // Another letter case gives no warning, shows the check mark and overwrites.
    ui::requests().clear();
    w->notePage->cxTextEditNoteTitle->setFocus();
    w->notePage->cxTextEditNoteTitle->setText(QStringLiteral("PLANO"));
    w->notePage->cxMemoNote->setFocus();
    QVERIFY(ui::requests().isEmpty());
    QVERIFY(!w->notePage->jvImgOK->isHidden());
    w->notePage->cxMemoNote->setPlainText(QStringLiteral("novo"));
    // Clicks the button directly because the title is already typed; addNote() would set it again.
    QTest::mouseClick(w->notePage->cxbtnNoteAdd, Qt::LeftButton);
    QVERIFY(w->notePage->jvImgOK->isHidden());
    // The overwritten note keeps its first spelling, "Plano", although "PLANO" was typed.
    QCOMPARE(listTitles(w->noteListPage->cxListBoxNotesList), QStringList{QStringLiteral("Plano")});

    const QStringList lines = splitLines(decodeText(test::readBytes(notesFile())));
    // One header in the file shows that the note was replaced and not stored a second time under
    // the other spelling.
    QCOMPARE(lines.filter(QStringLiteral("<Header ")).size(), 1);
    QVERIFY(lines.contains(QStringLiteral("novo")));
    QVERIFY(!lines.contains(QStringLiteral("velho")));
}

void FrmNotesTest::deleteAndReAdd()
{
    auto w = open();
    addNote(*w, QStringLiteral("A"), QStringLiteral("a"));
    addNote(*w, QStringLiteral("B"), QStringLiteral("b"));
    QListWidget *list = w->noteListPage->cxListBoxNotesList;
    // Selecting the row fills the preview and also marks the note that the delete action removes.
    list->setCurrentRow(0);
    // The preview puts project and user on their own lines and the note text between comment
    // marks.
    QCOMPARE(w->noteListPage->memoNotePreview->toPlainText(),
             QStringLiteral("Projeto: VENDAS\nUsuário: Ana\n/*\na\n*/"));
    w->noteListPage->mniNoteDelete->trigger();
    QCOMPARE(listTitles(list), QStringList{QStringLiteral("B")});
    // The preview keeps what it showed.
    QVERIFY(w->noteListPage->memoNotePreview->toPlainText().contains(QStringLiteral("\na\n")));
    // The deletion reaches the file at once, with no separate save step.
    QVERIFY(!splitLines(decodeText(test::readBytes(notesFile()))).contains(QStringLiteral("  <Header Nome=\"A\">")));

    addNote(*w, QStringLiteral("a"), QStringLiteral("de volta"));
    // Adding "a" after "A" was deleted brings the title back in its old spelling and ahead of "B",
    // now with the new text.
    QCOMPARE(listTitles(list), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    const QStringList lines = splitLines(decodeText(test::readBytes(notesFile())));
    QVERIFY(lines.contains(QStringLiteral("  <Header Nome=\"A\">")));
    QVERIFY(lines.contains(QStringLiteral("de volta")));
}

void FrmNotesTest::editShowsTrimmedLines()
{
    auto w = open();
    addNote(*w, QStringLiteral("Lista"), QStringLiteral("  um  \n\tdois"));
    // Another connection's values in the note: editing keeps this window's.
    w->cxPageControlPrinc->setCurrentIndex(1);
    // The to-do tab is in front at this point, so the page checks below prove that the edit action
    // switches back to the note page.
    QListWidget *list = w->noteListPage->cxListBoxNotesList;
    list->setCurrentRow(0);
    w->noteListPage->mniNoteEdit->trigger();
    QCOMPARE(w->cxPageControlPrinc->currentIndex(), 0);
    QCOMPARE(w->cxPageControlNotes->currentIndex(), 0);
    QCOMPARE(w->notePage->cxTextEditNoteTitle->text(), QStringLiteral("Lista"));
    // Blanks and tabs at both ends of each line are gone: "  um  " becomes "um" and "\tdois"
    // becomes "dois", while the line break stays.
    QCOMPARE(w->notePage->cxMemoNote->toPlainText(), QStringLiteral("um\ndois"));
    QCOMPARE(w->notePage->cxTextEditNoteProject->text(), kProject);
    QCOMPARE(w->notePage->cxTextEditNoteUser->text(), kUser);
}

void FrmNotesTest::badTitlesRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    // Titles are written between double quotes in the header line, as in Nome="Reunião", so a
    // quote inside a title would end the value early.
    QTest::newRow("double quote") << QStringLiteral("a \"b\"");
    QTest::newRow("none") << QStringLiteral("none");
}

void FrmNotesTest::badTitlesRefused()
{
    QFETCH(QString, title);
    auto w = open();
    // A stored note gives the test a file to compare, so a refused title must leave both its bytes
    // and the list unchanged.
    addNote(*w, QStringLiteral("Guardada"), QStringLiteral("x"));
    const QByteArray before = test::readBytes(notesFile());
    ui::requests().clear();
    addNote(*w, title, QStringLiteral("texto"));
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Warning);
    QCOMPARE(test::readBytes(notesFile()), before);
    // The typed text stays in the memo, so the user can correct the title and try again.
    QCOMPARE(w->notePage->cxMemoNote->toPlainText(), QStringLiteral("texto"));
    QCOMPARE(listTitles(w->noteListPage->cxListBoxNotesList), QStringList{QStringLiteral("Guardada")});
}

void FrmNotesTest::todoBytesFromChoices_data()
{
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("priorityByte");
    QTest::addColumn<int>("statusByte");
    // The spellings have to match the entries of the combo boxes: setCurrentText() on a
    // non-editable box ignores unknown text, and the priority would then stay "Normal".
    QTest::newRow("Alta, Postergado") << "Alta" << "Postergado" << 3 << 3;
    QTest::newRow("MuitoBaixa, Completado") << "MuitoBaixa" << "Completado" << 0 << 1;
    QTest::newRow("Muito Alta, Em progresso") << "Muito Alta" << "Em progresso" << 4 << 2;
}

void FrmNotesTest::todoBytesFromChoices()
{
    QFETCH(QString, priority);
    QFETCH(QString, status);
    QFETCH(int, priorityByte);
    QFETCH(int, statusByte);
    auto w = open();
    w->todoPage->cxtextedtTodoTitle->setText(QStringLiteral("Fazer"));
    w->todoPage->cxmemoTodoNotas->setPlainText(QStringLiteral("n1\nn2"));
    w->todoPage->cxComboBoxTodoPriority->setCurrentText(priority);
    w->todoPage->cxComboBoxTodoStatus->setCurrentText(status);
    w->todoPage->jvImageComboBox2->setCurrentIndex(1);
    // Taken before the click, as the lower bound for the creation date checked at the end.
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(w->todoPage->cxbtnTodoADD, Qt::LeftButton);

    QCOMPARE(w->todoPage->lblTodoAdded->text(), QStringLiteral("Inserido."));
    QCOMPARE(w->todoPage->cxtextedtTodoTitle->text(), QString());
    QCOMPARE(w->todoPage->cxComboBoxTodoPriority->currentText(), QStringLiteral("Normal"));
    QCOMPARE(w->todoPage->jvImageComboBox2->currentText(), QStringLiteral("Nota"));
    // "Adicionar" writes the file itself, so it leaves nothing for "Salvar" to do.
    QVERIFY(!w->todoListPage->cxbtnToDoSave->isEnabled());
    QVERIFY(!w->hasUnsavedTodoChanges());

    const QByteArray bytes = test::readBytes(todoFile());
    // count, field count, then tags 1..15 in order: the priority byte follows
    // the notes text ("n1\r\nn2\r\n", 16 bytes), the status the user "Ana".
    const int notesAt = 4 + 4 + 4 + 4 + 11 + 11 + 11 + 7;
    QCOMPARE(int(quint8(bytes[notesAt])), 7);
    QCOMPARE(int(quint8(bytes[notesAt + 3 + 16])), 8);
    // With notesAt at 56, the notes field ends at 56 + 3 + 16 = 75. Tag 8 is there, and its value
    // follows the head at 78.
    QCOMPARE(int(quint8(bytes[notesAt + 3 + 16 + 3])), priorityByte);
    // Past the notes come the 4-byte priority field, the user field of 3 + 6 bytes ("Ana" at two
    // bytes a character) and the 3-byte head of tag 10. That puts the status at 56 + 19 + 4 + 9 +
    // 3 = 91.
    const int statusAt = notesAt + 3 + 16 + 4 + 3 + 6 + 3;
    QCOMPARE(int(quint8(bytes[statusAt - 3])), 10);
    QCOMPARE(int(quint8(bytes[statusAt])), statusByte);

    const TodoReadResult read = TodoFile::parse(bytes);
    QVERIFY(read.ok());
    const TodoItem &item = read.items.first();
    QCOMPARE(item.title, QStringLiteral("Fazer"));
    // The line break after the last note line must not come back as an extra empty line.
    QCOMPARE(item.noteLines(), QStringList({QStringLiteral("n1"), QStringLiteral("n2")}));
    QCOMPARE(item.user, kUser);
    QCOMPARE(item.project, kProject);
    QCOMPARE(item.imageIndex, 1);
    // Also holds for the row that picks "Completado": on the add page the status alone neither
    // marks the item complete nor sets a completion date.
    QVERIFY(!item.complete);
    QCOMPARE(item.completionDate, 0.0);
    // Dates are day counts, so the due date is 60 days after creation.
    QCOMPARE(item.dueDate, item.creationDate + 60);
    // One millisecond of slack covers the rounding between a date and time and its fractional day
    // count.
    QVERIFY(fromDayCount(item.creationDate) >= before.addMSecs(-1));
}

void FrmNotesTest::todoListShowsItems()
{
    TodoItem open1;
    open1.title = QStringLiteral("aberto");
    open1.creationDate = toDayCount(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    open1.priority = 4;
    // A copy, so both items share the creation date and priority 4, which the list shows as "Muito
    // alta".
    TodoItem done = open1;
    done.title = QStringLiteral("feito");
    done.complete = true;
    done.status = 1;
    done.completionDate = toDayCount(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    // Completed first in the file: the loaded list keeps the file's order.
    TodoFile::write(todoFile(), {done, open1});
    auto w = open();
    TodoListModel *m = w->todoListPage->TodoList1->todoModel();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->index(0, TodoListModel::colTitle).data().toString(), QStringLiteral("feito"));
    QCOMPARE(m->index(0, TodoListModel::colComplete).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QVERIFY(m->index(0, TodoListModel::colTitle).data(Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(m->index(0, TodoListModel::colTitle).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    // Open items return no font, so the view uses its default; the struck-out font is for
    // completed items.
    QVERIFY(!m->index(1, TodoListModel::colTitle).data(Qt::FontRole).isValid());
    QCOMPARE(m->index(0, TodoListModel::colStatus).data().toString(), QStringLiteral("Completado"));
    QCOMPARE(m->index(1, TodoListModel::colPriority).data().toString(), QStringLiteral("Muito alta"));
    // The day has no leading zero but the month does, so 1 March 2026 reads "1/03/2026".
    QCOMPARE(m->index(1, TodoListModel::colCreation).data().toString(), QStringLiteral("1/03/2026"));
    QCOMPARE(m->index(0, TodoListModel::colCompletionDate).data().toString(), QStringLiteral("9/03/2026"));
    QCOMPARE(m->index(1, TodoListModel::colCompletionDate).data().toString(), QStringLiteral("None"));

    // The check box and in-place edits change the item and enable "Salvar".
    QVERIFY(m->setData(m->index(1, TodoListModel::colComplete), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(w->todoListPage->cxbtnToDoSave->isEnabled());
    // Ticking the check box also moves the status to completed, so the two stay in step when the
    // change is made in the list.
    QCOMPARE(m->items().at(1).status, std::uint8_t(TodoStatus::Completed));
    // The model takes the displayed name and stores its priority value, as the read from disk
    // below confirms.
    QVERIFY(m->setData(m->index(0, TodoListModel::colPriority), QStringLiteral("Baixa"), Qt::EditRole));
    QVERIFY(m->setData(m->index(0, TodoListModel::colTitle), QStringLiteral("renomeado"), Qt::EditRole));
    QTest::mouseClick(w->todoListPage->cxbtnToDoSave, Qt::LeftButton);
    const TodoReadResult read = TodoFile::read(todoFile());
    QCOMPARE(read.items.at(0).title, QStringLiteral("renomeado"));
    QCOMPARE(read.items.at(0).priority, std::uint8_t(TodoPriority::Low));
    QVERIFY(read.items.at(1).complete);
}

void FrmNotesTest::todoSurvivesReopenByteForByte()
{
    auto w = open();
    for (const char *title : {"um", "dois"}) {
        w->todoPage->cxtextedtTodoTitle->setText(QString::fromLatin1(title));
        QTest::mouseClick(w->todoPage->cxbtnTodoADD, Qt::LeftButton);
    }
    // Bytes as the first window left them, the reference for the comparison after reopening.
    const QByteArray written = test::readBytes(todoFile());
    QCOMPARE(TodoFile::parse(written).items.first().title, QStringLiteral("dois")); // added at the top
    w.reset();

    auto again = open();
    QCOMPARE(again->todoListPage->TodoList1->todoModel()->rowCount(), 2);
    QTest::mouseClick(again->todoListPage->TodoList1->viewport(), Qt::LeftButton);
    // A click in the list is enough to enable "Salvar", even though no item changed.
    QVERIFY(again->todoListPage->cxbtnToDoSave->isEnabled());
    QTest::mouseClick(again->cxbtnOK, Qt::LeftButton);
    QVERIFY(!again->isVisible());
    // Closing with OK while "Salvar" is enabled must leave exactly the same bytes, so reading and
    // writing an item may not alter it.
    QCOMPARE(test::readBytes(todoFile()), written);
}

void FrmNotesTest::damagedTodoFileKeptUntilSaved()
{
    TodoItem item;
    item.title = QStringLiteral("salvo");
    // Two equal items with five bytes cut from the end: the first record stays whole and the
    // second is incomplete, so one row is expected after loading.
    QByteArray bytes = TodoFile::serialize({item, item});
    bytes.chop(5);
    test::writeBytes(todoFile(), bytes);

    auto w = open();
    // The log was emptied in init(), so this single request comes from opening the window.
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Warning);
    QVERIFY(ui::requests().first().text.contains(QStringLiteral("danificado")));
    QCOMPARE(w->todoListPage->TodoList1->todoModel()->rowCount(), 1);
    // Notes still work.
    addNote(*w, QStringLiteral("n"), QStringLiteral("x"));
    QVERIFY(QFile::exists(notesFile()));
    // Storing a note must leave the damaged to-do file as it is.
    QCOMPARE(test::readBytes(todoFile()), bytes);

    // The warning names the copy that is kept before the file is replaced.
    const QString warning = ui::requests().first().text;
    const qsizetype at = warning.indexOf(todoFile() + QStringLiteral(".damaged-"));
    QVERIFY2(at > 0, qPrintable(warning));
    // The copy's name has a changing part after ".damaged-", so the path is taken from the
    // warning, up to the double quote that closes it.
    const QString copy = warning.mid(at, warning.indexOf(u'"', at) - at);

    // "Adicionar" saves at once: the damaged bytes go to the copy first.
    w->todoPage->cxtextedtTodoTitle->setText(QStringLiteral("novo"));
    QTest::mouseClick(w->todoPage->cxbtnTodoADD, Qt::LeftButton);
    QCOMPARE(test::readBytes(copy), bytes);
    // The new item plus the one that could be read from the damaged file.
    QCOMPARE(TodoFile::read(todoFile()).items.size(), 2);
    // Only the first write makes a copy.
    QTest::mouseClick(w->todoListPage->cxbtnClearAll, Qt::LeftButton);
    QTest::mouseClick(w->todoListPage->cxbtnToDoSave, Qt::LeftButton);
    // After the add and the save there is still one copy, the one named in the warning, and its
    // bytes are still the damaged ones.
    QCOMPARE(QDir(m_folder).entryList({QStringLiteral("*.damaged-*")}), QStringList{QFileInfo(copy).fileName()});
    QCOMPARE(test::readBytes(copy), bytes);
}

void FrmNotesTest::fullDiskKeepsFilesAndTyping()
{
    // The connection folder on a small disk filled to the last byte; the
    // event log stays on the test's own folder.
    test::FullDisk disk(m_env->path(), 512 * 1024);
    // Checks that the small disk can be used here before the test goes on.
    QUILLET_REQUIRE_FULLDISK(disk);
    // Set before open(), so the window and both path helpers use the small disk. The window is
    // declared after the disk and is therefore destroyed before it.
    m_folder = disk.path() + u'/';
    auto w = open();
    addNote(*w, QStringLiteral("Antiga"), QStringLiteral("guardada"));
    w->todoPage->cxtextedtTodoTitle->setText(QStringLiteral("feito"));
    QTest::mouseClick(w->todoPage->cxbtnTodoADD, Qt::LeftButton);
    // Both files exist before the disk is filled, so the test covers replacing a file and not just
    // creating one.
    const QByteArray notesBefore = test::readBytes(notesFile());
    const QByteArray todoBefore = test::readBytes(todoFile());
    QVERIFY(!notesBefore.isEmpty() && !todoBefore.isEmpty());
    QVERIFY(disk.fill());
    ui::requests().clear();
    // Waits until the first note's "Inserido." has gone; otherwise the label check after the
    // failed add could see the older success.
    QTRY_COMPARE_WITH_TIMEOUT(w->notePage->lblNoteAdded->text(), QStringLiteral("Ainda não inserido"), 3000);

    addNote(*w, QStringLiteral("Nova"), QStringLiteral("texto digitado"));
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().last().kind, ui::DialogKind::Error);
    QVERIFY2(ui::requests().last().text.contains(QStringLiteral("No space left on device")),
             qPrintable(ui::requests().last().text));
    QCOMPARE(w->notePage->cxTextEditNoteTitle->text(), QStringLiteral("Nova"));
    QCOMPARE(w->notePage->cxMemoNote->toPlainText(), QStringLiteral("texto digitado"));
    QCOMPARE(w->notePage->lblNoteAdded->text(), QStringLiteral("Ainda não inserido"));
    // A failed write must leave the new note out of the list too, so that the list and the file
    // agree.
    QCOMPARE(listTitles(w->noteListPage->cxListBoxNotesList), QStringList{QStringLiteral("Antiga")});
    QCOMPARE(test::readBytes(notesFile()), notesBefore);

    w->todoPage->cxtextedtTodoTitle->setText(QStringLiteral("outro"));
    QTest::mouseClick(w->todoPage->cxbtnTodoADD, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 2);
    QVERIFY(ui::requests().last().text.contains(QStringLiteral("No space left on device")));
    QCOMPARE(w->todoPage->cxtextedtTodoTitle->text(), QStringLiteral("outro"));
    // The item that could not be written is not kept in the list, and "Salvar" stays disabled as
    // before the click.
    QCOMPARE(w->todoListPage->TodoList1->todoModel()->rowCount(), 1);
    QVERIFY(!w->todoListPage->cxbtnToDoSave->isEnabled());
    QCOMPARE(test::readBytes(todoFile()), todoBefore);

    // With room again the same clicks store both.
    disk.release();
    addNote(*w, QStringLiteral("Nova"), QStringLiteral("texto digitado"));
    // The title "outro" is still in the edit from the failed attempt, so a click alone is enough.
    QTest::mouseClick(w->todoPage->cxbtnTodoADD, Qt::LeftButton);
    // Still the two errors from the full disk, so neither retry raised a dialog.
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(listTitles(w->noteListPage->cxListBoxNotesList), (QStringList{QStringLiteral("Antiga"), QStringLiteral("Nova")}));
    QCOMPARE(TodoFile::read(todoFile()).items.size(), 2);
}

void FrmNotesTest::unsavedTodoChangesAskBeforeClosing()
{
    TodoItem item;
    item.title = QStringLiteral("fica");
    TodoFile::write(todoFile(), {item});
    const QByteArray bytes = test::readBytes(todoFile());
    auto w = open();
    // Closing with nothing changed asks nothing.
    w->close();
    QVERIFY(ui::requests().isEmpty());
    // close() hid the window, so it is shown again for the remaining steps.
    w->show();

    // The delete button works on the current item, so one has to be selected first.
    w->todoListPage->TodoList1->setCurrentIndex(w->todoListPage->TodoList1->todoModel()->index(0, 3));
    QTest::mouseClick(w->todoListPage->cxbtnToDoDelItem, Qt::LeftButton);
    QCOMPARE(w->todoListPage->TodoList1->todoModel()->rowCount(), 0);
    QVERIFY(w->hasUnsavedTodoChanges());

    m_answer = QStringLiteral("no");
    QTest::mouseClick(w->frameTopBasic->btnCloseForm, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 1);
    // The close button and Escape both have to ask, and "no" keeps the window open each time.
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::YesNo);
    QVERIFY(w->isVisible());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QCOMPARE(ui::requests().size(), 2);
    QVERIFY(w->isVisible());

    m_answer = QStringLiteral("yes");
    QTest::mouseClick(w->frameTopBasic->btnCloseForm, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // Answering "yes" closes and drops the change: the deleted item is still in the file.
    QCOMPARE(test::readBytes(todoFile()), bytes);
}

void FrmNotesTest::salvarEnablingRules()
{
    TodoItem item;
    item.title = QStringLiteral("x");
    TodoFile::write(todoFile(), {item, item});
    auto w = open();
    QPushButton *save = w->todoListPage->cxbtnToDoSave;
    // Removals alone leave "Salvar" as it is; "Salvar" does nothing while disabled.
    QTest::mouseClick(w->todoListPage->cxbtnClearAll, Qt::LeftButton);
    // Clearing the list leaves the button disabled, and the click in the list below is what
    // enables it, although no items are left.
    QVERIFY(!save->isEnabled());
    w->todoListPage->TodoList1->setFocus();
    QTest::mouseClick(w->todoListPage->TodoList1->viewport(), Qt::LeftButton);
    QVERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!save->isEnabled());
    // An empty list is stored as its 4-byte item count of zero and nothing after it.
    QCOMPARE(test::readBytes(todoFile()), QByteArray(4, '\0'));
}

void FrmNotesTest::previewBand()
{
    TodoItem item;
    item.title = QStringLiteral("com notas");
    item.setNoteLines({QStringLiteral("primeira"), QStringLiteral("segunda")});
    TodoFile::write(todoFile(), {item});
    auto w = open();
    TodoListView *view = w->todoListPage->TodoList1;
    TodoListModel *m = view->todoModel();
    // Without the preview an item has no child rows. The preview is a single child row below the
    // item.
    QCOMPARE(m->rowCount(m->index(0, 0)), 0);
    // The height is set before the preview is switched on, so the band has to pick up the value
    // already in the spin box.
    w->todoListPage->cxspnedtTodoPreviewHeigth->setValue(60);
    w->todoListPage->cxcheckboxToDoPreview->setChecked(true);
    const QModelIndex band = m->index(0, 0, m->index(0, 0));
    QVERIFY(band.isValid());
    QCOMPARE(band.data().toString(), QStringLiteral("primeira\nsegunda"));
    // The band's text spans the full width instead of being squeezed into the first column.
    QVERIFY(view->isFirstColumnSpanned(0, m->index(0, 0)));
    QCOMPARE(view->visualRect(band).height(), 60);
    w->todoListPage->cxcheckboxToDoPreview->setChecked(false);
    // Unticking the box removes the child row again, so the model is back to plain items.
    QCOMPARE(m->rowCount(m->index(0, 0)), 0);
}

// Provides main() with an application object and runs the private slots in order, apart from
// init(), cleanup() and the _data functions. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(FrmNotesTest)
#include "tst_frmnotes.moc"
