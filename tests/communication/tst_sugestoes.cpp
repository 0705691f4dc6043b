// The suggestions window: message files by kind, the history file, sending
// and resending through the mail settings window to an SMTP server on loopback.

#include "dialogs.h"
#include "globals.h"
#include "inimanager.h"
#include "smtpconfig.h"
#include "smtppeer.h"
#include "sqleditor.h"
#include "sugestoes.h"
#include "fulldisk.h"
#include "testenv.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDirIterator>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::test;

// Follows a suggestion from the typed part to the mail that reaches an SMTP server on loopback.
// addPart() fills the window and clicks; the window writes a ".Mess" file named by the title and
// lists the title in the history file, which the tests read back from disk. Sending goes through
// the settings window in m_smtp to the server in m_peer, and sendFinished tells when it is over.
// The server lives for the whole run, while the folder and the settings window are new for each
// test. The online flag, the dialog requests and the responder are global, so init() sets them and
// cleanup() takes back the flag and the responder.
class TestSugestoes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void partsByKind();
    void titleWithBlanks();
    void titlesThatAreNoFileName_data();
    void titlesThatAreNoFileName();
    void fullDiskKeepsTyping();
    void earlierTitleReused();
    void defaultAddressRefusedButResendSends();
    void failedSendLeavesMessageReady();
    void deleteSelected();

private:
    // Adds one part of a kind to the message with that title.
    void addPart(TfrmSugestoes &w, const QString &title, const QString &kind, const QString &text);
    QStringList history() const;
    // The count is a total over the life of the spy, so the wait for a second send asks for 2.
    bool waitSent(TfrmSugestoes &w, QSignalSpy &spy, int count);

    TestEnv m_env;
    // Its mails pile up over the tests, so each test that sends notes the number received
    // beforehand and looks from there.
    std::unique_ptr<SmtpPeer> m_peer;
    // The suggestion windows get this as a plain pointer. They are local to the tests and so are
    // destroyed before cleanup() resets it.
    std::unique_ptr<TfrmSMTPConfig> m_smtp;
    // history() reads from here, so a test that works in another folder must set this and not just
    // pass the other path to the window.
    QString m_folder;
    int m_case = 0;
};

void TestSugestoes::initTestCase()
{
    // Started before the settings are written, because the port it listens on goes into them.
    m_peer = std::make_unique<SmtpPeer>(QStringLiteral("plain"), m_env.path());
    const QString error = m_peer->start();
    // A failure here makes QtTest skip all the tests, which could not send without the server.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    useInstallSettings(m_env.path(), {QStringLiteral("[Mail]"), QStringLiteral("Relay=127.0.0.1"),
                                      QStringLiteral("Port=%1").arg(m_peer->port()),
                                      QStringLiteral("Account=relay@quillet.test"), QStringLiteral("Password=x"),
                                      QStringLiteral("ContactAddress=contato@quillet.test"),
                                      QStringLiteral("SuggestionAddress=sugestoes@quillet.test")});
    ExeFolder = m_env.path() + u'/'; // no logo there
    // A fixed value, which partsByKind() expects to find in the message file.
    AppVersion = QStringLiteral("0.1.0.1");
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
}

void TestSugestoes::init()
{
    m_folder = m_env.file(QStringLiteral("case%1").arg(++m_case));
    // The mail settings get the subfolder "app", so their file does not lie among the messages.
    QDir().mkpath(m_folder + QStringLiteral("/app"));
    m_smtp = std::make_unique<TfrmSMTPConfig>();
    m_smtp->Inicializar(m_folder + QStringLiteral("/app"));
    // The name, company and copies are set but the sender is not: it keeps the default contact
    // address, which defaultAddressRefusedButResendSends() depends on.
    m_smtp->edtNome->setText(QStringLiteral("João"));
    m_smtp->edtEmpresa->setText(QStringLiteral("Casa"));
    m_smtp->edtCC->setText(QStringLiteral("copia@casa.test"));
    m_smtp->edtCCO->setText(QStringLiteral("oculta@casa.test"));
    m_smtp->SMTPSetup();
    InternetOnline = true;
    // Emptied last, after the settings window is set up, so the tests can count dialogs from zero.
    ui::requests().clear();
    ui::setResponder([](const ui::DialogRequest &) { return QString(); });
}

