/*
 * Builds a SQL editor on a Scintilla widget, with error marks, bookmarks, folding, name
 * completion, column hints and a floating find bar. Scintilla counts UTF-8 bytes while the
 * completion code and callers of the mark methods count QString units, so positions cross through
 * offsetOf and bytePosition. Typing, deleting in an open list and a shortcut lead to
 * showCompletions, whose choice comes back to insertCompletion. Jumps and hints resolve a name
 * through symbolAt; m_assist gates both paths. The find bar compares its text with the editor's
 * selection to decide whether to go on, replace or start a search.
 */
#include "sqleditor.h"

#include <Qsci/qscilexer.h>

#include "dialogs.h"
#include "textfile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolButton>
#include <QToolTip>

namespace quillet {

namespace {

const char *const kMonospace = "DejaVu Sans Mono";
// The id of the completion list among Scintilla's user lists.
constexpr int kCompletionList = 1;

// With both choices off the result is 0, which ignores case and also matches inside words. Only
// replaceAll needs these flags, as findText hands the same choices to findFirst.
int searchFlags(bool caseSensitive, bool wholeWord)
{
    int flags = 0;
    if (caseSensitive)
        flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (wholeWord)
        flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
    return flags;
}

} // namespace

SqlEditor::SqlEditor(QWidget *parent) : QsciScintilla(parent)
{
    // documentText and offsetOf decode the buffer as UTF-8 and bytePosition counts UTF-8 bytes, so
    // all offsets rest on this mode.
    setUtf8(true);
    QFont font(QString::fromLatin1(kMonospace), 10);
    // Where the named family is not installed, the hint makes Qt pick another fixed-width font, so
    // columns still line up.
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    setMarginsFont(font);

    // Margin 0: line numbers, wide enough for the current line count.
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    // The width is measured from a sample text: 1234 lines give the width of "001234", the two
    // zeros being the padding.
    auto fitNumbers = [this] {
        setMarginWidth(0, QStringLiteral("00") + QString::number(qMax(lines(), 1)));
    };
    fitNumbers();
    connect(this, &QsciScintilla::linesChanged, this, fitNumbers);

    // Margin 1: error and bookmark markers; a click toggles a bookmark.
    setMarginType(1, SymbolMargin);
    setMarginWidth(1, 14);
    setMarginSensitivity(1, true);
    // One bit per marker number. markersAtLine returns a mask of the same form, which is why the
    // same shifts test it further down.
    setMarginMarkerMask(1, (1 << ErrorMarker) | (1 << BookmarkMarker));
    markerDefine(QsciScintilla::RightTriangle, ErrorMarker);
    setMarkerBackgroundColor(QColor(200, 30, 30), ErrorMarker);
    setMarkerForegroundColor(QColor(120, 0, 0), ErrorMarker);
    markerDefine(QsciScintilla::Circle, BookmarkMarker);
    setMarkerBackgroundColor(QColor(0, 128, 128), BookmarkMarker);
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                // Clicks on other margins must not toggle bookmarks, and m_bookmarkClicks turned
                // off leaves this margin without effect.
                if (margin != 1 || !m_bookmarkClicks)
                    return;
                if (markersAtLine(line) & (1 << BookmarkMarker))
                    markerDelete(line, BookmarkMarker);
                else
                    markerAdd(line, BookmarkMarker);
            });

    // Margin 2: folding. The lexer supplies the fold levels.
    setFolding(BoxedTreeFoldStyle, 2);

    indicatorDefine(SquiggleIndicator, ErrorIndicator);
    setIndicatorForegroundColor(QColor(220, 0, 0), ErrorIndicator);

    setBraceMatching(SloppyBraceMatch);
    setAutoIndent(true);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setCaretLineVisible(true);
    setEolMode(EolUnix);
    followPalette();
    // The horizontal scroll bar appears only for lines that need it.
    setScrollWidth(1);
    // Tracking widens the range as longer lines are drawn, starting from the one pixel set above.
    setScrollWidthTracking(true);

    m_findBar = new SqlFindBar(this);
    m_findBar->hide();
    auto *find = new QShortcut(QKeySequence::Find, this);
    // This context keeps the key working while the focus is in the find bar, a child of the
    // editor, and keeps it from acting on another editor of the same window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { showFindBar(false); });
    auto *replace = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    replace->setContext(Qt::WidgetWithChildrenShortcut);
    connect(replace, &QShortcut::activated, this, [this] { showFindBar(true); });
    auto *again = new QShortcut(QKeySequence::FindNext, this);
    again->setContext(Qt::WidgetWithChildrenShortcut);
    // Works with the bar hidden too, on the text left in its field; an empty field makes it do
    // nothing.
    connect(again, &QShortcut::activated, m_findBar, &SqlFindBar::findNext);

    // SQL assistance, acting only once switched on (setSqlAssist).
    setAutoCompletionSource(AcsNone);
    auto *complete = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), this);
    complete->setContext(Qt::WidgetWithChildrenShortcut);
    connect(complete, &QShortcut::activated, this, [this] { showCompletions(CompletionTrigger::Request); });
    auto *definition = new QShortcut(QKeySequence(Qt::Key_F12), this);
    definition->setContext(Qt::WidgetWithChildrenShortcut);
    connect(definition, &QShortcut::activated, this, [this] { goToDefinition(caretOffset()); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &SqlEditor::charAdded);
    connect(this, &QsciScintilla::userListActivated, this, &SqlEditor::insertCompletion);
    // A deletion sends no SCN_CHARADDED, so the candidates for the shorter prefix are worked out
    // from here.
    connect(this, &QsciScintillaBase::SCN_AUTOCCHARDELETED, this,
            [this] { showCompletions(CompletionTrigger::Typing); });
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, &SqlEditor::showHint);
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
}

