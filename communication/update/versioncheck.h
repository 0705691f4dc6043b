#pragma once
// The update check at start: "version.upd" is fetched from the update
// server into the per-user application folder on a worker thread, so the
// main window shows and works meanwhile; its first line is the newest
// version. What the label and the information dialog show is decided here.

#include "ftpfetch.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>

class QThread;
class QWidget;

namespace quillet {

class TVersionDownloadDialog;

namespace update {

// "version.upd" and where it lies on the update server.
QString versionFileName();
// The lines of folder/version.upd; empty when there is none, it cannot be
// read or it is larger than a download of it may be (256 KiB).
QStringList readVersionFile(const QString &folder);
// The label's text for the file's lines: formText when there are none,
// "Você está atualizado." when the first line is appVersion exactly, else
// "Versão disponível para UPDATE: " and that line, as one line of at most
// 120 characters (control characters become spaces, a longer line ends in
// an ellipsis).
QString versionLabelText(const QStringList &lines, const QString &appVersion, const QString &formText);
// What a click on the label shows: the twelve lines of advice when the check
// is off ("desativada"), the file's lines when a version is "disponível";
// false when nothing is shown.
bool versionInfoLines(const QString &labelText, const QStringList &fileLines, QStringList *lines);

class VersionCheck : public QObject {
    Q_OBJECT
public:
    // dialogParent: owner of the progress dialog.
    explicit VersionCheck(QWidget *dialogParent);
    // Stops a download still running and waits for its thread.
    ~VersionCheck() override;

    // Starts the download into folder; with showDialog the progress dialog
    // shows it. Does nothing while a download runs.
    void start(const QString &folder, bool showDialog);
    bool running() const;
    TVersionDownloadDialog *dialog() const;
    // The outcome of the last download.
    const FetchResult &result() const { return m_result; }
    // Downloads ended so far (their outcome handled).
    int completed() const { return m_completed; }

signals:
    // On the thread that started the check, after the file was replaced (or not).
    void finished(bool ok);
    // Bytes done and total (total 0 while unknown), on the starting thread.
    void progress(qint64 done, qint64 total);

private:
    QPointer<QWidget> m_parent;
    QPointer<TVersionDownloadDialog> m_dialog;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    FetchResult m_result;
    int m_completed = 0;
};

} // namespace update
} // namespace quillet
