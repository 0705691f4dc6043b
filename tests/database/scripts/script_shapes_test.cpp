// The script runner with prepared shapes against the runner sending every
// statement as text: the same scripts run both ways into two databases must
// leave the same rows and stop with the same error.
#include "dbtest.h"
#include "scriptrunner.h"
#include "statement.h"
#include "testenv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace quillet;
using namespace quillet::db;

namespace {

// One side of the comparison: a connection with its character set, its
// transaction and a runner with prepared shapes on or off.
struct Side {
    // The transaction is given the address of db and the runner that of tr, so a Side has to stay
    // where it was built; m_sides therefore holds each one through a unique_ptr. Members are
    // destroyed in reverse order: the runner goes first, then the transaction, then the
    // connection.
    DatabaseConnection db;
    DatabaseTransaction tr;
    ScriptRunner runner;
    // The failure of the last run: reason, statement number and line.
    QString error;

    Side(const QString &file, const QString &charset, bool prepared)
    {
        test::configure(db, file, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        // lc_ctype is the character set in which texts cross this connection, so one database can
        // be tested through several. Dialect 3 makes double-quoted names identifiers, which
        // everyRow() relies on when it quotes table names.
        db.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=%1").arg(charset)});
        tr.setDataBase(&db);
        runner.setTransaction(&tr);
        runner.setAutoConnect(true);
        runner.setPreparedShapes(prepared);
    }

    // Runs the script and commits what ran (a failed run rolls back to the
    // last COMMIT of the script).
    void run(const QString &script)
    {
        // A Side is reused by many data rows, so the error of an earlier run must not show up in
        // this one.
        error.clear();
        runner.setScript(script.split(u'\n'));
        try {
            runner.ExecuteScript();
            // The commit makes the rows visible to rows(), which reads in a transaction of its
            // own. It stands inside the try, but only an EScriptError is turned into text; other
            // exceptions leave this method.
            tr.Commit();
        } catch (const EScriptError &e) {
            error = QStringLiteral("%1 (statement %2, line %3)")
                        .arg(e.reason())
                        .arg(e.statementNumber())
                        .arg(e.line());
            if (tr.InTransaction())
                tr.RollBack();
        }
    }

    // Every row of the query, each value as the client library gives it.
    QList<QVariantList> rows(const QString &sql)
    {
        // A transaction apart from tr, so reading neither depends on nor changes the state of the
        // runner's transaction. It sees committed rows only, plus those of autonomous transactions
        // the server has committed.
        DatabaseTransaction reader;
        reader.setDataBase(&db);
        SqlStatement q(db, reader);
        q.prepare(sql);
        q.execute();
        QList<QVariantList> out;
        while (q.fetch()) {
            QVariantList row;
            // A null becomes an invalid QVariant, which keeps it apart from an empty string both
            // in sameValues() and in everyRow().
            for (int c = 0; c < q.columnCount(); ++c)
                row << (q.isNull(c) ? QVariant() : q.value(c));
            out << row;
        }
        // Ends the read before the next script runs; a transaction left open here could keep a
        // table in use that the script is about to drop or recreate.
        reader.Commit();
        return out;
    }

    // The rows of every table, in order of table and of the whole row.
    QStringList everyRow()
    {
        QStringList out;
        // Takes persistent user tables only, leaving out system tables, views and temporary
        // tables. TRIM removes the blanks that pad the CHAR column of names, which would otherwise
        // end up inside the quoted name. The list is read in full before the tables themselves are
        // queried.
        const QList<QVariantList> tables = rows(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
            "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0 ORDER BY 1"));
        for (const QVariantList &t : tables) {
            const QString name = t[0].toString();
            QString quoted = name;
            // A quote inside a quoted identifier is written twice: the name a"b has to go into the
            // query as "a""b".
            quoted.replace(u'"', QLatin1String("\"\""));
            QStringList lines;
            for (const QVariantList &row : rows(QStringLiteral("SELECT * FROM \"%1\"").arg(quoted))) {
                QStringList values;
                // The type name goes in front of the value, so an int 1 and a string 1 give the
                // different texts int:1 and QString:1. Doubles are written with 17 significant
                // digits, enough to tell two neighbouring values apart, where a shorter form could
                // hide a difference in the last bits.
                for (const QVariant &v : row)
                    values << (v.isNull() ? QStringLiteral("<null>")
                                          : QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()),
                                                                        v.metaType().id() == QMetaType::Double
                                                                            ? QString::number(v.toDouble(), 'g', 17)
                                                                            : v.toString()));
                lines << values.join(QLatin1String(" | "));
            }
            // The SELECT has no ORDER BY, and two databases may return the same rows in different
            // orders. Sorting within one table keeps the tables themselves in name order.
            lines.sort();
            for (const QString &line : std::as_const(lines))
                out << name + QLatin1String(": ") + line;
        }
        return out;
    }
};

