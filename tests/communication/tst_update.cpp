// The update wizard and what it stands on: the signed control file, the
// download into a staging folder against a real FTP server on loopback, the
// swap that keeps the previous version, and the refusals that leave the
// installed program untouched.

#include "accessibilitycheck.h"
#include "ftppeer.h"
#include "ftpfetch.h"
#include "smtppeer.h"
#include "testenv.h"
#include "updatecontrol.h"
#include "updateengine.h"
#include "updatewizard.h"
#include "versioncheck.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// Starts and ends with a slash, so it can be appended directly to the "srv" path and file names
// can be appended directly to it.
const QString kFolder = QStringLiteral("/public_ftp/apps/quillet/32/");
// The tests search logs and error texts for this exact string, so it must not occur in them for
// another reason.
const QString kPassword = QStringLiteral("s3cr3t-Upd");
const QString kCurrent = QStringLiteral("1.0.0.0");

// An installed program (root/bin/quillet and a picture) and an update for it
// published on the FTP peer.
struct Published {
    // Members are initialised in the order they are declared, and root and served are built from
    // env in their initialisers, so env has to stay above them.
    TestEnv env;
    SigningKey key;
    QString root = env.file(QStringLiteral("inst"));
    QString served = env.file(QStringLiteral("srv")) + kFolder;
    QByteArray oldProgram = "old program\n";
    QByteArray oldPicture = "old picture";
    // 307211 bytes (300 * 1024 plus 11), nearly all the letter p. refused() turns each p into q to
    // get a file of equal length with a different digest, so the filler matters.
    QByteArray newProgram = QByteArray(300 * 1024, 'p') + "new program";
    QByteArray newPicture = "new picture";
    // This file has no counterpart under root, so it covers an update that adds a file and not
    // just replaces one. untouched() relies on its absence.
    QByteArray newFile = "a file the old version did not have";

