// The tagged file: layout written byte for byte, the reader's tolerance of
// hand-edited text and its quirks, ordering, backup, enciphered save and the
// atomic save.

#include "settingstestutil.h"

#include "exceptions.h"
#include "installsettings.h"
#include "tagfile.h"

#include <QDate>
#include <QDir>
#include <QLocale>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// The header argument for a section's own keys, and also what TagAttribute returns for an
// attribute that is not there.
const QString None = QStringLiteral("None");

// A canonical text of the whole tree, deleted marks included.
QString dump(TIniManager &m)
{
    QStringList out;
    // Parts are joined by blanks into one line, so a whole tree can be compared with a single
    // string and a failure shows both in full.
    out << QStringLiteral("desc=") + m.p_Desc();
    auto keyText = [](TIniKey *k) {
        // Lines of a multi-line value are joined with '|' so that empty ones remain visible: um,
        // an empty line and dois give um||dois.
        const QString value = k->p_Type() == ktMult ? k->p_ValueMult().join(u'|') : k->AsString();
        return k->p_Nome() + u':' + KeyTypeWord(k->p_Type()) + u'=' + value + (k->p_Deleted() ? "(del)" : "");
    };
    for (const auto &s : m.p_Sections()) {
        out << u'[' + s->p_Nome() + u']';
        TKeyList own;
        // Own keys come first and headers after them, whatever order they were read in, as in a
        // saved file.
        s->GetKeyList(&own);
        for (const auto &d : own)
            out << keyText(d->p_MyKey());
        s->GetHeaderList();
        for (const QString &h : s->p_HeaderList()) {
            out << u'<' + h + u'>';
            // The section lists its headers by name, so each is looked up again to become the
            // current one. A name that is listed but not found shows in the text instead of being
            // passed over.
            if (!s->GetHeader(h)) {
                out << QStringLiteral("(lost header)");
                continue;
            }
            TIniHeader *hd = s->p_Header();
            // GetKey returns false one past the last key, which ends the loop and clears the
            // header's current key. A dump therefore moves the cursors of the store.
            for (int i = 0; hd->GetKey(i); ++i)
                out << keyText(hd->p_Key().get());
        }
    }
    return out.join(u' ');
}

QStringList portaLines(const QString &desc = QStringLiteral("Configuração de conexão"))
{
    // The data rows below change single lines by index (1 manager, 2 section, 3 key, 4 value, 5
    // key end), so a line added or moved here shifts them all.
    return {QStringLiteral("Quillet settings file - (c) 2015"),
            QStringLiteral("<Manager Quillet Desc=\"%1\">").arg(desc),
            QStringLiteral("<Section Nome=\"Conexao\">"),
            QStringLiteral("    <Key Nome=\"Porta\" Tipo=\"Integer\">"),
            QStringLiteral("      3050"),
            QStringLiteral("    </key>"),
            QStringLiteral("</Section>"),
            QStringLiteral("</Manager>")};
}

// What dump() gives for portaLines() with its default description. Rows that should make no
// difference to the reader expect exactly this text.
const QString kPortaDump = QString::fromUtf8("desc=Configuração de conexão [Conexao] Porta:Integer=3050");