// QtTest calls this after a failed test as well, so the tests need not take back the responder or
// the online flag themselves.
void TestSugestoes::cleanup()
{
    ui::setResponder(nullptr);
    m_smtp.reset();
    InternetOnline = false;
}

void TestSugestoes::addPart(TfrmSugestoes &w, const QString &title, const QString &kind, const QString &text)
{
    // The first part locks the title. Later calls then add to the open message whatever title they
    // pass, and the tests pass an empty one.
    if (w.cxtextedtMessTitle->isEnabled())
        w.cxtextedtMessTitle->setText(title);
    w.jvComboBoxOQ->setCurrentText(kind);
    w.cxmemoOQ->setPlainText(text);
    QTest::mouseClick(w.cxbtnAddToMess, Qt::LeftButton);
}

QStringList TestSugestoes::history() const
{
    // A new manager for each call, so the list comes from the stored file and not from what a
    // window remembers.
    TIniManager file(m_folder, QStringLiteral("MensagensEnviadas"), QStringLiteral(".ArqMess"));
    return file.ReadMult(QStringLiteral("Mensagens enviadas"), QStringLiteral("Arqs"), NoneName());
}

bool TestSugestoes::waitSent(TfrmSugestoes &, QSignalSpy &spy, int count)
{
    // Runs the event loop while waiting, so the signal can be delivered. It returns true at once
    // if enough sends have finished and false after 30 seconds.
    return QTest::qWaitFor([&] { return spy.size() >= count; }, 30000);
}

// Adds one "Sugestão" and two "Suporte" parts to one message, then checks the buttons, the stored
// file and the preview.
void TestSugestoes::partsByKind()
{
    TfrmSugestoesFB w(m_smtp.get());
    w.inicializar(m_folder);
    QCOMPARE(w.cxtextedtUsrNameReg->text(), QStringLiteral("João"));
    QCOMPARE(w.jvComboBoxOQ->currentText(), QStringLiteral("Pergunta"));
    QVERIFY(!w.cxbtnEnviar->isEnabled());
    addPart(w, QStringLiteral("Ideia"), QStringLiteral("Sugestão"), QStringLiteral("menus maiores"));
    // Has to be checked right after the click, because the label changes back by itself, as
    // awaited further down.
    QCOMPARE(w.lblAdded->text(), QStringLiteral("Adicionado"));
    addPart(w, QString(), QStringLiteral("Suporte"), QStringLiteral("não conecta"));
    addPart(w, QString(), QStringLiteral("Suporte"), QStringLiteral("linha 1\nlinha 2"));
    QVERIFY(w.cxbtnEnviar->isEnabled());
    // With the title locked, every further part goes into the file the first one created.
    QVERIFY(!w.cxtextedtMessTitle->isEnabled());
    QCOMPARE(w.cxtextedtTitulo->text(), QStringLiteral("Ideia"));
    QVERIFY(w.cxmemoOQ->toPlainText().isEmpty());

    TIniManager file(m_folder, QStringLiteral("Ideia"), QStringLiteral(".Mess"));
    const QString section = QStringLiteral("Mensagem");
    QCOMPARE(file.ReadMult(section, QStringLiteral("Sugestão"), QStringLiteral("Sugestões")),
             QStringList({QStringLiteral("Sugestão:"), QStringLiteral("menus maiores")}));
    // Parts of one kind are stored in a row, each under its own heading line: two headings, one
    // line of text and then two make five entries. "Suporte" is read with the plural "Sugestões",
    // the same as "Sugestão".
    QCOMPARE(file.ReadMult(section, QStringLiteral("Suporte"), QStringLiteral("Sugestões")),
             QStringList({QStringLiteral("Suporte:"), QStringLiteral("não conecta"), QStringLiteral("Suporte:"),
                          QStringLiteral("linha 1"), QStringLiteral("linha 2")}));
    QCOMPARE(file.ReadKey(section, QStringLiteral("Usuário"), NoneName(), QString(), ktString)->AsString(),
             QStringLiteral("João"));
    QCOMPARE(file.ReadKey(section, QStringLiteral("Versão"), NoneName(), QString(), ktString)->AsString(),
             QStringLiteral("0.1.0.1"));
    QCOMPARE(file.p_Desc(), QStringLiteral("Ideia"));

    const QStringList body = w.advMemoMessBody->textLines();
    QCOMPARE(body.first(), QStringLiteral("<pre>"));
    QCOMPARE(body.last(), QStringLiteral("</pre>"));
    QVERIFY(body.contains(QStringLiteral("linha 2")));
    // The text is in the preview but folded away, so textLines() finds it while isLineShown() says
    // no.
    QVERIFY(!w.advMemoMessBody->isLineShown(body.indexOf(QStringLiteral("linha 2")))); // folded
    // Polls for up to 5 seconds while events run, since the label goes back only some time after
    // the click.
    QTRY_COMPARE_WITH_TIMEOUT(w.lblAdded->text(), QStringLiteral("Ainda não inserido"), 5000);
    QCOMPARE(w.lblInfo->text(), QStringLiteral("Pressione para capturar informações\r\ndo formulário de SMTP Config"));
}

