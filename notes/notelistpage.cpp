/*
 * Shows the note titles beside a coloured preview of the chosen note. The page builds the widgets
 * and the two menu actions; loading, editing and deleting are done by the window that connects to
 * them. The highlighter colours the preview line by line and carries one bit of state from line to
 * line, which tells whether the line lies inside the note's comment block.
 */
#include "notelistpage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>

namespace quillet::notes {

namespace {

// "Key: value" lines with the key in bold colour, and the note between
// "/*" and "*/" as a comment.
class PreviewHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        QTextCharFormat comment;
        comment.setForeground(QColor(0x30, 0x70, 0x30));
        // The first line has no predecessor and gets -1 from Qt, which counts here as outside the
        // comment.
        const int state = previousBlockState() == 1 ? 1 : 0;
        if (text.trimmed() == QLatin1String("/*")) {
            setFormat(0, int(text.size()), comment);
            setCurrentBlockState(1);
            return;
        }
        if (state == 1) {
            setFormat(0, int(text.size()), comment);
            setCurrentBlockState(text.trimmed() == QLatin1String("*/") ? 0 : 1);
            return;
        }
        setCurrentBlockState(0);
        // Takes the text up to the first colon, which needs at least one character before it: in
        // "a: b: c" the two characters "a:" are coloured, and ": b" has no key. Static, so the
        // pattern is not built anew for each line.
        static const QRegularExpression key(QStringLiteral("^([^:]+:)"));
        const QRegularExpressionMatch m = key.match(text);
        if (m.hasMatch()) {
            QTextCharFormat f;
            f.setForeground(QColor(0x00, 0x50, 0xa0));
            f.setFontWeight(QFont::Bold);
            setFormat(0, int(m.capturedLength(1)), f);
        }
    }
};

} // namespace

NoteListPage::NoteListPage(QWidget *parent) : QWidget(parent)
{
    cxSplitterNotes = new QSplitter(Qt::Horizontal, this);
    cxSplitterNotes->setObjectName(QStringLiteral("cxSplitterNotes"));
    cxListBoxNotesList = new QListWidget(cxSplitterNotes);
    cxListBoxNotesList->setObjectName(QStringLiteral("cxListBoxNotesList"));
    cxListBoxNotesList->setAccessibleName(QStringLiteral("Lista de anotações"));
    memoNotePreview = new QPlainTextEdit(cxSplitterNotes);
    memoNotePreview->setObjectName(QStringLiteral("memoNotePreview"));
    memoNotePreview->setAccessibleName(QStringLiteral("Anotação"));
    // The document becomes the parent and deletes the highlighter, so no pointer is kept. It
    // colours again by itself whenever the preview text changes.
    new PreviewHighlighter(memoNotePreview->document());
    cxSplitterNotes->addWidget(cxListBoxNotesList);
    cxSplitterNotes->addWidget(memoNotePreview);
    // Extra width is shared one part to the list and three to the preview.
    cxSplitterNotes->setStretchFactor(0, 1);
    cxSplitterNotes->setStretchFactor(1, 3);

    mniNoteDelete = new QAction(QStringLiteral("Apagar anotação selecionada"), this);
    mniNoteDelete->setObjectName(QStringLiteral("mniNoteDelete"));
    mniNoteEdit = new QAction(QStringLiteral("Editar anotação selecionada"), this);
    mniNoteEdit->setObjectName(QStringLiteral("mniNoteEdit"));
    cxListBoxNotesList->addAction(mniNoteDelete);
    cxListBoxNotesList->addAction(mniNoteEdit);
    // With this policy Qt builds the context menu from the actions added to the list, in the order
    // they were added.
    cxListBoxNotesList->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(cxSplitterNotes);
}

} // namespace quillet::notes
