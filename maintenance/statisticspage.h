#pragma once
// "Estatísticas": the database's statistics as two sortable tables, one row
// per table and one per index.

#include "maintenancepage.h"

class QTableWidget;

namespace quillet::maintenance {

class StatisticsPage : public MaintenancePage {
    Q_OBJECT
public:
    StatisticsPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent = nullptr);

    QTableWidget *grdTables = nullptr;
    QTableWidget *grdIndices = nullptr;

protected:
    bool startAction() override;
    QString showOutcome(const db::MaintenanceOutcome &outcome) override;
};

} // namespace quillet::maintenance
