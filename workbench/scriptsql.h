#pragma once
// The SQL workbench: the metadata tree of the connected database at the
// left, a tool panel and five pages at the right, and the bottom buttons.
// Every database call runs on the session's worker; the tree is built here
// from the metadata the worker read.

#include "databaseworker.h"
#include "formbasic.h"
#include "inimanager.h"
#include "treepage.h"
#include "sqlcompletion.h"
#include "windowcontext.h"

#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;

namespace quillet {

class SqlEditor;

namespace db {
class TMetaDatabase;
class TMetaNode;
} // namespace db

namespace workbench {
class CodeRegisterBuilder;
class EditorDrafts;
class MetaTreeView;
class SchemaFinder;
class ScriptsPage;
class WorkbenchPage;
} // namespace workbench

class TfrmScriptSQL : public TformBasic {
    Q_OBJECT
public:
    // Runs the creation step (code blocks, code register, first metadata
    // load on the session's worker, first pages).
    explicit TfrmScriptSQL(const WindowContext &context);
    ~TfrmScriptSQL() override;

    const QString &p_path() const { return FPath; }
    void setP_path(const QString &path) { FPath = path; }
    // Opens the three registers in the connection's folder, then lists the
    // generator and script histories.
    void Inicializar();

    // Reads the metadata on the worker; the tree, the check lists and the
    // code register are rebuilt when it arrives (metadataLoaded).
    void MetadataLoad();
    // A script or generator run on the database connection ended (however it
    // ended): when its text held DDL, the tree follows with a MetadataLoad.
    void scriptRan(const QStringList &lines);
    // Lists the generator register's entries in cxListBoxGenList.
    void GenListLoad();
    // "Anotações": what the opener supplies (the main window's notes action).
    void setNotesAction(std::function<void()> action) { m_notesAction = std::move(action); }

    // The editor the tool panel acts on (by the visible pages).
    SqlEditor *currentEditor() const;
    const WindowContext &context() const { return m_context; }
    // The tree's picture of an image index (0 to 17).
    QIcon treeImage(int index) const;
    workbench::WorkbenchPage *page(int index) const { return m_pages.value(index); }
    // Text of the tree's selected node ("" without a selection).
    QString selectedNodeText() const;
    // Closing with work under way cancels it first; a script run only when
    // the user agrees ("Há um comando em execução. Cancelar e fechar?").
    void done(int result) override;
    // Cancels the work of every page and the metadata load.
    void cancelWork();
    // The visible page's "Execute", when it shows and is enabled.
    void executePage();
    // Selects a node of the tree (its DDL shows on the Code page, which comes
    // to the front); false when the tree does not show it.
    bool selectNode(const db::TMetaNode *node);

    // --- Controls (member name = object name) ---
    workbench::MetaTreeView *TreeView = nullptr;
    QSplitter *splitterMain = nullptr;
    QFrame *Panel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // undo
    QToolButton *SpeedButton2 = nullptr; // redo
    QToolButton *SpeedButton3 = nullptr; // hidden, no action
    QToolButton *SpeedButton4 = nullptr; // cut
    QToolButton *SpeedButton5 = nullptr; // copy
    QToolButton *SpeedButton6 = nullptr; // paste
    QToolButton *SpeedButton7 = nullptr; // hidden, no action
    QToolButton *SpeedButton8 = nullptr; // find
    QToolButton *SpeedButton9 = nullptr; // replace
    QToolButton *SpeedButton10 = nullptr; // hidden, no action
    QToolButton *btnDate = nullptr;
    QToolButton *SpeedButtonOpenScript = nullptr;
    QCheckBox *chkClipboardView = nullptr;
    QLabel *lblConnectionLost = nullptr;
    QTabWidget *cxPageControlMaster = nullptr;
    QFrame *pnlBottom = nullptr;
    QLabel *lblWarning = nullptr;
    QPushButton *cxbtnOK = nullptr;
    QPushButton *cxbtnRefresh = nullptr;
    QPushButton *cxbtnNotes = nullptr;