// Makes a folder refuse new files: permissions for an ordinary user, the
// immutable attribute for root (who ignores permissions).
class LockedFolder {
public:
    explicit LockedFolder(const QString &path) : m_path(path)
    {
        // Without write permission on a folder no file can be created or renamed in it, while read
        // and execute still let the test look inside.
        if (geteuid() != 0) {
            m_locked = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        // Kept open until the destructor, which needs the same descriptor to take the attribute
        // off again.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The present flags are read first and the one bit added, because setting replaces the
        // whole set of flags.
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Stays false if the file system or the process's rights do not allow the attribute.
            // The caller has to ask locked() before relying on the folder refusing files.
            m_locked = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~LockedFolder()
    {
        if (geteuid() != 0) {
            // The folder has to be writable again at the end of the block: the test saves into it
            // once more, and files in a locked folder could not be removed.
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else if (m_fd >= 0) {
            int flags = 0;
            if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // Takes off this one bit from the flags as they are now, leaving the others in
                // place.
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        }
    }
    bool locked() const { return m_locked; }

private:
    QString m_path;
    // -1 while no folder is open, which also holds for an ordinary user, as the constructor
    // returns before opening it.
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace

class TestTagFile : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<SettingsEnv>(); }
    void cleanup() { m_env.reset(); }

    void portaFileByteForByte();
    void emptyValuesLayout();
    void readsHandEditedText_data();
    void readsHandEditedText();
    void multLinesKeepIndentUntilSaved();
    void conversionErrorLeavesConstructor_data();
    void conversionErrorLeavesConstructor();
    void linesBeforeFirstSectionAreLoggedAndIgnored();
    void missingAndEmptyFiles();
    void descriptionRules();
    void sortedSave();
    void backupFile();
    void textOutsideWindows1252GoesUtf8();
    void tagAttribute_data();
    void tagAttribute();
    void floatTexts_data();
    void floatTexts();
    void lineCipher();
    void encryptedSaveRoundTrip();
    void plainFilesAreNotDeciphered_data();
    void plainFilesAreNotDeciphered();
    void failedSaveLeavesOldFile();

private:
    std::unique_ptr<SettingsEnv> m_env;
};

void TestTagFile::portaFileByteForByte()
{
    auto m = m_env->open(QStringLiteral("Porta"), QStringLiteral(".ConfigConex"));
    m->WriteKey("Conexao", "Porta", 3050, ktInt, None);
    QVERIFY(m->Save(QString::fromUtf8("Configuração de conexão"), toNone, toNone));

    // Compared as bytes because reading by lines would hide the encoding and the line ends: ç and
    // ã are the single Windows-1252 bytes E7 and E3, and CR LF follows every line, the last one
    // too.
    const QByteArray expected = "Quillet settings file - (c) 2015\r\n"
                                "<Manager Quillet Desc=\"Configura\xE7\xE3o de conex\xE3o\">\r\n"
                                "<Section Nome=\"Conexao\">\r\n"
                                "    <Key Nome=\"Porta\" Tipo=\"Integer\">\r\n"
                                "      3050\r\n"
                                "    </key>\r\n"
                                "</Section>\r\n"
                                "</Manager>\r\n";
    QCOMPARE(readBytes(m_env->file("Porta.ConfigConex")), expected);
    // After Save the manager still holds the lines it wrote.
    QCOMPARE(m->p_Body(), portaLines());

    // Opened by a second manager, so the tree comes from the file and not from memory.
    auto back = m_env->open(QStringLiteral("Porta"), QStringLiteral(".ConfigConex"));
    QCOMPARE(dump(*back), kPortaDump);
}

void TestTagFile::emptyValuesLayout()
{
    auto m = m_env->open(QStringLiteral("empty"));
    // An empty single value still takes its line, of six blanks. A multi-line key without lines,
    // as in the next write, has nothing between its start and its end.
    m->WriteKey("S", "Texto", QString(), ktString, None);
    m->WriteMult("S", "Nada", {}, None);
    // The blanks around "um" are lost in writing, because these lines are stored trimmed and
    // without indent. The empty line in the middle is kept.
    m->WriteMult("S", "Linhas", {"  um  ", "", "dois"}, "H");
    // A single value may take one line only, so the text is cut at its first line break. Without
    // that, the second line would be read back as the start of a section.
    m->WriteKey("S", "Quebra", QStringLiteral("linha 1\r\n<Section Nome=\"Injetada\">"), ktString, "H");
    m->WriteKey("S", "Real", 2.5, ktFloat, "H");
    m->WriteKey("S", "Sim", true, ktBool, "H");
    // A key of unknown type is written with an empty value, and its type word is one the reader
    // does not accept.
    m->WriteKey("S", "Estranho", 1, ktUnknow, "H");
    QVERIFY(m->Save("d", toNone, toNone));

    // The own keys stand before the first header. Start and end tags are indented by four blanks,
    // single values by six.
    const QStringList expected{"Quillet settings file - (c) 2015",
                               "<Manager Quillet Desc=\"d\">",
                               "<Section Nome=\"S\">",
                               "    <Key Nome=\"Texto\" Tipo=\"String\">",
                               "      ",
                               "    </key>",
                               "    <Key Nome=\"Nada\" Tipo=\"Mult\">",
                               "    </key>",
                               "  <Header Nome=\"H\">",
                               "    <Key Nome=\"Linhas\" Tipo=\"Mult\">",
                               "um",
                               "",
                               "dois",
                               "    </key>",
                               "    <Key Nome=\"Quebra\" Tipo=\"String\">",
                               "      linha 1",
                               "    </key>",
                               "    <Key Nome=\"Real\" Tipo=\"Float\">",
                               "      " + FormatFloat(2.5),
                               "    </key>",
                               "    <Key Nome=\"Sim\" Tipo=\"Boolean\">",
                               "      True",
                               "    </key>",
                               "    <Key Nome=\"Estranho\" Tipo=\"Desconhecido\">",
                               "      ",
                               "    </key>",
                               "  </Header>",
                               "</Section>",
                               "</Manager>"};
    QCOMPARE(readTextLines(m->FullFileName()), expected);

    // The unknown key is dropped when read; the rest comes back.
    auto back = m_env->open(QStringLiteral("empty"));
    QCOMPARE(dump(*back), QStringLiteral("desc=d [S] Texto:String= Nada:Mult= <H> Linhas:Mult=um||dois "
                                         "Quebra:String=linha 1 Real:Float=%1 Sim:Boolean=True")
                              .arg(FormatFloat(2.5)));
    // Also checked by name: the cut value must not have produced a section.
    QVERIFY(!back->GetSection("Injetada"));
}

void TestTagFile::readsHandEditedText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    const QStringList porta = portaLines();
    QTest::newRow("as written") << porta << kPortaDump;

    QStringList indented = porta;
    indented[2] = "      <Section Nome=\"Conexao\">";
    indented[3] = "<Key Nome=\"Porta\" Tipo=\"Integer\">";
    indented[4] = "3050";
    indented[5] = "\t\t</key>";
    // Indents are for the eye alone: blanks or tabs before a tag, or none at all, give the same
    // tree.
    QTest::newRow("indented differently") << indented << kPortaDump;

    QStringList swapped = porta;
    swapped[3] = "    <Key Tipo=\"Integer\" Nome=\"Porta\">";
    // Attributes are found by name, so their order in the line is free.
    QTest::newRow("Tipo before Nome") << swapped << kPortaDump;

    QStringList small = porta;
    small[3] = "    <Key Nome=\"Porta\" Tipo=\"integer\">";
    QTest::newRow("type word in small letters") << small << kPortaDump;

    QStringList unknown = porta;
    unknown[3] = "    <Key Nome=\"Porta\" Tipo=\"Numero\">";
    // The section stays and the key alone disappears; a word that names no type is no reason to
    // refuse the file.
    QTest::newRow("unknown type word drops the key")
        << unknown << QString::fromUtf8("desc=Configuração de conexão [Conexao]");

    QTest::newRow("without first line") << porta.mid(1) << kPortaDump;

    QStringList noManager = porta;
    noManager.removeAt(1);
    // Without a manager line the description is empty and the sections are read as usual.
    QTest::newRow("without manager line") << noManager << "desc= [Conexao] Porta:Integer=3050";

    // A value is taken from the line after its key, even if that is the last line of the text. The
    // next row shows that a tag in the same place is not acted on.
    QTest::newRow("last line is a value line")
        << QStringList{"<Section Nome=\"S\">", "<Key Nome=\"K\" Tipo=\"String\">", "fim"} << "desc= [S] K:String=fim";

    // Section T stands in the last line and does not appear. In a complete file that line is the
    // manager's end tag, which carries nothing.
    QTest::newRow("last line is never examined")
        << QStringList{"x", "<Section Nome=\"S\">", "<Section Nome=\"T\">"} << "desc= [S]";

    // An end tag does not close the section: A stays current until B starts, so the key between
    // them goes to A.
    QTest::newRow("key after a section end goes into that section")
        << QStringList{"<Section Nome=\"A\">", "</Section>", "<Key Nome=\"K\" Tipo=\"Integer\">", "1",
                       "<Section Nome=\"B\">", "</Section>", "</Manager>"}
        << "desc= [A] K:Integer=1 [B]";

    // Inside a multi-line value nothing counts as a tag except the end tag with its small k, so
    // "</Key>" is kept as text.
    QTest::newRow("tag text inside a multi-line value")
        << QStringList{"<Section Nome=\"S\">", "<Key Nome=\"M\" Tipo=\"Mult\">", "<Section Nome=\"X\">",
                       "  </Key> with a capital", "</key>", "</Section>", "</Manager>"}
        << "desc= [S] M:Mult=<Section Nome=\"X\">|  </Key> with a capital";

    // Without an end tag the value runs to the end of the text, and here the last line is
    // included.
    QTest::newRow("multi-line value up to the end of the text")
        << QStringList{"<Section Nome=\"S\">", "<Key Nome=\"M\" Tipo=\"Mult\">", "a", "b"}
        << "desc= [S] M:Mult=a|b";

    // The rules for writing also hold when reading. The own key K keeps its name and type String
    // and takes the value 2, while the header key becomes hk with type Integer. The section and
    // header keep their first spelling.
    QTest::newRow("repeated sections and keys merge")
        << QStringList{"<Section Nome=\"S\">", "<Key Nome=\"K\" Tipo=\"String\">", "um", "</key>",
                       "<Header Nome=\"H\">", "<Key Nome=\"HK\" Tipo=\"String\">", "a", "</key>", "</Header>",
                       "</Section>", "<Section Nome=\"s\">", "<Key Nome=\"k\" Tipo=\"Integer\">", "2", "</key>",
                       "<Header Nome=\"h\">", "<Key Nome=\"hk\" Tipo=\"Integer\">", "3", "</key>", "</Header>",
                       "</Section>", "</Manager>"}
        << "desc= [S] K:String=2 <H> hk:Integer=3";

    // No </key> lines here: a single value is complete after its one line. "1" is accepted as true
    // in a file.
    QTest::newRow("header end returns to own keys")
        << QStringList{"<Section Nome=\"S\">", "<Header Nome=\"H\">", "<Key Nome=\"A\" Tipo=\"Boolean\">", "1",
                       "</Header>", "<Key Nome=\"B\" Tipo=\"Boolean\">", "false", "</Section>", "</Manager>"}
        << "desc= [S] B:Boolean=False <H> A:Boolean=True";

    // None as a header name means the section itself, so A lands among the own keys and the header
    // it stood in stays empty.
    QTest::newRow("header named None holds no keys")
        << QStringList{"<Section Nome=\"S\">", "<Header Nome=\"None\">", "<Key Nome=\"A\" Tipo=\"String\">", "x",
                       "</Header>", "</Section>", "</Manager>"}
        << "desc= [S] A:String=x <None>";

    // With blanks around '=' the attribute is not found and the section is called None. The line
    // with a tab adds no section of its own, while '=' and blanks inside the quotes belong to the
    // value.
    QTest::newRow("attribute rules")
        << QStringList{"<Manager Quillet Desc=\"a = b\" extra>", "<Section Nome = \"Blanks\">",
                       "<Section\tNome=\"Tab\">", "<Section Outro=\"x\" Nome=\"a=b c\">", "</Manager>"}
        << "desc=a = b [None] [a=b c]";
}

void TestTagFile::readsHandEditedText()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);

    m_env->writeStore(QStringLiteral("hand.iniEx"), lines);
    auto fromFile = m_env->open(QStringLiteral("hand"));
    QCOMPARE(dump(*fromFile), expected);
    // The body keeps the lines as they were read, even where the tree differs from them; it is
    // rendered anew by GetBody or Save.
    QCOMPARE(fromFile->p_Body(), lines);

    // The constructor taking lines must read the text just as the one taking a file does.
    TIniManager fromLines(QString(), lines, QStringLiteral("x"), QStringLiteral(".iniEx"));
    QCOMPARE(dump(fromLines), expected);
}

