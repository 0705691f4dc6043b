// The JSON and INSERT writers of a whole result, through quillet-cli query
// --format, on a table of every type the writers know: the INSERT
// statements run by quillet-cli run give the same rows again, the JSON reads
// back with Qt's reader as the same values.

#include "clirun.h"
#include "dbtest.h"
#include "queryexport.h"
#include "statement.h"
#include "testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

namespace {

using test::runCli;

// Shared by "Export Mix", "Export Copy" and the table in the second database, so rows of one can
// be compared with another position by position. The non-ASCII mixed-case name and the reserved
// word ORDER force the writers to quote names, and every column but ID may be null.
const QString kColumns = QStringLiteral(
    "(ID INTEGER NOT NULL, SI SMALLINT, BI BIGINT, N NUMERIC(9,2), N18 NUMERIC(18,4), DC DECIMAL(18,6), "
    "F FLOAT, DP DOUBLE PRECISION, D DATE, TM TIME, TS TIMESTAMP, B BOOLEAN, C CHAR(5), "
    "\"Nome do mês\" VARCHAR(300), \"ORDER\" VARCHAR(20) CHARACTER SET WIN1252, M BLOB SUB_TYPE TEXT, "
    "BB BLOB SUB_TYPE BINARY, O CHAR(4) CHARACTER SET OCTETS, VO VARCHAR(10) CHARACTER SET OCTETS)");

// Call it before attaching: the parameters are set on a closed connection and take effect when
// createDatabase or setConnected attaches. UTF8 is needed because the statements hold accents,
// emoji and a column name outside ASCII.
void connectUtf8(DatabaseConnection &c, const QString &db)
{
    test::configure(c, db);
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=UTF8")});
}

// Makes the database over one attachment and runs the statements over a second one, in the order
// given.
void createDatabase(const QString &db, const QStringList &statements)
{
    {
        // Local to the inner block, so this connection is destroyed before the second attachment
        // below is made.
        DatabaseConnection created;
        connectUtf8(created, db);
        created.createDatabase(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x' PAGE_SIZE 8192 "
                                              "DEFAULT CHARACTER SET UTF8")
                                   .arg(db),
                               3);
    }
    // Attached again: the database just made speaks the character set of
    // its CREATE statement's connection, not lc_ctype.
    DatabaseConnection c;
    connectUtf8(c, db);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    for (const QString &sql : statements) {
        // Each statement gets a transaction of its own: Firebird lets other statements use a new
        // table only after the CREATE TABLE is committed, and the INSERTs that follow depend on
        // it.
        SqlStatement::executeImmediate(c, tr, sql, 3);
        tr.Commit();
    }
}

// Every row of a query as values; times and timestamps as text, which keeps
// their ten-thousandths of a second.
QList<QVariantList> rowsOf(const QString &db, const QString &sql)
{
    // Every call attaches anew and starts its own transaction, so it sees only what others have
    // committed. A comparison through rowsOf therefore also shows that the command-line run before
    // it committed its work.
    DatabaseConnection c;
    connectUtf8(c, db);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement st(c, tr);
    st.prepare(sql);
    st.execute();
    QList<QVariantList> rows;
    while (st.fetch()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i) {
            const short type = st.column(i).sqlType;
            // A null becomes an invalid QVariant, which does not compare equal to a QVariant
            // holding an empty text. That keeps row 3, with its empty texts, apart from the nulls
            // of rows 2 and 4.
            if (st.isNull(i))
                row.append(QVariant());
            else if (type == SQL_TYPE_TIME || type == SQL_TIMESTAMP)
                row.append(st.text(i));
            else
                row.append(st.value(i));
        }
        rows.append(row);
    }
    tr.Commit();
    return rows;
}

// The login options stand between the subcommand and its own arguments, which is why the tests
// join three lists: subcommand, login, the rest.
QStringList cliLogin(const QString &db)
{
    return {QStringLiteral("--database"), db, QStringLiteral("--user"), QStringLiteral("SYSDBA"),
            QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("--charset"), QStringLiteral("UTF8")};
}

} // namespace

// The database is filled once in initTestCase and shared by the slots after it. They may write to
// "Export Copy" and SHAPES, but "Export Mix" must stay as it was filled and OTHER must stay empty,
// because formatsAndErrors exports both and compares the exact output.
class QueryExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void insertStatementsGiveTheSameRows();
    void jsonHoldsTheValues();
    void extremeFloatsReadBack();
    void formatsAndErrors_data();
    void formatsAndErrors();
    void refusedWritesRaise_data();
    void refusedWritesRaise();

