// The connection settings a profile turns into, and the profile file itself.
#include "cipher.h"
#include "inimanager.h"
#include "installsettings.h"
#include "profiles.h"
#include "testenv.h"
#include "textfile.h"

#include <QtTest>

using namespace quillet;
using namespace quillet::profiles;

// Most tests here come in pairs: a _data method lists cases, and the test of the same name
// compares the result of one call with each row. The functions under test take plain values and
// return plain values, so neither a server nor a window is needed and a GUI-less main is enough.
// The last two tests go through a real file instead: one store writes it, and a second store,
// opened after the first is gone, reads it back.
class ProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void accessForms_data();
    void accessForms();
    void queryLines_data();
    void queryLines();
    void driverSettings_data();
    void driverSettings();
    void libraries();
    void profileFileRoundTrip();
    void damagedPasswordStopsReading();
};

// Everything but the three parameters is fixed. The expected texts in the tables, such as
// srv/3051:/data/vendas.fdb, are made of these values, so a change here needs the same change
// there.
static ConnectionInputs inputs(const QString &kind, const QString &type, bool force)
{
    ConnectionInputs in;
    in.kind = kind;
    in.type = type;
    in.forceLocalhost = force;
    in.host = QStringLiteral("srv");
    in.port = QStringLiteral("3051");
    in.path = QStringLiteral("/data/vendas.fdb");
    in.user = QStringLiteral("SYSDBA");
    in.password = QStringLiteral("segredo");
    in.role = QStringLiteral("GERENTE");
    in.dialect = QStringLiteral("3");
    return in;
}

// Only the exact type "Local" is local, and the force flag counts only for it. Local with force
// keeps the port but replaces the host srv, giving localhost/3051:/data/vendas.fdb over TCP. Local
// without force gives the bare path, proLocalHost and no TCP.
void ProfilesTest::accessForms_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("tcp");
    QTest::newRow("remote") << "Remota" << false << "srv/3051:/data/vendas.fdb" << int(db::proTCPIP) << true;
    QTest::newRow("remote ignores force") << "Remota" << true << "srv/3051:/data/vendas.fdb" << int(db::proTCPIP) << true;
    // The type is compared with its case, so "local" is not "Local" and takes the remote form.
    QTest::newRow("any other text is remote") << "local" << false << "srv/3051:/data/vendas.fdb" << int(db::proTCPIP) << true;
    QTest::newRow("local forced") << "Local" << true << "localhost/3051:/data/vendas.fdb" << int(db::proTCPIP) << true;
    QTest::newRow("local") << "Local" << false << "/data/vendas.fdb" << int(db::proLocalHost) << false;
}

void ProfilesTest::accessForms()
{
    QFETCH(QString, type);
    QFETCH(bool, force);
    const AccessForm f = accessForm(inputs(QStringLiteral("Firebird"), type, force));
    QTEST(f.databaseName, "database");
    // QTEST needs a value of the column's own type. The column holds an int, so the enum is
    // converted here as it is in the rows.
    QTEST(int(f.protocol), "protocol");
    QTEST(f.tcp, "tcp");
    // The security service always names the host field, even when forced to localhost.
    QCOMPARE(f.securityHost, QStringLiteral("srv/3051"));
}

void ProfilesTest::queryLines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("force");
    // Only the lines that depend on the kind and the type; the twelve that follow them are the
    // same for every row and stand in the test as its tail.
    QTest::addColumn<QStringList>("head");
    QTest::newRow("firebird remote") << "Firebird" << "Remota" << false
                                     << QStringList{"DriverName=Firebird", "Database=srv/3051:/data/vendas.fdb"};
    QTest::newRow("interbase local forced") << "Interbase" << "Local" << true
                                            << QStringList{"DriverName=Interbase",
                                                           "Database=localhost/3051:/data/vendas.fdb"};
    QTest::newRow("firebird local") << "Firebird" << "Local" << false
                                    << QStringList{"DriverName=Firebird", "Database=/data/vendas.fdb"};
    // The kind is compared with its case. An unknown one drops both the driver and the database
    // line, but the tail still comes.
    QTest::newRow("lower-case kind is no kind") << "firebird" << "Remota" << false << QStringList{};
}