// Equal values, and for floating ones the same sign (-0 and 0 compare equal).
bool sameValues(const QVariantList &a, const QVariantList &b)
{
    // This also compares the lengths, so b[k] is in range in the loop below.
    if (a != b)
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (a[k].metaType().id() == QMetaType::Double && std::signbit(a[k].toDouble()) != std::signbit(b[k].toDouble()))
            return false;
    return true;
}

// Returns the statement without a terminator: initTestCase() hands it over as it is, while the
// tests that put it into a script add ";" and a line break. It then takes the first line and the
// first statement number of that script. Both arguments are filled in by one call, so a % in the
// path is not taken for a placeholder.
QString createDatabase(const QString &file, const QString &charset)
{
    return QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x' PAGE_SIZE 8192 "
                          "DEFAULT CHARACTER SET %2")
        .arg(file, charset);
}

// These are also the keys of m_sides; a test that looks up a side by name must use one of them.
const QStringList kCharsets{QStringLiteral("WIN1252"), QStringLiteral("UTF8"), QStringLiteral("NONE")};

} // namespace

// Qt Test calls initTestCase() first and then each slot once per row of its _data() function.
// literalKinds(), failingRowInARun() and blocksAcrossCommits() share the sides in m_sides and
// begin by recreating their table, so the order of rows does not matter. fixtures() and
// onlyOnceAsIsql() make new databases for each row, and shapes() needs none.
class ScriptShapesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void literalKinds_data();
    void literalKinds();
    void fixtures_data();
    void fixtures();
    void failingRowInARun_data();
    void failingRowInARun();
    void blocksAcrossCommits();
    void onlyOnceAsIsql_data();
    void onlyOnceAsIsql();
    void shapes_data();
    void shapes();

private:
    // Declared before m_sides so that it is destroyed after it: the connections go away before the
    // environment that gave them their database files.
    test::TestEnv m_env;
    // Per character set: the side sending text and the side with shapes,
    // each on a database of its own (default character set UTF8).
    std::map<QString, std::pair<std::unique_ptr<Side>, std::unique_ptr<Side>>> m_sides;
};

