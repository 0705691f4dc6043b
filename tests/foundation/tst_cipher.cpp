/*
 * Checks the text cipher at two levels: encipher() and decipher() with an explicit key and start
 * offset, and CipherText(), which picks a random offset and puts the installed base key in front
 * of the caller's extra key. The enciphered text is upper-case hexadecimal: two digits for the
 * offset, then two for each character, each of which depends on the byte before it. initTestCase()
 * has to run first, because it loads the installed settings and fills the profile key that most
 * tests use as the extra key.
 */
#include "cipher.h"
#include "exceptions.h"
#include "installsettings.h"
#include "testenv.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quillet;

class TestCipher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void knownAnswer_data();
    void knownAnswer();
    void roundTripEveryKeptCode();
    void codesZeroAndAboveByte();
    void emptyTextAndOtherModes();
    void randomOffsetIsUniformAndVaries();
    void conversionErrors_data();
    void conversionErrors();
    void trailingOddDigitIgnored();
    void installedKeys();

private:
    QString m_profileKey;
    test::TestEnv m_env;
};

void TestCipher::initTestCase()
{
    // Only the installed defaults, whatever the machine has in its own file.
    qputenv("QUILLET_INSTALL_SETTINGS", m_env.file(QStringLiteral("none.ini")).toUtf8());
    // Must follow the change of the environment variable and come before the key is read, or the
    // key could come from settings loaded earlier.
    InstallSettings::reload();
    m_profileKey = InstallSettings::cipherProfileKey();
}

void TestCipher::knownAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("enciphered");
    // Worked by hand: a=97, 97+0=97, 97^'A'(65)=32 -> 20; b: (98+32)%255=130,
    // 130^'B'(66)=192 -> C0; c: (99+192)%255=36, key back at 'A': 36^65=101 -> 65.
    QTest::newRow("key used cyclically") << "abc" << "AB" << 0 << "0020C065";
    // (200+100)%255=45, 45^'K'(75)=102 -> 66
    QTest::newRow("sum wraps at 255") << QString(QChar(200)) << "K" << 100 << "6466";
    // 255 offset: (1+255)%255=1, 1^'z'(122)=123 -> 7B
    QTest::newRow("largest offset") << QString(QChar(1)) << "z" << 255 << "FF7B";
}

void TestCipher::knownAnswer()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, offset);
    QFETCH(QString, enciphered);
    // The offset is written first and also serves as the previous byte for the first character, so
    // the same text under another offset gives other digits throughout.
    QCOMPARE(cipher::encipher(text, key, offset), enciphered);
    // The way back undoes the XOR, then the sum. For "6466": 102^75=45, 45-100=-55, and adding 255
    // gives 200.
    QCOMPARE(cipher::decipher(enciphered, key), text);
    QCOMPARE(cipher::decipher(enciphered.toLower(), key), text);
}

void TestCipher::roundTripEveryKeptCode()
{
    QString all;
    // 0 and 255 are left out because they are equal modulo 255 and cannot be told apart
    // afterwards; codesZeroAndAboveByte() covers them.
    for (int c = 1; c <= 254; ++c)
        all += QChar(c);
    static const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    // The empty extra key leaves the base key alone. The 254-character text is longer than either
    // key, so both are used cyclically.
    for (const QString &extra : {m_profileKey, QString()}) {
        for (const QString &text : {all, QStringLiteral("m"), QStringLiteral("senha secreta ção")}) {
            const QString c = CipherText(QStringLiteral("C"), text, extra);
            QCOMPARE(c.size(), 2 + 2 * text.size());
            QVERIFY(upperHex.match(c).hasMatch());
            QCOMPARE(CipherText(QStringLiteral("D"), c, extra), text);
            QCOMPARE(CipherText(QStringLiteral("d"), c, extra), text);
        }
    }
    // One character gives four digits.
    QCOMPARE(CipherText(QStringLiteral("c"), QStringLiteral("x"), m_profileKey).size(), 4);
    // Another extra key does not give the text back once the text is longer
    // than the base key.
    const QString secret = QStringLiteral("segredo com mais de 16 letras");
    // The base key has 16 characters, so the extra key first matters at the 17th. This text has
    // 29; one of 16 or fewer would come back under any extra key.
    const QString c = CipherText(QStringLiteral("C"), secret, m_profileKey);
    QVERIFY(CipherText(QStringLiteral("D"), c, QStringLiteral("Outra")) != secret);
}

void TestCipher::codesZeroAndAboveByte()
{
    // 0 and 255 come back as each other: both as 255, or both as 0 when the
    // start offset is 255. A code above 255 is reduced modulo 255
    // (U+20AC: 8364 % 255 = 204).
    const QString k = QStringLiteral("k");
    // With offset 128, code 0 gives (0+128)%255=128; going back, 128-128=0 is raised by 255 to
    // 255. With offset 255 the sum is 0, and 0-255+255 gives 0.
    for (int offset : {0, 1, 128, 254, 255}) {
        const QString both(QChar(offset == 255 ? 0 : 255));
        QCOMPARE(cipher::decipher(cipher::encipher(QString(QChar(0)), k, offset), k), both);
        QCOMPARE(cipher::decipher(cipher::encipher(QString(QChar(255)), k, offset), k), both);
        QCOMPARE(cipher::decipher(cipher::encipher(QStringLiteral("€"), k, offset), k), QString(QChar(204)));
    }
}

