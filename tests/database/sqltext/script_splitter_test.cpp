/*
 * Checks how a SQL script is cut into statements, how the pieces are classified and described, and
 * how a text position maps back to one of them. The tables feed scripts or single statements into
 * StatementSplitter and compare its statement list, error record and flags with hand-written
 * expectations. The splitting rows start from plain semicolons and go on to quoting, changed
 * terminators, procedural bodies without SET TERM, and broken input. The classification and tag
 * tests run the same text through a static call and through a whole split, so the two routes
 * cannot drift apart unnoticed.
 */
#include "scriptsplitter.h"

#include <QtTest>

using namespace quillet::db;

// Qt Test pairs a slot with its table by name: split_data() fills the rows and split() then runs
// once per row. Renaming one half breaks the pair, and the test would then fetch columns that do
// not exist. The remaining slots, setTermArguments() and indexAt(), have no table and run once.
class ScriptSplitterTest : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void classify_data();
    void classify();
    void setTermArguments();
    void indexAt();
    void tags_data();
    void tags();
};

void ScriptSplitterTest::split_data()
{
    // Columns must be declared before the first row, and the values of a row are streamed in this
    // order with exactly these types. The expected texts exclude the terminator; the expected
    // lines count from 1 and run parallel to the texts.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("errorLine"); // 0: no error

    QTest::newRow("plain statements, CR LF")
        << QStringLiteral("SELECT 1 FROM RDB$DATABASE;\r\nINSERT INTO T VALUES (1) ;\r\n")
        << QStringList{QStringLiteral("SELECT 1 FROM RDB$DATABASE"), QStringLiteral("INSERT INTO T VALUES (1)")}
        << QList<int>{1, 2} << 0;
    QTest::newRow("last statement without terminator")
        << QStringLiteral("A;\n\n  B\n  C  \n")
        << QStringList{QStringLiteral("A"), QStringLiteral("B\n  C")} << QList<int>{1, 3} << 0;
    QTest::newRow("only comments after the last statement")
        << QStringLiteral("A; -- done\n/* end */\n")
        << QStringList{QStringLiteral("A")} << QList<int>{1} << 0;
    QTest::newRow("leading comments are not the statement's line")
        << QStringLiteral("/* header\n   ; comment */\n-- a; b\n\nSELECT 1;")
        << QStringList{QStringLiteral("SELECT 1")} << QList<int>{5} << 0;
    // A doubled quote is an escaped quote, not the end of the literal. If it were read as the end,
    // the semicolon after x or after it''s could cut the INSERT too early.
    QTest::newRow("terminators in strings and identifiers")
        << QStringLiteral("INSERT INTO \"A;B\"\"x;\" VALUES ('it''s; fine', ';');\nX;")
        << QStringList{QStringLiteral("INSERT INTO \"A;B\"\"x;\" VALUES ('it''s; fine', ';')"), QStringLiteral("X")}
        << QList<int>{1, 2} << 0;
    // Unlike leading comments, those inside a statement remain part of its text.
    QTest::newRow("terminators in comments inside a statement")
        << QStringLiteral("SELECT 1 -- one; two\nFROM /* ; */ R;\nY;")
        << QStringList{QStringLiteral("SELECT 1 -- one; two\nFROM /* ; */ R"), QStringLiteral("Y")}
        << QList<int>{1, 3} << 0;
    // A q-string ends at its closing delimiter directly followed by a quote. In q'(a;)b)' the
    // first parenthesis is followed by b and so closes nothing; in q'!it's;!' the quote after "it"
    // lacks the exclamation mark before it. Brackets close with their counterpart, other
    // characters with themselves.
    QTest::newRow("q-strings with paired and plain delimiters")
        << QStringLiteral("SELECT q'(a;)b)', Q'[x;]', q'{;}', q'<;>', q'!it's;!' FROM R;\nZ;")
        << QStringList{QStringLiteral("SELECT q'(a;)b)', Q'[x;]', q'{;}', q'<;>', q'!it's;!' FROM R"), QStringLiteral("Z")}
        << QList<int>{1, 2} << 0;
    QTest::newRow("q after a word is not a q-string")
        << QStringLiteral("SELECT 'a' AS aq, X FROM R;\nZ;")
        << QStringList{QStringLiteral("SELECT 'a' AS aq, X FROM R"), QStringLiteral("Z")} << QList<int>{1, 2} << 0;
    // SET TERM is itself returned as a statement, ended by the terminator still in force: the
    // first by the semicolon, the second by the caret. Its text keeps the new terminator but drops
    // the old one.
    QTest::newRow("SET TERM around a procedure")
        << QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND^\nSET TERM ; ^\nSELECT 1;")
        << QStringList{QStringLiteral("SET TERM ^"), QStringLiteral("CREATE PROCEDURE P AS\nBEGIN\n  X = 1;\nEND"),
                       QStringLiteral("SET TERM ;"), QStringLiteral("SELECT 1")}
        << QList<int>{1, 2, 6, 7} << 0;
    QTest::newRow("multi-character terminator; SET TERM directly before it")
        << QStringLiteral("set term !!;\nA; B!!\nC !!\nset term ;!!\nD;")
        << QStringList{QStringLiteral("set term !!"), QStringLiteral("A; B"), QStringLiteral("C"),
                       QStringLiteral("set term ;"), QStringLiteral("D")}
        << QList<int>{1, 2, 3, 4, 5} << 0;
    // After an explicit SET TERM a semicolon is ordinary text, even between two statements that
    // are not procedural. Both CREATE TABLEs therefore arrive as one piece.
    QTest::newRow("SET TERM overrides PSQL detection")
        << QStringLiteral("SET TERM # ;\nCREATE TABLE T (A INT);\nCREATE TABLE U (B INT)#")
        << QStringList{QStringLiteral("SET TERM #"), QStringLiteral("CREATE TABLE T (A INT);\nCREATE TABLE U (B INT)")}
        << QList<int>{1, 2} << 0;
    const QString proc = QStringLiteral(
        "CREATE OR ALTER PROCEDURE P (A INTEGER = 1) RETURNS (R VARCHAR(10)) AS\n"
        "  DECLARE VARIABLE V INTEGER;\n"
        "  DECLARE C CURSOR FOR (SELECT CAST(1 AS INTEGER) AS X FROM RDB$DATABASE);\n"
        "BEGIN\n"
        "  V = CASE WHEN A = 1 THEN 1 ELSE 2 END;\n"
        "  IF (V = 1) THEN\n"
        "  BEGIN\n"
        "    R = 'END;';\n"
        "    BEGIN R = R || 'x'; END\n"
        "  END\n"
        "  R = CASE V WHEN 1 THEN 'a' END;\n"
        "  SUSPEND;\n"
        "END");
    QTest::newRow("procedure without SET TERM: declarations, CASE, nested blocks")
        << proc + QStringLiteral(";\nSELECT * FROM P;")
        << QStringList{proc, QStringLiteral("SELECT * FROM P")} << QList<int>{1, 14} << 0;
    const QString block = QStringLiteral(
        "EXECUTE BLOCK RETURNS (O INTEGER) AS\n"
        "  DECLARE FUNCTION F (N INTEGER) RETURNS INTEGER AS\n"
        "  BEGIN\n"
        "    RETURN N + 1;\n"
        "  END\n"
        "  DECLARE V INTEGER = 2;\n"
        "BEGIN\n"
        "  O = F(V);\n"
        "  SUSPEND;\n"
        "END");
    QTest::newRow("execute block with a sub-function")
        << block + QStringLiteral(";\nCOMMIT;")
        << QStringList{block, QStringLiteral("COMMIT")} << QList<int>{1, 11} << 0;
    const QString package = QStringLiteral(
        "RECREATE PACKAGE BODY PK AS\n"
        "BEGIN\n"
        "  PROCEDURE P1 AS\n"
        "    DECLARE X INTEGER;\n"
        "  BEGIN\n"
        "    X = 1;\n"
        "  END\n"
        "  FUNCTION F1 RETURNS INTEGER AS\n"
        "  BEGIN\n"
        "    RETURN 1;\n"
        "  END\n"
        "END");
    QTest::newRow("package body with routines")
        << package + QStringLiteral(";\nX;") << QStringList{package, QStringLiteral("X")}
        << QList<int>{1, 13} << 0;
    const QString header = QStringLiteral(
        "CREATE PACKAGE PK AS\nBEGIN\n  PROCEDURE P1;\n  FUNCTION F1 RETURNS INTEGER;\nEND");
    QTest::newRow("package header")
        << header + QStringLiteral(";\nX;") << QStringList{header, QStringLiteral("X")}
        << QList<int>{1, 6} << 0;
    // The ALTER TRIGGER that follows this text has no body, so its semicolon must end it at once
    // instead of waiting for a BEGIN.
    const QString trigger = QStringLiteral(
        "create trigger TR for T active before insert position 0 as\n"
        "begin\n  new.ID = coalesce(new.ID, 0);\nend");
    QTest::newRow("trigger in lower case")
        << trigger + QStringLiteral(";\nalter trigger TR inactive;\nX;")
        << QStringList{trigger, QStringLiteral("alter trigger TR inactive"), QStringLiteral("X")}
        << QList<int>{1, 5, 6} << 0;
    // Nothing after this header opens a body. Waiting for a BEGIN here would swallow the next
    // statement.
    QTest::newRow("external routines have no body")
        << QStringLiteral("CREATE FUNCTION F (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'm!f' ENGINE UDR;\nX;")
        << QStringList{QStringLiteral("CREATE FUNCTION F (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'm!f' ENGINE UDR"),
                       QStringLiteral("X")}
        << QList<int>{1, 2} << 0;
    QTest::newRow("non-PSQL statements are not held open by BEGIN or CASE")
        << QStringLiteral("SELECT CASE WHEN 1 = 1 THEN 1 END AS BEGIN_ FROM R;\nCREATE TABLE B (A INT);\nX;")
        << QStringList{QStringLiteral("SELECT CASE WHEN 1 = 1 THEN 1 END AS BEGIN_ FROM R"),
                       QStringLiteral("CREATE TABLE B (A INT)"), QStringLiteral("X")}
        << QList<int>{1, 2, 3} << 0;
    // Statements completed before the fault stay in the list, and the broken one is left out. The
    // open string swallows D as well, so D does not appear either.
    QTest::newRow("unterminated string at the end")
        << QStringLiteral("A;\nB;\n\nINSERT INTO T VALUES ('abc;\nD;\n")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << QList<int>{1, 2} << 4;
    QTest::newRow("unterminated identifier")
        << QStringLiteral("A;\nSELECT \"X;\nB;") << QStringList{QStringLiteral("A")} << QList<int>{1} << 2;
    QTest::newRow("unterminated comment between statements")
        << QStringLiteral("A;\n\n/* note;\nB;") << QStringList{QStringLiteral("A")} << QList<int>{1} << 3;
    QTest::newRow("unterminated comment inside a statement")
        << QStringLiteral("A;\nSELECT 1\n  /* x; \n") << QStringList{QStringLiteral("A")} << QList<int>{1} << 3;
    QTest::newRow("unterminated q-string")
        << QStringLiteral("A;\nSELECT q'{x;}' FROM R;\nSELECT q'{x;' FROM R;")
        << QStringList{QStringLiteral("A"), QStringLiteral("SELECT q'{x;}' FROM R")} << QList<int>{1, 2} << 3;
    QTest::newRow("SET TERM without a terminator")
        << QStringLiteral("A;\nSET TERM ;") << QStringList{QStringLiteral("A")} << QList<int>{1} << 2;
    QTest::newRow("empty script") << QStringLiteral("  \n\n") << QStringList{} << QList<int>{} << 0;
    // The caret is still the terminator after the procedure, so both INSERTs form one unfinished
    // piece. That is an error at its first line, 3, rather than a statement with a semicolon in
    // its middle. The next row shows the contrast: an unfinished procedure is accepted there
    // despite the semicolon inside its body.
    QTest::newRow("SET TERM block without its end runs into the next statements")
        << QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nINSERT INTO T VALUES (1);\n"
                          "INSERT INTO T VALUES (2);\n")
        << QStringList{QStringLiteral("SET TERM ^"), QStringLiteral("CREATE PROCEDURE P AS BEGIN EXIT; END")}
        << QList<int>{1, 2} << 3;
    QTest::newRow("last PSQL statement without terminator under SET TERM still runs")
        << QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END\n")
        << QStringList{QStringLiteral("SET TERM ^"), QStringLiteral("CREATE PROCEDURE P AS BEGIN EXIT; END")}
        << QList<int>{1, 2} << 0;
}

