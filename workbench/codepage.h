#pragma once
// Page 0 "Code": the DDL of the selected node, read-only; on the database
// node the whole-database script with "Salvar script…".

#include "workbenchpage.h"

class QPushButton;

namespace quillet {
namespace db {
class TMetaNode;
}

namespace workbench {

class CodePage : public WorkbenchPage {
    Q_OBJECT
public:
    CodePage(TfrmScriptSQL &wb, QWidget *parent);

    SqlEditor *currentEditor() const override { return advMemoScript; }

    SqlEditor *advMemoScript = nullptr;
    QPushButton *btnSaveScript = nullptr;
    QPushButton *btnUses = nullptr;
    QPushButton *btnUsedBy = nullptr;

private:
    void showNode(const db::TMetaNode *node);
    void saveScript();
};

} // namespace workbench
} // namespace quillet
