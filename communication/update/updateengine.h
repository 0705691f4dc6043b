#pragma once
// What the update wizard does, without windows: read and verify the control
// file, decide whether the installation may be patched where it is, download
// every listed file into a staging folder and verify it, and swap the files
// in only when all are verified, keeping the replaced ones so that a failed
// swap puts everything back. The package file is fetched instead when the
// program belongs to the system's package manager or its folder cannot be
// written. Steps block; the wizard runs them on a worker thread.
//
// Folders inside the installation root (same file system, so every move is
// a rename or a hard link):
//   .quillet-update/staging/<path>   downloaded files while they are checked
//   .quillet-update/previous/<path>  the files the last update replaced, and
//                                    "VERSION", the version they belonged to
//   .quillet-update/journal, lock, kept/, retired/  the swap's own (updateswap.h)

#include "ftpfetch.h"
#include "updatecontrol.h"
#include "updateswap.h"

#include <QString>

#include <atomic>
#include <functional>

namespace quillet::update {

struct CheckOutcome {
    enum Status { NewVersion, NoNewVersion, NothingToUpdate, NoConnection, Failed };
    Status status = Failed;
    QString error;
    ControlFile control;
};

struct StepOutcome {
    bool ok = false;
    QString error;
};

// index of the file, its bytes done and size, all bytes done and the total.
using DownloadProgress = std::function<void(int index, qint64 fileDone, qint64 fileTotal, qint64 allDone,
                                            qint64 allTotal)>;

class UpdateEngine {
public:
    // installRoot: the folder above the program's bin/. workFolder: a folder
    // of the user's where the log "WUPDATE.LOG" and a package file go.
    UpdateEngine(FtpServer server, QByteArray publicKey, QString installRoot, QString workFolder);

    // Where dpkg keeps the file lists of installed packages (tests point it elsewhere).
    void setPackageDatabase(const QString &folder) { m_dpkgInfo = folder; }
    // The program file whose ownership by a package is checked.
    void setProgramFile(const QString &file) { m_program = file; }
    // Called after each change the swap makes to the disk (tests stop there).
    void setSwapHook(SwapHook hook) { m_swapHook = std::move(hook); }

    CheckOutcome fetchControl(const QString &currentVersion, const std::atomic_bool *cancel = nullptr);
    // False (with the reason) when the files must not be replaced here: the
    // program belongs to a system package, or a folder cannot be written.
    bool canPatchInPlace(const ControlFile &control, QString *why = nullptr) const;
    // Every listed file into the staging folder, each checked against its
    // size and digest; on any failure the staging folder is removed. An
    // interrupted swap is settled first.
    StepOutcome download(const ControlFile &control, const DownloadProgress &progress = {},
                         const std::atomic_bool *cancel = nullptr);
    // Swaps the staged files in (all or none) under a journal that the next
    // start completes or undoes after a crash (updateswap.h); currentVersion
    // is recorded beside the kept files. Refused when a path it would touch
    // is or passes through a symbolic link.
    StepOutcome apply(const ControlFile &control, const QString &currentVersion);
    // The package file into the work folder, checked; its path in savedAs.
    StepOutcome fetchPackage(const ControlFile &control, QString *savedAs, const DownloadProgress &progress = {},
                             const std::atomic_bool *cancel = nullptr);

    QString stagingFolder() const;
    QString previousFolder() const;
    QString logFile() const;
    // Appends a dated line to the log. Only texts this code makes reach it,
    // never the account's password.
    void log(const QString &line) const;

private:
    bool ownedByPackage() const;
    // Recovers a swap a crash cut short (updateswap.h); the reason when that
    // fails or another update runs, else empty. *settled: something was
    // rolled back or finished.
    QString settleInterruptedSwap(bool *settled = nullptr) const;

    FtpServer m_server;
    QByteArray m_publicKey;
    QString m_root;
    QString m_work;
    QString m_dpkgInfo = QStringLiteral("/var/lib/dpkg/info");
    QString m_program;
    SwapHook m_swapHook;
};

} // namespace quillet::update
