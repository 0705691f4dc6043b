#pragma once
// "Validação": the online validation (table by table, beside the window's
// own connection and any other) by default; the full one only for a
// database nobody else is attached to. The errors and warnings it found in
// a list.

#include "maintenancepage.h"

class QCheckBox;
class QTableWidget;

namespace quillet::maintenance {

class ValidationPage : public MaintenancePage {
    Q_OBJECT
public:
    ValidationPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

    QCheckBox *chkFullValidation = nullptr;
    QTableWidget *grdFindings = nullptr;

protected:
    bool startAction() override;
    QString showOutcome(const db::MaintenanceOutcome &outcome) override;
};

} // namespace quillet::maintenance
