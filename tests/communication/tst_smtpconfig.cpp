// The mail settings window without sending: the provider step, the defaults
// of a first start, "SMTPConfig.ini" after "Aceitar", the conditions links.

#include "accessibilitycheck.h"
#include "cipher.h"
#include "dialogs.h"
#include "eventlog.h"
#include "fulldisk.h"
#include "globals.h"
#include "linklabel.h"
#include "smtpconfig.h"
#include "smtppeer.h"
#include "testenv.h"
#include "textfile.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

// Drives the mail settings window through its widgets and slots and checks what it shows, stores
// and logs, with no mail sent. Once per run the install settings are written with a different
// loopback address for each provider that has a host, so the host field tells which provider
// filled it. init() gives each case an empty folder, which all but the full-disk test pass to
// Inicializar(); that call loads the stored file or the defaults. Failures meant for the user are
// read back from ui::requests(), and the help pages from this catcher, which takes the place of
// the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival and counted by the test, so a click that opened its page twice
    // would show.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it must stay a slot
    // named "open" that takes one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// QtTest runs the private slots in the order declared: initTestCase() once, init() before each
// test and again before each row of a "_data" slot.
class TestSmtpConfig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstStartDefaults();
    void providerStep_data();
    void providerStep();
    void chooseNothingKeepsType();
    void iniAfterAceitar();
    void fullDiskKeepsFileAndSaysSo();
    void storedHotmailWithoutPassword();
    void portField_data();
    void portField();
    void portWithLetter();
    void storedBadPort();
    void lockedUntilSei();
    void conditionsLinks_data();
    void conditionsLinks();

private:
    // Decodes the raw bytes instead of asking the settings store, so the order of the lines, the
    // blank one and the line ends can be checked.
    QString readIni() const { return QString::fromUtf8(readBytes(m_folder + QStringLiteral("/SMTPConfig.ini"))); }

    TestEnv m_env;
    QString m_folder;
    // Raised before use, so the first folder is "case1". Data rows count too: the five rows of
    // providerStep() use five folders.
    int m_case = 0;
};

void TestSmtpConfig::initTestCase()
{
    useInstallSettings(m_env.path(), {QStringLiteral("[Mail]"), QStringLiteral("Relay=127.0.0.1"),
                                      QStringLiteral("Port=587"), QStringLiteral("Account=relay@quillet.test"),
                                      QStringLiteral("Password=relay-secret"),
                                      QStringLiteral("ContactAddress=contato@quillet.test"),
                                      QStringLiteral("HotmailHost=127.0.0.2"), QStringLiteral("GMailHost=127.0.0.3"),
                                      QStringLiteral("YahooHost=127.0.0.4")});
    // The slash at the end is needed: conditionsLinks() appends "help/" to this directly.
    ExeFolder = m_env.path() + u'/';
}

// Without a folder of its own, a case would find the "SMTPConfig.ini" an earlier one saved and no
// longer start from the defaults.
void TestSmtpConfig::init()
{
    m_folder = m_env.file(QStringLiteral("case%1").arg(++m_case));
    QDir().mkpath(m_folder);
}

