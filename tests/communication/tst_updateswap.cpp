// The update's swap on a real folder tree: a process killed for real after
// each change it makes, then the next start (the recovery function, and the
// start path that runs the program again) finds the whole old or the whole
// new installation; symbolic links anywhere on the update's paths refuse it,
// and removing a folder never reaches what a link in it points to.
//
// The test program runs itself as the process that is killed:
//   --swap-child ROOT K      applies the staged update, killed at change K
//   --recover-child ROOT K   recovers, killed at change K
//   --start-child ROOT       the program's start: prints "start", recovers
//                            (starting itself again after an undo), prints
//                            what the recovery found

#include "ftppeer.h"
#include "testenv.h"
#include "updatecontrol.h"
#include "updateengine.h"
#include "updateswap.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

const QString kOld = QStringLiteral("1.0.0.0");

QList<QPair<QString, QByteArray>> newFiles()
{
    return {{QStringLiteral("bin/quillet"), QByteArray(64 * 1024, 'p') + "new program"},
            {QStringLiteral("share/quillet/Images/logo.png"), "new picture"},
            {QStringLiteral("share/quillet/help/novo.html"), "a file the old version did not have"}};
}

update::ControlFile swapControl()
{
    update::ControlFile c;
    c.version = QStringLiteral("9.0.0.0");
    for (const auto &[path, bytes] : newFiles())
        c.files.append({path, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)});
    return c;
}

// An installation at 1.0.0.0 that keeps an earlier update's files, with the
// 9.0.0.0 files staged as the download leaves them.
struct Staged {
    TestEnv env;
    QString root = env.file(QStringLiteral("inst"));

    Staged()
    {
        writeBytes(root + QStringLiteral("/bin/quillet"), "old program\n");
        QFile::setPermissions(root + QStringLiteral("/bin/quillet"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeBytes(root + QStringLiteral("/share/quillet/Images/logo.png"), "old picture");
        writeBytes(root + QStringLiteral("/.quillet-update/previous/bin/quillet"), "older program\n");
        writeBytes(root + QStringLiteral("/.quillet-update/previous/VERSION"), "0.9.0.0\n");
        for (const auto &[path, bytes] : newFiles())
            writeBytes(root + QStringLiteral("/.quillet-update/staging/") + path, bytes);
    }
    QString work() const { return env.file(QStringLiteral("work")); }
};

// Every folder and file below folder, without following links: path ->
// content (with "+x" for an executable file), "<dir>" or "<link>".
QMap<QString, QByteArray> tree(const QString &folder, const QString &skip = {})
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f = it.nextFileInfo();
        const QString rel = QDir(folder).relativeFilePath(f.filePath());
        if (!skip.isEmpty() && (rel == skip || rel.startsWith(skip + u'/')))
            continue;
        out.insert(rel, f.isSymLink() ? QByteArray("<link>")
                        : f.isDir()   ? QByteArray("<dir>")
                                      : readBytes(f.filePath()) + (f.isExecutable() ? "+x" : ""));
    }
    return out;
}

QMap<QString, QByteArray> installed(const QString &root) { return tree(root, QStringLiteral(".quillet-update")); }
QMap<QString, QByteArray> kept(const QString &root) { return tree(root + QStringLiteral("/.quillet-update/previous")); }

QProcess *runChild(const QStringList &args)
{
    auto *p = new QProcess;
    p->start(QCoreApplication::applicationFilePath(), args);
    p->waitForFinished(60000);
    return p;
}

int childMain(int argc, char **argv)
{
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString root = QString::fromLocal8Bit(argv[2]);
    const int killAt = argc > 3 ? std::atoi(argv[3]) : 0;
    const update::SwapHook hook = [killAt](int step) {
        if (step == killAt)
            ::kill(::getpid(), SIGKILL);
    };
    if (mode == QLatin1String("--swap-child")) {
        update::UpdateEngine engine(update::FtpServer{}, {}, root, root + QStringLiteral("/../work"));
        engine.setProgramFile(QString());
        engine.setSwapHook(hook);
        const update::StepOutcome r = engine.apply(swapControl(), kOld);
        std::printf("%s\n", r.ok ? "applied" : qPrintable(r.error));
        return r.ok ? 0 : 1;
    }
    if (mode == QLatin1String("--recover-child"))
        return update::recoverSwap(root, hook).kind == update::RecoveryOutcome::Failed ? 1 : 0;
    std::printf("start\n");
    std::fflush(stdout);
    const update::RecoveryOutcome r = update::recoverUpdateAtStart(root, update::runningProgram(), argv);
    static const char *const names[] = {"nothing", "rolled-back", "finished", "busy", "failed"};
    std::printf("%s\n", names[r.kind]);
    return 0;
}

} // namespace

class UpdateSwapTest : public QObject {
    Q_OBJECT
private slots:
    void killedAtEveryChange();
    void retryAfterKilledSwap();
    void linksRefused_data();
    void linksRefused();
    void removeTreeKeepsLinkTargets();
};

