#include "datamodule.h"
#include "mainwindow.h"
#include "quilletapplication.h"
#include "splash.h"
#include "styles.h"

int main(int argc, char *argv[])
{
    quillet::QuilletApplication app(argc, argv);
    QApplication::setApplicationName(quillet::TfrmPrincipal::AppTitle());
    // Errors escaping an event handler go to the event log, not to the user.
    app.installReporterHandler();
    quillet::SetVisualStyle(QStringLiteral("Smokey Quartz Kamri"));

    quillet::db::TDMPrinc dataModule;
    quillet::TfrmPrincipal mainWindow(&dataModule);
    quillet::TfrmOperacoes operations;
    operations.hide();
    mainWindow.show();
    return app.exec();
}
