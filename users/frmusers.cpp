/*
 * Runs the users window, handing each piece of security service work to a runner as a job and
 * taking the outcome in a callback. Loading the list and saving a user both pass through run,
 * which ignores the outcome if the window is gone, reports an error, or else calls the success
 * step. FNovo decides whether a save adds or modifies, and m_saving keeps a second save out while
 * one is under way. The grid on the list page also serves as the source from which a double click
 * fills the edits.
 */
#include "frmusers.h"

#include "dialogs.h"
#include "errorreport.h"
#include "frametop.h"
#include "security.h"
#include "userseditpage.h"
#include "userslistpage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace quillet::users {

TfrmUsers::TfrmUsers(SecurityRunner runner, QWidget *parent)
    : TformBasic(parent, QStringLiteral("Orvan - Usuários do Banco de Dados")), m_runner(std::move(runner))
{
    setObjectName(QStringLiteral("frmUsers"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);
    cxPageControl1 = new QTabWidget(content());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // Created without a parent; addTab below hands the page to the tab widget, which then owns it.
    cxTabSheet1 = new UsersEditPage;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new UsersListPage;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("Criar usuário"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("Lista de usuários"));
    cxPageControl1->setCurrentIndex(0);
    layout->addWidget(cxPageControl1, 1);

    cxbtnOK = addOkPanel(layout);

    connect(cxTabSheet1->cxbtnUsrNew, &QPushButton::clicked, this, &TfrmUsers::cxbtnUsrNewClick);
    connect(cxTabSheet1->cxbtnCancel, &QPushButton::clicked, this, &TfrmUsers::cxbtnCancelClick);
    connect(cxTabSheet1->cxbtnUsrSave, &QPushButton::clicked, this, &TfrmUsers::cxbtnUsrSaveClick);
    connect(cxTabSheet1->cxListBoxUsrList, &QListWidget::itemDoubleClicked, this,
            &TfrmUsers::cxListBoxUsrListDblClick);
    connect(cxbtnOK, &QPushButton::clicked, this, &TfrmUsers::accept);

    // FormCreate
    setP_Width(621);
    setP_Height(457);
    setP_Position(Qt::WindowModal);
    FNovo = false;
    // Comes last because a runner that works synchronously calls back before this returns, and the
    // success step fills both pages.
    UsersLoad();
}

void TfrmUsers::run(SecurityJob job, std::function<void()> onSuccess)
{
    QPointer<TfrmUsers> self(this);
    m_runner(std::move(job), [self, onSuccess = std::move(onSuccess)](std::exception_ptr error) {
        if (!self)
            return;
        if (error) {
            // Without this a failed save would leave the save button dead, since cxbtnUsrSaveClick
            // returns early while the flag is set.
            self->m_saving = false;
            ui::reportError(self, error);
            emit self->serviceFailed();
            return;
        }
        // The success steps capture a bare this; the self check above is what keeps that pointer
        // valid here.
        onSuccess();
    });
}

void TfrmUsers::UsersLoad()
{
    // Shared by the job that fills it and the step that reads it, as both may run after this
    // method has returned.
    auto users = std::make_shared<QList<db::UserInfoRecord>>();
    run(
        [users](db::SecurityService &service) {
            service.DisplayUsers();
            for (int i = 0; i < service.UserInfoCount(); ++i)
                users->append(service.UserInfo(i));
        },
        [this, users] {
            QListWidget *list = cxTabSheet1->cxListBoxUsrList;
            list->clear();
            for (const db::UserInfoRecord &u : *users)
                list->addItem(u.UserName);
            cxTabSheet2->fill(*users);
            emit usersLoaded();
        });
}

void TfrmUsers::EnableFields(bool enable)
{
    for (QLineEdit *edit : cxTabSheet1->edits())
        edit->setEnabled(enable);
    cxTabSheet1->cxbtnUsrSave->setEnabled(enable);
    // Only after enabling, because a disabled edit cannot take the focus.
    if (enable)
        cxTabSheet1->cxtextedtUsrName->setFocus();
}

void TfrmUsers::ClearFields()
{
    // Leaves the edits enabled, so callers that want an empty but locked form must call
    // EnableFields(false) afterwards.
    EnableFields(true);
    for (QLineEdit *edit : cxTabSheet1->edits())
        edit->clear();
    cxTabSheet1->cxtextedtUsrID->setText(QStringLiteral("0"));
    cxTabSheet1->cxtextedtUsrGroup->setText(QStringLiteral("0"));
    cxTabSheet1->cxbtnUsrSave->setEnabled(true);
}

UserFields TfrmUsers::fields() const
{
    const UsersEditPage *p = cxTabSheet1;
    // Filled by position, so the order must follow the members of UserFields.
    return {p->cxtextedtUsrName->text(), p->cxtextedtUsrFirstName->text(), p->cxtextedtUsrMiddleName->text(),
            p->cxtextedtUsrSobrenome->text(), p->cxtextedtUsrID->text(),      p->cxtextedtUsrGroup->text(),
            p->cxtextedtUsrSenha->text(),     p->cxtextedtUsrConfirm->text()};
}

void TfrmUsers::cxbtnUsrNewClick()
{
    FNovo = true;
    ClearFields();
}

void TfrmUsers::cxbtnCancelClick()
{
    ClearFields();
    EnableFields(false);
}

void TfrmUsers::cxListBoxUsrListDblClick()
{
    const QTableWidget *grid = cxTabSheet2->stGridUsrList;
    const QList<QLineEdit *> edits = cxTabSheet1->edits();
    for (const QListWidgetItem *entry : cxTabSheet1->cxListBoxUsrList->selectedItems()) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem *name = grid->item(row, 0);
            // Names are compared in upper case, so "john" in the list finds "JOHN" in the grid.
            if (!name || name->text().toUpper() != entry->text().toUpper())
                continue;
            // Relies on the first six edits standing in the same order as grid columns 0 to 5; a
            // missing cell gives an empty text.
            for (int c = 0; c < 6; ++c)
                edits.at(c)->setText(grid->item(row, c) ? grid->item(row, c)->text() : QString());
            cxTabSheet1->cxtextedtUsrSenha->clear();
            cxTabSheet1->cxtextedtUsrConfirm->clear();
            EnableFields(true);
        }
    }
}