void ScriptShapesTest::initTestCase()
{
    // A failure in initTestCase() keeps Qt Test from running the other test functions, which could
    // do nothing without the databases.
    QVERIFY(m_env.isValid());
    for (const char *name : {"text.fdb", "shapes.fdb"}) {
        DatabaseConnection c;
        const QString file = m_env.file(QString::fromLatin1(name));
        test::configure(c, file, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        c.createDatabase(createDatabase(file, QStringLiteral("UTF8")), 3);
        // The file only has to exist from here on; each Side below works through a connection of
        // its own.
        c.setConnected(false);
    }
    // Six sides on two files: the three with text share text.fdb and the three with shapes share
    // shapes.fdb, each with its own connection character set. Text and shapes never share a file,
    // so neither can see the other's rows.
    for (const QString &charset : kCharsets)
        m_sides[charset] = {std::make_unique<Side>(m_env.file(QStringLiteral("text.fdb")), charset, false),
                            std::make_unique<Side>(m_env.file(QStringLiteral("shapes.fdb")), charset, true)};
}

void ScriptShapesTest::literalKinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("literals");
    // Whether the literals go as parameters (the rows fill a prepared shape).
    QTest::addColumn<bool>("carried");

    // A row gives the column type, the literals as they are written in the script, and whether
    // they are expected to go as parameters. The literals keep their quotes and keywords, since
    // these decide how the runner treats them.
    const auto row = [](const char *name, const char *type, const QStringList &literals, bool carried) {
        QTest::newRow(name) << QString::fromUtf8(type) << literals << carried;
    };
    row("integer limits", "INTEGER", {"0", "-1", "2147483647", "-2147483648", "007", "- 5", "NULL"}, true);
    // The third literal is one above the INTEGER maximum, so the INSERT with ID 3 fails. Both
    // sides have to stop there with the same reason, statement and line.
    row("integer overflow", "INTEGER", {"1", "2", "2147483648"}, true);
    row("smallint limits", "SMALLINT", {"32767", "-32768", "00"}, true);
    row("smallint overflow", "SMALLINT", {"-32769"}, true);
    row("bigint 18 digits", "BIGINT", {"999999999999999999", "-999999999999999999"}, true);
    // With 19 digits these are expected to stay in the text, while the 18-digit values of the row
    // above are carried.
    row("bigint limits", "BIGINT", {"9223372036854775807", "-9223372036854775808"}, false);
    row("numeric of its scale", "NUMERIC(18,2)", {"1.25", "-0.5", ".5", "-.05", "1.", "123", "0.10"}, true);
    // More decimals than the column has: 1.255 has three where NUMERIC(18,2) keeps two. Such a
    // literal is expected to stay in the text, so its rounding is left to the server on both
    // sides.
    row("numeric, more scale", "NUMERIC(18,2)", {"1.255", "-1.255", "0.005", "2.675"}, false);
    // NUMERIC(4,2) is stored as a scaled SMALLINT: 327.67 is 32767 and -327.68 is -32768, the two
    // limits. In the next row 327.68 would be 32768, one too many, although it has the right
    // number of decimals.
    row("numeric in smallint", "NUMERIC(4,2)", {"327.67", "-327.68", "1.5"}, true);
    row("numeric in smallint overflow", "NUMERIC(4,2)", {"1", "327.68"}, true);
    row("decimal more scale", "DECIMAL(9,3)", {"1.0005", "2.12345"}, false);
    row("integer with scale", "INTEGER", {"1.5", "2.0"}, false);
    // Quoted, 1.255 is carried even with three decimals, whereas the bare 1.255 is not: the string
    // goes over as a string.
    row("strings into numbers", "NUMERIC(18,2)", {"'1.255'", "' 7 '", "'-0.005'", "'1e2'"}, true);
    row("string not a number", "INTEGER", {"'1'", "'abc'"}, true);
    row("double from integers", "DOUBLE PRECISION", {"1", "-123456789012345", "0"}, true);
    // Bare and quoted negative zeros are mixed within one run. Since -0 and 0 compare equal, only
    // the sign check in sameValues() can notice that one side stored a different zero.
    row("double negative zero", "DOUBLE PRECISION", {"-0", "5", "6", "7", "-00", "'-0'", "1", "2"}, true);
    row("float negative zero", "FLOAT", {"-0", "-1", "2", "3"}, true);
    // A bare 0.1 stays in the text, while the '0.1' of the strings row below is carried; both
    // still have to give the same double on the two sides.
    row("double from decimals", "DOUBLE PRECISION", {"0.1", "1.25", "3.14159265358979"}, false);
    row("double from exponents", "DOUBLE PRECISION", {"1e3", "1.5E-3", "2e+10"}, false);
    row("double from strings", "DOUBLE PRECISION", {"'0.1'", "'1e-5'", "'3.14159265358979'"}, true);
    // 16777217 is 2^24 + 1, the first positive integer a 32-bit float cannot hold, so this also
    // compares the rounding.
    row("float from integers", "FLOAT", {"16777217", "-3", "123456789012345"}, true);
    row("varchar win1252", "VARCHAR(20) CHARACTER SET WIN1252",
        {"'plain'", "'it''s'", "''", "' padded  '", "'Ação é ÿ€'", "q'{q-string}'", "q'!it's!'", "NULL"}, true);
    row("varchar win1252 too long", "VARCHAR(5) CHARACTER SET WIN1252", {"'12345'", "'123456'"}, true);
    // WIN1252 has no Greek letters. The test does not state what must happen, only that both sides
    // end with the same error and the same rows.
    row("varchar win1252 greek", "VARCHAR(20) CHARACTER SET WIN1252", {"'a'", "'Ωμέγα'"}, true);
    row("varchar utf8", "VARCHAR(8) CHARACTER SET UTF8", {"'Ωμέγα'", "'日本語'", "'emoji 😀'", "'ação'"}, true);
    // 'abc     ' is longer than CHAR(5), but what exceeds it is blanks only.
    row("char win1252", "CHAR(5) CHARACTER SET WIN1252", {"'ab'", "'abcde'", "'abc     '", "'ç'"}, true);
    row("varchar none", "VARCHAR(12) CHARACTER SET NONE", {"'plain'", "'ação'"}, true);
    row("varchar with collation", "VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI", {"'Abc'", "'ção'"}, true);
    row("numbers into text", "VARCHAR(20)", {"5", "007", "1.50", "-0"}, false);
    row("national strings", "VARCHAR(20)", {"N'abc'", "_UTF8 'ção'", "_WIN1252 'x'"}, false);
    row("hexadecimal strings", "VARCHAR(20) CHARACTER SET OCTETS", {"X'41FF00'", "x'00'"}, false);
    row("string into octets", "VARCHAR(20) CHARACTER SET OCTETS", {"'AB'", "'ação'"}, true);
    // The first four are the same day, 8 June 2015: with dots the day comes first, with slashes
    // the month.
    row("dates", "DATE", {"'2015-06-08'", "'8.6.2015'", "'06/08/2015'", "' 2015-6-8 '", "'1-JAN-2000'"}, true);
    row("typed dates", "DATE", {"DATE '2015-06-08'", "DATE '2000-01-01'", "date ' 8.6.2015 '", "DATE '06/08/2015'",
                                "DATE '1-JAN-2000'", "NULL"}, true);
    row("typed times", "TIME", {"TIME '12:34:56.7891'", "TIME '23:59'", "TIME '0:0:0'"}, true);
    row("typed timestamps", "TIMESTAMP", {"TIMESTAMP '2015-06-08 12:34:56.1234'", "TIMESTAMP '2015-06-08'",
                                          "TIMESTAMP '2015-06-08T01:02:03'", "TIMESTAMP '2024-02-29 23:59:59.9999'"},
        true);
    row("typed invalid date", "DATE", {"DATE '2015-02-28'", "DATE '2015-02-30'"}, true);
    row("typed words stay", "TIMESTAMP", {"TIMESTAMP '2015-06-08'", "DATE 'TODAY'", "TIMESTAMP 'TODAY'"}, true);
    // The typed literal is of another type than the column, here a DATE going into a TIMESTAMP. It
    // is expected to stay in the text, so the server does the conversion on both sides.
    row("typed date into timestamp", "TIMESTAMP", {"DATE '2015-06-08'", "DATE '2000-01-01'"}, false);
    row("typed timestamp into date", "DATE", {"TIMESTAMP '2015-06-08 10:00:00'", "TIMESTAMP '2000-01-01'"}, false);
    row("typed time into text", "VARCHAR(30)", {"TIME '12:34:56'", "TIMESTAMP '2015-06-08 01:02'"}, false);
    row("invalid date", "DATE", {"'2015-02-28'", "'2015-02-30'"}, true);
    row("times", "TIME", {"'12:34:56.7891'", "'23:59'", "'0:0:0'"}, true);
    row("timestamps", "TIMESTAMP", {"'2015-06-08 12:34:56.1234'", "'2015-06-08'", "'2015-06-08T01:02:03'"}, true);
    row("booleans", "BOOLEAN", {"TRUE", "FALSE", "'true'", "' False '", "NULL"}, true);
    row("boolean from bad string", "BOOLEAN", {"TRUE", "'yes'"}, true);
    row("boolean into integer", "INTEGER", {"TRUE"}, false);
    row("text blob utf8", "BLOB SUB_TYPE TEXT CHARACTER SET UTF8", {"'blob ação Ω'", "''", "NULL"}, true);
    row("text blob win1252", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1252", {"'blob ação'", "'x''y'"}, true);
    row("binary blob", "BLOB SUB_TYPE 0", {"'binary'", "'ação'"}, true);
    row("not null", "INTEGER NOT NULL", {"1", "NULL"}, true);
    row("expressions stay", "INTEGER", {"1 + 2", "-(3)", "2 * 3"}, false);
}

void ScriptShapesTest::literalKinds()
{
    QFETCH(QString, type);
    QFETCH(QStringList, literals);
    QFETCH(bool, carried);
    // A run long enough to go prepared, the literals over and over, with a
    // COMMIT inside it.
    QStringList script{QStringLiteral("RECREATE TABLE LK (ID INTEGER NOT NULL PRIMARY KEY, V %1);").arg(type)};
    // Row ID k + 1 gets literal k % size: with seven literals, ID 8 starts again at the first. The
    // COMMIT follows the INSERT of ID 14, so a script that succeeds has a run on each side of it.
    for (int k = 0; k < 24; ++k) {
        script << QStringLiteral("INSERT INTO LK (ID, V) VALUES (%1, %2);").arg(k + 1).arg(literals[k % literals.size()]);
        if (k == 13)
            script << QStringLiteral("COMMIT;");
    }
    for (const QString &charset : kCharsets) {
        Side &text = *m_sides[charset].first;
        Side &shapes = *m_sides[charset].second;
        text.run(script.join(u'\n'));
        shapes.run(script.join(u'\n'));
        const QString where = QStringLiteral("connection character set %1").arg(charset);
        QVERIFY2(text.error == shapes.error,
                 qPrintable(QStringLiteral("%1\n as text: %2\n prepared: %3").arg(where, text.error, shapes.error)));
        const QString query = QStringLiteral("SELECT ID, V FROM LK ORDER BY ID");
        const QList<QVariantList> expected = text.rows(query);
        const QList<QVariantList> actual = shapes.rows(query);
        // The sizes are compared first, because the loop below indexes both lists by the row count
        // of expected.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r)
            QVERIFY2(sameValues(actual[r], expected[r]),
                     qPrintable(QStringLiteral("%1, row %2: %3 prepared, %4 as text")
                                    .arg(where)
                                    .arg(r + 1)
                                    .arg(QDebug::toString(actual[r]), QDebug::toString(expected[r]))));
        // Makes sure the two sides really took different ways; otherwise equal results would prove
        // nothing. Since the sides are shared by all data rows, the count has to be that of the
        // last run alone. What was carried is checked only when the script succeeds, so the flag
        // has no effect in a row that fails.
        QCOMPARE(text.runner.preparedCount(), 0);
        if (text.error.isEmpty())
            QCOMPARE(shapes.runner.preparedCount() > 0, carried);
    }
}

void ScriptShapesTest::fixtures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("charset");
    // QUILLET_TESTS_DIR has to be a string literal from the build, because it is joined to the
    // slash at compile time.
    const QString root = QStringLiteral(QUILLET_TESTS_DIR "/");
    QTest::newRow("meta full") << root + QStringLiteral("database/metadata/meta_fixtures/full.sql") << QStringLiteral("WIN1252");
    QTest::newRow("meta edge") << root + QStringLiteral("database/metadata/meta_fixtures/edge.sql") << QStringLiteral("UTF8");
    QTest::newRow("workbench") << root + QStringLiteral("workbench/fixture.sql") << QStringLiteral("WIN1252");
    QTest::newRow("completion") << root + QStringLiteral("workbench/completion.sql") << QStringLiteral("WIN1252");
}