private:
    // Path of the shared database, set by initTestCase. Tests that need other tables make a
    // further database under another name from m_env.
    QString m_db;
    test::TestEnv m_env;
    const QString m_select = QStringLiteral("SELECT * FROM \"Export Mix\" ORDER BY ID");
    // The same with the OCTETS texts once more as bytes (a text's value is
    // decoded in the connection's character set).
    static QString compared(const QString &table)
    {
        // Gives the table's 19 columns and then OB and VOB, 21 in all. The order by ID makes two
        // results comparable as lists and lets the JSON rows be walked in step with a cursor.
        return QStringLiteral("SELECT X.*, CAST(O AS BLOB SUB_TYPE BINARY) AS OB, "
                              "CAST(VO AS BLOB SUB_TYPE BINARY) AS VOB FROM \"%1\" X ORDER BY ID")
            .arg(table);
    }
};

void QueryExportTest::initTestCase()
{
    // The rows fall into groups by ID: 1 to 3 hold extremes, empty values and hard texts, 4 the
    // large BLOBs, and 100 to 129 thirty rows of one shape. Tests pick a group by its ID, so new
    // rows need IDs outside these ranges and a new total in insertStatementsGiveTheSameRows.
    m_db = m_env.file(QStringLiteral("export.fdb"));
    createDatabase(
        m_db,
        {QStringLiteral("CREATE TABLE \"Export Mix\" ") + kColumns,
         QStringLiteral("CREATE TABLE \"Export Copy\" ") + kColumns,
         QStringLiteral("CREATE TABLE OTHER (ID INTEGER)"),
         QStringLiteral("CREATE TABLE SHAPES (ID INTEGER, SI SMALLINT, BI BIGINT, N NUMERIC(9,2), "
                        "N18 NUMERIC(18,4), B BOOLEAN, C CHAR(5), \"Nome do mês\" VARCHAR(300), M BLOB SUB_TYPE TEXT)"),
         // Quotes, terminators and comment marks in texts, control characters,
         // characters outside the BMP; the extremes of the exact types.
         QStringLiteral(
             "INSERT INTO \"Export Mix\" VALUES (1, -32768, -9223372036854775808, -0.05, "
             "-922337203685477.5808, -0.000001, 1.1, 0.1, DATE '2024-01-31', TIME '13:45:00.1234', "
             "TIMESTAMP '2024-01-31 13:45:00.1234', TRUE, 'ab', "
             "'it''s; -- not a comment /* nor this */ \"q\" \\ ação €😀 中文', 'Ação; ''x''', "
             "'memo' || ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(9) || ASCII_CHAR(1) || 'ç€😀;', "
             "x'00FF0A0D275C22', x'00FF0203', x'')"),
         QStringLiteral("INSERT INTO \"Export Mix\" (ID, SI, BI, N18, DC, F, DP) VALUES (2, 32767, "
                        "9223372036854775807, 922337203685477.5807, 999999999999.999999, -3.4e38, 1e300)"),
         // Empty texts and values apart from NULL.
         QStringLiteral("INSERT INTO \"Export Mix\" VALUES (3, 0, 0, 0, 0, 0, 0, -1e-300, DATE '0001-01-01', "
                        "TIME '00:00:00', TIMESTAMP '9999-12-31 23:59:59.9999', FALSE, '', '', '', '', x'', "
                        "x'00000000', x'00')"),
         // A binary BLOB of a little over 1 MB (every byte value, no two pieces
         // alike) and a long text BLOB.
         QStringLiteral(
             "EXECUTE BLOCK AS DECLARE P VARCHAR(32000) CHARACTER SET OCTETS = ''; "
             "DECLARE T VARCHAR(8000) = ''; DECLARE B BLOB SUB_TYPE BINARY = x''; "
             "DECLARE M BLOB SUB_TYPE TEXT = ''; DECLARE I INTEGER = 0; BEGIN "
             "WHILE (I < 256) DO BEGIN P = P || ASCII_CHAR(I); I = I + 1; END "
             "P = P || P || P || P || P || P || P || P; P = P || P || P || P || P || P || P || P; "
             "P = P || LEFT(P, 15616); I = 0; "
             "WHILE (I < 33) DO BEGIN B = B || P || I; I = I + 1; END "
             "I = 0; WHILE (I < 400) DO BEGIN T = T || 'Ação ç€😀; --''x'; I = I + 1; END "
             "I = 0; WHILE (I < 12) DO BEGIN M = M || T || ASCII_CHAR(13) || I; I = I + 1; END "
             "INSERT INTO \"Export Mix\" (ID, BB, M, \"Nome do mês\") VALUES (4, :B, :M, LEFT(:T, 300)); END"),
         // Enough rows of one shape for the script runner to send them
         // prepared, with doubles that need all their digits.
         QStringLiteral(
             "EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 130) DO BEGIN "
             "INSERT INTO \"Export Mix\" VALUES (:I, -:I, :I * 100000000000 - 1, -:I / 100.0, :I / 3.0, "
             ":I / 7.0, :I / 3e0, -:I / 7e0, DATE '2000-02-28' + :I, TIME '23:00:00.0001', "
             "TIMESTAMP '1999-12-31 23:59:59.9999' + :I / 7e0, MOD(:I, 2) = 0, 'c' || :I, "
             "'nome ''' || :I || '; --', 'ç' || :I, 'memo ' || :I, x'FF00' || :I, x'0A0D0000', "
             "IIF(MOD(:I, 3) = 0, NULL, x'27')); I = I + 1; END END")});
    // Checks that the block really built large BLOBs; with small ones the later comparisons would
    // still pass but prove less.
    const QList<QVariantList> rows = rowsOf(m_db, QStringLiteral("SELECT OCTET_LENGTH(BB), CHAR_LENGTH(M) "
                                                                 "FROM \"Export Mix\" WHERE ID = 4"));
    // P grows from 256 bytes to 2048, to 16384, and with the last 15616 to 32000. Thirty-three
    // pieces make 1056000 bytes, and the counter added after each piece 56 more, against the
    // 1048576 asked for.
    QVERIFY(rows.first().at(0).toLongLong() > 1024 * 1024);
    // T is 14 characters taken 400 times, so 5600. Twelve copies, each with a carriage return and
    // the counter, give 67226 characters.
    QVERIFY(rows.first().at(1).toLongLong() > 50000);
}

