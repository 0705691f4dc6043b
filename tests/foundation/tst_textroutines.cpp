/*
 * Checks text splitting, folder creation, name lookups, program starts and text decoding. The text
 * tests are tables of input and expected result, while the others run on real folders and
 * processes inside a fresh TestEnv. Some of them change state of the whole process, such as PATH,
 * the current folder or the URL handlers, and must put it back for the tests after them. A script
 * named nmblookup, placed first in PATH, gives fixed answers and records its arguments, and
 * UrlCatcher receives what would otherwise open on the desktop.
 */
#include "platformservices.h"
#include "testenv.h"
#include "textfile.h"
#include "textroutines.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>

using namespace quillet;

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must stay a slot with this name, because setUrlHandler is given the name as text and finds
    // the method through Qt's meta-object.
    void open(const QUrl &url) { urls.append(url); }
};

class TestTextRoutines : public QObject {
    Q_OBJECT

private slots:
    void getField_data();
    void getField();
    void fieldCount_data();
    void fieldCount();
    void lastField_data();
    void lastField();
    void fixTrailing_data();
    void fixTrailing();
    void parens_data();
    void parens();
    void decodeText_data();
    void decodeText();

    void forceFoldersPosix();
    void forceFoldersDriveForm();
    void forceFoldersStopsAtBlockedLevel();
    void forceFoldersRejects_data();
    void forceFoldersRejects();

    void hostToIP();
    void listNetComputersParsesNodeStatus();
    void listNetComputersWithoutTool();
    void listNetComputersTimesOut();
    void shellExecOpensWithDesktop();
    void shellExecStartsProgramInFolder();

private:
    // Kept outside the slots, so it is a helper and not a test. It returns the folder of the
    // script, which is what PATH takes.
    QString writeFakeNmblookup(const test::TestEnv &env, const QByteArray &body);
};

// Fields count from 1. "a;;b;" has four: "a", an empty one, "b" and an empty last one. An empty
// field with a delimiter after it answers "None", just like a field past the end, but an empty
// last field answers "". Callers therefore cannot tell an empty inner field from a missing one.
void TestTextRoutines::getField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a;;b; 1") << "a;;b;" << 1 << ";" << "a";
    QTest::newRow("a;;b; 2 empty inner") << "a;;b;" << 2 << ";" << "None";
    QTest::newRow("a;;b; 3") << "a;;b;" << 3 << ";" << "b";
    QTest::newRow("a;;b; 4 empty last") << "a;;b;" << 4 << ";" << "";
    QTest::newRow("a;;b; 5 beyond") << "a;;b;" << 5 << ";" << "None";
    QTest::newRow("drive 1") << "C:\\Dados" << 1 << ":" << "C";
    QTest::newRow("drive 2") << "C:\\Dados" << 2 << ":" << "\\Dados";
    QTest::newRow("no delimiter 1") << "abc" << 1 << ";" << "abc";
    QTest::newRow("no delimiter 2") << "abc" << 2 << ";" << "None";
    // An empty text counts as one empty last field, so field 1 is "" and field 2 is "None".
    QTest::newRow("empty 1") << "" << 1 << ";" << "";
    QTest::newRow("empty 2") << "" << 2 << ";" << "None";
    // An index below 1 gives an empty text, not the "None" given for an index past the end.
    QTest::newRow("index 0") << "a;b" << 0 << ";" << "";
    QTest::newRow("index -1") << "a;b" << -1 << ";" << "";
    QTest::newRow("leading delimiter 1") << ";a" << 1 << ";" << "None";
    QTest::newRow("leading delimiter 2") << ";a" << 2 << ";" << "a";
    QTest::newRow("last field") << "x\ty\t0416" << 3 << "\t" << "0416";
    // The delimiter is not found even though the text contains it, so the whole text is field 1.
    QTest::newRow("two-character delimiter never matches") << "a;;b" << 1 << ";;" << "a;;b";
    QTest::newRow("empty delimiter never matches") << "a;b" << 2 << "" << "None";
}

void TestTextRoutines::getField()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, delimiter);
    QFETCH(QString, expected);
    QCOMPARE(GetField(text, index, delimiter), expected);
}

