// The to-do file: the byte layout against hand-made fixtures, round trips,
// fields in another order, unknown tags and damaged files.

#include "testenv.h"
#include "todofile.h"
#include "exceptions.h"

#include <QtTest>

using namespace quillet;
using namespace quillet::notes;

namespace {

// One item as laid out by hand: title "Café", notes "linha 1" and "linha 2",
// user "Ana", project "VENDAS", priority 3 (high), status 3 (deferred), icon
// 2, created 10:00 on 1 March 2026 and due 10:00 on 30 April 2026.
const QByteArray kOneItem = QByteArray::fromHex(
    "010000000f000000010100000201000003080000000000000000000408005555"
    "55554d80e64005080055555555cd87e640060400020000000724006c0069006e"
    "0068006100200031000d000a006c0069006e0068006100200032000d000a0008"
    "01000309060041006e0061000a0100030b0800430061006600e9000c04000000"
    "00000d080000000000000000000e0c00560045004e004400410053000f0000");

// The in-memory twin of kOneItem. The tests compare the two in both directions, so a value changed
// here needs its bytes and length changed there.
TodoItem fixtureItem()
{
    TodoItem item;
    item.title = QStringLiteral("Café");
    // Each note line is stored with its own CR LF, the last one included: 2 x (7 + 2) = 18 UTF-16
    // units, which are the 36 bytes (24 00) of field 7.
    item.setNoteLines({QStringLiteral("linha 1"), QStringLiteral("linha 2")});
    item.user = QStringLiteral("Ana");
    item.project = QStringLiteral("VENDAS");
    item.priority = std::uint8_t(TodoPriority::High);
    item.status = std::uint8_t(TodoStatus::Deferred);
    item.imageIndex = 2;
    item.creationDate = toDayCount(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    // From 1 March to 1 April are 31 days, and 29 more lead to 30 April. The time of day is the
    // fraction, so adding whole days keeps 10:00.
    item.dueDate = item.creationDate + 60;
    return item;
}

// Puts the low byte first whatever the host's byte order: le32(6) is 06 00 00 00 and le32(-1) is
// FF FF FF FF.
QByteArray le32(qint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// Builds one field: tag byte, value length in two bytes with the low one first, then the value.
// field(11, utf16("ab")) gives 0B 04 00 61 00 62 00. The value must stay within 65535 bytes, as
// higher bits of its size are dropped.
QByteArray field(quint8 tag, const QByteArray &value)
{
    QByteArray b;
    b.append(char(tag));
    b.append(char(value.size() & 0xff));
    b.append(char(value.size() >> 8));
    return b + value;
}

// The QByteArray constructor copies the units, so the result does not depend on s staying alive.
QByteArray utf16(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

} // namespace

class TodoFileTest : public QObject {
    Q_OBJECT
private slots:
    void layoutMatchesFixture();
    void emptyListIsFourZeroBytes();
    void dueDateSixtyDaysLater();
    void dayCounts_data();
    void dayCounts();
    void roundTrips();
    void fieldsInAnyOrderAndUnknownTags();
    void damagedFiles_data();
    void damagedFiles();
    void itemLimit();
    void longTextsAreCutNeverWrapped();
    void fileReadAndWrite();
};

void TodoFileTest::layoutMatchesFixture()
{
    // Pins the order as well as the values: the fixture has its 15 fields by ascending tag, with
    // zero dates and the empty last field written out too.
    QCOMPARE(TodoFile::serialize({fixtureItem()}), kOneItem);
    const TodoReadResult read = TodoFile::parse(kOneItem);
    QVERIFY(read.ok());
    QCOMPARE(read.items.size(), 1);
    QCOMPARE(read.items.first(), fixtureItem());
    QCOMPARE(read.items.first().noteLines(), QStringList({QStringLiteral("linha 1"), QStringLiteral("linha 2")}));
}

void TodoFileTest::emptyListIsFourZeroBytes()
{
    QCOMPARE(TodoFile::serialize({}), QByteArray(4, '\0'));
    QVERIFY(TodoFile::parse(QByteArray(4, '\0')).ok());
    // A file of no bytes at all is an empty list, not damage.
    const TodoReadResult none = TodoFile::parse(QByteArray());
    QVERIFY(none.ok());
    QVERIFY(none.items.isEmpty());
}

void TodoFileTest::dueDateSixtyDaysLater()
{
    const double created = toDayCount(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    QCOMPARE(fromDayCount(created + 60), QDateTime(QDate(2026, 4, 30), QTime(10, 0)));
}

void TodoFileTest::dayCounts_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<double>("days");
    QTest::newRow("day zero noon") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << 0.5;
    QTest::newRow("1 Jan 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    // Before day zero the minus sign belongs to the whole days, while the fraction still counts
    // forward from midnight: 06:00 on day -1 is -1.25, not -0.75.
    QTest::newRow("before day zero") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("2026-03-01 10:00") << QDateTime(QDate(2026, 3, 1), QTime(10, 0)) << 46082.416666666664;
}

void TodoFileTest::dayCounts()
{
    QFETCH(QDateTime, when);
    QFETCH(double, days);
    QCOMPARE(toDayCount(when), days);
    // QCOMPARE grants doubles a small relative error, but a QDateTime must match to the
    // millisecond, so fromDayCount has to absorb the rounding of a fraction such as 10/24.
    QCOMPARE(fromDayCount(days), when);
    // A count of 0 stands for "no date", so it must not turn into midnight of 30 December 1899.
    QVERIFY(!fromDayCount(0).isValid());
}

void TodoFileTest::roundTrips()
{
    TodoItem done = fixtureItem();
    done.complete = true;
    done.completion = 100;
    done.status = std::uint8_t(TodoStatus::Completed);
    done.completionDate = 46100.75;
    done.priority = 250; // a byte with no text still survives
    done.tag = -7;
    done.totalTime = 1.5;
    done.category = QStringLiteral("cat");
    done.title = QStringLiteral("emoji \U0001F600 e ç");
    done.notes = QStringLiteral("sem fim de linha"); // as another writer may leave it
    const QList<TodoItem> items{fixtureItem(), done, TodoItem()};
    const QByteArray bytes = TodoFile::serialize(items);
    const TodoReadResult read = TodoFile::parse(bytes);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.items, items);
    // Writing the result again also catches a value that was lost in reading but is not looked at
    // by the item comparison.
    QCOMPARE(TodoFile::serialize(read.items), bytes);
}

void TodoFileTest::fieldsInAnyOrderAndUnknownTags()
{
    // One item with six fields. The count includes the two unknown tags, so the reader has to
    // count what it skips.
    QByteArray bytes = le32(1) + le32(6);
    bytes += field(99, QByteArray("whatever", 8));                   // unknown: skipped
    bytes += field(11, utf16(QStringLiteral("Título")));             // title first
    bytes += field(10, QByteArray(1, '\x02'));                       // in progress
    bytes += field(8, QByteArray(1, '\x00'));                        // lowest
    bytes += field(6, le32(1));                                      // pin
    bytes += field(0, QByteArray());                                 // unknown, empty
    const TodoReadResult read = TodoFile::parse(bytes);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.items.size(), 1);
    const TodoItem &item = read.items.first();
    QCOMPARE(item.title, QStringLiteral("Título"));
    QCOMPARE(item.status, std::uint8_t(TodoStatus::InProgress));
    QCOMPARE(item.priority, std::uint8_t(TodoPriority::Lowest));
    QCOMPARE(item.imageIndex, 1);
    // No due date was among the fields, so the default must remain.
    QCOMPARE(item.dueDate, 0.0);
}

void TodoFileTest::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("itemsRead");
    // The fixture without its item count, so that items can be strung together behind another
    // count.
    const QByteArray one = kOneItem.mid(4);
    QTest::newRow("count cut") << QByteArray("\x01\x00", 2) << 0;
    QTest::newRow("count larger than the items") << le32(3) + one + one << 2;
    // The cut falls inside field 4: the field count, three whole fields and the tag and length of
    // the fourth take 26 bytes, which leaves 4 of its 8 value bytes.
    QTest::newRow("second item truncated") << le32(2) + one + one.left(30) << 1;
    // The whole field has 7 bytes. With the last one gone its length says 4 while 3 remain.
    QTest::newRow("field length past the end") << le32(1) + le32(1) + field(11, utf16(QStringLiteral("ab"))).left(6) << 0;
    QTest::newRow("negative count") << le32(-1) << 0;
    QTest::newRow("negative field count") << le32(1) + le32(-5) << 0;
    QTest::newRow("date field too short") << le32(1) + le32(1) + field(5, QByteArray(3, 'x')) << 0;
    // Room reserved on the word of the count alone would be asked for 2147483647 items here, with
    // one present.
    QTest::newRow("huge count, tiny file") << le32(0x7fffffff) + one << 1;
}

void TodoFileTest::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, itemsRead);
    const TodoReadResult read = TodoFile::parse(bytes);
    QVERIFY(!read.ok());
    QVERIFY(read.error.startsWith(QStringLiteral("Arquivo de afazeres danificado")));
    // Items completed before the damage are kept, and the one broken halfway is left out.
    QCOMPARE(read.items.size(), itemsRead);
    for (const TodoItem &item : read.items)
        QCOMPARE(item, fixtureItem());
}

