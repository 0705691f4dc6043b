/*
 * Drives the address picker and the profile text editor as a user would, finding child widgets by
 * object name, clicking their buttons and comparing what the windows hand back. The picker tests
 * fill and tick the address list, then read the result; a table-driven test feeds small Samba
 * configurations to the workgroup lookup. The editor tests first save a real profile through
 * TIniManager, then set path and configuration name, call GetBody, change the text and press a
 * button, and finally compare the file on disk. Widget object names, captions and sizes are
 * therefore part of what is checked.
 */
#include "accessibilitycheck.h"
#include "configscript.h"
#include "dialogs.h"
#include "frametop.h"
#include "inimanager.h"
#include "myips.h"
#include "sqleditor.h"
#include "testenv.h"
#include "textfile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace quillet;

namespace {

// Used both when saving a profile and when rendering the expected text. The editor's text is
// compared line by line with that rendering, so a different description here would show up as a
// mismatch in editorShowsRenderedProfile.
const QString kDesc = QStringLiteral("Configuração de conexão");

// A profile as the main window saves it: project folder / name / name.ConfigConex.
QString writeProfile(const QString &project, const QString &name)
{
    const QString folder = project + u'/' + name;
    QDir().mkpath(folder);
    TIniManager store(folder, name, QStringLiteral(".ConfigConex"));
    // Host and Porta are written with NoneName(), so they belong straight to the section, while
    // Usuario goes under the header "Login". Readers have to pass the same header: the last test
    // reads Porta back with NoneName().
    store.WriteKey(name, QStringLiteral("Host"), QStringLiteral("localhost"), ktString, NoneName());
    store.WriteKey(name, QStringLiteral("Porta"), 3050, ktInt, NoneName());
    store.WriteKey(name, QStringLiteral("Usuario"), QStringLiteral("SYSDBA"), ktString,
                   QStringLiteral("Login"));
    // A profile that cannot be saved aborts the whole program through qFatal, since a helper that
    // returns a value cannot use the QtTest macros that return from the test function.
    if (!store.Save(kDesc, toNone, toNone))
        qFatal("%s", qPrintable(store.SaveError()));
    return store.FullFileName();
}

// Reads the profile with a fresh store and returns the lines that GetBody leaves in p_Body. It
// reflects the file as it is at the time of the call, so call it after any change to the file and
// before the editor rewrites it.
QStringList rendered(const QString &folder, const QString &name)
{
    TIniManager store(folder, name, QStringLiteral(".ConfigConex"));
    store.GetBody(kDesc, toNone, toNone);
    return store.p_Body();
}

} // namespace

class ProfileWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Installed before the first test, so a dialog request is answered by this lambda and an
    // unattended run does not wait for a user.
    void initTestCase() { ui::setResponder([](const ui::DialogRequest &) { return QString(); }); }

    void pickerInitialState();
    void pickerAlwaysListsLocalAddress();
    void pickerHandsBackTickedAddress();
    void pickerCancel();
    void workgroupFromSambaConfig_data();
    void workgroupFromSambaConfig();

    void editorShowsRenderedProfile();
    void editorWritesTextUnparsed();
    void editorCancelLeavesFile();
    void editorOpensUnreadableProfileAsItIs();
};

void ProfileWindowsTest::pickerInitialState()
{
    TfrmMyIPs w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Escolha o IP do Servidor de Dados"));
    QCOMPARE(w.frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Busca de IPS"));
    QCOMPARE(w.size(), QSize(544, 462));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblDominio"))->text(), QStringLiteral("WorkGroup/Dominio"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblIP"))->text(), QStringLiteral("IP do Servidor"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("cxtextedtIP"))->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("cxtextedtDominio"))->text(), TfrmMyIPs::LocalWorkgroup());
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("cxbtnRefresh"))->text(), QStringLiteral("Atualizar"));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("cxbtnOK"))->text(), QStringLiteral("OK"));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("cxbtnCancel"))->text(), QStringLiteral("Cancelar"));
    QCOMPARE(w.p_Dominio(), TfrmMyIPs::LocalWorkgroup());
    QVERIFY(w.p_IP().isEmpty());
    QVERIFY(!w.p_Result());
    w.show();
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&w);
}

