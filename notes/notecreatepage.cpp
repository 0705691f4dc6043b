/*
 * Lays out the page where a note is typed and reports when the user moves away from the title. The
 * page stores and checks nothing itself: its controls are public, and the notes window reads them,
 * fills them and connects to the buttons. An event filter on the title edit turns a real change of
 * focus into titleLeft, on which the window looks for a note of the same title and shows or hides
 * the check mark.
 */
#include "notecreatepage.h"

#include "formbasic.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillet::notes {

namespace {

// Drawn in code, so no image file is needed. The points span 3 to 17 across and 4 to 15 down; half
// the pen width of 3 adds 1.5 on each side, so the stroke reaches from 1.5 to 18.5 and stays
// inside the 20 pixels.
QPixmap checkMark()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x90, 0x30), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 10), QPointF(8, 15), QPointF(17, 4)}));
    return pm;
}

} // namespace

NoteCreatePage::NoteCreatePage(QWidget *parent) : QWidget(parent)
{
    lblNoteTitle = named(new QLabel(QStringLiteral("Titulo"), this), "lblNoteTitle");
    cxTextEditNoteTitle = named(new QLineEdit(this), "cxTextEditNoteTitle");
    jvImgOK = named(new QLabel(this), "jvImgOK");
    jvImgOK->setPixmap(checkMark());
    jvImgOK->setAccessibleName(QStringLiteral("Título novo"));
    jvImgOK->hide();
    lblNoteProject = named(new QLabel(QStringLiteral("Projeto"), this), "lblNoteProject");
    cxTextEditNoteProject = named(new QLineEdit(this), "cxTextEditNoteProject");
    // Project and user are reached by mouse and not by Tab, so Tab goes from the title straight to
    // the note. Both can still be changed after a click.
    cxTextEditNoteProject->setFocusPolicy(Qt::ClickFocus);
    lblNoteUser = named(new QLabel(QStringLiteral("Usuario"), this), "lblNoteUser");
    cxTextEditNoteUser = named(new QLineEdit(this), "cxTextEditNoteUser");
    cxTextEditNoteUser->setFocusPolicy(Qt::ClickFocus);
    lblNote = named(new QLabel(QStringLiteral("Nota"), this), "lblNote");
    cxMemoNote = named(new QPlainTextEdit(this), "cxMemoNote");
    // The same text as kNotAdded in frmnotes.cpp, which the window puts back after each addition;
    // change both together.
    lblNoteAdded = named(new QLabel(QStringLiteral("Ainda não inserido"), this), "lblNoteAdded");
    cxbtnNoteAdd = named(new QPushButton(QStringLiteral("Adicionar"), this), "cxbtnNoteAdd");
    cxbtnNotesClear = named(new QPushButton(QStringLiteral("Limpar"), this), "cxbtnNotesClear");

    lblNoteTitle->setBuddy(cxTextEditNoteTitle);
    lblNoteProject->setBuddy(cxTextEditNoteProject);
    lblNoteUser->setBuddy(cxTextEditNoteUser);
    lblNote->setBuddy(cxMemoNote);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblNoteTitle, 0, 0);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(cxTextEditNoteTitle, 1);
    titleRow->addWidget(jvImgOK);
    grid->addLayout(titleRow, 0, 1);
    grid->addWidget(lblNoteProject, 1, 0);
    grid->addWidget(cxTextEditNoteProject, 1, 1);
    grid->addWidget(lblNoteUser, 2, 0);
    grid->addWidget(cxTextEditNoteUser, 2, 1);
    grid->addWidget(lblNote, 3, 0, Qt::AlignTop);
    grid->addWidget(cxMemoNote, 3, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblNoteAdded, 1);
    buttons->addWidget(cxbtnNotesClear);
    buttons->addWidget(cxbtnNoteAdd);
    grid->addLayout(buttons, 4, 0, 1, 2);

    // Without the filter titleLeft would not be emitted, and titles would go unchecked while
    // typing a note.
    cxTextEditNoteTitle->installEventFilter(this);
}

bool NoteCreatePage::eventFilter(QObject *watched, QEvent *event)
{
    // Only a move to another control counts: not the window losing the
    // activation (a message box, closing) nor a popup.
    if (watched == cxTextEditNoteTitle && event->type() == QEvent::FocusOut) {
        // Tab or a click on another control passes the test and emits. The window's answer may be
        // a message box, which takes the activation; that loss has ActiveWindowFocusReason and so
        // does not emit again.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            emit titleLeft();
    }
    // The event is passed on in each case, so the edit still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillet::notes
