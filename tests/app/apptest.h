#pragma once
// Shared pieces of the main window tests: the application object that hands
// escaping errors to the reporter, a responder for the dialog seam, and a
// window made the way the program entry makes it.

#include "connectionsession.h"
#include "datamodule.h"
#include "dialogs.h"
#include "globals.h"
#include "mainwindow.h"
#include "quilletapplication.h"
#include "splash.h"
#include "styles.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace quillet::test {

// Answers folder and file choosers from a queue, questions with a fixed
// answer, and records everything through ui::requests().
struct Answers {
    QStringList choices;
    QString yesNo = QStringLiteral("yes");

    void install()
    {
        ui::requests().clear();
        ui::setResponder([this](const ui::DialogRequest &r) -> QString {
            if (r.kind == ui::DialogKind::YesNo)
                return yesNo;
            if (r.kind == ui::DialogKind::Folder || r.kind == ui::DialogKind::OpenFile ||
                r.kind == ui::DialogKind::SaveFile)
                return choices.isEmpty() ? QString() : choices.takeFirst();
            return {};
        });
    }
};

inline QStringList requestTexts(ui::DialogKind kind)
{
    QStringList out;
    for (const ui::DialogRequest &r : ui::requests())
        if (r.kind == kind)
            out << r.text;
    return out;
}

// The session (with the data module) and the main window, created in the
// program's order.
struct App {
    std::unique_ptr<ConnectionSession> session = std::make_unique<ConnectionSession>();
    db::TDMPrinc *dm = session->dataModule();
    std::unique_ptr<TfrmPrincipal> w;

    App()
    {
        // The program entry applies this style before the window exists.
        SetVisualStyle(QStringLiteral("Smokey Quartz Kamri"));
        w = std::make_unique<TfrmPrincipal>(session.get());
    }
    // Closing the program: the window goes first, then the session.
    void close()
    {
        w.reset();
        session.reset();
        dm = nullptr;
    }
    template <typename T>
    T *get(const char *name) const
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            c = session->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Lets the session's worker finish what was posted and its outcome reach
    // the window; false when it did not within the deadline.
    // Neither worker of the session has work.
    bool idle() const { return session->worker().pending() == 0 && session->queryWorker().pending() == 0; }
    bool settle(int deadlineMs = 60000) const
    {
        QDeadlineTimer deadline(deadlineMs);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (idle()) {
                QCoreApplication::processEvents();
                if (idle())
                    return true;
            }
        } while (!deadline.hasExpired());
        return false;
    }
    // The session's probe, waited for.
    bool probe() const
    {
        int answer = -1;
        w->ProbeConnection([&answer](bool alive) { answer = alive ? 1 : 0; });
        settle();
        return answer == 1;
    }
    QString documents() const { return QDir::homePath() + QStringLiteral("/Documents"); }
    QString appData() const { return documents() + QStringLiteral("/Orvan/Apps/Quillet"); }
};

// Acts on the next modal window once it is shown (the caller then opens it).
inline void onNextModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

inline QStringList splashLines()
{
    return CurrentSplash ? CurrentSplash->infoLines() : QStringList();
}

} // namespace quillet::test

// Tests run under the program's own application object so that errors
// escaping an event handler reach the reporter as they do in the program.
#define QUILLET_APP_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        quillet::QuilletApplication app(argc, argv);                                               \
        app.installReporterHandler();                                                              \
        quillet::TfrmPrincipal::DelayFactor = 0;                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
