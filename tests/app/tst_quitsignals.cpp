// The program ended by SIGTERM or SIGHUP (a log-out, a shutdown, kill): a
// child process made like the program entry chooses a project folder and a
// profile, is sent the signal, quits cleanly, and a second start finds both
// choices. The child is this test program started again with a role in its
// environment.

#include "apptest.h"
#include "profiles.h"
#include "quitsignals.h"

#include <QProcess>

#include <csignal>
#include <cstdio>

using namespace quillet;
using namespace quillet::test;

namespace {

// This program plays two parts. Without the role variable main runs the tests; with it, runChild
// builds the real window and either makes the choices and waits for the signal, or prints what a
// new start shows. Orders reach the child through its environment, and answers come back as lines
// on its standard output. choicesSurvive depends on the order: "ready" before the signal is sent,
// "quit" and a normal exit before the reporter starts.
constexpr int kDeadlineMs = 60000;
const char *const kRole = "QUILLET_QUIT_CHILD";         // "choose" or "report"
const char *const kProject = "QUILLET_QUIT_PROJECT";    // the folder to choose
// The prepared folder list names PRIMEIRO as last used, so finding this name at the second start
// proves that the choice was saved.
const QString kChosen = QStringLiteral("SEGUNDO");

void say(const QString &line)
{
    // Output to a pipe is held in a buffer, so without the flush the parent could wait for "ready"
    // while the line still sat in the child.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// What the child does, as the program entry builds the windows.
int runChild(QuilletApplication &app)
{
    const QByteArray role = qgetenv(kRole);
    const QString project = QString::fromLocal8Bit(qgetenv(kProject));
    // Nobody is there to answer the child's dialogs: the folder request gets the project path, any
    // other an empty text.
    ui::setResponder([project](const ui::DialogRequest &r) {
        return r.kind == ui::DialogKind::Folder ? project : QString();
    });
    SetVisualStyle(QStringLiteral("Smokey Quartz Kamri"));
    int code = 0;
    {
        // The locals are destroyed in reverse order, the session last, since the window holds a
        // pointer to it. The block ends before "quit" is said, so that line tells that the
        // destructors have run too.
        ConnectionSession session;
        TfrmPrincipal w(&session);
        QuitSignals quitSignals;
        // Turns the signal into an ordinary return from app.exec(), so the clean-up below runs and
        // the exit code stays 0.
        QObject::connect(&quitSignals, &QuitSignals::received, &app, &QCoreApplication::quit);
        w.show();
        if (role == "report") {
            say(QStringLiteral("project=") + w.findChild<QComboBox *>(QStringLiteral("cxComboBoxProjetos"))->currentText());
            say(QStringLiteral("connection=") + w.findChild<QLineEdit *>(QStringLiteral("cxtextedtNomeCon"))->text());
            return 0;
        }
        w.findChild<QPushButton *>(QStringLiteral("cxbtnProcurarPastaProjeto"))->click();
        w.findChild<QComboBox *>(QStringLiteral("advComboBoxFolders"))->setEditText(kChosen);
        w.lblNaoEditarClick();
        // Said only after both choices are made, so the parent cannot send the signal too early.
        say(QStringLiteral("ready"));
        code = app.exec();
    }
    say(QStringLiteral("quit"));
    return code;
}

} // namespace

class QuitSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void choicesSurvive_data();
    void choicesSurvive();
};

void QuitSignalsTest::choicesSurvive_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void QuitSignalsTest::choicesSurvive()
{
    QFETCH(int, signal);
    TestEnv env;
    // A project folder with two profiles, the first one last used.
    const QString project = env.file(QStringLiteral("Projetos"));
    QVERIFY(QDir().mkpath(project));
    for (const QString &name : {QStringLiteral("PRIMEIRO"), kChosen}) {
        const std::unique_ptr<TIniManager> profile = profiles::openProfile(project, name);
        QVERIFY(profiles::writeProfile(*profile, name,
                                       {QStringLiteral("Firebird"), QStringLiteral("Local"), QStringLiteral("3050"),
                                        QStringLiteral("SYSDBA"), QString(), QString(), QStringLiteral("3"),
                                        QStringLiteral("localhost"), env.file(name + QStringLiteral(".fdb"))}));
    }
    const std::unique_ptr<TIniManager> list = profiles::openFolderList(project);
    QVERIFY(profiles::writeFolderList(*list, {QStringLiteral("PRIMEIRO"), kChosen}, QStringLiteral("PRIMEIRO")));

    // The child inherits this process's environment plus the two variables. Its error output is
    // passed on to the test's own, which leaves standard output to the agreed lines.
    const auto start = [&](const char *role) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRole), QString::fromLatin1(role));
        environment.insert(QString::fromLatin1(kProject), project);
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), {});
        return child;
    };
    const auto waitForLine = [](QProcess &child, const QByteArray &line) {
        QDeadlineTimer deadline(kDeadlineMs);
        while (!deadline.hasExpired()) {
            if (child.canReadLine() && child.readLine().trimmed() == line)
                return true;
            // A child that has ended may have left lines unread, so its state counts only when no
            // line is waiting and nothing came within 200 ms.
            if (!child.canReadLine() && !child.waitForReadyRead(200) && child.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    };

    std::unique_ptr<QProcess> chooser = start("choose");
    QVERIFY(waitForLine(*chooser, "ready"));
    QVERIFY(::kill(pid_t(chooser->processId()), signal) == 0);
    QVERIFY(waitForLine(*chooser, "quit"));
    QVERIFY(chooser->waitForFinished(kDeadlineMs));
    // Qt reports a process killed by a signal as CrashExit, so this tells a child that handled the
    // signal from one that died of it.
    QCOMPARE(chooser->exitStatus(), QProcess::NormalExit);
    QCOMPARE(chooser->exitCode(), 0);

    std::unique_ptr<QProcess> reporter = start("report");
    QVERIFY(reporter->waitForFinished(kDeadlineMs));
    const QString said = QString::fromLocal8Bit(reporter->readAllStandardOutput());
    // The newline belongs to the search, so a longer path that merely begins the same does not
    // match.
    QVERIFY2(said.contains(QStringLiteral("project=") + project + u'\n'), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("connection=") + kChosen + u'\n'), qPrintable(said));
}

int main(int argc, char **argv)
{
    QuilletApplication app(argc, argv);
    app.installReporterHandler();
    TfrmPrincipal::DelayFactor = 0;
    // Has to come before the tests: a child that ran them would start children of its own.
    if (qEnvironmentVariableIsSet(kRole))
        return runChild(app);
    QuitSignalsTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_quitsignals.moc"
