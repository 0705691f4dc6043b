/*
 * Exercises the SQL editor widget and its two lexers without showing a window. Text operations are
 * checked through the editor's own interface: lines in and out, replace, the find bar and error
 * marks. Highlighting and folding are read back from Scintilla through small helpers, which force
 * the lexer to run first and then query a style or fold level. A sample profile with fixed line
 * numbers serves the folding tests, and the last test swaps palettes to check the colours.
 */
#include "sqleditor.h"
#include "sqllexer.h"
#include "taggedlexer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace quillet;
using Sci = QsciScintillaBase;

namespace {

// Scintilla styles text lazily, usually when it is painted, and these editors are never shown;
// colouring from 0 to -1 (the end) makes the style available now. The index counts characters,
// while SCI_GETSTYLEAT wants a byte position, so positionFromLineIndex has to convert it or
// accented lines would be read at the wrong place.
int styleAt(SqlEditor &e, int line, int index)
{
    Sci &base = e;
    base.SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
    const long pos = e.positionFromLineIndex(line, index);
    return int(base.SendScintilla(Sci::SCI_GETSTYLEAT, pos));
}

// Returns Scintilla's raw value, in which the depth shares one number with flags such as the
// header bit. Fold levels are set by the lexer, so the document is coloured first here as well.
int foldLevel(SqlEditor &e, int line)
{
    e.SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
    return int(e.SendScintilla(Sci::SCI_GETFOLDLEVEL, line));
}

bool isHeader(SqlEditor &e, int line) { return foldLevel(e, line) & Sci::SC_FOLDLEVELHEADERFLAG; }
// Scintilla counts depth from SC_FOLDLEVELBASE, 0x400. A raw level of 0x2401 is a header line
// (flag 0x2000) at depth 1: the mask removes the flag and the subtraction the base.
int depth(SqlEditor &e, int line) { return (foldLevel(e, line) & Sci::SC_FOLDLEVELNUMBERMASK) - Sci::SC_FOLDLEVELBASE; }

// The folding tests address these lines by index: the section opens at 2 and closes at 11, its
// keys open at 3 and 7, the header at 6. Inserting or removing a line means renumbering those
// tests.
const QStringList kProfile{
    QStringLiteral("Arquivo de configuração"),
    QStringLiteral("<Manager Quillet Desc=\"Configuração de conexão\">"),
    QStringLiteral("<Section Nome=\"VENDAS\">"),
    QStringLiteral("    <Key Nome=\"Porta\" Tipo=\"Integer\">"),
    QStringLiteral("      3050"),
    QStringLiteral("    </key>"),
    QStringLiteral("  <Header Nome=\"Login\">"),
    QStringLiteral("    <Key Nome=\"Usuario\" Tipo=\"String\">"),
    QStringLiteral("      SYSDBA"),
    QStringLiteral("    </key>"),
    QStringLiteral("  </Header>"),
    QStringLiteral("</Section>"),
    QStringLiteral("</Manager>"),
};

} // namespace

class SqlEditorTest : public QObject {
    Q_OBJECT
private slots:
    void linesRoundTrip();
    void replaceAll_data();
    void replaceAll();
    void findBar();
    void errorMarksUseTextOffsets();
    void taggedHighlighting();
    void taggedFolding();
    void taggedFoldingFollowsEdits();
    void blockChange_data();
    void blockChange();
    void sqlKeywords();
    void coloursFollowThePalette_data();
    void coloursFollowThePalette();
};

void SqlEditorTest::linesRoundTrip()
{
    SqlEditor e;
    // The empty line at the end is the delicate part, as joining and splitting text easily loses
    // it. An empty list must also come back empty and not as one empty line.
    const QStringList lines{QStringLiteral("a"), QString(), QStringLiteral("ção"), QString()};
    e.setTextLines(lines);
    QCOMPARE(e.textLines(), lines);
    e.setTextLines({});
    QCOMPARE(e.textLines(), QStringList());
}