// The trimmed title names the file, the list entry and the history entry; the blanks as typed
// survive only inside the message file.
void TestSugestoes::titleWithBlanks()
{
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    addPart(w, QStringLiteral("  Minha ideia  "), QStringLiteral("Pergunta"), QStringLiteral("por quê?"));
    QVERIFY(QFile::exists(m_folder + QStringLiteral("/Minha ideia.Mess")));
    QCOMPARE(w.cxListBoxMessList->count(), 1);
    QCOMPARE(w.cxListBoxMessList->item(0)->text(), QStringLiteral("Minha ideia"));
    QCOMPARE(history(), QStringList{QStringLiteral("Minha ideia")});
    QVERIFY(readBytes(m_folder + QStringLiteral("/Minha ideia.Mess")).contains("  Minha ideia  "));
}

void TestSugestoes::titlesThatAreNoFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("up and out") << QStringLiteral("../../escaped");
    QTest::newRow("one up") << QStringLiteral("../x");
    QTest::newRow("a folder") << QStringLiteral("a/b");
    QTest::newRow("slash in words") << QStringLiteral("Erro / senha");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("dot") << QStringLiteral(".");
    // 252 characters would still fit the usual limit of 255 for a file name, but with the five of
    // ".Mess" they make 257. The check has to count the extension.
    QTest::newRow("too long with the extension") << QString(252, u'x');
}

