// Page 1 "Generators" (the generator builder replaces this page).
#include "placeholderpage.h"
#include "scriptsql.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace quillet::workbench {

WorkbenchPage *createGeneratorsPage(TfrmScriptSQL &wb, QWidget *parent)
{
    auto *info = new QWidget;
    info->setObjectName(QStringLiteral("pnlGenInfo"));
    auto *l = new QVBoxLayout(info);
    l->addWidget(wb.lblInfo);
    l->addWidget(wb.lblInfoCampo);
    l->addStretch(1);
    return new PlaceholderPage(wb, parent, {{QString(), info}, {QStringLiteral("Histórico"), wb.cxListBoxGenList}});
}

} // namespace quillet::workbench
