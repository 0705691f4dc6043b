/*
 * Checks how version information is read from ELF programs, using small fixture programs, the real
 * program and deliberately damaged copies. ReadVersionInfo fills a list of 40 entries: a headline
 * at 0, labels from 1, the table size at 20, and each value 20 places after its label, where
 * VersionValue looks it up. It returns the position, counted from 1, of the language that matched,
 * or 160, the length of VersionLanguages, when the search ran to the end. The later tests go below
 * that to the section finder and the table builder and parser.
 */
#include "testenv.h"
#include "versioninfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

using namespace quillet;

namespace {

// The version table's total size, found by scanning the file for its magic
// (independent of the ELF reader under test).
qint64 tableSizeByScan(const QString &fileName)
{
    const QByteArray bytes = test::readBytes(fileName);
    const qsizetype at = bytes.indexOf(QByteArrayView(versioninfo::kMagic));
    // The size field takes the 4 bytes at offset 12, so 16 bytes must remain from the start of the
    // magic. A missing magic or a table cut short gives -1, which matches no real size.
    if (at < 0 || at + 16 > bytes.size())
        return -1;
    return qFromLittleEndian<quint32>(bytes.constData() + at + 12);
}

QString paddedProjectVersion()
{
    QStringList parts = QStringLiteral(QUILLET_PROJECT_VERSION).split(u'.');
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}

} // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT

private slots:
    void brazilianTableFoundOnSecondLanguage();
    void otherCodePageNotFound();
    void withoutCompanyEveryLanguageIsTried();
    void noVersionInformation_data();
    void noVersionInformation();
    void versionValue_data();
    void versionValue();
    void programCarriesProjectVersion();
    void damagedFilesNeverCrash();
    void damagedTablesKeepWholeParts();
    void languageList();
};

void TestVersionInfo::brazilianTableFoundOnSecondLanguage()
{
    QStringList list{QStringLiteral("old")};
    // Brazilian Portuguese is second in VersionLanguages, so the first language was tried and
    // passed over.
    QCOMPARE(ReadVersionInfo(QStringLiteral(FIXTURE_PT), list), 2);
    QCOMPARE(list.size(), 40);
    QCOMPARE(list[0], QStringLiteral("Informações sobre o arquivo"));
    QCOMPARE(list[20], QString::number(tableSizeByScan(QStringLiteral(FIXTURE_PT))));

    // The sixth label is empty because the fixture has no trademarks entry. An absent entry loses
    // its label as well as its value, but keeps its place so that the later ones do not move up.
    const QStringList labels{"CompanyName = ", "FileDescription = ", "FileVersion = ", "InternalName = ",
                             "LegalCopyright = ", "", "OriginalFileName = ", "ProductName = ",
                             "ProductVersion = ", "Comments = "};
    QCOMPARE(list.mid(1, 10), labels);
    QCOMPARE(list[21], QStringLiteral("Empresa de Teste"));
    QCOMPARE(list[23], QStringLiteral("2.3.4.5"));
    QCOMPARE(list[24], QStringLiteral("versionfixture_pt"));
    QCOMPARE(list[26], QString()); // no trademarks entry
    QCOMPARE(list[29], QStringLiteral("2.3.4.5"));
    QCOMPARE(list[30], QStringLiteral("Comentário com acento"));
    // Entries 11 to 19 and 31 to 39 are unused but must exist, since the list has a fixed length
    // of 40.
    for (int i = 11; i < 20; ++i) {
        QVERIFY(list[i].isEmpty());
        QVERIFY(list[i + 20].isEmpty());
    }
}

void TestVersionInfo::otherCodePageNotFound()
{
    QStringList list;
    // 160 alone does not mean that the file has no version information. Here there is a table, so
    // the headline and the size are filled in, but it matches none of the languages tried and the
    // labels and values stay empty.
    QCOMPARE(ReadVersionInfo(QStringLiteral(FIXTURE_UNICODE), list), 160);
    QCOMPARE(list[0], QStringLiteral("Informações sobre o arquivo"));
    QVERIFY(list[20].toInt() > 0);
    for (int i = 1; i <= 10; ++i)
        QVERIFY(list[i].isEmpty() && list[i + 20].isEmpty());
    QCOMPARE(VersionValue(QStringLiteral("FileVersion"), list), QStringLiteral("None"));
}

