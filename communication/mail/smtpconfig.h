#pragma once
// The mail settings window: the user's identity, the outgoing server, the
// file "SMTPConfig.ini", and SendMail, the one way the program sends mail.
// A transfer runs on a worker thread; its outcome comes back to this
// window's thread, so the window never freezes while a mail goes out.

#include "formbasic.h"
#include "plainini.h"
#include "mailtransport.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillet {

class LinkLabel;
namespace mail {
class MailJob;
}

class TfrmSMTPConfig : public TformBasic {
    Q_OBJECT
public:
    // Usable on its own (show it) or docked (MostraDocked into a page).
    explicit TfrmSMTPConfig(QWidget *parent = nullptr);
    ~TfrmSMTPConfig() override;

    void Inicializar(const QString &aPath);
    void IniRead();
    // False, with the user told why, when the file was not written.
    bool IniWrite();
    void setStyles();
    void SMTPSetup();
    void SMTPFieldsClear();

    // Called once with the outcome on this window's thread; error is the
    // text added to mmoInfo ("" when nothing was tried).
    using MailDone = std::function<void(bool ok, const QString &error)>;
    // Starts sending one mail. False when it is refused at once (no internet:
    // then done(false, "") has already run); true when the transfer started.
    // The logo, when present beside the program, is appended to aAnexoUsr
    // (when given) and attached.
    bool SendMail(const QString &aAssunto, const QStringList &aMessage, const QString &aFrom,
                  const QString &aTo, const QString &aCC, const QString &aCCO, int aPrioridade,
                  bool aConfirm, QStringList *aAnexoUsr = nullptr, MailDone done = {});
    // Transfers still running.
    int pendingMails() const;

    void cbbSMTPTypePropertiesChange();
    void cxbtnDefaultClick();
    void lblSeiClick();
    void lblCondicoesClick();
    void btnAceitarClick();
    void cxbtnTestarClick();

    bool p_TestOK() const { return FTestOK; }
    const QString &p_SMTPType() const { return FSMTPType; }
    void setP_SMTPType(const QString &type) { FSMTPType = type; }
    QString iniFileName() const { return FIniFileName; }
    // The server settings the last SMTPSetup made.
    const mail::ServerSettings &serverSettings() const { return m_server; }

    QWidget *pnlFundo = nullptr;
    QGroupBox *cxGroupBox3 = nullptr;
    QLineEdit *edtNome = nullptr;
    QLineEdit *edtEmpresa = nullptr;
    QLineEdit *edtEMail = nullptr;
    QLineEdit *edtCC = nullptr;
    QLineEdit *edtCCO = nullptr;
    QGroupBox *cxgrpbxSMTP = nullptr;
    QComboBox *cbbSMTPType = nullptr;
    QLineEdit *cxtxtdtHost = nullptr;
    QLineEdit *cxtxtdtusername = nullptr;
    QLineEdit *cxtxtdtporta = nullptr;
    QLineEdit *cxtxtdtsenha = nullptr;
    QPushButton *cxbtnDefault = nullptr;
    QLabel *lbl1 = nullptr;
    QPlainTextEdit *mmoInfo = nullptr;
    LinkLabel *lblSei = nullptr;
    LinkLabel *lblCondicoes = nullptr;
    QPushButton *cxbtnTestar = nullptr;
    QPushButton *btnAceitar = nullptr;
    QLabel *lblInfo = nullptr;

signals:
    void mailFinished(bool ok);

private:
    void buildWindow();
    void addInfo(const QString &text);
    // False, with the field named in lblInfo, when the port text is no port.
    bool portUsable();

    std::unique_ptr<comm::PlainIni> FIni;
    QString FIniFileName;
    QString FPath;
    bool FInitiated = false;
    bool FTestOK = false;
    QString FSMTPType;
    QString m_company;
    mail::ServerSettings m_server;
    QList<QPointer<mail::MailJob>> m_jobs;
};

} // namespace quillet