void SqlEditor::setSqlAssist(bool on)
{
    m_assist = on;
    // Dwell notifications come after 600 ms of a still mouse; SC_TIME_FOREVER stops them, so no
    // hint is looked up while assistance is off.
    SendScintilla(SCI_SETMOUSEDWELLTIME, on ? 600 : SC_TIME_FOREVER);
}

// The pointer leads into Scintilla's own buffer and holds only until the text changes, so it is
// decoded into a QString at once. The explicit length keeps a NUL in the text from cutting it
// short.
QString SqlEditor::documentText() const
{
    const auto *bytes = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QString::fromUtf8(bytes, SendScintilla(SCI_GETLENGTH));
}

// Decodes the bytes before the position and counts the result: after a leading "é", which takes
// two bytes, byte 2 becomes offset 1. Positions outside the document are clamped, so -1 gives 0.
qsizetype SqlEditor::offsetOf(long bytePos) const
{
    const auto *bytes = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QString::fromUtf8(bytes, qBound(0L, bytePos, SendScintilla(SCI_GETLENGTH))).size();
}

qsizetype SqlEditor::caretOffset() const
{
    return offsetOf(SendScintilla(SCI_GETCURRENTPOS));
}

bool SqlEditor::isCompletionListShown() const
{
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

// Returns whether a list is up afterwards. It is called anew for each key, so it must also take
// down a list that no longer fits.
bool SqlEditor::showCompletions(CompletionTrigger trigger)
{
    if (!m_assist || isReadOnly())
        return false;
    const bool wasShown = isCompletionListShown();
    const SqlCompletion c = completeAt(m_names.get(), documentText(), caretOffset(), &m_statements);
    // Typing opens a list after "name." or from three letters on: CUS does, CU does not. A list
    // that is already open needs just one letter, so one requested at C stays when U is typed.
    const bool wanted = trigger == CompletionTrigger::Request || c.qualified || c.prefix.size() >= 3
        || (wasShown && !c.prefix.isEmpty());
    if (c.inactive || c.items.isEmpty() || !wanted) {
        // The open list belongs to the earlier caret context, and its entries could still be
        // chosen if it were left standing.
        if (wasShown)
            SendScintilla(SCI_AUTOCCANCEL);
        return false;
    }
    // The best entries only: each letter typed filters the list again.
    constexpr qsizetype shownAtMost = 200;
    QByteArray list;
    for (const SqlCompletionItem &item : c.items.mid(0, shownAtMost)) {
        if (!list.isEmpty())
            list += '\n';
        list += item.text.toUtf8();
    }
    // The list is shown anew for every key typed, already filtered and in
    // our order, with its first entry selected; the choice is inserted here
    // (insertCompletion), since a quoted name does not start with the
    // letters typed. Names may hold blanks: one entry per line.
    SendScintilla(SCI_AUTOCSETSEPARATOR, long('\n'));
    // Scintilla's default type separator is "?", which would cut an entry containing one; a
    // control character takes its place.
    SendScintilla(SCI_AUTOCSETTYPESEPARATOR, long('\x1e'));
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    // Otherwise Scintilla would close the list as soon as no entry starts with the letters typed
    // since it opened, before charAdded could rebuild it.
    SendScintilla(SCI_AUTOCSETAUTOHIDE, 0L);
    // The default order takes the entries to be sorted by name already, which a best-first list is
    // not.
    SendScintilla(SCI_AUTOCSETORDER, long(SC_ORDER_CUSTOM));
    // A user list leaves the text alone when an entry is chosen and only reports it, with this
    // number, to insertCompletion.
    SendScintilla(SCI_USERLISTSHOW, long(kCompletionList), list.constData());
    return true;
}

void SqlEditor::insertCompletion(int list, const QString &text)
{
    if (list != kCompletionList)
        return;
    const QString all = documentText();
    const qsizetype caret = caretOffset();
    // The rest of the word after the caret is replaced too: with the caret after CUS in CUSTNO,
    // choosing CUSTOMER gives CUSTOMER and not CUSTOMERTNO.
    qsizetype end = caret;
    while (end < all.size() && (all[end].isLetterOrNumber() || all[end] == u'_' || all[end] == u'$'))
        ++end;
    // The signal brings only the list number and the chosen text, so the start of the word is
    // worked out again; just begin is used.
    const SqlCompletion c = completeAt(m_names.get(), all, caret, &m_statements);
    // Both ends are converted before the replacement, since they are offsets into the text as it
    // is now.
    const long from = bytePosition(c.begin);
    const long to = bytePosition(end);
    const QByteArray bytes = text.toUtf8();
    SendScintilla(SCI_SETTARGETSTART, from);
    SendScintilla(SCI_SETTARGETEND, to);
    SendScintilla(SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    // The caret goes behind the inserted name, counted in bytes of the new text, however long the
    // replaced word was.
    SendScintilla(SCI_GOTOPOS, from + long(bytes.size()));
}

void SqlEditor::charAdded(int ch)
{
    if (!m_assist)
        return;
    // Any character beyond ASCII is treated as a letter, so an accented one keeps the list going;
    // its code may also be too large for a single QChar.
    const QChar c = ch < 0x80 ? QChar(ch) : QChar(u'a');
    // These characters can belong to a name or, like the dot, lead to its next part. Others, such
    // as a blank or a comma, end the name and close the list.
    if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.' || c == u'"')
        showCompletions(CompletionTrigger::Typing);
    else if (isCompletionListShown())
        SendScintilla(SCI_AUTOCCANCEL);
}

SqlSymbol SqlEditor::symbolAt(qsizetype offset) const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return quillet::symbolAt(m_names.get(), documentText(), offset, &m_statements);
}

// Only announces the name; opening the object is up to the receiver of the signal. False tells
// mousePressEvent to treat the click as an ordinary one.
bool SqlEditor::goToDefinition(qsizetype offset)
{
    if (!m_assist)
        return false;
    const SqlSymbol symbol = symbolAt(offset);
    if (!symbol.valid())
        return false;
    emit definitionRequested(symbol.kind, symbol.object, symbol.column);
    return true;
}

QString SqlEditor::hintAt(qsizetype offset) const
{
    return m_assist ? columnHint(symbolAt(offset)) : QString();
}

void SqlEditor::showHint(int position, int x, int y)
{
    // Scintilla reports -1 when the mouse rests away from any text.
    if (position < 0)
        return;
    const QString hint = hintAt(offsetOf(position));
    if (!hint.isEmpty())
        QToolTip::showText(viewport()->mapToGlobal(QPoint(x, y)), hint, viewport());
}

void SqlEditor::mousePressEvent(QMouseEvent *event)
{
    if (m_assist && event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const QPoint at = event->position().toPoint();
        // This variant gives -1 when no character is close to the point, so a Ctrl+click in the
        // blank area beside a line does not jump to the nearest name.
        const long pos = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, long(at.x()), long(at.y()));
        if (pos >= 0 && goToDefinition(offsetOf(pos))) {
            // The base class does not see a click that led to a definition, so caret and selection
            // stay where they were.
            event->accept();
            return;
        }
    }
    QsciScintilla::mousePressEvent(event);
}

