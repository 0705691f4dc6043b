// The store's tree: lookups, writes, deletes, typed reads, cursors and the
// error context of caught failures.

#include "settingstestutil.h"

#include "errorcontext.h"

#include <QRandomGenerator>

using namespace quillet;
using namespace quillet::test;

namespace {
// Used in two roles: as the header argument it means the section's own keys, and as a key's name
// it marks a default that belongs to no store.
const QString None = QStringLiteral("None");

// A store built from an empty list of lines instead of a file. It has no folder of its own, so
// tests that save use m_env->open() instead.
std::unique_ptr<TIniManager> emptyStore()
{
    return std::make_unique<TIniManager>(QString(), QStringList(), QStringLiteral("x"), QStringLiteral(".iniEx"));
}
} // namespace

// Many checks here depend on cursors: the manager remembers its current section and key, and a
// section its current header. Reads, writes and lookups move them, so reordering calls within a
// test can change what p_Section(), p_Header() or p_Key() returns.
class TestIniManager : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every test and every data row. The new environment points the log at
    // a fresh folder, so log checks see the lines of their own test alone.
    void init() { m_env = std::make_unique<SettingsEnv>(); }
    // Without this reset the next init() would build its environment while the old one still
    // exists, because make_unique runs before the assignment destroys the old object.
    void cleanup() { m_env.reset(); }

    void missingKeyGivesFreeStandingDefault_data();
    void missingKeyGivesFreeStandingDefault();
    void existingKeyIgnoresDefault();
    void ownKeysAndHeaderKeysAreApart();
    void writeTypeAndNameRules();
    void namesFoldOnlyAsciiLetters();
    void deletedItemsStayFoundButAreNotWritten();
    void listsAndCursors();
    void keyByIndexOutOfRange();
    void writeMultCopiesTheLines();
    void typedReads_data();
    void typedReads();
    void caughtFailureIsLoggedWithContext();
    void clearKeepsFileIdentity();
    void lookupsMatchLinearScan();

private:
    std::unique_ptr<SettingsEnv> m_env;
};

void TestIniManager::missingKeyGivesFreeStandingDefault_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("def");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("asBool");

    QTest::newRow("int 10") << "Conexao" << None << "10" << int(ktInt) << 10 << false;
    // The number comes from the type as well as the text: a boolean key with "True" gives 1, while
    // the next row's "1" gives 0 although both count as true.
    QTest::newRow("bool True") << "Conexao" << None << "True" << int(ktBool) << 1 << true;
    QTest::newRow("bool 1") << "Conexao" << None << "1" << int(ktBool) << 0 << true;
    QTest::newRow("missing section") << "Outra" << None << "7" << int(ktString) << 7 << false;
    // "x" is no number, and -1 is what AsInt gives when the conversion fails.
    QTest::newRow("missing header") << "Conexao" << "Geral" << "x" << int(ktString) << -1 << false;
}

void TestIniManager::missingKeyGivesFreeStandingDefault()
{
    QFETCH(QString, section);
    QFETCH(QString, header);
    QFETCH(QString, def);
    QFETCH(int, type);
    QFETCH(int, asInt);
    QFETCH(bool, asBool);

    auto m = m_env->open(QStringLiteral("store"));
    // One real key, so that the section "Conexao" exists and the rows can miss at each level in
    // turn: key, section or header.
    m->WriteKey(QStringLiteral("Conexao"), QStringLiteral("Porta"), 3050, ktInt, None);

    TIniKeyPtr k = m->ReadKey(section, QStringLiteral("Ausente"), header, def, TKeyType(type));
    QVERIFY(k);
    // The name None, not the name asked for, is how a caller tells a default from a stored key.
    QCOMPARE(k->p_Nome(), None);
    QCOMPARE(int(k->p_Type()), type);
    QCOMPARE(k->p_Value().toString(), def);
    QCOMPARE(k->AsInt(), asInt);
    QCOMPARE(k->AsBool(), asBool);

    QVERIFY(m->Save(QStringLiteral("d"), toNone, toNone));
    const QStringList file = readTextLines(m->FullFileName());
    // Notice, manager line, section start, three lines for Porta, section end and manager end make
    // eight. One more would mean that a read had added something to the store.
    QCOMPARE(file.size(), 8);
    QVERIFY(!file.join(u'\n').contains(QLatin1String("Ausente")));
    QVERIFY(!file.join(u'\n').contains(QLatin1String("Outra")));
    QVERIFY(!file.join(u'\n').contains(QLatin1String("Geral")));
}