// The count is the number of delimiters plus one, so a trailing delimiter adds an empty field:
// "a;b;" gives 3. An empty text is the exception and gives 0, although GetField answers its field
// 1 with "" and not "None".
void TestTextRoutines::fieldCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << "" << ";" << 0;
    QTest::newRow("trailing delimiter") << "a;b;" << ";" << 3;
    QTest::newRow("only delimiters") << ";;" << ";" << 3;
    QTest::newRow("none") << "abc" << ";" << 1;
    QTest::newRow("long delimiter") << "a;b" << "; " << 1;
}

void TestTextRoutines::fieldCount()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(int, expected);
    QCOMPARE(FieldCount(text, delimiter), expected);
}

// One trailing delimiter is dropped before the last field is taken. "a;b;" becomes "a;b" and gives
// "b", while "a;b;;" becomes "a;b;" and gives "". If nothing is left after the drop, the answer is
// "None", as for an empty text.
void TestTextRoutines::lastField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("language line") << "Portuguese_Brazilian\t0416" << "\t" << "0416";
    QTest::newRow("empty") << "" << "\t" << "None";
    QTest::newRow("one trailing delimiter dropped") << "a;b;" << ";" << "b";
    QTest::newRow("only a delimiter") << ";" << ";" << "None";
    QTest::newRow("two trailing delimiters") << "a;b;;" << ";" << "";
    QTest::newRow("no delimiter") << "abc" << ";" << "abc";
}

void TestTextRoutines::lastField()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QString, expected);
    QCOMPARE(LastField(text, delimiter), expected);
}

void TestTextRoutines::fixTrailing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("expected");
    QTest::newRow("add") << "C:\\Dados" << true << "C:\\Dados\\";
    QTest::newRow("add present") << "C:\\Dados\\" << true << "C:\\Dados\\";
    QTest::newRow("remove") << "C:\\Dados\\" << false << "C:\\Dados";
    QTest::newRow("remove absent") << "C:\\Dados" << false << "C:\\Dados";
    // One call takes away a single delimiter, so a doubled one leaves one behind.
    QTest::newRow("remove one only") << "C:\\Dados\\\\" << false << "C:\\Dados\\";
    // Adding to an empty text does nothing; otherwise an unset folder would turn into the root.
    QTest::newRow("empty stays empty") << "" << true << "";
    QTest::newRow("only the delimiter") << "\\" << false << "";
}

void TestTextRoutines::fixTrailing()
{
    QFETCH(QString, text);
    QFETCH(bool, add);
    QFETCH(QString, expected);
    QCOMPARE(FixTrailing(text, QStringLiteral("\\"), add), expected);
}

// Both functions run on the same text, but without a parenthesis they answer differently: "None"
// for the part before and "No IP" for the part inside. An unclosed or empty pair gives "" for the
// inside, not "No IP".
void TestTextRoutines::parens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("inside");
    QTest::newRow("generator") << "GEN_CLIENTE (ID)" << "GEN_CLIENTE" << "ID";
    QTest::newRow("no paren") << "servidor" << "None" << "No IP";
    QTest::newRow("computer and address") << "SERVIDOR (192.168.0.10)" << "SERVIDOR" << "192.168.0.10";
    QTest::newRow("blanks and controls trimmed, inside untrimmed")
        << " \t NAME \r(  x )" << "NAME" << "  x ";
    // QString::trimmed would remove U+00A0 as well, so it cannot take the place of the trimming
    // used here.
    QTest::newRow("no-break space is not a blank") << "\u00A0A (b)" << "\u00A0A" << "b";
    QTest::newRow("unclosed") << "pc (10.0.0.1" << "pc" << "";
    // The closing parenthesis ahead of the opening one is ordinary text. The search for the end
    // starts after the "(", finds nothing and gives "".
    QTest::newRow("close before open") << "a) b (c" << "a) b" << "";
    QTest::newRow("first pair only") << "a (b) (c)" << "a" << "b";
    QTest::newRow("empty parens") << "pc ()" << "pc" << "";
    // Nothing stands before the parenthesis, so the answer is empty; "None" is kept for a text
    // that has no parenthesis.
    QTest::newRow("paren first") << "(x)" << "" << "x";
}

