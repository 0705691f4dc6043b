// The security service against the private test server (TCP) and the embedded
// engine. The embedded engine gets a private root folder with its own copy of
// the security database, so the machine's accounts are never touched.

#include "dbtest.h"
#include "security.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace quillet;
using test::uniqueName;
using namespace quillet::db;

namespace {

const QString kFirebirdRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kSystemSecurityDb = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");

const UserInfoRecord *findUser(const SecurityService &s, const QString &name)
{
    for (const UserInfoRecord &u : s.Users())
        if (u.UserName.compare(name, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir()) {
            if (!copyTree(fi.canonicalFilePath(), target))
                return false;
        } else if (!QFile::copy(fi.canonicalFilePath(), target)) {
            return false;
        }
    }
    return true;
}

} // namespace

class SecurityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void tcpAddListModify();
    void tcpFailures();
    void nonAdminLogin();
    void embeddedAddListModify();
    void serviceNames_data();
    void serviceNames();

private:
    void configureTcp(SecurityService &s, const QString &user, const QString &password) const;
    void addModifyRoundTrip(SecurityService &s);

    test::TestEnv m_env;
    test::TestServer m_server;
    bool m_embeddedReady = false;
    QStringList m_created; // users to delete at the end (TCP)
};

void SecurityTest::initTestCase()
{
    // A private root for the embedded engine, set before the client library
    // is loaded: its own configuration naming a copy of the security database.
    const QString root = m_env.file(QStringLiteral("fbroot"));
    QDir().mkpath(root);
    bool ok = QFile::exists(kSystemSecurityDb);
    for (const char *name : {"firebird.msg", "plugins", "UDF", "lib", "plugins.conf", "databases.conf"})
        ok = ok && QFile::link(QDir(kFirebirdRoot).filePath(QString::fromLatin1(name)),
                               QDir(root).filePath(QString::fromLatin1(name)));
    // The engine does not follow a linked intl folder: copy it.
    ok = ok && copyTree(kFirebirdRoot + QStringLiteral("/intl"), root + QStringLiteral("/intl"));
    const QString secDb = QDir(root).filePath(QStringLiteral("security3.fdb"));
    ok = ok && QFile::copy(kSystemSecurityDb, secDb);
    QFile conf(QDir(root).filePath(QStringLiteral("firebird.conf")));
    ok = ok && conf.open(QIODevice::WriteOnly);
    if (ok) {
        conf.write(QStringLiteral("SecurityDatabase = %1\nUdfAccess = None\n").arg(secDb).toUtf8());
        conf.close();
        QFile::setPermissions(secDb, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("FIREBIRD", root.toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
            const QString lock = m_env.file(QStringLiteral("lock"));
            QDir().mkpath(lock);
            qputenv("FIREBIRD_LOCK", lock.toLocal8Bit());
        }
        m_embeddedReady = true;
    }
}

void SecurityTest::cleanupTestCase()
{
    if (!m_server.available())
        return;
    for (const QString &name : std::as_const(m_created)) {
        SecurityService s;
        configureTcp(s, m_server.user, m_server.password);
        s.setUser(name);
        try {
            s.DeleteUser();
        } catch (const EDatabaseError &) {
            // already gone
        }
    }
}

void SecurityTest::configureTcp(SecurityService &s, const QString &user, const QString &password) const
{
    s.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    s.setProtocol(proTCPIP);
    s.setHost(m_server.serviceHost());
    s.setUserName(user);
    s.setPassWord(password);
}

// Add with every attribute, modify one attribute, check the rest stayed.
void SecurityTest::addModifyRoundTrip(SecurityService &s)
{
    const QString name = uniqueName("QTU");
    if (s.Protocol() == proTCPIP)
        m_created << name;
    s.setUser(name);
    s.setPass(QStringLiteral("pw1"));
    s.setFirstName(QStringLiteral("João"));
    s.setMiddleName(QStringLiteral("M"));
    s.setLastName(QStringLiteral("Silva"));
    s.setUserID(4242);
    s.setGroupID(7);
    s.AddUser();

    s.DisplayUsers();
    const UserInfoRecord *u = findUser(s, name);
    QVERIFY(u);
    QCOMPARE(u->FirstName, QStringLiteral("João"));
    QCOMPARE(u->MiddleName, QStringLiteral("M"));
    QCOMPARE(u->LastName, QStringLiteral("Silva"));
    QCOMPARE(u->UserID, 4242);
    QCOMPARE(u->GroupID, 7);
    QCOMPARE(s.UserInfo(int(u - s.Users().constData())).UserName.toUpper(), name.toUpper());

    // Only the last name is sent; the attributes of the add were used up.
    s.setUser(name);
    s.setLastName(QStringLiteral("Souza"));
    s.ModifyUser();
    s.DisplayUsers();
    u = findUser(s, name);
    QVERIFY(u);
    QCOMPARE(u->LastName, QStringLiteral("Souza"));
    QCOMPARE(u->FirstName, QStringLiteral("João"));
    QCOMPARE(u->MiddleName, QStringLiteral("M"));
    QCOMPARE(u->UserID, 4242);
    QCOMPARE(u->GroupID, 7);

    s.setUser(name);
    s.setUserID(0);
    s.setGroupID(2147483647);
    s.ModifyUser();
    s.DisplayUsers();
    u = findUser(s, name);
    QVERIFY(u);
    QCOMPARE(u->UserID, 0);
    QCOMPARE(u->GroupID, 2147483647);
    QCOMPARE(u->LastName, QStringLiteral("Souza"));

    s.setUser(name);
    s.DeleteUser();
    s.DisplayUsers();
    QVERIFY(!findUser(s, name));
    m_created.removeAll(name);
}

void SecurityTest::tcpAddListModify()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    SecurityService s;
    configureTcp(s, m_server.user, m_server.password);
    s.DisplayUsers();
    QVERIFY(findUser(s, QStringLiteral("SYSDBA")));
    addModifyRoundTrip(s);
}

