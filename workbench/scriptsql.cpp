/*
 * Builds the workbench window around the metadata tree and its tab pages, and passes shortcuts and
 * tool buttons on to the page in front. The constructor creates the shared controls first, then
 * the pages, then the signal connections, and ends with FormCreate, which starts the first
 * metadata load. createWorkbench then sets the folder and calls Inicializar, which needs that
 * folder to open the registers. From there the pages share the window's public fields, and
 * pageChanged tells them when they come to the front or leave it. Closing runs through done, which
 * asks its questions before it cancels work and keeps the drafts.
 */
#include "scriptsql.h"

#include "coderegister.h"
#include "connectionsession.h"
#include "dialogs.h"
#include "drafts.h"
#include "frametop.h"
#include "globals.h"
#include "meta.h"
#include "schemafind.h"
#include "scriptspage.h"
#include "sqleditor.h"
#include "tintedicon.h"
#include "treepage.h"
#include "workbenchpage.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Resources of a static library are registered by name, outside any namespace.
static void initWorkbenchResources() { Q_INIT_RESOURCE(workbench); }

namespace quillet {

namespace {

const QString kInfoText =
    QStringLiteral("Informações sobre os campos primary key das tabelas aparecerão aqui.");

// The callers append a file name or hand the folder to TIniManager, so the slash must be there
// exactly once: "data" becomes "data/" and "data/" stays as it is.
QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

workbench::WorkbenchPage::WorkbenchPage(TfrmScriptSQL &owner, QWidget *parent)
    : QWidget(parent), wb(owner)
{
}

TfrmScriptSQL::TfrmScriptSQL(const WindowContext &context)
    : TformBasic(context.parent, QStringLiteral("Orvan - Gerenciamento de Script SQL")),
      m_context(context)
{
    // Must run before the first icon is asked for: until the resource is registered, the
    // ":/workbench/" paths below lead nowhere.
    initWorkbenchResources();
    setObjectName(QStringLiteral("frmScriptSQL"));
    // The list position is the image index that treeImage takes. The number is padded to two
    // digits, so index 7 loads "07.png" and the last one, 17, loads "17.png".
    for (int i = 0; i < 18; ++i)
        m_images.append(QIcon(QStringLiteral(":/workbench/tree/%1.png").arg(i, 2, 10, QLatin1Char('0'))));

    // These labels and lists have to exist before the page factories run below, because the pages
    // are handed this window while it is still being built and take the controls from it.
    lblInfo = new QLabel(kInfoText, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfoCampo = new QLabel(kInfoText, this);
    lblInfoCampo->setObjectName(QStringLiteral("lblInfoCampo"));
    cxListBoxGenList = new QListWidget(this);
    cxListBoxGenList->setObjectName(QStringLiteral("cxListBoxGenList"));
    cxListBoxGenList->setSelectionMode(QAbstractItemView::SingleSelection);
    checkListBoxTables = newCheckList("checkListBoxTables");
    checkListBoxProc = newCheckList("checkListBoxProc");
    checkListBoxFunc = newCheckList("checkListBoxFunc");
    checkListBoxRoles = newCheckList("checkListBoxRoles");
    checkListBoxRoleUm = newCheckList("checkListBoxRoleUm");

    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(2, 2, 2, 2);
    splitterMain = new QSplitter(Qt::Horizontal, content());
    splitterMain->setObjectName(QStringLiteral("splitterMain"));
    TreeView = new workbench::MetaTreeView(splitterMain);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setToolTip(QStringLiteral("Selecione o campo Primary Key em Fields.\n"
                                        "Este é o campo para o qual o Generator será criado."));
    // Screen readers are not given a tree's tool tip: the hint is its description too.
    TreeView->setAccessibleDescription(TreeView->toolTip());
    // FMyDrag is true just while a drag that began in the tree is going on; startDrag calls the
    // tracker before and after it.
    TreeView->setDragTracker([this](bool on) { FMyDrag = on; });

    auto *right = new QWidget(splitterMain);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Creates Panel1, so it has to come before the layout takes that panel.
    buildToolPanel(right);
    rightLayout->addWidget(Panel1);
    cxPageControlMaster = new QTabWidget(right);
    cxPageControlMaster->setObjectName(QStringLiteral("cxPageControlMaster"));
    rightLayout->addWidget(cxPageControlMaster, 1);
    splitterMain->addWidget(TreeView);
    splitterMain->addWidget(right);
    // Extra width goes to the pages when the window grows; the tree keeps about the width it was
    // given.
    splitterMain->setStretchFactor(1, 1);
    splitterMain->setSizes({280, 740});
    layout->addWidget(splitterMain, 1);
    buildBottomPanel(content());
    layout->addWidget(pnlBottom);

    // The pages hand their editors to the drafts as they are built.
    drafts = new workbench::EditorDrafts(this);
    using Factory = workbench::WorkbenchPage *(*)(TfrmScriptSQL &, QWidget *);
    // The order here fixes the page indexes, and other code relies on them: 0 is the Code page in
    // selectNode and insertDateTime, 2 is the Scripts page in done and FormCreate. A page inserted
    // in between means changing those numbers too.
    const struct {
        Factory create;
        const char *name;
        QString text;
    } pages[] = {
        {workbench::createCodePage, "cxTabSheetCode", QStringLiteral("Code")},
        {workbench::createGeneratorsPage, "cxTabSheetGenerators", QStringLiteral("Generators")},
        {workbench::createScriptsPage, "cxTabSheetScripts", QStringLiteral("Procedures e Triggers e Scripts")},
        {workbench::createGrantsPage, "cxTabSheetGrants", QStringLiteral("Grants")},
        {workbench::createQueriesPage, "cxTabSheetConsultas", QStringLiteral("Consultas")},
    };
    for (const auto &p : pages) {
        workbench::WorkbenchPage *page = p.create(*this, cxPageControlMaster);
        page->setObjectName(QString::fromLatin1(p.name));
        cxPageControlMaster->addTab(page, p.text);
        // Appended in step with addTab, so a tab index is also an index into m_pages.
        m_pages.append(page);
    }

    // F9 and Ctrl+Enter run the page's "Execute" (QScintilla binds neither), but
    // Ctrl+Enter on a page that runs the statement under the caret runs that
    // one; Ctrl+W closes the window as "OK" does, keeping the drafts.
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, this,
            &TfrmScriptSQL::executePage);
    // Qt tells the main Enter key (Key_Return) from the one on the keypad (Key_Enter), so each
    // needs its own shortcut.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
            // executePage closes the list too, but it is not reached when the statement at the
            // caret runs.
            closeCompletionList();
            workbench::WorkbenchPage *page = m_pages.value(cxPageControlMaster->currentIndex());
            // A false answer means that the page ran no single statement, and the shortcut then
            // acts like F9.
            if (!page || !page->executeStatementAtCaret())
                executePage();
        });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
            &QWidget::close);

    // The change signals are connected only now: QTabWidget already reports a current page when
    // its first tab is added, and pageChanged must not run before all pages exist. FormCreate
    // makes that first call itself.
    finder = new workbench::SchemaFinder(*this);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeViewChange(); });
    connect(cxPageControlMaster, &QTabWidget::currentChanged, this, &TfrmScriptSQL::pageChanged);
    // The window also works without a session: nothing is connected here, and MetadataLoad returns
    // at once.
    if (ConnectionSession *session = m_context.session) {
        connect(session, &ConnectionSession::connectionLost, this, [this] {
            lblConnectionLost->setText(QStringLiteral("Conexão perdida... Tentando reconectar."));
            lblConnectionLost->show();
        });
        connect(session, &ConnectionSession::reconnected, lblConnectionLost, &QWidget::hide);
    }
    // Comes last because it calls into the pages and starts the load whose result fills the tree
    // and the check lists.
    FormCreate();
}