    // Sets up the installed side alone. Nothing is on the server until publish() is called, which
    // lets a test leave the control file out altogether.
    Published()
    {
        writeBytes(root + QStringLiteral("/bin/quillet"), oldProgram);
        // The owner's execute bit is set explicitly because tests check that bin/quillet is still
        // executable after a swap and after a rollback.
        QFile::setPermissions(root + QStringLiteral("/bin/quillet"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeBytes(root + QStringLiteral("/share/quillet/Images/logo.png"), oldPicture);
    }
    QByteArray body(const QString &version = QStringLiteral("9.0.0.0")) const
    {
        return "QUILLET-UPDATE\t1\nversion\t" + version.toUtf8() + "\ndate\t15/12/2026\n" +
               "note\tConsultas mais rápidas\nnote\tNovo painel de controle\n" +
               fileLine(QStringLiteral("bin/quillet"), newProgram) +
               fileLine(QStringLiteral("share/quillet/Images/logo.png"), newPicture) +
               fileLine(QStringLiteral("share/quillet/help/novo.html"), newFile) +
               fileLine(QStringLiteral("quillet_9.0.0.0_amd64.deb"), "package bytes", "package");
    }
    // Puts the files and the control file on the server.
    void publish(const QByteArray &control) const
    {
        // These contents must be the ones body() describes. A test that wants a mismatch
        // overwrites a served file after calling publish(), since calling it later would put the
        // right bytes back.
        writeBytes(served + QStringLiteral("bin/quillet"), newProgram);
        writeBytes(served + QStringLiteral("share/quillet/Images/logo.png"), newPicture);
        writeBytes(served + QStringLiteral("share/quillet/help/novo.html"), newFile);
        writeBytes(served + QStringLiteral("quillet_9.0.0.0_amd64.deb"), "package bytes");
        writeBytes(served + QStringLiteral("quillet32.INF"), control);
    }
    // True when both old files have their old bytes, the added file is absent and no staging
    // folder is left. It compares contents only, so permissions need a check of their own, and it
    // does not look at the previous folder.
    bool untouched() const
    {
        return readBytes(root + QStringLiteral("/bin/quillet")) == oldProgram &&
               readBytes(root + QStringLiteral("/share/quillet/Images/logo.png")) == oldPicture &&
               !QFileInfo::exists(root + QStringLiteral("/share/quillet/help/novo.html")) &&
               !QFileInfo::exists(root + QStringLiteral("/.quillet-update/staging"));
    }
    QString work() const { return env.file(QStringLiteral("work")); }
};

// Takes ownership of the peer, starts it and hands it back. An error text from start() ends the
// whole run through qFatal, because no test could go on without the server. The caller must hold
// the returned pointer for as long as the wizard or engine may connect.
std::unique_ptr<FtpPeer> startPeer(std::unique_ptr<FtpPeer> peer)
{
    const QString error = peer->start();
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return peer;
}

// The peer serving p's update to anonymous users (a password needs TLS,
// and the peer's TLS data channel does not work with this libcurl), and the
// installation settings pointing at it.
std::unique_ptr<FtpPeer> serve(const Published &p, const QString &cut = {})
{
    // The peer is given the "srv" folder, with kFolder below it, so the path in the settings
    // matches where publish() writes. Empty user and password make it the anonymous server, and
    // cut is passed on for the interrupted transfer in refused().
    auto peer = startPeer(std::make_unique<FtpPeer>(p.env.file(QStringLiteral("srv")), QString(), QString(), cut));
    // The settings carry the public half of p.key, so a control file signed with another key is
    // refused. They are written after the peer has started because they also name its port.
    useInstallSettings(p.env.path(), peer->installLines(kFolder, p.key.publicKey()));
    return peer;
}

// A peer with the account, TLS on and its certificate trusted: the account
// reaches it inside TLS.
std::unique_ptr<FtpPeer> serveTls(const Published &p, QStringList *lines)
{
    // makeCertificate() reports failure as a non-empty text. The certificate and key it leaves in
    // the environment's folder are picked up below as cert.pem and key.pem.
    if (const QString error = SmtpPeer::makeCertificate(p.env.path()); !error.isEmpty())
        qFatal("%s", qPrintable(error));
    // Unlike serve(), this does not write the installation settings. It returns them through lines
    // so that the caller can alter them first, for example with a wrong password, and then pass
    // them to useInstallSettings().
    auto peer = std::make_unique<FtpPeer>(p.env.file(QStringLiteral("srv")), QStringLiteral("quilletupd"), kPassword);
    peer->setTls(p.env.file(QStringLiteral("cert.pem")), p.env.file(QStringLiteral("key.pem")));
    peer = startPeer(std::move(peer));
    *lines = peer->installLines(kFolder, p.key.publicKey());
    // Trusts the certificate made above. Without this entry the connection would fail on the
    // certificate, as in tlsWhenOffered(), and never get as far as the login. Index 1 leaves the
    // first line of the settings in its place.
    lines->insert(1, QStringLiteral("CAFile=") + p.env.file(QStringLiteral("cert.pem")));
    return peer;
}

// Runs the event loop until the wizard reports the end of a step, and returns false after 30
// seconds. The spy only sees signals emitted after it is made, so call this straight after
// starting a step, without processing events in between.
bool waitStep(TfrmUpdateWizard &w)
{
    QSignalSpy spy(&w, &TfrmUpdateWizard::stepFinished);
    return spy.wait(30000);
}

// Shows the wizard and runs its check ("Iniciar").
bool startCheck(TfrmUpdateWizard &w)
{
    // A QWizard has no current page until it is shown, so next() would do nothing if it came
    // first.
    w.show();
    w.next();
    return waitStep(w);
}

QString wizardPageTitle(TfrmUpdateWizard &w) { return w.currentPage()->title(); }

} // namespace

// Qt Test runs each private slot as a test, in the order declared here, and takes a slot ending in
// _data as the table of rows for the test of the same name. Tests share no fixture: each builds
// its own Published or TestEnv, so none depends on what an earlier one left behind.
class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void controlFile_data();
    void controlFile();
    void versions();
    void goodUpdate();
    void refused_data();
    void refused();
    void checkTexts_data();
    void checkTexts();
    void packageManaged();
    void failedSwapRollsBack();
    void licence();
    void tlsWhenOffered();
    void passwordOnlyInsideTls_data();
    void passwordOnlyInsideTls();
    void updateLabel_data();
    void updateLabel();
};

