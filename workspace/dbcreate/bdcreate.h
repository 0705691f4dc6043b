#pragma once
// The database creation window: writes a CREATE DATABASE script from a folder
// and a file name, lets the developer edit it and runs it through the data
// module's script runner, which creates the file. The script is never saved.

#include "databaseworker.h"
#include "formbasic.h"

#include <QPointer>

#include <exception>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillet {

class ConnectionSession;

class SqlEditor;

class TfrmBDCreate : public TformBasic {
    Q_OBJECT
public:
    // The session as the main window configured it (ConfigureConnection):
    // the script runs on its worker, on the runner's connection with its
    // library, user and password.
    explicit TfrmBDCreate(ConnectionSession *session, QWidget *parent = nullptr);

    // Must run before "Execute" does anything.
    void Inicializar(const QString &path);
    void GenerateScript(const QString &fileName);
    // The runner's statement callback while this window runs a script.
    void ShowParsedStatement(const QString &statement);

    QString p_Path() const { return FPath; }
    bool p_Initiated() const { return FInitiated; }
    // The file a freshly generated statement would name.
    QString DatabaseFileName() const;

    SqlEditor *advMemoScript = nullptr;
    QLabel *cxlbl1 = nullptr;
    QLineEdit *cxTextEditBDFolder = nullptr;
    QLabel *cxlblNomedoBanco = nullptr;
    QLineEdit *cxTextEditBDName = nullptr;
    QPushButton *cxbtnPath = nullptr;
    QPushButton *cxBtnGerar = nullptr;
    QPushButton *cxbtnExecScript = nullptr;
    QPushButton *cxbtnCancel = nullptr; // "Cancelar", while the script runs
    QLabel *lblExecProcTrig = nullptr;
    QPlainTextEdit *mmoParse = nullptr;

    // Closing while the script runs cancels it first.
    void done(int result) override;

private:
    void cxBtnGerarClick();
    void cxbtnPathClick();
    void cxbtnExecScriptClick();
    void runScript(const QStringList &lines);
    void startRun(const QStringList &lines);
    void runFailed(std::exception_ptr error);
    void setStatus(const QString &text);
    void endRun();

    QPointer<ConnectionSession> m_session;
    db::JobHandle m_job;
    QString FPath;
    bool FInitiated = false;
};

} // namespace quillet
