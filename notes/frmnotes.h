#pragma once
// The notes window: titled notes kept in "<connection>.Notes" and a to-do
// list kept in "<connection>.TodoList", both in the connection folder.

#include "formbasic.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QLabel;
class QTabWidget;
class QPushButton;
class QTimer;

namespace quillet::notes {

class NotesFile;
class NoteCreatePage;
class NoteListPage;
class TodoCreatePage;
class TodoListPage;
class TodoListView;

class TfrmNotes : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmNotes(QWidget *parent = nullptr);
    ~TfrmNotes() override;

    // aPath: the connection folder; aProject: the connection name (base name
    // of both files); aUser: the user's name stored with notes and to-dos.
    void Inicializar(const QString &aPath, const QString &aProject, const QString &aUser);

    void NoteClear();
    void TodoClear();
    void NotesListLoad();
    void NoteShow(const QString &aTitle, bool aEdit);
    // Stores the note of the editing page; false when it was refused.
    bool NoteWrite();

    QString p_User() const { return FUser; }
    QString p_Path() const { return FPath; }
    QString p_Project() const { return FProject; }
    bool p_Initiated() const { return FInitiated; }
    QString todoFileName() const;
    // Changes of the to-do list not yet written to its file.
    bool hasUnsavedTodoChanges() const { return m_todoDirty; }

    QTabWidget *cxPageControlPrinc = nullptr;
    QTabWidget *cxPageControlNotes = nullptr;
    QTabWidget *cxPageControlTodo = nullptr;
    NoteCreatePage *notePage = nullptr;
    NoteListPage *noteListPage = nullptr;
    TodoCreatePage *todoPage = nullptr;
    TodoListPage *todoListPage = nullptr;
    QPushButton *cxbtnOK = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cxTextEditNoteTitleExit();
    void cxbtnNoteAddClick();
    void cxListBoxNotesListClick();
    void deleteSelectedNote();
    void editSelectedNote();
    void cxbtnTodoADDClick();
    void cxbtnToDoSaveClick();
    // Writes the list; false, with the user told why, when it was not written.
    bool saveTodoList();
    void cxbtnToDoDelItemClick();
    void cxbtnClearAllClick();
    void TodoList1Click();
    void previewChanged();
    void cxbtnOKClick();
    void loadTodoFile();
    // Asks before unsaved to-do changes are dropped; true when the window may close.
    bool mayClose();
    // Shows "Inserido." on a status label for a second.
    void flashAdded(QLabel *label, QTimer *timer);

    QString FUser;
    QString FPath;
    QString FProject;
    bool FInitiated = false;
    std::unique_ptr<NotesFile> FNotes;
    bool m_todoDirty = false;
    // Set while the to-do file on disk is one that could not be read whole:
    // where it is copied before the list first replaces it.
    QString m_damagedTodoCopy;
    QTimer *m_noteAddedTimer = nullptr;
    QTimer *m_todoAddedTimer = nullptr;
};

} // namespace quillet::notes