// Each row gives a control file body, two ways of spoiling its signature and a fragment of the
// error expected. An empty fragment means the file must be accepted. The rows with a malformed
// body are properly signed, so their refusal comes from the content and not from the signature.
void UpdateTest::controlFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<QString>("error");
    const QByteArray head = "QUILLET-UPDATE\t1\nversion\t2.0.0.0\n";
    const QByteArray file = fileLine(QStringLiteral("bin/quillet"), "x");
    QTest::newRow("good") << head + file << false << false << QString();
    QTest::newRow("other key") << head + file << true << false << "A assinatura do arquivo de controle não confere";
    QTest::newRow("changed after signing") << head + file << false << true
                                           << "A assinatura do arquivo de controle não confere";
    // The path starts inside bin but climbs out of the installation through "..", so checking only
    // its beginning would not be enough.
    QTest::newRow("parent folder") << head + fileLine(QStringLiteral("bin/../../etc/passwd"), "x") << false
                                   << false << "caminho inválido";
    QTest::newRow("absolute") << head + fileLine(QStringLiteral("/usr/bin/quillet"), "x") << false << false
                              << "caminho inválido";
    // The same body holds a valid file line, so the refusal can only come from the package, whose
    // name must not contain a folder.
    QTest::newRow("package in a folder") << head + file + fileLine(QStringLiteral("x/p.deb"), "x", "package") << false
                                         << false << "nome de pacote inválido";
    // Written by hand because fileLine() builds a proper line. The fields are kind, size, digest
    // and path, and "zz" is not hexadecimal.
    QTest::newRow("bad digest") << head + "file\t1\tzz\tbin/quillet\n" << false << false
                                << "resumo SHA-256 inválido";
    QTest::newRow("twice") << head + file + file << false << false << "listado duas vezes";
    QTest::newRow("no version") << QByteArray("QUILLET-UPDATE\t1\n") + file << false << false
                                << "sem versão";
    QTest::newRow("other format") << QByteArray("QUILLET-UPDATE\t2\n") + file << false << false
                                  << "Formato de arquivo de controle desconhecido";
}

void UpdateTest::controlFile()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, otherKey);
    QFETCH(bool, tamper);
    QFETCH(QString, error);
    SigningKey key, other;
    // With otherKey the body is signed by a key whose public half the parser is not given; the
    // check below uses key in both cases.
    QByteArray bytes = signedControl(otherKey ? other : key, body);
    // Changes one digit after signing. The text is still well formed and of the same length, so
    // only the signature can show the change.
    if (tamper)
        bytes.replace("2.0.0.0", "3.0.0.0");
    const update::ControlResult r = update::parseControlFile(bytes, key.publicKey());
    QCOMPARE(r.ok, error.isEmpty());
    // contains() with an empty string is true, so for the good row this line checks nothing and
    // the comparison of r.ok above does the work.
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    if (r.ok) {
        QCOMPARE(r.control.version, QStringLiteral("2.0.0.0"));
        QCOMPARE(r.control.files.size(), 1);
        QCOMPARE(r.control.files[0].size, 1);
    }
    // Without a key nothing is accepted.
    QVERIFY(!update::parseControlFile(bytes, QByteArray()).ok);
}