void TestTagFile::multLinesKeepIndentUntilSaved()
{
    m_env->writeStore("mult.Notes", {"<Section Nome=\"N\">", "<Key Nome=\"Texto\" Tipo=\"Mult\">", "   recuado",
                                     "", "\tcom tab  ", "</key>", "</Section>", "</Manager>"});
    auto m = m_env->open("mult", ".Notes");
    // Reading keeps the lines exactly, leading blanks and tabs included.
    QCOMPARE(m->ReadMult("N", "Texto", None), QStringList({"   recuado", "", "\tcom tab  "}));
    QVERIFY(m->Save("Anotações de projeto", toNone, toNone));
    auto back = m_env->open("mult", ".Notes");
    // Save trimmed each line, so one round through the store loses the indent. The empty line
    // survives.
    QCOMPARE(back->ReadMult("N", "Texto", None), QStringList({"recuado", "", "com tab"}));
}

void TestTagFile::conversionErrorLeavesConstructor_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::newRow("integer abc") << "Integer" << "abc";
    // 2147483648 is 2^31, one more than the largest 32-bit integer.
    QTest::newRow("integer too big") << "Integer" << "2147483648";
    // Two separators make this no number, whether the locale's decimal separator is a comma or a
    // point.
    QTest::newRow("float") << "Float" << "1,2,3";
    QTest::newRow("boolean") << "Boolean" << "talvez";
}