void TestIniManager::existingKeyIgnoresDefault()
{
    auto m = emptyStore();
    m->WriteKey(QStringLiteral("S"), QStringLiteral("Porta"), 3050, ktInt, None);
    // The default differs from the stored key in both value and type, so neither can slip through
    // unnoticed.
    TIniKeyPtr k = m->ReadKey(QStringLiteral("S"), QStringLiteral("PORTA"), None, QStringLiteral("abc"), ktString);
    QCOMPARE(k->p_Nome(), QStringLiteral("Porta"));
    QCOMPARE(k->p_Type(), ktInt);
    QCOMPARE(k->AsInt(), 3050);
    // Compares pointers: the read hands out the stored key itself and makes it the manager's
    // current key. A change made through k would therefore change the store.
    QCOMPARE(m->p_Key(), k);
    // The key handed out outlives the store.
    m.reset();
    QCOMPARE(k->AsInt(), 3050);
}

void TestIniManager::ownKeysAndHeaderKeysAreApart()
{
    auto m = emptyStore();
    m->WriteKey(QStringLiteral("S"), QStringLiteral("Own"), QStringLiteral("o"), ktString, None);
    m->WriteKey(QStringLiteral("S"), QStringLiteral("InHeader"), QStringLiteral("h"), ktString, QStringLiteral("H"));

    // A name is looked up at exactly one level. A miss among the own keys does not go on to the
    // headers, and the next line checks the opposite direction.
    QCOMPARE(m->ReadKey("S", "InHeader", None, "def", ktString)->p_Nome(), None);
    QCOMPARE(m->ReadKey("S", "Own", "H", "def", ktString)->p_Nome(), None);
    QCOMPARE(m->ReadKey("S", "InHeader", "h", "def", ktString)->AsString(), QStringLiteral("h"));
    // The marker None is matched without regard to ASCII case as well, so "none" also means the
    // own keys.
    QCOMPARE(m->ReadKey("S", "own", "none", "def", ktString)->AsString(), QStringLiteral("o"));

    m->WriteMult(QStringLiteral("S"), QStringLiteral("Lines"), {"a", "b"}, QStringLiteral("H"));
    QCOMPARE(m->ReadMult("S", "Lines", "H"), QStringList({"a", "b"}));
    // ReadMult has no default argument: a missing key, and in the next line a missing section,
    // gives an empty list.
    QVERIFY(m->ReadMult("S", "Lines", None).isEmpty());
    QVERIFY(m->ReadMult("Nada", "Lines", "H").isEmpty());
}

void TestIniManager::writeTypeAndNameRules()
{
    auto m = emptyStore();
    m->WriteKey("S", "Own", "texto", ktString, None);
    m->WriteKey("S", "HKey", "texto", ktString, "H");
    // The same second write goes to both levels, with a new type, a new value and another letter
    // case, because the two levels treat type and name differently.
    m->WriteKey("S", "OWN", 5, ktInt, None);
    m->WriteKey("S", "HKEY", 5, ktInt, "H");

    TIniKeyPtr own = m->ReadKey("S", "own", None, "", ktString);
    QCOMPARE(own->p_Type(), ktString); // an own key keeps its type ...
    QCOMPARE(own->p_Nome(), QStringLiteral("Own")); // ... and the stored form of its name
    // The integer 5 went into a key that stayed a string, so it reads as text.
    QCOMPARE(own->AsString(), QStringLiteral("5"));

    TIniKeyPtr hk = m->ReadKey("S", "hkey", "H", "", ktString);
    QCOMPARE(hk->p_Type(), ktInt); // a header key takes the new type
    QCOMPARE(hk->p_Nome(), QStringLiteral("HKEY")); // and the letter case of the last write
    QCOMPARE(hk->AsInt(), 5);

    // WriteMult into an existing header key: lines only for ktMult, mark cleared in any case.
    m->WriteMult("S", "M", {"1"}, "H");
    // Marks the key deleted first, so that the write below has a mark to clear. p_Section() is
    // still "S" from the write above.
    m->p_Section()->DelKey("M", true, "H");
    m->p_Section()->WriteMult("m", {"changed"}, ktString, "H");
    TIniKeyPtr mk = m->ReadKey("S", "M", "H", "", ktString);
    QCOMPARE(mk->p_ValueMult(), QStringList({"1"}));
    QVERIFY(!mk->p_Deleted());
}