// With no stored file the fields come from the install settings: Relay gives the host, Account the
// user name, and the one ContactAddress fills the sender and both copy fields.
void TestSmtpConfig::firstStartDefaults()
{
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    QCOMPARE(w.cbbSMTPType->currentText(), QStringLiteral("Orvan NoReply"));
    QCOMPARE(w.p_SMTPType(), QStringLiteral("OrvanNoReply"));
    QCOMPARE(w.cxtxtdtHost->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(w.cxtxtdtusername->text(), QStringLiteral("relay@quillet.test"));
    QCOMPARE(w.cxtxtdtsenha->text(), QStringLiteral("relay-secret"));
    QCOMPARE(w.cxtxtdtporta->text(), QStringLiteral("587"));
    QCOMPARE(w.edtNome->text(), QStringLiteral("Usuário"));
    QCOMPARE(w.edtEmpresa->text(), QStringLiteral("Empresa"));
    for (QLineEdit *e : {w.edtEMail, w.edtCC, w.edtCCO})
        QCOMPARE(e->text(), QStringLiteral("contato@quillet.test"));
    QCOMPARE(w.lblCondicoes->text(), QStringLiteral("Limitações Orvan"));
    // isHidden() and not isVisible(): the window is never shown here, and a child of an unshown
    // window is not visible even when nothing hid it.
    QVERIFY(!w.lblCondicoes->isHidden());
    QVERIFY(!QFile::exists(w.iniFileName())); // only "Aceitar" creates it
}

// The index is the place in the combo box and also the number stored as SMTPType. Only the first
// provider brings a user and password; Pop has no host either.
void TestSmtpConfig::providerStep_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("link"); // "" = hidden
    QTest::newRow("Orvan NoReply") << 0 << "OrvanNoReply" << "127.0.0.1" << "relay@quillet.test" << "relay-secret"
                                   << "587" << "Limitações Orvan";
    QTest::newRow("Pop") << 1 << "Pop" << "" << "" << "" << "26" << "";
    QTest::newRow("Hotmail") << 2 << "Hotmail" << "127.0.0.2" << "" << "" << "587" << "";
    QTest::newRow("GMail") << 3 << "GMail" << "127.0.0.3" << "" << "" << "465" << "Condições GMail";
    QTest::newRow("Yahoo") << 4 << "Yahoo" << "127.0.0.4" << "" << "" << "587" << "Condições Yahoo";
}

void TestSmtpConfig::providerStep()
{
    QFETCH(int, index);
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    // Something typed before the choice is emptied by it.
    w.cxtxtdtusername->setText(QStringLiteral("typed"));
    w.cxtxtdtsenha->setText(QStringLiteral("typed"));
    // Choosing the index that is already current signals no change. Row 0 starts at 0, so without
    // this step its choice would do nothing. Row 1 goes by way of 2, the others by way of 1.
    w.cbbSMTPType->setCurrentIndex(index == 1 ? 2 : 1);
    // Typed a second time because the step above has already emptied both fields; now the choice
    // under test has something to empty.
    w.cxtxtdtusername->setText(QStringLiteral("typed"));
    w.cxtxtdtsenha->setText(QStringLiteral("typed"));
    w.cbbSMTPType->setCurrentIndex(index);
    QTEST(w.p_SMTPType(), "type");
    QTEST(w.cxtxtdtHost->text(), "host");
    QTEST(w.cxtxtdtusername->text(), "user");
    QTEST(w.cxtxtdtsenha->text(), "password");
    QTEST(w.cxtxtdtporta->text(), "port");
    QFETCH(QString, link);
    // An empty "link" column means the label must be hidden. Its text is then left unchecked, as
    // nobody sees it.
    QCOMPARE(!w.lblCondicoes->isHidden(), !link.isEmpty());
    if (!link.isEmpty())
        QCOMPARE(w.lblCondicoes->text(), link);
}

// The prompt entry is no provider. Choosing it empties the four server fields, but the type and
// the conditions link stay with the last real choice, GMail at index 3.
void TestSmtpConfig::chooseNothingKeepsType()
{
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    w.cbbSMTPType->setCurrentIndex(3);
    w.cxtxtdtusername->setText(QStringLiteral("eu@gmail.test"));
    w.cbbSMTPType->setCurrentText(QStringLiteral("Por favor escolha um item"));
    QCOMPARE(w.p_SMTPType(), QStringLiteral("GMail"));
    for (QLineEdit *e : {w.cxtxtdtHost, w.cxtxtdtusername, w.cxtxtdtporta, w.cxtxtdtsenha})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QCOMPARE(w.lblCondicoes->text(), QStringLiteral("Condições GMail"));
}