void ProfileWindowsTest::pickerAlwaysListsLocalAddress()
{
    TfrmMyIPs w;
    auto *list = w.findChild<QListWidget *>(QStringLiteral("cxCheckListBox1"));
    const QString local = TfrmMyIPs::LocalIPAddress();
    QVERIFY(!local.isEmpty());
    // Whatever the workgroup holds, this computer comes last.
    QVERIFY(list->count() >= 1);
    QCOMPARE(list->item(list->count() - 1)->text(), local + QStringLiteral(" (") + local + u')');

    auto *domain = w.findChild<QLineEdit *>(QStringLiteral("cxtextedtDominio"));
    // With an empty workgroup the refresh has no other computers to list, so exactly one row is
    // left. That makes the count predictable on any network, unlike the first check, which can
    // only ask for at least one row.
    domain->clear();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnRefresh")), Qt::LeftButton);
    QCOMPARE(w.p_Dominio(), QString());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), local + QStringLiteral(" (") + local + u')');
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
}

void ProfileWindowsTest::pickerHandsBackTickedAddress()
{
    TfrmMyIPs w;
    auto *list = w.findChild<QListWidget *>(QStringLiteral("cxCheckListBox1"));
    auto *ip = w.findChild<QLineEdit *>(QStringLiteral("cxtextedtIP"));
    // FillList replaces the rows the constructor put there, hence exactly three afterwards. The
    // C++ literal "\\\\localhost" is the text \\localhost, and its two leading backslashes are
    // gone from the row. The .invalid domain is reserved and does not resolve, which gives the
    // empty parentheses; a plain address appears as both name and address.
    w.FillList({QStringLiteral("\\\\localhost"), QStringLiteral("\\\\nome-que-nao-existe.invalid"),
                QStringLiteral("127.0.0.1")});
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("localhost (127.0.0.1)"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("nome-que-nao-existe.invalid ()"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("127.0.0.1 (127.0.0.1)"));

    // Ticking acts at once: p_IP() and the edit change with the check state, before OK is pressed.
    list->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(w.p_IP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(ip->text(), QStringLiteral("127.0.0.1"));
    // A second tick unchecks the first; a name that did not resolve gives "".
    list->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(w.p_IP(), QString());
    QCOMPARE(ip->text(), QString());
    list->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    // Typing in the edit changes nothing that is handed back.
    ip->setText(QStringLiteral("10.9.9.9"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnOK")), Qt::LeftButton);
    QVERIFY(w.p_Result());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.p_IP(), QStringLiteral("127.0.0.1"));

    // OK without ticking anything hands back an empty address.
    TfrmMyIPs untouched;
    QTest::mouseClick(untouched.findChild<QPushButton *>(QStringLiteral("cxbtnOK")), Qt::LeftButton);
    QVERIFY(untouched.p_Result());
    QCOMPARE(untouched.p_IP(), QString());
}

void ProfileWindowsTest::pickerCancel()
{
    TfrmMyIPs w;
    auto *list = w.findChild<QListWidget *>(QStringLiteral("cxCheckListBox1"));
    // Row 0 exists without calling FillList because the local address is listed in any case.
    // Ticking it first shows that a choice already made does not turn Cancel into a positive
    // result.
    list->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnCancel")), Qt::LeftButton);
    QVERIFY(!w.p_Result());
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void ProfileWindowsTest::workgroupFromSambaConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("workgroup");
    // A null QByteArray stands for "do not create the file", which must give an empty workgroup. A
    // file that exists but names no workgroup gives "WORKGROUP" instead, so the two cases must
    // stay distinct.
    QTest::newRow("missing file") << QByteArray() << QString();
    QTest::newRow("named") << QByteArray("[global]\n   workgroup = CASA\n") << "CASA";
    QTest::newRow("key letter case") << QByteArray("[GLOBAL]\nWorkGroup=Escritorio\n") << "Escritorio";
    QTest::newRow("samba default") << QByteArray("[global]\n server string = x\n") << "WORKGROUP";
    // Each NAO is a value that must be passed over: two sit on lines commented out with ; and #,
    // the third belongs to [share] and not to [global].
    QTest::newRow("comments and other sections")
        << QByteArray("[global]\n; workgroup = NAO\n# workgroup = NAO\n[share]\nworkgroup = NAO\n")
        << "WORKGROUP";
}

void ProfileWindowsTest::workgroupFromSambaConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, workgroup);
    test::TestEnv env;
    const QString file = env.file(QStringLiteral("smb.conf"));
    // Tests isNull() and not isEmpty(): an empty but existing file would be a different case from
    // a missing one.
    if (!config.isNull())
        test::writeBytes(file, config);
    QCOMPARE(TfrmMyIPs::LocalWorkgroup(file), workgroup);
}

void ProfileWindowsTest::editorShowsRenderedProfile()
{
    test::TestEnv env;
    const QString project = env.file(QStringLiteral("Projetos"));
    const QString file = writeProfile(project, QStringLiteral("VENDAS"));
    // Hand-edited layout: the editor shows the store's rendering, not this.
    QStringList raw = readTextLines(file);
    // Dropping the first line and trimming the indentation leaves a file the store can still read
    // but would not lay out this way, so the raw text and the rendering are sure to differ.
    raw.removeFirst();
    for (QString &line : raw)
        line = line.trimmed();
    writeTextLines(file, raw);

    TfrmConfigScript w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvan - Editar diretamente"));
    QCOMPARE(w.size(), QSize(734, 558));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("pnl1Caption"))->text(),
             QStringLiteral("Editar diretamente deve ser cuidadoso para não ferir a sintaxe do código"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblWarning"))->text(),
             QStringLiteral("Não mude o nome da nas tags... só edite o conteúdo"));
    auto *editor = w.findChild<SqlEditor *>(QStringLiteral("advMemoScript"));
    QVERIFY(editor->text().isEmpty());
    w.show();
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&w);

    // Path and configuration name must both be set before GetBody, since together they give the
    // profile's file name. The editor stays empty until that call.
    w.setP_Path(project);
    w.setP_Config(QStringLiteral("VENDAS"));
    QCOMPARE(w.ProfileFileName(), file);
    w.GetBody();
    const QStringList expected = rendered(project + QStringLiteral("/VENDAS"), QStringLiteral("VENDAS"));
    // Guards the comparison below: two empty renderings would be equal and prove nothing.
    QVERIFY(expected.size() > 8);
    QCOMPARE(editor->textLines(), expected);
    QVERIFY(editor->textLines() != raw);
    // The blocks start folded: the section line shows, the keys inside do not.
    const int section = int(expected.indexOf(QStringLiteral("<Section Nome=\"VENDAS\">")));
    QVERIFY(section > 0);
    QVERIFY(editor->isLineShown(section));
    QVERIFY(!editor->isLineShown(section + 1));

    // "OK" without changes rewrites the file in that rendering.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnOK")), Qt::LeftButton);
    QVERIFY(w.p_Result());
    QCOMPARE(readTextLines(file), expected);
}