void TestIniManager::namesFoldOnlyAsciiLetters()
{
    auto m = emptyStore();
    m->WriteKey(QString::fromUtf8("Seção"), QString::fromUtf8("Ação"), 1, ktInt, None);
    // Here only the ASCII letters differ in case, while ç and ã are the same characters as in the
    // stored names, so both names match.
    QCOMPARE(m->ReadKey(QString::fromUtf8("SEçãO"), QString::fromUtf8("AçãO"), None, "0", ktInt)->AsInt(), 1);
    // Ç and ç are different characters to the store, so this section is not found and the default
    // comes back.
    QCOMPARE(m->ReadKey(QString::fromUtf8("SEÇÃO"), QString::fromUtf8("Ação"), None, "0", ktInt)->p_Nome(), None);
    QCOMPARE(m->ReadKey(QString::fromUtf8("Seção"), QString::fromUtf8("AÇÃO"), None, "0", ktInt)->p_Nome(), None);
    // Names differing in an accented letter's case are two keys.
    m->WriteKey(QString::fromUtf8("Seção"), QString::fromUtf8("AÇÃO"), 2, ktInt, None);
    // Writing keys does not fill the list; it stays empty until GetKeyList() builds it. Code that
    // reads p_KeyList() has to ask for it first.
    QCOMPARE(m->p_Section()->p_KeyList().size(), 0);
    m->p_Section()->GetKeyList();
    QCOMPARE(m->p_Section()->p_KeyList().size(), 2);
    QVERIFY(SameName(u"abc-1_é", u"ABC-1_é"));
    QVERIFY(!SameName(u"é", u"É"));
}

void TestIniManager::deletedItemsStayFoundButAreNotWritten()
{
    auto m = m_env->open(QStringLiteral("del"));
    m->WriteKey("Keep", "A", 1, ktInt, None);
    m->WriteKey("Keep", "Gone", 2, ktInt, None);
    m->WriteKey("Keep", "B", 3, ktInt, "H");
    m->WriteKey("Drop", "C", 4, ktInt, None);

    m->DelSection("Drop");
    m->DelSection("Unknown"); // nothing happens
    // Makes "Keep" the current section, to which the p_Section() calls below apply. The two
    // DelSection calls named other sections.
    QVERIFY(m->GetSection("Keep"));
    // true sets the deleted mark. The header object and its keys stay in memory, which the reads
    // after the save rely on.
    m->p_Section()->DelHeader("H", true);
    m->p_Section()->DelKey("Gone", true, None);
    m->p_Section()->DelKey("Missing", true, "H"); // nothing happens
    QVERIFY(m->Save("d", toNone, toNone));

    // Joined into one string, so that a single search covers the whole file.
    const QString text = readTextLines(m->FullFileName()).join(u'\n');
    QVERIFY(text.contains(QLatin1String("<Key Nome=\"A\"")));
    QVERIFY(!text.contains(QLatin1String("Gone")));
    QVERIFY(!text.contains(QLatin1String("<Header")));
    QVERIFY(!text.contains(QLatin1String("Drop")));

    // Still there until the store is read again.
    QCOMPARE(m->ReadKey("Keep", "B", "H", "0", ktInt)->AsInt(), 3);
    QCOMPARE(m->ReadKey("Drop", "C", None, "0", ktInt)->AsInt(), 4);
    QVERIFY(m->ReadKey("Keep", "Gone", None, "0", ktInt)->p_Deleted());

    // Writing into a deleted header updates the key but leaves the header out.
    m->WriteKey("Keep", "B", 30, ktInt, "H");
    QVERIFY(m->Save("d", toNone, toNone));
    QVERIFY(!readTextLines(m->FullFileName()).join(u'\n').contains(QLatin1String("<Header")));

    // A second manager reads the file afresh. What was only marked in the first one is really
    // absent here.
    auto again = m_env->open(QStringLiteral("del"));
    QCOMPARE(again->ReadKey("Keep", "B", "H", "0", ktInt)->p_Nome(), None);
    QVERIFY(!again->GetSection("Drop"));
    QCOMPARE(again->p_SecCount(), 1);
}

