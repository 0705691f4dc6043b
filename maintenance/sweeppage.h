#pragma once
// "Limpeza": a sweep of the database (old record versions collected).

#include "maintenancepage.h"

namespace quillet::maintenance {

class SweepPage : public MaintenancePage {
    Q_OBJECT
public:
    SweepPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

protected:
    bool startAction() override;
};

} // namespace quillet::maintenance