void ScriptShapesTest::fixtures()
{
    QFETCH(QString, path);
    QFETCH(QString, charset);
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QString script = QString::fromUtf8(f.readAll());
    // The tag names the database files: "meta full" gives meta_full_0.fdb for the text way and
    // meta_full_1.fdb for the shapes.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    QStringList rows[2];
    QString errors[2];
    for (int way = 0; way < 2; ++way) {
        const QString file = m_env.file(QStringLiteral("%1_%2.fdb").arg(tag).arg(way));
        Side side(file, charset, way == 1);
        // The CREATE DATABASE line moves statement and line numbers by one on both ways alike, so
        // the errors stay comparable.
        side.run(createDatabase(file, charset) + QLatin1String(";\n") + script);
        errors[way] = side.error;
        rows[way] = side.everyRow();
        side.db.setConnected(false);
    }
    // Errors come first: if the two ways stopped at different places, this says more than the
    // differing rows would.
    QCOMPARE(errors[1], errors[0]);
    QCOMPARE(rows[1], rows[0]);
}

void ScriptShapesTest::failingRowInARun_data()
{
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("committed");
    // The run is 250 INSERTs (statements 2 to 251, one a line), a COMMIT after
    // the 120th; the failing one is given by its place in the run.
    QTest::newRow("first of the run") << 1 << QStringLiteral("'no number'") << 2 << 0;
    // RECREATE TABLE is statement 1, so INSERT 40 is statement 41. From INSERT 121 on the COMMIT
    // counts as well, which makes INSERT 150 statement 152.
    QTest::newRow("inside the first block") << 40 << QStringLiteral("'x'") << 41 << 0;
    QTest::newRow("after the commit") << 150 << QStringLiteral("'x'") << 152 << 120;
    // ID 1 was committed with the first 120 rows, so the 200th INSERT breaks the primary key
    // instead of failing to convert its value.
    QTest::newRow("duplicate key") << 200 << QStringLiteral("1") << 202 << 120;
    QTest::newRow("last") << 250 << QStringLiteral("99999999999") << 252 << 120;
}

