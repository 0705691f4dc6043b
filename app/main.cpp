#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quillet"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
