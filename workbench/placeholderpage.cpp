/*
 * Lays out controls made elsewhere side by side, captions in row 0 and controls in row 1, one
 * column for each entry.
 */
#include "placeholderpage.h"

#include <QGridLayout>
#include <QLabel>

namespace quillet::workbench {

PlaceholderPage::PlaceholderPage(TfrmScriptSQL &owner, QWidget *parent, const QList<Entry> &entries)
    : WorkbenchPage(owner, parent)
{
    auto *grid = new QGridLayout(this);
    int column = 0;
    for (const Entry &e : entries) {
        // The control leaves its former parent here, and this page owns it from now on.
        e.widget->setParent(this);
        if (!e.caption.isEmpty()) {
            auto *label = new QLabel(e.caption, this);
            label->setBuddy(e.widget);
            grid->addWidget(label, 0, column);
        }
        grid->addWidget(e.widget, 1, column);
        ++column;
    }
    grid->setRowStretch(1, 1);
}

} // namespace quillet::workbench