void ScriptShapesTest::failingRowInARun()
{
    QFETCH(int, failing);
    QFETCH(QString, bad);
    QFETCH(int, number);
    QFETCH(int, committed);
    QStringList script{QStringLiteral("RECREATE TABLE RUN (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10));")};
    for (int k = 1; k <= 250; ++k) {
        const QString id = k == failing ? bad : QString::number(k);
        script << QStringLiteral("INSERT INTO RUN (ID, S) VALUES (%1, 'row %2');").arg(id).arg(k);
        if (k == 120)
            script << QStringLiteral("COMMIT;");
    }
    Side &text = *m_sides[QStringLiteral("UTF8")].first;
    Side &shapes = *m_sides[QStringLiteral("UTF8")].second;
    text.run(script.join(u'\n'));
    shapes.run(script.join(u'\n'));
    QCOMPARE(shapes.error, text.error);
    // Each statement takes one line, so the statement number and the line are the same value here.
    QVERIFY2(shapes.error.endsWith(QStringLiteral("(statement %1, line %1)").arg(number)),
             qPrintable(shapes.error));
    // Rows sent together in a block must be counted as if they had run singly, up to the same
    // failing one.
    QCOMPARE(shapes.runner.executedCount(), text.runner.executedCount());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM RUN");
    QCOMPARE(shapes.rows(count), text.rows(count));
    // Either nothing or the 120 rows before the COMMIT remain. For the count to be 0 rather than
    // an error, the table itself has to outlast the rollback.
    QCOMPARE(shapes.rows(count).value(0).value(0).toInt(), committed);
}

