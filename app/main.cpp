#include "globals.h"
#include "quilletapplication.h"
#include "versioninfo.h"

#include <QMainWindow>

int main(int argc, char *argv[])
{
    quillet::QuilletApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    // Errors escaping an event handler go to the event log, not to the user.
    app.installReporterHandler();

    QStringList versionList;
    quillet::ReadVersionInfo(QCoreApplication::applicationFilePath(), versionList);
    quillet::AppVersion = quillet::VersionValue(QStringLiteral("FileVersion"), versionList);

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quillet"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