void QueryExportTest::insertStatementsGiveTheSameRows()
{
    // Read once, before any export, and used as the expected value for both full copies below.
    const QList<QVariantList> original = rowsOf(m_db, compared(QStringLiteral("Export Mix")));
    // Rows 1 to 4 plus the thirty rows 100 to 129.
    QCOMPARE(original.size(), 34);

    // Into a named table (the name as typed, in quotes)...
    const test::CliRun named = runCli(QStringList{QStringLiteral("query")} + cliLogin(m_db)
                                      + QStringList{QStringLiteral("--format"),
                                                    QStringLiteral("insert=\"Export Copy\""), m_select});
    QVERIFY2(named.exitCode == 0, named.err.constData());
    // Only the two names that need it are quoted in the column list; ID, SI and the others stay
    // bare. Row 1 comes first because m_select orders by ID.
    QVERIFY(named.out.startsWith("INSERT INTO \"Export Copy\" (ID, SI, BI, N, N18, DC, F, DP, D, TM, TS, B, C, "
                                 "\"Nome do mês\", \"ORDER\", M, BB, O, VO) VALUES (1, -32768, "));
    // The same path is written again before each of the three script runs, so every write must
    // come right before the run that reads it.
    const QString script = m_env.file(QStringLiteral("copy.sql"));
    test::writeBytes(script, named.out);
    const test::CliRun run = runCli(QStringList{QStringLiteral("run")} + cliLogin(m_db) + QStringList{script});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // The OB and VOB columns of compared() take part here, so the OCTETS texts are equal as bytes
    // too and not only as decoded text.
    QCOMPARE(rowsOf(m_db, compared(QStringLiteral("Export Copy"))), original);

    // ...and into the query's own table, in another database.
    const QString other = m_env.file(QStringLiteral("other.fdb"));
    // Without a table name the INSERTs go to the table the query reads. A second database with an
    // empty table of that name is needed, or the rows would land beside the originals.
    createDatabase(other, {QStringLiteral("CREATE TABLE \"Export Mix\" ") + kColumns});
    const test::CliRun byDefault = runCli(QStringList{QStringLiteral("query")} + cliLogin(m_db)
                                          + QStringList{QStringLiteral("--format"), QStringLiteral("insert"), m_select});
    QVERIFY2(byDefault.exitCode == 0, byDefault.err.constData());
    QVERIFY(byDefault.out.startsWith("INSERT INTO \"Export Mix\" ("));
    test::writeBytes(script, byDefault.out);
    // The login is written out because it differs from cliLogin: no --password is passed, and the
    // run must still end with 0.
    const test::CliRun run2 = runCli({QStringLiteral("run"), QStringLiteral("--database"), other,
                                      QStringLiteral("--user"), QStringLiteral("SYSDBA"), QStringLiteral("--charset"),
                                      QStringLiteral("UTF8"), script});
    QVERIFY2(run2.exitCode == 0, run2.err.constData());
    QCOMPARE(rowsOf(other, compared(QStringLiteral("Export Mix"))), original);

    // Rows whose values are all plain literals share one shape, which the
    // script runner prepares once and runs with the literals as parameters.
    const QString columns = QStringLiteral("SELECT ID, SI, BI, N, N18, B, C, \"Nome do mês\", M FROM ");
    // The target is typed in lower case without quotes and so means the table SHAPES, which has
    // just the nine columns selected here. The query has no ORDER BY, since the comparison below
    // sorts both sides itself.
    const test::CliRun shapes =
        runCli(QStringList{QStringLiteral("query")} + cliLogin(m_db)
               + QStringList{QStringLiteral("--format"), QStringLiteral("insert=shapes"),
                             columns + QStringLiteral("\"Export Mix\" WHERE ID >= 100")});
    QVERIFY2(shapes.exitCode == 0, shapes.err.constData());
    // One statement to a line, one line to a row. Counting line ends works because no text in rows
    // 100 to 129 contains one; row 1, whose memo has a line break, is kept out by the WHERE.
    QCOMPARE(shapes.out.count('\n'), 30);
    test::writeBytes(script, shapes.out);
    const test::CliRun run3 = runCli(QStringList{QStringLiteral("run")} + cliLogin(m_db) + QStringList{script});
    QVERIFY2(run3.exitCode == 0, run3.err.constData());
    // Both sides name the same nine columns in the same order, so the rows can be compared as
    // lists although "Export Mix" has more columns.
    QCOMPARE(rowsOf(m_db, columns + QStringLiteral("SHAPES ORDER BY ID")),
             rowsOf(m_db, columns + QStringLiteral("\"Export Mix\" WHERE ID >= 100 ORDER BY ID")));
}

