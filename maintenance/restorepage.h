#pragma once
// "Restauração": a backup file to a new database. "Substituir" is off by
// default; with it on, the user confirms the file that will be overwritten.

#include "maintenancepage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace quillet::maintenance {

class RestorePage : public MaintenancePage {
    Q_OBJECT
public:
    RestorePage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

    QLineEdit *edtRestoreFile = nullptr;
    QLineEdit *edtTargetDatabase = nullptr;
    QComboBox *cbPageSize = nullptr;
    QCheckBox *chkReplace = nullptr;

protected:
    bool startAction() override;
    QString showOutcome(const db::MaintenanceOutcome &outcome) override;
};

} // namespace quillet::maintenance