void TodoFileTest::itemLimit()
{
    // Empty items take four bytes each: a small file could claim a list no
    // one could use. The items up to the limit are read, then it stops.
    QByteArray many = le32(TodoFile::kMaxItems + 1);
    // Every four zero bytes form an item with a field count of 0. One item more than the limit is
    // really present, so reading stops because of the limit and not for lack of data.
    many.append(QByteArray(4 * (TodoFile::kMaxItems + 1), '\0'));
    const TodoReadResult read = TodoFile::parse(many);
    QVERIFY(read.error.contains(QStringLiteral("mais de 1000000 itens")));
    QCOMPARE(read.items.size(), TodoFile::kMaxItems);
}

void TodoFileTest::longTextsAreCutNeverWrapped()
{
    TodoItem item;
    // 40000 units are 80000 bytes, too many for a two-byte length. Wrapped, it would say 80000 -
    // 65536 = 14464, and the reader would take the rest of the text for further fields.
    item.title = QString(40000, u'x');
    // A surrogate pair across the limit is not split.
    item.notes = QString(TodoFile::kMaxTextChars - 1, u'n') + QStringLiteral("\U0001F600");
    item.user = QString(TodoFile::kMaxTextChars, u'u'); // exactly the limit: kept
    const TodoReadResult read = TodoFile::parse(TodoFile::serialize({item}));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.items.first().title, QString(TodoFile::kMaxTextChars, u'x'));
    // One unit was left before the limit and the pair needs two, so both halves go and the text
    // ends one short.
    QCOMPARE(read.items.first().notes, QString(TodoFile::kMaxTextChars - 1, u'n'));
    QCOMPARE(read.items.first().user, item.user);

    // fitTexts changes the item it is given, hence the copy. It returns the names of the texts it
    // cut, and the user text, exactly at the limit, is not among them.
    TodoItem fitted = item;
    QCOMPARE(TodoFile::fitTexts(fitted), QStringList({QStringLiteral("Titulo"), QStringLiteral("Nota")}));
    QCOMPARE(fitted, read.items.first());
}