void SqlEditorTest::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    QTest::newRow("ignoring case") << "select A from a;" << "a" << "b" << false << true << "select b from b;" << 2;
    QTest::newRow("matching case") << "select A from a;" << "a" << "b" << true << true << "select A from b;" << 1;
    QTest::newRow("inside words") << "aaa" << "a" << "b" << false << false << "bbb" << 3;
    // The replacement contains the search text, so the search must go on after what was inserted.
    // "a a" gives "aa aa" with two replacements; searching the inserted text again would never
    // finish.
    QTest::newRow("replacement holds the text") << "a a" << "a" << "aa" << false << false << "aa aa" << 2;
    QTest::newRow("accented text") << "ação, AÇÃO" << "ação" << "acao" << true << false << "acao, AÇÃO" << 1;
    QTest::newRow("not found") << "abc" << "x" << "y" << false << false << "abc" << 0;
    // An empty search text matches nowhere by this contract: the count is 0 and the text stays as
    // it was.
    QTest::newRow("empty search") << "abc" << "" << "y" << false << false << "abc" << 0;
}

void SqlEditorTest::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWord);
    QFETCH(QString, expected);
    QFETCH(int, count);
    SqlEditor e;
    e.setText(text);
    QCOMPARE(e.replaceAll(find, with, caseSensitive, wholeWord), count);
    QCOMPARE(e.text(), expected);
    // One undo step brings everything back.
    if (count > 0) {
        e.undo();
        QCOMPARE(e.text(), text);
    }
}

void SqlEditorTest::findBar()
{
    SqlEditor e;
    e.setTextLines({QStringLiteral("SELECT nome FROM clientes;"), QStringLiteral("select NOME from fornecedores;")});
    e.showFindBar(true);
    SqlFindBar *bar = e.findBar();
    // The editor itself is never shown, so isVisible() would be false for its children;
    // isVisibleTo asks whether the bar would appear if the editor did.
    QVERIFY(bar->isVisibleTo(&e));
    QVERIFY(bar->edtReplace->isVisibleTo(bar));
    bar->edtFind->setText(QStringLiteral("nome"));
    QTest::mouseClick(bar->btnFindNext, Qt::LeftButton);
    QCOMPARE(e.selectedText(), QStringLiteral("nome"));
    int line, index;
    e.getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    QTest::mouseClick(bar->btnFindNext, Qt::LeftButton);
    QCOMPARE(e.selectedText(), QStringLiteral("NOME"));
    e.getCursorPosition(&line, &index);
    QCOMPARE(line, 1);

    bar->edtReplace->setText(QStringLiteral("apelido"));
    QTest::mouseClick(bar->btnReplace, Qt::LeftButton);
    // QScintilla returns a line together with its line break; this is the last line and has none,
    // so it can be compared with the bare text.
    QCOMPARE(e.text(1), QStringLiteral("select apelido from fornecedores;"));
    bar->chkCase->setChecked(true);
    bar->edtFind->setText(QStringLiteral("FROM"));
    bar->edtReplace->setText(QStringLiteral("from"));
    QTest::mouseClick(bar->btnReplaceAll, Qt::LeftButton);
    QCOMPARE(e.textLines(), (QStringList{QStringLiteral("SELECT nome from clientes;"),
                                         QStringLiteral("select apelido from fornecedores;")}));
    QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY(!bar->isVisibleTo(&e));
}

void SqlEditorTest::errorMarksUseTextOffsets()
{
    SqlEditor e;
    // Multi-byte characters before the mark: offsets are characters, not bytes.
    e.setText(QStringLiteral("-- descrição ação\nSELECT x FROM y;"));
    // The first line takes 18 characters with its line break and "SELECT " another 7, so x is
    // character 25. In UTF-8 the four accented letters before it take two bytes each, which puts
    // it at byte 29; treating 25 as a byte position would mark part of SELECT instead.
    const qsizetype x = e.text().indexOf(QStringLiteral("x FROM"));
    e.markError(x, x + 1);
    QVERIFY(e.hasErrorAt(x));
    // The marked range is half open: x + 1 is the end passed to markError and is not marked
    // itself.
    QVERIFY(!e.hasErrorAt(x + 1));
    QVERIFY(!e.hasErrorAt(x - 2));
    QVERIFY(e.hasErrorMarker(1));
    QVERIFY(!e.hasErrorMarker(0));
    e.clearErrors();
    QVERIFY(!e.hasErrorAt(x));
    QVERIFY(!e.hasErrorMarker(1));
}