void TestVersionInfo::withoutCompanyEveryLanguageIsTried()
{
    // The US English table has a version but no company name: the search
    // goes on and ends with the last language, which has no table.
    QStringList list;
    QCOMPARE(ReadVersionInfo(QStringLiteral(FIXTURE_NOCOMPANY), list), 160);
    QCOMPARE(list[0], QStringLiteral("Informações sobre o arquivo"));
    // The version in the US English table was read on the way but must not be left in the list
    // once the search has moved on.
    QCOMPARE(VersionValue(QStringLiteral("FileVersion"), list), QStringLiteral("None"));
}

void TestVersionInfo::noVersionInformation_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("program without table") << QStringLiteral(FIXTURE_NONE);
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/quillet");
    // This source file serves as a file that exists but is no ELF program.
    QTest::newRow("text file") << QStringLiteral(__FILE__);
}

void TestVersionInfo::noVersionInformation()
{
    QFETCH(QString, file);
    QStringList list;
    QCOMPARE(ReadVersionInfo(file, list), 160);
    QCOMPARE(list[0], QStringLiteral("Versão não encontrada"));
    // Starts after the headline and takes in entry 20, so no table size is given either.
    for (int i = 1; i < 40; ++i)
        QVERIFY(list[i].isEmpty());
    QCOMPARE(VersionValue(QStringLiteral("FileVersion"), list), QStringLiteral("None"));
}

void TestVersionInfo::versionValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << "FileVersion" << "2.3.4.5";
    QTest::newRow("small letters") << "fileversion" << "2.3.4.5";
    QTest::newRow("company") << "COMPANYNAME" << "Empresa de Teste";
    QTest::newRow("not in the list") << "Build" << "None";
    // This name belongs to the list, but the fixture has no such entry. The caller gets "None" and
    // not the empty text stored in its place.
    QTest::newRow("absent entry") << "LegalTradeMarks" << "None";
    QTest::newRow("empty name") << "" << "None";
}

void TestVersionInfo::versionValue()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QStringList list;
    ReadVersionInfo(QStringLiteral(FIXTURE_PT), list);
    QCOMPARE(VersionValue(name, list), expected);
    // A short or empty list answers "None" without reading past its end.
    QCOMPARE(VersionValue(name, QStringList{}), QStringLiteral("None"));
}

void TestVersionInfo::programCarriesProjectVersion()
{
    QStringList list;
    QCOMPARE(ReadVersionInfo(QStringLiteral(QUILLET_PROGRAM), list), 2);
    // Ties the built program to the project version, so a version raised in the build but not in
    // the table fails here.
    QCOMPARE(VersionValue(QStringLiteral("FileVersion"), list), paddedProjectVersion());
    QCOMPARE(VersionValue(QStringLiteral("ProductName"), list), QStringLiteral("Quillet"));
}

void TestVersionInfo::damagedFilesNeverCrash()
{
    test::TestEnv env;
    const QByteArray image = test::readBytes(QStringLiteral(FIXTURE_PT));
    QVERIFY(image.size() > 1000);
    const qsizetype table = image.indexOf(QByteArrayView(versioninfo::kMagic));
    QVERIFY(table > 0);

    const QString damaged = env.file(QStringLiteral("damaged"));
    QList<QByteArray> variants;
    // The cuts leave nothing, four bytes, one byte less than a 64-byte ELF header, exactly that
    // header, and ends before, inside and after the start of the table.
    for (qsizetype cut : {qsizetype(0), qsizetype(4), qsizetype(63), qsizetype(64), qsizetype(1000),
                          table + 20, image.size() / 2, image.size() - 1})
        variants.append(image.left(cut));
    // Section header offset, count and string table index pointing anywhere.
    for (qsizetype at : {0x28, 0x3A, 0x3C, 0x3E}) {
        QByteArray b = image;
        // Two bytes of FF make 65535 in the 16-bit fields at 0x3A, 0x3C and 0x3E. In the 8-byte
        // offset at 0x28 they change just the low part.
        for (int i = 0; i < 2; ++i)
            b[at + i] = char(0xFF);
        variants.append(b);
    }
    // A table whose sizes are lies.
    QByteArray lying = image;
    // This is the field that tableSizeByScan reads. The value is far past the end of the file and
    // so close to the 32-bit limit that adding 16 in 32 bits would wrap round to 0, which a
    // careless range check would accept.
    qToLittleEndian<quint32>(0xFFFFFFF0u, lying.data() + table + 12);
    qToLittleEndian<quint32>(0x7FFFFFFFu, lying.data() + table + 32);
    variants.append(lying);

    for (const QByteArray &v : variants) {
        test::writeBytes(damaged, v);
        QStringList list;
        ReadVersionInfo(damaged, list);
        QCOMPARE(list.size(), 40);
        // Either headline will do, because some damage spares the table and some hides it. What
        // must hold is that the call returns and the list has its full length.
        QVERIFY(list[0] == QStringLiteral("Versão não encontrada")
                || list[0] == QStringLiteral("Informações sobre o arquivo"));
        // Searching bytes in memory and reading from the file are two ways to the same section,
        // and they must agree on its size even for damaged input.
        QCOMPARE(versioninfo::findElfSection(v).size, versioninfo::readElfSection(damaged).size);
    }
}

