/*
 * Shows the DDL of the node the workbench reports as selected and, on the database node, offers to
 * save the script of the whole database. The constructor builds the widgets and connects
 * nodeSelected, which sets the editor's text and the save button's visibility. Saving asks the
 * workbench's metadata for the script again instead of reading the editor, and the two dependency
 * buttons pass their request to the workbench's finder.
 */
#include "codepage.h"

#include "dialogs.h"
#include "exceptions.h"
#include "meta.h"
#include "schemafind.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "sqllexer.h"
#include "textfile.h"
#include "widgets.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet::workbench {

WorkbenchPage *createCodePage(TfrmScriptSQL &wb, QWidget *parent) { return new CodePage(wb, parent); }

CodePage::CodePage(TfrmScriptSQL &owner, QWidget *parent) : WorkbenchPage(owner, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    advMemoScript = newSqlEditor(this, "advMemoScript");
    advMemoScript->setReadOnly(true);
    layout->addWidget(advMemoScript, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnSaveScript = newButton(this, "btnSaveScript", QStringLiteral("Salvar script…"));
    btnSaveScript->hide();
    row->addWidget(btnSaveScript);
    // What the selected object or column uses, and what uses it.
    btnUses = newButton(this, "btnUsa", QStringLiteral("Usa"));
    btnUsedBy = newButton(this, "btnUsadoPor", QStringLiteral("Usado por"));
    // Both go in at position 0, so the one inserted last ends up leftmost: Usa, Usado por, the
    // stretch, then the save button.
    row->insertWidget(0, btnUsedBy);
    row->insertWidget(0, btnUses);
    for (QPushButton *button : {btnUses, btnUsedBy})
        connect(button, &QPushButton::clicked, this, [this, button] {
            // The finder is tested at each click, so without one the click does nothing.
            if (wb.finder)
                wb.finder->showDependencies(button == btnUsedBy);
        });
    layout->addLayout(row);

    connect(&wb, &TfrmScriptSQL::nodeSelected, this, &CodePage::showNode);
    connect(btnSaveScript, &QPushButton::clicked, this, &CodePage::saveScript);
}

void CodePage::showNode(const db::TMetaNode *node)
{
    if (node)
        advMemoScript->setText(node->AsDDL());
    else
        advMemoScript->clear();
    btnSaveScript->setVisible(node && node->Kind() == db::MetaKind::Database);
}

void CodePage::saveScript()
{
    if (!wb.FMetaData)
        return;
    QString file = ui::chooseSaveFile(this, QStringLiteral("Salvar script"),
                                      QDir(wb.p_path()).filePath(QStringLiteral("database.sql")),
                                      QStringLiteral("SQL Script (*.sql)"));
    if (file.isEmpty())
        return;
    // A chosen name "dump" becomes "dump.sql", while "dump.SQL" stays as it is because letter case
    // is ignored.
    if (!file.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
        file += QStringLiteral(".sql");
    try {
        writeTextLines(file, splitLines(wb.FMetaData->WholeDDL()), TextEncoding::Utf8);
    } catch (const Exception &e) {
        ui::showMessage(this, e.message(), ui::DialogKind::Error);
    }
}

} // namespace quillet::workbench