void TestIniManager::listsAndCursors()
{
    auto m = emptyStore();
    // Asked of an empty store, this must give an empty list and not fail.
    m->GetSectionList();
    QVERIFY(m->p_SectionList().isEmpty());
    QVERIFY(!m->GetSection("x"));
    // A failed lookup clears the current section, so p_Section() has to be checked for null after
    // GetSection() returned false.
    QVERIFY(!m->p_Section());

    m->WriteKey("A", "k", 1, ktInt, None);
    m->WriteKey("B", "k", 1, ktInt, None);
    m->GetSectionList();
    QCOMPARE(m->p_SectionList(), QStringList({"A", "B"}));
    m->Clear();
    m->GetSectionList(); // no sections: the list is left as it was
    QCOMPARE(m->p_SectionList(), QStringList({"A", "B"}));

    m->WriteKey("S", "Own", 1, ktInt, None);
    m->WriteKey("S", "K1", QStringLiteral("v"), ktString, "H1");
    m->WriteMult("S", "K2", {"a", "b"}, "H1");
    m->WriteKey("S", "K3", true, ktBool, "H2");
    // This raw pointer belongs to the store and is good only as long as the store keeps the
    // section, so it is taken after the Clear() above.
    TIniSection *s = m->p_Section();
    // The last write went into a header, and the section remembers that.
    QCOMPARE(s->p_KeyOf(), koHeader);
    QCOMPARE(s->p_HeaderCount(), 2);
    // The manager's key after a header write is the section's current own key.
    QCOMPARE(m->p_Key()->p_Nome(), QStringLiteral("Own"));

    s->GetHeaderList();
    QCOMPARE(s->p_HeaderList(), QStringList({"H1", "H2"}));
    // Building the list of names leaves the header cursor alone: it is still on H2, the last one
    // written to.
    QCOMPARE(s->p_Header()->p_Nome(), QStringLiteral("H2"));

    QVERIFY(!s->GetHeader("H3"));
    // A miss clears the cursor instead of leaving the previous header current.
    QVERIFY(!s->p_Header());
    QVERIFY(s->GetHeader("h1"));
    // Used again after InsertHeader("Empty") below, so adding a header must not move the existing
    // header objects.
    TIniHeader *h = s->p_Header();
    QCOMPARE(h->p_keyCount(), 2);

    TKeyList mine;
    // Fills the caller's list and the header's own list in the same call.
    h->GetKeyList(&mine);
    QCOMPARE(mine.size(), 2);
    QCOMPARE(h->p_KeyList().size(), 2);
    QCOMPARE(mine[0]->p_Nome(), QStringLiteral("K1"));
    QCOMPARE(mine[0]->p_Value(), QStringLiteral("v"));
    QCOMPARE(mine[1]->p_Tipo(), ktMult);
    // In a list entry a multi-line value is joined into one text with CR LF after every line, the
    // last one too.
    QCOMPARE(mine[1]->p_Value(), QStringLiteral("a\r\nb\r\n"));
    // The entry points to the key inside the header and not to a copy, so changes made through
    // p_MyKey() reach the store.
    QCOMPARE(mine[1]->p_MyKey(), h->ReadKey("K2").get());

    // A header without keys leaves both lists as they were.
    s->InsertHeader("Empty");
    s->p_Header()->GetKeyList(&mine);
    QCOMPARE(mine.size(), 2);

    QVERIFY(h->GetKey(1));
    // GetKey is overloaded for a position and for a name. Both set the current key and its index
    // together, and a miss resets them to null and -1.
    QCOMPARE(h->p_Key()->p_Nome(), QStringLiteral("K2"));
    QCOMPARE(h->p_KeyIndex(), 1);
    QVERIFY(!h->GetKey("nada"));
    QCOMPARE(h->p_KeyIndex(), -1);
    QVERIFY(!h->p_Key());
}

