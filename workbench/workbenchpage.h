#pragma once
// One page of the workbench's page control. The window creates its five
// pages through one factory each (below), in page order, and calls the hooks
// as the window's state changes; a page reaches the window's shared state
// (metadata, code register, registers, session, shared widgets) through wb.

#include <QWidget>

class QPushButton;

namespace quillet {

class SqlEditor;
class TfrmScriptSQL;

namespace workbench {

class WorkbenchPage : public QWidget {
    Q_OBJECT
public:
    WorkbenchPage(TfrmScriptSQL &wb, QWidget *parent);

    // The editor the tool panel and the find/replace bar act on while this
    // page shows (the table of current editors), or null.
    virtual SqlEditor *currentEditor() const { return nullptr; }
    // The page's "Execute" (F9, Ctrl+Enter), or null.
    virtual QPushButton *executeButton() const { return nullptr; }
    // Ctrl+Enter: a page that runs the statement under the caret does so and
    // answers true; on the others it clicks Execute as F9 does.
    virtual bool executeStatementAtCaret() { return false; }
    // The main page control changed to this page, or away from it.
    virtual void pageShown() {}
    virtual void pageHidden() {}
    // Inicializar opened the registers (the window's folder is known).
    virtual void initialised() {}
    // A metadata load built the tree, the check lists and the code register.
    virtual void metadataLoaded() {}
    // Work of the page runs on a database worker.
    virtual bool busy() const { return false; }
    // Cancels that work (as its "Cancelar" does); the page returns to idle
    // when the outcome arrives.
    virtual void cancelWork() {}
    // The page holds changes the user made that are not in the database yet
    // (closing the window asks first).
    virtual bool holdsChanges() const { return false; }

protected:
    TfrmScriptSQL &wb;
};

// The page factories, by page index: 0 "Code", 1 "Generators",
// 2 "Procedures e Triggers e Scripts", 3 "Grants", 4 "Consultas".
WorkbenchPage *createCodePage(TfrmScriptSQL &wb, QWidget *parent);
WorkbenchPage *createGeneratorsPage(TfrmScriptSQL &wb, QWidget *parent);
WorkbenchPage *createScriptsPage(TfrmScriptSQL &wb, QWidget *parent);
WorkbenchPage *createGrantsPage(TfrmScriptSQL &wb, QWidget *parent);
WorkbenchPage *createQueriesPage(TfrmScriptSQL &wb, QWidget *parent);

} // namespace workbench
} // namespace quillet
