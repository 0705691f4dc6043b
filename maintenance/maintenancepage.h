#pragma once
// What every page of the maintenance window has: its options on top, then
// "Iniciar" and "Cancelar", a progress bar, the log of the action's lines
// and a line saying how it ended. The pages share the window's runner; only
// the page that started the running action hears its lines.

#include "maintenance.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quillet::maintenance {

class MaintenancePage : public QWidget {
    Q_OBJECT
public:
    MaintenancePage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

    QPushButton *btnStart = nullptr;
    QPushButton *btnCancel = nullptr;
    QProgressBar *pbProgress = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QLabel *lblStatus = nullptr;

    // This page's action runs.
    bool active() const { return m_active; }

signals:
    // The page's action ended (done, cancelled or failed).
    void actionEnded();

protected:
    // Where the page puts its options.
    QVBoxLayout *optionsLayout() const { return m_options; }
    const db::ServiceDatabase &database() const { return m_database; }
    db::MaintenanceRunner *runner() const { return m_runner; }
    // Starts the page's action on the runner; false when it did not start
    // (a missing field, a question answered no).
    virtual bool startAction() = 0;
    // The action ended without error: what the page shows of the outcome,
    // and the status line ("Concluído." unless it returns another).
    virtual QString showOutcome(const db::MaintenanceOutcome &outcome);

private:
    void start();
    void end(const QString &status);

    db::MaintenanceRunner *m_runner;
    db::ServiceDatabase m_database;
    QVBoxLayout *m_options;
    bool m_active = false;
};

} // namespace quillet::maintenance
