// SendMail and "Testar envio" against an SMTP server on loopback: plain,
// STARTTLS and implicit TLS with a self-signed certificate the test trusts
// through the installation setting, a login refused, a server that closes.

#include "dialogs.h"
#include "globals.h"
#include "smtpconfig.h"
#include "smtppeer.h"
#include "testenv.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace quillet;
using namespace quillet::test;

namespace {
// Sends mails from the SMTP configuration window to server processes on loopback and checks both
// ends: what the callback and the information box report, and what the server recorded as
// envelope, headers, parts and login attempts. initTestCase() makes the certificate, starts five
// servers and only then writes the installation settings, which need the port of the plain one.
// The servers are shared, so a test that looks for its mail notes the count before sending and
// reads the mail at that index. window() prepares a window for a provider and port, and send()
// waits for the asynchronous result. init() and cleanup() set and reset the global online flag and
// the dialog responder around each test.
const QString kUser = QStringLiteral("eu@provedor.test");
// Servers started with a user compare logins with this password; loginRefused() types a different
// one.
const QString kPassword = QStringLiteral("senha-certa");
} // namespace

class TestSendMail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plainRelayEnvelopeHeadersAndLogo();
    void utf8WhenLatin1CannotHold();
    void noHeaderInjection();
    void overTls_data();
    void overTls();
    void loginRefused();
    void noLoginWithoutTls();
    void certificateVerified();
    void serverCloses();
    void refusedWhileOffline();
    void testarEnvio();
    void unreachableServerSaysSo();

private:
    // done is kept apart from ok so that a transfer that never reported can be told from one that
    // reported a failure.
    struct Result {
        bool done = false, ok = false;
        QString error;
    };
    // A window set to a provider of the list, talking to 127.0.0.1:port.
    std::unique_ptr<TfrmSMTPConfig> window(int provider, int port, const QString &user = kUser,
                                           const QString &password = kPassword);
    Result send(TfrmSMTPConfig &w, const QString &subject, const QStringList &lines, const QString &to,
                QStringList *attachments = nullptr, int priority = 1);
    void installSettings(bool trustCertificate);

    // Members are destroyed in reverse order, so the servers declared below end before the
    // environment that holds their folders.
    TestEnv m_env;
    // Raised by window(), so each window gets a folder of its own and does not find settings saved
    // by another.
    int m_case = 0;
    QString m_exeWithLogo, m_exeWithout;
    std::unique_ptr<SmtpPeer> m_plain, m_plainAuth, m_starttls, m_smtps, m_close;
};

// Rewrites the settings file as a whole, so it can be called again to switch the certificate on or
// off. It reads the port of m_plain, which must be running by then.
void TestSendMail::installSettings(bool trustCertificate)
{
    QStringList lines = {QStringLiteral("[Mail]"), QStringLiteral("Relay=127.0.0.1"), QStringLiteral("Port=%1").arg(m_plain->port()),
                         QStringLiteral("Account=relay@quillet.test"), QStringLiteral("Password=relay"),
                         QStringLiteral("ContactAddress=contato@quillet.test"), QStringLiteral("HotmailHost=127.0.0.1"),
                         QStringLiteral("GMailHost=127.0.0.1"), QStringLiteral("YahooHost=127.0.0.1")};
    // This line alone makes the self-signed certificate acceptable; certificateVerified() leaves
    // it out and expects the connection to be refused.
    if (trustCertificate)
        lines << QStringLiteral("CAFile=") + m_env.file(QStringLiteral("cert.pem"));
    useInstallSettings(m_env.path(), lines);
}