void TodoFileTest::fileReadAndWrite()
{
    test::TestEnv env;
    const QString name = env.file(QStringLiteral("VENDAS.TodoList"));
    TodoFile::write(name, {fixtureItem()});
    QCOMPARE(test::readBytes(name), kOneItem);
    QCOMPARE(TodoFile::read(name).items, QList<TodoItem>{fixtureItem()});
    // A file that cannot be opened throws, while damage or excess size comes back in the result's
    // error text, so a caller has to handle both.
    QVERIFY_THROWS_EXCEPTION(EInOutError, TodoFile::read(env.file(QStringLiteral("missing.TodoList"))));
    QVERIFY_THROWS_EXCEPTION(EInOutError, TodoFile::write(env.file(QStringLiteral("no/such/folder/x.TodoList")), {}));

    // A file over the size limit is not read at all; the error names the limit.
    const QString huge = env.file(QStringLiteral("huge.TodoList"));
    QFile f(huge);
    // resize() sets the length without any content being written by the test. One byte over the
    // limit is the smallest size that must be refused.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(TodoFile::kMaxFileBytes + 1));
    f.close();
    const TodoReadResult read = TodoFile::read(huge);
    QVERIFY(read.items.isEmpty());
    QVERIFY2(read.error.contains(QStringLiteral("64 MiB")), qPrintable(read.error));
}

// Runs the slots under a QCoreApplication, with no display needed. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TodoFileTest)
#include "tst_todofile.moc"