void SqlEditorTest::taggedHighlighting()
{
    SqlEditor e;
    // QScintilla's setLexer does not take ownership, so the editor is passed to the lexer as its
    // parent.
    e.setLexer(new TaggedSettingsLexer(&e));
    e.setTextLines({QStringLiteral("<Section Nome=\"Sectional ção\">"), QStringLiteral("  KEY desc Tipos </key>")});
    using L = TaggedSettingsLexer;
    QCOMPARE(styleAt(e, 0, 0), int(L::Symbol));   // <
    QCOMPARE(styleAt(e, 0, 1), int(L::TagWord));  // Section
    QCOMPARE(styleAt(e, 0, 9), int(L::TagWord));  // Nome
    QCOMPARE(styleAt(e, 0, 13), int(L::Symbol));  // =
    QCOMPARE(styleAt(e, 0, 14), int(L::Quoted));  // "Sectional ção"
    // Index 20 lies inside "Sectional", which begins with a tag word. Within quotes it must stay
    // quoted text.
    QCOMPARE(styleAt(e, 0, 20), int(L::Quoted));
    QCOMPARE(styleAt(e, 0, 29), int(L::Symbol));  // >
    QCOMPARE(styleAt(e, 1, 2), int(L::TagWord));  // KEY, any letter case
    QCOMPARE(styleAt(e, 1, 6), int(L::TagWord));  // desc
    QCOMPARE(styleAt(e, 1, 11), int(L::Default)); // Tipos is another word
    QCOMPARE(styleAt(e, 1, 18), int(L::Symbol));  // /
    QCOMPARE(styleAt(e, 1, 19), int(L::TagWord)); // key
}

void SqlEditorTest::taggedFolding()
{
    SqlEditor e;
    e.setLexer(new TaggedSettingsLexer(&e));
    e.setTextLines(kProfile);
    // Blocks open at section, header and key lines; the manager is no block.
    const QList<int> headers{2, 3, 6, 7};
    for (int line = 0; line < kProfile.size(); ++line)
        QCOMPARE(isHeader(e, line), headers.contains(line));
    // A line that opens a block keeps the depth outside it, and the following lines are one
    // deeper. Section 0, key 1, its value 2; after </key> the header is back at 1, its key at 2
    // and that value at 3. A closing line still counts as inside, so the depth drops only on the
    // line after it.
    QCOMPARE(depth(e, 1), 0);
    QCOMPARE(depth(e, 2), 0);
    QCOMPARE(depth(e, 4), 2);  // value inside the key
    QCOMPARE(depth(e, 5), 2);  // </key> closes inside its block
    QCOMPARE(depth(e, 6), 1);
    QCOMPARE(depth(e, 8), 3);
    QCOMPARE(depth(e, 11), 1); // </Section>
    QCOMPARE(depth(e, 12), 0);

    e.foldAllBlocks(true);
    QVERIFY(e.isLineShown(2));
    for (int line = 3; line <= 11; ++line)
        QVERIFY(!e.isLineShown(line));
    QVERIFY(e.isLineShown(12));
    e.foldAllBlocks(false);
    for (int line = 0; line < kProfile.size(); ++line)
        QVERIFY(e.isLineShown(line));
}

void SqlEditorTest::taggedFoldingFollowsEdits()
{
    SqlEditor e;
    e.setLexer(new TaggedSettingsLexer(&e));
    e.setTextLines(kProfile);
    QCOMPARE(depth(e, 12), 0);
    // Deleting "</Section>" leaves everything after it inside the section.
    e.setSelection(11, 0, 12, 0);
    e.removeSelectedText();
    QCOMPARE(depth(e, 11), 1);
    e.insertAt(QStringLiteral("</Section>\n"), 11, 0);
    QCOMPARE(depth(e, 12), 0);
}

