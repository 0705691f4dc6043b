/*
 * Starts a sweep of the page's database through the runner and adds no widgets of its own.
 */
#include "sweeppage.h"

namespace quillet::maintenance {

SweepPage::SweepPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent)
    : MaintenancePage(runner, database, parent)
{
}

bool SweepPage::startAction()
{
    runner()->sweep(database());
    return true;
}

} // namespace quillet::maintenance