void TestTagFile::conversionErrorLeavesConstructor()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    // A valid key comes first, so the error arises when part of the store has already been read.
    m_env->writeStore("bad.iniEx", {"<Section Nome=\"S\">", "<Key Nome=\"Ok\" Tipo=\"Integer\">", "1", "</key>",
                                    QStringLiteral("<Key Nome=\"K\" Tipo=\"%1\">").arg(type), value, "</key>",
                                    "</Section>", "</Manager>"});
    // A value that does not fit its type throws out of the constructor and the caller gets no
    // manager at all, unlike an unknown type word, which drops the key.
    QVERIFY_THROWS_EXCEPTION(EConvertError, m_env->open("bad"));
    try {
        m_env->open("bad");
    } catch (const EConvertError &e) {
        // The offending text has to be in the message, so that the user can find it in the file.
        QVERIFY2(e.message().contains(value), qPrintable(e.message()));
    }
    // The error is not the store's to log.
    QVERIFY(m_env->logLines().isEmpty());
}

void TestTagFile::linesBeforeFirstSectionAreLoggedAndIgnored()
{
    m_env->writeStore("early.iniEx", {"<Manager Quillet Desc=\"d\">", "<Header Nome=\"H\">",
                                      "<Key Nome=\"K\" Tipo=\"Integer\">", "1", "</key>", "</Header>",
                                      "<Section Nome=\"S\">", "<Key Nome=\"A\" Tipo=\"Integer\">", "2", "</key>",
                                      "</Section>", "</Manager>"});
    auto m = m_env->open("early");
    // Neither H nor K is attached to the section that follows later; S holds its own key and
    // nothing else.
    QCOMPARE(dump(*m), QStringLiteral("desc=d [S] A:Integer=2"));
    const QStringList log = m_env->logLines();
    // Matched by the start of the line, since what follows the context is the error's own text.
    QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("uSections - InsertHeader - Section header insert : "));
    }));
    QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("uSections - WriteKey - Section key write : "));
    }));

    // A file full of such lines is logged line by line only up to a limit, then with the count.
    QStringList many(25, QStringLiteral("<Header Nome=\"H\">"));
    // The end tag after </Section> matters, because the last line of a text is not examined.
    many << "<Section Nome=\"S\">" << "</Section>" << "</Manager>";
    m_env->writeStore("many.iniEx", many);
    // Removes the lines of the first half, so the count below covers the second file alone.
    QFile::remove(LogFileName);
    auto m2 = m_env->open("many");
    QCOMPARE(m2->p_SecCount(), 1);
    const QStringList log2 = m_env->logLines();
    // Ten lines are logged one by one and the eleventh gives the number of the rest: 25 - 10 = 15.
    QCOMPARE(std::count_if(log2.begin(), log2.end(),
                           [](const QString &l) { return l.startsWith(QStringLiteral("uSections - ")); }),
             11);
    QVERIFY(log2.contains(QString::fromUtf8("uSections - InsertHeader - Section header insert : "
                                            "Mais 15 linhas fora de uma seção ignoradas")));
}