void UpdateTest::versions()
{
    // Parts compare as numbers: 10 is greater than 9, while as text "10" would sort before "9".
    QVERIFY(update::compareVersions(QStringLiteral("1.0.10.0"), QStringLiteral("1.0.9.0")) > 0);
    QCOMPARE(update::compareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0.0")), 0);
    QVERIFY(update::compareVersions(QStringLiteral("0.9.0.0"), QStringLiteral("1.0.0.0")) < 0);
    QVERIFY(update::compareVersions(QStringLiteral("None"), QStringLiteral("0.0.0.1")) < 0);
}

// Walks the whole wizard page by page: check, components, download and swap, then the final page.
// Each page's state is examined before moving on, because the next step replaces button texts and
// labels.
void UpdateTest::goodUpdate()
{
    Published p;
    p.publish(signedControl(p.key, p.body()));
    const auto peer = serve(p);

    TfrmUpdateWizard w(kCurrent, p.root, p.work());
    int restarts = 0;
    // Replaces the real restart with a counter, so that the click on the last page can be counted
    // without launching a program.
    w.setRestart([&restarts] { ++restarts; });
    // With no program file set, there is no path to find in a package list, and the wizard may
    // patch in place. packageManaged() sets the path to get the opposite route.
    w.engine().setProgramFile(QString());
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Atualização"));
    QCOMPARE(w.button(QWizard::NextButton)->text(), QStringLiteral("Iniciar"));
    w.next();
    QVERIFY(waitStep(w));
    QVERIFY2(w.lblStatus->text().contains(QStringLiteral("Nova versão disponível.")), qPrintable(w.lblStatus->text()));
    QCOMPARE(w.lblNovaVersao->text(), QStringLiteral("9.0.0.0"));
    QCOMPARE(w.lblVersaoAtual->text(), kCurrent);
    QCOMPARE(w.mmoNovidades->toPlainText(), QStringLiteral("Consultas mais rápidas\nNovo painel de controle"));
    QCOMPARE(w.button(QWizard::NextButton)->text(), QStringLiteral("Próximo"));
    QVERIFY(w.button(QWizard::NextButton)->isEnabled());
    // Goes straight to the components because body() has no license line; licence() covers the
    // page that otherwise comes in between.
    w.next();
    QCOMPARE(w.currentId(), int(TfrmUpdateWizard::ComponentsPage));
    // Three, not four: body() lists three files and a package, and the package is not offered as a
    // component.
    QCOMPARE(w.lstComponentes->count(), 3);
    QVERIFY(w.button(QWizard::NextButton)->isEnabled());
    // Leaving the components page starts the download, and the swap follows in the same step, so
    // one waitStep() covers both.
    w.next();
    QCOMPARE(wizardPageTitle(w), QStringLiteral("Fazendo o download dos arquivos"));
    QVERIFY(waitStep(w));
    QVERIFY2(w.applied(), qPrintable(w.lblDownload->text()));
    QCOMPARE(w.pbTotal->value(), 100);

    // The new files are in place, the old ones kept beside with their version.
    QCOMPARE(readBytes(p.root + QStringLiteral("/bin/quillet")), p.newProgram);
    QVERIFY(QFileInfo(p.root + QStringLiteral("/bin/quillet")).isExecutable());
    QCOMPARE(readBytes(p.root + QStringLiteral("/share/quillet/Images/logo.png")), p.newPicture);
    QCOMPARE(readBytes(p.root + QStringLiteral("/share/quillet/help/novo.html")), p.newFile);
    // The kept files repeat the installation's folder layout under previous, and VERSION there
    // names the version they belong to, not the new one.
    const QString previous = p.root + QStringLiteral("/.quillet-update/previous/");
    QCOMPARE(readBytes(previous + QStringLiteral("bin/quillet")), p.oldProgram);
    QCOMPARE(readBytes(previous + QStringLiteral("share/quillet/Images/logo.png")), p.oldPicture);
    QCOMPARE(readBytes(previous + QStringLiteral("VERSION")), QByteArray("1.0.0.0\n"));
    QVERIFY(!QFileInfo::exists(p.root + QStringLiteral("/.quillet-update/staging")));

    // The log tells what happened, without the account's password.
    const QByteArray log = readBytes(p.work() + QStringLiteral("/WUPDATE.LOG"));
    QVERIFY2(log.contains("aplicada"), log.constData());
    QVERIFY(!log.contains(kPassword.toUtf8()));

    w.next();
    QCOMPARE(w.currentId(), int(TfrmUpdateWizard::DonePage));
    QCOMPARE(wizardPageTitle(w), QStringLiteral("Atualização concluída..."));
    QCOMPARE(w.button(QWizard::FinishButton)->text(), QStringLiteral("Reiniciar"));
    w.button(QWizard::FinishButton)->click();
    QCOMPARE(restarts, 1);
}

void UpdateTest::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // The error has to name the file too, so the expected text ends in its path.
    QTest::newRow("digest differs") << "digest" << "não confere com o arquivo de controle: bin/quillet";
    QTest::newRow("cut half way") << "cut" << "Falha no download da atualização";
    QTest::newRow("signature") << "signature" << "A assinatura do arquivo de controle não confere";
    QTest::newRow("larger than listed") << "larger" << "Arquivo maior que o esperado";
}

void UpdateTest::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    Published p;
    SigningKey other;
    // For the signature row the control file is well formed but signed by a key that the settings
    // do not know. The other rows get a valid one, so their check succeeds and the failure comes
    // in the download.
    p.publish(signedControl(kind == QLatin1String("signature") ? other : p.key, p.body()));
    // Same size as listed but different bytes, so a size check alone would let it through and only
    // the digest can catch it.
    if (kind == QLatin1String("digest"))
        writeBytes(p.served + QStringLiteral("bin/quillet"), QByteArray(p.newProgram).replace('p', 'q'));
    // Four bytes more than the control file lists. The expected message is the one about size, not
    // the one about the digest.
    if (kind == QLatin1String("larger"))
        writeBytes(p.served + QStringLiteral("bin/quillet"), p.newProgram + "more");
    const auto peer = serve(p, kind == QLatin1String("cut") ? QStringLiteral("quillet") : QString());

    TfrmUpdateWizard w(kCurrent, p.root, p.work());
    w.engine().setProgramFile(QString());
    QVERIFY(startCheck(w));
    // This kind fails during the check, so there is no components page or download to go on to,
    // and the row ends here with Next disabled and Cancel reading "Sair".
    if (kind == QLatin1String("signature")) {
        QVERIFY2(w.lblStatus->text().startsWith(QStringLiteral("Falha no download da atualização")),
                 qPrintable(w.lblStatus->text()));
        QVERIFY2(w.lblStatus->text().contains(expected), qPrintable(w.lblStatus->text()));
        QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
        QCOMPARE(w.button(QWizard::CancelButton)->text(), QStringLiteral("Sair"));
        QVERIFY(p.untouched());
        return;
    }
    // The first next() opens the components page and the second starts the download, which is the
    // step expected to fail.
    w.next();
    w.next();
    QVERIFY(waitStep(w));
    QVERIFY(!w.applied());
    QVERIFY2(w.lblDownload->text().startsWith(QStringLiteral("Falha no download da atualização")),
             qPrintable(w.lblDownload->text()));
    QVERIFY2(w.lblDownload->text().contains(expected), qPrintable(w.lblDownload->text()));
    QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
    QVERIFY(p.untouched());
    QVERIFY(!readBytes(p.work() + QStringLiteral("/WUPDATE.LOG")).contains(kPassword.toUtf8()));
}