void TestSendMail::initTestCase()
{
    // Made before the servers start, because the STARTTLS and implicit TLS servers are given the
    // same folder, where cert.pem and key.pem lie.
    const QString cert = SmtpPeer::makeCertificate(m_env.path());
    QVERIFY2(cert.isEmpty(), qPrintable(cert));
    m_plain = std::make_unique<SmtpPeer>(QStringLiteral("plain"), m_env.path());
    // Has a folder of its own, which keeps its records apart from those of the servers that share
    // the main one.
    m_plainAuth = std::make_unique<SmtpPeer>(QStringLiteral("plain"), m_env.file(QStringLiteral("auth")), kUser, kPassword);
    m_starttls = std::make_unique<SmtpPeer>(QStringLiteral("starttls"), m_env.path(), kUser, kPassword);
    m_smtps = std::make_unique<SmtpPeer>(QStringLiteral("smtps"), m_env.path(), kUser, kPassword);
    m_close = std::make_unique<SmtpPeer>(QStringLiteral("close"), m_env.path());
    // The constructor above only took the path; the folder itself has to exist before start() is
    // called in the loop.
    QDir().mkpath(m_env.file(QStringLiteral("auth")));
    for (SmtpPeer *peer : {m_plain.get(), m_plainAuth.get(), m_starttls.get(), m_smtps.get(), m_close.get()}) {
        const QString error = peer->start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Must follow the loop, since the port written to the settings is known only after m_plain has
    // started.
    installSettings(true);
    m_exeWithLogo = m_env.file(QStringLiteral("exe")) + u'/';
    m_exeWithout = m_env.file(QStringLiteral("exe-sem-logo")) + u'/';
    QDir().mkpath(m_exeWithLogo);
    QDir().mkpath(m_exeWithout);
    // The logo goes into one of the two program folders only, so a test chooses between a mail
    // with it and one without by setting ExeFolder.
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_LOGO), m_exeWithLogo + QStringLiteral("Orvan Logo Bilboard.jpg")));
}

void TestSendMail::init()
{
    // SendMail refuses to start while this flag is false, as refusedWhileOffline() shows.
    InternetOnline = true;
    // No logo by default, so a mail without attachments of its own has a single part.
    // plainRelayEnvelopeHeadersAndLogo() switches to the other folder.
    ExeFolder = m_exeWithout;
    ui::requests().clear();
    // Answers dialogs with an empty string, so the messages of "Testar envio" are recorded without
    // anyone having to close them.
    ui::setResponder([](const ui::DialogRequest &) { return QString(); });
}

// Qt Test calls this after a failed test as well, so the responder and the flag do not leak into
// the next one.
void TestSendMail::cleanup()
{
    ui::setResponder(nullptr);
    InternetOnline = false;
}

std::unique_ptr<TfrmSMTPConfig> TestSendMail::window(int provider, int port, const QString &user,
                                                     const QString &password)
{
    const QString folder = m_env.file(QStringLiteral("user%1").arg(++m_case));
    QDir().mkpath(folder);
    auto w = std::make_unique<TfrmSMTPConfig>();
    w->Inicializar(folder);
    w->lblSeiClick();
    // The provider is chosen before the fields are typed, so whatever that choice puts into them,
    // the values set below are the ones that stand.
    w->cbbSMTPType->setCurrentIndex(provider);
    w->cxtxtdtHost->setText(QStringLiteral("127.0.0.1"));
    w->cxtxtdtporta->setText(QString::number(port));
    w->cxtxtdtusername->setText(user);
    w->cxtxtdtsenha->setText(password);
    // This name comes back at the end of the subjects, as in "Feed From: Casa".
    w->edtEmpresa->setText(QStringLiteral("Casa"));
    // Comes last, once the provider and all the fields have their values.
    w->SMTPSetup();
    return w;
}

// Fills in what these tests do not vary: a fixed sender, no Cc or Bcc and no request for a reading
// receipt.
TestSendMail::Result TestSendMail::send(TfrmSMTPConfig &w, const QString &subject, const QStringList &lines,
                                        const QString &to, QStringList *attachments, int priority)
{
    // Shared with the callback, so a report that comes after the 30 s wait still writes to a live
    // object although this function has returned.
    auto result = std::make_shared<Result>();
    w.SendMail(subject, lines, QStringLiteral("joao@casa.test"), to, QString(), QString(), priority, false,
               attachments, [result](bool ok, const QString &error) {
                   result->done = true;
                   result->ok = ok;
                   result->error = error;
               });
    // A send that never reports comes back as not done, and the caller fails.
    if (!QTest::qWaitFor([result] { return result->done; }, 30000))
        QTest::qFail("SendMail did not report within 30 s", __FILE__, __LINE__);
    return *result;
}

