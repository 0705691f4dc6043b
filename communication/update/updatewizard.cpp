/*
 * Shows the update as a wizard of six pages: welcome, check, licence, components, download, done.
 * Network and disk work goes through one update engine on a worker thread, one step at a time;
 * when a step ends, its result is handed back to the interface thread, which fills the page and
 * opens or keeps shut its way on. What the check brings back is kept in m_check and decides the
 * later pages: whether a licence is shown, which files are listed, what is downloaded. Steps share
 * one cancel flag, set when the wizard closes or is destroyed and cleared when the next step
 * starts. The pages are built once in the constructor, and their content is filled in as they are
 * reached.
 */
#include "updatewizard.h"

#include "mailtransport.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWizardPage>

namespace quillet {

namespace {

// A page whose "next" waits for a step of the wizard.
class GatedPage : public QWizardPage {
public:
    using QWizardPage::QWizardPage;
    // QWizard asks this to decide whether the button leading on is enabled.
    bool isComplete() const override { return m_complete; }
    // The signal makes QWizard ask isComplete() again; without it the button would keep its old
    // state after the flag changes. Widgets are touched as a result, so call this from the
    // interface thread.
    void setComplete(bool complete)
    {
        m_complete = complete;
        emit completeChanged();
    }

private:
    // Open unless told otherwise, so a page that must wait has to be closed explicitly, as
    // buildPages, startCheck and startDownload do.
    bool m_complete = true;
};

// The label has no parent yet; the caller passes it to a layout, whose page then owns it. A null
// objectName leaves the label unnamed.
QLabel *wrapped(const QString &text, const char *objectName = nullptr)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// The band at the left: 300 pixels of the program's colours and logo.
QPixmap band(int height)
{
    QPixmap pixmap(300, height);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0, 128, 128));
    g.setColorAt(1, QColor(10, 40, 60));
    // A new pixmap has undefined content, so the gradient has to cover all of it before anything
    // else is drawn.
    p.fillRect(pixmap.rect(), g);
    // A missing logo resource gives a null pixmap, and the band is then drawn without it. Scaled
    // to 256 pixels, the logo starts at x = 22 because (300 - 256) / 2 = 22 centres it.
    const QPixmap logo(QStringLiteral(":/quillet/images/quillet-256.png"));
    if (!logo.isNull())
        p.drawPixmap(22, 40, logo.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    // The caption sits in a strip 40 pixels high that starts 80 above the bottom: with height 460
    // it covers y = 380 to 420, below the logo, which ends at 296.
    p.drawText(QRect(0, height - 80, 300, 40), Qt::AlignCenter, QStringLiteral("Atualização"));
    return pixmap;
}

QString sizeText(qint64 bytes)
{
    return bytes < 1024 ? QStringLiteral("%1 bytes").arg(bytes)
                        : QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
}

} // namespace