void TestTextRoutines::parens()
{
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, inside);
    QCOMPARE(TextBeforeParen(text), before);
    QCOMPARE(ParenText(text), inside);
}

void TestTextRoutines::forceFoldersPosix()
{
    test::TestEnv env;
    const QString path = env.file(QStringLiteral("A/B/C"));
    QVERIFY(ForceFolders(path, QStringLiteral("/")));
    QVERIFY(QFileInfo(path).isDir());
    // Existing levels and a trailing delimiter change nothing.
    QVERIFY(ForceFolders(path + QStringLiteral("/"), QStringLiteral("/")));
    // The doubled delimiter makes an empty level, which is skipped: "D" ends up in the "B" made
    // above.
    QVERIFY(ForceFolders(env.file(QStringLiteral("A//B/D")), QStringLiteral("/")));
    QVERIFY(QFileInfo(env.file(QStringLiteral("A/B/D"))).isDir());
    // A folder really named "None" is an ordinary level.
    QVERIFY(ForceFolders(env.file(QStringLiteral("None/x")), QStringLiteral("/")));
    QVERIFY(QFileInfo(env.file(QStringLiteral("None/x"))).isDir());
}

void TestTextRoutines::forceFoldersDriveForm()
{
    // "C:" is a folder relative to the current folder on this platform.
    test::TestEnv env;
    const QString old = QDir::currentPath();
    // A path that starts with "C:" is looked up from the current folder, so the test moves into
    // its own folder to keep the result there.
    QVERIFY(QDir::setCurrent(env.path()));
    QVERIFY(QDir().mkdir(QStringLiteral("C:")));
    const bool made = ForceFolders(QStringLiteral("C:/A/B/C"), QStringLiteral("/"));
    // The current folder is put back before the result is checked, because a failed QVERIFY
    // returns at once and would leave later tests in a folder of this one.
    QDir::setCurrent(old);
    QVERIFY(made);
    QVERIFY(QFileInfo(env.file(QStringLiteral("C:/A/B/C"))).isDir());
}

void TestTextRoutines::forceFoldersStopsAtBlockedLevel()
{
    test::TestEnv env;
    // A plain file stands where a folder is needed, so neither level below it can be made and the
    // call must return false.
    test::writeBytes(env.file(QStringLiteral("file")), "x");
    QVERIFY(!ForceFolders(env.file(QStringLiteral("file/below/deeper")), QStringLiteral("/")));
    QVERIFY(!QFileInfo::exists(env.file(QStringLiteral("file/below"))));
}

// Each path lacks something: a root or drive at the start, a delimiter after the drive, or a level
// to create below it.
void TestTextRoutines::forceFoldersRejects_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("only the delimiter") << "/";
    QTest::newRow("relative") << "A/B";
    QTest::newRow("drive without delimiter") << "C:A";
    QTest::newRow("drive only") << "C:/";
}

void TestTextRoutines::forceFoldersRejects()
{
    QFETCH(QString, path);
    test::TestEnv env;
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(env.path()));
    const bool made = ForceFolders(path, QStringLiteral("/"));
    const QStringList created = QDir(env.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QDir::setCurrent(old);
    QVERIFY(!made);
    // Catches a call that returns false for "A/B" but has already made its first level in the
    // current folder.
    QVERIFY(!created.contains(QStringLiteral("A")));
}