void ScriptShapesTest::blocksAcrossCommits()
{
    // Runs of one shape between COMMITs and ROLLBACKs reuse their blocks;
    // the table dropped and made anew under the same shape needs new ones.
    QStringList script{QStringLiteral("RECREATE TABLE AC (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10));")};
    int inserts = 0;
    // Adds count INSERTs with IDs from first upwards and keeps the total over all calls in
    // inserts.
    const auto run = [&](int count, int first) {
        for (int k = first; k < first + count; ++k, ++inserts)
            script << QStringLiteral("INSERT INTO AC (ID, S) VALUES (%1, 'row %1');").arg(k);
    };
    run(25, 1);
    script << QStringLiteral("COMMIT;");
    run(26, 26);
    script << QStringLiteral("ROLLBACK;");
    run(27, 52);
    // The INSERT text keeps its shape, but S is now wider and N is new. N is not named in the
    // INSERT, so its default 7 has to appear in the rows read below.
    script << QStringLiteral("COMMIT;") << QStringLiteral("DROP TABLE AC;")
           << QStringLiteral("CREATE TABLE AC (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), N INTEGER DEFAULT 7);");
    run(30, 100);
    Side &text = *m_sides[QStringLiteral("WIN1252")].first;
    Side &shapes = *m_sides[QStringLiteral("WIN1252")].second;
    text.run(script.join(u'\n'));
    shapes.run(script.join(u'\n'));
    QCOMPARE(text.error, QString());
    QCOMPARE(shapes.error, text.error);
    // All 108 INSERTs (25 + 26 + 27 + 30) have to go prepared, including the 26 that are rolled
    // back and those into the new table.
    QCOMPARE(shapes.runner.preparedCount(), inserts);
    const QString query = QStringLiteral("SELECT ID, S, N FROM AC ORDER BY ID");
    QCOMPARE(shapes.rows(query), text.rows(query));
    // Only IDs 100 to 129 are left: 26 to 51 were rolled back, and the other earlier rows went
    // with the dropped table.
    QCOMPARE(shapes.rows(query).size(), 30);
}

void ScriptShapesTest::onlyOnceAsIsql_data()
{
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("insert"); // the run's INSERT, of ID and V
    // A run of 40 INSERTs (a block or two); the row given by its place fails.
    // An overflow fails before the trigger fires; the CHECK after it. U has
    // no trigger: the sequence is taken in the VALUES list.
    const QString intoT = QStringLiteral("INSERT INTO T (ID, V) VALUES (%1, %2);");
    const QString intoU = QStringLiteral("INSERT INTO U (ID, V, N) VALUES (%1, %2, NEXT VALUE FOR G);");
    // Place 0 matches no INSERT, as they are numbered from 1, so "none" is the run that succeeds
    // and its bad value goes unused.
    const QList<std::pair<const char *, int>> places{{"none", 0}, {"first", 1}, {"middle", 20}, {"last", 40}};
    for (const auto &[place, failing] : places) {
        // 99999 is beyond SMALLINT, whose maximum is 32767; the 13 of the check rows fits the type
        // but breaks CHECK (V <> 13).
        QTest::addRow("overflow, %s", place) << failing << QStringLiteral("99999") << intoT;
        if (failing) {
            QTest::addRow("check, %s", place) << failing << QStringLiteral("13") << intoT;
            QTest::addRow("sequence in values, %s", place) << failing << QStringLiteral("99999") << intoU;
        }
    }
}

