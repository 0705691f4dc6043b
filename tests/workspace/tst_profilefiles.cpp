// Profile and register saves: nothing lost on a full disk, the failure
// logged with its reason and told to the caller, and profiles (which hold the
// enciphered password) readable by their owner only.
#include "eventlog.h"
#include "fulldisk.h"
#include "inimanager.h"
#include "profiles.h"
#include "testenv.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace quillet;
using namespace quillet::profiles;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

const QStringList kValues{"Firebird", "Local", "3050", "SYSDBA", "segredo", "", "3", "localhost",
                          "/var/lib/firebird/data/vendas.fdb"};

} // namespace

class ProfileFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fullDiskKeepsStore_data();
    void fullDiskKeepsStore();
    void profilePermissions();
    void oldProfileTightened();
    void profileWithoutName();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void ProfileFilesTest::init()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    m_env = std::make_unique<test::TestEnv>();
    LogFileName = m_env->file(QStringLiteral("Log.log"));
    PendingLog().clear();
}

void ProfileFilesTest::fullDiskKeepsStore_data()
{
    QTest::addColumn<int>("extraKeys"); // beyond the nine profile keys
    QTest::newRow("profile") << 0;
    QTest::newRow("large register") << 3000;
}

void ProfileFilesTest::fullDiskKeepsStore()
{
    QFETCH(int, extraKeys);
    // The project folder on a small disk; the event log elsewhere, so the
    // report of the failure can be read.
    test::FullDisk disk(m_env->path(), 1024 * 1024);
    QUILLET_REQUIRE_FULLDISK(disk);
    const QString project = disk.path();
    const QString file = project + QStringLiteral("/Local/Local.ConfigConex");
    {
        auto store = openProfile(project, QStringLiteral("Local"));
        for (int i = 0; i < extraKeys; ++i)
            store->WriteKey(QStringLiteral("Registro"), QStringLiteral("Chave%1").arg(i),
                            QStringLiteral("valor %1").arg(i), ktString, QStringLiteral("None"));
        QVERIFY(writeProfile(*store, QStringLiteral("Local"), kValues));
    }
    const QByteArray before = test::readBytes(file);
    QVERIFY(before.contains("localhost"));
    QVERIFY(disk.fill());

    auto store = openProfile(project, QStringLiteral("Local"));
    QStringList changed = kValues;
    changed[Host] = QStringLiteral("servidor.exemplo");
    QVERIFY(!writeProfile(*store, QStringLiteral("Local"), changed));
    QCOMPARE(test::readBytes(file), before);
    QCOMPARE(QDir(project + QStringLiteral("/Local")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Local.ConfigConex")});
    const QString logged = readTextLines(LogFileName).join(u'\n');
    QVERIFY2(logged.contains(QStringLiteral("uManager - Save - Manager save : Cannot create file \"") + file +
                             QStringLiteral("\". No space left on device")),
             qPrintable(logged));

    // With room again the store, still holding the change, saves it.
    disk.release();
    QVERIFY(store->Save(profileDescription(), toNone, toNone));
    QVERIFY(test::readBytes(file).contains("servidor.exemplo"));
}

void ProfileFilesTest::profilePermissions()
{
    const QString project = m_env->file(QStringLiteral("Projetos"));
    QVERIFY(QDir().mkpath(project));
    ::chmod(QFile::encodeName(project).constData(), 0755);
    // Loading a connection that has no folder yet creates it private.
    openProfile(project, QStringLiteral("NOVA"));
    QCOMPARE(modeOf(project + QStringLiteral("/NOVA")), 0700);

    auto store = openProfile(project, QStringLiteral("VENDAS"));
    QVERIFY(writeProfile(*store, QStringLiteral("VENDAS"), kValues));
    QCOMPARE(modeOf(project + QStringLiteral("/VENDAS/VENDAS.ConfigConex")), 0600);
    QCOMPARE(modeOf(project + QStringLiteral("/VENDAS")), 0700);
    // The project folder is the user's own choice and stays as it was.
    QCOMPARE(modeOf(project), 0755);
    // The connection list holds no password and keeps the usual access.
    auto list = openFolderList(project);
    QVERIFY(writeFolderList(*list, {QStringLiteral("VENDAS")}, QStringLiteral("VENDAS")));
    QCOMPARE(modeOf(list->FullFileName()) & 0600, 0600);
}

void ProfileFilesTest::oldProfileTightened()
{
    // A profile saved before: 0644 in a 0755 folder.
    const QString project = m_env->file(QStringLiteral("Projetos"));
    const QString folder = project + QStringLiteral("/VENDAS");
    QVERIFY(QDir().mkpath(folder));
    {
        TIniManager plain(folder, QStringLiteral("VENDAS"), profileExtension());
        plain.WriteKey(QStringLiteral("VENDAS"), QStringLiteral("Extra"), QStringLiteral("fica"), ktString,
                       QStringLiteral("None"));
        QVERIFY(plain.Save(profileDescription(), toNone, toNone));
    }
    const QString file = folder + QStringLiteral("/VENDAS.ConfigConex");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    auto store = openProfile(project, QStringLiteral("VENDAS"));
    QVERIFY(writeProfile(*store, QStringLiteral("VENDAS"), kValues));
    QCOMPARE(modeOf(file), 0600);
    QCOMPARE(modeOf(folder), 0700);
    // Same format: the key beyond the nine is still there.
    QVERIFY(test::readBytes(file).contains("fica"));
}

void ProfileFilesTest::profileWithoutName()
{
    // A connect with an empty name writes ".ConfigConex" in the project folder.
    const QString project = m_env->file(QStringLiteral("Projetos"));
    QVERIFY(QDir().mkpath(project));
    ::chmod(QFile::encodeName(project).constData(), 0755);
    auto store = openProfile(project, QString());
    QVERIFY(writeProfile(*store, QString(), kValues));
    QCOMPARE(modeOf(project + QStringLiteral("/.ConfigConex")), 0600);
    QCOMPARE(modeOf(project), 0755);
}

QTEST_GUILESS_MAIN(ProfileFilesTest)
#include "tst_profilefiles.moc"
