// Page 3 "Grants".

#include "grantspage.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "drafts.h"
#include "exceptions.h"
#include "generatorscript.h"
#include "grantcodes.h"
#include "myexception.h"
#include "pagewidgets.h"
#include "scriptsql.h"
#include "security.h"
#include "sqleditor.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet::workbench {

namespace {
// Shown by the constructor, at the start of a run and again when m_statusTimer fires, so one
// constant keeps the idle label alike in each case.
const QString NotRunYet = QStringLiteral("Ainda não executado");

// The tick is set here, before connectRules() connects anything, so a box that starts ticked, such
// as cxcheckboxGGrant, sets off none of the rules between the boxes.
QCheckBox *newCheck(QWidget *parent, const char *name, const QString &text, bool checked = false)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}

// Texts come back in list order, not in the order they were ticked, and the result is empty when
// nothing is ticked. A row that is merely highlighted does not count.
QStringList checkedTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// markActiveList() takes its rule as a plain function pointer, so the three rules share one
// signature even though the first two ignore the state they are given.
Qt::CheckState checkedState(Qt::CheckState) { return Qt::Checked; }
Qt::CheckState uncheckedState(Qt::CheckState) { return Qt::Unchecked; }
Qt::CheckState flippedState(Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; }
} // namespace

GrantsPage::GrantsPage(TfrmScriptSQL &owner, QWidget *parent) : WorkbenchPage(owner, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *vertical = new QSplitter(Qt::Vertical, this);
    auto *top = new QSplitter(Qt::Horizontal, vertical);
    top->addWidget(buildObjectPages());
    top->addWidget(buildControlPages());
    top->setStretchFactor(1, 1);
    advMemoGScript = newSqlEditor(vertical, "advMemoGScript");
    advMemoGScript->setWrapMode(QsciScintilla::WrapWord);
    // The later addWidget() calls settle the order in the splitter, pages above and script below,
    // and the stretch factors 2 and 1 go by that order.
    vertical->addWidget(top);
    vertical->addWidget(advMemoGScript);
    vertical->setStretchFactor(0, 2);
    vertical->setStretchFactor(1, 1);
    layout->addWidget(vertical, 1);

    auto *bottom = new QHBoxLayout;
    lblGExec = new QLabel(NotRunYet, this);
    lblGExec->setObjectName(QStringLiteral("lblGExec"));
    cxbtnGExec = newButton(this, "cxbtnGExec", QStringLiteral("Execute"));
    cxbtnGCancel = newCancelButton(this, "cxbtnGCancel");
    bottom->addWidget(lblGExec, 1);
    bottom->addWidget(cxbtnGExec);
    bottom->addWidget(cxbtnGCancel);
    layout->addLayout(bottom);

    // A successful run starts this timer. After 1000 ms it puts the idle text back over
    // "executado" and calls wb.MetadataLoad() once.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, [this] {
        lblGExec->setText(NotRunYet);
        wb.MetadataLoad();
    });

    // Has to come after both build methods and the buttons, because it connects widgets through
    // member pointers that are null until then.
    connectRules();
    cxPageControlGrants->setCurrentIndex(0);
    cxPageControlGControls->setCurrentIndex(0);
    cxPageControlGControls->setTabVisible(2, false);
    UsersLoad();
}