// The answer is a dotted IPv4 address even where localhost also has an IPv6 one. An address passes
// through unchanged, and an empty name gives an empty text.
void TestTextRoutines::hostToIP()
{
    QCOMPARE(HostToIP(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    QCOMPARE(HostToIP(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    QCOMPARE(HostToIP(QString()), QString());
}

// Writes an executable shell script that first saves its arguments to "args" beside itself and
// then runs the given body. The file is overwritten on each run, so it shows the latest call. echo
// joins the arguments with blanks and adds a line feed, which is why the tests expect "-S
// GRUPO\n".
QString TestTextRoutines::writeFakeNmblookup(const test::TestEnv &env, const QByteArray &body)
{
    const QString bin = env.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString tool = bin + QStringLiteral("/nmblookup");
    test::writeBytes(tool, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args\"\n" + body);
    // The script could not be started without the execute permission, and the lookup would then
    // behave as if the tool were missing.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return bin;
}

namespace {
// Shell text that prints the reply of three computers; the quotes around EOF keep the shell from
// expanding anything in it. Only <00> lines without <GROUP> name a computer, so SERVIDOR1 counts
// once in spite of its <20> line. The second name contains a blank, and the third computer does
// not reply and adds nothing.
const QByteArray kNodeStatus =
    "cat <<'EOF'\n"
    "querying GRUPO on 192.168.1.255\n"
    "192.168.1.10 GRUPO<00>\n"
    "192.168.1.11 GRUPO<00>\n"
    "Looking up status of 192.168.1.10\n"
    "\tGRUPO           <00> - <GROUP> B <ACTIVE> \n"
    "\tSERVIDOR1       <00> -         B <ACTIVE> \n"
    "\tSERVIDOR1       <20> -         B <ACTIVE> \n"
    "\n\tMAC Address = 00-11-22-33-44-55\n\n"
    "Looking up status of 192.168.1.11\n"
    "\tESTACAO 2       <00> -         M <ACTIVE> \n"
    "\tGRUPO           <1e> - <GROUP> M <ACTIVE> \n"
    "Looking up status of 192.168.1.12\n"
    "No reply from 192.168.1.12\n"
    "EOF\n";

// Takes the value of PATH when it is made and puts it back when the test ends, also when a failed
// check returns early. It has to be created before the test changes PATH.
struct PathGuard {
    QByteArray old = qgetenv("PATH");
    ~PathGuard() { qputenv("PATH", old); }
};
} // namespace

void TestTextRoutines::listNetComputersParsesNodeStatus()
{
    test::TestEnv env;
    PathGuard guard;
    const QString bin = writeFakeNmblookup(env, kNodeStatus);
    // The script's folder goes in front so that it is found first. The old value stays behind it,
    // because the script itself needs dirname and cat.
    qputenv("PATH", bin.toUtf8() + ":" + guard.old);

    // The old entry must be gone afterwards: the list is replaced, not added to.
    QStringList list{QStringLiteral("stale")};
    ListNetComputers(QStringLiteral("GRUPO"), list);
    QCOMPARE(list, (QStringList{QStringLiteral("\\\\SERVIDOR1"), QStringLiteral("\\\\ESTACAO 2")}));
    // The workgroup is one argument, never a command line.
    QCOMPARE(test::readBytes(bin + QStringLiteral("/args")), QByteArray("-S GRUPO\n"));

    // If a shell read this name, the part after the semicolon would run as a command and create a
    // file in the current folder.
    ListNetComputers(QStringLiteral("GRUPO; touch injected"), list);
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("injected"))));
    QCOMPARE(test::readBytes(bin + QStringLiteral("/args")), QByteArray("-S GRUPO; touch injected\n"));
}

void TestTextRoutines::listNetComputersWithoutTool()
{
    test::TestEnv env;
    PathGuard guard;
    // PATH holds just the test folder, where no nmblookup was put. The tool cannot start, and the
    // list must still come back empty, without the old entry.
    qputenv("PATH", env.path().toUtf8());
    QStringList list{QStringLiteral("stale")};
    ListNetComputers(QStringLiteral("GRUPO"), list);
    QVERIFY(list.isEmpty());
}

// What was printed before the time limit still counts, so the computer named in the first block is
// listed. The script uses exec so that sleep takes over its process, and stopping that one process
// leaves no child holding the output open.
void TestTextRoutines::listNetComputersTimesOut()
{
    test::TestEnv env;
    PathGuard guard;
    // Prints one node status block, then hangs.
    const QString bin = writeFakeNmblookup(
        env, "printf 'Looking up status of 10.0.0.1\\n\\tLENTO           <00> -         B <ACTIVE>\\n'\n"
             "exec sleep 30\n");
    qputenv("PATH", bin.toUtf8() + ":" + guard.old);

    QStringList list;
    QElapsedTimer t;
    t.start();
    ListNetComputers(QStringLiteral("GRUPO"), list, 500);
    // Ten seconds leave a slow computer plenty of time beyond the 500 ms limit, yet stay well
    // below the 30 seconds of the sleep, so waiting for the script to end fails the test.
    QVERIFY2(t.elapsed() < 10000, "the lookup was not stopped");
    QCOMPARE(list, QStringList{QStringLiteral("\\\\LENTO")});
}

void TestTextRoutines::shellExecOpensWithDesktop()
{
    test::TestEnv env;
    UrlCatcher catcher;
    // The handlers apply to the whole process. They are removed again before the comparisons, so a
    // failed one cannot leave them pointing at a catcher that no longer exists.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    const QString help = env.file(QStringLiteral("ajuda.html"));
    test::writeBytes(help, "<html></html>");

    // "Open" here and "open" below both work, so letter case does not matter. A plain path must
    // arrive as a file URL.
    ShellExec(nullptr, help, QString(), QStringLiteral("Open"), env.path());
    ShellExec(nullptr, QStringLiteral("https://www.quillet.invalid/"), QString(), QStringLiteral("open"), QString());
    ShellExec(nullptr, help, QString(), QStringLiteral("print"), QString()); // not an operation we offer
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    // The "print" call must have added nothing. There is no wait before this check, so the URLs
    // have to be handed over before ShellExec returns.
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(help));
    QCOMPARE(catcher.urls[1], QUrl(QStringLiteral("https://www.quillet.invalid/")));
}