void UpdateSwapTest::killedAtEveryChange()
{
    // The whole run once, counting its changes, gives the new installation.
    Staged whole;
    const QMap<QString, QByteArray> oldInstall = installed(whole.root), oldKept = kept(whole.root);
    // Files only (no folders): after which changes an installed file differs.
    const auto files = [](QMap<QString, QByteArray> t) {
        t.removeIf([](const auto &e) { return e.value() == "<dir>"; });
        return t;
    };
    int changes = 0;
    QList<bool> filesChanged{false};
    update::UpdateEngine engine(update::FtpServer{}, {}, whole.root, whole.work());
    engine.setProgramFile(QString());
    engine.setSwapHook([&](int step) {
        changes = step;
        filesChanged << (files(installed(whole.root)) != files(oldInstall));
    });
    const update::StepOutcome done = engine.apply(swapControl(), kOld);
    QVERIFY2(done.ok, qPrintable(done.error));
    const QMap<QString, QByteArray> newInstall = installed(whole.root), newKept = kept(whole.root);
    QVERIFY(newInstall != oldInstall);
    QCOMPARE(newInstall.value(QStringLiteral("bin/quillet")), newFiles().first().second + "+x");
    QCOMPARE(newKept.value(QStringLiteral("bin/quillet")), QByteArray("old program\n+x"));
    QCOMPARE(newKept.value(QStringLiteral("VERSION")), QByteArray("1.0.0.0\n"));
    for (const char *leftover : {"journal", "staging", "kept", "retired"})
        QVERIFY(!QFileInfo::exists(whole.root + QStringLiteral("/.quillet-update/") + QLatin1String(leftover)));
    QVERIFY(changes > 10);

    // Killed after each change, then started again: by the recovery itself
    // (after a recovery that was killed too), and by the start path.
    int oldSeen = 0, newSeen = 0;
    for (int k = 1; k <= changes; ++k) {
        for (const bool startPath : {false, true}) {
            Staged s;
            std::unique_ptr<QProcess> child(
                runChild({QStringLiteral("--swap-child"), s.root, QString::number(k)}));
            QVERIFY2(child->exitStatus() == QProcess::CrashExit, qPrintable(QString::number(k)));
            const QString at = QStringLiteral("killed at %1 of %2, %3").arg(k).arg(changes).arg(startPath);
            QString started;
            if (startPath) {
                child.reset(runChild({QStringLiteral("--start-child"), s.root}));
                QVERIFY2(child->exitCode() == 0, qPrintable(at));
                started = QString::fromLocal8Bit(child->readAllStandardOutput()).trimmed();
            } else {
                child.reset(runChild({QStringLiteral("--recover-child"), s.root, QStringLiteral("1")}));
                const update::RecoveryOutcome r = update::recoverSwap(s.root);
                QVERIFY2(r.kind != update::RecoveryOutcome::Failed, qPrintable(at + u' ' + r.error));
            }
            QVERIFY2(!QFileInfo::exists(s.root + QStringLiteral("/.quillet-update/journal")), qPrintable(at));
            QVERIFY2(!QFileInfo::exists(s.root + QStringLiteral("/.quillet-update/staging")), qPrintable(at));
            QVERIFY2(!QFileInfo::exists(s.root + QStringLiteral("/.quillet-update/retired")), qPrintable(at));
            QVERIFY2(!QFileInfo::exists(s.root + QStringLiteral("/.quillet-update/kept")), qPrintable(at));
            const QMap<QString, QByteArray> now = installed(s.root);
            if (now == oldInstall) {
                ++oldSeen;
                // The earlier update's files are back as they were.
                QVERIFY2(kept(s.root) == oldKept, qPrintable(at));
                // When files were put back, the program that may have been
                // one of them starts again.
                if (startPath)
                    QCOMPARE(started, filesChanged[k] ? QStringLiteral("start\nstart\nnothing")
                                                      : QStringLiteral("start\nrolled-back"));
            } else {
                ++newSeen;
                QVERIFY2(now == newInstall, qPrintable(at));
                QVERIFY2(kept(s.root) == newKept, qPrintable(at));
                // The last change removed the journal: nothing is left to do.
                if (startPath)
                    QCOMPARE(started, k == changes ? QStringLiteral("start\nnothing") : QStringLiteral("start\nfinished"));
            }
        }
    }
    QVERIFY(oldSeen > 0 && newSeen > 0);
}