void ProfilesTest::queryLines()
{
    QFETCH(QString, kind);
    QFETCH(QString, type);
    QFETCH(bool, force);
    QFETCH(QStringList, head);
    const QStringList tail{"RoleName=GERENTE", "User_Name=SYSDBA", "Password=segredo", "ServerCharSet=",
                           "SQLDialect=3", "ErrorResourceFile=", "LocaleCode=0000", "BlobSize=-1",
                           "CommitRetain=False", "WaitOnLocks=True", "IsolationLevel=ReadCommitted",
                           "Trim Char=False"};
    // The lists are compared entry by entry, so the order of the lines is checked too: fourteen
    // for a known kind, twelve for an unknown one.
    QCOMPARE(queryParamLines(inputs(kind, type, force)), head + tail);
}

// The attempt number picks the names. Attempt 0 uses the kind as the driver name and "My" plus the
// kind as the connection name; attempt 1 keeps the driver name passed in, here "current", and uses
// the kind as the connection name; attempt 2 keeps it as well and leaves the connection name
// empty. The entry point depends on the kind alone.
void ProfilesTest::driverSettings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("connectionName");
    QTest::addColumn<QString>("entry");
    QTest::newRow("fb 0") << "Firebird" << 0 << true << "Firebird" << "MyFirebird" << "getSQLDriverFirebird";
    QTest::newRow("fb 1") << "Firebird" << 1 << true << "current" << "Firebird" << "getSQLDriverFirebird";
    QTest::newRow("fb 2") << "Firebird" << 2 << true << "current" << "" << "getSQLDriverFirebird";
    QTest::newRow("ib 0") << "Interbase" << 0 << true << "Interbase" << "MyInterbase" << "getSQLDriverInterbase";
    QTest::newRow("ib 2") << "Interbase" << 2 << true << "current" << "" << "getSQLDriverInterbase";
    // For an unknown kind applies is false and all the texts are empty.
    QTest::newRow("other") << "Oracle" << 0 << false << "" << "" << "";
}

void ProfilesTest::driverSettings()
{
    QFETCH(QString, kind);
    QFETCH(int, attempt);
    const QueryDriverSettings s = queryDriverSettings(kind, attempt, QStringLiteral("current"));
    QTEST(s.applies, "applies");
    QTEST(s.driverName, "driverName");
    QTEST(s.connectionName, "connectionName");
    QTEST(s.driverEntry, "entry");
}

// For Firebird the driver library is settled in rising order of preference: the one passed as the
// second argument, then the third argument if it is not empty, then dbxfb.dll if that file lies in
// the folder given last. The three calls go through these steps one by one.
void ProfilesTest::libraries()
{
    test::TestEnv env;
    ClientLibraries fb = clientLibraries(QStringLiteral("Firebird"), QStringLiteral("old.dll"), QString(), env.path());
    QCOMPARE(fb.client, QStringLiteral("FBCLIENT.DLL"));
    QCOMPARE(fb.vendor, QStringLiteral("FBCLIENT.DLL"));
    QCOMPARE(fb.driverLibrary, QStringLiteral("old.dll"));
    fb = clientLibraries(QStringLiteral("Firebird"), QStringLiteral("old.dll"), QStringLiteral("/x/dbxfb.dll"),
                         env.path());
    QCOMPARE(fb.driverLibrary, QStringLiteral("/x/dbxfb.dll"));
    // One byte is enough, so the choice rests on the file being there, not on its content. It wins
    // even over the path /x/dbxfb.dll.
    test::writeBytes(env.file(QStringLiteral("dbxfb.dll")), "x");
    fb = clientLibraries(QStringLiteral("Firebird"), QStringLiteral("old.dll"), QStringLiteral("/x/dbxfb.dll"),
                         env.path());
    QCOMPARE(fb.driverLibrary, QStringLiteral("dbxfb.dll"));
    // Here a kind that is not exactly "Firebird" is not refused: lower-case "firebird" gets the
    // GDS32.DLL set, and old.dll gives way to dbxint.dll.
    const ClientLibraries ib = clientLibraries(QStringLiteral("firebird"), QStringLiteral("old.dll"), QString(),
                                               env.path());
    QCOMPARE(ib.client, QStringLiteral("GDS32.DLL"));
    QCOMPARE(ib.vendor, QStringLiteral("GDS32.DLL"));
    QCOMPARE(ib.driverLibrary, QStringLiteral("dbxint.dll"));
}