void SqlEditor::setLexer(QsciLexer *lexer)
{
    QsciScintilla::setLexer(lexer);
    // Each lexer carries its own paper and colours. The palette is applied after the base call
    // because followPalette asks lexer() for the one now in use.
    followPalette();
}

void SqlEditor::changeEvent(QEvent *event)
{
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        followPalette();
}

void SqlEditor::followPalette()
{
    const QPalette pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor text = pal.color(QPalette::Text);
    // Lightness runs from 0 to 255, so the middle divides dark styles from light ones.
    const bool dark = base.lightness() < 128;
    if (QsciLexer *lx = lexer()) {
        lx->setDefaultPaper(base);
        lx->setDefaultColor(text);
        // The style number -1 sets the paper of every style at once.
        lx->setPaper(base, -1);
        for (int style = 0; style < 128; ++style) {
            // An empty description marks a style number the lexer does not use.
            if (lx->description(style).isEmpty())
                continue;
            // Starting from the lexer's default and not its present colour keeps repeated runs
            // from building on each other, so going from light to dark and back restores the
            // colours.
            QColor c = lx->defaultColor(style);
            // The lexers' colours are drawn for a light paper; plain text takes the palette's.
            if (c == QColor(Qt::black))
                c = text;
            else if (dark && c.lightness() < 160)
                c = QColor::fromHsl(c.hslHue(), qMin(255, c.hslSaturation()), 175);
            // On dark paper a blue of (0, 0, 127), lightness 63, arrives here with the same hue at
            // lightness 175; on light paper it is unchanged.
            lx->setColor(c, style);
        }
    } else {
        setPaper(base);
        setColor(text);
    }
    setCaretForegroundColor(text);
    // The current line stands out a little from the paper, on either kind of style.
    setCaretLineBackgroundColor(dark ? base.lighter(140) : QColor(232, 242, 242));
    setMarginsBackgroundColor(pal.color(QPalette::Window));
    setMarginsForegroundColor(pal.color(QPalette::WindowText));
    setFoldMarginColors(pal.color(QPalette::Window), pal.color(QPalette::Window));
}

