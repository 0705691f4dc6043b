#pragma once
// The program's script editor: one QsciScintilla set up once with line
// numbers, a fold margin, markers, an error indicator and find/replace, so
// every window that edits SQL or a settings file behaves the same. The
// highlighting comes from a lexer given to it (SqlLexer, TaggedSettingsLexer).

#include "sqlcompletion.h"

#include <Qsci/qsciscintilla.h>

#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace quillet {

class SqlFindBar;

class SqlEditor : public QsciScintilla {
    Q_OBJECT
public:
    // Marker numbers of the symbol margin.
    enum Marker { ErrorMarker = 0, BookmarkMarker = 1 };

    explicit SqlEditor(QWidget *parent = nullptr);

    // The text as lines, one per editor line (an empty text has none);
    // setTextLines replaces the whole text.
    QStringList textLines() const;
    void setTextLines(const QStringList &lines);

    // Find and replace, with wrap-around. findText selects the match.
    bool findText(const QString &text, bool caseSensitive = false, bool wholeWord = false,
                  bool forward = true);
    bool findNextMatch();
    // Replaces every occurrence as one undo step; answers how many were replaced.
    int replaceAll(const QString &text, const QString &replacement, bool caseSensitive = false,
                   bool wholeWord = false);

    // Error marks: the indicator under a range of the text (QString offsets
    // into text(), as the statement splitter reports them) and a marker on
    // its first line.
    void markError(qsizetype begin, qsizetype end);
    void markErrorLine(int line);
    void clearErrors();
    bool hasErrorAt(qsizetype offset) const;
    bool hasErrorMarker(int line) const;

    // Lexes the whole text, then folds (or unfolds) every block.
    void foldAllBlocks(bool fold);
    // Whether a line (0-based) is shown, i.e. not inside a folded block.
    bool isLineShown(int line) const;

    SqlFindBar *findBar() const { return m_findBar; }
    void showFindBar(bool withReplace = false);

    // A click in the symbol margin toggles a bookmark (on by default); an
    // editor with markers of its own turns it off and handles marginClicked.
    void setBookmarkOnMarginClick(bool on) { m_bookmarkClicks = on; }
    // The find bar also says "Text %s not found" (find) and "Text not found"
    // (replace) through the dialog seam when a search fails (off by default).
    void setNotFoundMessages(bool on) { m_notFoundMessages = on; }
    bool notFoundMessages() const { return m_notFoundMessages; }

    static constexpr int ErrorIndicator = 8;

    // SQL assistance: the completion list (Ctrl+Space, and by itself after
    // "." and after three letters of a name), go to definition (F12 or
    // Ctrl+click) and column hints. Off by default (the settings editors);
    // without an index of names only keywords are offered.
    void setSqlAssist(bool on);
    bool sqlAssist() const { return m_assist; }
    void setNameIndex(std::shared_ptr<const SqlNameIndex> index) { m_names = std::move(index); }
    const SqlNameIndex *nameIndex() const { return m_names.get(); }
    // Shows the list for the word at the caret. Typing asks for three
    // letters or a dot before it; Ctrl+Space shows it for an empty word too.
    enum class CompletionTrigger { Typing, Request };
    bool showCompletions(CompletionTrigger trigger = CompletionTrigger::Request);
    bool isCompletionListShown() const;
    // The caret as an offset into text().
    qsizetype caretOffset() const;
    // The name at an offset of text(), resolved against the statement.
    SqlSymbol symbolAt(qsizetype offset) const;
    // Asks the window to show the definition of the name at an offset
    // (definitionRequested); false when no known object is there.
    bool goToDefinition(qsizetype offset);
    // The tool tip a column name at an offset gets ("" for none).
    QString hintAt(qsizetype offset) const;

    // Sets the lexer and takes its colours over to the style's palette.
    void setLexer(QsciLexer *lexer = nullptr) override;

signals:
    // F12 or Ctrl+click on a known name; column is set for a column.
    void definitionRequested(quillet::SqlNameKind kind, const QString &object, const QString &column);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The document's text, and the offset into it of a byte position.
    QString documentText() const;
    qsizetype offsetOf(long bytePos) const;
    void charAdded(int ch);
    // The list's choice replaces the word at the caret.
    void insertCompletion(int list, const QString &text);
    void showHint(int position, int x, int y);

    // Text, paper, margins and the lexer's colours follow the palette: on a
    // dark style the syntax colours are lightened so they stay readable.
    void followPalette();

    long bytePosition(qsizetype offset) const;
    void placeFindBar();

    SqlFindBar *m_findBar = nullptr;
    bool m_bookmarkClicks = true;
    bool m_notFoundMessages = false;
    bool m_assist = false;
    std::shared_ptr<const SqlNameIndex> m_names;
    mutable StatementLocator m_statements; // the split kept between keystrokes
};

// The small find/replace bar the editor shows at its top right corner
// (Ctrl+F, Ctrl+H; F3 finds again; Escape hides it).
class SqlFindBar : public QFrame {
    Q_OBJECT
public:
    explicit SqlFindBar(SqlEditor *editor);

    QLineEdit *edtFind = nullptr;
    QLineEdit *edtReplace = nullptr;
    QCheckBox *chkCase = nullptr;
    QToolButton *btnFindNext = nullptr;
    QToolButton *btnReplace = nullptr;
    QToolButton *btnReplaceAll = nullptr;

    void setReplaceVisible(bool visible);
    void findNext();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void replaceOne();
    void replaceEvery();
    void showFound(bool found, bool replacing = false);

    SqlEditor *m_editor;
};

} // namespace quillet
