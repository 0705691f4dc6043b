#pragma once
// The users window: lists the database server's users and creates or
// changes one, through the security service.

#include "formbasic.h"
#include "securityrunner.h"
#include "usersave.h"

class QListWidget;
class QPushButton;
class QTabWidget;

namespace quillet::users {

class UsersEditPage;
class UsersListPage;

class TfrmUsers : public TformBasic {
    Q_OBJECT
public:
    // Every call of the security service goes through runner; the users are
    // fetched at once.
    explicit TfrmUsers(SecurityRunner runner, QWidget *parent = nullptr);

    void UsersLoad();
    void EnableFields(bool enable);
    void ClearFields();

    // True while the next save creates a user.
    bool p_Novo() const { return FNovo; }
    // The texts of the edits.
    UserFields fields() const;

    QTabWidget *cxPageControl1 = nullptr;
    UsersEditPage *cxTabSheet1 = nullptr;
    UsersListPage *cxTabSheet2 = nullptr;
    QPushButton *cxbtnOK = nullptr;

signals:
    // The user list was (re)loaded, or a service call failed; for callers
    // that wait on a worker.
    void usersLoaded();
    void serviceFailed();

private:
    void cxbtnUsrNewClick();
    void cxbtnCancelClick();
    void cxListBoxUsrListDblClick();
    void cxbtnUsrSaveClick();
    void saveCommonEnd();
    // Runs a job through the runner; done runs only while the window lives.
    void run(SecurityJob job, std::function<void()> onSuccess);

    SecurityRunner m_runner;
    bool FNovo = false;
    bool m_saving = false;
};

} // namespace quillet::users
