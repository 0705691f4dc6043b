// A query's result edited in the Queries page's grid against the private
// test server: which results can be edited, changes held and applied in one
// transaction and read back through another connection, a failing set and a
// conflict that keep nothing, and blobs opened, loaded and saved.

#include "columndecoder.h"
#include "largevalue.h"
#include "queriespage.h"
#include "queryrun.h"
#include "remoteinputs.h"
#include "resultgrid.h"
#include "resultedit.h"
#include "sqleditor.h"
#include "statement.h"
#include "wbtest.h"
#include "wbwindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>

using namespace quillet;
using namespace quillet::test;

// Drives the Queries page as a user would, with keys, clicks and cell editors, and checks the
// outcome in the database through separate connections. One window and one session serve all the
// tests, while the rows of CLIENTES are written anew before each. A test usually runs a query,
// changes cells in the grid, applies the set with Ctrl+S and reads the rows back. Changes are held
// in the grid until then, so a test that leaves some behind must discard them, or the next query
// would first stop to ask about them.
class ResultEditTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void dbKeyAdded_data();
    void dbKeyAdded();
    void editTarget_data();
    void editTarget();
    void roundTrip();
    void cellEditors_data();
    void cellEditors();
    void newRowsTakeEditors();
    void failingSetCommitsNothing();
    void timesFinerThanTheGrid();
    void conflict_data();
    void conflict();
    void largeValues_data();
    void largeValues();
    void blobOfReadOnlyResult();
    void closingAsksForHeldChanges();

private:
    void exec(const QString &sql);
    // A value read through a connection of its own.
    QVariant readBack(const QString &sql);
    bool runQuery(const QString &sql);
    bool apply(bool expected);
    workbench::LargeValueDialog *openValue(const QModelIndex &index);
    workbench::QueryGridModel *grid() const { return m_page->gridModel(); }

    TestServer m_server;
    TestEnv m_env;
    QString m_database;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Bench> m_bench;
    // Belongs to the window in m_bench and is not valid once that is reset.
    workbench::QueriesPage *m_page = nullptr;
    Answers m_answers;
};

void ResultEditTest::initTestCase()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    // Points the program's user folder into the test's own folder before the session and the
    // window are made.
    ProjectsFolder = m_env.file(QStringLiteral("user"));
    const QString file = QStringLiteral("resultedit-%1.fdb").arg(QCoreApplication::applicationPid());
    // A file left by an earlier run that had the same process id would get in the way of creating
    // the database.
    QFile::remove(QDir(m_server.dataDir).filePath(file));
    m_database = m_server.databaseName(file);
    createFixtureDatabase(m_database, m_server.user, m_server.password);
    m_session = std::make_unique<Session>();
    QVERIFY(m_session->connect(serverInputs(m_server, file, m_server.password)));
    // Installed before the window exists, so that a question asked while it opens gets an answer
    // instead of holding up the test.
    m_answers.install();
    m_bench = std::make_unique<Bench>(m_session->session, m_env.file(QStringLiteral("Projetos")));
    QVERIFY(m_bench->open());
    m_page = m_bench->wb->findChild<workbench::QueriesPage *>(QStringLiteral("cxTabSheetConsultas"));
    QVERIFY(m_page);
    m_bench->wb->cxPageControlMaster->setCurrentWidget(m_page);
    m_bench->wb->activateWindow();
    // The tests send keys and look up the focused widget, and both need the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(m_bench->wb.get()));
}

void ResultEditTest::cleanupTestCase()
{
    // The window goes first because it was built on the session that is closed next. The responder
    // is removed last, so questions asked on closing are still answered.
    m_bench.reset();
    if (m_session)
        m_session->session.Disconnect();
    ui::setResponder(nullptr);
}

void ResultEditTest::init()
{
    // Runs before every test and every data row. Clearing the recorded dialogs lets a test count
    // only its own messages.
    ui::requests().clear();
    exec(QStringLiteral("DELETE FROM CLIENTES"));
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOME, CIDADE, SALDO, DESDE, ATIVO, NOTAS) VALUES "
                        "(1, 'Ana', 'Recife', 10.50, '2020-01-02', TRUE, 'nota 1')"));
    // Client 2 has no DESDE and no NOTAS, and client 3 has little more than its key; the tests for
    // NULL values and blobs build on these gaps.
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOME, CIDADE, SALDO, ATIVO) VALUES (2, 'Rui', 'Natal', 20, FALSE)"));
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (3, 'Eva')"));
}

void ResultEditTest::exec(const QString &sql)
{
    executeAside(m_server, m_database, sql);
}

QVariant ResultEditTest::readBack(const QString &sql)
{
    // A missing row gives a text of its own, so it can't be mistaken for a row whose value is
    // NULL.
    return firstValueAside(m_server, m_database, sql).value_or(QVariant(QStringLiteral("(no row)")));
}