    // Controls that the tree and selection write and that live on the
    // Generators and Grants pages: the window creates them, the page lays
    // them out.
    QLabel *lblInfo = nullptr;
    QLabel *lblInfoCampo = nullptr;
    QListWidget *cxListBoxGenList = nullptr;
    QListWidget *checkListBoxTables = nullptr;
    QListWidget *checkListBoxProc = nullptr;
    QListWidget *checkListBoxFunc = nullptr;
    QListWidget *checkListBoxRoles = nullptr;
    QListWidget *checkListBoxRoleUm = nullptr;

    // --- State shared with the pages ---
    // "Usa", "Usado por" and "Procurar no banco".
    workbench::SchemaFinder *finder = nullptr;
    // The editors' unsaved texts, kept when the window closes.
    workbench::EditorDrafts *drafts = nullptr;
    std::unique_ptr<TIniManager> FCodeBlocks;
    QString FBlockFileName;
    std::shared_ptr<db::TMetaDatabase> FMetaData;
    // The names the SQL editors complete from, built with each load.
    std::shared_ptr<const SqlNameIndex> FNameIndex;
    std::unique_ptr<TIniManager> FGenRegister;
    std::unique_ptr<TIniManager> FSCRegister;
    std::unique_ptr<TIniManager> FSCTemplates;
    QString FPath;
    QString FTable = QStringLiteral("None");
    QString FCampo = QStringLiteral("None");
    QString FProcedure;
    QString FGenerator;
    bool FDrop = false;
    bool FGenManual = false;
    bool FInitiated = false;
    bool FMyDrag = false;
    int FIconMarker = 0;
    std::unique_ptr<TIniManager> FCodes;
    bool FAddTables = false, FAddProcs = false, FAddFuncs = false, FAddRoles = false;
    bool FAddRoleG = false, FAddRoleGee = false, FAddRoleProcGee = false, FAddRoleViewGee = false;
    QString FLastTable;
    bool FCheck = true;
    QStringList Flista;

signals:
    // The tree, the check lists and the code register were rebuilt.
    void metadataLoaded();
    // A metadata load failed (the error went to the event log).
    void metadataFailed(const QString &message);
    // The tree's selection changed; node is null for a group node.
    void nodeSelected(const quillet::db::TMetaNode *node);

protected:
    // Enter that no control took (a grid cell with no editor open) is not
    // the "OK" button's: the window stays.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Tree (treepage.cpp).
    void buildTree(std::shared_ptr<db::TMetaDatabase> meta);
    void AddMetaNode(const db::TMetaNode &node, QTreeWidgetItem *parent);
    void setKindFlags(const db::TMetaNode &node);
    void TreeViewChange();
    // F12 or Ctrl+click in an editor: selects the name's node (its DDL
    // shows on the Code page).
    void showDefinition(SqlNameKind kind, const QString &object, const QString &column);

    // Window (scriptsql.cpp).
    void buildToolPanel(QWidget *parent);
    void buildBottomPanel(QWidget *parent);
    void closeCompletionList();
    QListWidget *newCheckList(const char *name);
    void pageChanged(int index);
    void insertDateTime();
    void FormCreate();

    WindowContext m_context;
    std::function<void()> m_notesAction;
    QList<workbench::WorkbenchPage *> m_pages;
    int m_shownPage = -1;
    QList<QIcon> m_images;
    std::unique_ptr<workbench::CodeRegisterBuilder> m_codesBuilder;
    int m_loadSerial = 0;
    workbench::TreeState m_treeState;
    db::JobHandle m_loadJob;
};

// The launcher's factory: the creation step, p_path (the connection's
// folder), Inicializar and the frame title "Orvan - Meta Dados". The caller
// shows it modally and owns it.
TfrmScriptSQL *createWorkbench(const WindowContext &context);

} // namespace quillet
