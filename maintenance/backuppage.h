#pragma once
// "Backup": the database to a file the server writes, with the usual options.

#include "maintenancepage.h"

#include <QDateTime>

class QCheckBox;
class QLineEdit;

namespace quillet::maintenance {

// The backup file a database gets by default: its name with the date, the
// time and ".fbk", beside it ("/data/emp.fdb" at 14:05:09 ->
// "/data/emp_2026-12-17_14-05-09.fbk"), so a second backup on the same day
// does not fall on the first.
QString defaultBackupFile(const QString &databasePath, const QDateTime &when);

class BackupPage : public MaintenancePage {
    Q_OBJECT
public:
    BackupPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

    QLineEdit *edtBackupFile = nullptr;
    QCheckBox *chkNoGarbageCollect = nullptr;
    QCheckBox *chkMetadataOnly = nullptr;
    QCheckBox *chkTransportable = nullptr;

protected:
    bool startAction() override;
    QString showOutcome(const db::MaintenanceOutcome &outcome) override;
};

} // namespace quillet::maintenance