void ScriptSplitterTest::split()
{
    QFETCH(QString, script);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, lines);
    QFETCH(int, errorLine);

    const StatementSplitter s(script);
    QStringList gotTexts;
    QList<int> gotLines;
    for (const ScriptStatement &st : s.statements()) {
        gotTexts << st.text;
        gotLines << st.line;
        // The text was appended just above, so the size is already the 1-based number expected of
        // this statement.
        QCOMPARE(st.number, int(gotTexts.size()));
        // Offsets point back into the script at the statement's text.
        QCOMPARE(script.mid(st.begin, st.text.size()), st.text);
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotLines, lines);
    QCOMPARE(s.hasError(), errorLine != 0);
    if (errorLine) {
        QCOMPARE(s.error().line, errorLine);
        // The error carries the number the broken statement would have had: with A and B complete,
        // it is 3.
        QCOMPARE(s.error().number, int(texts.size()) + 1);
        QVERIFY(s.error().message.contains(QString::number(errorLine)));
    }
}

void ScriptSplitterTest::classify_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("argument");

    // The statement text doubles as the row name, so a failure report shows the SQL itself. An
    // omitted argument means that an empty one is expected.
    const auto row = [](const char *text, ClientCommand c, const char *arg = "") {
        QTest::newRow(text) << QString::fromLatin1(text) << int(c) << QString::fromLatin1(arg);
    };
    row("COMMIT", ClientCommand::Commit);
    row("commit work", ClientCommand::Commit);
    row("COMMIT /* all */ WORK", ClientCommand::Commit);
    // RETAIN turns the command into None, while the optional WORK does not change it.
    row("COMMIT RETAIN", ClientCommand::None);
    row("COMMIT WORK RETAIN", ClientCommand::None);
    row("ROLLBACK", ClientCommand::Rollback);
    row("Rollback Work", ClientCommand::Rollback);
    row("ROLLBACK TO SAVEPOINT S1", ClientCommand::None);
    row("ROLLBACK RETAIN", ClientCommand::None);
    row("SET SQL DIALECT 3", ClientCommand::SetSqlDialect, "3");
    row("set sql dialect 1", ClientCommand::SetSqlDialect, "1");
    // A missing, malformed or surplus operand gives None rather than a command with a bad
    // argument; the AUTODDL and NAMES rows below follow the same rule. Accepted words come back in
    // upper case, so "off" yields "OFF".
    row("SET SQL DIALECT", ClientCommand::None);
    row("SET SQL DIALECT X", ClientCommand::None);
    row("SET AUTODDL", ClientCommand::SetAutoDdl);
    row("SET AUTODDL off", ClientCommand::SetAutoDdl, "OFF");
    row("SET AUTODDL ON", ClientCommand::SetAutoDdl, "ON");
    row("SET AUTODDL MAYBE", ClientCommand::None);
    row("SET NAMES win1252", ClientCommand::SetNames, "WIN1252");
    row("SET NAMES", ClientCommand::None);
    row("SET NAMES UTF8 COLLATE X", ClientCommand::None);
    row("SET GENERATOR G TO 5", ClientCommand::None);
    row("SET STATISTICS INDEX I", ClientCommand::None);
    row("SET TRANSACTION", ClientCommand::None);
    row("SET TERM ^", ClientCommand::SetTerm, "^");
    row("SAVEPOINT S1", ClientCommand::None);
    // Keywords must match as whole words, not as prefixes.
    row("COMMITTED", ClientCommand::None);
}