void TestSugestoes::titlesThatAreNoFileName()
{
    QFETCH(QString, title);
    // init() has already raised m_case for this row, so each title gets an outer folder of its
    // own.
    const QString outer = m_env.file(QStringLiteral("outer%1").arg(m_case));
    // Deep enough to catch an escape: "../../escaped" would end in outer/a and "../x" in
    // outer/a/b, both still inside the folder searched below.
    m_folder = outer + QStringLiteral("/a/b/sugestoes");
    QDir().mkpath(m_folder);
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    addPart(w, title, QStringLiteral("Pergunta"), QStringLiteral("texto digitado"));
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Warning);
    QVERIFY(ui::requests().first().text.startsWith(QStringLiteral("Título de mensagem inválido.")));
    QVERIFY(w.lblAdded->text() != QStringLiteral("Adicionado"));
    // A refused title must not cost the user the text: it stays in the memo and the title can
    // still be edited.
    QCOMPARE(w.cxmemoOQ->toPlainText(), QStringLiteral("texto digitado"));
    QVERIFY(w.cxtextedtMessTitle->isEnabled());
    QCOMPARE(w.cxListBoxMessList->count(), 0);
    QVERIFY(!w.cxbtnEnviar->isEnabled());
    // Nothing anywhere under the outer folder but the empty folders.
    QDirIterator it(outer, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Hidden files are searched for too, as the title "." would give "..Mess", which a plain
    // listing leaves out.
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

void TestSugestoes::fullDiskKeepsTyping()
{
    FullDisk disk(m_env.path(), 256 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    // Set to the small disk so that history() reads where the window writes.
    m_folder = disk.path();
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    addPart(w, QStringLiteral("Ideia"), QStringLiteral("Pergunta"), QStringLiteral("primeira"));
    QCOMPARE(w.lblAdded->text(), QStringLiteral("Adicionado"));
    const QByteArray message = readBytes(disk.file(QStringLiteral("Ideia.Mess")));
    // Only now, with one part stored, so that there is an intact file a failed write could damage.
    QVERIFY(disk.fill());
    ui::requests().clear();

    addPart(w, QString(), QStringLiteral("Pergunta"), QStringLiteral("segunda"));
    QCOMPARE(ui::requests().size(), 1);
    // A failed write is reported as an error, while a title that cannot be used is just a warning.
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Error);
    QVERIFY2(ui::requests().first().text.contains(QStringLiteral("No space left on device")),
             qPrintable(ui::requests().first().text));
    QCOMPARE(w.cxmemoOQ->toPlainText(), QStringLiteral("segunda"));
    // The same bytes as before: a failed save may neither cut the file short nor add half a part.
    QCOMPARE(readBytes(disk.file(QStringLiteral("Ideia.Mess"))), message);

    // A new message is neither written nor listed.
    TfrmSugestoes other(m_smtp.get());
    other.inicializar(m_folder);
    addPart(other, QStringLiteral("Outra"), QStringLiteral("Pergunta"), QStringLiteral("terceira"));
    // The list was not emptied since the first failure, so this is one new dialog. The single list
    // entry below is "Ideia", read from the history at start.
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(other.cxListBoxMessList->count(), 1);
    QVERIFY(!QFile::exists(disk.file(QStringLiteral("Outra.Mess"))));
    QCOMPARE(history(), QStringList{QStringLiteral("Ideia")});

    // With room again the same click adds the part once.
    disk.release();
    // The memo still holds "segunda", so the click alone repeats the save. If the failed try had
    // left its part in memory, the text would now be stored twice.
    QTest::mouseClick(w.cxbtnAddToMess, Qt::LeftButton);
    TIniManager file(m_folder, QStringLiteral("Ideia"), QStringLiteral(".Mess"));
    QCOMPARE(file.ReadMult(QStringLiteral("Mensagem"), QStringLiteral("Pergunta"), QStringLiteral("Perguntas")),
             QStringList({QStringLiteral("Pergunta:"), QStringLiteral("primeira"), QStringLiteral("Pergunta:"),
                          QStringLiteral("segunda")}));
}

void TestSugestoes::earlierTitleReused()
{
    {
        TfrmSugestoes first(m_smtp.get());
        first.inicializar(m_folder);
        addPart(first, QStringLiteral("Ideia"), QStringLiteral("Crítica"), QStringLiteral("lento"));
    }
    // A new window knows the earlier message only through the history file.
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    QCOMPARE(w.cxListBoxMessList->count(), 1);
    addPart(w, QStringLiteral("Ideia"), QStringLiteral("Crítica"), QStringLiteral("ainda lento"));
    TIniManager file(m_folder, QStringLiteral("Ideia"), QStringLiteral(".Mess"));
    // The kind is shown as "Crítica" but stored without the accent, in the key and in the heading
    // lines. The new part goes after the old one, so nothing written earlier is lost.
    QCOMPARE(file.ReadMult(QStringLiteral("Mensagem"), QStringLiteral("Critica"), QStringLiteral("Críticas")),
             QStringList({QStringLiteral("Critica:"), QStringLiteral("lento"), QStringLiteral("Critica:"),
                          QStringLiteral("ainda lento")}));
    // Using a title again must not list it twice.
    QCOMPARE(history(), QStringList{QStringLiteral("Ideia")});
}

void TestSugestoes::defaultAddressRefusedButResendSends()
{
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    QSignalSpy sent(&w, &TfrmSugestoes::sendFinished);
    const int before = m_peer->received().size();
    // The sender is still the default contact address, and that is what makes "Enviar" refuse.
    QCOMPARE(m_smtp->edtEMail->text(), QStringLiteral("contato@quillet.test"));
    addPart(w, QStringLiteral("Pedido"), QStringLiteral("Sugestão"), QStringLiteral("exportar CSV"));
    QTest::mouseClick(w.cxbtnEnviar, Qt::LeftButton);
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().text,
             QStringLiteral("Por favor! Configure o feedback na página SMTPConfig. Mensagem não enviada."));
    QCOMPARE(m_smtp->pendingMails(), 0);

    // "Reenviar selecionado" makes no such check.
    w.cxListBoxMessList->item(0)->setSelected(true);
    // Selecting the entry loads its message into the history view, and the resend action works on
    // what is shown there.
    QVERIFY(w.shownHistory());
    QVERIFY(w.advMemoMessHistory->textLines().contains(QStringLiteral("exportar CSV")));
    // Found by object name; if the action is renamed, findChild() returns null and the test
    // crashes here.
    w.findChild<QAction *>(QStringLiteral("actReenviar"))->trigger();
    QVERIFY(waitSent(w, sent, 1));
    QVERIFY(sent.first().first().toBool());
    // The signal tells that the window is done; the server's own list is awaited separately before
    // it is read.
    QVERIFY(m_peer->waitForMails(before + 1));
    // With "before" mails already there, the next one has exactly that index.
    const ReceivedMail resent = m_peer->received().at(before);
    // Made of the title "Pedido", the fixed text "Feed From: " and the company "Casa" that init()
    // filled in.
    QCOMPARE(resent.decodedHeader("Subject"), QStringLiteral("PedidoFeed From: Casa"));
    QCOMPARE(resent.envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("contato@quillet.test"));
    // Latin-1 turns every byte into one character, and the texts looked for are plain ASCII, so
    // this is enough to find them.
    const QString text = QString::fromLatin1(resent.parts().first().body);
    QVERIFY(text.startsWith(QStringLiteral("<pre>\r\n")));
    QVERIFY(text.contains(QStringLiteral("exportar CSV")));

    // Configured: "Enviar" sends with the copies read at start.
    m_smtp->edtEMail->setText(QStringLiteral("joao@casa.test"));
    // Neither the refusal nor the resend closed the message, so it can be sent without adding its
    // part again.
    QTest::mouseClick(w.cxbtnEnviar, Qt::LeftButton);
    QVERIFY(waitSent(w, sent, 2));
    QVERIFY(sent.last().first().toBool());
    QCOMPARE(ui::requests().last().text, QStringLiteral("Email enviado"));
    QVERIFY(m_peer->waitForMails(before + 2));
    const ReceivedMail mail = m_peer->received().at(before + 1);
    QCOMPARE(mail.envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("joao@casa.test"));
    // The order is the suggestion address, the copy, then the blind copy. The envelope is checked
    // because SMTP delivers by it, whatever the headers name.
    QCOMPARE(mail.envelope.value(QStringLiteral("rcpt_tos")).toVariant().toStringList(),
             QStringList({QStringLiteral("sugestoes@quillet.test"), QStringLiteral("copia@casa.test"),
                          QStringLiteral("oculta@casa.test")}));
    QCOMPARE(mail.decodedHeader("Subject"), QStringLiteral("PedidoFeed From: Casa"));
    QCOMPARE(mail.header("Disposition-Notification-To"), QByteArray("joao@casa.test"));
    // After a successful send the window is ready for a new message: titles empty and editable,
    // sending off, no message open. The file stays on disk for the history.
    QVERIFY(w.cxtextedtMessTitle->isEnabled() && w.cxtextedtMessTitle->text().isEmpty());
    QVERIFY(w.cxtextedtTitulo->isEnabled() && w.cxtextedtTitulo->text().isEmpty());
    QVERIFY(!w.cxbtnEnviar->isEnabled());
    QVERIFY(!w.message());
    QVERIFY(QFile::exists(m_folder + QStringLiteral("/Pedido.Mess")));
}