void TfrmUsers::cxbtnUsrSaveClick()
{
    if (m_saving)
        return;
    // Kept as a copy, because the New button can change FNovo while the job is still running.
    const bool creating = FNovo;
    const SaveDecision decision = creating ? decideCreate(fields()) : decideModify(fields());
    switch (decision.kind) {
    case SaveDecision::Refused:
        ui::showMessage(this, decision.message, ui::DialogKind::Warning);
        return;
    case SaveDecision::Nothing:
        if (!decision.message.isEmpty())
            ui::showMessage(this, decision.message, ui::DialogKind::Information);
        saveCommonEnd();
        return;
    case SaveDecision::Send:
        break;
    }
    // Set before run, since a synchronous runner clears it again inside that call.
    m_saving = true;
    run(
        [change = decision.change, creating](db::SecurityService &service) {
            change.applyTo(service);
            if (creating)
                service.AddUser();
            else
                service.ModifyUser();
        },
        [this, creating] {
            m_saving = false;
            if (creating) {
                // The user now exists, so the next save modifies unless New is pressed again.
                FNovo = false;
                cxTabSheet1->cxbtnUsrSave->setEnabled(false);
            }
            saveCommonEnd();
        });
}

void TfrmUsers::saveCommonEnd()
{
    // With an asynchronous runner this only starts the reload; the fields are cleared and locked
    // before the new list arrives.
    UsersLoad();
    ClearFields();
    EnableFields(false);
}

} // namespace quillet::users