QStringList SqlEditor::textLines() const
{
    // The lines as shown: a final line break leaves an empty last line.
    const QString all = text();
    QStringList lines = splitLines(all);
    if (all.endsWith(u'\n') || all.endsWith(u'\r'))
        lines.append(QString());
    return lines;
}

// No line break is added after the last line, so A, B and an empty string give "A\nB\n", matching
// what textLines returns. setText also clears the undo history.
void SqlEditor::setTextLines(const QStringList &lines)
{
    setText(lines.join(u'\n'));
}

bool SqlEditor::findText(const QString &text, bool caseSensitive, bool wholeWord, bool forward)
{
    if (text.isEmpty())
        return false;
    // Backwards the search starts before the current selection, so the same
    // match is not found again.
    int line = -1, index = -1;
    // With -1 for line and index findFirst starts at the cursor. A backward search gets the start
    // of the selection instead.
    if (!forward && hasSelectedText()) {
        int l2, i2;
        getSelection(&line, &index, &l2, &i2);
    }
    // The text is taken literally, not as a regular expression. The search wraps round at the end
    // of the document, and a match inside a folded block is made visible.
    return findFirst(text, false, caseSensitive, wholeWord, true, forward, line, index, true);
}

// Repeats the last findFirst with the options it was given; without one it returns false.
bool SqlEditor::findNextMatch()
{
    return findNext();
}

int SqlEditor::replaceAll(const QString &text, const QString &replacement, bool caseSensitive,
                          bool wholeWord)
{
    // An empty text would match at every position and the loop would not come to an end.
    if (text.isEmpty())
        return 0;
    const QByteArray what = text.toUtf8();
    const QByteArray with = replacement.toUtf8();
    SendScintilla(SCI_SETSEARCHFLAGS, searchFlags(caseSensitive, wholeWord));
    int count = 0;
    long pos = 0;
    // Groups all replacements into one undo step. The loop leaves only by break, so the matching
    // endUndoAction is reached.
    beginUndoAction();
    for (;;) {
        // Replacements change the length, and both searching and replacing move the target, so the
        // range is set afresh each round.
        const long end = SendScintilla(SCI_GETLENGTH);
        SendScintilla(SCI_SETTARGETSTART, pos);
        SendScintilla(SCI_SETTARGETEND, end);
        const long found = SendScintilla(SCI_SEARCHINTARGET, what.size(), what.constData());
        if (found < 0)
            break;
        // The search has left the target on the match, so this replaces just that; the result is
        // the replacement's length in bytes. Replacing "a" by "aa" in "aba" goes on from 2, finds
        // the last "a" at 3 and ends with "aabaa" and a count of 2.
        const long replaced = SendScintilla(SCI_REPLACETARGET, with.size(), with.constData());
        // Continue after the replacement, so a replacement that contains the
        // searched text is not replaced again.
        pos = found + replaced;
        ++count;
    }
    endUndoAction();
    return count;
}