void TestSugestoes::failedSendLeavesMessageReady()
{
    // Any address but the default, so that the send gets past the refusal and fails only for being
    // offline.
    m_smtp->edtEMail->setText(QStringLiteral("joao@casa.test"));
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    QSignalSpy sent(&w, &TfrmSugestoes::sendFinished);
    addPart(w, QStringLiteral("Falha"), QStringLiteral("Reclamação"), QStringLiteral("caiu"));
    InternetOnline = false;
    QTest::mouseClick(w.cxbtnEnviar, Qt::LeftButton);
    // A failed send also emits sendFinished, so the spy holds one entry here and the second try
    // waits for two.
    QVERIFY(waitSent(w, sent, 1));
    QCOMPARE(ui::requests().last().text, QStringLiteral("Erro ao enviar email."));
    // The message stays open under its locked title, so a second click can send it without typing
    // anything again.
    QVERIFY(w.cxbtnEnviar->isEnabled());
    QVERIFY(!w.cxtextedtMessTitle->isEnabled());
    QCOMPARE(w.cxtextedtMessTitle->text(), QStringLiteral("Falha"));
    QVERIFY(w.message());

    // Counted after the failure, so the mail read at this index can only come from the second try.
    const int before = m_peer->received().size();
    InternetOnline = true;
    QTest::mouseClick(w.cxbtnEnviar, Qt::LeftButton);
    QVERIFY(waitSent(w, sent, 2));
    QCOMPARE(ui::requests().last().text, QStringLiteral("Email enviado"));
    QVERIFY(m_peer->waitForMails(before + 1));
    QVERIFY(QString::fromLatin1(m_peer->received().at(before).parts().first().body).contains(QStringLiteral("caiu")));
}