void ProfileWindowsTest::editorWritesTextUnparsed()
{
    test::TestEnv env;
    const QString project = env.file(QStringLiteral("Projetos"));
    const QString file = writeProfile(project, QStringLiteral("VENDAS"));
    TfrmConfigScript w;
    w.setP_Path(project + u'/'); // a trailing separator is not doubled
    w.setP_Config(QStringLiteral("VENDAS"));
    w.GetBody();
    auto *editor = w.findChild<SqlEditor *>(QStringLiteral("advMemoScript"));
    // Text the store would never write: stray lines, an unknown type, a
    // character outside Windows-1252, indentation and a blank line.
    QStringList typed = editor->textLines();
    // Each insertion moves the later lines down, so rising indexes 3, 4 and 5 put the three
    // additions next to each other in this order.
    typed.insert(3, QStringLiteral("texto solto → aqui"));
    typed.insert(4, QStringLiteral("      <Key Nome=\"Extra\" Tipo=\"Qualquer\">"));
    typed.insert(5, QString());
    editor->setTextLines(typed);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnOK")), Qt::LeftButton);
    QVERIFY(w.p_Result());
    TextEncoding encoding;
    QCOMPARE(readTextLines(file, &encoding), typed);
    // The arrow has no place in Windows-1252, so the file is written as UTF-8 with a byte order
    // mark.
    QCOMPARE(encoding, TextEncoding::Utf8Bom);
    // The profile holds the enciphered password: the old 0644 file in its
    // 0755 folder is now its owner's only.
    QCOMPARE((QFileInfo(file).permissions() & 0x0777).toInt(), 0x0600);
    QCOMPARE((QFileInfo(QFileInfo(file).path()).permissions() & 0x0777).toInt(), 0x0700);

    // Plain text keeps the Windows-1252 layout, CR LF included.
    TfrmConfigScript again;
    again.setP_Path(project);
    again.setP_Config(QStringLiteral("VENDAS"));
    again.GetBody();
    again.findChild<SqlEditor *>(QStringLiteral("advMemoScript"))->setTextLines({QStringLiteral("Olá"), QStringLiteral("b")});
    QTest::mouseClick(again.findChild<QPushButton *>(QStringLiteral("cxbtnOK")), Qt::LeftButton);
    // The encoding follows the text of each save: the same file held UTF-8 a moment ago and now
    // has á as the single byte E1. The last line ends in CR LF too.
    QCOMPARE(test::readBytes(file), QByteArray("Ol\xe1\r\nb\r\n"));
}

