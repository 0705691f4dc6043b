// The SQL editor's knowledge of the database: completion candidates at a
// caret, names resolved for go to definition and hints, against the metadata
// read from a small sales schema; and the Queries page driven by keys.

#include "queriespage.h"
#include "codepage.h"
#include "sqlcompletion.h"
#include "sqleditor.h"
#include "treepage.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace quillet;
using namespace quillet::workbench;

namespace {

// The caret's place in a case's text.
constexpr char16_t kCaret = u'@';

// Keeps the candidates in list order. The order matters, because the tests compare either the
// whole list or its leading entries.
QStringList texts(const QList<SqlCompletionItem> &items)
{
    QStringList out;
    for (const SqlCompletionItem &i : items)
        out << i.text;
    return out;
}

} // namespace

// The name index is built once in initTestCase and only read afterwards, so the editor logic tests
// can run in any order. The page test opens its own connection to the same database file instead.
class TestCompletion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void candidates_data();
    void candidates();
    void symbols_data();
    void symbols();
    void keywordsWithoutIndex();
    void locatorFollowsEdits();
    void queriesPageKeys();

private:
    test::TestEnv m_env;
    QString m_db;
    // The tests hand out the raw pointer from get(), so this member has to keep the index alive
    // for the whole run.
    std::shared_ptr<const SqlNameIndex> m_index;
};

void TestCompletion::initTestCase()
{
    // Set before any workbench exists, because queriesPageKeys passes this folder on to its bench.
    ProjectsFolder = m_env.file(QStringLiteral("projects"));
    m_db = m_env.file(QStringLiteral("sales.fdb"));
    test::createFixtureDatabase(m_db);
    // Metadata can only be read once the fixture database is on disk, so this has to follow its
    // creation.
    m_index = SqlNameIndex::build(*test::readMetadata(m_db));
}