void TestSendMail::plainRelayEnvelopeHeadersAndLogo()
{
    // Must be set before SendMail is called for the logo to be found and attached.
    ExeFolder = m_exeWithLogo;
    auto w = window(0, m_plain->port(), QStringLiteral("relay@quillet.test"), QStringLiteral("relay"));
    const QString userFile = m_env.file(QStringLiteral("anexo.txt"));
    writeBytes(userFile, "conteúdo do anexo\n");
    QStringList attachments{userFile};
    // Other tests use this server too, so the new mail is the one at this index, not simply the
    // first.
    const int before = m_plain->received().size();
    auto result = std::make_shared<Result>();
    const bool started = w->SendMail(
        QStringLiteral("Assunto "), {QStringLiteral("Olá, ação"), QStringLiteral("linha 2")},
        QStringLiteral("joao@casa.test"), QStringLiteral("sugestoes@quillet.test"),
        QStringLiteral("cc1@casa.test, cc2@casa.test"), QStringLiteral("oculto@casa.test"), 0, true, &attachments,
        [result](bool ok, const QString &error) {
            result->done = true;
            result->ok = ok;
            result->error = error;
        });
    // True says only that the transfer was started; whether it worked comes later through the
    // callback.
    QVERIFY(started);
    QVERIFY(!result->done); // the transfer runs on its own thread
    QTRY_VERIFY_WITH_TIMEOUT(result->done, 30000);
    QVERIFY2(result->ok, qPrintable(result->error));
    // The caller's list grows by the logo.
    QCOMPARE(attachments, QStringList({userFile, m_exeWithLogo + QStringLiteral("Orvan Logo Bilboard.jpg")}));

    // The sender's success and the server's record come from different processes, so the record is
    // waited for as well.
    QVERIFY(m_plain->waitForMails(before + 1));
    const ReceivedMail mail = m_plain->received().at(before);
    QCOMPARE(mail.envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("joao@casa.test"));
    // The envelope lists To, then Cc, then Bcc: 1 + 2 + 1 = 4 recipients, with the comma-separated
    // Cc text split into two.
    QCOMPARE(mail.envelope.value(QStringLiteral("rcpt_tos")).toVariant().toStringList(),
             QStringList({QStringLiteral("sugestoes@quillet.test"), QStringLiteral("cc1@casa.test"),
                          QStringLiteral("cc2@casa.test"), QStringLiteral("oculto@casa.test")}));
    QVERIFY(!mail.envelope.value(QStringLiteral("tls")).toBool());
    // This server was started without a user and so offers no login; the account typed in the
    // window must not make the mail fail.
    QVERIFY(mail.envelope.value(QStringLiteral("login")).isNull());
    // The suffix is added without a space of its own: "Assunto " ends in one, and so the words
    // stay apart.
    QCOMPARE(mail.decodedHeader("Subject"), QStringLiteral("Assunto Feed From: Casa"));
    QCOMPARE(mail.header("From"), QByteArray("joao@casa.test"));
    QCOMPARE(mail.header("To"), QByteArray("sugestoes@quillet.test"));
    QCOMPARE(mail.header("Cc"), QByteArray("cc1@casa.test, cc2@casa.test"));
    // The hidden recipient is reached through the envelope alone and must not show up in the
    // headers the others can read.
    QCOMPARE(mail.headerCount("Bcc"), 0);
    // Priority 0 in the call becomes a header value starting with 1, the highest;
    // utf8WhenLatin1CannotHold() passes 2 and expects 5.
    QVERIFY(mail.header("X-Priority").startsWith("1"));
    // The header is there because the call passed true after the priority, and it names the sender
    // as the address for the receipt.
    QCOMPARE(mail.header("Disposition-Notification-To"), QByteArray("joao@casa.test"));

    const QList<ReceivedMail::Part> parts = mail.parts();
    // The text, the caller's file and the logo, in that order.
    QCOMPARE(parts.size(), 3);
    // Every character of this text exists in Latin-1, so that charset is kept.
    QVERIFY2(parts[0].header("Content-Type").contains("charset=ISO-8859-1"), parts[0].header("Content-Type"));
    // Text lines are joined with CR LF and nothing follows the last one.
    QCOMPARE(QString::fromLatin1(parts[0].body), QStringLiteral("Olá, ação\r\nlinha 2"));
    // The attachment keeps its own UTF-8 bytes and its bare line feed, although the text part is
    // Latin-1 with CR LF.
    QCOMPARE(parts[1].body, QByteArray("conteúdo do anexo\n"));
    QVERIFY(parts[2].header("Content-Disposition").contains("Orvan Logo Bilboard.jpg"));
    QVERIFY(parts[2].header("Content-Type").startsWith("image/jpeg"));
    QCOMPARE(parts[2].body, readBytes(QStringLiteral(QUILLET_LOGO)));
}