void ScriptShapesTest::onlyOnceAsIsql()
{
    QFETCH(int, failing);
    QFETCH(QString, bad);
    QFETCH(QString, insert);
    // What no savepoint undoes: a sequence and an identity taken by a
    // trigger, a session context variable, and an audit row written in an
    // autonomous transaction, all kept in the audit table.
    QStringList script{
        QStringLiteral("CREATE SEQUENCE G;"),
        QStringLiteral("CREATE TABLE AUDIT (ID INTEGER, N INTEGER, K INTEGER, C INTEGER);"),
        QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V SMALLINT CHECK (V <> 13), N INTEGER, "
                       "K INTEGER GENERATED BY DEFAULT AS IDENTITY, C INTEGER);"),
        QStringLiteral("CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY, V SMALLINT, N INTEGER);"),
        QStringLiteral("SET TERM ^;"),
        QStringLiteral("CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\nDECLARE C INTEGER;\nBEGIN\n"
                       "NEW.N = NEXT VALUE FOR G;\n"
                       "C = COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'Q') AS INTEGER), 0) + 1;\n"
                       "IF (RDB$SET_CONTEXT('USER_SESSION', 'Q', C) IS NULL) THEN EXIT;\n"
                       "NEW.C = C;\n"
                       "IN AUTONOMOUS TRANSACTION DO INSERT INTO AUDIT VALUES (NEW.ID, NEW.N, NEW.K, :C);\n"
                       "END^"),
        QStringLiteral("SET TERM ;^"),
        QStringLiteral("COMMIT;"),
        QStringLiteral("INSERT INTO T (ID, V) VALUES (0, 0);"), // a statement before the run
    };
    // Nine entries come before the run. The trigger is one entry of several lines, so from there
    // on statement numbers and line numbers differ.
    const qsizetype head = script.size();
    // k % 7 lies between 0 and 6, so a good row can neither overflow V nor hit the CHECK on 13.
    for (int k = 1; k <= 40; ++k)
        script << insert.arg(k).arg(k == failing ? bad : QString::number(k % 7));
    script << QStringLiteral("COMMIT;");
    // isql runs one statement at a time. The runner runs the failing
    // statement once more, alone, to read its message (the server keeps no
    // message a block could return): the reference is isql running the
    // statements up to the failing one, and that one twice, then rolling
    // back as a failed run does.
    QStringList reference = script;
    if (failing) {
        // For place 20 this keeps 9 + 20 entries, repeats the last one and ends with ROLLBACK. By
        // default isql goes on after an error, so the second copy and the ROLLBACK do run.
        reference = script.mid(0, head + failing);
        reference << reference.last() << QStringLiteral("ROLLBACK;");
    }
    // Collects what a rollback leaves behind: the committed rows, the audit rows among them, and
    // the positions of both sequences. GEN_ID with a step of 0 reads a sequence without moving it.
    // The sequence behind the identity column K has a name given by the server, so it is looked up
    // first.
    const auto state = [](Side &side) {
        QStringList out = side.everyRow();
        out << QStringLiteral("G: %1").arg(side.rows(QStringLiteral("SELECT GEN_ID(G, 0) FROM RDB$DATABASE")).value(0).value(0).toString());
        const QString identity = side.rows(QStringLiteral(
            "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' "
            "AND RDB$FIELD_NAME = 'K'")).value(0).value(0).toString();
        out << QStringLiteral("K: %1").arg(side.rows(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(identity))
                                                .value(0).value(0).toString());
        return out;
    };

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    const QString isqlFile = m_env.file(tag + QStringLiteral("_isql.fdb"));
    const QString scriptFile = m_env.file(tag + QStringLiteral(".sql"));
    test::writeBytes(scriptFile, (createDatabase(isqlFile, QStringLiteral("UTF8")) + QLatin1String(";\n")
                                  + reference.join(u'\n') + QLatin1Char('\n')).toUtf8());
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                            QStringLiteral("-i"), scriptFile});
    // False if isql-fb could not be started or takes more than two minutes. Its exit code is not
    // looked at, since most data rows make it meet an error on purpose.
    QVERIFY(isql.waitForFinished(120000));
    Side isqlSide(isqlFile, QStringLiteral("UTF8"), false);
    // No script runs through this side, so the connection has to be opened by hand before rows()
    // can be used.
    isqlSide.db.setConnected(true);
    const QStringList expected = state(isqlSide);
    isqlSide.db.setConnected(false);
    // The INSERT before the run fires the trigger, which takes a value from G; a sequence still at
    // 0 means isql did not get that far.
    QVERIFY(!expected.contains(QStringLiteral("G: 0"))); // isql ran the script

    for (int way = 0; way < 2; ++way) {
        const QString file = m_env.file(QStringLiteral("%1_%2.fdb").arg(tag).arg(way));
        Side side(file, QStringLiteral("UTF8"), way == 1);
        side.run(createDatabase(file, QStringLiteral("UTF8")) + QLatin1String(";\n") + script.join(u'\n'));
        QCOMPARE(side.error.isEmpty(), failing == 0);
        // The added 1 is for CREATE DATABASE: with the first INSERT failing, it is statement 9 + 1
        // + 1 = 11.
        if (failing)
            QVERIFY2(side.error.contains(QStringLiteral("(statement %1,").arg(head + failing + 1)),
                     qPrintable(side.error));
        // With place 20, G ends at 20 for an overflow, which fails before the trigger: one value
        // for the row before the run and 19 for the good ones. A failing CHECK takes two more, one
        // for each time the statement runs, and gives 22. A block that fired the trigger more
        // often would show here.
        QCOMPARE(state(side), expected);
        side.db.setConnected(false);
    }
}