void TestCompletion::candidates_data()
{
    // Each text holds exactly one '@' at the caret. The test takes it out before asking for
    // candidates, so "sel@" becomes "sel" with the caret at offset 3.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("first"); // the candidates expected first, in order
    QTest::addColumn<bool>("exact");        // and no others

    // The %1 marks a place inside a procedure body. SET TERM makes '^' the terminator, so the
    // semicolons in the body do not end the statement, and the declared names are still in reach
    // at the caret.
    const QString psql = QStringLiteral(
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P_TEST (P_LIMIT INTEGER) RETURNS (P_TOTAL NUMERIC(12,2)) AS\n"
        "DECLARE VARIABLE V_COUNT INTEGER;\n"
        "BEGIN\n"
        "  V_COUNT = 0;\n"
        "  %1\n"
        "END^\n"
        "SET TERM ; ^\n");
    const QString cte = QStringLiteral(
        "WITH RICH AS (SELECT FIRST_NAME, SALARY FROM EMPLOYEE WHERE SALARY > 1000) %1");

    // A column of the FROM's table comes before the domain and the table of
    // the same prefix.
    QTest::newRow("column before domain")
        << "select * from CUSTOMER where CUS@" << QStringList{"CUST_NO", "CUSTOMER", "CUSTNO"} << false;
    // Exact, because after "e." only EMPLOYEE's columns may appear. A column that belongs to
    // DEPARTMENT alone, such as BUDGET, would fail the row.
    QTest::newRow("alias") << "select * from EMPLOYEE e join DEPARTMENT d on e.@"
                           << QStringList{"EMP_NO", "FIRST_NAME", "LAST_NAME", "DEPT_NO", "SALARY"} << true;
    // The typed prefix is lower case and the stored names are upper case, so matching has to
    // ignore case.
    QTest::newRow("second alias, typed")
        << "select * from EMPLOYEE e join DEPARTMENT d on e.DEPT_NO = d.dep@" << QStringList{"DEPT_NO", "DEPARTMENT"} << true;
    QTest::newRow("columns of both relations")
        << "select LOC@ from EMPLOYEE e join DEPARTMENT d on d.DEPT_NO = e.DEPT_NO" << QStringList{"LOCATION"} << false;
    // The prefix is typed without a quote, yet the candidate carries its quotes: the name is lower
    // case and has a space, and SQL would not accept it bare.
    QTest::newRow("quoted lower-case table") << "select * from ord@" << QStringList{"\"order items\""} << false;
    QTest::newRow("its columns quoted") << "select o.@ from \"order items\" o"
                                        << QStringList{"\"item id\"", "\"qty\"", "PRICE"} << true;
    // The inner select has three items but offers two names. An expression counts under its alias,
    // DOUBLE_PAY, and count(*) has no alias and is left out.
    QTest::newRow("derived table")
        << "select x.@ from (select EMP_NO, SALARY * 2 as DOUBLE_PAY, count(*) from EMPLOYEE group by 1, 2) x"
        << QStringList{"EMP_NO", "DOUBLE_PAY"} << true;
    // The star has to be expanded through the index, since the derived table names no column
    // itself.
    QTest::newRow("derived table star") << "select x.@ from (select * from DEPARTMENT) x"
                                        << QStringList{"DEPT_NO", "DEPARTMENT", "BUDGET", "LOCATION"} << true;
    QTest::newRow("cte by alias") << cte.arg("select r.@ from RICH r") << QStringList{"FIRST_NAME", "SALARY"} << true;
    QTest::newRow("cte without dot") << cte.arg("select SAL@ from RICH") << QStringList{"SALARY"} << false;
    QTest::newRow("view columns") << "select * from PHONE_LIST p where p.L@" << QStringList{"LAST_NAME", "LOCATION"} << true;
    QTest::newRow("update set") << "update CUSTOMER set CIT@" << QStringList{"CITY"} << false;
    // After FROM a relation leads the other names with the same prefix. They stay in the list
    // behind it, so the row is not exact.
    QTest::newRow("after from: relations") << "select * from EMP@" << QStringList{"EMPLOYEE", "EMPNO"} << false;
    QTest::newRow("statement start: keywords") << "sel@" << QStringList{"SELECT"} << false;
    // The alias c exists only in the middle statement. The row passes only if the text is split
    // first and the caret's own statement is the one searched.
    QTest::newRow("statement among others")
        << "select 1 from RDB$DATABASE;\nselect * from CUSTOMER c where c.CI@ ;\nselect * from EMPLOYEE;"
        << QStringList{"CITY"} << true;
    QTest::newRow("execute procedure inputs") << "execute procedure ADD_EMP_PROJ(@" << QStringList{"EMP_NO", "PROJ_ID"} << false;
    // The first argument is already typed, yet DNO is still expected ahead of YEAR_FROM: inputs
    // that have a value are not dropped from the list.
    QTest::newRow("selectable procedure inputs") << "select * from DEPT_BUDGET('100', @" << QStringList{"DNO", "YEAR_FROM"} << false;
    QTest::newRow("procedure outputs by alias") << "select b.@ from DEPT_BUDGET('100', 2024) b"
                                                << QStringList{"TOT", "HEADS"} << true;
    QTest::newRow("psql variable") << psql.arg("V_C@") << QStringList{"V_COUNT"} << false;
    // After a colon only the procedure's own names fit. Both the input P_LIMIT and the output
    // P_TOTAL match "P_", and no column or keyword may join them.
    QTest::newRow("psql parameter after colon")
        << psql.arg("SELECT COUNT(*) FROM EMPLOYEE WHERE SALARY > :P_@") << QStringList{"P_LIMIT", "P_TOTAL"} << true;
    QTest::newRow("psql column in a body statement")
        << psql.arg("SELECT COUNT(*) FROM EMPLOYEE WHERE SAL@") << QStringList{"SALARY"} << false;
    QTest::newRow("grant to: users and roles") << "grant select on CUSTOMER to @"
                                               << QStringList{"ANA", "GUEST_USER", "SALES_MGR"} << false;
    QTest::newRow("next value for: generators") << "select next value for CUS@ from RDB$DATABASE"
                                                << QStringList{"CUST_NO_GEN"} << false;
    QTest::newRow("line comment") << "select * from CUSTOMER -- where CUS@" << QStringList{} << true;
    QTest::newRow("block comment") << "select * from CUSTOMER /* CUS@ */" << QStringList{} << true;
    QTest::newRow("string") << "select * from CUSTOMER where CITY = 'CUS@'" << QStringList{} << true;
    // A literal without its closing quote runs to the end of the text, so the caret counts as
    // inside it and nothing is offered.
    QTest::newRow("open string") << "select * from CUSTOMER where CITY = 'CUS@" << QStringList{} << true;
    // A qualifier that matches no relation gives an empty list, not a fall back to the columns of
    // CUSTOMER.
    QTest::newRow("unknown qualifier") << "select * from CUSTOMER where x.@" << QStringList{} << true;
}

void TestCompletion::candidates()
{
    QFETCH(QString, text);
    QFETCH(QStringList, first);
    QFETCH(bool, exact);
    // The marker's index is also the caret offset once the marker is gone, because only the text
    // after it moves.
    const qsizetype caret = text.indexOf(kCaret);
    text.remove(caret, 1);
    const QStringList got = texts(completeAt(m_index.get(), text, caret).items);
    // In the other rows later entries are free to change. mid() stops at the end of a short list,
    // so too few candidates show up as a failed comparison and not as an access out of range.
    if (exact)
        QCOMPARE(got, first);
    else
        QCOMPARE(got.mid(0, first.size()), first);
}