void ScriptSplitterTest::classify()
{
    QFETCH(QString, statement);
    QFETCH(int, command);
    QFETCH(QString, argument);
    // Starts empty, so the None rows also prove that no argument is left behind.
    QString arg;
    QCOMPARE(int(StatementSplitter::classify(statement, &arg)), command);
    QCOMPARE(arg, argument);
    // The splitter marks statements the same way.
    const StatementSplitter s(statement + u';');
    // Must stay ahead of first(), which needs a non-empty list; a failed QCOMPARE leaves the
    // function.
    QCOMPARE(s.statements().size(), 1);
    QCOMPARE(int(s.statements().first().command), command);
}

void ScriptSplitterTest::setTermArguments()
{
    const StatementSplitter s(QStringLiteral("SET TERM ^ ;\nSELECT 1^\nSET TERM ;^\nSELECT 2;"));
    QCOMPARE(s.statements().size(), 4);
    QCOMPARE(s.statements()[0].command, ClientCommand::SetTerm);
    QCOMPARE(s.statements()[0].argument, QStringLiteral("^"));
    QCOMPARE(s.statements()[1].command, ClientCommand::None);
    // The caret touching the semicolon is the old terminator and must not become part of the new
    // one. The last statement then proves that the semicolon is in force again.
    QCOMPARE(s.statements()[2].argument, QStringLiteral(";"));
    QVERIFY(s.statements()[3].terminated);
}