void TestTagFile::missingAndEmptyFiles()
{
    auto missing = m_env->open("nada");
    QCOMPARE(missing->p_SecCount(), 0);
    QVERIFY(missing->p_Body().isEmpty());
    // A missing file makes Load return false but is no error for the constructor, since a new
    // store starts this way.
    QVERIFY(!missing->Load());

    writeBytes(m_env->file("vazio.iniEx"), QByteArray());
    auto empty = m_env->open("vazio");
    QCOMPARE(empty->p_SecCount(), 0);
    // A file of no bytes is treated like a missing one: Load returns false and the store is empty
    // but usable.
    QVERIFY(!empty->Load());

    // A folder where the file should be: Load fails, is logged, the store stays empty.
    QDir(m_env->folder()).mkdir("pasta.iniEx");
    // The failure stays inside Load, which logs it. The constructor does not throw, unlike for a
    // value that cannot be converted.
    auto folder = m_env->open("pasta");
    QCOMPARE(folder->p_SecCount(), 0);
    QVERIFY(m_env->logLines().join('\n').contains("uManager - Load - Load do Manager : "));
}

void TestTagFile::descriptionRules()
{
    m_env->writeStore("desc.iniEx", portaLines("Antiga"));
    auto m = m_env->open("desc");
    QCOMPARE(m->p_Desc(), QStringLiteral("Antiga"));
    QVERIFY(m->Save("Nova", toNone, toNone));
    // A description read from the file wins over the one passed to Save, so "Nova" is not written.
    QCOMPARE(readTextLines(m->FullFileName()).value(1), QStringLiteral("<Manager Quillet Desc=\"Antiga\">"));

    auto fresh = m_env->open("fresh");
    fresh->WriteKey("S", "K", 1, ktInt, None);
    // GetBody renders the text into p_Body() without writing a file.
    fresh->GetBody("Primeira", toNone, toNone);
    QCOMPARE(fresh->p_Body().value(1), QStringLiteral("<Manager Quillet Desc=\"Primeira\">"));
    QVERIFY(fresh->Save("Segunda", toNone, toNone));
    QCOMPARE(fresh->p_Body().value(1), QStringLiteral("<Manager Quillet Desc=\"Segunda\">"));
    // For a store with no description of its own the argument is used for that one rendering and
    // not remembered, which is why "Segunda" could follow "Primeira".
    QVERIFY(fresh->p_Desc().isEmpty());
}