void TestCompletion::symbols_data()
{
    // The caret may stand inside a word or at its end. The kind travels as an int, since the enum
    // is not registered as a test data type here.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("hint");

    const int column = int(SqlNameKind::Column);
    // The hint has a line each for the qualified name, the type and the nullability, then one for
    // a default if there is one. A column based on a named domain shows the domain with its base
    // type in brackets, as in "CUSTNO (INTEGER)".
    QTest::newRow("qualified column")
        << "select * from CUSTOMER c where c.CU@ST_NO = 1" << column << "CUSTOMER" << "CUST_NO"
        << "CUSTOMER.CUST_NO\nCUSTNO (INTEGER)\nNOT NULL";
    QTest::newRow("column of the FROM") << "select CIT@Y, COUNTRY from CUSTOMER" << column << "CUSTOMER" << "CITY"
                                        << "CUSTOMER.CITY\nVARCHAR(25) CHARACTER SET WIN1252\nNULL";
    // The caret is just past the last letter, which still counts as being on the word.
    QTest::newRow("default") << "select COUNTRY@ from CUSTOMER" << column << "CUSTOMER" << "COUNTRY"
                             << "CUSTOMER.COUNTRY\nVARCHAR(15) CHARACTER SET WIN1252\nNULL\nDEFAULT 'Brasil'";
    // This row and the next use the same word, BUDGET. In a select list it is the column; in the
    // type position of a definition it is the domain.
    QTest::newRow("column named like its domain")
        << "select BUDG@ET from DEPARTMENT" << column << "DEPARTMENT" << "BUDGET"
        << "DEPARTMENT.BUDGET\nBUDGET (NUMERIC(12, 2))\nNULL\nDEFAULT 50000";
    QTest::newRow("the domain in a definition") << "create table T (B BUDG@ET)" << int(SqlNameKind::Domain)
                                                << "BUDGET" << "" << "";
    QTest::newRow("alias stands for its table") << "select e@.EMP_NO from EMPLOYEE e" << int(SqlNameKind::Table)
                                                << "EMPLOYEE" << "" << "";
    QTest::newRow("procedure") << "execute procedure ADD_EMP@_PROJ 1, 'X'" << int(SqlNameKind::Procedure)
                               << "ADD_EMP_PROJ" << "" << "";
    // The caret is next to a space within the quotes, so the quoted name must be read as one word.
    // The object comes back without its quotes.
    QTest::newRow("quoted table") << "select * from \"order @items\"" << int(SqlNameKind::Table) << "order items"
                                  << "" << "";
    QTest::newRow("keyword") << "sel@ect 1 from RDB$DATABASE" << int(SqlNameKind::None) << "" << "" << "";
}

void TestCompletion::symbols()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, object);
    QFETCH(QString, column);
    QFETCH(QString, hint);
    const qsizetype at = text.indexOf(kCaret);
    text.remove(at, 1);
    const SqlSymbol s = symbolAt(m_index.get(), text, at);
    QCOMPARE(int(s.kind), kind);
    QCOMPARE(s.object, object);
    QCOMPARE(s.column, column);
    // columnHint is called for every kind of symbol, and has to give an empty text for those that
    // are not columns.
    QCOMPARE(columnHint(s), hint);
}

void TestCompletion::keywordsWithoutIndex()
{
    // The creation window's editor has no database: keywords only.
    const SqlCompletion c = completeAt(nullptr, QStringLiteral("create datab"), 12);
    // The caret, 12, is the length of "create datab", so the prefix being completed is "datab".
    QCOMPARE(texts(c.items), QStringList{"DATABASE"});
    // Without an index CUSTOMER and its columns are unknown even though the text names the table,
    // and no keyword begins with "CUS".
    QVERIFY(completeAt(nullptr, QStringLiteral("select * from CUSTOMER where CUS"), 32).items.isEmpty());
}

void TestCompletion::locatorFollowsEdits()
{
    // An editor's locator re-splits only around each change; after every
    // edit it must agree with a split of the whole text (a new locator).
    QString text = QStringLiteral(
        "select 1 from RDB$DATABASE;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN SELECT 1 FROM RDB$DATABASE INTO :X; END^\n"
        "SET TERM ; ^\n"
        "update CUSTOMER set CITY = 'a;b' where CUST_NO = 1;\n"
        "/* ; */ delete from EMPLOYEE;\n"
        "select 2 from RDB$DATABASE;\n");
    // Chosen to move statement borders: terminators, quotes and comment marks that can change how
    // all the text after them is read, and a SET TERM that changes the terminator itself.
    const QStringList inserts{"x", ";", "'", "/*", "*/", "SET TERM # ;\n", "\n", "\"", "END^"};
    StatementLocator kept;
    // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
    QRandomGenerator random(5);
    for (int edit = 0; edit < 300; ++edit) {
        // The upper bound is exclusive, so the added one lets an edit land at the very end of the
        // text.
        const qsizetype at = random.bounded(int(text.size()) + 1);
        // About a third of the edits remove one to five characters. At the end of the text there
        // is nothing to remove, so those turn into inserts.
        if (random.bounded(3) == 0 && at < text.size())
            text.remove(at, random.bounded(1, 6));
        else
            text.insert(at, inserts.at(random.bounded(int(inserts.size()))));
        // Checking every seventh offset limits the cost over 300 edits. Only the first question
        // after an edit meets a changed text; the later ones test what the kept locator has stored
        // for it.
        for (qsizetype offset = 0; offset <= text.size(); offset += 7) {
            StatementLocator fresh;
            QCOMPARE(kept.rangeAt(text, offset), fresh.rangeAt(text, offset));
        }
    }
}