bool ResultEditTest::runQuery(const QString &sql)
{
    m_page->advMemoConsulta->setText(sql);
    // The spy must exist before the click. Its wait() counts only signals that arrive while it
    // waits, so this relies on the run finishing in the event loop and not inside the click. False
    // means that the deadline passed.
    QSignalSpy finished(m_page, &workbench::QueriesPage::queryFinished);
    m_page->cxbtnConsultaExec->click();
    return finished.wait(kDeadlineMs);
}

// Ctrl+S; a committed set runs the query again, which is waited for too.
bool ResultEditTest::apply(bool expected)
{
    QSignalSpy applied(m_page, &workbench::QueriesPage::changesApplied);
    // Set up before the key is sent, because the new run starts by itself after the commit and
    // could otherwise be missed.
    QSignalSpy rerun(m_page, &workbench::QueriesPage::queryFinished);
    // A viewer that just closed may leave no window active.
    m_bench->wb->activateWindow();
    if (!QTest::qWaitForWindowActive(m_bench->wb.get()))
        return false;
    m_page->cxgrd1->setFocus();
    QTest::keyClick(m_page->cxgrd1, Qt::Key_S, Qt::ControlModifier);
    // Fails on a timeout as well as on the wrong outcome; the page's status text goes to the log,
    // since the caller sees only false.
    if (!applied.wait(kDeadlineMs) || applied.first().at(0).toBool() != expected) {
        qWarning("%s", qPrintable(m_page->lblConsultaExec->text()));
        return false;
    }
    // A refused set starts no new run, so there is nothing more to wait for.
    return !expected || rerun.wait(kDeadlineMs);
}

workbench::LargeValueDialog *ResultEditTest::openValue(const QModelIndex &index)
{
    // F2 (or a double click) on a blob opens its viewer instead of an editor in the cell.
    QSignalSpy opened(m_page, &workbench::QueriesPage::largeValueOpened);
    m_page->cxgrd1->setFocus();
    m_page->cxgrd1->setCurrentIndex(index);
    QTest::keyClick(m_page->cxgrd1, Qt::Key_F2);
    // The viewer may open during the key press or a little later, when the value has to be read
    // first; waiting after the signal has already come would only run into the deadline. Null
    // means that no viewer opened.
    if (opened.isEmpty() && !opened.wait(kDeadlineMs))
        return nullptr;
    return opened.first().at(0).value<workbench::LargeValueDialog *>();
}

void ResultEditTest::dbKeyAdded_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // A bare star can't stand beside another column in Firebird, so it gains the table's name when
    // the key is put before it.
    QTest::newRow("star") << "SELECT * FROM SOLTA" << "SELECT SOLTA.RDB$DB_KEY, SOLTA.* FROM SOLTA";
    // The key goes after FIRST 5 and takes the alias, since the table's own name no longer counts
    // once an alias is given. The rest keeps its spelling and case.
    QTest::newRow("alias, first, where")
        << "select first 5 a, b from solta s where a > 1"
        << "select first 5 s.RDB$DB_KEY, a, b from solta s where a > 1";
    // The whole expression in brackets belongs to SKIP and must be passed over, and DISTINCT too
    // must stay ahead of the columns.
    QTest::newRow("as alias, distinct, skip expression")
        << "SELECT SKIP (1 + 1) DISTINCT B FROM SOLTA AS X ORDER BY B"
        << "SELECT SKIP (1 + 1) DISTINCT X.RDB$DB_KEY, B FROM SOLTA AS X ORDER BY B";
    // Three FROMs here are not the statement's own: in the comment, in the subquery and in the
    // text at the end. Taking one of them for the real one would give the key the wrong table
    // name.
    QTest::newRow("FROM in a comment and a subquery")
        << "SELECT /* FROM OUTRA */ A, (SELECT MAX(ID) FROM CLIENTES) FROM SOLTA\nWHERE B = 'FROM x'"
        << "SELECT /* FROM OUTRA */ SOLTA.RDB$DB_KEY, A, (SELECT MAX(ID) FROM CLIENTES) FROM SOLTA\nWHERE B = 'FROM x'";
    QTest::newRow("quoted name") << "SELECT * FROM \"minha tabela\" WHERE 1 = 1"
                                 << "SELECT \"minha tabela\".RDB$DB_KEY, \"minha tabela\".* FROM \"minha tabela\" WHERE 1 = 1";
    // An empty result means that no key can be added. Here X names a query and not a table.
    QTest::newRow("common table expression") << "WITH X AS (SELECT * FROM SOLTA) SELECT * FROM X" << "";
    QTest::newRow("not a select") << "UPDATE SOLTA SET A = 1" << "";
    QTest::newRow("no from") << "SELECT 1" << "";
}

void ResultEditTest::dbKeyAdded()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(db::withDbKey(sql), expected);
}