void ProfilesTest::profileFileRoundTrip()
{
    test::TestEnv env;
    const QString project = env.file(QStringLiteral("Projetos"));
    // The values stand in the order of ProfileKey, because the list read back is filled by key and
    // compared with this one. The sixth is empty to show that an empty value survives as well.
    const QStringList values{"Firebird", "Remota", "3051", "SYSDBA", "segredo", "", "3", "srv", "/data/v.fdb"};
    {
        // This store ends with the block, so the second one below has to take its values from the
        // file.
        auto store = openProfile(project, QStringLiteral("VENDAS"));
        QVERIFY(writeProfile(*store, QStringLiteral("VENDAS"), values));
    }
    const QString file = project + QStringLiteral("/VENDAS/VENDAS.ConfigConex");
    QVERIFY(QFileInfo::exists(file));
    const QString text = readTextLines(file).join(u'\n');
    QVERIFY(!text.contains(QStringLiteral("segredo")));
    QVERIFY(text.contains(QStringLiteral("Configuração de conexão")));

    auto store = openProfile(project, QStringLiteral("VENDAS"));
    // Given its full size first, so the callback can write each value at the index of its key.
    QStringList read(ProfileKeyCount);
    QList<int> order;
    readProfile(*store, QStringLiteral("VENDAS"), [&](ProfileKey k, const QString &v) {
        read[k] = v;
        order << k;
    });
    QCOMPARE(read, values);
    // A key that was never delivered would leave an empty text in the list, which equals the empty
    // sixth value. The count catches that case.
    QCOMPARE(order.size(), int(ProfileKeyCount));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    // The empty password stays empty on disk and back.
    QCOMPARE(encipherPassword(QString()), QString());
    QCOMPARE(decipherPassword(QString()), QString());
}

void ProfilesTest::damagedPasswordStopsReading()
{
    test::TestEnv env;
    const QString project = env.file(QStringLiteral("P"));
    {
        auto store = openProfile(project, QStringLiteral("X"));
        QVERIFY(writeProfile(*store, QStringLiteral("X"), {"Firebird", "Local", "3050", "u", "p", "r", "3", "h", "db"}));
        // Replaces the enciphered password by a text that cannot be deciphered, while the other
        // eight values stay good.
        store->WriteKey(QStringLiteral("X"), QStringLiteral("Password"), QStringLiteral("zz"), ktString,
                        QStringLiteral("None"));
        QVERIFY(store->Save(profileDescription(), toNone, toNone));
    }
    auto store = openProfile(project, QStringLiteral("X"));
    QStringList seen;
    QVERIFY_THROWS_EXCEPTION(EConvertError, readProfile(*store, QStringLiteral("X"), [&](ProfileKey k, const QString &) {
        seen << profileKeyNames()[k];
    }));
    // The password is the fifth key, so exactly the four before it have been handed over. This
    // fixes two things: the values reach the callback one by one as they are read, and nothing
    // after the damaged one is delivered.
    QCOMPARE(seen, (QStringList{"TipoBD", "TipoConex", "Porta", "User"}));
}

QTEST_GUILESS_MAIN(ProfilesTest)
#include "tst_profiles.moc"