void TestSmtpConfig::iniAfterAceitar()
{
    {
        // This window is gone before the second one opens, so whatever "again" shows has come from
        // the disk.
        TfrmSMTPConfig w;
        w.Inicializar(m_folder);
        w.cbbSMTPType->setCurrentIndex(4);
        w.edtNome->setText(QStringLiteral("João"));
        w.edtEmpresa->setText(QStringLiteral("Casa"));
        w.edtEMail->setText(QStringLiteral("joao@casa.test"));
        w.edtCC->setText(QStringLiteral("a@casa.test, b@casa.test"));
        // An emptied copy field must be stored as "CCO=" and come back empty, not replaced by the
        // contact address a first start puts there.
        w.edtCCO->setText(QString());
        w.cxtxtdtusername->setText(QStringLiteral("joao@yahoo.test"));
        w.cxtxtdtsenha->setText(QStringLiteral("s3nh@"));
        w.btnAceitarClick();
        QCOMPARE(w.lblInfo->text(), QStringLiteral("Gravado com sucesso."));
    }
    const QString file = m_folder + QStringLiteral("/SMTPConfig.ini");
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // The mask is needed because on Unix Qt also reports the rights of the current user as
    // separate flags, which would make a plain comparison fail.
    QCOMPARE(QFile::permissions(file) & (others | QFile::ReadOwner | QFile::WriteOwner),
             QFile::ReadOwner | QFile::WriteOwner);
    // The folder that holds the password is closed to others too.
    QCOMPARE(QFile::permissions(m_folder) & others, QFile::Permissions());
    // Splitting at the bare newline checks the line ends as well: with "\r\n" each line would keep
    // its "\r" and differ from the expected one.
    const QStringList lines = readIni().split(u'\n');
    const QStringList expected = {
        QStringLiteral("[Geral]"), QStringLiteral("SMTPType=4"), QStringLiteral("UserName=João"),
        QStringLiteral("Empresa=Casa"), QStringLiteral("email=joao@casa.test"),
        QStringLiteral("CC=a@casa.test, b@casa.test"), QStringLiteral("CCO="), QString(), QStringLiteral("[SMTP]"),
        QStringLiteral("Host=127.0.0.4"), QStringLiteral("Username=joao@yahoo.test"), QStringLiteral("Porta=587")};
    QCOMPARE(lines.mid(0, expected.size()), expected);
    // The twelve expected lines fill indexes 0 to 11, so the password line is at 12. value() gives
    // an empty string if the file is shorter, and the next check then fails instead of reading
    // past the end.
    const QString senha = lines.value(expected.size());
    QVERIFY2(senha.startsWith(QLatin1String("Senha=")) && !senha.contains(QLatin1String("s3nh@")), qPrintable(senha));
    // "Senha=" has six characters, so mid(6) is the stored password alone. It must decrypt to what
    // was typed.
    QCOMPARE(CipherText(QStringLiteral("D"), senha.mid(6), QString()), QStringLiteral("s3nh@"));

    TfrmSMTPConfig again;
    again.Inicializar(m_folder);
    QCOMPARE(again.p_SMTPType(), QStringLiteral("Yahoo"));
    QCOMPARE(again.edtNome->text(), QStringLiteral("João"));
    QCOMPARE(again.edtCC->text(), QStringLiteral("a@casa.test, b@casa.test"));
    QCOMPARE(again.edtCCO->text(), QString());
    QCOMPARE(again.cxtxtdtusername->text(), QStringLiteral("joao@yahoo.test"));
    QCOMPARE(again.cxtxtdtsenha->text(), QStringLiteral("s3nh@"));
    QCOMPARE(again.serverSettings().tls, mail::TlsMode::StartTls);
    QVERIFY(again.serverSettings().login);
}