TfrmScriptSQL::~TfrmScriptSQL()
{
    // Repeated here because a window can be deleted without having gone through done.
    cancelWork();
    // The tree and the pages go first, while the state they use still exists,
    // and tell the window nothing on their way out.
    TreeView->disconnect(this);
    cxPageControlMaster->disconnect(this);
    // Members such as FCodes and FMetaData are destroyed after this body, and the base class would
    // delete the child widgets only after that. Deleting the splitter by hand reverses the order
    // for everything inside it.
    delete splitterMain;
}

// QDialog's accept and reject both end here, so the questions are asked whichever way the dialog
// is closed. A "no" to any of them returns before anything was cancelled or stored, and the window
// goes on as it was.
void TfrmScriptSQL::done(int result)
{
    // value(2) gives null for a missing index and the cast gives null for another page type, so
    // the question is then skipped.
    auto *scripts = qobject_cast<workbench::ScriptsPage *>(m_pages.value(2));
    if (scripts && scripts->busy() &&
        !ui::askYesNo(this, QStringLiteral("Há um comando em execução. Cancelar e fechar?")))
        return;
    // Asks separately for each page that holds changes; the first refusal ends the closing.
    for (const workbench::WorkbenchPage *page : std::as_const(m_pages))
        if (page->holdsChanges() &&
            !ui::askYesNo(this, QStringLiteral("Há alterações não aplicadas no resultado da consulta. Fechar e descartá-las?")))
            return;
    cancelWork();
    // The texts are read from the editors, so this must happen while the pages are still alive.
    drafts->keepAll();
    TformBasic::done(result);
}

