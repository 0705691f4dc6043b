// The column decoder over every type of a fixture row, compared with what
// isql-fb prints for the same row; the CSV fast path and the grid's text of a
// value agree with the decoder's text.

#include "columndecoder.h"
#include "dbtest.h"
#include "querycsv.h"
#include "statement.h"
#include "testenv.h"

#include <QProcess>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

namespace {

// The column names matter as well as the types: the test exempts TM and TS from one check by name,
// treats BT specially and finds isql-fb's lines by name. The order must match kRow, which inserts
// by position.
const char *const kTable =
    "CREATE TABLE T (SI SMALLINT, I INTEGER, BI BIGINT, N92 NUMERIC(9,2), N184 NUMERIC(18,4), "
    "D42 DECIMAL(4,2), F FLOAT, DP DOUBLE PRECISION, DT DATE, TM TIME, TS TIMESTAMP, C CHAR(5), "
    "VC VARCHAR(20), B BOOLEAN, BT BLOB SUB_TYPE TEXT, AR INTEGER[3], NEG NUMERIC(18,3), NUL INTEGER)";
// Values sit at awkward spots: BI is the lowest 64-bit integer, N184 has a minus sign but a zero
// integer part, C fills four of its five characters and so comes back padded, and VC holds a comma
// and quotes that CSV must escape.
const char *const kRow =
    "INSERT INTO T VALUES (-12, 123456, -9223372036854775808, 1234567.89, -0.0001, 12.5, 3.1415927, "
    "2.718281828459045, '2015-06-08', '12:34:56.7891', '1999-12-31 23:59:59.9999', 'ação', "
    "'vírgula, \"aspas\"', TRUE, 'texto longo çã', NULL, -12.345, NULL)";

} // namespace

class ColumnDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void everyTypeAsIsqlPrintsIt();

private:
    test::TestEnv m_env;
};

void ColumnDecoderTest::everyTypeAsIsqlPrintsIt()
{
  // Database errors arrive as exceptions; caught here, they fail the test with the server's
  // message instead of escaping the slot.
  try {
    const QString file = m_env.file(QStringLiteral("types.fdb"));
    DatabaseConnection db;
    test::configure(db, file, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    db.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=UTF8")});
    db.createDatabase(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x' SET NAMES 'UTF8' "
                                     "DEFAULT CHARACTER SET UTF8").arg(file), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&db);
    SqlStatement::executeImmediate(db, tr, QString::fromLatin1(kTable), 3);
    // The new table has to be committed before the INSERT can be compiled against it.
    tr.Commit();
    SqlStatement::executeImmediate(db, tr, QString::fromUtf8(kRow), 3);
    tr.Commit();

    SqlStatement q(db, tr);
    q.prepare(QStringLiteral("SELECT * FROM T"));
    q.execute();
    QVERIFY(q.fetch());
    QStringList ours, names;
    for (int i = 0; i < q.columnCount(); ++i) {
        names << q.column(i).alias;
        ours << q.text(i);
        const QString text = q.text(i);
        // The CSV fast path writes what the general path would.
        QByteArray fast;
        // NULLs are left out, and when appendCsv returns false there is no fast text to compare.
        if (!q.isNull(i) && column::appendCsv(fast, q.sqlvar(i))) {
            QByteArray general;
            CsvWriter::appendField(general, text);
            QCOMPARE(fast, general);
        }
        // The grid shows a value as the text gives it (times keep milliseconds).
        if (names.last() != QLatin1String("TM") && names.last() != QLatin1String("TS"))
            QCOMPARE(column::textOf(q.value(i)), text);
    }
    // isql-fb opens the same file from its own process, so the cursor, transaction and attachment
    // are closed first.
    q.closeCursor();
    tr.Commit();
    db.setConnected(false);

    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), QStringLiteral("SYSDBA"), file});
    QVERIFY(isql.waitForStarted());
    // LIST prints one "name value" line per column, which the search below relies on; BLOB ALL
    // prints the text of BT and not just its id.
    isql.write("SET LIST ON; SET BLOB ALL; SELECT * FROM T;\n");
    // End of input is what makes isql-fb quit; without it the wait below would run into its 60
    // seconds.
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(isql.readAllStandardOutput()).split(u'\n');
    for (int i = 0; i < names.size(); ++i) {
        // The whole first word is compared, since a prefix match for B would stop at BI.
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return l.section(u' ', 0, 0) == names[i];
        });
        QVERIFY2(it != lines.end(), qPrintable(names[i]));
        // The name is padded to 32 characters, so the value starts at offset 32.
        QString theirs = it->mid(32);
        if (names[i] == QLatin1String("BT"))
            theirs = *(it + 1); // the blob id, then its text
        else if (theirs == QLatin1String("<null>"))
            theirs.clear();
        else if (theirs.startsWith(u'<'))
            theirs = theirs.mid(1, theirs.size() - 2).toUpper(); // <true>
        // Trimming drops CHAR padding and isql-fb's alignment; the appended name shows which
        // column failed.
        QCOMPARE(ours[i].trimmed() + u'=' + names[i], theirs.trimmed() + u'=' + names[i]);
    }
  } catch (const Exception &e) {
    QFAIL(qPrintable(e.message()));
  }
}

QTEST_GUILESS_MAIN(ColumnDecoderTest)
#include "columndecoder_test.moc"
