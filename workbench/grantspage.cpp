// Page 3 "Grants" (the grants and roles builder replaces this page).
#include "placeholderpage.h"
#include "scriptsql.h"

#include <QListWidget>

namespace quillet::workbench {

WorkbenchPage *createGrantsPage(TfrmScriptSQL &wb, QWidget *parent)
{
    return new PlaceholderPage(wb, parent,
                               {{QStringLiteral("Tabelas"), wb.checkListBoxTables},
                                {QStringLiteral("Procedures"), wb.checkListBoxProc},
                                {QStringLiteral("Views"), wb.checkListBoxFunc},
                                {QStringLiteral("Roles"), wb.checkListBoxRoleUm},
                                {QStringLiteral("Para as roles"), wb.checkListBoxRoles}});
}

} // namespace quillet::workbench