void SqlEditorTest::blockChange_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("change");
    QTest::newRow("section") << QByteArray("<Section Nome=\"A\">") << 1;
    QTest::newRow("header indented") << QByteArray("  <Header Nome=\"B\">") << 1;
    QTest::newRow("key") << QByteArray("    <Key Nome=\"C\" Tipo=\"String\">") << 1;
    QTest::newRow("key end lower case") << QByteArray("    </key>") << -1;
    QTest::newRow("key end capital") << QByteArray("</Key>") << -1;
    // The result is the net change of a line: +1 for the opening tag and -1 for the closing one
    // cancel out, so such a line starts no foldable block.
    QTest::newRow("key on one line") << QByteArray("<Key Nome=\"C\">v</key>") << 0;
    QTest::newRow("manager") << QByteArray("<Manager Quillet Desc=\"x\">") << 0;
    QTest::newRow("manager end") << QByteArray("</Manager>") << 0;
    QTest::newRow("value") << QByteArray("      3050") << 0;
}

void SqlEditorTest::blockChange()
{
    // blockChange is static and works on the bytes of one line, so the counting rule behind the
    // fold depths can be tested without an editor.
    QFETCH(QByteArray, line);
    QFETCH(int, change);
    QCOMPARE(TaggedSettingsLexer::blockChange(line), change);
}

void SqlEditorTest::sqlKeywords()
{
    SqlEditor e;
    e.setLexer(new SqlLexer(&e));
    e.setText(QStringLiteral("select suspend, nome from t; -- x"));
    QCOMPARE(styleAt(e, 0, 0), int(QsciLexerSQL::Keyword));
    QCOMPARE(styleAt(e, 0, 7), int(QsciLexerSQL::Keyword)); // Firebird's SUSPEND
    QCOMPARE(styleAt(e, 0, 16), int(QsciLexerSQL::Identifier));
    QCOMPARE(styleAt(e, 0, 29), int(QsciLexerSQL::CommentLine));
}

void SqlEditorTest::coloursFollowThePalette_data()
{
    QTest::addColumn<bool>("tagged");
    QTest::newRow("sql") << false;
    QTest::newRow("tagged settings") << true;
}

// On a dark style the paper is the palette's, plain text is light and the
// syntax colours are lightened; the current line is not a bright bar.
void SqlEditorTest::coloursFollowThePalette()
{
    QFETCH(bool, tagged);
    SqlEditor e;
    // The casts give both branches the common type QsciLexer *; a conditional expression cannot
    // combine two unrelated derived pointer types.
    QsciLexer *lexer = tagged ? static_cast<QsciLexer *>(new TaggedSettingsLexer(&e))
                              : static_cast<QsciLexer *>(new SqlLexer(&e));
    e.setLexer(lexer);
    QPalette dark = e.palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 34));
    dark.setColor(QPalette::Text, QColor(225, 225, 225));
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    // The palette changes after the lexer was attached, so the colours have to be worked out again
    // at this point and not only in setLexer.
    e.setPalette(dark);
    QCOMPARE(lexer->paper(0), QColor(30, 30, 34));
    for (int style = 0; style < 128; ++style) {
        // An empty description is QScintilla's way of saying that a lexer does not use a style
        // number, so those are skipped. Lightness runs from 0 to 255, and each style in use must
        // reach 150 to be readable on the dark paper.
        if (lexer->description(style).isEmpty())
            continue;
        QVERIFY2(lexer->color(style).lightness() >= 150, qPrintable(lexer->description(style)));
    }
    // Scintilla stores colours as blue, green, red from the high byte down, so 0xf2f2e8 means red
    // 0xe8, green 0xf2 and blue 0xf2.
    QVERIFY(e.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK) != 0xf2f2e8); // not the light bar

    // Back on a light style the program's own colours return.
    QPalette light = dark;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    e.setPalette(light);
    QCOMPARE(lexer->paper(0), QColor(Qt::white));
    if (!tagged)
        QCOMPARE(lexer->color(QsciLexerSQL::Keyword), QColor(0, 0, 160));
}

QTEST_MAIN(SqlEditorTest)
#include "tst_sqleditor.moc"
