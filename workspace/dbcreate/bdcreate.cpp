/*
 * Builds a window that writes a CREATE DATABASE script from a folder and a file name, lets the
 * user edit it, and runs it. Inicializar has to be called after construction: it generates the
 * first script and sets the flag without which the Execute button does nothing. Execute takes the
 * lines from the editor, waits a second, then hands them to the session as a job whose work runs
 * on a worker. Parsed statements are posted back to the window thread, and success and failure
 * both pass through endRun, which restores the buttons.
 */
#include "bdcreate.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "exceptions.h"
#include "dialogs.h"
#include "frametop.h"
#include "installsettings.h"
#include "profiles.h"
#include "sqleditor.h"
#include "sqllexer.h"
#include "textroutines.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QString kSep = QStringLiteral("/");
// The sample folder the window starts with.
const QString kSampleFolder = QStringLiteral("/Path/");

// Lets a file name be appended directly to the result: "/data" becomes "/data/", while "/data/"
// comes back unchanged. An empty folder gives "/".
QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(kSep) ? folder : folder + kSep;
}

} // namespace

// Builds the widgets under content() and connects the buttons, but leaves the script editor
// without a script. FInitiated stays false here, so cxbtnExecScriptClick returns at once until
// Inicializar has run.
TfrmBDCreate::TfrmBDCreate(ConnectionSession *session, QWidget *parent)
    : TformBasic(parent, QStringLiteral("Orvan - Criação de Database")), m_session(session)
{
    setObjectName(QStringLiteral("frmBDCreate"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);

    advMemoScript = new SqlEditor(content());
    advMemoScript->setSqlAssist(true); // keywords: there is no database yet
    advMemoScript->setObjectName(QStringLiteral("advMemoScript"));
    advMemoScript->setLexer(new SqlLexer(advMemoScript));
    layout->addWidget(advMemoScript, 1);

    auto *grid = new QGridLayout;
    cxlbl1 = new QLabel(QStringLiteral("Pasta do Banco"), content());
    cxlbl1->setObjectName(QStringLiteral("cxlbl1"));
    cxTextEditBDFolder = new QLineEdit(kSampleFolder, content());
    cxTextEditBDFolder->setObjectName(QStringLiteral("cxTextEditBDFolder"));
    cxbtnPath = new QPushButton(QStringLiteral("Criar nesta pasta"), content());
    cxbtnPath->setObjectName(QStringLiteral("cxbtnPath"));
    cxlblNomedoBanco = new QLabel(QStringLiteral("Nome do banco"), content());
    cxlblNomedoBanco->setObjectName(QStringLiteral("cxlblNomedoBanco"));
    cxTextEditBDName = new QLineEdit(QStringLiteral("DataBase.FDB"), content());
    cxTextEditBDName->setObjectName(QStringLiteral("cxTextEditBDName"));
    cxBtnGerar = new QPushButton(QStringLiteral("Gerar Script"), content());
    cxBtnGerar->setObjectName(QStringLiteral("cxBtnGerar"));
    cxbtnExecScript = new QPushButton(QStringLiteral("Execute"), content());
    cxbtnExecScript->setObjectName(QStringLiteral("cxbtnExecScript"));
    cxbtnCancel = new QPushButton(QStringLiteral("Cancelar"), content());
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    // Hidden while nothing runs: startRun shows it just before the job starts and endRun hides it
    // again.
    cxbtnCancel->hide();
    lblExecProcTrig = new QLabel(QStringLiteral("Ainda não executado"), content());
    lblExecProcTrig->setObjectName(QStringLiteral("lblExecProcTrig"));
    grid->addWidget(cxlbl1, 0, 0);
    grid->addWidget(cxTextEditBDFolder, 0, 1);
    grid->addWidget(cxbtnPath, 0, 2);
    grid->addWidget(cxlblNomedoBanco, 1, 0);
    grid->addWidget(cxTextEditBDName, 1, 1);
    grid->addWidget(cxBtnGerar, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto *run = new QHBoxLayout;
    run->addWidget(lblExecProcTrig, 1);
    run->addWidget(cxbtnExecScript);
    run->addWidget(cxbtnCancel);
    layout->addLayout(run);

    mmoParse = new QPlainTextEdit(QStringLiteral("mmoParse"), content());
    mmoParse->setObjectName(QStringLiteral("mmoParse"));
    mmoParse->setFixedHeight(64);
    layout->addWidget(mmoParse);

    connect(cxBtnGerar, &QPushButton::clicked, this, &TfrmBDCreate::cxBtnGerarClick);
    connect(cxbtnPath, &QPushButton::clicked, this, &TfrmBDCreate::cxbtnPathClick);
    connect(cxbtnExecScript, &QPushButton::clicked, this, &TfrmBDCreate::cxbtnExecScriptClick);
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->cancel(m_job);
    });

    // FormCreate
    FInitiated = false;
    setP_Width(636);
    setP_Height(547);
    setP_Position(Qt::WindowModal);
    frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Criando BD..."));
}