// Exports XF as INSERT statements into its twin XF2, runs them and compares the two tables through
// texts of 17 digits. The array column A gets no values; it is there to see what each writer does
// with a type it cannot hold.
void QueryExportTest::extremeFloatsReadBack()
{
    // Values made by the server without any decimal text: the smallest
    // subnormal, the smallest normal, the largest double, FLOAT's largest
    // and smallest, both zeros, and values whose shortest decimal text the
    // server reads as a neighbour.
    const QStringList values{
        "POWER(2e0, -1074)", "POWER(2e0, -1022)", "(2 - POWER(2e0, -52)) * POWER(2e0, 1023)",
        "-(2 - POWER(2e0, -52)) * POWER(2e0, 1023)", "0e0", "-0e0", "1e0 / 3", "CAST(4763549362336835 AS DOUBLE PRECISION) * 1e-30",
        "CAST(6234401472962197 AS DOUBLE PRECISION) * 1e251", "123456789012345e0", "-0.5e0"};
    // Paired with values by position, so the two lists must stay equally long: the loop below runs
    // to values.size() and indexes floats with the same k. Both have 11 entries, and the NULL
    // checks that a missing FLOAT comes back as null.
    const QStringList floats{"(2 - POWER(2e0, -23)) * POWER(2e0, 127)", "POWER(2e0, -149)", "POWER(2e0, -126)",
                             "-0e0", "0.1e0", "-(2 - POWER(2e0, -23)) * POWER(2e0, 127)", "16777216e0",
                             "1e0 / 3", "1e30", "NULL", "2.5e0"};
    QStringList statements{QStringLiteral("CREATE TABLE XF (ID INTEGER, D DOUBLE PRECISION, F FLOAT, A INTEGER[3])"),
                           QStringLiteral("CREATE TABLE XF2 (ID INTEGER, D DOUBLE PRECISION, F FLOAT, A INTEGER[3])")};
    // The ID is the position in the lists. Row 0 thus pairs the smallest subnormal double with the
    // largest FLOAT, which the check on the first line further down expects.
    for (qsizetype k = 0; k < values.size(); ++k)
        statements << QStringLiteral("INSERT INTO XF (ID, D, F) VALUES (%1, %2, %3)").arg(k).arg(values[k], floats[k]);
    const QString db = m_env.file(QStringLiteral("floats.fdb"));
    createDatabase(db, statements);

    // No ORDER BY is needed, because bits() sorts by ID when it reads the tables back.
    const test::CliRun exported = runCli(QStringList{QStringLiteral("query")} + cliLogin(db)
                                         + QStringList{QStringLiteral("--format"), QStringLiteral("insert=XF2"),
                                                       QStringLiteral("SELECT * FROM XF")});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    // The array column is left out, and the script says so.
    QVERIFY2(exported.out.startsWith("-- The array column A is left out.\nINSERT INTO XF2 (ID, D, F) VALUES ("),
             exported.out.constData());
    const QString script = m_env.file(QStringLiteral("floats.sql"));
    test::writeBytes(script, exported.out);
    const test::CliRun run = runCli(QStringList{QStringLiteral("run")} + cliLogin(db) + QStringList{script});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Bit for bit: every digit, and the sign of zero.
    const auto bits = [&](const QString &table) {
        // Seventeen significant digits tell any two doubles apart, and a FLOAT widened to double
        // is exact. Texts are used because QCOMPARE of two doubles allows a small relative
        // difference, which would hide a last digit gone wrong.
        QStringList out;
        for (const QVariantList &row : rowsOf(db, QStringLiteral("SELECT ID, D, F FROM %1 ORDER BY ID").arg(table)))
            out << QStringLiteral("%1 %2 %3").arg(row[0].toInt())
                       .arg(QString::number(row[1].toDouble(), 'g', 17), row[2].isNull() ? QStringLiteral("null")
                                                                          : QString::number(row[2].toDouble(), 'g', 17));
        return out;
    };
    const QStringList original = bits(QStringLiteral("XF"));
    // Guards the fixture: an INSERT that had added nothing would leave two shorter but equal
    // tables.
    QCOMPARE(original.size(), values.size());
    // Shows that the server really stored the extremes. Had it turned POWER(2e0, -1074) into 0,
    // both tables could hold 0 and the comparison below would pass for the wrong reason.
    QVERIFY2(original.first().startsWith(QStringLiteral("0 4.9406564584124654e-324 3.40282346")), qPrintable(original.first()));
    QCOMPARE(bits(QStringLiteral("XF2")), original);

    // JSON cannot hold the array either: refused, naming the column.
    const test::CliRun json = runCli(QStringList{QStringLiteral("query")} + cliLogin(db)
                                     + QStringList{QStringLiteral("--format"), QStringLiteral("json"),
                                                   QStringLiteral("SELECT * FROM XF")});
    // Exit code 1 marks an export refused once the columns are known; a wrong --format is 2, as
    // the rows of formatsAndErrors show.
    QCOMPARE(json.exitCode, 1);
    QVERIFY2(json.err.contains("Column A: arrays cannot be exported as JSON."), json.err.constData());
}

