#pragma once
// The "Manutenção" window: backup, restore, validation, statistics and
// sweep of the connected database, a page each. Actions run on the
// window's own maintenance runner (a worker of its own), never on the
// session's attachments; closing the window while one runs asks first,
// then cancels it and closes when it has stopped.

#include "formbasic.h"
#include "maintenance.h"

class QLabel;
class QTabWidget;

namespace quillet {
class ConnectionSession;
}

namespace quillet::maintenance {

class BackupPage;
class RestorePage;
class ValidationPage;
class StatisticsPage;
class SweepPage;

// The database the session's profile names, as the service sees it.
db::ServiceDatabase sessionDatabase(const ConnectionSession &session);

class TfrmMaintenance : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmMaintenance(const db::ServiceDatabase &database, QWidget *parent = nullptr);

    db::MaintenanceRunner *runner() const { return m_runner; }

    QLabel *lblDatabase = nullptr;
    QTabWidget *pgcMaintenance = nullptr;
    BackupPage *tabBackup = nullptr;
    RestorePage *tabRestore = nullptr;
    ValidationPage *tabValidation = nullptr;
    StatisticsPage *tabStatistics = nullptr;
    SweepPage *tabSweep = nullptr;

    void done(int result) override;

private:
    void actionEnded();

    db::MaintenanceRunner *m_runner;
    bool m_closeWhenIdle = false;
    int m_closeResult = 0;
};

} // namespace quillet::maintenance