void TestTagFile::sortedSave()
{
    auto m = m_env->open("sorted");
    // Capital and small initials are mixed on purpose: ordered by character code, "Delta" would
    // come before "beta".
    for (const char *s : {"beta", "Alfa", "gama", "Delta"})
        m->WriteKey(s, "K", 1, ktInt, None);
    m->WriteKey("beta", "K", 1, ktInt, "zulu");
    m->WriteKey("beta", "K", 1, ktInt, "Eco");
    m->DelSection("gama");

    // Reads the order back from the file. The pattern for headers includes their indent of two
    // blanks, and key lines are skipped.
    auto sectionOrder = [&] {
        QStringList names;
        for (const QString &l : readTextLines(m->FullFileName()))
            if (l.startsWith("<Section") || l.startsWith("  <Header"))
                names << TagAttribute(l, u"Nome");
        return names;
    };
    QVERIFY(m->Save("d", toAsc, toAsc));
    QCOMPARE(m->p_SectionOrd(), toAsc);
    // Sections are sorted among themselves and headers within their section, so Eco and zulu
    // follow beta. "gama" is deleted and does not appear.
    QCOMPARE(sectionOrder(), QStringList({"Alfa", "beta", "Eco", "zulu", "Delta"}));
    QVERIFY(m->Save("d", toDesc, toDesc));
    QCOMPARE(sectionOrder(), QStringList({"Delta", "beta", "zulu", "Eco", "Alfa"}));
    QVERIFY(m->Save("d", toNone, toNone));
    // The order of insertion comes back after two sorted saves, so sorting affects the text
    // written and not the tree.
    QCOMPARE(sectionOrder(), QStringList({"beta", "zulu", "Eco", "Alfa", "Delta"}));
}

void TestTagFile::backupFile()
{
    auto m = m_env->open("Conexoes da pasta", ".ConexFolders");
    m->WriteKey("Pastas", "Projeto", "/home/x", ktString, None);
    QVERIFY(m->Save("Pastas de projetos", toNone, toNone));
    // The backup has the same base name as the store, with the extension .iniBKP in place of the
    // store's own.
    QVERIFY(m->Backup("Pastas de projetos"));

    const QString bkp = m_env->file("Conexoes da pasta.iniBKP");
    QVERIFY(QFileInfo::exists(bkp));
    const QStringList lines = readTextLines(bkp);
    QCOMPARE(lines.value(0), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Apart from the date line on top, the backup is the same text as the saved file.
    QCOMPARE(lines.mid(1), readTextLines(m->FullFileName()));
    // Backup leaves its own text in p_Body(), date line included. Whoever needs the store's text
    // afterwards has to render it again.
    QCOMPARE(m->p_Body(), lines);
}

void TestTagFile::textOutsideWindows1252GoesUtf8()
{
    const QString greek = QString::fromUtf8("αβγ → ok");
    auto m = m_env->open("utf");
    m->WriteKey("S", "K", greek, ktString, None);
    QVERIFY(m->Save("d", toNone, toNone));
    // Greek letters have no place in Windows-1252, so the whole file is written as UTF-8. It
    // starts with the byte order mark EF BB BF, which sets it apart from the usual encoding.
    QVERIFY(readBytes(m->FullFileName()).startsWith("\xEF\xBB\xBF"));
    QCOMPARE(m_env->open("utf")->ReadKey("S", "K", None, "", ktString)->AsString(), greek);
}

void TestTagFile::tagAttribute_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "  <Key Nome=\"Porta\" Tipo=\"Integer\">" << "Tipo" << "Integer";
    QTest::newRow("name case") << "<Key nome=\"x\">" << "NOME" << "x";
    QTest::newRow("missing") << "<Key Nome=\"x\">" << "Tipo" << "None";
    // Without a closing quote the value runs to the end of the line.
    QTest::newRow("no closing quote") << "<Key Nome=\"abc" << "Nome" << "abc";
    QTest::newRow("equals at end") << "<Key Nome=" << "Nome" << "";
    // The character after '=' is skipped whatever it is, but the value ends at a double quote, so
    // the single quote does not show up in the result.
    QTest::newRow("any opening character") << "<Key Nome='abc\">" << "Nome" << "abc";
    QTest::newRow("first match wins") << "<Key Nome=\"a\" Nome=\"b\">" << "Nome" << "a";
    // A word counts as an attribute only if '=' follows it. The tag word has none and gives None,
    // like a missing attribute.
    QTest::newRow("tag word is no attribute") << "<Key Nome=\"x\">" << "<Key" << "None";
}