TfrmUpdateWizard::TfrmUpdateWizard(const QString &currentVersion, const QString &installRoot,
                                   const QString &workFolder, QWidget *parent)
    : QWizard(parent), m_currentVersion(currentVersion)
{
    // The transfer library's global set-up is not thread-safe: here, before any worker.
    mail::initialiseLibrary();
    m_engine = std::make_unique<update::UpdateEngine>(update::updateServer(), update::updatePublicKey(),
                                                      installRoot, workFolder);
    setObjectName(QStringLiteral("tmsUpdateWizard1"));
    ui::rememberPlacement(this);
    setWindowTitle(QStringLiteral("Atualização"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setOption(QWizard::NoBackButtonOnLastPage);
    auto *side = new QLabel;
    side->setObjectName(QStringLiteral("imgBand"));
    side->setPixmap(band(460));
    side->setFixedWidth(300);
    side->setAlignment(Qt::AlignTop);
    setSideWidget(side);
    setButtonText(QWizard::NextButton, QStringLiteral("Próximo"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancelar"));
    // The finish button reads as a restart because done() calls m_restart when the wizard is
    // accepted after an update.
    setButtonText(QWizard::FinishButton, QStringLiteral("Reiniciar"));
    setButtonText(QWizard::BackButton, QStringLiteral("Voltar"));
    buildPages();
    resize(820, 500);
    // The new process is started before this one is asked to quit. The first argument is dropped
    // since it is the program's own path, which startDetached takes separately. Being a stored
    // function, the restart can be replaced or emptied; done() checks for the empty case.
    m_restart = [] {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        QCoreApplication::quit();
    };
}

// Destroying a QThread that still runs aborts the program, so the worker is told to stop and
// waited for first. The worker uses the engine and the cancel flag through this object, and both
// still exist while the destructor body runs.
TfrmUpdateWizard::~TfrmUpdateWizard()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void TfrmUpdateWizard::buildPages()
{
    auto *welcome = new QWizardPage;
    welcome->setTitle(QStringLiteral("Atualização"));
    // Set on the page, this text replaces the wizard's own "Próximo" for this page alone.
    welcome->setButtonText(QWizard::NextButton, QStringLiteral("Iniciar"));
    auto *welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->addWidget(wrapped(QStringLiteral("Clique iniciar para verificar se há novas atualizações..."),
                                     "lblBemVindo"));
    welcomeLayout->addStretch(1);
    setPage(WelcomePage, welcome);

    // The pages for check, licence, components and download must stay GatedPage: other methods
    // reach them with page() and an unchecked static_cast.
    auto *checkPage = new GatedPage;
    checkPage->setTitle(QStringLiteral("Nova versão"));
    auto *checkLayout = new QVBoxLayout(checkPage);
    lblStatus = wrapped(QString(), "lblStatus");
    checkLayout->addWidget(lblStatus);
    auto *versions = new QFormLayout;
    lblVersaoAtual = wrapped(m_currentVersion, "lblVersaoAtual");
    lblNovaVersao = wrapped(QString(), "lblNovaVersao");
    auto *current = new QLabel(QStringLiteral("Versão atual"));
    current->setBuddy(lblVersaoAtual);
    auto *newer = new QLabel(QStringLiteral("Nova versão"));
    newer->setBuddy(lblNovaVersao);
    versions->addRow(current, lblVersaoAtual);
    versions->addRow(newer, lblNovaVersao);
    checkLayout->addLayout(versions);
    mmoNovidades = new QPlainTextEdit;
    mmoNovidades->setObjectName(QStringLiteral("mmoNovidades"));
    mmoNovidades->setReadOnly(true);
    auto *notesLabel = new QLabel(QStringLiteral("O que há de novo"));
    notesLabel->setBuddy(mmoNovidades);
    checkLayout->addWidget(notesLabel);
    checkLayout->addWidget(mmoNovidades, 1);
    btnNotepad = new QPushButton(QStringLiteral("Exibir no Notepad"));
    btnNotepad->setObjectName(QStringLiteral("btnNotepad"));
    checkLayout->addWidget(btnNotepad, 0, Qt::AlignRight);
    connect(btnNotepad, &QPushButton::clicked, this, &TfrmUpdateWizard::showNotes);
    setPage(CheckPage, checkPage);

    auto *license = new GatedPage;
    license->setTitle(QStringLiteral("Contrato de licença"));
    auto *licenseLayout = new QVBoxLayout(license);
    mmoLicenca = new QPlainTextEdit;
    mmoLicenca->setObjectName(QStringLiteral("mmoLicenca"));
    mmoLicenca->setReadOnly(true);
    mmoLicenca->setAccessibleName(QStringLiteral("Contrato de licença"));
    licenseLayout->addWidget(mmoLicenca, 1);
    rbAceito = new QRadioButton(QStringLiteral("Aceito"));
    rbAceito->setObjectName(QStringLiteral("rbAceito"));
    rbNaoAceito = new QRadioButton(QStringLiteral("Não aceito"));
    rbNaoAceito->setObjectName(QStringLiteral("rbNaoAceito"));
    rbNaoAceito->setChecked(true);
    licenseLayout->addWidget(rbAceito);
    licenseLayout->addWidget(rbNaoAceito);
    // The two radio buttons share a parent and so exclude each other; watching one is enough, as
    // choosing "Não aceito" switches this one off and closes the page again.
    connect(rbAceito, &QRadioButton::toggled, license, [license](bool on) { license->setComplete(on); });
    // Needed because a GatedPage starts open and the refusal was checked before the connection
    // existed, so no toggle has closed the page yet.
    license->setComplete(false);
    setPage(LicensePage, license);

    auto *components = new GatedPage;
    components->setTitle(QStringLiteral("Componentes da aplicação disponíveis"));
    auto *componentsLayout = new QVBoxLayout(components);
    lstComponentes = new QListWidget;
    lstComponentes->setObjectName(QStringLiteral("lstComponentes"));
    lstComponentes->setAccessibleName(QStringLiteral("Componentes da aplicação disponíveis"));
    componentsLayout->addWidget(lstComponentes, 1);
    lblPacote = wrapped(QString(), "lblPacote");
    componentsLayout->addWidget(lblPacote);
    btnObterPacote = new QPushButton(QStringLiteral("Obter atualização"));
    btnObterPacote->setObjectName(QStringLiteral("btnObterPacote"));
    componentsLayout->addWidget(btnObterPacote, 0, Qt::AlignRight);
    connect(btnObterPacote, &QPushButton::clicked, this, &TfrmUpdateWizard::getPackage);
    setPage(ComponentsPage, components);

    auto *download = new GatedPage;
    download->setTitle(QStringLiteral("Fazendo o download dos arquivos"));
    auto *downloadLayout = new QFormLayout(download);
    lblDownload = wrapped(QString(), "lblDownload");
    downloadLayout->addRow(lblDownload);
    pbArquivo = new QProgressBar;
    pbArquivo->setObjectName(QStringLiteral("pbArquivo"));
    pbTotal = new QProgressBar;
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    auto *fileLabel = new QLabel(QStringLiteral("Progresso do arquivo atual"));
    fileLabel->setBuddy(pbArquivo);
    auto *totalLabel = new QLabel(QStringLiteral("Progresso total"));
    totalLabel->setBuddy(pbTotal);
    downloadLayout->addRow(fileLabel, pbArquivo);
    downloadLayout->addRow(totalLabel, pbTotal);
    setPage(DownloadPage, download);

    auto *donePage = new QWizardPage;
    donePage->setTitle(QStringLiteral("Atualização concluída..."));
    donePage->setFinalPage(true);
    auto *doneLayout = new QVBoxLayout(donePage);
    lblConcluido = wrapped(QStringLiteral("Clique reiniciar para iniciar a aplicação atualizada."), "lblConcluido");
    doneLayout->addWidget(lblConcluido);
    doneLayout->addStretch(1);
    setPage(DonePage, donePage);
}

// A finished thread stays in m_thread until the next runWorker or the destructor, so a non-null
// pointer alone does not mean that work is going on.
bool TfrmUpdateWizard::busy() const { return m_thread && !m_thread->isFinished(); }

// Runs work on a new thread, then after on the interface thread, then emits stepFinished. Work
// must not touch widgets; it leaves its result in an object shared with after, which reads it once
// the thread has ended.
void TfrmUpdateWizard::runWorker(std::function<void()> work, std::function<void()> after)
{
    // One worker at a time: an earlier thread is waited for, which blocks the interface if it
    // still runs, and then freed.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    // Cleared after the wait, since clearing it earlier could take a pending cancel away from the
    // previous worker.
    m_cancel = false;
    m_thread = QThread::create(std::move(work));
    // With this as context, the signal raised in the worker thread is queued to the thread the
    // wizard lives in, so after may use widgets.
    connect(m_thread, &QThread::finished, this, [this, after = std::move(after)] {
        after();
        emit stepFinished();
    });
    m_thread->start();
}

// QWizard also calls this to work out its buttons, not just on a click, so it must stay free of
// side effects.
int TfrmUpdateWizard::nextId() const
{
    switch (currentId()) {
    case WelcomePage:
        return CheckPage;
    case CheckPage:
        // An update without licence text skips the licence page and its gate.
        return m_check.control.license.isEmpty() ? ComponentsPage : LicensePage;
    case LicensePage:
        return ComponentsPage;
    case ComponentsPage:
        return DownloadPage;
    case DownloadPage:
        return DonePage;
    default:
        return -1;
    }
}

// QWizard calls this when a page is reached going forward, not when the user steps back to it, so
// going back to the check page does not start another check.
void TfrmUpdateWizard::initializePage(int id)
{
    QWizard::initializePage(id);
    if (id == CheckPage)
        startCheck();
    else if (id == ComponentsPage) {
        // The page can be entered again after a step back; without clearing, the files would be
        // listed twice.
        lstComponentes->clear();
        for (const update::UpdateFile &f : m_check.control.files)
            lstComponentes->addItem(f.path + QStringLiteral("  (") + sizeText(f.size) + u')');
        QString why;
        m_canPatch = m_engine->canPatchInPlace(m_check.control, &why);
        const bool hasPackage = m_check.control.package.has_value();
        // Three cases: files can be replaced in place, so no text; they cannot but a package is
        // offered, so the reason plus a hint at the button; neither, so just the reason and the
        // advice to use the package manager.
        lblPacote->setText(m_canPatch ? QString()
                                      : why + QStringLiteral("\nA atualização deve vir pelo gerenciador de pacotes "
                                                             "do sistema.") +
                                            (hasPackage ? QStringLiteral(" Clique \"Obter atualização\" para baixar "
                                                                         "o pacote da nova versão.")
                                                        : QString()));
        btnObterPacote->setVisible(!m_canPatch && hasPackage);
        // When patching in place is not possible the page stays closed, so the download page
        // cannot be reached; fetching the package does not open it either.
        static_cast<GatedPage *>(page(ComponentsPage))->setComplete(m_canPatch);
    } else if (id == DownloadPage)
        startDownload();
}

void TfrmUpdateWizard::startCheck()
{
    auto *gate = static_cast<GatedPage *>(page(CheckPage));
    gate->setComplete(false);
    lblStatus->setText(QStringLiteral("Verificando..."));
    mmoNovidades->clear();
    lblNovaVersao->clear();
    // Held by both lambdas, so the outcome lives until the later of them is gone. The worker
    // writes to this copy and m_check changes on the interface thread alone.
    auto outcome = std::make_shared<update::CheckOutcome>();
    runWorker([this, outcome] { *outcome = m_engine->fetchControl(m_currentVersion, &m_cancel); },
              [this, outcome] {
                  m_check = *outcome;
                  m_checked = true;
                  showCheck();
              });
}

void TfrmUpdateWizard::showCheck()
{
    using update::CheckOutcome;
    auto *gate = static_cast<GatedPage *>(page(CheckPage));
    const CheckOutcome &c = m_check;
    QString text;
    switch (c.status) {
    case CheckOutcome::NewVersion:
        text = QStringLiteral("Nova versão encontrada\nNova versão disponível.");
        page(CheckPage)->setTitle(QStringLiteral("Nova versão encontrada"));
        break;
    case CheckOutcome::NoNewVersion:
        text = QStringLiteral("Não há novas versões disponíveis.");
        break;
    case CheckOutcome::NothingToUpdate:
        text = QStringLiteral("Nenhum arquivo encontrado para a atualização\n"
                              "Nenhuma atualização encontrada no servidor...");
        break;
    case CheckOutcome::NoConnection:
        text = QStringLiteral("Não foi possível conectar ao servidor de atualização ou\n") + c.error;
        break;
    case CheckOutcome::Failed:
        text = QStringLiteral("Falha no download da atualização\n") + c.error;
        break;
    }
    // Filled for every status; the licence text is set here too, before it is known whether its
    // page will be visited.
    lblStatus->setText(text);
    lblNovaVersao->setText(c.control.version);
    mmoNovidades->setPlainText(c.control.notes.join(u'\n'));
    mmoLicenca->setPlainText(c.control.license.join(u'\n'));
    const bool offer = c.status == CheckOutcome::NewVersion;
    // Just a new version opens the way on; after any other result the wizard can be left, and the
    // cancel button of this page says so.
    gate->setComplete(offer);
    if (!offer)
        gate->setButtonText(QWizard::CancelButton, QStringLiteral("Sair"));
}

void TfrmUpdateWizard::startDownload()
{
    auto *gate = static_cast<GatedPage *>(page(DownloadPage));
    gate->setComplete(false);
    button(QWizard::BackButton)->setEnabled(false);
    lblDownload->setText(QStringLiteral("Fazendo o download dos arquivos"));
    pbArquivo->setValue(0);
    pbTotal->setValue(0);
    auto result = std::make_shared<update::StepOutcome>();
    // A copy for the worker, so it does not read m_check while the interface thread may change it.
    const update::ControlFile control = m_check.control;
    runWorker(
        [this, result, control] {
            *result = m_engine->download(
                control,
                [this](int, qint64 fileDone, qint64 fileTotal, qint64 allDone, qint64 allTotal) {
                    // Progress is posted to the interface thread instead of setting the bars from
                    // the worker. These calls are queued ahead of the thread's finished signal, so
                    // a late one cannot overwrite the final 100.
                    QMetaObject::invokeMethod(
                        this,
                        [this, fileDone, fileTotal, allDone, allTotal] {
                            // Percentages for the bars' default range of 0 to 100: 512 of 2048
                            // bytes gives 25. A total of zero shows 100 and avoids dividing by
                            // zero. The product is computed in 64 bits and narrowed after the
                            // division.
                            pbArquivo->setValue(fileTotal > 0 ? int(fileDone * 100 / fileTotal) : 100);
                            pbTotal->setValue(allTotal > 0 ? int(allDone * 100 / allTotal) : 100);
                        },
                        Qt::QueuedConnection);
                },
                &m_cancel);
            m_downloaded = result->ok;
            // The swap starts in the same worker run, and just when the download succeeded and no
            // cancel has come in. Its outcome replaces that of the download, so the handler below
            // reports a failure of either one.
            if (result->ok && !m_cancel)
                *result = m_engine->apply(control, m_currentVersion);
        },
        [this, result, gate] {
            m_applied = result->ok;
            if (result->ok) {
                pbArquivo->setValue(100);
                pbTotal->setValue(100);
                lblDownload->setText(QStringLiteral("Atualização concluída..."));
                gate->setComplete(true);
            } else {
                // The gate stays closed after a failure, so the done page is not reached and the
                // wizard is left with the cancel button.
                m_failure = result->error;
                lblDownload->setText(QStringLiteral("Falha no download da atualização\n") + result->error);
                gate->setButtonText(QWizard::CancelButton, QStringLiteral("Sair"));
            }
        });
}

void TfrmUpdateWizard::getPackage()
{
    // Disabled while the package is fetched, as a second click would make runWorker wait for the
    // first fetch and freeze the window. It is enabled again on success and on failure, so the
    // fetch can be repeated.
    btnObterPacote->setEnabled(false);
    lblPacote->setText(QStringLiteral("Fazendo o download dos arquivos"));
    auto result = std::make_shared<update::StepOutcome>();
    auto saved = std::make_shared<QString>();
    const update::ControlFile control = m_check.control;
    runWorker([this, result, saved, control] { *result = m_engine->fetchPackage(control, saved.get(), {}, &m_cancel); },
              [this, result, saved] {
                  btnObterPacote->setEnabled(true);
                  if (result->ok) {
                      m_package = *saved;
                      lblPacote->setText(QStringLiteral("Pacote da nova versão salvo em:\n") + *saved +
                                         QStringLiteral("\nInstale-o pelo gerenciador de pacotes do sistema."));
                  } else {
                      lblPacote->setText(QStringLiteral("Falha no download da atualização\n") + result->error);
                  }
              });
}

void TfrmUpdateWizard::showNotes()
{
    // The dialog lives on the stack and exec() returns when it is closed, so its widgets are gone
    // with it. It shows a copy of the notes as they were when it opened.
    QDialog notes(this);
    notes.setWindowTitle(QStringLiteral("O que há de novo"));
    auto *layout = new QVBoxLayout(&notes);
    auto *text = new QPlainTextEdit(mmoNovidades->toPlainText(), &notes);
    text->setReadOnly(true);
    layout->addWidget(text);
    notes.resize(600, 400);
    notes.exec();
}

// Reached on cancel and on finish alike; a restart needs an accepted result. The base call comes
// first so that the wizard has closed before the restart asks the application to quit.
void TfrmUpdateWizard::done(int result)
{
    // Closing while a step runs stops it; nothing half-applied stays behind
    // because the swap itself is not cancelled once it began.
    if (busy()) {
        m_cancel = true;
        m_thread->wait();
    }
    QWizard::done(result);
    if (result == QDialog::Accepted && m_applied && m_restart)
        m_restart();
}

} // namespace quillet