void TfrmBDCreate::Inicializar(const QString &path)
{
    FPath = path.isEmpty() ? kSampleFolder : path;
    // GenerateScript takes the folder from its edit, so the path passed here
    // does not reach the script.
    GenerateScript(cxTextEditBDName->text());
    // Set only after the script exists, because this flag is what lets the Execute button through.
    FInitiated = true;
}

// Replaces the whole editor text, so changes made by hand are lost. The folder is read from its
// edit, not from FPath, and FPath is then updated with a trailing separator for DatabaseFileName
// to use. A name equal to NoneText() becomes DATABASE.GDB.
void TfrmBDCreate::GenerateScript(const QString &fileName)
{
    FPath = withTrailingSeparator(cxTextEditBDFolder->text());
    const QString name = fileName == NoneText() ? QStringLiteral("DATABASE.GDB") : fileName;
    // The CREATE DATABASE statement spans the last three lines, and only the PAGE_SIZE line
    // carries the semicolon that ends it. With folder "/data" and name "a.fdb" its first line
    // reads CREATE DATABASE '/data/a.fdb'.
    advMemoScript->setTextLines({
        QStringLiteral("/*"),
        QStringLiteral("Este script não é salvo... apenas executado."),
        QStringLiteral("Faça as alterações de usuário e senha caso seja necessário"),
        QStringLiteral("Por favor! Use o botão gerar script para usar os edits"),
        QStringLiteral("*/"),
        QString(),
        QStringLiteral("SET SQL DIALECT 3;"),
        QString(),
        QStringLiteral("CREATE DATABASE '") + FPath + name + u'\'',
        QStringLiteral("USER 'SYSDBA' PASSWORD '") + InstallSettings::defaultAdminPassword() + u'\'',
        QStringLiteral("PAGE_SIZE 4096;"),
    });
}

// Joins FPath and the name without adding a separator, relying on GenerateScript having left one
// at the end of FPath. The NoneText() fallback has to stay the same as the one there, or the
// existence check would look at a different file than the generated script names.
QString TfrmBDCreate::DatabaseFileName() const
{
    const QString name = cxTextEditBDName->text();
    return FPath + (name == NoneText() ? QStringLiteral("DATABASE.GDB") : name);
}

void TfrmBDCreate::ShowParsedStatement(const QString &statement)
{
    mmoParse->setPlainText(statement);
}

// A name that fileNameProblem rejects stops here with a warning, leaving both FPath and the script
// in the editor as they were.
void TfrmBDCreate::cxBtnGerarClick()
{
    const QString problem = profiles::fileNameProblem(cxTextEditBDName->text());
    if (!problem.isEmpty()) {
        ui::showMessage(this, problem, ui::DialogKind::Warning);
        return;
    }
    FPath = cxTextEditBDFolder->text();
    GenerateScript(cxTextEditBDName->text());
}

void TfrmBDCreate::cxbtnPathClick()
{
    // An empty result means no folder was chosen, and then nothing changes.
    const QString folder = ui::chooseFolder(this, QStringLiteral("Pasta do Banco"), cxTextEditBDFolder->text());
    if (folder.isEmpty())
        return;
    FPath = folder;
    // Has to come before GenerateScript, which reads the folder from this edit and would otherwise
    // write the previous one into the script.
    cxTextEditBDFolder->setText(folder);
    GenerateScript(cxTextEditBDName->text());
}

void TfrmBDCreate::cxbtnExecScriptClick()
{
    if (!FInitiated)
        return;
    // Only a plain file counts: a name that points at a folder is never
    // offered for deletion.
    const QString file = DatabaseFileName();
    if (QFileInfo(file).isFile()) {
        // Declining ends the whole action: the file stays and the script is not started.
        if (!ui::askYesNo(this, QStringLiteral("Arquivo existe. Apagar?"), QString(),
                          ui::DialogKind::Warning)) {
            ui::showMessage(this, QStringLiteral("ABORTANDO"));
            return;
        }
        QFile::remove(file);
    }
    runScript(advMemoScript->textLines());
}