// Runs the same query twice, once through the command line as JSON and once through a cursor here,
// and walks both in step. Each value is compared in the way its SQL type allows, and where a
// double would lose digits the raw output is searched as well.
void QueryExportTest::jsonHoldsTheValues()
{
    const QString select = compared(QStringLiteral("Export Mix"));
    const test::CliRun r = runCli(QStringList{QStringLiteral("query")} + cliLogin(m_db)
                                  + QStringList{QStringLiteral("--format"), QStringLiteral("json"), select});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // Exact numbers as the database writes them, not through a double.
    for (const char *exact : {"\"BI\":-9223372036854775808", "\"N18\":-922337203685477.5808", "\"N\":-0.05",
                              "\"DC\":999999999999.999999", "\"N18\":922337203685477.5807"})
        QVERIFY2(r.out.contains(exact), exact);

    DatabaseConnection c;
    connectUtf8(c, m_db);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement st(c, tr);
    st.prepare(select);
    st.execute();
    const QJsonArray rows = doc.array();
    int row = 0;
    while (st.fetch()) {
        // Fails at the first row the JSON lacks; the check after the loop catches rows it has too
        // many.
        QVERIFY(row < rows.size());
        // The counter moves on here, so the row numbers in the failure messages below start at 1.
        const QJsonObject object = rows.at(row++).toObject();
        // A JSON object read by Qt keeps one value for a repeated key, so an equal count also
        // shows that no two columns shared a key.
        QCOMPARE(object.size(), st.columnCount());
        // OCTETS texts are base64 of their bytes.
        QCOMPARE(object.value(QStringLiteral("O")), object.value(QStringLiteral("OB")));
        QCOMPARE(object.value(QStringLiteral("VO")), object.value(QStringLiteral("VOB")));
        for (int i = 0; i < st.columnCount(); ++i) {
            const QString name = st.column(i).alias;
            const QJsonValue json = object.value(name);
            const QByteArray where = QStringLiteral("row %1, %2").arg(row).arg(name).toUtf8();
            // A key left out reads as undefined, for which isNull() is false, so a null column has
            // to be written out as null to pass.
            if (st.isNull(i)) {
                QVERIFY2(json.isNull(), where);
                continue;
            }
            const ColumnInfo &column = st.column(i);
            if (column.sqlType != SQL_BLOB && (column.subType & 0xff) == 1)
                continue; // OCTETS, compared above
            const QVariant value = st.value(i);
            switch (st.column(i).sqlType) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                QVERIFY2(json.isDouble(), where);
                // Whole numbers are compared as 64-bit integers. As a double, BI of row 2,
                // 9223372036854775807, would round to 9223372036854775808.
                if (st.column(i).scale == 0)
                    QCOMPARE(json.toInteger(), value.toLongLong());
                else
                    QCOMPARE(json.toDouble(), value.toString().toDouble());
                break;
            case SQL_FLOAT:
                // Both sides are narrowed to float: a decimal text such as 1.1 read as a double is
                // not the same number as the float 1.1 widened to a double.
                QCOMPARE(float(json.toDouble()), value.toFloat());
                break;
            case SQL_DOUBLE:
                QCOMPARE(json.toDouble(), value.toDouble());
                break;
            case SQL_BOOLEAN:
                // The default handed to toBool() is the opposite of the expected value, so
                // anything that is not a JSON boolean fails whichever value is expected.
                QCOMPARE(json.toBool(!value.toBool()), value.toBool());
                break;
            case SQL_TYPE_DATE:
                QCOMPARE(QDate::fromString(json.toString(), Qt::ISODate), value.toDate());
                break;
            case SQL_TYPE_TIME:
                QCOMPARE(json.toString(), st.text(i));
                break;
            case SQL_TIMESTAMP:
                // The date takes positions 0 to 9, so position 10 is the space before the time:
                // 2024-01-31 13:45:00.1234 is expected as 2024-01-31T13:45:00.1234.
                QCOMPARE(json.toString(), st.text(i).replace(10, 1, u'T'));
                break;
            default:
                // What is left are texts and BLOBs. A value that arrives as bytes must be base64
                // in the JSON, any other is compared as text.
                if (value.typeId() == QMetaType::QByteArray)
                    QCOMPARE(QByteArray::fromBase64(json.toString().toLatin1()), value.toByteArray());
                else
                    QCOMPARE(json.toString(), value.toString());
            }
        }
    }
    QCOMPARE(row, rows.size());
    tr.Commit();
}