// QDialog's own handler would click the default button on Enter. Accepting the event here also
// keeps it from travelling further, while other keys, such as Esc, still reach the base class.
void TfrmScriptSQL::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    TformBasic::keyPressEvent(event);
}

void TfrmScriptSQL::closeCompletionList()
{
    // The text runs as it is: a list still offering names would stay over it.
    if (SqlEditor *editor = currentEditor())
        editor->cancelList();
}

// Clicks the button instead of calling the action behind it, so the keyboard obeys the same
// conditions as the mouse: nothing happens on a page without such a button, or while the button is
// hidden or disabled.
void TfrmScriptSQL::executePage()
{
    closeCompletionList();
    const workbench::WorkbenchPage *page = m_pages.value(cxPageControlMaster->currentIndex());
    QPushButton *button = page ? page->executeButton() : nullptr;
    if (button && button->isVisible() && button->isEnabled())
        button->click();
}

void TfrmScriptSQL::cancelWork()
{
    // Pages with nothing running are left alone. m_loadJob holds the handle of the latest metadata
    // load.
    for (workbench::WorkbenchPage *page : std::as_const(m_pages))
        if (page->busy())
            page->cancelWork();
    if (m_context.session)
        m_context.session->cancel(m_loadJob);
}

// The list starts empty and without check boxes; those come with the items that addCheckItem adds
// during a load.
QListWidget *TfrmScriptSQL::newCheckList(const char *name)
{
    auto *list = new QListWidget(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setUniformItemSizes(true);
    return list;
}

// The buttons appear in the row in the order of the calls below. They hold no editor of their own:
// each click looks up the editor of the page in front.
void TfrmScriptSQL::buildToolPanel(QWidget *parent)
{
    Panel1 = new QFrame(parent);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Sets the member through the reference and returns it too, so that a call can be followed by
    // hide(). Without a picture the button gets no icon. The hint also serves as the accessible
    // name, since the buttons carry no text.
    auto button = [this, row](QToolButton *&member, const char *name, const char *picture,
                              const QString &hint) {
        member = new QToolButton(Panel1);
        member->setObjectName(QString::fromLatin1(name));
        member->setAutoRaise(true);
        member->setIconSize(QSize(20, 20));
        if (picture)
            ui::setTintedIcon(member, QStringLiteral(":/workbench/tools/%1.png").arg(QLatin1String(picture)));
        member->setToolTip(hint);
        member->setAccessibleName(hint);
        row->addWidget(member);
        return member;
    };
    button(SpeedButton1, "SpeedButton1", "undo", QStringLiteral("Desfazer"));
    button(SpeedButton2, "SpeedButton2", "redo", QStringLiteral("Refazer"));
    button(SpeedButton3, "SpeedButton3", nullptr, QString())->hide();
    button(SpeedButton4, "SpeedButton4", "cut", QStringLiteral("Recortar"));
    button(SpeedButton5, "SpeedButton5", "copy", QStringLiteral("Copiar"));
    button(SpeedButton6, "SpeedButton6", "paste", QStringLiteral("Colar"));
    button(SpeedButton7, "SpeedButton7", nullptr, QString())->hide();
    button(SpeedButton8, "SpeedButton8", "find", QStringLiteral("Localizar"));
    button(SpeedButton9, "SpeedButton9", "replace", QStringLiteral("Substituir"));
    button(SpeedButton10, "SpeedButton10", nullptr, QString())->hide();
    button(btnDate, "btnDate", "date", QStringLiteral("Inserir data e hora"));
    button(SpeedButtonOpenScript, "SpeedButtonOpenScript", "open", QStringLiteral("Abrir script"))->hide();
    chkClipboardView = new QCheckBox(QStringLiteral("Clipboard view"), Panel1);
    chkClipboardView->setObjectName(QStringLiteral("chkClipboardView"));
    chkClipboardView->hide();
    row->addWidget(chkClipboardView);
    row->addStretch(1);
    lblConnectionLost = new QLabel(QStringLiteral("Conexão perdida"), Panel1);
    lblConnectionLost->setObjectName(QStringLiteral("lblConnectionLost"));
    // The style's warning colour, which every style keeps readable on its window.
    lblConnectionLost->setForegroundRole(QPalette::BrightText);
    QFont bold = lblConnectionLost->font();
    bold.setBold(true);
    lblConnectionLost->setFont(bold);
    // Shown by the session's connectionLost signal, or by createWorkbench when the connection was
    // already down.
    lblConnectionLost->hide();
    row->addWidget(lblConnectionLost);

    // Makes a click handler from an SqlEditor method. The editor is looked up at click time, not
    // when connecting, so the action follows the user from page to page and does nothing where
    // there is no editor.
    auto onEditor = [this](void (SqlEditor::*action)()) {
        return [this, action] {
            if (SqlEditor *e = currentEditor())
                (e->*action)();
        };
    };
    connect(SpeedButton1, &QToolButton::clicked, this, onEditor(&SqlEditor::undo));
    connect(SpeedButton2, &QToolButton::clicked, this, onEditor(&SqlEditor::redo));
    connect(SpeedButton4, &QToolButton::clicked, this, onEditor(&SqlEditor::cut));
    connect(SpeedButton5, &QToolButton::clicked, this, onEditor(&SqlEditor::copy));
    connect(SpeedButton6, &QToolButton::clicked, this, onEditor(&SqlEditor::paste));
    connect(SpeedButton8, &QToolButton::clicked, this, [this] {
        // The argument chooses between the two buttons: false for find, true for replace.
        if (SqlEditor *e = currentEditor())
            e->showFindBar(false);
    });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] {
        if (SqlEditor *e = currentEditor())
            e->showFindBar(true);
    });
    connect(btnDate, &QToolButton::clicked, this, &TfrmScriptSQL::insertDateTime);
}