void UpdateTest::checkTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // The transfer's failure as a Portuguese line, libcurl's words after it in parentheses.
    QTest::addColumn<QString>("sentence");
    QTest::newRow("same version") << "same" << "Não há novas versões disponíveis." << "";
    QTest::newRow("older version") << "older" << "Não há novas versões disponíveis." << "";
    QTest::newRow("no control file") << "missing" << "Nenhum arquivo encontrado para a atualização\nNenhuma atualização encontrada no servidor..." << "";
    QTest::newRow("server down") << "down" << "Não foi possível conectar ao servidor de atualização ou"
                                 << "Não foi possível conectar ao servidor.";
    QTest::newRow("wrong password") << "password" << "Não foi possível conectar ao servidor de atualização ou"
                                    << "O servidor recusou o usuário ou a senha.";
    QTest::newRow("password to a server without TLS")
        << "plain" << "Falha no download da atualização\nO servidor de atualização não oferece conexão cifrada (TLS)"
        << "";
}

void UpdateTest::checkTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    Published p;
    // Only the "same" and "older" rows depend on this. The rows that fail to connect or log in
    // never get to read the version, and "missing" publishes nothing.
    const QString version = kind == QLatin1String("same") ? kCurrent : QStringLiteral("0.9.0.0");
    if (kind != QLatin1String("missing"))
        p.publish(signedControl(p.key, p.body(version)));
    QStringList lines;
    // The wrong password needs the TLS peer, because the account is not sent over a plain
    // connection and the server could not refuse it. The other rows use the anonymous peer.
    const auto peer = kind == QLatin1String("password") ? serveTls(p, &lines) : serve(p);
    // Only serveTls() fills lines. For the other peer they are fetched again here, so that each
    // row can edit them before they are written.
    if (lines.isEmpty())
        lines = peer->installLines(kFolder, p.key.publicKey());
    // The peer keeps running; only the port in the settings changes, so the connection itself
    // fails.
    if (kind == QLatin1String("down"))
        lines.replaceInStrings(QStringLiteral("Port=%1").arg(peer->port()), QStringLiteral("Port=9"));
    if (kind == QLatin1String("password"))
        lines.replaceInStrings(QStringLiteral("Password=") + kPassword, QStringLiteral("Password=wrong"));
    // The anonymous peer's settings have an empty password entry, and the anchored pattern matches
    // that entry alone. Filling it in gives an account with a password on a server that has no
    // TLS.
    if (kind == QLatin1String("plain"))
        lines.replaceInStrings(QRegularExpression(QStringLiteral("^Password=$")), QStringLiteral("Password=") + kPassword);
    // Overwrites what serve() already wrote. It must come before the wizard is made and its check
    // started, so that they see the edited settings.
    useInstallSettings(p.env.path(), lines);

    TfrmUpdateWizard w(kCurrent, p.root, p.work());
    QVERIFY(startCheck(w));
    QVERIFY2(w.lblStatus->text().startsWith(expected), qPrintable(w.lblStatus->text()));
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&w);
    QFETCH(QString, sentence);
    if (!sentence.isEmpty()) {
        const QStringList status = w.lblStatus->text().split(u'\n');
        // The status has three lines here: the general failure, the Portuguese sentence for this
        // cause, and libcurl's own words in parentheses with the address it tried.
        QCOMPARE(status.size(), 3);
        QCOMPARE(status[1], sentence);
        QVERIFY2(status[2].startsWith(u'(') && status[2].endsWith(u')') && status[2].contains(QLatin1String("ftp://")),
                 qPrintable(status[2]));
    }
    QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
    QCOMPARE(w.button(QWizard::CancelButton)->text(), QStringLiteral("Sair"));
    QVERIFY(p.untouched());
    const QByteArray log = readBytes(p.work() + QStringLiteral("/WUPDATE.LOG"));
    QVERIFY(!log.contains(kPassword.toUtf8()));
    // The "password" row puts this word in the settings, so a password the server rejects must
    // stay out of the log just like the right one.
    QVERIFY(!log.contains("wrong"));
}