// The reverse of offsetOf: encodes the text before the offset and counts its bytes, so offset 1 in
// "éa" gives 2. Offsets outside the text are clamped to its ends.
long SqlEditor::bytePosition(qsizetype offset) const
{
    const QString all = text();
    offset = qBound<qsizetype>(0, offset, all.size());
    return long(QStringView(all).left(offset).toUtf8().size());
}

void SqlEditor::markError(qsizetype begin, qsizetype end)
{
    const long from = bytePosition(begin);
    // An end before begin counts as an empty range, which is still filled with a length of one so
    // that a bare error position can be seen.
    const long to = bytePosition(qMax(begin, end));
    // Filling acts on whichever indicator is current, so it has to be chosen first.
    SendScintilla(SCI_SETINDICATORCURRENT, ErrorIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, from, qMax(1L, to - from));
    // Only the line where the error begins gets the marker, even if the range covers several.
    markErrorLine(int(SendScintilla(SCI_LINEFROMPOSITION, from)));
}

void SqlEditor::markErrorLine(int line)
{
    markerAdd(line, ErrorMarker);
}

// Takes away both marks that markError sets. Bookmarks have their own marker number and stay.
void SqlEditor::clearErrors()
{
    SendScintilla(SCI_SETINDICATORCURRENT, ErrorIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
    markerDeleteAll(ErrorMarker);
}

bool SqlEditor::hasErrorAt(qsizetype offset) const
{
    return SendScintilla(SCI_INDICATORVALUEAT, ErrorIndicator, bytePosition(offset)) != 0;
}

bool SqlEditor::hasErrorMarker(int line) const
{
    // markersAtLine is not declared const in QScintilla although it only reads, hence the cast.
    return (const_cast<SqlEditor *>(this)->markersAtLine(line) & (1 << ErrorMarker)) != 0;
}

// Scintilla styles text only as far as it has been needed for display, so the whole document, 0 to
// -1, is styled first; blocks further down would otherwise be missed.
void SqlEditor::foldAllBlocks(bool fold)
{
    // Fold levels exist only for lexed lines.
    SendScintilla(SCI_COLOURISE, 0L, -1L);
    SendScintilla(SCI_FOLDALL, fold ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
}

// False means the line is hidden in a folded block; a line merely scrolled out of view still
// counts as shown.
bool SqlEditor::isLineShown(int line) const
{
    return SendScintilla(SCI_GETLINEVISIBLE, line) != 0;
}

void SqlEditor::showFindBar(bool withReplace)
{
    // The order matters: the replace fields decide the size of the bar, and the size decides where
    // placeFindBar puts it.
    m_findBar->setReplaceVisible(withReplace);
    m_findBar->adjustSize();
    placeFindBar();
    m_findBar->show();
    m_findBar->raise();
    // A selection across lines does not suit a one-line field, so the text of the last search is
    // kept then.
    if (hasSelectedText() && !selectedText().contains(u'\n'))
        m_findBar->edtFind->setText(selectedText());
    m_findBar->edtFind->setFocus();
    m_findBar->edtFind->selectAll();
}

void SqlEditor::resizeEvent(QResizeEvent *event)
{
    QsciScintilla::resizeEvent(event);
    // No layout manages the bar, so it must be moved by hand. A hidden one can wait, as
    // showFindBar places it before showing it.
    if (m_findBar && m_findBar->isVisible())
        placeFindBar();
}

void SqlEditor::placeFindBar()
{
    const QRect area = viewport()->geometry();
    // Top right with a gap of 4 pixels: with a right edge at 599, a bar 300 wide starts at 295. In
    // a view narrower than the bar the left edge wins, which keeps the search field in reach.
    m_findBar->move(qMax(area.left(), area.right() - m_findBar->width() - 4), area.top() + 4);
}

// ---------------------------------------------------------------------------

SqlFindBar::SqlFindBar(SqlEditor *editor) : QFrame(editor), m_editor(editor)
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    // The bar lies over the text, which would show through without a filled background.
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(3);

    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("Localizar"));
    edtFind->setClearButtonEnabled(true);
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));
    edtReplace->setPlaceholderText(QStringLiteral("Substituir por"));
    chkCase = new QCheckBox(QStringLiteral("Aa"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setToolTip(QStringLiteral("Diferenciar maiúsculas e minúsculas"));
    btnFindNext = new QToolButton(this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setText(QStringLiteral("Próximo"));
    btnReplace = new QToolButton(this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplace->setText(QStringLiteral("Substituir"));
    btnReplaceAll = new QToolButton(this);
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    btnReplaceAll->setText(QStringLiteral("Todos"));
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);

    layout->addWidget(edtFind);
    layout->addWidget(chkCase);
    layout->addWidget(btnFindNext);
    layout->addWidget(edtReplace);
    layout->addWidget(btnReplace);
    layout->addWidget(btnReplaceAll);
    layout->addWidget(close);

    connect(edtFind, &QLineEdit::returnPressed, this, &SqlFindBar::findNext);
    connect(btnFindNext, &QToolButton::clicked, this, &SqlFindBar::findNext);
    connect(btnReplace, &QToolButton::clicked, this, &SqlFindBar::replaceOne);
    connect(btnReplaceAll, &QToolButton::clicked, this, &SqlFindBar::replaceEvery);
    connect(close, &QToolButton::clicked, this, [this] {
        // Hiding alone would not put the focus back into the text.
        hide();
        m_editor->setFocus();
    });
}

void SqlFindBar::setReplaceVisible(bool visible)
{
    edtReplace->setVisible(visible);
    btnReplace->setVisible(visible);
    btnReplaceAll->setVisible(visible);
}

void SqlFindBar::findNext()
{
    const QString what = edtFind->text();
    if (what.isEmpty())
        return;
    // The selection already holds this text: go on from it; otherwise start a
    // new search at the cursor.
    const bool same = m_editor->hasSelectedText()
        && m_editor->selectedText().compare(what, chkCase->isChecked() ? Qt::CaseSensitive
                                                                       : Qt::CaseInsensitive) == 0;
    // findNextMatch fails when no search came before, for instance when the user selected the word
    // by hand; findText then starts one.
    showFound(same ? m_editor->findNextMatch() || m_editor->findText(what, chkCase->isChecked())
                   : m_editor->findText(what, chkCase->isChecked()));
}

// Replaces only when the selection is a match, then moves on to the next. The first press may
// therefore just find, and the second replace what the user has seen.
void SqlFindBar::replaceOne()
{
    const QString what = edtFind->text();
    if (what.isEmpty())
        return;
    if (m_editor->hasSelectedText()
        && m_editor->selectedText().compare(what, chkCase->isChecked() ? Qt::CaseSensitive
                                                                       : Qt::CaseInsensitive) == 0)
        m_editor->replaceSelectedText(edtReplace->text());
    showFound(m_editor->findText(what, chkCase->isChecked()), true);
}

void SqlFindBar::replaceEvery()
{
    const bool replaced = m_editor->replaceAll(edtFind->text(), edtReplace->text(), chkCase->isChecked()) > 0;
    // With an empty field nothing was searched, so there is no result to report.
    if (!edtFind->text().isEmpty())
        showFound(replaced, true);
}

// Turns the search field reddish after a failed search and back to normal after a successful one.
// The message comes on top of that, where notFoundMessages allows it; replacing only picks its
// wording.
void SqlFindBar::showFound(bool found, bool replacing)
{
    if (!found && m_editor->notFoundMessages() && !edtFind->text().isEmpty())
        ui::showMessage(m_editor, replacing ? QStringLiteral("Text not found")
                                            : QStringLiteral("Text %s not found").replace(QLatin1String("%s"), edtFind->text()));
    QPalette p = edtFind->palette();
    // The normal colour is taken from the bar's palette, because the field's own may still hold
    // the red of an earlier failure.
    p.setColor(QPalette::Base, found || edtFind->text().isEmpty() ? palette().color(QPalette::Base)
                                                                 : QColor(255, 220, 220));
    edtFind->setPalette(p);
}

void SqlFindBar::keyPressEvent(QKeyEvent *event)
{
    // The line edits leave Escape to their parent, so it arrives here from either field. It is not
    // passed on, which keeps it from also closing a dialog around the editor.
    if (event->key() == Qt::Key_Escape) {
        hide();
        m_editor->setFocus();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace quillet