void TfrmScriptSQL::buildBottomPanel(QWidget *parent)
{
    pnlBottom = new QFrame(parent);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *row = new QHBoxLayout(pnlBottom);
    row->setContentsMargins(4, 2, 4, 2);
    lblWarning = new QLabel(
        QStringLiteral("Não é necessário usar SET (Tem AUTO DDL ACTIVE) Crie tudo com ; no final do "
                       "comando. Lembre-se do COMMIT WORK ao final de cada statment"),
        pnlBottom);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    row->addWidget(lblWarning, 1);
    auto button = [this, row](QPushButton *&member, const char *name, const QString &text) {
        member = new QPushButton(text, pnlBottom);
        member->setObjectName(QString::fromLatin1(name));
        row->addWidget(member);
    };
    button(cxbtnOK, "cxbtnOK", QStringLiteral("OK"));
    button(cxbtnRefresh, "cxbtnRefresh", QStringLiteral("Atualizar"));
    button(cxbtnNotes, "cxbtnNotes", QStringLiteral("Anotações"));
    connect(cxbtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxbtnRefresh, &QPushButton::clicked, this, &TfrmScriptSQL::MetadataLoad);
    // The action is tested on each click because setNotesAction can only be called once the window
    // exists. Until then the button does nothing.
    connect(cxbtnNotes, &QPushButton::clicked, this, [this] {
        if (m_notesAction)
            m_notesAction();
    });
}