void TestSendMail::utf8WhenLatin1CannotHold()
{
    auto w = window(1, m_plain->port());
    const int before = m_plain->received().size();
    // Greek, Chinese and an emoji have no place in Latin-1, which forces the whole text part to
    // UTF-8.
    const QString body = QStringLiteral("Ελληνικά, 中文 e 🙂");
    const Result r = send(*w, QStringLiteral("Ideia 🙂 "), {body}, QStringLiteral("sugestoes@quillet.test"), nullptr, 2);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(m_plain->waitForMails(before + 1));
    const ReceivedMail mail = m_plain->received().at(before);
    QCOMPARE(mail.decodedHeader("Subject"), QStringLiteral("Ideia 🙂 Feed From: Casa"));
    // Priority 2 gives 5, the lowest value of this header.
    QVERIFY(mail.header("X-Priority").startsWith("5"));
    QCOMPARE(mail.headerCount("Disposition-Notification-To"), 0);
    const QList<ReceivedMail::Part> parts = mail.parts();
    QCOMPARE(parts.size(), 1); // no logo beside the program: no attachment
    QVERIFY(parts[0].header("Content-Type").contains("charset=UTF-8"));
    QCOMPARE(QString::fromUtf8(parts[0].body), body);
}

// A subject with line breaks is defused and sent, whereas an address with one stops the mail.
void TestSendMail::noHeaderInjection()
{
    auto w = window(1, m_plain->port());
    const int before = m_plain->received().size();
    Result r = send(*w, QStringLiteral("Oi\r\nBcc: intruso@fora.test\r\n"), {QStringLiteral("x")},
                    QStringLiteral("sugestoes@quillet.test"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(m_plain->waitForMails(before + 1));
    const ReceivedMail mail = m_plain->received().at(before);
    QCOMPARE(mail.headerCount("Bcc"), 0);
    // CR and LF each become a space, hence the two spaces after "Oi"; the rest stays as harmless
    // subject text.
    QVERIFY(mail.decodedHeader("Subject").startsWith(QStringLiteral("Oi  Bcc: intruso@fora.test")));
    // The text after the line break must not have added a recipient either.
    QCOMPARE(mail.envelope.value(QStringLiteral("rcpt_tos")).toArray().size(), 1);

    // An address with a line break could add SMTP commands: it is refused.
    r = send(*w, QStringLiteral("Oi"), {QStringLiteral("x")},
             QStringLiteral("sugestoes@quillet.test\r\nRCPT TO:<intruso@fora.test>"));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("inválido")));
    QVERIFY(w->mmoInfo->toPlainText().contains(r.error));
    // Only the first mail of this test was recorded; the refused one left no trace on the server.
    QCOMPARE(m_plain->received().size(), before + 1);
}

// Providers 2 and 4 start in plain text and switch to TLS, while provider 3 speaks TLS from the
// first byte, so each needs the matching server.
void TestSendMail::overTls_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("mode");
    QTest::newRow("Hotmail, STARTTLS") << 2 << "starttls";
    QTest::newRow("Yahoo, STARTTLS") << 4 << "starttls";
    QTest::newRow("GMail, implicit TLS") << 3 << "smtps";
}

