#pragma once
// Page 3 "Grants": GRANT and REVOKE statements from check boxes and lists,
// CREATE ROLE and DROP ROLE from typed names, the DDL of the listed objects,
// and running the script on the database worker.

#include "grantscript.h"
#include "databaseworker.h"
#include "workbenchpage.h"

#include <exception>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace quillet::workbench {

class CancelButton;

class GrantsPage : public WorkbenchPage {
    Q_OBJECT
public:
    GrantsPage(TfrmScriptSQL &wb, QWidget *parent);

    SqlEditor *currentEditor() const override;
    QPushButton *executeButton() const override { return cxbtnGExec; }

    // Lists the server's users into the grid (at the workbench's creation).
    void UsersLoad();
    // The page's choices as "Gerar código" reads them.
    GrantChoices choices() const;
    // Changes of the query editor enable Execute too.
    void enableExecute() const;
    bool running() const { return m_running; }
    bool busy() const override { return m_running; }
    void cancelWork() override;

    QTabWidget *cxPageControlGrants = nullptr;
    QListWidget *checkListBoxTabField = nullptr;
    QAction *actSelectAll = nullptr;    // "Selecionar tudo"
    QAction *actDeselectAll = nullptr;  // "DesSelecionar tudo"
    QAction *actInvert = nullptr;       // "Inverter seleção"
    QTabWidget *cxPageControlGControls = nullptr;
    QCheckBox *cxcheckboxGSel = nullptr;
    QCheckBox *cxcheckboxGUpd = nullptr;
    QCheckBox *cxcheckboxGDel = nullptr;
    QCheckBox *cxcheckboxGIns = nullptr;
    QCheckBox *cxcheckboxGRef = nullptr;
    QCheckBox *cxcheckboxGAll = nullptr;
    QCheckBox *cxcheckboxGGOpt = nullptr;
    QCheckBox *cxcheckboxGWAdm = nullptr;
    QCheckBox *cxcheckboxGGrant = nullptr;
    QCheckBox *cxcheckboxGRevoke = nullptr;
    QCheckBox *cxcheckboxGToUsr = nullptr;
    QCheckBox *cxcheckboxGToRole = nullptr;
    QCheckBox *cxcheckboxAllOnAll = nullptr;
    QCheckBox *cxcheckboxGProcExec = nullptr;
    QTableWidget *advColumnGridUsr = nullptr;
    QPushButton *cxbtnGGrant = nullptr;
    SqlEditor *advMemoGCodeInfo = nullptr;
    QLineEdit *edtRole = nullptr;
    QPushButton *cxbtnRoleAdd = nullptr;
    QPlainTextEdit *mmoRole = nullptr;
    QPushButton *cxbtnRoleGenCod = nullptr;
    QCheckBox *cxcheckboxRoleCreate = nullptr;
    QPushButton *cxbtnRolesGet = nullptr;
    SqlEditor *advMemoGScript = nullptr;
    QLabel *lblGExec = nullptr;
    QPushButton *cxbtnGExec = nullptr;
    CancelButton *cxbtnGCancel = nullptr; // "Cancelar", while a run is under way

signals:
    // Execute ended (run or not).
    void grantsFinished();

private:
    QWidget *buildObjectPages();
    QWidget *buildControlPages();
    void connectRules();
    void singleBoxChanged();
    void pushAllState();
    void objectPageChanged(int index);
    void mirrorRoles(QListWidget *from, QListWidget *to);
    void markActiveList(Qt::CheckState (*rule)(Qt::CheckState));
    void showCode(QListWidget *list);
    void generateGrants();
    void generateRoles();
    void execute();
    void runFailed(std::exception_ptr error);
    QListWidget *activeObjectList() const;

    bool m_running = false;
    db::JobHandle m_job;
    bool m_mirroring = false;
    QTimer *m_statusTimer = nullptr;
};

} // namespace quillet::workbench