void TestCompletion::queriesPageKeys()
{
    test::Session session;
    QVERIFY(session.connectLocal(m_db));
    // Declared after the session, so that it is destroyed first even when a check fails and the
    // function returns early.
    test::Bench bench(session.session, ProjectsFolder);
    QVERIFY(bench.open());
    TfrmScriptSQL &wb = *bench.wb;
    auto *page = bench.get<QueriesPage>("cxTabSheetConsultas");
    wb.cxPageControlMaster->setCurrentWidget(page);
    wb.activateWindow();
    // Keyboard focus takes effect only in an active window, so the key presses have to wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&wb));
    SqlEditor *editor = page->advMemoConsulta;
    editor->setFocus();

    // Three letters open the list; Enter takes its first entry.
    QTest::keyClicks(editor, QStringLiteral("select * from CUSTOMER where cu"));
    // Two letters must not open the list; the third one, typed next, does.
    QVERIFY(!editor->isCompletionListShown());
    QTest::keyClicks(editor, QStringLiteral("s"));
    QVERIFY(editor->isCompletionListShown());
    // While the list is open Return accepts the entry and adds no line break. The typed "cus" is
    // replaced, not extended, as the text below shows.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->isCompletionListShown());
    QCOMPARE(editor->text(), QStringLiteral("select * from CUSTOMER where CUST_NO"));
    // A dot opens it at once.
    editor->setText(QStringLiteral("select  from CUSTOMER c"));
    // Column 7 lies between the two spaces after "select", so the typed text becomes "select c.
    // from CUSTOMER c".
    editor->setCursorPosition(0, 7);
    QTest::keyClicks(editor, QStringLiteral("c."));
    QVERIFY(editor->isCompletionListShown());
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!editor->isCompletionListShown());

    // Ctrl+Enter runs the statement under the caret, alone.
    QSignalSpy done(page, &QueriesPage::queryFinished);
    editor->setText(QStringLiteral("select 1 as A from RDB$DATABASE;\n"
                                   "select CUST_NO, CITY from CUSTOMER;\n"
                                   "select 3 as C from RDB$DATABASE;"));
    // Lines count from 0, so this is inside the middle statement.
    editor->setCursorPosition(1, 10);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    // The query finishes in the background. The spy was attached before the key press, and wait()
    // runs the event loop until the signal or the deadline.
    QVERIFY(done.wait(test::kDeadlineMs));
    // The three statements return different column names, so this list tells which one ran: A or C
    // here would mean a neighbour did.
    QCOMPARE(wb.Flista, (QStringList{"CUST_NO", "CITY"}));
    QTRY_COMPARE_WITH_TIMEOUT(page->cxgrd1->model()->rowCount(), 1, test::kDeadlineMs);

    // F12 on a table selects its node and shows its DDL on the Code page.
    editor->setCursorPosition(1, 28);
    // Column 28 falls inside CUSTOMER, which starts at column 26 of that line.
    QTest::keyClick(editor, Qt::Key_F12);
    QVERIFY(wb.TreeView->currentItem());
    QCOMPARE(wb.TreeView->currentItem()->text(0), QStringLiteral("CUSTOMER"));
    auto *code = bench.get<CodePage>("cxTabSheetCode");
    QCOMPARE(wb.cxPageControlMaster->currentWidget(), code);
    QVERIFY(code->advMemoScript->text().contains(QLatin1String("CREATE TABLE CUSTOMER")));
    // The Code page's column resolves too, to the column's node.
    QVERIFY(code->advMemoScript->goToDefinition(code->advMemoScript->text().indexOf(QLatin1String("CITY"))));
    QCOMPARE(wb.TreeView->currentItem()->text(0), QStringLiteral("CITY"));

    // The window goes first, while its session is still alive. The wait that follows lets work
    // already queued on the worker finish before the session is destroyed.
    bench.wb.reset();
    QTRY_COMPARE_WITH_TIMEOUT(session.session.worker().pending(), 0, test::kDeadlineMs);
}

// Builds a full QApplication, which the widgets in the page test need.
QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