// The lines are captured by value at the click, so typing in the editor during the one-second wait
// does not alter what runs. Marks and the hint from an earlier failure are cleared first.
void TfrmBDCreate::runScript(const QStringList &lines)
{
    advMemoScript->clearErrors();
    lblExecProcTrig->setToolTip(QString());
    setStatus(QStringLiteral("Executando..."));
    // Stays disabled through the wait and the run, so a second click cannot start another run;
    // endRun enables it again.
    cxbtnExecScript->setEnabled(false);
    // The status shows for a second before the run starts; the window stays live.
    QTimer::singleShot(1000, this, [this, lines] { startRun(lines); });
}

void TfrmBDCreate::startRun(const QStringList &lines)
{
    // Goes through runFailed like any other failure, so the Execute button is enabled again and
    // the reason lands in the hint.
    if (!m_session) {
        runFailed(std::make_exception_ptr(Exception(QStringLiteral("Sem módulo de dados."))));
        return;
    }
    // Becomes null when the window is destroyed. The posted call tests it on the window thread, so
    // a statement arriving late is dropped instead of reaching a deleted window.
    QPointer<TfrmBDCreate> self(this);
    cxbtnCancel->show();
    // The first callable does the database work, the second handles success and the third receives
    // the exception. The returned job is kept so that the cancel button and done() can name it to
    // the session.
    m_job = m_session->run(
        this,
        [lines, self](db::TDMPrinc &dm) {
            db::ScriptRunner *runner = dm.UIBScript1;
            runner->setScript(lines);
            // Called on the worker: the statement reaches the memo on the window thread.
            runner->setOnParse([self](const QString &statement) {
                // Posting to qApp rather than to the window keeps the worker from touching the
                // window object itself; the queued call looks at it later, on the application's
                // thread.
                QMetaObject::invokeMethod(qApp, [self, statement] {
                    if (self)
                        self->ShowParsedStatement(statement);
                }, Qt::QueuedConnection);
            });
            // The destructor removes the callback when the work ends, including when ExecuteScript
            // or Commit throws, so the runner does not keep it for a later script.
            struct ClearParse {
                db::ScriptRunner *r;
                ~ClearParse() { r->clearOnParse(); }
            } clear{runner};
            runner->ExecuteScript();
            // The commit comes before the disconnects below, while the connection the transaction
            // belongs to is still open.
            if (db::DatabaseTransaction *tr = runner->Transaction())
                tr->Commit();
            // The runner's connection holds the new database (with local access
            // that is UIBDBLocal): let it go too, so the file is free and the next
            // connect attaches to what the profile names.
            if (db::DatabaseConnection *used = runner->DataBase())
                used->setConnected(false);
            dm.UIBDB1->setConnected(false);
        },
        [this] {
            endRun();
            setStatus(QStringLiteral("Executado."));
        },
        [this](std::exception_ptr error) { runFailed(error); });
}

// Shared by success and failure. Dropping the job here means a later cancel no longer refers to
// the finished run.
void TfrmBDCreate::endRun()
{
    m_job.reset();
    cxbtnCancel->hide();
    cxbtnExecScript->setEnabled(true);
}

// Asks the session to cancel the current job before the base class closes the window, so closing
// during a run does not simply leave it going.
void TfrmBDCreate::done(int result)
{
    if (m_session)
        m_session->cancel(m_job);
    TformBasic::done(result);
}

void TfrmBDCreate::runFailed(std::exception_ptr error)
{
    // Runs first so the buttons are usable again whatever the type of the error.
    endRun();
    // The status says it failed; the reason is on the status label's hint
    // and the failing statement is marked in the editor.
    try {
        // Rethrowing is how the stored exception gets back its type: a script error supplies a
        // reason and a line, anything else only a message.
        std::rethrow_exception(error);
    } catch (const db::EScriptError &script) {
        lblExecProcTrig->setToolTip(script.reason());
        if (script.line() > 0)
            advMemoScript->markErrorLine(script.line() - 1);
    } catch (...) {
        lblExecProcTrig->setToolTip(errorMessage(std::current_exception()));
    }
    setStatus(QStringLiteral("Ainda não executado. Except"));
}

void TfrmBDCreate::setStatus(const QString &text)
{
    lblExecProcTrig->setText(text);
}

} // namespace quillet
