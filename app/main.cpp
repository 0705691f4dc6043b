#include "connectionsession.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "quilletapplication.h"
#include "quitsignals.h"
#include "serviceclient.h"
#include "splash.h"
#include "styles.h"
#include "updateswap.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // An update a crash cut short is completed or undone before anything
    // else reads the installation's files.
    quillet::update::recoverUpdateAtStart(argv);
    quillet::QuilletApplication app(argc, argv);
    QApplication::setApplicationName(quillet::TfrmPrincipal::AppTitle());
    // Standard dialogs ("Sim"/"Não", file choosers) in Portuguese.
    quillet::ui::installPortugueseTranslations();
    // Dates, times and numbers in the windows, the standard ones included.
    QLocale::setDefault(quillet::ui::displayLocale());
    // Errors escaping an event handler go to the event log and to the user.
    app.installReporterHandler();
    quillet::SetVisualStyle(QStringLiteral("Smokey Quartz Kamri"));

    int code = 0;
    {
        // The session holds the data module and its database worker.
        quillet::ConnectionSession session;
        quillet::TfrmPrincipal mainWindow(&session);
        quillet::TfrmOperacoes operations;
        operations.hide();
        // A log-out or kill ends the loop as closing the window does.
        quillet::QuitSignals quitSignals;
        QObject::connect(&quitSignals, &quillet::QuitSignals::received, &app, &QCoreApplication::quit);
        mainWindow.show();
        code = app.exec();
    } // windows closed and saved, connections detached
    // After a maintenance action on the embedded engine the process ends
    // without unloading the engine, which can crash while doing so.
    if (quillet::db::embeddedServiceStarted()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