void TestCipher::emptyTextAndOtherModes()
{
    // Empty text stays empty: not even the two offset digits are written.
    QCOMPARE(CipherText(QStringLiteral("C"), QString(), m_profileKey), QString());
    QCOMPARE(CipherText(QStringLiteral("D"), QString(), m_profileKey), QString());
    // A mode has to be exactly one of C, c, D or d. "CD" starts with a valid letter and still
    // gives empty text, without an exception.
    for (const char *mode : {"X", "", "CD", "e", "Ç"})
        QCOMPARE(CipherText(QString::fromUtf8(mode), QStringLiteral("abc"), m_profileKey), QString());
}

void TestCipher::randomOffsetIsUniformAndVaries()
{
    // One counter for each start offset. With a mean of 32, a uniform source leaves a counter at 4
    // or below so rarely that the check further down does not fail by chance in practice.
    QList<int> seen(256, 0);
    QSet<QString> distinct;
    for (int i = 0; i < 8192; ++i) {
        const QString c = CipherText(QStringLiteral("C"), QStringLiteral("pw"), m_profileKey);
        bool ok = false;
        // The first two digits are the start offset in clear, so it can be read without the key.
        const int offset = c.left(2).toInt(&ok, 16);
        QVERIFY(ok && offset >= 0 && offset <= 255);
        ++seen[offset];
        if (i < 32) {
            distinct.insert(c);
            QCOMPARE(CipherText(QStringLiteral("D"), c, m_profileKey), QStringLiteral("pw"));
        }
    }
    // Every start offset occurs; 8192 draws over 256 values average 32 each.
    for (int v = 0; v < 256; ++v)
        QVERIFY2(seen[v] > 4, qPrintable(QStringLiteral("offset %1 drawn %2 times").arg(v).arg(seen[v])));
    QVERIFY(distinct.size() > 1);
}

void TestCipher::conversionErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("non-hex pair") << "0A4G";
    QTest::newRow("non-hex offset") << "ZZ41";
    // A blank or a sign would pass a lenient number parser such as QString::toInt(); here both
    // characters of a pair have to be hexadecimal digits.
    QTest::newRow("blank inside a pair") << "0A 1";
    QTest::newRow("sign inside a pair") << "0A-1";
    // An offset with nothing after it is an error, whereas "0A7" in trailingOddDigitIgnored()
    // gives empty text.
    QTest::newRow("exactly two characters") << "0A";
    QTest::newRow("one character") << "0";
    QTest::newRow("non-ASCII digit") << "0A٣1";
}

void TestCipher::conversionErrors()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, CipherText(QStringLiteral("D"), text, m_profileKey));
}

void TestCipher::trailingOddDigitIgnored()
{
    const QString c = CipherText(QStringLiteral("C"), QStringLiteral("ab"), m_profileKey);
    QCOMPARE(CipherText(QStringLiteral("D"), c + QStringLiteral("7"), m_profileKey), QStringLiteral("ab"));
    // Even a non-hexadecimal trailing character is never read.
    QCOMPARE(CipherText(QStringLiteral("D"), c + QStringLiteral("Z"), m_profileKey), QStringLiteral("ab"));
    // The odd digit is dropped and no complete pair is left after the offset, so the result is
    // empty.
    QCOMPARE(CipherText(QStringLiteral("D"), QStringLiteral("0A7"), m_profileKey), QString());
}

void TestCipher::installedKeys()
{
    const QString base = InstallSettings::cipherBaseKey();
    QCOMPARE(base.size(), 16);
    QCOMPARE(m_profileKey.size(), 5);
    // Each key character has to be printable ASCII other than the blank, 0x21 to 0x7E.
    for (QChar c : base + m_profileKey)
        QVERIFY(c.unicode() > 0x20 && c.unicode() < 0x7F);
    // CipherText keys with base + extra: the same as the whole key given at once.
    const QString c = CipherText(QStringLiteral("C"), QStringLiteral("texto longo com mais de vinte e um caracteres"), m_profileKey);
    // The text has 45 characters and the joined key 21, so the comparison also covers the point
    // where the key starts again.
    QCOMPARE(cipher::decipher(c, base + m_profileKey), QStringLiteral("texto longo com mais de vinte e um caracteres"));
    // An empty key has no character to combine with the text, so it is refused with an exception.
    QVERIFY_THROWS_EXCEPTION(EArgumentException, cipher::encipher(QStringLiteral("a"), QString(), 0));
}

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