// Standard output is compared whole, so a refused export must leave it empty. Exit code 1 stands
// for a query whose result cannot be exported in that format, 2 for a wrong command line.
void QueryExportTest::formatsAndErrors_data()
{
    QTest::addColumn<QStringList>("args"); // after query and the login
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("errContains");
    // Row 3 has an empty text in C, which CHAR(5) pads to five spaces, and 0 in N, which is
    // written with its two decimals. That gives the CSV line seen below.
    const QString one = QStringLiteral("SELECT ID, C, N FROM \"Export Mix\" WHERE ID = 3");
    QTest::newRow("json of no rows") << QStringList{"--format", "json", "SELECT ID FROM OTHER"} << 0
                                     << QByteArray("[]\n") << QString();
    QTest::newRow("insert of no rows") << QStringList{"--format", "insert", "SELECT ID FROM OTHER"} << 0
                                       << QByteArray() << QString();
    // The second ID would become ID_2, but the third column already has that name, so it takes
    // ID_3. The fourth, N under the name ID, takes ID_4 and shows by its -0.05 that values stay
    // with their own column.
    QTest::newRow("json keys of repeated names")
        << QStringList{"--format", "json", "SELECT ID, ID, ID AS ID_2, N AS ID FROM \"Export Mix\" WHERE ID = 1"}
        << 0 << QByteArray("[\n{\"ID\":1,\"ID_3\":1,\"ID_2\":1,\"ID_4\":-0.05}\n]\n") << QString();
    // A name typed without quotes is folded to upper case as in SQL, so other is written as OTHER.
    QTest::newRow("insert into a name typed unquoted")
        << QStringList{"--format", "insert=other", "SELECT ID FROM \"Export Mix\" WHERE ID = 2"} << 0
        << QByteArray("INSERT INTO OTHER (ID) VALUES (2);\n") << QString();
    QTest::newRow("csv stays the default") << QStringList{one} << 0 << QByteArray("ID,C,N\n3,     ,0.00\n")
                                           << QString();
    QTest::newRow("csv by name") << QStringList{"--format", "CSV", one} << 0
                                 << QByteArray("ID,C,N\n3,     ,0.00\n") << QString();
    QTest::newRow("insert of expressions only")
        << QStringList{"--format", "insert", "SELECT 1 AS X FROM RDB$DATABASE"} << 1 << QByteArray()
        << QStringLiteral("come from no table");
    QTest::newRow("insert from two tables")
        << QStringList{"--format", "insert", "SELECT M.ID, O.ID AS OID FROM \"Export Mix\" M JOIN OTHER O ON 1 = 1"}
        << 1 << QByteArray() << QStringLiteral("several tables (Export Mix, OTHER)");
    // Naming the target table does not help here: an INSERT cannot list the same column twice.
    QTest::newRow("insert with a repeated column")
        << QStringList{"--format", "insert=OTHER", "SELECT ID, ID FROM \"Export Mix\""} << 1 << QByteArray()
        << QStringLiteral("two columns named ID");
    QTest::newRow("unknown format") << QStringList{"--format", "xml", one} << 2 << QByteArray()
                                    << QStringLiteral("--format must be csv, json, insert or insert=TABLE");
    QTest::newRow("a table for json") << QStringList{"--format", "json=T", one} << 2 << QByteArray()
                                      << QStringLiteral("--format must be");
    QTest::newRow("insert= without a table") << QStringList{"--format", "insert=", one} << 2 << QByteArray()
                                             << QStringLiteral("needs a table name");
    QTest::newRow("a plan has no format") << QStringList{"--plan", "--format", "json", one} << 2 << QByteArray()
                                          << QStringLiteral("takes no --format");
}

