// The packed rows of the query grid: every kind of value comes back as it
// went in, and rows moved to the file come back when looked at again, in any
// order, while the memory held stays within the budget. A file that fills up
// keeps the rows in memory; a file cut short loses rows without inventing
// NULLs for them.

#include "fulldisk.h"
#include "rowstore.h"
#include "testenv.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <QUuid>
#include <QtTest>

#include <cmath>

using namespace quillet;
using namespace quillet::db;

namespace {

QString text(int row)
{
    return QStringLiteral("row %1 ").arg(row).repeated(3);
}

QVariant date(int row)
{
    return row % 7 ? QVariant() : QVariant(QDate(2000, 1, 1).addDays(row));
}

// Appends rows of three cells in blocks of 100; while the store uses its
// file, what it keeps in memory stays within the budget.
void appendRows(RowStore &store, int count)
{
    RowPacker packer;
    qint64 largestBlock = 0;
    for (int row = 0; row < count; ++row) {
        packer.add({row, text(row), date(row)});
        if (packer.rows() == 100 || row == count - 1) {
            const int rows = packer.rows();
            QByteArray block = packer.take();
            largestBlock = std::max<qint64>(largestBlock, block.size());
            store.append(std::move(block), rows);
            if (!store.heldInMemory())
                QVERIFY(store.residentBytes() <= store.memoryBudget() + largestBlock);
        }
    }
}

void verifyRow(RowStore &store, int row)
{
    bool ok = false;
    QCOMPARE(store.cell(row, 0, &ok).toInt(), row);
    QVERIFY(ok);
    QCOMPARE(store.cell(row, 1).toString(), text(row));
    QCOMPARE(store.cell(row, 2), date(row));
}

} // namespace

class RowStoreTest : public QObject {
    Q_OBJECT
private slots:
    void valueComesBack_data();
    void valueComesBack();
    void spilledRowsComeBack();
    void fullFileKeepsRowsInMemory_data();
    void fullFileKeepsRowsInMemory();
    void cutFileLosesRowsWithoutNulls();
};

void RowStoreTest::valueComesBack_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    const auto same = [](const char *name, const QVariant &v) { QTest::newRow(name) << v << v; };
    same("null", QVariant());
    same("int min", QVariant(std::numeric_limits<int>::min()));
    same("int max", QVariant(std::numeric_limits<int>::max()));
    same("bigint min", QVariant(std::numeric_limits<qint64>::min()));
    same("float", QVariant(3.1415927f));
    same("double", QVariant(2.718281828459045));
    same("empty text", QVariant(QString()));
    same("latin-1 text", QVariant(QStringLiteral("ação, \"aspas\"")));
    same("other text", QVariant(QStringLiteral("名前 € 😀")));
    same("long text", QVariant(QString(70000, u'x'))); // a length of three bytes
    same("date", QVariant(QDate(2015, 6, 8)));
    same("date before the common era", QVariant(QDate(-4000, 1, 1)));
    same("time", QVariant(QTime(23, 59, 59, 999)));
    same("timestamp", QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))));
    same("true", QVariant(true));
    same("false", QVariant(false));
    QByteArray bytes(300, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    same("bytes", QVariant(bytes));
    same("decimal as text", QVariant(QStringLiteral("-0.0001")));
    const QUuid id = QUuid::createUuid();
    QTest::newRow("other type as text") << QVariant(id) << QVariant(QVariant(id).toString());
    const QDateTime utc(QDate(2020, 2, 29), QTime(1, 2, 3), Qt::UTC);
    QTest::newRow("timestamp in UTC as text") << QVariant(utc) << QVariant(QVariant(utc).toString());
}

void RowStoreTest::valueComesBack()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QByteArray block;
    RowPacker::pack(block, value);
    RowPacker::pack(block, QVariant(42)); // the next value is found where it starts
    const char *p = block.constData();
    const char *end = p + block.size();
    const QVariant back = RowPacker::unpack(p, end);
    QCOMPARE(back.typeId(), expected.typeId());
    QCOMPARE(back, expected);
    QCOMPARE(RowPacker::unpack(p, end), QVariant(42));
    QCOMPARE(p, end);
    // A cut block gives no value out of bounds.
    const char *q = block.constData();
    RowPacker::unpack(q, block.constData() + block.size() / 3);
    QVERIFY(q <= block.constData() + block.size() / 3);
}

void RowStoreTest::spilledRowsComeBack()
{
    RowStore store;
    store.reset(3);
    store.setMemoryBudget(16 * 1024);
    constexpr int kRows = 20000;
    appendRows(store, kRows);
    QCOMPARE(store.rowCount(), kRows);
    QVERIFY(store.spilledBlocks() > 150);
    QVERIFY(!store.heldInMemory());
    // Jumps far apart and back, as a scroll bar does.
    for (int row : {0, 19999, 10050, 99, 100, 0, 15000, 19999, 1})
        verifyRow(store, row);
    QCOMPARE(store.cell(7, 2).toDate(), QDate(2000, 1, 8));
    // A bigger budget keeps what is still in memory; a new result starts empty.
    store.setMemoryBudget(1 << 30);
    QCOMPARE(store.cell(5, 1).toString(), text(5));
    store.reset(1);
    QCOMPARE(store.rowCount(), 0);
    QCOMPARE(store.residentBytes(), 0);
    QCOMPARE(store.spilledBlocks(), 0);
}

void RowStoreTest::fullFileKeepsRowsInMemory_data()
{
    QTest::addColumn<bool>("fillFirst");
    QTest::newRow("no room from the start") << true;
    QTest::newRow("room for a few blocks") << false;
}

void RowStoreTest::fullFileKeepsRowsInMemory()
{
    QFETCH(bool, fillFirst);
    test::TestEnv env;
    test::FullDisk disk(env.path(), 64 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    if (fillFirst)
        QVERIFY(disk.fill());
    const test::TempFolder temp(disk.path());

    RowStore store;
    store.reset(3);
    store.setMemoryBudget(16 * 1024);
    constexpr int kRows = 6000; // three times what the disk holds
    appendRows(store, kRows);
    QVERIFY(store.heldInMemory());
    QVERIFY2(store.writeError().contains(u"No space left on device"), qPrintable(store.writeError()));
    QCOMPARE(store.spilledBlocks() > 0, !fillFirst);
    // The rows the file refused, and those it took, come back as they went in.
    for (int row = 0; row < kRows; ++row)
        verifyRow(store, row);
}

void RowStoreTest::cutFileLosesRowsWithoutNulls()
{
    test::TestEnv env;
    const test::TempFolder temp(env.path());
    RowStore store;
    store.reset(3);
    store.setMemoryBudget(16 * 1024);
    appendRows(store, 2000);
    const int spilled = store.spilledBlocks();
    QVERIFY(spilled > 4);
    QVERIFY(store.fileName().startsWith(env.path()));
    // Blocks are 100 rows in the order they were written: cut inside the last.
    QFile file(store.fileName());
    QVERIFY(file.resize(file.size() - 10));

    verifyRow(store, 0);
    const int lost = (spilled - 1) * 100;
    for (int column = 0; column < 3; ++column) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool ok = true;
            QVERIFY(!store.cell(lost + 7, column, &ok).isValid());
            QVERIFY(!ok);
        }
    }
    QVERIFY2(!store.readError().isEmpty(), "no reason given");
    // Rows still in memory, and blocks read before the cut, stay.
    verifyRow(store, 1999);
    verifyRow(store, lost - 1);
}

QTEST_GUILESS_MAIN(RowStoreTest)
#include "tst_rowstore.moc"