void ScriptSplitterTest::tags_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("keywords");
    // A letter that is absent is checked too: the flag must then be false.
    QTest::addColumn<QString>("flags"); // P parameters, Q q-string, R RETURNING, B batchable, S returns rows
    using K = StatementKind;
    const auto row = [](const char *text, K kind, const char *keywords, const char *flags) {
        QTest::newRow(text) << QString::fromLatin1(text) << int(kind) << QString::fromLatin1(keywords)
                            << QString::fromLatin1(flags);
    };
    // The keywords are at most three leading words in upper case. Numbers, strings and comments
    // are passed over, which is why FROM directly follows SELECT here.
    row("select 1 from rdb$database", K::Select, "SELECT FROM RDB$DATABASE", "S");
    row("/* c */ WITH X AS (SELECT 1 A FROM R) SELECT * FROM X", K::Select, "WITH X AS", "S");
    // Question marks and colons inside a string or a quoted identifier are not parameters, so this
    // INSERT remains batchable. A real parameter, a RETURNING clause or a q-string each rule
    // batching out in the rows below.
    row("INSERT INTO T VALUES (1, 'a?:b', \"c:d\")", K::Insert, "INSERT INTO T", "B");
    row("INSERT INTO T VALUES (?, 2)", K::Insert, "INSERT INTO T", "P");
    row("INSERT INTO T VALUES (:A) -- ? in a comment", K::Insert, "INSERT INTO T", "P");
    // RETURNING has a flag of its own and does not make returnsRows() true.
    row("INSERT INTO T VALUES (1) RETURNING ID", K::Insert, "INSERT INTO T", "R");
    row("INSERT INTO T (RETURNING_) VALUES (1)", K::Insert, "INSERT INTO T", "B");
    row("INSERT INTO T VALUES (q'{it's}')", K::Insert, "INSERT INTO T", "Q");
    row("update or insert into T values (1) matching (ID)", K::Update, "UPDATE OR INSERT", "B");
    row("DELETE FROM T WHERE ID = 1", K::Delete, "DELETE FROM T", "B");
    row("MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN DELETE", K::Merge, "MERGE INTO T", "B");
    // Counts as returning rows even without a RETURNS clause, unlike EXECUTE PROCEDURE in the next
    // row.
    row("EXECUTE BLOCK AS BEGIN END", K::ExecuteBlock, "EXECUTE BLOCK", "S");
    row("EXECUTE PROCEDURE P 1", K::ExecuteProcedure, "EXECUTE PROCEDURE P", "");
    row("CREATE DATABASE 'x.fdb'", K::CreateDatabase, "CREATE DATABASE", "");
    row("create schema 'x.fdb'", K::CreateDatabase, "CREATE SCHEMA", "");
    row("CREATE TABLE T (ID INTEGER)", K::Ddl, "CREATE TABLE T", "");
    row("COMMENT ON TABLE T IS 'x'", K::Ddl, "COMMENT ON TABLE", "");
    row("SET GENERATOR G TO 5", K::Ddl, "SET GENERATOR G", "");
    row("SET STATISTICS INDEX I", K::Ddl, "SET STATISTICS INDEX", "");
    row("SET TRANSACTION READ ONLY", K::Other, "SET TRANSACTION READ", "");
    row("COMMIT", K::ClientCommand, "COMMIT", "");
    row("SAVEPOINT S1", K::Other, "SAVEPOINT S1", "");
}