void TestIniManager::keyByIndexOutOfRange()
{
    TIniHeader h(QStringLiteral("H"));
    h.WriteKey("a", 1, ktInt);
    h.WriteKey("b", 2, ktInt);
    QVERIFY(h.GetKey(0));
    // With two keys the valid positions are 0 and 1, so this asks for 2, the first one past the
    // end.
    QVERIFY(!h.GetKey(h.p_keyCount()));
    QVERIFY(!h.p_Key());
    QCOMPARE(h.p_KeyIndex(), -1);
    QVERIFY(!h.GetKey(-1));
    h.KeyUpdate(); // no current index: nothing happens
    // A valid position works again after the misses; they leave nothing behind but the empty
    // cursor.
    QVERIFY(h.GetKey(1));
    QCOMPARE(h.p_Key()->AsInt(), 2);
}

void TestIniManager::writeMultCopiesTheLines()
{
    auto m = emptyStore();
    QStringList lines{"um", "dois"};
    m->WriteMult("S", "M", lines, None);
    // Emptying the caller's list after the write shows whether the store kept lines of its own.
    lines.clear();
    QCOMPARE(m->ReadMult("S", "M", None), QStringList({"um", "dois"}));
    QStringList read = m->ReadMult("S", "M", None);
    // The list returned is the caller's to change; the third line must not turn up in the next
    // read.
    read.append("tres");
    QCOMPARE(m->ReadMult("S", "M", None).size(), 2);
    // Own key rewritten: lines replaced, type kept.
    m->WriteMult("S", "m", {"x"}, None);
    QCOMPARE(m->ReadMult("S", "M", None), QStringList({"x"}));
    // "Vazio" is what GetValue gives for types without a single value. Lines have to be read
    // through ReadMult or p_ValueMult.
    QCOMPARE(m->ReadKey("S", "M", None, "", ktString)->GetValue().toString(), QStringLiteral("Vazio"));
}

void TestIniManager::typedReads_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<double>("asFloat");

    QTest::newRow("string abc") << int(ktString) << QVariant("abc") << "abc" << -1 << false << 0.0;
    // Text is trimmed before use and converts to numbers, but as a boolean a string key accepts
    // the word true alone, in any letter case, and not "1".
    QTest::newRow("string 1") << int(ktString) << QVariant(" 1 ") << "1" << 1 << false << 1.0;
    QTest::newRow("string true") << int(ktString) << QVariant("tRuE") << "tRuE" << -1 << true << 0.0;
    QTest::newRow("string float") << int(ktString) << QVariant("2.5") << "2.5" << -1 << false << 2.5;
    // An integer key gives 0.0 from AsFloat; the rows yield a number there for float and string
    // keys only.
    QTest::newRow("int 1") << int(ktInt) << QVariant(1) << "1" << 1 << true << 0.0;
    QTest::newRow("int -42") << int(ktInt) << QVariant(-42) << "-42" << -42 << false << 0.0;
    QTest::newRow("bool true") << int(ktBool) << QVariant(true) << "True" << 1 << true << 0.0;
    QTest::newRow("bool false") << int(ktBool) << QVariant(false) << "False" << 0 << false << 0.0;
    // A boolean key holding text: AsBool understands the word in capitals, while AsInt gives 0.
    QTest::newRow("bool text TRUE") << int(ktBool) << QVariant("TRUE") << "TRUE" << 0 << true << 0.0;
    QTest::newRow("float") << int(ktFloat) << QVariant(1.25) << "1.25" << -1 << false << 1.25;
    // The text is cut to 15 significant digits, yet AsFloat returns the full value, so it does not
    // go by way of the text.
    QTest::newRow("float 1/3") << int(ktFloat) << QVariant(1.0 / 3) << "0.333333333333333" << -1 << false
                               << 1.0 / 3;
    QTest::newRow("float big") << int(ktFloat) << QVariant(1e20) << "1E20" << -1 << false << 1e20;
    QTest::newRow("mult") << int(ktMult) << QVariant(0) << "0" << -1 << false << 0.0;
    QTest::newRow("unknown") << int(ktUnknow) << QVariant("7") << "7" << -1 << false << 0.0;
}

