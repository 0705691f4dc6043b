#pragma once
// "Validação": a full validation; the errors and warnings it found in a list.

#include "maintenancepage.h"

class QTableWidget;

namespace quillet::maintenance {

class ValidationPage : public MaintenancePage {
    Q_OBJECT
public:
    ValidationPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

    QTableWidget *grdFindings = nullptr;

protected:
    bool startAction() override;
    QString showOutcome(const db::MaintenanceOutcome &outcome) override;
};

} // namespace quillet::maintenance