void ScriptSplitterTest::tags()
{
    QFETCH(QString, statement);
    QFETCH(int, kind);
    QFETCH(QString, keywords);
    QFETCH(QString, flags);
    const StatementSplitter s(QStringLiteral("\n  ") + statement + u';');
    QCOMPARE(s.statements().size(), 1);
    for (const ScriptStatement &st : {s.statements().first(), StatementSplitter::describe(statement)}) {
        QCOMPARE(int(st.kind), kind);
        QCOMPARE(st.keywords.join(u' '), keywords);
        QCOMPARE(st.hasParameters, flags.contains(u'P'));
        QCOMPARE(st.hasQString, flags.contains(u'Q'));
        QCOMPARE(st.hasReturning, flags.contains(u'R'));
        QCOMPARE(st.isBatchableDml(), flags.contains(u'B'));
        QCOMPARE(st.returnsRows(), flags.contains(u'S'));
    }
    // Line and column of the first token.
    QCOMPARE(s.statements().first().line, 2);
    QCOMPARE(s.statements().first().column, statement.startsWith(u'/') ? 11 : 3);
}

void ScriptSplitterTest::indexAt()
{
    //                          0         1          2
    //                          0123456789 012345678 9012345
    const QString text = QStringLiteral("SELECT 1; \n\nSELECT 2;\n-- c\nX");
    const StatementSplitter s(text);
    QCOMPARE(s.statements().size(), 3);
    QCOMPARE(s.indexAt(0), 0);
    QCOMPARE(s.indexAt(8), 0);  // on the terminator
    QCOMPARE(s.indexAt(9), 0);  // just after it, same line
    // Offset 10 is the line break ending the first line, which still belongs to statement 0.
    // Offset 11 is the empty line after it and already leads to statement 1.
    QCOMPARE(s.indexAt(10), 0);
    QCOMPARE(s.indexAt(11), 1); // blank line before the next statement
    QCOMPARE(s.indexAt(12), 1);
    QCOMPARE(s.indexAt(21), 1); // after "SELECT 2;"
    QCOMPARE(s.indexAt(23), 2); // in the comment before X
    // One past the last character is a valid position, as for a cursor at the end of the text.
    QCOMPARE(s.indexAt(text.size()), 2);
    QCOMPARE(StatementSplitter(QStringLiteral("  ")).indexAt(0), -1);
    // Blank lines lead to the next statement, not back to the previous one. With none following,
    // the result is -1 although the script does contain a statement.
    QCOMPARE(StatementSplitter(QStringLiteral("A;\n\n")).indexAt(4), -1);
}

// Creates a QCoreApplication, so the test needs no display. The moc include has to follow because
// the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(ScriptSplitterTest)
#include "script_splitter_test.moc"
