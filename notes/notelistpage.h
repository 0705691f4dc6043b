#pragma once
// Inner tab "Lista de anotações" of the notes window: the note titles with
// their context menu and, after a splitter, the preview of the chosen note.

#include <QWidget>

class QAction;
class QListWidget;
class QPlainTextEdit;
class QSplitter;

namespace quillet::notes {

class NoteListPage : public QWidget {
    Q_OBJECT
public:
    explicit NoteListPage(QWidget *parent = nullptr);

    QListWidget *cxListBoxNotesList = nullptr;
    QAction *mniNoteDelete = nullptr; // "Apagar anotação selecionada"
    QAction *mniNoteEdit = nullptr;   // "Editar anotação selecionada"
    QSplitter *cxSplitterNotes = nullptr;
    // What is typed here is not stored.
    QPlainTextEdit *memoNotePreview = nullptr;
};

} // namespace quillet::notes