void ResultEditTest::editTarget_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("key");       // field names of the key, empty: not editable
    QTest::addColumn<QString>("change");    // with RDB$DB_KEY added: the last column of the first row becomes 'novo'
    QTest::newRow("primary key") << "SELECT NOME, ID FROM CLIENTES" << "ID" << "";
    QTest::newRow("unique key") << "SELECT DESCR, COD FROM CODIGOS" << "COD" << "";
    // These queries can't be edited as they stand but can once the key is added. Their conditions
    // leave a single row, which the test relies on when it changes row 0 and counts one match.
    QTest::newRow("key not in the result") << "SELECT NOME, CIDADE FROM CLIENTES WHERE ID = 1" << ""
                                           << "SELECT COUNT(*) FROM CLIENTES WHERE ID = 1 AND CIDADE = 'novo'";
    QTest::newRow("table without a key") << "SELECT * FROM SOLTA WHERE A = 2" << ""
                                         << "SELECT COUNT(*) FROM SOLTA WHERE A = 2 AND B = 'novo'";
    QTest::newRow("updatable view") << "SELECT * FROM V_CLIENTES WHERE ID = 2" << ""
                                    << "SELECT COUNT(*) FROM CLIENTES WHERE ID = 2 AND CIDADE = 'novo'";
    // With both columns empty the result stays read-only and the button that adds the key must not
    // be offered either: such rows don't come from one row of one table.
    QTest::newRow("two tables") << "SELECT C.ID, D.COD FROM CLIENTES C CROSS JOIN CODIGOS D" << "" << "";
    QTest::newRow("the same field twice") << "SELECT A.ID, B.ID FROM CLIENTES A JOIN CLIENTES B ON B.ID = A.ID" << ""
                                          << "";
    QTest::newRow("expressions only") << "SELECT COUNT(*) FROM CLIENTES" << "" << "";
    QTest::newRow("selectable procedure") << "SELECT N FROM NUMEROS" << "" << "";
}

void ResultEditTest::editTarget()
{
    QFETCH(QString, sql);
    QFETCH(QString, key);
    QFETCH(QString, change);
    QVERIFY(runQuery(sql));
    const db::EditTarget &target = grid()->editTarget();
    QStringList keyFields;
    // The key is kept as positions in the field list; the names are compared because the position
    // depends on the SELECT, as with NOME, ID, where the key is field 1.
    for (int k : target.key)
        keyFields << target.fields.value(k);
    QCOMPARE(keyFields.join(u','), key);
    // The label, the insert action and the cell's flag must all tell the same story as the key.
    QCOMPARE(m_page->lblConsultaEdicao->text().startsWith(QStringLiteral("Editável")), !key.isEmpty());
    QCOMPARE(m_page->actConsultaInserir->isEnabled(), !key.isEmpty());
    const QModelIndex first = grid()->index(0, 0);
    QCOMPARE(bool(grid()->flags(first) & Qt::ItemIsEditable), !key.isEmpty());
    // isHidden() asks about the button itself, so the answer doesn't depend on whether its parents
    // are on screen.
    QCOMPARE(!m_page->cxbtnConsultaEditarChave->isHidden(), !change.isEmpty());
    if (change.isEmpty())
        return;

    // "Editar com RDB$DB_KEY": the same rows, editable by their key, which stays out of sight.
    QSignalSpy finished(m_page, &workbench::QueriesPage::queryFinished);
    m_page->cxbtnConsultaEditarChave->click();
    QVERIFY(finished.wait(kDeadlineMs));
    QVERIFY(grid()->editTarget().dbKey);
    // The added key is always the first column, and it is hidden but still in the model, so column
    // numbers below count it.
    QCOMPARE(grid()->editTarget().key, QList<int>{0});
    QVERIFY(m_page->cxgrd1->isColumnHidden(0));
    QCOMPARE(grid()->rowCount(), 1);
    // Counting from the end skips the question of how far the added key has moved the other
    // columns.
    const QModelIndex last = grid()->index(0, grid()->columnCount() - 1);
    QVERIFY(grid()->setData(last, QStringLiteral("novo")));
    QVERIFY(apply(true));
    QCOMPARE(readBack(change).toLongLong(), 1);
}

