#pragma once
// A page whose tools are not built yet: it lays out the shared controls the
// window gave it (so the tree's texts and lists are visible) and nothing more.

#include "workbenchpage.h"

#include <QList>

namespace quillet::workbench {

class PlaceholderPage : public WorkbenchPage {
    Q_OBJECT
public:
    // Each control is shown under its caption (none for an empty caption).
    struct Entry {
        QString caption;
        QWidget *widget;
    };
    PlaceholderPage(TfrmScriptSQL &wb, QWidget *parent, const QList<Entry> &entries);
};

} // namespace quillet::workbench