void QueryExportTest::formatsAndErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QString, errContains);
    const test::CliRun r = runCli(QStringList{QStringLiteral("query")} + cliLogin(m_db) + args);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QCOMPARE(r.out, out);
    // An empty errContains leaves standard error unchecked.
    if (!errContains.isEmpty())
        QVERIFY2(QString::fromUtf8(r.err).contains(errContains), r.err.constData());
}

void QueryExportTest::refusedWritesRaise_data()
{
    // The format travels as an int in the data table and is turned back into an ExportFormat when
    // the writer is made.
    QTest::addColumn<int>("format");
    QTest::newRow("csv") << int(ExportFormat::Csv);
    QTest::newRow("json") << int(ExportFormat::Json);
    QTest::newRow("insert") << int(ExportFormat::Insert);
}

// A full disk: the writer raises instead of ending as if all was written.
void QueryExportTest::refusedWritesRaise()
{
    QFETCH(int, format);
    // On Linux this device can be opened like a file, but writes to it fail with "no space left".
    // Systems without it skip the test.
    std::FILE *full = std::fopen("/dev/full", "wb");
    if (!full)
        QSKIP("no /dev/full");
    DatabaseConnection c;
    connectUtf8(c, m_db);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    SqlStatement st(c, tr);
    st.prepare(m_select);
    st.execute();
    // Made after execute(), from the statement whose rows it is going to write.
    const auto writer = makeResultWriter(ExportFormat(format), full, st);
    // C streams buffer their output, so a write error can show up as late as the flush. The
    // exception has to come out of writeResult itself, while the caller can still report it.
    QVERIFY_THROWS_EXCEPTION(EInOutError, writer->writeResult(st));
    std::fclose(full);
    tr.Commit();
}

QTEST_GUILESS_MAIN(QueryExportTest)
#include "tst_queryexport.moc"