void TestIniManager::typedReads()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, asString);
    QFETCH(int, asInt);
    QFETCH(bool, asBool);
    QFETCH(double, asFloat);

    TIniKey k{TKeyType(type)};
    k.setP_Value(value);
    QCOMPARE(k.AsString(), asString);
    QCOMPARE(k.AsInt(), asInt);
    QCOMPARE(k.AsBool(), asBool);
    QCOMPARE(k.AsFloat(), asFloat);
    // For single-valued types GetValue returns the value exactly as it was set, so " 1 " keeps its
    // blanks although AsString trims them.
    const bool single = type != ktMult && type != ktUnknow;
    QCOMPARE(k.GetValue(), single ? value : QVariant(QStringLiteral("Vazio")));
}

void TestIniManager::caughtFailureIsLoggedWithContext()
{
    // An integer key holding a text: AsInt falls back to -1 and logs the context.
    auto m = m_env->open(QStringLiteral("ctx"));
    // The key is missing, so this is a free-standing default named None, and that name appears in
    // the log line below.
    TIniKeyPtr def = m->ReadKey("S", "K", None, "abc", ktInt);
    QCOMPARE(def->AsInt(), -1);
    const QString asIntLine =
        QStringLiteral("uKeys - AsInt None - Erro ao retornar como inteiro : 'abc' is not a valid integer value");
    // The reporter keeps the last line it logged, which can be compared without opening the file.
    QCOMPARE(Reporter().iLogString(), asIntLine);
    QStringList log = m_env->logLines();
    QCOMPARE(log.value(0), QStringLiteral("[LogOrvan]"));
    QVERIFY(log.value(2).endsWith(QString::fromUtf8("-Exception=Ocorreu uma exceção")));
    QCOMPARE(log.value(3), asIntLine);

    // The same value in a stored key is left out of the file when it cannot be rendered.
    m->WriteKey("S", "Bad", QStringLiteral("abc"), ktInt, "H");
    m->WriteKey("S", "Good", 5, ktInt, "H");
    // Save succeeds although one key cannot be rendered. That key alone is skipped and logged, and
    // its neighbour "Good" is written.
    QVERIFY(m->Save("d", toNone, toNone));
    const QString text = readTextLines(m->FullFileName()).join(u'\n');
    QVERIFY(!text.contains(QLatin1String("Bad")));
    QVERIFY(text.contains(QLatin1String("<Key Nome=\"Good\" Tipo=\"Integer\">")));
    QVERIFY(m_env->logHas(
        QStringLiteral("uKeys - GetBody - Montagem do body : 'abc' is not a valid integer value")));
    // The rendered text of the failing key is empty.
    QVERIFY(m->ReadKey("S", "Bad", "H", "", ktString)->p_Body().isEmpty());

    // Phrases of the operations that ran.
    m->ReadMult("S", "Bad", "H");
    // Each operation notes its phrase as it runs, without any failure. A later exception is
    // reported under the last phrase noted.
    QCOMPARE(errorContext().phrase, QStringLiteral("Pegando mult value"));
    m->p_Section()->DelHeader("X", true);
    QCOMPARE(errorContext().unit, QStringLiteral("uSections"));
    // Header X does not exist. DelHeader has to look it up first, and the phrase of that lookup is
    // the one that remains.
    QCOMPARE(errorContext().phrase, QStringLiteral("Section get header"));
}