void ResultEditTest::roundTrip()
{
    QVERIFY(runQuery(QStringLiteral("SELECT ID, NOME, CIDADE, SALDO, DESDE, ATIVO FROM CLIENTES ORDER BY ID")));
    QCOMPARE(grid()->rowCount(), 3);
    // Quotes, a semicolon, a comment mark and a question mark would each break the statement, or
    // change it, if the value were pasted into the SQL.
    const QString tricky = QStringLiteral("O'Brien; DROP TABLE CLIENTES; -- \"fim\" ?");
    const auto cell = [this](int row, int column) { return grid()->index(row, column); };
    QVERIFY(grid()->setData(cell(0, 1), tricky));
    QVERIFY(grid()->setData(cell(0, 3), QStringLiteral("12.34")));
    QVERIFY(grid()->setData(cell(0, 4), QDate(2021, 5, 6)));
    QVERIFY(grid()->setData(cell(0, 5), false));
    // An empty text and a NULL are different things.
    QVERIFY(grid()->setData(cell(1, 1), QString("")));
    m_page->cxgrd1->setFocus();
    m_page->cxgrd1->setCurrentIndex(cell(1, 2));
    // Ctrl+Shift+N sets the current cell to NULL, which the grid shows with its own marker, while
    // the empty text in the cell beside it shows as nothing.
    QTest::keyClick(m_page->cxgrd1, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(grid()->data(cell(1, 2)).toString(), workbench::QueryGridModel::nullText());
    QCOMPARE(grid()->data(cell(1, 1)).toString(), QString());
    // ID 3 goes, a new row 4 comes.
    m_page->cxgrd1->setCurrentIndex(cell(2, 0));
    // A deleted row stays in the grid, struck out, until the set is applied. That is why the row
    // added next gets index 3 and not 2.
    QTest::keyClick(m_page->cxgrd1, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(m_page->cxgrd1, Qt::Key_Insert);
    const int added = m_page->cxgrd1->currentIndex().row();
    QCOMPARE(added, 3);
    QVERIFY(grid()->setData(cell(added, 0), 4));
    QVERIFY(grid()->setData(cell(added, 1), QStringLiteral("Novo")));

    // The marks, as colour and as text.
    QVERIFY(grid()->data(cell(0, 1), Qt::BackgroundRole).isValid());
    QVERIFY(!grid()->data(cell(0, 0), Qt::BackgroundRole).isValid());
    QVERIFY(grid()->data(cell(0, 1), Qt::ToolTipRole).toString().contains(QStringLiteral("era: Ana")));
    QCOMPARE(grid()->data(cell(0, 1), Qt::AccessibleDescriptionRole), grid()->data(cell(0, 1), Qt::ToolTipRole));
    QVERIFY(grid()->data(cell(2, 1), Qt::ToolTipRole).toString().startsWith(QStringLiteral("Linha excluída")));
    QVERIFY(grid()->data(cell(2, 1), Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(grid()->data(cell(added, 2), Qt::ToolTipRole).toString().startsWith(QStringLiteral("Linha nova")));
    QCOMPARE(grid()->headerData(added, Qt::Vertical).toString(), QStringLiteral("*"));
    QVERIFY(m_page->cxbtnConsultaAplicar->isEnabled());
    QVERIFY(m_page->lblConsultaEdicao->text().contains(QStringLiteral("pendente")));
    // Nothing reaches the database before "Aplicar".
    QCOMPARE(readBack(QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = 1")).toString(), QStringLiteral("Ana"));

    QVERIFY(apply(true));
    QCOMPARE(readBack(QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = 1")).toString(), tricky);
    // One text covers three columns: the amount with its two decimals, the date and the boolean.
    QCOMPARE(readBack(QStringLiteral("SELECT SALDO || '|' || DESDE || '|' || ATIVO FROM CLIENTES WHERE ID = 1")).toString(),
             QStringLiteral("12.34|2021-05-06|FALSE"));
    // Asks the server itself to tell '' from NULL, which a value read back as text might not show.
    QCOMPARE(readBack(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 2 AND NOME = '' AND CIDADE IS NULL"))
                 .toLongLong(), 1);
    QCOMPARE(readBack(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ID = 3")).toLongLong(), 0);
    // CIDADE was never filled in the new row and should be NULL; without COALESCE it would turn
    // the whole expression into NULL.
    QCOMPARE(readBack(QStringLiteral("SELECT NOME || COALESCE(CIDADE, '-') FROM CLIENTES WHERE ID = 4")).toString(),
             QStringLiteral("Novo-"));
    // The grid shows the table as it is now, with nothing pending.
    QVERIFY(!grid()->hasChanges());
    // Still three rows, but now 1, 2 and 4: one went and one came.
    QCOMPARE(grid()->rowCount(), 3);
    QCOMPARE(grid()->data(cell(0, 1)).toString(), tricky);
    QVERIFY(!m_page->cxbtnConsultaAplicar->isEnabled());
}

void ResultEditTest::cellEditors_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("editor"); // the class of the cell's editor
    QTest::addColumn<QString>("input");  // typed, or given to the date and time editors in ISO form
    QTest::addColumn<QString>("stored");
    // 45 characters are typed and 40 stored: the editor stops at the column's length, so the
    // server never has to refuse the text.
    QTest::newRow("text cut at its length") << "NOME" << "QLineEdit" << QString(45, u'x') << QString(40, u'x');
    // The letters are dropped as they are typed, so 1a2b3 leaves 123 and not an error on applying.
    QTest::newRow("integer takes digits only") << "QTD" << "QLineEdit" << "1a2b3" << "123";
    QTest::newRow("decimal with a comma") << "SALDO" << "QLineEdit" << "1234,5" << "1234.50";
    // Client 1 starts with 10.50, so clearing the editor is a real change; it must store NULL and
    // not zero.
    QTest::newRow("empty number is NULL") << "SALDO" << "QLineEdit" << "" << "<null>";
    QTest::newRow("date") << "DESDE" << "QDateEdit" << "2022-03-04" << "2022-03-04";
    // The server keeps four decimals of a second, so .678 comes back as .6780.
    QTest::newRow("time") << "HORA" << "QTimeEdit" << "13:14:15.678" << "13:14:15.6780";
    QTest::newRow("timestamp") << "MOMENTO" << "QDateTimeEdit" << "2022-03-04T05:06:07.890"
                               << "2022-03-04 05:06:07.8900";
    QTest::newRow("boolean") << "ATIVO" << "QComboBox" << "FALSE" << "FALSE";
}

void ResultEditTest::cellEditors()
{
    QFETCH(QString, field);
    QFETCH(QString, editor);
    QFETCH(QString, input);
    QFETCH(QString, stored);
    // ID goes along as the key; without it the result would be read-only and F2 would open no
    // editor.
    QVERIFY(runQuery(QStringLiteral("SELECT ID, %1 FROM CLIENTES WHERE ID = 1").arg(field)));
    m_page->cxgrd1->setFocus();
    m_page->cxgrd1->setCurrentIndex(grid()->index(0, 1));
    QTest::keyClick(m_page->cxgrd1, Qt::Key_F2);
    // The editor isn't handed out by the grid, so it is found by the focus. For a date that is the
    // line edit inside it, and the loop below climbs until it reaches the direct child of the
    // viewport.
    QWidget *w = QApplication::focusWidget();
    QVERIFY(w && m_page->cxgrd1->isAncestorOf(w));
    // A date editor has a line edit of its own inside.
    while (w->parentWidget() != m_page->cxgrd1->viewport())
        w = w->parentWidget();
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), editor);
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // F2 keeps the value that is there, so it is removed before typing; for the empty input
        // this removal is the whole change.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, input);
    } else if (auto *time = qobject_cast<QTimeEdit *>(w)) {
        time->setTime(QTime::fromString(input, Qt::ISODateWithMs));
    } else if (auto *date = qobject_cast<QDateEdit *>(w)) {
        date->setDate(QDate::fromString(input, Qt::ISODate));
    } else if (auto *stamp = qobject_cast<QDateTimeEdit *>(w)) {
        // QTimeEdit and QDateEdit both derive from QDateTimeEdit, so they have to be tried first;
        // tried here they would be set as full timestamps.
        stamp->setDateTime(QDateTime::fromString(input, Qt::ISODateWithMs));
    } else if (auto *box = qobject_cast<QComboBox *>(w)) {
        box->setCurrentText(input);
    }
    QTest::keyClick(w, Qt::Key_Return);
    // The editor may hand over its value only in a later turn of the event loop, so the check is
    // repeated until it holds or time runs out.
    QTRY_VERIFY(grid()->isChanged(grid()->index(0, 1)));
    QVERIFY(apply(true));
    // Casting to text lets all the types share one comparison, and a NULL becomes the word the
    // data row expects.
    QCOMPARE(readBack(QStringLiteral("SELECT COALESCE(CAST(%1 AS VARCHAR(60)), '<null>') FROM CLIENTES WHERE ID = 1")
                          .arg(field))
                 .toString(),
             stored);
}

// A new row's cells are edited as the result's own are: F2, a double click
// or typing opens the cell's editor; Enter with no editor open leaves the
// window as it is.
void ResultEditTest::newRowsTakeEditors()
{
    QVERIFY(runQuery(QStringLiteral("SELECT ID, NOME, CIDADE FROM CLIENTES ORDER BY ID")));
    workbench::ResultGrid *view = m_page->cxgrd1;
    // Gives the open line edit, or null when the focus is elsewhere. The grid is not its own
    // ancestor, so focus on the grid itself also counts as no editor.
    const auto openEditor = [view]() -> QLineEdit * {
        QWidget *w = QApplication::focusWidget();
        return w && view->isAncestorOf(w) ? qobject_cast<QLineEdit *>(w) : nullptr;
    };
    view->setFocus();
    // Typing in a row that was read replaces its value.
    view->setCurrentIndex(grid()->index(0, 2));
    // The first letter both opens the editor and replaces Recife, so the editor starts with O
    // alone; the rest is typed into the editor and makes Olinda.
    QTest::keyClicks(view, QStringLiteral("O"));
    QLineEdit *line = openEditor();
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("O"));
    QTest::keyClicks(line, QStringLiteral("linda"));
    QTest::keyClick(line, Qt::Key_Return);

    QTest::keyClick(view, Qt::Key_Insert);
    const int row = view->currentIndex().row();
    QCOMPARE(row, 3);
    // The new row is edited in three ways, one for each column: F2 for ID, typing for NOME and a
    // double click for CIDADE.
    view->setCurrentIndex(grid()->index(row, 0));
    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY((line = openEditor()));
    QTest::keyClicks(line, QStringLiteral("4"));
    QTest::keyClick(line, Qt::Key_Return);
    view->setCurrentIndex(grid()->index(row, 1));
    QTest::keyClicks(view, QStringLiteral("N"));
    QVERIFY((line = openEditor()));
    QTest::keyClicks(line, QStringLiteral("ovo"));
    QTest::keyClick(line, Qt::Key_Return);
    const QPoint city = view->visualRect(grid()->index(row, 2)).center();
    // The single click makes the cell current, as a user's first click would, before the double
    // click opens its editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, city);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, city);
    QVERIFY((line = openEditor()));
    QTest::keyClicks(line, QStringLiteral("Caruaru"));
    QTest::keyClick(line, Qt::Key_Return);

    // The editor must be gone before the next keys are sent, or Enter would go to it and prove
    // nothing about the window.
    QTRY_VERIFY(!openEditor());
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(m_bench->wb->isVisible());
    // Changes are counted by row: one changed row and one new row make 2, although four cells were
    // edited.
    QCOMPARE(grid()->changeCount(), 2);
    QVERIFY(apply(true));
    QCOMPARE(readBack(QStringLiteral("SELECT NOME || CIDADE FROM CLIENTES WHERE ID = 4")).toString(),
             QStringLiteral("NovoCaruaru"));
    QCOMPARE(readBack(QStringLiteral("SELECT CIDADE FROM CLIENTES WHERE ID = 1")).toString(), QStringLiteral("Olinda"));
}

void ResultEditTest::timesFinerThanTheGrid()
{
    // The server keeps tenths of a millisecond the grid does not show: the
    // row is still found as it was read, and a real change is still seen.
    exec(QStringLiteral("UPDATE CLIENTES SET MOMENTO = '2020-01-01 10:00:00.1234', HORA = '08:00:00.5678' WHERE ID < 3"));
    // Both rows are read with times that carry a fourth decimal, .1234 and .5678, which the grid's
    // values can't hold.
    QVERIFY(runQuery(QStringLiteral("SELECT ID, MOMENTO, HORA FROM CLIENTES WHERE ID < 3 ORDER BY ID")));
    // Each row changes a different column. The one left alone must keep its last digit, so HORA of
    // client 1 is still 08:00:00.5678 afterwards and was not written back shortened.
    QVERIFY(grid()->setData(grid()->index(0, 1), QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6))));
    QVERIFY(grid()->setData(grid()->index(1, 2), QTime(9, 0)));
    QVERIFY(apply(true));
    QCOMPARE(readBack(QStringLiteral("SELECT CAST(MOMENTO AS VARCHAR(30)) || ' ' || CAST(HORA AS VARCHAR(20)) "
                                     "FROM CLIENTES WHERE ID = 1")).toString(),
             QStringLiteral("2021-02-03 04:05:06.0000 08:00:00.5678"));
    QCOMPARE(readBack(QStringLiteral("SELECT CAST(HORA AS VARCHAR(20)) FROM CLIENTES WHERE ID = 2")).toString(),
             QStringLiteral("09:00:00.0000"));
    exec(QStringLiteral("UPDATE CLIENTES SET HORA = '08:00:01' WHERE ID = 2"));
    QVERIFY(runQuery(QStringLiteral("SELECT ID, HORA FROM CLIENTES WHERE ID = 2")));
    // .0010 is one millisecond, the smallest step that the grid's values can tell apart, so this
    // must count as a change by someone else and the set be refused.
    exec(QStringLiteral("UPDATE CLIENTES SET HORA = '08:00:01.0010' WHERE ID = 2")); // the next millisecond
    QVERIFY(grid()->setData(grid()->index(0, 1), QTime(10, 0)));
    QVERIFY(apply(false));
    // The refused change is still held; left there, it would make the next test's query ask before
    // running.
    grid()->discardChanges();
}

void ResultEditTest::failingSetCommitsNothing()
{
    QVERIFY(runQuery(QStringLiteral("SELECT ID, NOME, CIDADE FROM CLIENTES ORDER BY ID")));
    // This change is valid by itself and comes first, so finding Recife afterwards shows that the
    // whole set was undone and not just the failing row.
    QVERIFY(grid()->setData(grid()->index(0, 2), QStringLiteral("Olinda")));
    QVERIFY(grid()->setData(grid()->index(1, 1), QVariant())); // NOME is NOT NULL
    QVERIFY(apply(false));
    QCOMPARE(readBack(QStringLiteral("SELECT CIDADE FROM CLIENTES WHERE ID = 1")).toString(), QStringLiteral("Recife"));
    // The error belongs to the row that caused it; a valid row in the same set is not marked.
    QVERIFY(grid()->rowError(0).isEmpty());
    QVERIFY2(grid()->rowError(1).contains(QStringLiteral("NOME")), qPrintable(grid()->rowError(1)));
    QVERIFY(grid()->data(grid()->index(1, 0), Qt::ToolTipRole).toString().contains(QStringLiteral("Erro: ")));
    QVERIFY(m_page->lblConsultaExec->text().startsWith(QStringLiteral("Erro: nada foi gravado")));
    // The changes stay, and once the NULL is put right the set goes in.
    QCOMPARE(grid()->changeCount(), 2);
    // Editing the row clears its error at once, without waiting for the next attempt.
    QVERIFY(grid()->setData(grid()->index(1, 1), QStringLiteral("Rui Neto")));
    QVERIFY(grid()->rowError(1).isEmpty());
    QVERIFY(apply(true));
    QCOMPARE(readBack(QStringLiteral("SELECT CIDADE FROM CLIENTES WHERE ID = 1")).toString(), QStringLiteral("Olinda"));
    QCOMPARE(readBack(QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = 2")).toString(), QStringLiteral("Rui Neto"));
}

void ResultEditTest::conflict_data()
{
    QTest::addColumn<QString>("meanwhile"); // another connection, after the rows were read
    QTest::addColumn<bool>("deleteRow");   // the grid deletes the row instead of changing CIDADE
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // -1 means that the rows change different columns, NOME in the first and CIDADE in the second;
    // 3 makes both change NOTAS.
    QTest::addColumn<int>("column"); // the column both rows change: NOME and CIDADE, or the text blob NOTAS
    QTest::newRow("changed, then updated") << "UPDATE CLIENTES SET CIDADE = 'Olinda' WHERE ID = 2" << false
                                           << "SELECT CIDADE FROM CLIENTES WHERE ID = 2" << "Olinda" << -1;
    // Two clients are left, 1 and 3; an update that finds no row must not bring client 2 back.
    QTest::newRow("removed, then updated") << "DELETE FROM CLIENTES WHERE ID = 2" << false
                                           << "SELECT COUNT(*) FROM CLIENTES" << "2" << -1;
    QTest::newRow("removed, then deleted") << "DELETE FROM CLIENTES WHERE ID = 2" << true
                                           << "SELECT COUNT(*) FROM CLIENTES" << "2" << -1;
    // NOTAS of client 2 is NULL when it is read, so the conflict is between NULL and the other
    // user's text.
    QTest::newRow("blob changed, then updated") << "UPDATE CLIENTES SET NOTAS = 'outra' WHERE ID = 2" << false
                                                << "SELECT NOTAS FROM CLIENTES WHERE ID = 2" << "outra" << 3;
}

void ResultEditTest::conflict()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, deleteRow);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(int, column);
    QVERIFY(runQuery(QStringLiteral("SELECT ID, NOME, CIDADE, NOTAS FROM CLIENTES ORDER BY ID")));
    // Has to come after the query and before the changes are applied, so that the grid holds
    // values that are already out of date.
    exec(meanwhile);
    // A change of another row comes first (its original values still match,
    // a blob's too): it is not kept either.
    QVERIFY(grid()->setData(grid()->index(0, column < 0 ? 1 : column), QStringLiteral("Ana Maria")));
    if (deleteRow)
        QVERIFY(grid()->deleteRows({1}));
    else
        QVERIFY(grid()->setData(grid()->index(1, column < 0 ? 2 : column), QStringLiteral("Caruaru")));
    QVERIFY(apply(false));
    // The other user's work must stand, whether it was a new value or a deletion.
    QCOMPARE(readBack(check).toString(), expected);
    QCOMPARE(readBack(QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = 1")).toString(), QStringLiteral("Ana"));
    QCOMPARE(readBack(QStringLiteral("SELECT NOTAS FROM CLIENTES WHERE ID = 1")).toString(), QStringLiteral("nota 1"));
    const QStringList told = Answers::messages();
    // One message for the whole set, naming the row by its key, even though two rows were held.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QStringLiteral("A linha (ID = 2) foi alterada ou excluída por outro usuário")),
             qPrintable(told.first()));
    // The conflict is marked on its row and the changes are kept, so the user can decide what to
    // do with them.
    QVERIFY(!grid()->rowError(1).isEmpty());
    QVERIFY(grid()->hasChanges());
    // Running a query again with changes held asks first (the test answers yes).
    QVERIFY(runQuery(QStringLiteral("SELECT ID FROM CLIENTES")));
    // Running the query above must have raised a yes or no question, and the yes drops the held
    // changes.
    QCOMPARE(ui::requests().last().kind, ui::DialogKind::YesNo);
    QVERIFY(!grid()->hasChanges());
}

void ResultEditTest::largeValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("info"); // part of what the viewer says of the value
    const QByteArray line = QStringLiteral("linha 'citada'; -- não é comentário; \"aspas\" ação\n").toUtf8();
    QByteArray text;
    // Whole lines are added until the limit is passed, so no accented letter is cut in the middle
    // of its bytes.
    while (text.size() < 100000) // longer than a text parameter can be
        text += line;
    QByteArray binary(1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(26);
    for (char &b : binary)
        b = char(generator.bounded(256));
    QTest::newRow("text blob") << "NOTAS" << true << text << "Texto (WIN1252)";
    QTest::newRow("text blob of another character set") << "NOTAS8" << true << text << "Texto (UTF8)";
    QTest::newRow("binary blob, 1 MB") << "FOTO" << false << binary << "Binário, 1.048.576 byte(s)";
    // This row repeats the line only 15 times. Long text, too, goes through the viewer and not
    // through an editor in the cell.
    QTest::newRow("long text") << "OBS" << true << line.repeated(15) << "Texto (WIN1252)";
}

void ResultEditTest::largeValues()
{
    QFETCH(QString, field);
    QFETCH(bool, text);
    QFETCH(QByteArray, content);
    QFETCH(QString, info);
    QVERIFY(runQuery(QStringLiteral("SELECT ID, %1 FROM CLIENTES ORDER BY ID").arg(field)));
    // The role goes with the kind of column, so it must be set even where the first row holds no
    // value.
    QVERIFY(grid()->data(grid()->index(0, 1), workbench::QueryGridModel::LargeValueRole).toBool());
    if (field == u"NOTAS") {
        // The grid reads whole blobs and shows a text blob's text.
        QCOMPARE(grid()->data(grid()->index(0, 1)).toString(), QStringLiteral("nota 1"));
    }

    const QString source = m_env.file(QStringLiteral("source.bin"));
    {
        // The inner block closes the file, so all its bytes are on disk before the viewer loads
        // it.
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }
    const QModelIndex index = grid()->index(1, 1); // a NULL
    workbench::LargeValueDialog *dialog = openValue(index);
    QVERIFY(dialog);
    QCOMPARE(dialog->isText(), text);
    QVERIFY(dialog->loadFromFile(source));
    // OK hands the value to the grid as a held change; it reaches the database only with the apply
    // below.
    dialog->btnValorOk->click();
    QVERIFY(grid()->isChanged(index));
    // Applying runs the query again, so the index taken before is of no use afterwards and the
    // cell is looked up anew.
    QVERIFY(apply(true));
    const QVariant stored = readBack(QStringLiteral("SELECT %1 FROM CLIENTES WHERE ID = 2").arg(field));
    // Text is compared as characters, since the column's character set may differ from the file's
    // UTF-8; a binary value must match byte for byte.
    if (text)
        QVERIFY(stored.toString() == QString::fromUtf8(content));
    else
        QVERIFY(stored.toByteArray() == content);

    // Opened again (a blob is read by the row's key now) and saved to a file.
    dialog = openValue(grid()->index(1, 1));
    QVERIFY(dialog);
    QVERIFY2(dialog->lblValorInfo->text().startsWith(info), qPrintable(dialog->lblValorInfo->text()));
    const QString saved = m_env.file(QStringLiteral("saved.bin"));
    QVERIFY(dialog->saveToFile(saved));
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The saved file must equal the loaded one, so text comes back as UTF-8 even from the WIN1252
    // column.
    QVERIFY(f.readAll() == content);
    // A save that cannot be made says so.
    QVERIFY(!dialog->saveToFile(m_env.file(QStringLiteral("no/such/folder/x.bin"))));
    // The failure is told by the return value and also by an error dialog, which is the last one
    // recorded.
    QVERIFY(!ui::requests().isEmpty() && ui::requests().last().kind == ui::DialogKind::Error);
    dialog->btnValorOk->click();
    // OK on a value that was only looked at must not count as a change.
    QVERIFY(!grid()->hasChanges());
}

void ResultEditTest::blobOfReadOnlyResult()
{
    // No key in the result: the blob the grid holds is only looked at.
    QVERIFY(runQuery(QStringLiteral("SELECT NOME, NOTAS FROM CLIENTES WHERE ID = 1")));
    // Without ID there is no key to find the row by, so the value shown must be the one the grid
    // has already read.
    QVERIFY(!grid()->editTarget().editable());
    workbench::LargeValueDialog *dialog = openValue(grid()->index(0, 1));
    QVERIFY(dialog);
    QCOMPARE(dialog->value().toString(), QStringLiteral("nota 1"));
    QVERIFY(dialog->mmValor->isReadOnly());
    // Both ways to a new value are shut, typing and loading a file, and OK below must leave
    // nothing held.
    QVERIFY(!dialog->btnValorCarregar->isEnabled());
    dialog->btnValorOk->click();
    QVERIFY(!grid()->hasChanges());
}

void ResultEditTest::closingAsksForHeldChanges()
{
    QVERIFY(runQuery(QStringLiteral("SELECT ID, NOME FROM CLIENTES ORDER BY ID")));
    QVERIFY(grid()->setData(grid()->index(0, 1), QStringLiteral("Ana Clara")));
    // "No": the window stays, with the change.
    ui::setResponder([](const ui::DialogRequest &) { return QString(); });
    m_bench->wb->reject();
    // value() gives a default request when nothing was asked, so the checks below fail instead of
    // reading outside the list.
    const ui::DialogRequest asked = ui::requests().value(ui::requests().size() - 1);
    // Put back before the checks, because a failed check leaves the method at once and later tests
    // still need the usual answers.
    m_answers.install();
    QCOMPARE(asked.kind, ui::DialogKind::YesNo);
    QVERIFY(asked.text.contains(QStringLiteral("alterações não aplicadas")));
    QVERIFY(m_bench->wb->isVisible());
    QVERIFY(grid()->hasChanges());
    // Leaves nothing held, so closing the window for good later has no reason to ask.
    grid()->discardChanges();
}

// Real widgets, focus and key presses need a full application object, unlike the tests that use
// the GUI-less main.
QTEST_MAIN(ResultEditTest)
#include "tst_resultedit.moc"