void TestTagFile::tagAttribute()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(TagAttribute(line, name), expected);
}

void TestTagFile::floatTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text"); // with '.' standing for the locale's separator
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("negative") << -2.25 << "-2.25";
    QTest::newRow("integral") << 3.0 << "3";
    QTest::newRow("zero") << 0.0 << "0";
    // Fifteen digits are the most that are written out. 1e15 in the next row would need sixteen
    // and switches to the exponent form, with no plus sign or padding.
    QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("large") << 1e15 << "1E15";
    QTest::newRow("small") << 1.5e-7 << "1.5E-7";
}

void TestTagFile::floatTexts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // FormatFloat uses the decimal separator of the system's locale, so the expected text is
    // adapted before comparing.
    const QString local = QString(text).replace('.', QLocale::system().decimalPoint());
    QCOMPARE(FormatFloat(value), local);
    // The blanks added on both sides stand for the indent of a value line, which ParseValue has to
    // ignore.
    QCOMPARE(ParseValue(QStringLiteral("  ") + local + QStringLiteral(" "), ktFloat).toDouble(), value);
}

void TestTagFile::lineCipher()
{
    for (const QString &s : {QString(), QStringLiteral("<Section Nome=\"S\">"), QString::fromUtf8("ação αβγ")}) {
        const QString e = EncryptLine(s);
        // Two hex digits for every UTF-8 byte, not for every character: "ação αβγ" has 8
        // characters but 13 bytes and gives 26 digits.
        QCOMPARE(e.size(), s.toUtf8().size() * 2);
        QVERIFY(!e.contains('<'));
        QCOMPARE(e, e.toUpper());
        QCOMPARE(DecryptLine(e), s);
        QCOMPARE(DecryptLine(e.toLower()), s);
        QCOMPARE(DecryptLine(e + 'F'), s); // an odd last character is ignored
    }
    // Position 2 is the first digit of the second byte. One character that is no hex digit makes
    // the whole line come back empty, not just the byte it belongs to.
    QCOMPARE(DecryptLine(EncryptLine("abc").replace(2, 1, 'Z')), QString());
    // The first byte is XORed with the high byte of the start key.
    const int start = InstallSettings::intValue("Cipher/LineStartKey");
    // The key is read from the settings, so the check holds for any start key. The shift binds
    // tighter than &, which leaves bits 8 to 15 of the key.
    QCOMPARE(EncryptLine("A").toInt(nullptr, 16), 'A' ^ (start >> 8 & 0xFF));
}

void TestTagFile::encryptedSaveRoundTrip()
{
    auto m = m_env->open("cifrado");
    m->WriteKey("S", "Senha", QString::fromUtf8("não é segredo"), ktString, None);
    m->WriteMult("S", "Texto", {"a", "", "b"}, "H");
    m->WriteKey("S", "N", 42, ktInt, "H");
    // Taken before the save, while the store still has no description; the comparison below
    // therefore puts "Cifrado" in.
    const QString before = dump(*m);
    m->setP_SaveEncrypted(true);
    QVERIFY(m->Save("Cifrado", toNone, toNone));

    const QStringList file = readTextLines(m->FullFileName());
    // Three opening lines, 3 for Senha, 1 for the header, 5 for Texto, 3 for N and three end tags
    // make 18. Enciphering works line by line and keeps their number.
    QCOMPARE(file.size(), 18);
    for (const QString &l : file) {
        // Whole bytes give an even number of digits. The empty line inside Texto stays empty, and
        // 0 is even too.
        QCOMPARE(l.size() % 2, 0);
        QVERIFY(!l.contains('<'));
    }
    QCOMPARE(DecryptLine(file.value(0)), NoticeLine());

    auto back = m_env->open("cifrado");
    // The reader recognises the enciphered file by itself and sets the flag, so a later save does
    // not turn it into plain text.
    QVERIFY(back->p_SaveEncrypted());
    QCOMPARE(dump(*back), QString(before).replace("desc=", "desc=Cifrado"));
    QCOMPARE(back->p_Body().value(0), NoticeLine());
    // Saved again, it stays enciphered.
    QVERIFY(back->Save("x", toNone, toNone));
    // Equal line for line: the same text enciphers the same way each time, and "x" is ignored
    // because the file already brought a description.
    QCOMPARE(readTextLines(back->FullFileName()), file);
}