// The tab order is a contract: objectPageChanged(), activeObjectList() and choices() match the tab
// index against GrantObjectPage, so a tab added or moved here needs the same change in that enum.
QWidget *GrantsPage::buildObjectPages()
{
    cxPageControlGrants = new QTabWidget;
    cxPageControlGrants->setObjectName(QStringLiteral("cxPageControlGrants"));
    auto *tables = new QSplitter(Qt::Vertical);
    // The lists reached through wb are not created here, only placed. setParent() and addTab()
    // hand them to this page's widgets, and Qt deletes children along with their parent.
    wb.checkListBoxTables->setParent(tables);
    checkListBoxTabField = new QListWidget(tables);
    checkListBoxTabField->setObjectName(QStringLiteral("checkListBoxTabField"));
    tables->addWidget(wb.checkListBoxTables);
    tables->addWidget(checkListBoxTabField);
    cxPageControlGrants->addTab(tables, QStringLiteral("Tabelas"));
    cxPageControlGrants->addTab(wb.checkListBoxProc, QStringLiteral("Procedures"));
    cxPageControlGrants->addTab(wb.checkListBoxFunc, QStringLiteral("Views"));
    cxPageControlGrants->addTab(wb.checkListBoxRoleUm, QStringLiteral("Roles"));

    actSelectAll = new QAction(QStringLiteral("Selecionar tudo"), this);
    actSelectAll->setObjectName(QStringLiteral("actSelectAll"));
    actDeselectAll = new QAction(QStringLiteral("DesSelecionar tudo"), this);
    actDeselectAll->setObjectName(QStringLiteral("actDeselectAll"));
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    actInvert = new QAction(QStringLiteral("Inverter seleção"), this);
    actInvert->setObjectName(QStringLiteral("actInvert"));
    // The three lists share the same action objects, so an action cannot tell which list's menu it
    // came from; markActiveList() goes by the current tab instead.
    for (QListWidget *list : {wb.checkListBoxTables, wb.checkListBoxProc, wb.checkListBoxFunc}) {
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addActions({actSelectAll, actDeselectAll, separator, actInvert});
    }
    return cxPageControlGrants;
}