// Saves once while there is room, fills the disk and saves again. The second try has to leave the
// first file as it was, byte for byte, and report the system's own error.
void TestSmtpConfig::fullDiskKeepsFileAndSaysSo()
{
    FullDisk disk(m_env.path(), 256 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    const QString file = disk.file(QStringLiteral("SMTPConfig.ini"));
    {
        TfrmSMTPConfig w;
        w.Inicializar(disk.path());
        w.btnAceitarClick();
    }
    const QByteArray before = readBytes(file);
    QVERIFY(disk.fill());
    // Emptied so that the count of one further down belongs to this save alone.
    ui::requests().clear();
    ui::setResponder([](const ui::DialogRequest &) { return QString(); });
    TfrmSMTPConfig w;
    w.Inicializar(disk.path());
    w.edtNome->setText(QStringLiteral("Outro nome"));
    // Inicializar() may have set a text here; cleared, the label shows only what the click writes.
    w.lblInfo->clear();
    w.btnAceitarClick();
    // Taken back before the checks, because a failing QCOMPARE returns at once and would leave the
    // responder set for later tests.
    ui::setResponder(nullptr);
    QCOMPARE(readBytes(file), before);
    QVERIFY(w.lblInfo->text().isEmpty()); // never "Gravado com sucesso."
    QCOMPARE(ui::requests().size(), 1);
    QVERIFY2(ui::requests().first().text.contains(QStringLiteral("No space left on device")),
             qPrintable(ui::requests().first().text));
    QCOMPARE(w.edtNome->text(), QStringLiteral("Outro nome"));
}

void TestSmtpConfig::storedHotmailWithoutPassword()
{
    writeBytes(m_folder + QStringLiteral("/SMTPConfig.ini"),
               "[Geral]\r\nSMTPType=2\r\nemail=eu@casa.test\r\n[SMTP]\r\nHost=127.0.0.9\r\nUsername=eu@hotmail.test\r\n");
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    QCOMPARE(w.p_SMTPType(), QStringLiteral("Hotmail"));
    QCOMPARE(w.cxtxtdtHost->text(), QStringLiteral("127.0.0.9"));
    QCOMPARE(w.cxtxtdtporta->text(), QStringLiteral("587"));
    QCOMPARE(w.cxtxtdtsenha->text(), QString());
    QCOMPARE(w.edtEMail->text(), QStringLiteral("eu@casa.test"));
}

// Keys arrive one by one and each is accepted or refused alone. Of "70000" the field takes 7, 70,
// 700 and 7000, then refuses the last 0 because 70000 is above 65535.
void TestSmtpConfig::portField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("letter inside") << "58a7" << "587";
    QTest::newRow("above 65535") << "70000" << "7000";
    QTest::newRow("sign and blank") << "- 25" << "25";
    QTest::newRow("highest") << "65535" << "65535";
}

void TestSmtpConfig::portField()
{
    QFETCH(QString, typed);
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    w.show();
    // Unlocks the SMTP fields first; a disabled line edit ignores key events.
    w.lblSeiClick();
    // Without this the typed keys would be added to the port already filled in.
    w.cxtxtdtporta->clear();
    QTest::keyClicks(w.cxtxtdtporta, typed);
    QTEST(w.cxtxtdtporta->text(), "kept");
}

void TestSmtpConfig::portWithLetter()
{
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    w.btnAceitarClick();
    const QByteArray before = readBytes(w.iniFileName());
    // Makes the window differ from the file, so a save that slipped through would change the bytes
    // compared below.
    w.edtNome->setText(QStringLiteral("Outro"));
    // Set from code, past the field's validator: still nothing stored or sent.
    for (const QString &bad : {QStringLiteral("58a7"), QStringLiteral("0"), QString()}) {
        w.cxtxtdtporta->setText(bad);
        // Cleared in each round, so the message found is from this click and not left from the bad
        // value before.
        w.lblInfo->clear();
        w.btnAceitarClick();
        QCOMPARE(readBytes(w.iniFileName()), before);
        QCOMPARE(w.lblInfo->text(), QStringLiteral("Informe no campo \"Porta\" um número de 1 a 65535."));
        // The test button has to stop at the same check, before any mail is queued.
        w.cxbtnTestarClick();
        QVERIFY(!w.p_TestOK());
        QCOMPARE(w.pendingMails(), 0);
    }
}

