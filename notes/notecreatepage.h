#pragma once
// Inner tab "Criar anotação" of the notes window: the note being written.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillet::notes {

class NoteCreatePage : public QWidget {
    Q_OBJECT
public:
    explicit NoteCreatePage(QWidget *parent = nullptr);

    QLabel *lblNoteTitle = nullptr;
    QLineEdit *cxTextEditNoteTitle = nullptr;
    QLabel *lblNoteProject = nullptr;
    QLineEdit *cxTextEditNoteProject = nullptr;
    QLabel *lblNoteUser = nullptr;
    QLineEdit *cxTextEditNoteUser = nullptr;
    QLabel *lblNote = nullptr;
    QPlainTextEdit *cxMemoNote = nullptr;
    QLabel *lblNoteAdded = nullptr;
    QLabel *jvImgOK = nullptr;
    QPushButton *cxbtnNoteAdd = nullptr;
    QPushButton *cxbtnNotesClear = nullptr;

signals:
    // The title edit lost the focus.
    void titleLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quillet::notes