void TestTagFile::plainFilesAreNotDeciphered_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    // These lines could pass for enciphered ones, with hex digits in even number, but deciphering
    // them yields no tagged file, so they must be left alone.
    QTest::newRow("hex lines that are no tagged file") << QStringList{"CAFE", "BEEF", "00"} << "desc=";
    QTest::newRow("hex lines with odd length") << QStringList{"ABC", "DEF"} << "desc=";
    QTest::newRow("plain file without its first line") << portaLines().mid(1) << kPortaDump;
    QStringList mixed = portaLines();
    // Only the first line is enciphered. The reader must not decide by that line alone, and since
    // the first line carries no data, the tree is unaffected.
    mixed[0] = EncryptLine(mixed[0]);
    QTest::newRow("one enciphered line among plain ones") << mixed << kPortaDump;
}

void TestTagFile::plainFilesAreNotDeciphered()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    m_env->writeStore("plain.iniEx", lines);
    auto m = m_env->open("plain");
    // The body must equal the file's lines, which shows that nothing was deciphered on the way.
    QCOMPARE(m->p_Body(), lines);
    QVERIFY(!m->p_SaveEncrypted());
    QCOMPARE(dump(*m), expected);
}

void TestTagFile::failedSaveLeavesOldFile()
{
    // Into a folder that does not exist: nothing is created, the failure is logged.
    TIniManager lost(m_env->file("naoexiste"), QStringLiteral("x"), QStringLiteral(".iniEx"));
    lost.WriteKey("S", "K", 1, ktInt, None);
    QVERIFY(!lost.Save("d", toNone, toNone));
    // Save does not create the missing folder.
    QVERIFY(!QFileInfo::exists(m_env->file("naoexiste")));
    QVERIFY(Reporter().iLogString().startsWith(QStringLiteral("uManager - Save - Manager save : ")));
    // The window asks why: the system's reason, as the log has it.
    QVERIFY2(lost.SaveError().contains(QStringLiteral("No such file or directory")), qPrintable(lost.SaveError()));
    // SaveError is the end of the logged line, without the context in front of it.
    QVERIFY(Reporter().iLogString().endsWith(lost.SaveError()));
    // Reloaded, the store holds what the disk holds: nothing.
    lost.Reload();
    // The unsaved value 1 is gone and the default 0 comes back.
    QCOMPARE(lost.ReadKey("S", "K", None, "0", ktInt)->AsInt(), 0);

    // Over a file whose folder refuses writing: the old file stays whole.
    const QString dir = m_env->file("travada");
    QVERIFY(QDir().mkpath(dir));
    writeTextLines(dir + "/Porta.iniEx", portaLines());
    // Kept as bytes, so that any change to the old file is noticed, in encoding or line ends as
    // well.
    const QByteArray old = readBytes(dir + "/Porta.iniEx");
    TIniManager m(dir, QStringLiteral("Porta"), QStringLiteral(".iniEx"));
    // The changes stay in memory through the failed save below and are written by the later one.
    m.WriteKey("Conexao", "Porta", 9999, ktInt, None);
    m.WriteKey("Outra", "K", QStringLiteral("muito texto"), ktString, None);
    {
        // The inner block sets how long the folder is locked: the destructor frees it before the
        // second save.
        LockedFolder lock(dir);
        if (!lock.locked())
            QSKIP("cannot make a folder read-only here");
        // The failure above left a line with the same beginning. The marker makes sure that the
        // check below sees the line of this save.
        Reporter().SetiLogString(QStringLiteral("marker"));
        QVERIFY(!m.Save("d", toNone, toNone));
        QVERIFY(!m.SaveError().isEmpty());
        QCOMPARE(readBytes(dir + "/Porta.iniEx"), old);
        QVERIFY(Reporter().iLogString().startsWith(QStringLiteral("uManager - Save - Manager save : ")));
        // The failed save must not leave a temporary file beside the old one.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList({"Porta.iniEx"}));
    }
    QVERIFY(m.Save("d", toNone, toNone));
    // A successful save clears the error text of the failed one.
    QVERIFY(m.SaveError().isEmpty());
    // Read by a new manager, with the subfolder given as part of the base name, to show that the
    // second save reached the disk.
    QCOMPARE(m_env->open("travada/Porta")->ReadKey("Conexao", "Porta", None, "0", ktInt)->AsInt(), 9999);
}

QTEST_GUILESS_MAIN(TestTagFile)
#include "tst_tagfile.moc"
