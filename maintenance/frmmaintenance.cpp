/*
 * Builds the maintenance dialog around one runner that its five pages share, and keeps them in
 * step. A click on a page's start button first lets that page start its action; if the runner is
 * then busy, the start buttons of all the pages go grey until a page reports the end through
 * actionEnded(). Closing passes through done(), which puts the close off while an action runs;
 * actionEnded() then completes it with the remembered result.
 */
#include "frmmaintenance.h"

#include "backuppage.h"
#include "connectionsession.h"
#include "dialogs.h"
#include "profiles.h"
#include "restorepage.h"
#include "statisticspage.h"
#include "sweeppage.h"
#include "validationpage.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillet::maintenance {

db::ServiceDatabase sessionDatabase(const ConnectionSession &session)
{
    // Only the connection inputs are read, not an open attachment: the access form gives the
    // database name, and the client library comes from the connection kind.
    const profiles::ConnectionInputs &in = session.inputs();
    const profiles::AccessForm form = profiles::accessForm(in);
    const profiles::ClientLibraries libs = profiles::clientLibraries(in.kind, {}, {}, {});
    return db::ServiceDatabase::fromName(form.databaseName, in.user, in.password, libs.client);
}

TfrmMaintenance::TfrmMaintenance(const db::ServiceDatabase &database, QWidget *parent)
    : TformBasic(parent, QStringLiteral("Orvan - Manutenção")), m_runner(new db::MaintenanceRunner(this))
{
    setObjectName(QStringLiteral("frmMaintenance"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);
    const QString where = database.target.embedded()
                              ? QStringLiteral("%1 (local)").arg(database.path)
                              : QStringLiteral("%1:%2").arg(database.target.host, database.path);
    lblDatabase = new QLabel(QStringLiteral("Banco de dados: ") + where, content());
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    layout->addWidget(lblDatabase);

    pgcMaintenance = new QTabWidget(content());
    pgcMaintenance->setObjectName(QStringLiteral("pgcMaintenance"));
    // The pages are made without a parent; addTab() below places them under the tab widget, which
    // then owns them. The findChildren() calls rely on this to reach every page.
    tabBackup = new BackupPage(m_runner, database);
    tabBackup->setObjectName(QStringLiteral("tabBackup"));
    tabRestore = new RestorePage(m_runner, database);
    tabRestore->setObjectName(QStringLiteral("tabRestore"));
    tabValidation = new ValidationPage(m_runner, database);
    tabValidation->setObjectName(QStringLiteral("tabValidation"));
    tabStatistics = new StatisticsPage(m_runner, database);
    tabStatistics->setObjectName(QStringLiteral("tabStatistics"));
    tabSweep = new SweepPage(m_runner, database);
    tabSweep->setObjectName(QStringLiteral("tabSweep"));
    pgcMaintenance->addTab(tabBackup, QStringLiteral("Backup"));
    pgcMaintenance->addTab(tabRestore, QStringLiteral("Restauração"));
    pgcMaintenance->addTab(tabValidation, QStringLiteral("Validação"));
    pgcMaintenance->addTab(tabStatistics, QStringLiteral("Estatísticas"));
    pgcMaintenance->addTab(tabSweep, QStringLiteral("Limpeza"));
    layout->addWidget(pgcMaintenance, 1);

    // One action at a time: while one runs, no page starts another.
    for (MaintenancePage *page : std::initializer_list<MaintenancePage *>{tabBackup, tabRestore, tabValidation,
                                                                          tabStatistics, tabSweep}) {
        // Qt runs slots in the order they were connected, and the page connected its own start()
        // in its constructor. So busy() is read here after the attempt: a refused or failed start
        // leaves the buttons alone.
        connect(page->btnStart, &QPushButton::clicked, this, [this] {
            if (!m_runner->busy())
                return;
            for (auto *p : pgcMaintenance->findChildren<MaintenancePage *>())
                p->btnStart->setEnabled(false);
        });
        connect(page, &MaintenancePage::actionEnded, this, &TfrmMaintenance::actionEnded);
    }

    QPushButton *ok = addOkPanel(layout);
    connect(ok, &QPushButton::clicked, this, &TfrmMaintenance::accept);
    setP_Width(720);
    setP_Height(560);
    setP_Position(Qt::WindowModal);
}

void TfrmMaintenance::actionEnded()
{
    // The page that ended enables only its own button; the other four are released here.
    for (auto *p : pgcMaintenance->findChildren<MaintenancePage *>())
        p->btnStart->setEnabled(true);
    // The base class is called directly, since done() would return without closing if the runner
    // still counted as busy at this moment.
    if (m_closeWhenIdle)
        QDialog::done(m_closeResult);
}

// Accepting, rejecting and the window's close button all come through here, so this one check
// covers every way of closing the dialog.
void TfrmMaintenance::done(int result)
{
    if (m_runner->busy()) {
        // A close is already pending, so another attempt neither asks again nor replaces the
        // stored result.
        if (m_closeWhenIdle)
            return;
        if (!ui::askYesNo(this,
                          QStringLiteral("Uma tarefa de manutenção está em andamento. Cancelá-la e fechar a janela?"),
                          QStringLiteral("Manutenção"), ui::DialogKind::Warning))
            return;
        // The window closes once the action has stopped; the window thread
        // never waits for the service.
        m_closeWhenIdle = true;
        m_closeResult = result;
        // The flag and the result are set before this call, so actionEnded() finds them even if
        // the end is reported from inside it.
        m_runner->cancel();
        return;
    }
    QDialog::done(result);
}

} // namespace quillet::maintenance
