/*
 * Fills the launcher with the windows that can be opened from the main window. Each entry pairs a
 * key such as jvImgScript with its texts, an optional condition and a factory. Nothing is built at
 * registration: a factory makes its dialog from the WindowContext it is handed, which supplies the
 * parent, the session and the project data. The notes entry is the one with a condition, and the
 * workbench reaches it through the launcher by its key.
 */
#include "windowtable.h"

#include "comparesession.h"
#include "connectionsession.h"
#include "frmcompare.h"
#include "frmmaintenance.h"
#include "frmmonitor.h"
#include "frmnotes.h"
#include "frmusers.h"
#include "inimanager.h"
#include "launcher.h"
#include "monitorsession.h"
#include "scriptsql.h"
#include "securityrunner.h"

namespace quillet {

// The workbench entry keeps a reference to the launcher, so the launcher must outlive both the
// entry and the windows made by it.
void registerWindows(Launcher &launcher)
{
    // The workbench: "Orvan - Meta Dados".
    launcher.add({QStringLiteral("jvImgScript"), true, QStringLiteral("Inicializando Meta Dados..."),
                  QStringLiteral("Orvan - Meta Dados"), {},
                  [&launcher](const WindowContext &c) -> QDialog * {
                      // The notes action set below runs long after this factory has returned, so
                      // it holds its own copy of the context. The copy still points to the same
                      // session, which has to be alive when the action is used.
                      TfrmScriptSQL *w = createWorkbench(c);
                      // "Anotações" runs the main window's notes action.
                      w->setNotesAction([&launcher, c] { launcher.open(QStringLiteral("jvImgNotes"), c); });
                      return w;
                  }});
    // The users of the server: "Orvan - Usuários".
    launcher.add({QStringLiteral("jvImgUsers"), true, QStringLiteral("Inicializando ..."),
                  QStringLiteral("Orvan - Usuários"), {},
                  [](const WindowContext &c) -> QDialog * {
                      return new users::TfrmUsers(users::sessionSecurityRunner(c.session), c.parent);
                  }});
    // The server monitor, on an attachment and worker of its own.
    launcher.add({QStringLiteral("jvImgMonitor"), true, QStringLiteral("Inicializando ..."),
                  QStringLiteral("Orvan - Monitor do servidor"), {},
                  [](const WindowContext &c) -> QDialog * {
                      // The window takes over the MonitorSession, which is built from the
                      // connected session.
                      return new monitor::TfrmMonitor(std::make_unique<monitor::MonitorSession>(c.session),
                                                      c.parent);
                  }});
    // Backup, restore, validation, statistics and sweep: "Orvan - Manutenção".
    launcher.add({QStringLiteral("jvImgMaintenance"), true, QStringLiteral("Inicializando ..."),
                  QStringLiteral("Orvan - Manutenção"), {},
                  [](const WindowContext &c) -> QDialog * {
                      // The session is dereferenced here, so this entry needs a context with a
                      // session.
                      return new maintenance::TfrmMaintenance(maintenance::sessionDatabase(*c.session), c.parent);
                  }});
    // Two databases' metadata compared: the connected one against a profile of the project.
    launcher.add({QStringLiteral("jvImgCompare"), true, QStringLiteral("Inicializando ..."),
                  QStringLiteral("Orvan - Comparar bancos"), {},
                  [](const WindowContext &c) -> QDialog * {
                      // The pointer is taken out of the context because the callback below is kept
                      // by the compare session, while c is only a reference that may be gone by
                      // then. The connected session sets up the attachments passed to that
                      // callback.
                      ConnectionSession *session = c.session;
                      auto compareSession = std::make_unique<compare::CompareSession>(
                          [session](db::DatabaseConnection &conn) { session->configureAttachment(conn); });
                      return new compare::TfrmCompare(std::move(compareSession),
                                                      profiles::accessForm(session->inputs()).databaseName,
                                                      c.projectFolder, c.parent);
                  }});
    // Notes and to-dos: only for a connection name whose profile was loaded.
    launcher.add({QStringLiteral("jvImgNotes"), false, QString(), QString(),
                  [](const WindowContext &c) {
                      // The order matters: the profile is tested for null before its section is
                      // looked up.
                      return !c.connectionName.isEmpty() && c.profile &&
                             c.profile->GetSection(c.connectionName);
                  },
                  [](const WindowContext &c) -> QDialog * {
                      auto *w = new notes::TfrmNotes(c.parent);
                      // Inicializar gets the folder with a closing slash, so a connection folder
                      // "projects/A" is passed as "projects/A/".
                      w->Inicializar(c.connectionFolder() + u'/', c.connectionName, c.userName);
                      return w;
                  }});
}

} // namespace quillet