// The code register and its builder must be ready before MetadataLoad, because buildTree fills
// them when the result arrives.
void TfrmScriptSQL::FormCreate()
{
    FBlockFileName = withSeparator(ProjectsFolder) + QStringLiteral("CodeBlocks.iniEx");
    // Taken before the manager is created, so that CodeBlocksLoad learns whether the file was
    // there at the start.
    const bool blocksExist = QFileInfo::exists(FBlockFileName);
    if (!blocksExist && !ProjectsFolder.isEmpty())
        QDir().mkpath(ProjectsFolder); // the first start writes the file there
    // Folder, name and extension here spell the same file as FBlockFileName above; change them
    // together.
    FCodeBlocks = std::make_unique<TIniManager>(withSeparator(ProjectsFolder), QStringLiteral("CodeBlocks"),
                                                QStringLiteral(".iniEx"));
    if (auto *scripts = qobject_cast<workbench::ScriptsPage *>(m_pages.value(2)))
        scripts->CodeBlocksLoad(blocksExist);

    FCodes = workbench::newCodeRegister();
    // The builder writes into *FCodes, so the register has to outlive it. The order of declaration
    // sees to that: m_codesBuilder is declared later and so destroyed first.
    m_codesBuilder = std::make_unique<workbench::CodeRegisterBuilder>(*FCodes);

    FMyDrag = false;
    FIconMarker = 0;
    // "None" stands for no table or field chosen; TreeViewChange writes the same word.
    FTable = FCampo = QStringLiteral("None");

    MetadataLoad();

    cxPageControlMaster->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits no signal when tab 0 is already the current
    // one.
    pageChanged(0);
    setP_Width(1024);
    setP_Height(768);
    setP_Position(Qt::WindowModal);
    FDrop = false;
}

// Reads FPath, so setP_path must come first. The registers are opened before GenListLoad and
// before the pages are told, because both may use them; the drafts open last, after the pages have
// finished their own start.
void TfrmScriptSQL::Inicializar()
{
    const QString folder = withSeparator(FPath);
    FGenRegister = std::make_unique<TIniManager>(folder, QStringLiteral("Generators"), QStringLiteral(".Generators"));
    FSCRegister = std::make_unique<TIniManager>(folder, QStringLiteral("Scripts"), QStringLiteral(".SQLScripts"));
    // Shares the base name "Scripts" with the register above; only the extension keeps the two
    // apart.
    FSCTemplates = std::make_unique<TIniManager>(folder, QStringLiteral("Scripts"), QStringLiteral(".SQLTemplates"));
    FInitiated = true;
    GenListLoad();
    for (workbench::WorkbenchPage *page : std::as_const(m_pages))
        page->initialised();
    drafts->open(FPath);
}

// An index outside the list gives an empty icon, not an error.
QIcon TfrmScriptSQL::treeImage(int index) const { return m_images.value(index); }

// Null when the page in front has no editor, so callers have to test the result.
SqlEditor *TfrmScriptSQL::currentEditor() const
{
    const workbench::WorkbenchPage *page = m_pages.value(cxPageControlMaster->currentIndex());
    return page ? page->currentEditor() : nullptr;
}

// On the first call m_shownPage is -1 and every page but the new one is told that it is hidden.
// Later only the page being left is told: going from 0 to 2 calls pageHidden on page 0, then
// pageShown on page 2.
void TfrmScriptSQL::pageChanged(int index)
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (i != index && (m_shownPage == i || m_shownPage < 0))
            m_pages[i]->pageHidden();
    m_shownPage = index;
    if (workbench::WorkbenchPage *page = m_pages.value(index))
        page->pageShown();
}

void TfrmScriptSQL::insertDateTime()
{
    // The Code page takes no stamp.
    if (cxPageControlMaster->currentIndex() == 0)
        return;
    SqlEditor *editor = currentEditor();
    if (!editor)
        return;
    const QString stamp = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    editor->insertAt(stamp, line, index);
    // insertAt leaves the caret where it was, so it is moved past the stamp by hand: 14 characters
    // inserted at column 5 put it at column 19.
    editor->setCursorPosition(line, index + int(stamp.size()));
}

TfrmScriptSQL *createWorkbench(const WindowContext &context)
{
    auto *wb = new TfrmScriptSQL(context);
    wb->setP_path(context.connectionFolder());
    wb->Inicializar();
    wb->frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Meta Dados"));
    // The connection may have dropped before the constructor connected to connectionLost. That
    // signal would then have been missed, so the state is read once here.
    if (context.session && context.session->isLost()) {
        wb->lblConnectionLost->setText(QStringLiteral("Conexão perdida... Tentando reconectar."));
        wb->lblConnectionLost->show();
    }
    return wb;
}

} // namespace quillet