// Killed after each change of the swap, started again, then the update
// retried as the wizard does it (download from the server, then apply):
// every retry completes with the new installation.
void UpdateSwapTest::retryAfterKilledSwap()
{
    TestEnv served;
    for (const auto &[path, bytes] : newFiles())
        writeBytes(served.file(QStringLiteral("upd/") + path), bytes);
    FtpPeer peer(served.path(), QString(), QString());
    const QString started = peer.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    update::FtpServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    server.folder = QStringLiteral("upd");

    // The whole swap once, counting its changes.
    Staged whole;
    int changes = 0;
    update::UpdateEngine counting(server, {}, whole.root, whole.work());
    counting.setProgramFile(QString());
    counting.setSwapHook([&](int step) { changes = step; });
    QVERIFY(counting.apply(swapControl(), kOld).ok);
    const QMap<QString, QByteArray> newInstall = installed(whole.root);

    // Retried after the program's start recovered; for every other change
    // also in a process whose start did not (one started from elsewhere):
    // the retry itself settles the interrupted swap before it downloads.
    for (int k = 1; k <= changes; ++k) for (const bool started : {true, false}) {
        if (!started && k % 2 == 0)
            continue;
        const QString at = QStringLiteral("killed at %1 of %2, started %3").arg(k).arg(changes).arg(started);
        Staged s;
        std::unique_ptr<QProcess> child(runChild({QStringLiteral("--swap-child"), s.root, QString::number(k)}));
        QVERIFY2(child->exitStatus() == QProcess::CrashExit, qPrintable(at));
        if (started) {
            child.reset(runChild({QStringLiteral("--start-child"), s.root}));
            QVERIFY2(child->exitCode() == 0, qPrintable(at));
        }

        update::UpdateEngine engine(server, {}, s.root, s.work());
        engine.setProgramFile(QString());
        const update::StepOutcome got = engine.download(swapControl());
        QVERIFY2(got.ok, qPrintable(at + u' ' + got.error));
        const update::StepOutcome applied = engine.apply(swapControl(), kOld);
        QVERIFY2(applied.ok, qPrintable(at + u' ' + applied.error));
        QVERIFY2(installed(s.root) == newInstall, qPrintable(at));
    }
}

void UpdateSwapTest::linksRefused_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("folder of the installation") << "share";
    QTest::newRow("file of the installation") << "share/quillet/Images/logo.png";
    QTest::newRow("previous version") << ".quillet-update/previous";
    QTest::newRow("staging") << ".quillet-update/staging";
    QTest::newRow("update folder") << ".quillet-update";
}

void UpdateSwapTest::linksRefused()
{
    // What stood at link moves elsewhere and a link there points to it: the
    // update is refused, and nothing there is changed or removed.
    QFETCH(QString, link);
    Staged s;
    const QString outside = s.env.file(QStringLiteral("elsewhere/")) + link;
    QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
    QVERIFY(QFile::rename(s.root + u'/' + link, outside));
    QVERIFY(QFile::link(outside, s.root + u'/' + link));
    const QMap<QString, QByteArray> before = tree(s.env.file(QStringLiteral("elsewhere")));
    const QMap<QString, QByteArray> beforeInstall = installed(s.root);

    update::UpdateEngine engine(update::FtpServer{}, {}, s.root, s.work());
    engine.setProgramFile(QString());
    QString why;
    QVERIFY(!engine.canPatchInPlace(swapControl(), &why));
    const QString refusal = QStringLiteral("A atualização não segue links simbólicos: ") + link;
    QCOMPARE(why, refusal);
    // Neither the download (which empties the staging folder first) nor the swap goes on.
    const update::StepOutcome fetched = engine.download(swapControl());
    QCOMPARE(fetched.error, refusal);
    const update::StepOutcome applied = engine.apply(swapControl(), kOld);
    QVERIFY(!applied.ok);
    QCOMPARE(applied.error, refusal);
    QCOMPARE(tree(s.env.file(QStringLiteral("elsewhere"))), before);
    QCOMPARE(installed(s.root), beforeInstall);
    QVERIFY(!QFileInfo::exists(s.root + QStringLiteral("/.quillet-update/journal")));
}

void UpdateSwapTest::removeTreeKeepsLinkTargets()
{
    TestEnv env;
    const QString outside = env.file(QStringLiteral("outside"));
    writeBytes(outside + QStringLiteral("/dir/kept.txt"), "kept");
    writeBytes(outside + QStringLiteral("/file.txt"), "kept too");
    const QString gone = env.file(QStringLiteral("gone"));
    writeBytes(gone + QStringLiteral("/a/b/file"), "x");
    QVERIFY(QFile::link(outside + QStringLiteral("/dir"), gone + QStringLiteral("/a/dirlink")));
    QVERIFY(QFile::link(outside + QStringLiteral("/file.txt"), gone + QStringLiteral("/filelink")));
    QVERIFY(QFile::link(outside + QStringLiteral("/nowhere"), gone + QStringLiteral("/dangling")));
    const QString topLink = env.file(QStringLiteral("toplink"));
    QVERIFY(QFile::link(outside + QStringLiteral("/dir"), topLink));
    const QMap<QString, QByteArray> before = tree(outside);

    QString error;
    QVERIFY2(update::removeTree(gone, &error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(gone));
    // A link given as the folder is removed itself.
    QVERIFY2(update::removeTree(topLink, &error), qPrintable(error));
    QVERIFY(!QFileInfo(topLink).isSymLink());
    QCOMPARE(tree(outside), before);
    // Nothing there is no error.
    QVERIFY(update::removeTree(gone, &error));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strstr(argv[1], "-child"))
        return childMain(argc, argv);
    QApplication app(argc, argv);
    UpdateSwapTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updateswap.moc"