void ProfileWindowsTest::editorCancelLeavesFile()
{
    test::TestEnv env;
    const QString project = env.file(QStringLiteral("Projetos"));
    const QString file = writeProfile(project, QStringLiteral("VENDAS"));
    const QByteArray before = test::readBytes(file);
    TfrmConfigScript w;
    w.setP_Path(project);
    w.setP_Config(QStringLiteral("VENDAS"));
    w.GetBody();
    w.findChild<SqlEditor *>(QStringLiteral("advMemoScript"))->setTextLines({QStringLiteral("nada")});
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnCancel")), Qt::LeftButton);
    QVERIFY(!w.p_Result());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // Compares bytes and not lines, so a changed encoding or line ending would also be noticed.
    QCOMPARE(test::readBytes(file), before);
}

void ProfileWindowsTest::editorOpensUnreadableProfileAsItIs()
{
    test::TestEnv env;
    const QString project = env.file(QStringLiteral("Projetos"));
    const QString file = writeProfile(project, QStringLiteral("VENDAS"));
    QStringList broken = readTextLines(file);
    // The value stands on its own line, indented by six spaces, and the search needs that exact
    // text. Porta was saved as an integer, so putting "abc" there makes the profile unreadable for
    // the store, and the editor falls back to the file's own lines.
    const int porta = int(broken.indexOf(QStringLiteral("      3050")));
    QVERIFY(porta > 0);
    broken[porta] = QStringLiteral("      abc");
    writeTextLines(file, broken);

    TfrmConfigScript w;
    w.setP_Path(project);
    w.setP_Config(QStringLiteral("VENDAS"));
    w.GetBody();
    auto *editor = w.findChild<SqlEditor *>(QStringLiteral("advMemoScript"));
    QCOMPARE(editor->textLines(), broken);
    // Fixed here, the file reads again.
    QStringList fixed = broken;
    fixed[porta] = QStringLiteral("      3051");
    editor->setTextLines(fixed);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxbtnOK")), Qt::LeftButton);
    // Opened after OK, so it reads the rewritten file. The value 3051 differs from the saved 3050,
    // which shows that the corrected text was read.
    TIniManager store(project + QStringLiteral("/VENDAS"), QStringLiteral("VENDAS"), QStringLiteral(".ConfigConex"));
    QCOMPARE(store.ReadKey(QStringLiteral("VENDAS"), QStringLiteral("Porta"), NoneName(), QString(), ktInt)->AsInt(), 3051);
}

// The test class is declared in a .cpp file, so the generated moc code has to be included after
// it; without that include the program does not link.
QTEST_MAIN(ProfileWindowsTest)
#include "tst_profilewindows.moc"
