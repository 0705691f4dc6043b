#pragma once
// The suggestions window: a message to the makers composed of typed parts,
// kept as "<title>.Mess", sent through the mail settings window, and listed
// in the history "MensagensEnviadas.ArqMess" to view, delete or send again.
// TfrmSugestoesFB is the docked variant with one explanatory label.

#include "formbasic.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace quillet {

class SqlEditor;
class TIniManager;
class TfrmSMTPConfig;

class TfrmSugestoes : public TformBasic {
    Q_OBJECT
public:
    // smtp: the mail settings window whose edits and SendMail this one uses
    // (may be null: then nothing is sent). Usable on its own or docked.
    explicit TfrmSugestoes(TfrmSMTPConfig *smtp = nullptr, QWidget *parent = nullptr);
    ~TfrmSugestoes() override;

    void inicializar(const QString &aPath);
    // Opens the message of the title and lists it in the history; false,
    // with the user told why, when the history was not written.
    bool CriarMess(const QString &aProject);
    void setStyles();
    void setMailSettings(TfrmSMTPConfig *smtp) { m_smtp = smtp; }

    void MessListLoad();
    // The writers answer whether the file was written.
    [[nodiscard]] bool MessListSave();
    void MessAdd();
    [[nodiscard]] bool MessAppendPart();
    [[nodiscard]] bool MessWriteHeader();
    void MessBodyShow();
    void MessHistoryShow(const QString &entry);
    void MessDelete(const QString &name);
    void MessResend();

    void cxbtnAddToMessClick();
    void cxbtnEnviarClick();
    void cxbtnLimparTudoClick();
    void excluirSelecionadoClick();
    void reenviarSelecionadoClick();

private:
    // The store of the title's message file, kept while parts are added.
    void openMessage(const QString &title);
    // Lists the title in the history unless it is there; false, with the
    // user told why, when the history was not written.
    bool listMessage(const QString &title);
public:

    const QString &p_Email() const { return FEmail; }
    void setP_Email(const QString &v) { FEmail = v; }
    const QString &p_To() const { return FTo; }
    void setP_To(const QString &v) { FTo = v; }
    const QString &p_CC() const { return FCC; }
    void setP_CC(const QString &v) { FCC = v; }
    const QString &p_CCO() const { return FCCO; }
    void setP_CCO(const QString &v) { FCCO = v; }
    const QString &p_Project() const { return FProject; }
    void setP_Project(const QString &v) { FProject = v; }
    // The message being composed and the one shown in the history (or null).
    TIniManager *message() const { return FMensagem.get(); }
    TIniManager *shownHistory() const { return FMessHistory.get(); }

    QTabWidget *cxPageControl1 = nullptr;
    QLineEdit *cxtextedtTitulo = nullptr;
    QLineEdit *cxtextedtUsrNameReg = nullptr;
    QLineEdit *cxtextedtMessTitle = nullptr;
    QComboBox *jvComboBoxOQ = nullptr;
    QPlainTextEdit *cxmemoOQ = nullptr;
    QPushButton *cxbtnAddToMess = nullptr;
    QLabel *lblAdded = nullptr;
    QPushButton *cxbtnEnviar = nullptr;
    QPushButton *cxbtnLimparTudo = nullptr;
    SqlEditor *advMemoMessBody = nullptr;
    QSplitter *splitter = nullptr;
    QListWidget *cxListBoxMessList = nullptr;
    SqlEditor *advMemoMessHistory = nullptr;

signals:
    // After a send started by "Enviar" or "Reenviar selecionado" has finished.
    void sendFinished(bool ok);

protected:
    QWidget *composePage = nullptr;
    QLayout *composeButtons = nullptr;

private:
    void buildWindow();

    QString FPath;
    bool FInitiated = false;
    bool FAdded = false;
    std::unique_ptr<TIniManager> FArqs;
    std::unique_ptr<TIniManager> FMensagem;
    std::unique_ptr<TIniManager> FMessHistory;
    QString FTo, FEmail, FCC, FCCO, FProject;
    QPointer<TfrmSMTPConfig> m_smtp;
};

class TfrmSugestoesFB : public TfrmSugestoes {
    Q_OBJECT
public:
    explicit TfrmSugestoesFB(TfrmSMTPConfig *smtp = nullptr, QWidget *parent = nullptr);
    QLabel *lblInfo = nullptr;
};

} // namespace quillet