void TestIniManager::clearKeepsFileIdentity()
{
    auto m = m_env->open(QStringLiteral("clear"));
    m->WriteKey("S", "K", 1, ktInt, None);
    QVERIFY(m->Save("Minha descrição", toNone, toNone));
    // Empties the tree, the cursors and the rendered text but keeps folder, base name and
    // extension, so the next Save goes to the same file.
    m->Clear();
    QCOMPARE(m->p_SecCount(), 0);
    QVERIFY(!m->p_Section());
    QVERIFY(m->p_Body().isEmpty());
    QVERIFY(m->Save("Minha descrição", toNone, toNone));
    // A store without sections still gives the three lines of the frame, and they replace the
    // section saved before.
    QCOMPARE(readTextLines(m->FullFileName()),
             QStringList({"Quillet settings file - (c) 2015",
                          QString::fromUtf8("<Manager Quillet Desc=\"Minha descrição\">"), "</Manager>"}));
}

// The name index must answer exactly what a first-match linear scan would,
// through case variants, renames and deletions.
void TestIniManager::lookupsMatchLinearScan()
{
    // A header and a section get the same writes, reads and renames, because each keeps keys of
    // its own. The model is a plain list searched from the front.
    TIniHeader h(QStringLiteral("H"));
    TIniSection s(QStringLiteral("S"));
    QList<QPair<QString, int>> model; // name as stored, value
    // The fixed seed makes every run take the same steps, so a failure can be repeated.
    QRandomGenerator rng(1234);
    auto randomName = [&] {
        // a/A and b/B are the same name in two letter cases, while c and é have no partner. Names
        // of one to three letters allow 6 + 36 + 216 = 258 spellings, so 3000 steps meet the same
        // names again and again.
        static const QString letters = QStringLiteral("aAbBcé");
        QString n;
        const int len = 1 + rng.bounded(3);
        for (int i = 0; i < len; ++i)
            n += letters[rng.bounded(letters.size())];
        return n;
    };
    // Returns the first match. After renames several entries can have the same name, and then the
    // earliest position has to win in the store too.
    auto modelFind = [&](const QString &n) {
        for (int i = 0; i < model.size(); ++i)
            if (SameName(model[i].first, n))
                return i;
        return -1;
    };

    for (int step = 0; step < 3000; ++step) {
        const QString n = randomName();
        // Out of ten values, 0 to 4 write, 5 to 8 look up and 9 renames.
        const int op = rng.bounded(10);
        if (op < 5) {
            h.WriteKey(n, step, ktInt);
            // The step number is the value, so a read that hits the wrong key shows up as a wrong
            // number.
            s.WriteKey(n, step, ktInt, None);
            const int i = modelFind(n);
            if (i < 0)
                model.append({n, step});
            else
                model[i] = {n, step}; // header keys take the new name; values agree either way
        } else if (op < 9) {
            const int i = modelFind(n);
            TIniKeyPtr hk = h.ReadKey(n);
            TIniKeyPtr sk = s.ReadKey(n, None);
            QCOMPARE(bool(hk), i >= 0);
            QCOMPARE(bool(sk), i >= 0);
            if (i >= 0) {
                // Positions follow the order of insertion. Rewriting or renaming a key must not
                // move it, or model and header would part.
                QCOMPARE(h.p_KeyIndex(), i);
                QCOMPARE(hk->AsInt(), model[i].second);
                QCOMPARE(sk->AsInt(), model[i].second);
            }
        } else if (!model.isEmpty()) {
            // Rename a key behind the store's back.
            const int i = rng.bounded(int(model.size()));
            // The new name may already belong to another key, which is how duplicates arise.
            const QString to = randomName();
            QVERIFY(h.GetKey(i));
            // Set directly on the key, so the header is not told. Its name index has to notice the
            // change by itself at the next lookup.
            h.p_Key()->setP_Nome(to);
            model[i].first = to;
            // keep the section in step with the header: rename the same position
            TKeyList list;
            // New names are added to header and section in the same step, so position i is the
            // same key in both.
            s.GetKeyList(&list);
            list[i]->p_MyKey()->setP_Nome(to);
        }
    }
    // Checks at the end that no write added a key where the model had updated one, or the other
    // way round.
    QCOMPARE(h.p_keyCount(), int(model.size()));
}

QTEST_GUILESS_MAIN(TestIniManager)
#include "tst_inimanager.moc"