void TestTextRoutines::shellExecStartsProgramInFolder()
{
    test::TestEnv env;
    // The script writes to "out.txt" without a folder, so the file appears here only if the
    // program was started in the folder passed to ShellExec.
    const QString out = env.file(QStringLiteral("out.txt"));
    // Quoted parameters stay one argument each; no shell reads them.
    ShellExec(nullptr, QStringLiteral("/bin/sh"), QStringLiteral("-c \"pwd > out.txt\""),
              QStringLiteral("Open"), env.path());
    // ShellExec does not wait for the program, so the test polls. It waits for content and not
    // just for the file, because the shell creates the file empty before pwd writes to it. A new
    // QFileInfo on each try avoids a remembered size.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 10000);
    // Both paths are resolved first, since the temporary folder may be reached through a symbolic
    // link that pwd shows differently.
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(test::readBytes(out)).trimmed()).canonicalFilePath(),
             QFileInfo(env.path()).canonicalFilePath());
}

void TestTextRoutines::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("detect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    const QByteArray utf8 = QStringLiteral("Ação").toUtf8();
    const int off = int(Utf8Detection::Off), on = int(Utf8Detection::On);
    QTest::newRow("UTF-8 read as 1252 unless detected")
        << utf8 << off << QStringLiteral("AÃ§Ã£o") << int(TextEncoding::Windows1252);
    QTest::newRow("UTF-8 detected") << utf8 << on << QStringLiteral("Ação") << int(TextEncoding::Utf8);
    // E7 followed by E3 is not valid UTF-8, so detection falls back to Windows-1252, where the
    // byte 80 is the euro sign.
    QTest::newRow("1252 stays 1252") << QByteArray("A\xE7\xE3o \x80") << on << QStringLiteral("Ação €")
                                     << int(TextEncoding::Windows1252);
    // Plain ASCII reads the same in both encodings. Detection reports UTF-8 only when there is a
    // multi-byte character to prove it.
    QTest::newRow("ASCII is 1252") << QByteArray("abc") << on << QStringLiteral("abc")
                                   << int(TextEncoding::Windows1252);
    // The mark is left out of the text but is reported as an encoding of its own, so a caller can
    // tell marked from unmarked UTF-8.
    QTest::newRow("mark wins") << QByteArray("\xEF\xBB\xBF") + utf8 << on << QStringLiteral("Ação")
                               << int(TextEncoding::Utf8Bom);
}

void TestTextRoutines::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, detect);
    QFETCH(QString, text);
    QFETCH(int, encoding);
    TextEncoding found{};
    // The namespace is needed: inside this class the plain name would mean the test slot itself.
    QCOMPARE(quillet::decodeText(bytes, &found, Utf8Detection(detect)), text);
    QCOMPARE(int(found), encoding);
}

// Starts a GUI application, which the QDesktopServices calls need; the tests on text alone would
// run without one.
QTEST_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