// An unreadable port costs only that one value: the host still comes from the file. The port falls
// back to 587, although choosing Pop by hand fills in 26.
void TestSmtpConfig::storedBadPort()
{
    LogFileName = m_env.file(QStringLiteral("Log.log"));
    // Starts the log empty, so the lines found below were written while this window loaded.
    QFile::remove(LogFileName);
    writeBytes(m_folder + QStringLiteral("/SMTPConfig.ini"),
               "[Geral]\r\nSMTPType=1\r\n[SMTP]\r\nHost=127.0.0.9\r\nPorta=abc\r\n");
    ui::requests().clear();
    // Must be set before Inicializar(), because the warning comes up while the file is being read.
    ui::setResponder([](const ui::DialogRequest &) { return QString(); });
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    ui::setResponder(nullptr);
    QCOMPARE(w.cxtxtdtporta->text(), QStringLiteral("587"));
    QCOMPARE(w.serverSettings().port, 587);
    QCOMPARE(w.cxtxtdtHost->text(), QStringLiteral("127.0.0.9"));
    // The log gets the failure as the settings store logs its own.
    const QString log = readTextLines(LogFileName).join(u'\n');
    QVERIFY2(log.contains(QStringLiteral("-Exception=Ocorreu uma exceção")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("uSMTPConfig - IniRead - Leitura da porta : 'abc' is not a valid integer value")),
             qPrintable(log));
    // The user one sentence that names the field.
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Warning);
    QVERIFY2(ui::requests().first().text.startsWith(QStringLiteral("O campo \"Porta\" das configurações de e-mail")),
             qPrintable(ui::requests().first().text));
    QVERIFY(ui::requests().first().text.contains(QStringLiteral("\"abc\"")));
}

void TestSmtpConfig::lockedUntilSei()
{
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    w.show();
    QVERIFY(!w.cxgrpbxSMTP->isEnabled());
    // Checked besides the group box because a disabled parent disables its children; this shows
    // that the host field really lies inside it.
    QVERIFY(!w.cxtxtdtHost->isEnabled());
    QTest::mouseClick(w.lblSei, Qt::LeftButton);
    QVERIFY(w.cxgrpbxSMTP->isEnabled());
    QVERIFY(w.cxtxtdtHost->isEnabled());
    QCOMPARE(w.lblSei->text(), QStringLiteral("Sei o que estou fazendo. Vou alterar o SMTP Server"));
    w.cbbSMTPType->setCurrentIndex(4); // the conditions link changes its text
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&w);
    // Every field is named by its label.
    for (QLineEdit *e : w.findChildren<QLineEdit *>()) {
        bool named = false;
        // A label set as buddy gives its field a name for screen readers. The search covers the
        // whole window, so a line edit added later without such a label fails here under its
        // object name.
        for (QLabel *l : w.findChildren<QLabel *>())
            named = named || l->buddy() == e;
        QVERIFY2(named, qPrintable(e->objectName()));
    }
}

// Just the providers whose link is shown; for Pop and Hotmail the label is hidden, as
// providerStep_data() expects.
void TestSmtpConfig::conditionsLinks_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("page");
    QTest::newRow("Orvan") << 0 << "limitacaoorvan.html";
    QTest::newRow("GMail") << 3 << "condicoesGMail.html";
    QTest::newRow("Yahoo") << 4 << "condicoesYahoo.html";
}

void TestSmtpConfig::conditionsLinks()
{
    QFETCH(int, provider);
    QFETCH(QString, page);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    TfrmSMTPConfig w;
    w.Inicializar(m_folder);
    // For provider 0 this changes nothing, since it is already current; its link then comes from
    // Inicializar().
    w.cbbSMTPType->setCurrentIndex(provider);
    w.show();
    QTest::mouseClick(w.lblCondicoes, Qt::LeftButton);
    // Removed before the first check, which may return early. The catcher is local, and a handler
    // left behind would point to a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(ExeFolder + QStringLiteral("help/") + page));
    // The page ships with the program.
    QVERIFY(QFile::exists(QStringLiteral(QUILLET_HELP_DIR "/") + page));
}

// Creates the application object that widgets need and runs the class. As the class is declared in
// a .cpp file, its moc output is included right after.
QTEST_MAIN(TestSmtpConfig)
#include "tst_smtpconfig.moc"