void SecurityTest::tcpFailures()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    SecurityService s;
    configureTcp(s, m_server.user, m_server.password);
    const QString name = uniqueName("QTD");
    m_created << name;
    s.setUser(name);
    s.setPass(QStringLiteral("pw"));
    s.AddUser();

    // A user that exists already: the server's message, not silence.
    s.setUser(name);
    s.setPass(QStringLiteral("pw"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.AddUser());

    // The server takes no negative IDs; it says so and changes nothing.
    s.setUser(name);
    s.setGroupID(-7);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.ModifyUser());

    // A user that does not exist cannot be modified.
    s.setUser(uniqueName("QTNONE"));
    s.setFirstName(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.ModifyUser());

    // No user name: refused before anything is sent.
    s.setFirstName(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.AddUser());

    // A wrong login password is a login error that does not show the password.
    SecurityService bad;
    configureTcp(bad, m_server.user, QStringLiteral("wrong-secret"));
    try {
        bad.DisplayUsers();
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.gdsCode(), ISC_STATUS(isc_login));
        QVERIFY(!e.message().contains(QStringLiteral("wrong-secret")));
    }
}

void SecurityTest::nonAdminLogin()
{
    QUILLET_REQUIRE_TEST_SERVER(m_server);
    SecurityService admin;
    configureTcp(admin, m_server.user, m_server.password);
    const QString plain = uniqueName("QTP");
    m_created << plain;
    admin.setUser(plain);
    admin.setPass(QStringLiteral("plainpw"));
    admin.AddUser();

    SecurityService s;
    configureTcp(s, plain, QStringLiteral("plainpw"));
    s.DisplayUsers(); // allowed, but it shows no other account
    QVERIFY(!findUser(s, QStringLiteral("SYSDBA")));
    const QString other = uniqueName("QTX");
    s.setUser(other);
    s.setPass(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.AddUser());
    admin.DisplayUsers();
    QVERIFY(!findUser(admin, other));

    // A later change of another attribute leaves the password as it was.
    admin.setUser(plain);
    admin.setFirstName(QStringLiteral("Plain"));
    admin.ModifyUser();
    s.DisplayUsers(); // still logs in with the old password
}

void SecurityTest::embeddedAddListModify()
{
    if (!m_embeddedReady)
        QSKIP("no local Firebird installation to copy");
    SecurityService s;
    s.setProtocol(proLocalHost);
    s.setHost(QStringLiteral("ignored/1"));
    s.setUserName(QStringLiteral("SYSDBA"));
    QCOMPARE(s.serviceName(), QStringLiteral("service_mgr"));
    addModifyRoundTrip(s);
}

void SecurityTest::serviceNames_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tcp host/port") << int(proTCPIP) << "srv/3051" << "srv/3051:service_mgr";
    QTest::newRow("tcp host only") << int(proTCPIP) << "srv" << "srv:service_mgr";
    QTest::newRow("tcp no host") << int(proTCPIP) << "" << "localhost:service_mgr";
    QTest::newRow("local ignores host") << int(proLocalHost) << "srv/3051" << "service_mgr";
}

void SecurityTest::serviceNames()
{
    QFETCH(int, protocol);
    QFETCH(QString, host);
    QFETCH(QString, expected);
    SecurityService s;
    s.setProtocol(SecurityProtocol(protocol));
    s.setHost(host);
    QCOMPARE(s.serviceName(), expected);
}

QTEST_GUILESS_MAIN(SecurityTest)
#include "tst_security.moc"