void ScriptShapesTest::shapes_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("values")
        << "INSERT INTO T (A, B, C) VALUES (1, 'it''s', -2.50)"
        << "INSERT INTO T (A, B, C) VALUES (?, ?, ?)" << QStringList{"1", "it's", "-2.50"};
    // DATE and TIME are replaced together with their strings by a single mark. TIME 'x''y' is
    // taken as well, although it is no time: the shape goes by the form of a literal, not by its
    // value. NULL gives an empty value.
    QTest::newRow("expressions, hexadecimal and introduced strings stay")
        << "INSERT INTO T VALUES (1 + 2, DATE '2020-01-01', X'FF', (4), NULL, TRUE, q'{a'b}', TIME 'x''y', _UTF8 'z')"
        << "INSERT INTO T VALUES (1 + 2, ?, X'FF', (4), ?, ?, ?, ?, _UTF8 'z')"
        << QStringList{"2020-01-01", QString(), "TRUE", "a'b", "x'y"};
    // A comment between the sign and the digits keeps - 3 in the text, whereas literalKinds_data()
    // expects "- 5" with a mere blank to be carried.
    QTest::newRow("comments stay") << "INSERT /* x */ INTO T VALUES (1, /* c */ 2, - /* d */ 3, 4 -- e\n)"
                                   << "INSERT /* x */ INTO T VALUES (?, /* c */ ?, - /* d */ 3, ? -- e\n)"
                                   << QStringList{"1", "2", "4"};
    QTest::newRow("exponent is no literal") << "INSERT INTO T VALUES (1e5, 1.5e-3, 1 . 5)"
                                            << QString() << QStringList();
    QTest::newRow("select") << "INSERT INTO T SELECT 1 FROM RDB$DATABASE" << QString() << QStringList();
    QTest::newRow("update") << "UPDATE T SET A = 1" << QString() << QStringList();
    // The 1 alone would be a literal, but a statement with a parameter of its own is expected to
    // have no shape at all.
    QTest::newRow("parameters") << "INSERT INTO T VALUES (:A, 1)" << QString() << QStringList();
}

void ScriptShapesTest::shapes()
{
    QFETCH(QString, statement);
    QFETCH(QString, shape);
    QFETCH(QStringList, values);
    const StatementShape s = shapeOf(StatementSplitter::describe(statement));
    // Statements without a shape are compared as an empty string, the form used for them in the
    // data rows.
    QCOMPARE(s.isEmpty() ? QString() : s.text(), shape);
    QStringList got;
    for (const StatementLiteral &l : s.literals)
        got << l.value;
    QCOMPARE(got, values);
}

// The guiless main runs on a QCoreApplication, so no display is needed. The .moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(ScriptShapesTest)
#include "script_shapes_test.moc"