void UpdateTest::packageManaged()
{
    // The program file listed by the package manager, or a folder the user
    // cannot write (not testable as root): no patching, the package instead.
    Published p;
    p.publish(signedControl(p.key, p.body()));
    const auto peer = serve(p);
    const QString dpkg = p.env.file(QStringLiteral("dpkg-info"));
    // Imitates dpkg's own record of a package's files: a .list file with one absolute path per
    // line. The entry must equal the path given to setProgramFile() below for the program to count
    // as packaged.
    writeBytes(dpkg + QStringLiteral("/quillet.list"),
               "/.\n/usr\n" + (p.root + QStringLiteral("/bin/quillet")).toUtf8() + "\n");

    for (const bool readOnlyFolder : {false, true}) {
        // Root can write to a folder whatever its permission bits say, so this pass would not
        // produce the refusal it looks for.
        if (readOnlyFolder && ::geteuid() == 0)
            continue;
        TfrmUpdateWizard w(kCurrent, p.root, p.work());
        if (readOnlyFolder) {
            // Rules out the package list as the cause, leaving the read-only folder as the only
            // reason not to patch.
            w.engine().setProgramFile(QString());
            QFile::setPermissions(p.root + QStringLiteral("/bin"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            w.engine().setPackageDatabase(dpkg);
            w.engine().setProgramFile(p.root + QStringLiteral("/bin/quillet"));
        }
        QVERIFY(startCheck(w));
        w.next();
        QCOMPARE(w.currentId(), int(TfrmUpdateWizard::ComponentsPage));
        QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
        QVERIFY2(w.lblPacote->text().contains(QStringLiteral("gerenciador de pacotes")), qPrintable(w.lblPacote->text()));
        // isVisibleTo() asks whether the button would be visible when the wizard is, so the result
        // does not depend on the state of the window itself.
        QVERIFY(w.btnObterPacote->isVisibleTo(&w));
        QCOMPARE(w.btnObterPacote->text(), QStringLiteral("Obter atualização"));
        w.btnObterPacote->click();
        QVERIFY(waitStep(w));
        // The package is only fetched into the work folder, under its listed name, and the user is
        // told where it is. The installation must still pass untouched() afterwards.
        QCOMPARE(w.packageFile(), p.work() + QStringLiteral("/quillet_9.0.0.0_amd64.deb"));
        QCOMPARE(readBytes(w.packageFile()), QByteArray("package bytes"));
        QVERIFY(w.lblPacote->text().contains(w.packageFile()));
        // Gives the folder its write permission back after the read-only pass, since its entries
        // cannot be removed without it. In the other pass the folder was writable all along.
        QFile::setPermissions(p.root + QStringLiteral("/bin"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(p.untouched());
    }
}

void UpdateTest::failedSwapRollsBack()
{
    // The second file cannot be put in place (a file stands where its folder
    // should be): the first one goes back to its old content.
    Published p;
    // Lists bin/quillet first and the impossible path second, so that one file has already been
    // replaced when the swap fails and there is something to roll back. On the server logo.png is
    // a folder, while in the installation it is a file.
    const QByteArray body = "QUILLET-UPDATE\t1\nversion\t9.0.0.0\n" + fileLine(QStringLiteral("bin/quillet"), p.newProgram) +
                            fileLine(QStringLiteral("share/quillet/Images/logo.png/inside"), p.newPicture);
    writeBytes(p.served + QStringLiteral("bin/quillet"), p.newProgram);
    writeBytes(p.served + QStringLiteral("share/quillet/Images/logo.png/inside"), p.newPicture);
    writeBytes(p.served + QStringLiteral("quillet32.INF"), signedControl(p.key, body));
    const auto peer = serve(p);

    update::UpdateEngine engine(update::updateServer(), p.key.publicKey(), p.root, p.work());
    engine.setProgramFile(QString());
    // Drives the engine directly, in the order the wizard's steps depend on: fetch the control
    // file, ask whether patching is possible, download, then apply. The first three must succeed,
    // so that the failure is known to come from the swap itself.
    const update::CheckOutcome check = engine.fetchControl(kCurrent);
    QCOMPARE(int(check.status), int(update::CheckOutcome::NewVersion));
    QVERIFY(engine.canPatchInPlace(check.control));
    const update::StepOutcome got = engine.download(check.control);
    QVERIFY2(got.ok, qPrintable(got.error));
    const update::StepOutcome applied = engine.apply(check.control, kCurrent);
    QVERIFY(!applied.ok);
    QVERIFY2(applied.error.contains(QStringLiteral("logo.png/inside")), qPrintable(applied.error));
    QVERIFY(p.untouched());
    // untouched() compares only bytes, so the execute permission of the restored program is
    // checked separately.
    QVERIFY(QFileInfo(p.root + QStringLiteral("/bin/quillet")).isExecutable());
}

void UpdateTest::licence()
{
    Published p;
    // The license lines are appended before signing, so the signature covers them. Each one
    // becomes a line of the text shown.
    p.publish(signedControl(p.key, p.body() + "license\tUso livre.\nlicense\tSem garantias.\n"));
    const auto peer = serve(p);
    TfrmUpdateWizard w(kCurrent, p.root, p.work());
    w.engine().setProgramFile(QString());
    QVERIFY(startCheck(w));
    w.next();
    QCOMPARE(w.currentId(), int(TfrmUpdateWizard::LicensePage));
    QCOMPARE(wizardPageTitle(w), QStringLiteral("Contrato de licença"));
    QCOMPARE(w.mmoLicenca->toPlainText(), QStringLiteral("Uso livre.\nSem garantias."));
    // Refusal is the initial choice and keeps Next disabled, so the user cannot reach the
    // components without actively accepting.
    QVERIFY(w.rbNaoAceito->isChecked());
    QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
    w.rbAceito->click();
    QVERIFY(w.button(QWizard::NextButton)->isEnabled());
    w.next();
    QCOMPARE(w.currentId(), int(TfrmUpdateWizard::ComponentsPage));
}

void UpdateTest::tlsWhenOffered()
{
    // A server that offers TLS gets it, with its certificate checked: an
    // unknown one is refused before the account is sent. (pyftpdlib's TLS
    // data channel does not work with this libcurl, so no transfer is made.)
    TestEnv env;
    // An empty text means success, here and for start() below.
    QCOMPARE(SmtpPeer::makeCertificate(env.path()), QString());
    writeBytes(env.file(QStringLiteral("srv")) + kFolder + QStringLiteral("version.upd"), "9.9.9.9\n");
    FtpPeer peer(env.file(QStringLiteral("srv")), QStringLiteral("quilletupd"), kPassword);
    peer.setTls(env.file(QStringLiteral("cert.pem")), env.file(QStringLiteral("key.pem")));
    QCOMPARE(peer.start(), QString());
    // These settings have no CAFile entry, unlike those from serveTls(), so the peer's certificate
    // is unknown to the client.
    useInstallSettings(env.path(), peer.installLines(kFolder));
    QByteArray bytes;
    const update::FetchResult got =
        update::fetchBytes(update::updateServer(), QStringLiteral("version.upd"), &bytes, 1024);
    QVERIFY(!got.ok);
    QVERIFY(bytes.isEmpty());
    // Looks for libcurl's English word in either case, to show that the fetch failed on the
    // certificate and not for some other reason.
    QVERIFY2(got.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(got.error));
    QVERIFY(!got.error.contains(kPassword));
}

void UpdateTest::passwordOnlyInsideTls_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::newRow("account with a password") << true;
    QTest::newRow("anonymous") << false;
}

void UpdateTest::passwordOnlyInsideTls()
{
    // A server that answers AUTH TLS with an error never sees an account
    // with a password; an anonymous fetch goes on in plain text.
    QFETCH(bool, withPassword);
    TestEnv env;
    writeBytes(env.file(QStringLiteral("srv")) + kFolder + QStringLiteral("version.upd"), "9.9.9.9\n");
    const QString user = withPassword ? QStringLiteral("quilletupd") : QString();
    FtpPeer peer(env.file(QStringLiteral("srv")), user, withPassword ? kPassword : QString());
    QCOMPARE(peer.start(), QString());
    useInstallSettings(env.path(), peer.installLines(kFolder));
    QByteArray bytes;
    const update::FetchResult got =
        update::fetchBytes(update::updateServer(), QStringLiteral("version.upd"), &bytes, 1024);
    // Read after the fetch, this is what the peer received. AUTH must be there in both rows: TLS
    // is tried first even for an anonymous fetch.
    const QStringList commands = peer.commands();
    QVERIFY2(commands.contains(QStringLiteral("AUTH")), qPrintable(commands.join(u' ')));
    if (withPassword) {
        QVERIFY(!got.ok);
        QVERIFY(bytes.isEmpty());
        // The user's sentence first, libcurl's words after it.
        const QStringList lines = got.error.split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("O servidor de atualização não oferece conexão cifrada (TLS); "
                                          "a senha da conta não foi enviada."));
        QVERIFY2(lines[1].contains(QStringLiteral("ftp://127.0.0.1")), qPrintable(lines[1]));
        QVERIFY(!got.error.contains(kPassword));
        // Neither the name nor the password may reach the server once AUTH has been refused, so
        // the client has to give up before logging in.
        QVERIFY2(!commands.contains(QStringLiteral("USER")) && !commands.contains(QStringLiteral("PASS")),
                 qPrintable(commands.join(u' ')));
    } else {
        QVERIFY2(got.ok, qPrintable(got.error));
        QCOMPARE(bytes, QByteArray("9.9.9.9\n"));
        QVERIFY(commands.contains(QStringLiteral("USER")));
    }
}

void UpdateTest::updateLabel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("label");
    const QString available = QStringLiteral("Versão disponível para UPDATE: ");
    // Only the first line is the version; the text after it does not reach the label.
    QTest::newRow("version") << QByteArray("9.0.0.0\nnovidades\n") << available + QStringLiteral("9.0.0.0");
    QTest::newRow("same version") << QByteArray("1.0.0.0\n") << QStringLiteral("Você está atualizado.");
    const QByteArray huge(200 * 1024, 'v');
    // The label holds at most 120 characters. The prefix takes 31 and the ellipsis 1, which leaves
    // 120 - 31 - 1 = 88 of the letter v.
    QTest::newRow("200 KB first line")
        << huge + "\n" << available + QString(120 - available.size() - 1, u'v') + QChar(0x2026);
    // The tab, the vertical tab and the escape each become one space, hence the two spaces before
    // "[31m". The tags stay as plain characters.
    QTest::newRow("control characters") << QByteArray("9.0\t<b>beta</b>\x0b\x1b[31m\n")
                                        << available + QStringLiteral("9.0 <b>beta</b>  [31m");
    // The three bytes are U+2028 in UTF-8. It becomes a space and does not end the line, so the
    // label stays on one line.
    QTest::newRow("line separator") << QByteArray("9.0\xe2\x80\xa8segunda linha\n")
                                    << available + QStringLiteral("9.0 segunda linha");
    // A cut never splits a character in two: here the last place left
    // falls on the first half of a clef (U+1D11E), which goes whole.
    QByteArray clefs = "a";
    for (int i = 0; i < 100; ++i)
        clefs += "\xf0\x9d\x84\x9e";
    // There are 88 places left, counted in UTF-16 units. The "a" takes one and each clef two, so
    // 43 clefs fill 87 and the 88th would be half a clef. The cut therefore falls at 120 - 31 - 2
    // = 87, and the whole label is 119 long.
    const QString cutClefs = QString::fromUtf8(clefs).left(120 - available.size() - 2);
    QVERIFY(cutClefs.back().isLowSurrogate());
    QTest::newRow("cut at a surrogate pair") << clefs + "\n" << available + cutClefs + QChar(0x2026);
    // At 300 KB the file is not used and the fallback text passed to versionLabelText() is shown
    // instead, while the 200 KB file above is still read.
    QTest::newRow("file larger than a download") << QByteArray(300 * 1024, 'x') << QStringLiteral("form text");
}

void UpdateTest::updateLabel()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, label);
    TestEnv env;
    writeBytes(env.file(QStringLiteral("version.upd")), file);
    const QStringList lines = update::readVersionFile(env.path());
    const QString text = update::versionLabelText(lines, kCurrent, QStringLiteral("form text"));
    QCOMPARE(text, label);
    // size() counts UTF-16 units, the same measure as the expected cuts in the table. The limit
    // includes the prefix and the ellipsis.
    QVERIFY(text.size() <= 120);
}

// Supplies main() with the application object that the wizard's widgets and the event loop in
// waitStep() need.
QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
