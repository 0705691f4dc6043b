#pragma once
// The update wizard: checks the update server's signed control file, shows
// what is new, downloads the listed files into a staging folder, verifies
// every one and swaps them in (all or none), keeping the replaced files.
// A program that belongs to the system's package manager or lives in a
// folder the user cannot write is not patched: the wizard offers the
// package file instead. Every transfer runs on a worker thread.

#include "updateengine.h"

#include <QPointer>
#include <QWizard>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

namespace quillet {

class TfrmUpdateWizard : public QWizard {
    Q_OBJECT
public:
    enum PageId { WelcomePage, CheckPage, LicensePage, ComponentsPage, DownloadPage, DonePage };

    // currentVersion: the running program's version; installRoot: the folder
    // above its bin/; workFolder: the user's folder for the log and a package.
    TfrmUpdateWizard(const QString &currentVersion, const QString &installRoot, const QString &workFolder,
                     QWidget *parent = nullptr);
    ~TfrmUpdateWizard() override;

    update::UpdateEngine &engine() { return *m_engine; }
    // What "Reiniciar" runs after an applied update (the program started anew by default).
    void setRestart(std::function<void()> restart) { m_restart = std::move(restart); }
    // True while a worker runs.
    bool busy() const;
    const update::CheckOutcome &check() const { return m_check; }
    bool applied() const { return m_applied; }
    // The package file fetched by "Obter atualização" (empty until then).
    const QString &packageFile() const { return m_package; }
    int nextId() const override;

    // Check page.
    QLabel *lblStatus = nullptr;
    QLabel *lblVersaoAtual = nullptr;
    QLabel *lblNovaVersao = nullptr;
    QPlainTextEdit *mmoNovidades = nullptr;
    QPushButton *btnNotepad = nullptr;
    // Licence page.
    QPlainTextEdit *mmoLicenca = nullptr;
    QRadioButton *rbAceito = nullptr;
    QRadioButton *rbNaoAceito = nullptr;
    // Components page.
    QListWidget *lstComponentes = nullptr;
    QLabel *lblPacote = nullptr;
    QPushButton *btnObterPacote = nullptr;
    // Download page.
    QLabel *lblDownload = nullptr;
    QProgressBar *pbArquivo = nullptr;
    QProgressBar *pbTotal = nullptr;
    // Done page.
    QLabel *lblConcluido = nullptr;

signals:
    // A worker step ended (check, download and apply, package).
    void stepFinished();

protected:
    void initializePage(int id) override;
    void done(int result) override;

private:
    void buildPages();
    // Runs work on a worker thread, then after on this thread.
    void runWorker(std::function<void()> work, std::function<void()> after);
    void startCheck();
    void showCheck();
    void startDownload();
    void getPackage();
    void showNotes();

    std::unique_ptr<update::UpdateEngine> m_engine;
    QString m_currentVersion;
    update::CheckOutcome m_check;
    bool m_checked = false;
    bool m_canPatch = false;
    bool m_downloaded = false;
    bool m_applied = false;
    QString m_package;
    QString m_failure;
    std::function<void()> m_restart;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

} // namespace quillet
