/*
 * Runs the mail settings window: fills its fields from SMTPConfig.ini, saves them back, and sends
 * mail with the server settings taken from them. Inicializar opens the file and loads the fields
 * once. SMTPSetup copies the fields into m_server, and SendMail works from that copy, so an edited
 * field has no effect on mail until SMTPSetup runs again. Each mail gets a MailJob thread of its
 * own, tracked in m_jobs until its finished signal is handled. The accept and test buttons check
 * the port before they call SMTPSetup.
 */
#include "smtpconfig.h"

#include "cipher.h"
#include "dialogs.h"
#include "errorcontext.h"
#include "errorreport.h"
#include "frametop.h"
#include "globals.h"
#include "linklabel.h"
#include "mailjob.h"
#include "myexception.h"
#include "plainini.h"
#include "smtpsettings.h"
#include "windowparts.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace quillet {

namespace {

// Gives PlainIni both the spelling of the keys and their order in the file. "Geral" is written
// before "SMTP" because its first key comes first.
const QStringList &smtpKeyOrder()
{
    static const QStringList keys = {
        QStringLiteral("Geral/SMTPType"), QStringLiteral("Geral/UserName"), QStringLiteral("Geral/Empresa"),
        QStringLiteral("Geral/email"),    QStringLiteral("Geral/CC"),       QStringLiteral("Geral/CCO"),
        QStringLiteral("SMTP/Host"),      QStringLiteral("SMTP/Username"),  QStringLiteral("SMTP/Porta"),
        QStringLiteral("SMTP/Senha")};
    return keys;
}

// Adds the slash only when it is missing: "/a" and "/a/" both give "/a/".
QString withSeparator(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

TfrmSMTPConfig::TfrmSMTPConfig(QWidget *parent) : TformBasic(parent)
{
    // Must run first, since it creates the fields used below. Until SMTPSetup has run, m_server
    // has no host, and send refuses such settings.
    buildWindow();
    resize(880, 555);
    frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Configuração de feedback"));
    setStyles();
    cxtxtdtporta->setText(QStringLiteral("587"));
    m_server.port = 587;
    // The library's global set-up is not thread-safe: do it here, before any worker.
    mail::initialiseLibrary();
}

TfrmSMTPConfig::~TfrmSMTPConfig()
{
    // A transfer still running is cancelled; its thread must end before the
    // objects it reports to go away.
    for (const QPointer<mail::MailJob> &job : std::as_const(m_jobs)) {
        // The QPointer is null when the job has already been deleted.
        if (!job)
            continue;
        // The order matters. Disconnecting first keeps the finished handler from running on a
        // window being destroyed; cancel then makes the transfer stop at its next progress call,
        // and wait blocks until the thread has ended, because deleting a running QThread aborts
        // the program. With the handler cut off, the job has to be deleted here.
        job->disconnect(this);
        job->cancel();
        job->wait();
        delete job.data();
    }
}

void TfrmSMTPConfig::buildWindow()
{
    pnlFundo = comm::centredPanel(content());
    auto *grid = new QGridLayout(pnlFundo);

    cxGroupBox3 = new QGroupBox(QStringLiteral("Informações para FeedBack      (Seus dados)"), pnlFundo);
    cxGroupBox3->setObjectName(QStringLiteral("cxGroupBox3"));
    auto *identity = new QFormLayout(cxGroupBox3);
    edtNome = comm::addLabelledEdit(identity, "edtNome", QStringLiteral("Nome"));
    edtEmpresa = comm::addLabelledEdit(identity, "edtEmpresa", QStringLiteral("Empresa"));
    edtEMail = comm::addLabelledEdit(identity, "edtEMail", QStringLiteral("e-Mail"));
    edtEMail->setPlaceholderText(QStringLiteral("nome@empresa.com.br"));
    edtCC = comm::addLabelledEdit(identity, "edtCC", QStringLiteral("CC"));
    edtCC->setToolTip(QStringLiteral("Com cópia"));
    edtCCO = comm::addLabelledEdit(identity, "edtCCO", QStringLiteral("CCO"));
    edtCCO->setToolTip(QStringLiteral("Com cópia oculta"));
    grid->addWidget(cxGroupBox3, 0, 0);

    cxgrpbxSMTP = new QGroupBox(QStringLiteral("Usar estas configurações para conectar"), pnlFundo);
    cxgrpbxSMTP->setObjectName(QStringLiteral("cxgrpbxSMTP"));
    // Stays disabled until lblSeiClick. Code can still fill the fields meanwhile, as IniRead and
    // the provider choice do.
    cxgrpbxSMTP->setEnabled(false);
    auto *server = new QFormLayout(cxgrpbxSMTP);
    cbbSMTPType = new QComboBox(cxgrpbxSMTP);
    cbbSMTPType->setObjectName(QStringLiteral("cbbSMTPType"));
    cbbSMTPType->addItems(mail::providerItems());
    cbbSMTPType->setCurrentIndex(-1); // the settings file chooses
    cbbSMTPType->setToolTip(QStringLiteral("Escolha um item da lista"));
    cbbSMTPType->setAccessibleName(QStringLiteral("Servidor SMTP"));
    server->addRow(cbbSMTPType);
    cxtxtdtHost = comm::addLabelledEdit(server, "cxtxtdtHost", QStringLiteral("Host"));
    cxtxtdtusername = comm::addLabelledEdit(server, "cxtxtdtusername", QStringLiteral("Username"));
    cxtxtdtporta = comm::addLabelledEdit(server, "cxtxtdtporta", QStringLiteral("Porta"));
    // Only a port can be typed, so SMTPSetup never meets a text it cannot convert.
    cxtxtdtporta->setValidator(new mail::PortValidator(cxtxtdtporta));
    cxtxtdtsenha = comm::addLabelledEdit(server, "cxtxtdtsenha", QStringLiteral("Senha"));
    cxtxtdtsenha->setEchoMode(QLineEdit::Password);
    cxbtnDefault = new QPushButton(QStringLiteral("Retornar padrão"), cxgrpbxSMTP);
    cxbtnDefault->setObjectName(QStringLiteral("cxbtnDefault"));
    server->addRow(cxbtnDefault);
    grid->addWidget(cxgrpbxSMTP, 0, 1);

    lbl1 = new QLabel(QStringLiteral("Se você tem um servidor SMTP próprio pode configurá-lo \r\naqui, caso "
                                     "contrário deixe como está. Por favor!"),
                      pnlFundo);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    grid->addWidget(lbl1, 1, 0);
    auto *links = new QHBoxLayout;
    lblSei = new LinkLabel(QStringLiteral("lblSei"),
                                 QStringLiteral("Sei o que estou fazendo. Vou alterar o SMTP Server"), pnlFundo);
    lblCondicoes = new LinkLabel(QStringLiteral("lblCondicoes"), QStringLiteral("Condições GMail"), pnlFundo);
    links->addWidget(lblSei);
    links->addStretch(1);
    links->addWidget(lblCondicoes);
    grid->addLayout(links, 1, 1);

    mmoInfo = new QPlainTextEdit(pnlFundo);
    mmoInfo->setObjectName(QStringLiteral("mmoInfo"));
    mmoInfo->setReadOnly(true);
    mmoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoInfo->setAccessibleName(QStringLiteral("Informações"));
    grid->addWidget(mmoInfo, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);

    auto *bottom = new QHBoxLayout;
    lblInfo = new QLabel(QStringLiteral("Clique em aceitar para gravar as informações"), pnlFundo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    cxbtnTestar = new QPushButton(QStringLiteral("Testar envio"), pnlFundo);
    cxbtnTestar->setObjectName(QStringLiteral("cxbtnTestar"));
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"), pnlFundo);
    btnAceitar->setObjectName(QStringLiteral("btnAceitar"));
    bottom->addWidget(lblInfo, 1);
    bottom->addWidget(cxbtnTestar);
    bottom->addWidget(btnAceitar);
    grid->addLayout(bottom, 3, 0, 1, 2);

    // Connected after the list is filled: adding items to an empty combo box changes its index,
    // and the handler would then touch edit fields that did not exist yet.
    connect(cbbSMTPType, &QComboBox::currentIndexChanged, this, [this] { cbbSMTPTypePropertiesChange(); });
    connect(cxbtnDefault, &QPushButton::clicked, this, [this] { cxbtnDefaultClick(); });
    connect(lblSei, &LinkLabel::clicked, this, [this] { lblSeiClick(); });
    connect(lblCondicoes, &LinkLabel::clicked, this, [this] { lblCondicoesClick(); });
    connect(btnAceitar, &QPushButton::clicked, this, [this] { btnAceitarClick(); });
    connect(cxbtnTestar, &QPushButton::clicked, this, [this] { cxbtnTestarClick(); });
}

void TfrmSMTPConfig::Inicializar(const QString &aPath)
{
    // Later calls do nothing, even with another path; the first file stays in use.
    if (FInitiated)
        return;
    // Set before IniRead, which returns at once while the flag is false.
    FInitiated = true;
    FPath = aPath;
    FIniFileName = withSeparator(aPath) + QStringLiteral("SMTPConfig.ini");
    FIni = comm::openPlainIni(FIniFileName, smtpKeyOrder());
    IniRead();
}

void TfrmSMTPConfig::IniRead()
{
    if (!FInitiated)
        return;
    comm::PlainIni &ini = *FIni;
    bool ok = false;
    // A missing entry gives the fallback 0; a stored text that is no number is also treated as
    // type 0.
    int type = ini.value(QStringLiteral("Geral/SMTPType"), 0).toInt(&ok);
    if (!ok)
        type = 0;
    // setCurrentIndex sends its signal only when the index changes, so an equal index needs the
    // direct call. A type past the end of the list selects nothing.
    if (cbbSMTPType->currentIndex() == type)
        cbbSMTPTypePropertiesChange(); // the step runs as a choice would
    else
        cbbSMTPType->setCurrentIndex(type < cbbSMTPType->count() ? type : -1);
    const QString contact = mail::defaultContactAddress();
    // The fallbacks here and below apply only to missing keys. A key stored with an empty value,
    // such as "CC=", leaves its field empty.
    edtNome->setText(ini.value(QStringLiteral("Geral/UserName"), QStringLiteral("Usuário")).toString());
    edtEmpresa->setText(ini.value(QStringLiteral("Geral/Empresa"), QStringLiteral("Empresa")).toString());
    edtEMail->setText(ini.value(QStringLiteral("Geral/email"), contact).toString());
    edtCC->setText(ini.value(QStringLiteral("Geral/CC"), contact).toString());
    edtCCO->setText(ini.value(QStringLiteral("Geral/CCO"), contact).toString());
    // The server fields are set after the type, because choosing it clears them and may enter the
    // provider's values. In the other order the stored host, user and port would be lost.
    cxtxtdtHost->setText(ini.value(QStringLiteral("SMTP/Host"), mail::defaultRelayHost()).toString());
    cxtxtdtusername->setText(ini.value(QStringLiteral("SMTP/Username"), mail::defaultRelayUser()).toString());
    // The default relay's port (587 unless the installation says otherwise),
    // also in place of a stored port that is no port at all.
    const QString port = ini.value(QStringLiteral("SMTP/Porta"), mail::defaultRelayPort()).toString();
    // A stored "abc", for example, is replaced in the field by the default port, logged, and
    // reported to the user. The field is corrected first because the message reads the port in use
    // from it, and SMTPSetup below needs it too.
    if (mail::portNumber(port) > 0) {
        cxtxtdtporta->setText(port);
    } else {
        cxtxtdtporta->setText(mail::defaultRelayPort());
        // Logged as the settings store logs a value it cannot convert.
        Reporter().SetiLogString(errorContextLine(QStringLiteral("'%1' is not a valid integer value").arg(port),
                                                  {QStringLiteral("uSMTPConfig"), QStringLiteral("IniRead"),
                                                   QStringLiteral("Leitura da porta")}));
        ui::showMessage(this,
                        QStringLiteral("O campo \"Porta\" das configurações de e-mail (%1) tinha \"%2\", que não é "
                                       "uma porta de 1 a 65535; foi usada a porta %3.")
                            .arg(FIniFileName, port, cxtxtdtporta->text()),
                        ui::DialogKind::Warning);
    }
    // Without a stored password the field keeps what the provider step put there.
    const QString senha = ini.value(QStringLiteral("SMTP/Senha")).toString();
    if (!senha.isEmpty())
        cxtxtdtsenha->setText(CipherText(QStringLiteral("D"), senha, QString()));
    // Comes last so that m_server and m_company take the values just loaded.
    SMTPSetup();
}

bool TfrmSMTPConfig::IniWrite()
{
    // FIni is created in Inicializar, so without this test the next line would dereference a null
    // pointer.
    if (!FInitiated)
        return false;
    comm::PlainIni &ini = *FIni;
    // The values go into FIni's map first and stay there when the save fails; a later call sets
    // them again from the fields.
    ini.setValue(QStringLiteral("Geral/SMTPType"), QString::number(cbbSMTPType->currentIndex()));
    ini.setValue(QStringLiteral("Geral/UserName"), edtNome->text());
    ini.setValue(QStringLiteral("Geral/Empresa"), edtEmpresa->text());
    ini.setValue(QStringLiteral("Geral/email"), edtEMail->text());
    ini.setValue(QStringLiteral("Geral/CC"), edtCC->text());
    ini.setValue(QStringLiteral("Geral/CCO"), edtCCO->text());
    ini.setValue(QStringLiteral("SMTP/Host"), cxtxtdtHost->text());
    ini.setValue(QStringLiteral("SMTP/Username"), cxtxtdtusername->text());
    ini.setValue(QStringLiteral("SMTP/Porta"), cxtxtdtporta->text());
    // IniRead makes the matching call with "D", so the two must change together or stored
    // passwords could no longer be read.
    ini.setValue(QStringLiteral("SMTP/Senha"), CipherText(QStringLiteral("C"), cxtxtdtsenha->text(), QString()));
    QString error;
    // The file has a password entry, hence the owner-only save.
    if (ini.save(true, &error))
        return true;
    addInfo(QStringLiteral("Não foi possível gravar ") + FIniFileName);
    ui::reportSaveFailure(this, FIniFileName, error);
    return false;
}

void TfrmSMTPConfig::setStyles()
{
    // The program's visual style is applied application-wide; the group boxes
    // and buttons follow it without a skin of their own.
}

void TfrmSMTPConfig::SMTPSetup()
{
    // Kept for SendMail, which puts it in the subject line.
    m_company = edtEmpresa->text();
    // The port is converted first: a bad port stops here, before anything changes.
    mail::ServerSettings server = mail::setupServer(FSMTPType, cxtxtdtHost->text(), cxtxtdtusername->text(),
                                                    cxtxtdtsenha->text(), cxtxtdtporta->text());
    // Cleared after setupServer, so old messages remain if that call throws. A new TLS notice must
    // be added after the clearing to stay visible.
    mmoInfo->clear();
    if (!server.tlsUnavailable.isEmpty())
        addInfo(server.tlsUnavailable);
    // Stored even with a TLS notice: send then refuses the mail with the same text when a TLS mode
    // is set. Jobs already started hold their own copy and are not affected.
    m_server = server;
}

void TfrmSMTPConfig::SMTPFieldsClear()
{
    cxtxtdtHost->clear();
    cxtxtdtusername->clear();
    cxtxtdtporta->clear();
    cxtxtdtsenha->clear();
}

void TfrmSMTPConfig::cbbSMTPTypePropertiesChange()
{
    // Cleared before the lookup, so an unknown choice, such as index -1, leaves the four server
    // fields empty. FSMTPType then keeps its earlier value.
    SMTPFieldsClear();
    const mail::ProviderStep step = mail::providerStep(cbbSMTPType->currentIndex());
    if (!step.known)
        return;
    // SMTPSetup passes this value, not the combo box index, to setupServer. Choosing a provider
    // alone does not alter m_server.
    FSMTPType = step.type;
    cxtxtdtHost->setText(step.host);
    cxtxtdtusername->setText(step.user);
    cxtxtdtsenha->setText(step.password);
    cxtxtdtporta->setText(step.port);
    lblCondicoes->setVisible(step.linkVisible);
    if (step.linkVisible)
        lblCondicoes->setText(step.linkText);
}

void TfrmSMTPConfig::cxbtnDefaultClick()
{
    // Replaces the text of the four fields and no more; the values take effect at the next
    // SMTPSetup and reach the file when accepted.
    cxtxtdtHost->setText(mail::defaultRelayHost());
    cxtxtdtusername->setText(mail::defaultRelayUser());
    cxtxtdtsenha->setText(mail::defaultRelayPassword());
    cxtxtdtporta->setText(mail::defaultRelayPort());
}

void TfrmSMTPConfig::lblSeiClick() { cxgrpbxSMTP->setEnabled(true); }

void TfrmSMTPConfig::lblCondicoesClick()
{
    // The page is found by the link's caption, so the texts set by the provider step and those
    // conditionsPage knows must agree. An empty result opens nothing.
    const QString page = mail::conditionsPage(lblCondicoes->text());
    if (page.isEmpty())
        return;
    // The help pages travel with the program, in "help/" beside it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(ExeFolder + QStringLiteral("help/") + page));
}

bool TfrmSMTPConfig::portUsable()
{
    // Both buttons stop before SMTPSetup when this returns false; the user has then already been
    // told why in lblInfo.
    if (mail::portNumber(cxtxtdtporta->text()) > 0)
        return true;
    lblInfo->setText(QStringLiteral("Informe no campo \"Porta\" um número de 1 a 65535."));
    return false;
}

void TfrmSMTPConfig::btnAceitarClick()
{
    if (!portUsable())
        return;
    // Runs before IniWrite because it clears mmoInfo; the other way round it would wipe a save
    // failure noted there. The new settings also hold for this session when the file cannot be
    // written.
    SMTPSetup();
    if (IniWrite())
        lblInfo->setText(QStringLiteral("Gravado com sucesso."));
}

void TfrmSMTPConfig::cxbtnTestarClick()
{
    // An empty field stops the test without a word; a port that is no port is named.
    FTestOK = false;
    // The test uses what is in the fields now, saved or not, and writes nothing to the file. With
    // an empty port SMTPSetup is skipped and the test below returns.
    if (!cxtxtdtporta->text().isEmpty()) {
        if (!portUsable())
            return;
        SMTPSetup();
    }
    if (cxtxtdtHost->text().isEmpty() || cxtxtdtusername->text().isEmpty() || cxtxtdtporta->text().isEmpty()
        || cxtxtdtsenha->text().isEmpty())
        return;
    const QStringList lines = {QStringLiteral("Teste de envio com configurações do usuário. Para SMTP Config Orvan.")};
    // Copied because the field may be edited before the transfer ends, and the message must name
    // the address really used.
    const QString to = edtEMail->text();
    // Allows one test at a time. SendMail calls the callback when offline as well, so the button
    // is enabled again on that path too.
    cxbtnTestar->setEnabled(false);
    // The server's user name is the sender and the address from the form the recipient; priority 0
    // marks the mail as highest, and true asks for a receipt.
    SendMail(QStringLiteral("Teste de envio SMTP Config Orvan"), lines, cxtxtdtusername->text(), to, QString(),
             QString(), 0, true, nullptr, [this, to](bool ok, const QString &error) {
                 cxbtnTestar->setEnabled(true);
                 FTestOK = ok;
                 if (ok)
                     ui::showMessage(this, QStringLiteral("Uma mensagem foi enviada para: ") + to);
                 else
                     ui::showMessage(this, QStringLiteral("Erro! ") + error, ui::DialogKind::Error);
             });
}

bool TfrmSMTPConfig::SendMail(const QString &aAssunto, const QStringList &aMessage, const QString &aFrom,
                              const QString &aTo, const QString &aCC, const QString &aCCO, int aPrioridade,
                              bool aConfirm, QStringList *aAnexoUsr, MailDone done)
{
    // Offline, the callback and the signal both run before this call returns, with an empty error
    // text. Otherwise true means only that the transfer was started; its result follows later
    // through the same two.
    if (!InternetOnline) {
        if (done)
            done(false, QString());
        emit mailFinished(false);
        return false;
    }
    mail::Message message;
    message.attachments = aAnexoUsr ? *aAnexoUsr : QStringList();
    // ExeFolder is joined without a separator, here and in lblCondicoesClick, so it must already
    // end in one.
    const QString logo = ExeFolder + QStringLiteral("Orvan Logo Bilboard.jpg");
    if (QFileInfo::exists(logo)) {
        // The logo also goes into the caller's list, which therefore changes during the call. The
        // pointer is not kept afterwards.
        message.attachments << logo;
        if (aAnexoUsr)
            aAnexoUsr->append(logo);
    }
    message.from = aFrom;
    message.to = aTo;
    message.cc = aCC;
    message.bcc = aCCO;
    message.priority = aPrioridade;
    message.subject = aAssunto + QStringLiteral("Feed From: ") + m_company;
    message.lines = aMessage;
    message.receipt = aConfirm;

    // The job takes copies of the settings and the message, so later edits do not reach it. It has
    // no parent: the finished handler deletes it, or the destructor if the window goes first.
    auto *job = new mail::MailJob(m_server, message);
    m_jobs << job;
    // Connected before start, so even a transfer that ends at once is noticed. With this window as
    // context, the handler runs on its thread and may touch widgets.
    connect(job, &QThread::finished, this, [this, job, done] {
        // Removed first, so pendingMails no longer counts this job when the callback or a
        // mailFinished receiver asks.
        m_jobs.removeAll(job);
        const mail::Outcome outcome = job->outcome();
        // deleteLater, not delete, since this runs in a handler of the job's own signal. The
        // outcome was copied above and stays valid for the callback.
        job->deleteLater();
        if (!outcome.ok)
            addInfo(outcome.error);
        if (done)
            done(outcome.ok, outcome.error);
        emit mailFinished(outcome.ok);
    });
    job->start();
    return true;
}

int TfrmSMTPConfig::pendingMails() const
{
    int n = 0;
    // An entry whose job has been deleted reads as null and is not counted.
    for (const auto &job : m_jobs)
        n += job ? 1 : 0;
    return n;
}

void TfrmSMTPConfig::addInfo(const QString &text) { mmoInfo->appendPlainText(text); }

} // namespace quillet
