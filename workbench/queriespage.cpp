// Page 4 "Consultas" (the query runner replaces this page).
#include "placeholderpage.h"

namespace quillet::workbench {

WorkbenchPage *createQueriesPage(TfrmScriptSQL &wb, QWidget *parent)
{
    return new PlaceholderPage(wb, parent, {});
}

} // namespace quillet::workbench