void TestVersionInfo::damagedTablesKeepWholeParts()
{
    const QList<versioninfo::StringTable> tables{
        {QStringLiteral("040904E4"), {{QStringLiteral("FileVersion"), QStringLiteral("1.0.0.0")}}},
        {QStringLiteral("041604E4"),
         {{QStringLiteral("CompanyName"), QStringLiteral("Empresa")},
          {QStringLiteral("FileVersion"), QStringLiteral("2.0.0.0")}}}};
    const QByteArray whole = versioninfo::buildTable(tables);
    QCOMPARE(versioninfo::parseTable(whole).size(), 2);
    // The table stores "041604E4" and "CompanyName", so this finds the entry only if letter case
    // is ignored in both the key and the name.
    QCOMPARE(versioninfo::lookup(versioninfo::parseTable(whole), QStringLiteral("041604e4"),
                                 QStringLiteral("companyname")),
             std::optional<QString>(QStringLiteral("Empresa")));
    // Cut inside the second table: only the first survives.
    const auto cut = versioninfo::parseTable(QByteArrayView(whole).chopped(3));
    QCOMPARE(cut.size(), 1);
    QCOMPARE(cut[0].key, QStringLiteral("040904E4"));
    // Wrong magic or format: nothing.
    QByteArray bad = whole;
    bad[0] = 'X';
    QVERIFY(versioninfo::parseTable(bad).isEmpty());
    // Starts again from the whole table, so that the format number at byte 8 is the one thing
    // wrong with it.
    bad = whole;
    bad[8] = 2;
    QVERIFY(versioninfo::parseTable(bad).isEmpty());
}

void TestVersionInfo::languageList()
{
    const QStringList &langs = VersionLanguages();
    // ReadVersionInfo returns this same number when no language matches, so a change in the length
    // changes that result too.
    QCOMPARE(langs.size(), 160);
    // The first three are out of alphabetical order on purpose of the search: position decides
    // which language is tried first and which number is returned.
    QCOMPARE(langs.mid(0, 3), (QStringList{"English_United_States\t0409", "Portuguese_Brazilian\t0416",
                                           "Portuguese_Standard\t0816"}));
    QCOMPARE(langs[3], QStringLiteral("Afrikaans\t0436"));
    QCOMPARE(langs[4], QStringLiteral("Albanian\t041c"));
    QCOMPARE(langs.last(), QStringLiteral("Zulu*\t0435"));
    static const QRegularExpression line(QStringLiteral("^[A-Za-z_*]+\t[0-9a-f]{4}$"));
    QSet<QString> codes;
    for (qsizetype i = 0; i < langs.size(); ++i) {
        QVERIFY2(line.match(langs[i]).hasMatch(), qPrintable(langs[i]));
        codes.insert(langs[i].right(4));
        // The sorted part begins at index 3, so the first comparison is between entries 3 and 4.
        // Latin-1 bytes are compared so that the order does not depend on the locale, and the
        // strict comparison also rules out a name that appears twice.
        if (i > 3)
            QVERIFY2(langs[i - 1].section(u'\t', 0, 0).toLatin1() < langs[i].section(u'\t', 0, 0).toLatin1(),
                     qPrintable(langs[i]));
    }
    // A set drops duplicates, so 160 codes mean that no two languages share one.
    QCOMPARE(codes.size(), 160);
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