void TestSugestoes::deleteSelected()
{
    TfrmSugestoes w(m_smtp.get());
    w.inicializar(m_folder);
    addPart(w, QStringLiteral("Primeira"), QStringLiteral("Pergunta"), QStringLiteral("a"));
    // Creates the message directly, because the title field is locked once the first part has been
    // added.
    w.CriarMess(QStringLiteral("Segunda"));
    QCOMPARE(history(), QStringList({QStringLiteral("Primeira"), QStringLiteral("Segunda")}));
    // With no message shown the action has nothing to act on and must leave both entries alone.
    w.findChild<QAction *>(QStringLiteral("actExcluir"))->trigger(); // nothing shown yet
    QCOMPARE(w.cxListBoxMessList->count(), 2);

    w.cxListBoxMessList->item(0)->setSelected(true);
    // Taken before the deletion, to compare with the view afterwards.
    const QStringList shown = w.advMemoMessHistory->textLines();
    w.findChild<QAction *>(QStringLiteral("actExcluir"))->trigger();
    QVERIFY(!QFile::exists(m_folder + QStringLiteral("/Primeira.Mess")));
    QCOMPARE(w.cxListBoxMessList->count(), 1);
    QCOMPARE(history(), QStringList{QStringLiteral("Segunda")});
    // Deleting removes the file, the list entry and the history entry, but the view keeps the text
    // of the deleted message.
    QCOMPARE(w.advMemoMessHistory->textLines(), shown);
}

// Supplies main() with the application object the widgets need; the moc output has to be included
// because the class is declared in this .cpp file.
QTEST_MAIN(TestSugestoes)
#include "tst_sugestoes.moc"