void TestSendMail::overTls()
{
    QFETCH(int, provider);
    QFETCH(QString, mode);
    SmtpPeer *peer = mode == QLatin1String("smtps") ? m_smtps.get() : m_starttls.get();
    auto w = window(provider, peer->port());
    const int before = peer->received().size();
    const Result r = send(*w, QStringLiteral("TLS "), {QStringLiteral("cifrado")}, QStringLiteral("sugestoes@quillet.test"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(peer->waitForMails(before + 1));
    const ReceivedMail mail = peer->received().at(before);
    // Checked on the server's side, so it is the connection the mail really came over that counts,
    // not the window's settings.
    QVERIFY(mail.envelope.value(QStringLiteral("tls")).toBool());
    QCOMPARE(mail.envelope.value(QStringLiteral("login")).toString(), kUser);
    // The last line of the log belongs to this login. It records that the login was accepted and
    // that TLS was already on at that moment.
    QVERIFY(peer->authLog().last().endsWith(QLatin1String("ok tls=True")));
}

void TestSendMail::loginRefused()
{
    auto w = window(3, m_smtps->port(), kUser, QStringLiteral("senha-errada"));
    const int before = m_smtps->received().size();
    const Result r = send(*w, QStringLiteral("x"), {QStringLiteral("x")}, QStringLiteral("sugestoes@quillet.test"));
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // An exact comparison apart from outer white space: the box holds this error once and nothing
    // else.
    QCOMPARE(w->mmoInfo->toPlainText().trimmed(), r.error);
    // The refusal must come from the server's check of the password, not from a connection that
    // failed earlier.
    QVERIFY(m_smtps->authLog().last().contains(QLatin1String("refused")));
    QCOMPARE(m_smtps->received().size(), before);
}

void TestSendMail::noLoginWithoutTls()
{
    // The server offers AUTH but no STARTTLS: a provider meant to use TLS
    // must not send its login in plain text.
    auto w = window(2, m_plainAuth->port());
    const Result r = send(*w, QStringLiteral("x"), {QStringLiteral("x")}, QStringLiteral("sugestoes@quillet.test"));
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // An empty log means that no login was even attempted. This server is used by this test alone,
    // so absolute zeros can be compared without a count taken before.
    QVERIFY(m_plainAuth->authLog().isEmpty());
    QCOMPARE(m_plainAuth->received().size(), 0);
}

void TestSendMail::certificateVerified()
{
    // Without the test's certificate among the trusted ones the server is refused.
    installSettings(false);
    auto w = window(3, m_smtps->port());
    const int before = m_smtps->received().size();
    // Earlier tests may have logged in on this server, so the number of attempts is compared with
    // its value before the send.
    const int logins = m_smtps->authLog().size();
    const Result r = send(*w, QStringLiteral("x"), {QStringLiteral("x")}, QStringLiteral("sugestoes@quillet.test"));
    // Put back before the checks, because a failing QVERIFY returns at once and would leave the
    // later tests without the certificate.
    installSettings(true);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(m_smtps->received().size(), before);
    // No new attempt: the password must not be sent to a server whose certificate was not
    // accepted.
    QCOMPARE(m_smtps->authLog().size(), logins);
}

void TestSendMail::serverCloses()
{
    auto w = window(1, m_close->port());
    const Result r = send(*w, QStringLiteral("x"), {QStringLiteral("x")}, QStringLiteral("sugestoes@quillet.test"));
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(w->mmoInfo->toPlainText().contains(r.error));
}

void TestSendMail::refusedWhileOffline()
{
    auto w = window(1, m_plain->port());
    // Set after window() and before SendMail, to override the value init() gave.
    InternetOnline = false;
    const int before = m_plain->received().size();
    // ok starts as true, so finding it false proves that the callback delivered that value.
    bool called = false, ok = true;
    // The refusal is reported twice: by the return value and by the callback, which runs before
    // the call returns. That is why the locals can be captured by reference here.
    const bool started = w->SendMail(QStringLiteral("x"), {QStringLiteral("x")}, QStringLiteral("joao@casa.test"),
                                     QStringLiteral("sugestoes@quillet.test"), QString(), QString(), 0, false,
                                     nullptr, [&](bool result, const QString &) {
                                         called = true;
                                         ok = result;
                                     });
    QVERIFY(!started);
    QVERIFY(called);
    QVERIFY(!ok);
    QCOMPARE(w->pendingMails(), 0);
    // Unlike a failed transfer, which adds its error to the information box, this refusal writes
    // nothing there.
    QVERIFY(w->mmoInfo->toPlainText().isEmpty());
    // Gives a mail that was sent after all 200 ms to reach the server before the count is
    // compared.
    QTest::qWait(200);
    QCOMPARE(m_plain->received().size(), before);
}

void TestSendMail::testarEnvio()
{
    auto w = window(0, m_plain->port(), QStringLiteral("relay@quillet.test"), QStringLiteral("relay"));
    w->edtEMail->setText(QStringLiteral("eu@casa.test"));
    const int before = m_plain->received().size();
    w->cxbtnTestarClick();
    // The button is disabled for as long as the test mail is under way, so its coming back serves
    // below as the sign that the result is in.
    QVERIFY(!w->cxbtnTestar->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w->cxbtnTestar->isEnabled(), 30000);
    QVERIFY(w->p_TestOK());
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().last().text, QStringLiteral("Uma mensagem foi enviada para: eu@casa.test"));
    QVERIFY(m_plain->waitForMails(before + 1));
    const ReceivedMail mail = m_plain->received().at(before);
    // This subject has no space at its end, so the suffix follows directly: "Orvan" and "Feed
    // From: Casa" become "OrvanFeed From: Casa".
    QCOMPARE(mail.decodedHeader("Subject"), QStringLiteral("Teste de envio SMTP Config OrvanFeed From: Casa"));
    // The sender is the account typed as user name; the address in edtEMail is the recipient named
    // in the message.
    QCOMPARE(mail.envelope.value(QStringLiteral("mail_from")).toString(), QStringLiteral("relay@quillet.test"));
    QCOMPARE(mail.header("Disposition-Notification-To"), QByteArray("relay@quillet.test"));
    QVERIFY(QString::fromLatin1(mail.parts().first().body).startsWith(QStringLiteral("Teste de envio com configurações do usuário.")));

    // A failure shows "Erro! " and the error added to the information box.
    w->cxtxtdtporta->setText(QString::number(m_close->port()));
    w->cxbtnTestarClick();
    QTRY_VERIFY_WITH_TIMEOUT(w->cxbtnTestar->isEnabled(), 30000);
    QVERIFY(!w->p_TestOK());
    // Counted from the clear in init(), so the success message is the first and this error the
    // second.
    QCOMPARE(ui::requests().size(), 2);
    // The box holds just this error, so the successful send before it left no text there.
    QCOMPARE(ui::requests().last().text, QStringLiteral("Erro! ") + w->mmoInfo->toPlainText().trimmed());
    // "Erro! " has 6 characters; anything longer means that an error text really follows.
    QVERIFY(ui::requests().last().text.size() > 6);

    // An empty server field stops before sending, without a message.
    w->cxtxtdtsenha->clear();
    // The password cleared above counts as a server field. The click must end with nothing pending
    // and without a third dialog.
    w->cxbtnTestarClick();
    QVERIFY(!w->p_TestOK());
    QCOMPARE(w->pendingMails(), 0);
    QCOMPARE(ui::requests().size(), 2);
}

void TestSendMail::unreachableServerSaysSo()
{
    // A loopback port nobody listens on.
    QTcpServer probe;
    // The system hands out a free port, which is released again just below so that connecting to
    // it is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int closed = probe.serverPort();
    probe.close();
    auto w = window(1, closed);
    w->edtEMail->setText(QStringLiteral("eu@casa.test"));
    w->cxbtnTestarClick();
    QTRY_VERIFY_WITH_TIMEOUT(w->cxbtnTestar->isEnabled(), 30000);
    QVERIFY(!w->p_TestOK());
    QCOMPARE(ui::requests().size(), 1);
    // The sentence in Portuguese, libcurl's English words after it.
    const QString shown = ui::requests().last().text;
    // The group asks only for the word "connect" within the brackets, because the rest of that
    // text is libcurl's and may differ between its versions.
    static const QRegularExpression form(
        QStringLiteral("^Erro! Não foi possível conectar ao servidor\\. \\((.*connect.*)\\)$"));
    QVERIFY2(form.match(shown).hasMatch(), qPrintable(shown));
    // mid(6) drops the "Erro! " that the dialog puts in front, leaving the text as it was added to
    // the box.
    QVERIFY(w->mmoInfo->toPlainText().contains(shown.mid(6)));
}

QTEST_MAIN(TestSendMail)
#include "tst_sendmail.moc"