// Positions matter here too: objectPageChanged() switches the visibility of the tab at index 2,
// and currentEditor() takes index 1 for the "Código" editor.
QWidget *GrantsPage::buildControlPages()
{
    cxPageControlGControls = new QTabWidget;
    cxPageControlGControls->setObjectName(QStringLiteral("cxPageControlGControls"));

    // "Grants": privileges, options, grantees.
    auto *grants = new QWidget;
    auto *g = new QVBoxLayout(grants);
    auto *boxes = new QGridLayout;
    cxcheckboxGSel = newCheck(grants, "cxcheckboxGSel", QStringLiteral("Select"));
    cxcheckboxGUpd = newCheck(grants, "cxcheckboxGUpd", QStringLiteral("Update"));
    cxcheckboxGDel = newCheck(grants, "cxcheckboxGDel", QStringLiteral("Delete"));
    cxcheckboxGIns = newCheck(grants, "cxcheckboxGIns", QStringLiteral("Insert"));
    cxcheckboxGRef = newCheck(grants, "cxcheckboxGRef", QStringLiteral("References"));
    cxcheckboxGAll = newCheck(grants, "cxcheckboxGAll", QStringLiteral("All"));
    cxcheckboxGGOpt = newCheck(grants, "cxcheckboxGGOpt", QStringLiteral("With Grant Option"));
    cxcheckboxGWAdm = newCheck(grants, "cxcheckboxGWAdm", QStringLiteral("With Admin Option"));
    cxcheckboxGGrant = newCheck(grants, "cxcheckboxGGrant", QStringLiteral("Grant"), true);
    cxcheckboxGRevoke = newCheck(grants, "cxcheckboxGRevoke", QStringLiteral("Revoke"));
    cxcheckboxGToUsr = newCheck(grants, "cxcheckboxGToUsr", QStringLiteral("To User"));
    cxcheckboxGToRole = newCheck(grants, "cxcheckboxGToRole", QStringLiteral("To Role"));
    cxcheckboxAllOnAll = newCheck(grants, "cxcheckboxAllOnAll", QStringLiteral("All on All"));
    cxcheckboxGProcExec = newCheck(grants, "cxcheckboxGProcExec", QStringLiteral("Execute"));
    // The position in the nested lists becomes the grid cell: cxcheckboxGGOpt, at rows[1][3],
    // lands in row 1, column 3. The two "To" boxes are left out because they go beside the "Para"
    // label.
    const QList<QList<QCheckBox *>> rows{
        {cxcheckboxGSel, cxcheckboxGUpd, cxcheckboxGDel, cxcheckboxGIns, cxcheckboxGRef},
        {cxcheckboxGAll, cxcheckboxAllOnAll, cxcheckboxGProcExec, cxcheckboxGGOpt, cxcheckboxGWAdm},
        {cxcheckboxGGrant, cxcheckboxGRevoke}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            boxes->addWidget(rows[r][c], r, c);
    g->addLayout(boxes);

    auto *to = new QHBoxLayout;
    // UsersLoad() fills these six columns in this order, the last one without a heading, and
    // choices() reads the user name from column 0.
    advColumnGridUsr = new QTableWidget(0, 6, grants);
    advColumnGridUsr->setObjectName(QStringLiteral("advColumnGridUsr"));
    advColumnGridUsr->setHorizontalHeaderLabels({QStringLiteral("Nome de usuário"), QStringLiteral("Nome"),
                                                 QStringLiteral("Nome do meio"), QStringLiteral("Último Nome"),
                                                 QStringLiteral("Usuário ID"), QString()});
    advColumnGridUsr->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole rows and single selection at most one user is chosen, so choices() needs only the
    // first selected cell to find the row.
    advColumnGridUsr->setSelectionMode(QAbstractItemView::SingleSelection);
    advColumnGridUsr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    advColumnGridUsr->verticalHeader()->hide();
    auto *para = newBuddyLabel(QStringLiteral("Para"), advColumnGridUsr, grants);
    to->addWidget(para);
    to->addWidget(cxcheckboxGToUsr);
    to->addWidget(cxcheckboxGToRole);
    to->addStretch(1);
    g->addLayout(to);
    auto *grantees = new QSplitter(Qt::Horizontal, grants);
    grantees->addWidget(advColumnGridUsr);
    wb.checkListBoxRoles->setParent(grantees);
    grantees->addWidget(wb.checkListBoxRoles);
    grantees->setStretchFactor(0, 3);
    grantees->setStretchFactor(1, 1);
    g->addWidget(grantees, 1);
    cxbtnGGrant = newButton(grants, "cxbtnGGrant", QStringLiteral("Gerar código"));
    g->addWidget(cxbtnGGrant, 0, Qt::AlignRight);
    cxPageControlGControls->addTab(grants, QStringLiteral("Grants"));

    // "Código": the DDL of the clicked entry.
    advMemoGCodeInfo = newSqlEditor(nullptr, "advMemoGCodeInfo");
    advMemoGCodeInfo->setReadOnly(true);
    advMemoGCodeInfo->setWrapMode(QsciScintilla::WrapWord);
    cxPageControlGControls->addTab(advMemoGCodeInfo, QStringLiteral("Código"));

    // "Roles": CREATE ROLE and DROP ROLE.
    auto *roles = new QWidget;
    auto *r = new QGridLayout(roles);
    edtRole = new QLineEdit(roles);
    edtRole->setObjectName(QStringLiteral("edtRole"));
    cxbtnRoleAdd = newButton(roles, "cxbtnRoleAdd", QStringLiteral("Adiconar"));
    mmoRole = new QPlainTextEdit(roles);
    mmoRole->setObjectName(QStringLiteral("mmoRole"));
    cxbtnRoleGenCod = newButton(roles, "cxbtnRoleGenCod", QStringLiteral("Gerar código"));
    cxcheckboxRoleCreate = newCheck(roles, "cxcheckboxRoleCreate", QStringLiteral("Criar"), true);
    cxbtnRolesGet = newButton(roles, "cxbtnRolesGet", QStringLiteral("Pegar Roles Selecionadas"));
    r->addWidget(newBuddyLabel(QStringLiteral("Nome da role"), edtRole, roles), 0, 0);
    r->addWidget(edtRole, 0, 1);
    r->addWidget(cxbtnRoleAdd, 0, 2);
    r->addWidget(mmoRole, 1, 0, 1, 3);
    auto *roleButtons = new QHBoxLayout;
    roleButtons->addWidget(cxcheckboxRoleCreate);
    roleButtons->addStretch(1);
    roleButtons->addWidget(cxbtnRolesGet);
    roleButtons->addWidget(cxbtnRoleGenCod);
    r->addLayout(roleButtons, 2, 0, 1, 3);
    r->setRowStretch(1, 1);
    cxPageControlGControls->addTab(roles, QStringLiteral("Roles"));
    return cxPageControlGControls;
}

// Some rules set boxes that have rules of their own. Such chains end because setChecked() emits
// toggled only on a real change, or because wb.FCheck or m_mirroring cuts them off.
void GrantsPage::connectRules()
{
    for (QCheckBox *single : {cxcheckboxGSel, cxcheckboxGUpd, cxcheckboxGDel, cxcheckboxGIns, cxcheckboxGRef})
        connect(single, &QCheckBox::toggled, this, &GrantsPage::singleBoxChanged);
    connect(cxcheckboxGAll, &QCheckBox::toggled, this, &GrantsPage::pushAllState);
    connect(cxcheckboxAllOnAll, &QCheckBox::toggled, this, &GrantsPage::pushAllState);
    // Ticking Revoke clears Grant, whose own signal then asks for Revoke to be ticked; it already
    // is, so nothing more is emitted and the exchange stops.
    connect(cxcheckboxGGrant, &QCheckBox::toggled, this,
            [this] { cxcheckboxGRevoke->setChecked(!cxcheckboxGGrant->isChecked()); });
    for (QCheckBox *box : {cxcheckboxGRevoke, cxcheckboxGProcExec, cxcheckboxRoleCreate})
        connect(box, &QCheckBox::toggled, this,
                [this] { cxcheckboxGGrant->setChecked(!cxcheckboxGRevoke->isChecked()); });
    connect(cxPageControlGrants, &QTabWidget::currentChanged, this, &GrantsPage::objectPageChanged);
    connect(wb.checkListBoxRoles, &QListWidget::itemChanged, this,
            [this] { mirrorRoles(wb.checkListBoxRoles, wb.checkListBoxRoleUm); });
    connect(wb.checkListBoxRoleUm, &QListWidget::itemChanged, this,
            [this] { mirrorRoles(wb.checkListBoxRoleUm, wb.checkListBoxRoles); });

    connect(actSelectAll, &QAction::triggered, this, [this] { markActiveList(checkedState); });
    connect(actDeselectAll, &QAction::triggered, this, [this] { markActiveList(uncheckedState); });
    connect(actInvert, &QAction::triggered, this, [this] { markActiveList(flippedState); });

    // Each connection captures its own list by value, because showCode() derives the kind of
    // object from the list that was clicked.
    for (QListWidget *list : {wb.checkListBoxTables, wb.checkListBoxProc, wb.checkListBoxFunc, wb.checkListBoxRoles,
                              wb.checkListBoxRoleUm})
        connect(list, &QListWidget::itemClicked, this, [this, list] { showCode(list); });

    connect(cxbtnGGrant, &QPushButton::clicked, this, &GrantsPage::generateGrants);
    connect(cxbtnRoleGenCod, &QPushButton::clicked, this, &GrantsPage::generateRoles);
    // Adds the name below those already there and returns the focus to the field, so the next one
    // can be typed at once.
    connect(cxbtnRoleAdd, &QPushButton::clicked, this, [this] {
        mmoRole->appendPlainText(edtRole->text());
        edtRole->setFocus();
    });
    // Unlike the add button, this replaces the whole content of mmoRole, typed names included. One
    // role to a line is the form generateRoles() splits again.
    connect(cxbtnRolesGet, &QPushButton::clicked, this,
            [this] { mmoRole->setPlainText(checkedTexts(wb.checkListBoxRoles).join(u'\n')); });
    // A successful run switches Execute off; an edit of the script is what makes it available
    // again.
    connect(advMemoGScript, &QsciScintilla::textChanged, this, &GrantsPage::enableExecute);
    connect(cxbtnGExec, &QPushButton::clicked, this, &GrantsPage::execute);
    connect(cxbtnGCancel, &QPushButton::clicked, this, &GrantsPage::cancelWork);
    wb.drafts->track(advMemoGScript, QStringLiteral("Grants"));
}

// Derives cxcheckboxGAll from the five single boxes: with Select, Update, Delete and Insert on but
// References off, the result is false. It stands aside while wb.FCheck is false, as it is during
// pushAllState().
void GrantsPage::singleBoxChanged()
{
    if (!wb.FCheck)
        return;
    cxcheckboxGAll->setChecked(cxcheckboxGSel->isChecked() && cxcheckboxGUpd->isChecked() &&
                               cxcheckboxGDel->isChecked() && cxcheckboxGIns->isChecked() &&
                               cxcheckboxGRef->isChecked());
}

// Only cxcheckboxGAll is read, even when cxcheckboxAllOnAll sent the signal.
void GrantsPage::pushAllState()
{
    const bool all = cxcheckboxGAll->isChecked();
    // Without this, ticking All would undo itself at the first box: Select on with the other four
    // still off would make singleBoxChanged() clear cxcheckboxGAll, which would clear the boxes
    // again.
    wb.FCheck = false;
    for (QCheckBox *single : {cxcheckboxGSel, cxcheckboxGUpd, cxcheckboxGDel, cxcheckboxGIns, cxcheckboxGRef})
        single->setChecked(all);
    wb.FCheck = true;
}

void GrantsPage::objectPageChanged(int index)
{
    cxPageControlGControls->setTabVisible(2, index == int(GrantObjectPage::Tabelas));
    // The Execute box follows the page: it is ticked on entering Procedures and cleared on
    // entering another page, whatever was set by hand.
    cxcheckboxGProcExec->setChecked(index == int(GrantObjectPage::Procedures));
}

// Pairs the lists by row, not by text, so both must hold the same roles in the same order.
void GrantsPage::mirrorRoles(QListWidget *from, QListWidget *to)
{
    if (m_mirroring)
        return;
    // setCheckState() on the target emits itemChanged, which would call this method the other way
    // round. That nested call could copy rows not yet reached back over the source.
    m_mirroring = true;
    // The double bound keeps item() from returning null when one list is shorter than the other.
    for (int i = 0; i < to->count() && i < from->count(); ++i)
        to->item(i)->setCheckState(from->item(i)->checkState());
    m_mirroring = false;
}

// Returns null on the Roles page, so callers must check the result; markActiveList() then simply
// does nothing.
QListWidget *GrantsPage::activeObjectList() const
{
    switch (GrantObjectPage(cxPageControlGrants->currentIndex())) {
    case GrantObjectPage::Tabelas:
        return wb.checkListBoxTables;
    case GrantObjectPage::Procedures:
        return wb.checkListBoxProc;
    case GrantObjectPage::Views:
        return wb.checkListBoxFunc;
    default:
        return nullptr;
    }
}

// Walks the whole list and hands each item's present state to the rule, which matters only for
// inverting.
void GrantsPage::markActiveList(Qt::CheckState (*rule)(Qt::CheckState))
{
    if (QListWidget *list = activeObjectList())
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(rule(list->item(i)->checkState()));
}

void GrantsPage::showCode(QListWidget *list)
{
    // With no current item, or before wb.FCodes exists, the editor and the field list keep what
    // they showed last.
    const QListWidgetItem *item = list->currentItem();
    if (!item || !wb.FCodes)
        return;
    // Role is the starting value because two lists hold roles, wb.checkListBoxRoles and
    // wb.checkListBoxRoleUm, and neither then needs a branch.
    CodeKind kind = CodeKind::Role;
    if (list == wb.checkListBoxTables)
        kind = CodeKind::Table;
    else if (list == wb.checkListBoxProc)
        kind = CodeKind::Procedure;
    else if (list == wb.checkListBoxFunc)
        kind = CodeKind::View;
    const CodeView view = CodeViewOf(*wb.FCodes, kind, item->text());
    advMemoGCodeInfo->setTextLines(view.lines);
    // Only a table click touches the field list. It is rebuilt with all boxes clear, so field
    // ticks belong to the table clicked last and are lost at the next click.
    if (kind == CodeKind::Table) {
        checkListBoxTabField->clear();
        for (const QString &field : view.fields) {
            // Giving the list as parent appends the item and makes the list its owner, so clear()
            // above also deletes the items of the previous table.
            auto *f = new QListWidgetItem(field, checkListBoxTabField);
            f->setFlags(f->flags() | Qt::ItemIsUserCheckable);
            f->setCheckState(Qt::Unchecked);
        }
    }
}

// Takes a snapshot of the widgets without changing them. Ticks from all the object lists are
// copied whichever page is open; c.page travels along to tell which one that is.
GrantChoices GrantsPage::choices() const
{
    GrantChoices c;
    c.page = GrantObjectPage(cxPageControlGrants->currentIndex());
    c.grant = cxcheckboxGGrant->isChecked();
    c.revoke = cxcheckboxGRevoke->isChecked();
    c.all = cxcheckboxGAll->isChecked();
    c.select = cxcheckboxGSel->isChecked();
    c.update = cxcheckboxGUpd->isChecked();
    c.del = cxcheckboxGDel->isChecked();
    c.insert = cxcheckboxGIns->isChecked();
    c.references = cxcheckboxGRef->isChecked();
    c.grantOption = cxcheckboxGGOpt->isChecked();
    c.adminOption = cxcheckboxGWAdm->isChecked();
    c.toUser = cxcheckboxGToUsr->isChecked();
    c.toRole = cxcheckboxGToRole->isChecked();
    c.allOnAll = cxcheckboxAllOnAll->isChecked();
    const QList<QTableWidgetItem *> selected = advColumnGridUsr->selectedItems();
    // The user is filled in only when "To User" is ticked and a row is selected; otherwise c.user
    // stays as GrantChoices initialises it.
    if (c.toUser && !selected.isEmpty())
        if (const QTableWidgetItem *name = advColumnGridUsr->item(selected.first()->row(), 0))
            c.user = name->text();
    c.roles = checkedTexts(wb.checkListBoxRoles);
    c.tables = checkedTexts(wb.checkListBoxTables);
    // Highlighting and ticking are separate states: c.tables holds the ticked tables,
    // c.selectedTable the one highlighted row, if there is one.
    const QList<QListWidgetItem *> highlighted = wb.checkListBoxTables->selectedItems();
    if (!highlighted.isEmpty())
        c.selectedTable = highlighted.first()->text();
    c.fields = checkedTexts(checkListBoxTabField);
    c.procedures = checkedTexts(wb.checkListBoxProc);
    c.views = checkedTexts(wb.checkListBoxFunc);
    return c;
}

void GrantsPage::generateGrants()
{
    cxbtnGExec->setEnabled(true);
    // Replaces the whole script, hand edits included; nothing runs until Execute is pressed.
    advMemoGScript->setTextLines(GrantStatements(choices()));
}

void GrantsPage::generateRoles()
{
    cxbtnGExec->setEnabled(true);
    // Splitting "a\nb\n" gives "a", "b" and an empty piece, and only that last piece is dropped.
    // An empty mmoRole gives a single empty piece, so no names remain and the old script stays.
    QStringList names = mmoRole->toPlainText().split(u'\n');
    // A final line break starts no line of its own.
    if (!names.isEmpty() && names.constLast().isEmpty())
        names.removeLast();
    if (names.isEmpty())
        return;
    advMemoGScript->setTextLines(RoleStatements(names, cxcheckboxRoleCreate->isChecked()));
}

// Also called for changes in the query editor, which can happen during a run, so m_running is
// checked to keep the button off until the run ends.
void GrantsPage::enableExecute() const
{
    if (!m_running)
        cxbtnGExec->setEnabled(true);
}

// Only the "Código" tab, at index 1, has an editor of its own; with another tab in front the
// script editor below counts as current.
SqlEditor *GrantsPage::currentEditor() const
{
    return cxPageControlGControls->currentIndex() == 1 ? advMemoGCodeInfo : advMemoGScript;
}

void GrantsPage::UsersLoad()
{
    ConnectionSession *session = wb.context().session;
    if (!session)
        return;
    // The first function works on the data module and captures nothing of the page; it returns
    // plain records. The widgets are touched only in the two callbacks that follow.
    session->run(
        this,
        [](db::TDMPrinc &dm) {
            dm.UIBSecurity1->DisplayUsers();
            return dm.UIBSecurity1->Users();
        },
        [this](const QList<db::UserInfoRecord> &users) {
            // Sets the row count to the number of users, so a repeated load drops surplus rows,
            // and setItem() below replaces the old cells and takes ownership of the new ones.
            advColumnGridUsr->setRowCount(int(users.size()));
            for (int i = 0; i < users.size(); ++i) {
                const db::UserInfoRecord &u = users.at(i);
                // The order must match the headings set in buildControlPages(); GroupID falls
                // under the empty sixth heading.
                const QStringList cells{u.UserName, u.FirstName, u.MiddleName, u.LastName,
                                        QString::number(u.UserID), QString::number(u.GroupID)};
                for (int c = 0; c < cells.size(); ++c)
                    advColumnGridUsr->setItem(i, c, new QTableWidgetItem(cells.at(c)));
            }
        },
        [this](std::exception_ptr error) { Reporter().AppException(this, error); });
}

// Both ends of a run, the success callback and runFailed(), must undo what is set up here:
// m_running, m_job, the cancel button and the read-only editor.
void GrantsPage::execute()
{
    // The generate buttons enable Execute without looking at m_running, so this check is what
    // keeps a second run from starting.
    if (m_running)
        return;
    const QStringList lines = advMemoGScript->textLines();
    // A script without code starts no job, yet grantsFinished() is still emitted, so whoever waits
    // for the signal is not left hanging.
    if (HoldsNoCode(lines)) {
        lblGExec->setText(QStringLiteral("Sem código"));
        emit grantsFinished();
        return;
    }
    lblGExec->setText(NotRunYet);
    // A timer left from a run less than a second ago would otherwise fire in the middle of this
    // one and call wb.MetadataLoad().
    m_statusTimer->stop();
    m_running = true;
    cxbtnGExec->setEnabled(false);
    // Locked so that the text on screen stays the same as the lines handed to the job.
    advMemoGScript->setReadOnly(true);
    cxbtnGCancel->begin();
    // The handle is kept because cancelWork() needs it to name the job to the session.
    m_job = runScriptJob(
        this, wb.context().session, lines,
        [this] {
            // Cleared before grantsFinished() is emitted, so a slot that asks running() or busy()
            // already sees the page idle.
            m_running = false;
            m_job.reset();
            cxbtnGCancel->end();
            advMemoGScript->setReadOnly(false);
            wb.drafts->settled(advMemoGScript);
            // The script has been carried out, so Execute stays off until the text changes or code
            // is generated again.
            cxbtnGExec->setEnabled(false);
            lblGExec->setText(QStringLiteral("executado"));
            m_statusTimer->start();
            emit grantsFinished();
        },
        [this](std::exception_ptr error) { runFailed(error); });
}

// Only passes the request on. m_running and the buttons are left alone, since the callbacks given
// to runScriptJob() reset them.
void GrantsPage::cancelWork()
{
    if (ConnectionSession *session = wb.context().session; session && m_running)
        session->cancel(m_job);
}

// Differs from the success path in leaving Execute enabled for another try, not settling the draft
// and not starting m_statusTimer, so the failure text stays on the label.
void GrantsPage::runFailed(std::exception_ptr error)
{
    m_running = false;
    m_job.reset();
    cxbtnGCancel->end();
    // Unlocked before the error message is appended to this same editor.
    advMemoGScript->setReadOnly(false);
    cxbtnGExec->setEnabled(true);
    appendLine(advMemoGScript, QStringLiteral("Erro:") + errorMessage(error));
    lblGExec->setText(QStringLiteral("Ainda não executado. Except"));
    emit grantsFinished();
}

// Returns the base type, so the caller can create the page without knowing GrantsPage; the parent,
// if given, owns it.
WorkbenchPage *createGrantsPage(TfrmScriptSQL &wb, QWidget *parent)
{
    return new GrantsPage(wb, parent);
}

} // namespace quillet::workbench
