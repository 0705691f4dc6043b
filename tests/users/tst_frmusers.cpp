// The users window against the private test server's security service,
// driven through its widgets; the service runs through the direct runner.

#include "accessibilitycheck.h"
#include "dbtest.h"
#include "dialogs.h"
#include "frametop.h"
#include "frmusers.h"
#include "security.h"
#include "testenv.h"
#include "userseditpage.h"
#include "userslistpage.h"
#include "usersave.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace quillet;
using test::uniqueName;
using namespace quillet::users;

// Exercises ID parsing and the create and modify decisions as plain functions, then the same rules
// end to end through the users window. Two service objects share one server: m_service belongs to
// the window under test, while m_check prepares accounts and reads back what the server really
// holds, so a result is not judged by the window's own view alone. Dialogs are answered by a
// responder and recorded in ui::requests(), which init() empties before each test. Tests that open
// the window skip when no server is available, and accounts they add are listed in m_created for
// deletion at the end.
class FrmUsersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void parseIds_data();
    void parseIds();
    void decisions();

    void createdState();
    void createUser();
    void createRefusals_data();
    void createRefusals();
    void doubleClickAnyCaseAndModify();
    void modifyWithoutPasswordChangesNothing();
    void modifyMismatchRefused();
    void existingUserFailureIsShown();

private:
    void configure(db::SecurityService &s, const QString &login, const QString &password) const;
    std::unique_ptr<TfrmUsers> open();
    // The returned pointer is not a copy made for the caller, so read it before m_check lists
    // users again.
    const db::UserInfoRecord *serverUser(const QString &name);
    bool canLogin(const QString &name, const QString &password);
    void fillAndSave(TfrmUsers &w, const UserFields &f);
    QListWidgetItem *listEntry(TfrmUsers &w, const QString &name) const;

    test::TestServer m_server;
    db::SecurityService m_service;
    db::SecurityService m_check;
    // Names go in before the account is created, so a test that fails halfway still gets its
    // account removed.
    QStringList m_created;
    // The responder reads this at the moment a dialog asks, so a test can change it after init()
    // has run.
    QString m_answer;
};

// Login and password are parameters because canLogin() reaches the same host as an ordinary
// account, while the two member services use the server's own credentials.
void FrmUsersTest::configure(db::SecurityService &s, const QString &login, const QString &password) const
{
    s.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    s.setProtocol(db::proTCPIP);
    s.setHost(m_server.serviceHost());
    s.setUserName(login);
    s.setPassWord(password);
}

// There is no skip here when the server is missing: skipping in initTestCase() would also drop
// parseIds() and decisions(), which need no server.
void FrmUsersTest::initTestCase()
{
    configure(m_service, m_server.user, m_server.password);
    configure(m_check, m_server.user, m_server.password);
}

// Qt Test calls this before each test function and before each data row, so the dialog counts
// checked later start from zero every time.
void FrmUsersTest::init()
{
    ui::requests().clear();
    m_answer = QStringLiteral("yes");
    ui::setResponder([this](const ui::DialogRequest &) { return m_answer; });
}

// Runs after a failed test too, so the lambda holding this is not left installed between tests.
void FrmUsersTest::cleanup() { ui::setResponder(nullptr); }

// The try block sits inside the loop so that one name that cannot be deleted, for example because
// its test stopped before adding it, does not keep the remaining accounts on the server.
void FrmUsersTest::cleanupTestCase()
{
    for (const QString &name : std::as_const(m_created)) {
        try {
            m_check.setUser(name);
            m_check.DeleteUser();
        } catch (...) {
        }
    }
}

// The window works on m_service by pointer. That member outlives the window, which each test holds
// in a local variable. A window that is not exposed in time only gives a warning, and the test
// goes on.
std::unique_ptr<TfrmUsers> FrmUsersTest::open()
{
    auto w = std::make_unique<TfrmUsers>(directSecurityRunner(&m_service));
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("users window not exposed");
    return w;
}

// Lists the users afresh on each call, so it sees changes the window has just made through its own
// service. The name is compared without regard to case, and nullptr means no such account.
const db::UserInfoRecord *FrmUsersTest::serverUser(const QString &name)
{
    m_check.DisplayUsers();
    for (const db::UserInfoRecord &u : m_check.Users())
        if (u.UserName.compare(name, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

// Uses a separate service object, so m_check keeps its own credentials and user list. Listing
// users serves as the login probe. Any exception counts as false, so an unreachable server looks
// the same as a wrong password.
bool FrmUsersTest::canLogin(const QString &name, const QString &password)
{
    db::SecurityService s;
    configure(s, name, password);
    try {
        s.DisplayUsers();
        return true;
    } catch (...) {
        return false;
    }
}

// Types all eight fields and clicks Save. A disabled button ignores the click, so the caller must
// first enter new or edit mode. Callers check the outcome right afterwards without waiting, which
// relies on the direct runner finishing the work within the click.
void FrmUsersTest::fillAndSave(TfrmUsers &w, const UserFields &f)
{
    UsersEditPage *p = w.cxTabSheet1;
    p->cxtextedtUsrName->setText(f.name);
    p->cxtextedtUsrFirstName->setText(f.firstName);
    p->cxtextedtUsrMiddleName->setText(f.middleName);
    p->cxtextedtUsrSobrenome->setText(f.lastName);
    p->cxtextedtUsrID->setText(f.userId);
    p->cxtextedtUsrGroup->setText(f.groupId);
    p->cxtextedtUsrSenha->setText(f.password);
    p->cxtextedtUsrConfirm->setText(f.confirmation);
    QTest::mouseClick(p->cxbtnUsrSave, Qt::LeftButton);
}

// MatchFixedString compares the whole text without regard to case, so "sysdba" would find "SYSDBA"
// but "SYS" would not. Returns nullptr when nothing matches.
QListWidgetItem *FrmUsersTest::listEntry(TfrmUsers &w, const QString &name) const
{
    const QList<QListWidgetItem *> found = w.cxTabSheet1->cxListBoxUsrList->findItems(name, Qt::MatchFixedString);
    return found.isEmpty() ? nullptr : found.first();
}

// Where "set" is false the value column is only a filler and is not compared.
void FrmUsersTest::parseIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("negative") << "-12" << true << -12;
    QTest::newRow("blanks") << " 7 " << true << 7;
    // The largest qint32. The next row is one higher and must give no value instead of wrapping to
    // a negative number.
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("past max") << "2147483648" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
    // Empty text is different from "0": it yields no ID at all, so nothing is sent for that field.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
}

void FrmUsersTest::parseIds()
{
    QFETCH(QString, text);
    QFETCH(bool, set);
    QFETCH(int, value);
    const std::optional<qint32> id = parseId(text);
    QCOMPARE(id.has_value(), set);
    if (set)
        QCOMPARE(*id, value);
}

// One set of fields is changed step by step, so each check depends on the edits above it and the
// order must be kept.
void FrmUsersTest::decisions()
{
    UserFields f{QStringLiteral("ANA"), QStringLiteral("Ana"), QString(), QStringLiteral("Silva"),
                 QStringLiteral("x1"),  QString(),           QStringLiteral("pw"), QStringLiteral("pw")};
    SaveDecision d = decideCreate(f);
    QCOMPARE(d.kind, SaveDecision::Send);
    QCOMPARE(d.change.pass, std::optional<QString>(QStringLiteral("pw")));
    // An empty middle name is still sent, as an empty string. The IDs behave differently: "x1" and
    // empty text leave them out of the change altogether.
    QCOMPARE(d.change.middleName, std::optional<QString>(QString()));
    QVERIFY(!d.change.userId && !d.change.groupId);

    // Differs from "pw" only in letter case, which shows that the password comparison is case
    // sensitive.
    f.confirmation = QStringLiteral("PW");
    QCOMPARE(decideCreate(f).kind, SaveDecision::Refused);
    QCOMPARE(decideModify(f).kind, SaveDecision::Refused);
    // The confirmation still holds "PW" here. Modify answers Nothing and not Refused, so an empty
    // password is decided before the mismatch is looked at. Create refuses in either case.
    f.password.clear();
    QCOMPARE(decideCreate(f).kind, SaveDecision::Refused);
    QCOMPARE(decideModify(f).kind, SaveDecision::Nothing);
    // The reserved name is recognised in mixed case, and only for create. Modifying that account
    // is allowed.
    f.name = QStringLiteral("SysDba");
    f.password = f.confirmation = QStringLiteral("pw");
    QCOMPARE(decideCreate(f).kind, SaveDecision::Refused);
    QCOMPARE(decideModify(f).kind, SaveDecision::Send);
}

void FrmUsersTest::createdState()
{
    if (!m_server.available())
        QSKIP("no test server (QUILLET_FB_PORT / QUILLET_FB_DATA)");
    auto w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Orvan - Usuários do Banco de Dados"));
    QCOMPARE(w->frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Usuários do Banco de Dados"));
    QCOMPARE(w->p_Width(), 621);
    QCOMPARE(w->p_Height(), 457);
    QVERIFY(!w->p_Novo());
    QCOMPARE(w->cxPageControl1->currentIndex(), 0);
    QCOMPARE(w->cxPageControl1->tabText(0), QStringLiteral("Criar usuário"));
    QCOMPARE(w->cxPageControl1->tabText(1), QStringLiteral("Lista de usuários"));
    // The edits stay disabled until New is clicked or a listed user is double-clicked.
    for (QLineEdit *e : w->cxTabSheet1->edits())
        QVERIFY(!e->isEnabled());
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrID->text(), QStringLiteral("0"));
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrSenha->echoMode(), QLineEdit::Password);
    QVERIFY(!w->cxTabSheet1->cxbtnUsrSave->isEnabled());
    QCOMPARE(w->findChild<QLabel *>("lblPasswordConfirm")->buddy(), w->cxTabSheet1->cxtextedtUsrConfirm);
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(w.get());
    QTableWidget *grid = w->cxTabSheet2->stGridUsrList;
    const QStringList headers{QStringLiteral("Nome Usr"),  QStringLiteral("Nome"),    QStringLiteral("Nome do meio"),
                              QStringLiteral("Sobrenome"), QStringLiteral("User ID"), QStringLiteral("Group ID")};
    QCOMPARE(grid->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        QCOMPARE(grid->horizontalHeaderItem(c)->text(), headers.at(c));
    QCOMPARE(grid->horizontalHeader()->defaultSectionSize(), 90);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 20);

    // The expected count comes from a separate listing, not a fixed number, because the accounts
    // on the server can vary.
    m_check.DisplayUsers();
    QCOMPARE(grid->rowCount(), m_check.UserInfoCount());
    QCOMPARE(w->cxTabSheet1->cxListBoxUsrList->count(), m_check.UserInfoCount());
    QVERIFY(listEntry(*w, QStringLiteral("SYSDBA")));
    // Filling the list and grid on opening must not raise a dialog.
    QVERIFY(ui::requests().isEmpty());
}

// Follows a new account from the New button to the server and back into the list and grid,
// including a login with the new password.
void FrmUsersTest::createUser()
{
    if (!m_server.available())
        QSKIP("no test server");
    auto w = open();
    const QString name = uniqueName("QWNEW");
    m_created << name;
    QTest::mouseClick(w->cxTabSheet1->cxbtnUsrNew, Qt::LeftButton);
    QVERIFY(w->p_Novo());
    QVERIFY(w->cxTabSheet1->cxbtnUsrSave->isEnabled());
    QVERIFY(w->cxTabSheet1->cxtextedtUsrName->isEnabled());
    fillAndSave(*w, {name, QStringLiteral("Maria"), QStringLiteral("da"), QStringLiteral("Silva"),
                     QStringLiteral("321"), QStringLiteral("7x"), QStringLiteral("s3nha"), QStringLiteral("s3nha")});
    // The conditional keeps first() from being called on an empty list should the macro evaluate
    // its message even when the check passes.
    QVERIFY2(ui::requests().isEmpty(), ui::requests().isEmpty() ? "" : qPrintable(ui::requests().first().text));

    // After a successful save the form returns to its starting state: new mode off, edits disabled
    // and cleared, IDs back at "0".
    QVERIFY(!w->p_Novo());
    for (QLineEdit *e : w->cxTabSheet1->edits())
        QVERIFY(!e->isEnabled());
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrName->text(), QString());
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrGroup->text(), QStringLiteral("0"));
    QVERIFY(listEntry(*w, name));

    const db::UserInfoRecord *u = serverUser(name);
    QVERIFY(u);
    QCOMPARE(u->FirstName, QStringLiteral("Maria"));
    QCOMPARE(u->MiddleName, QStringLiteral("da"));
    QCOMPARE(u->LastName, QStringLiteral("Silva"));
    QCOMPARE(u->UserID, 321);
    QCOMPARE(u->GroupID, 0); // "7x" is not a number: not sent
    QVERIFY(canLogin(name, QStringLiteral("s3nha")));

    // The grid shows the same row.
    QTableWidget *grid = w->cxTabSheet2->stGridUsrList;
    const QList<QTableWidgetItem *> cells = grid->findItems(name.toUpper(), Qt::MatchFixedString);
    QVERIFY(!cells.isEmpty());
    // Column 4 is "User ID" in the header order that createdState() checks.
    QCOMPARE(grid->item(cells.first()->row(), 4)->text(), QStringLiteral("321"));
}

// Each row breaks a single rule and keeps the rest valid, so a refusal can be traced to that rule.
// The sysdba row, for instance, has matching passwords.
void FrmUsersTest::createRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("sysdba lower case") << "sysdba" << "x" << "x";
    QTest::newRow("empty password") << "QWEMPTY" << "" << "";
    QTest::newRow("confirmation differs") << "QWMISMATCH" << "abc" << "abd";
    QTest::newRow("no name") << "" << "abc" << "abc";
}

// The names are not added to m_created, since a refused create leaves no account to delete.
void FrmUsersTest::createRefusals()
{
    if (!m_server.available())
        QSKIP("no test server");
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    auto w = open();
    m_check.DisplayUsers();
    // Baseline for the count below, which also covers the rows whose name cannot be looked up
    // usefully.
    const int before = m_check.UserInfoCount();
    QTest::mouseClick(w->cxTabSheet1->cxbtnUsrNew, Qt::LeftButton);
    fillAndSave(*w, {name, QStringLiteral("F"), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                     password, confirmation});
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Warning);
    QVERIFY(!ui::requests().first().text.isEmpty());
    // Nothing sent; the edits stay for a correction.
    m_check.DisplayUsers();
    QCOMPARE(m_check.UserInfoCount(), before);
    // SYSDBA exists on the server anyway and an empty name identifies nobody, so absence is
    // checked only for the other rows.
    if (!name.isEmpty() && name.toUpper() != QLatin1String("SYSDBA"))
        QVERIFY(!serverUser(name));
    QVERIFY(w->p_Novo());
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrName->text(), name);
    QVERIFY(w->cxTabSheet1->cxbtnUsrSave->isEnabled());
}

// The account is added before the window opens, so that it is already in the list the window
// loads.
void FrmUsersTest::doubleClickAnyCaseAndModify()
{
    if (!m_server.available())
        QSKIP("no test server");
    const QString name = uniqueName("QWMOD");
    m_created << name;
    m_check.setUser(name);
    m_check.setPass(QStringLiteral("old"));
    m_check.setFirstName(QStringLiteral("Velho"));
    m_check.setUserID(5);
    m_check.AddUser();

    auto w = open();
    QListWidgetItem *entry = listEntry(*w, name);
    QVERIFY(entry);
    // The list entry in another letter case still finds its grid row.
    entry->setText(name.toLower());
    QListWidget *list = w->cxTabSheet1->cxListBoxUsrList;
    list->setCurrentItem(entry);
    // The mouse events need a point inside the viewport, so the item has to be scrolled into view
    // before its rectangle is taken.
    list->scrollToItem(entry);
    // The view emits a double click only for the item pressed just before.
    const QPoint at = list->visualItemRect(entry).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    UsersEditPage *p = w->cxTabSheet1;
    // The entry was switched to lower case above, so upper case here shows that the name was taken
    // from the grid row and not from the clicked text.
    QCOMPARE(p->cxtextedtUsrName->text(), name.toUpper());
    QCOMPARE(p->cxtextedtUsrFirstName->text(), QStringLiteral("Velho"));
    QCOMPARE(p->cxtextedtUsrID->text(), QStringLiteral("5"));
    QVERIFY(p->cxtextedtUsrName->isEnabled());
    QVERIFY(p->cxbtnUsrSave->isEnabled());
    QVERIFY(!w->p_Novo());

    // With a password: names change, IDs with letters are left alone.
    fillAndSave(*w, {p->cxtextedtUsrName->text(), QStringLiteral("Novo"), QString(), QStringLiteral("Sobre"),
                     QStringLiteral("9z"), QStringLiteral("4"), QStringLiteral("new"), QStringLiteral("new")});
    QVERIFY(ui::requests().isEmpty());
    const db::UserInfoRecord *u = serverUser(name);
    QVERIFY(u);
    QCOMPARE(u->FirstName, QStringLiteral("Novo"));
    QCOMPARE(u->LastName, QStringLiteral("Sobre"));
    // "9z" does not parse, so the 5 set at the start survives, while the valid "4" replaces the
    // group ID.
    QCOMPARE(u->UserID, 5);
    QCOMPARE(u->GroupID, 4);
    // Checked before the old password: this success shows the server is reachable, so the false
    // that follows points to a rejected login.
    QVERIFY(canLogin(name, QStringLiteral("new")));
    QVERIFY(!canLogin(name, QStringLiteral("old")));
    QVERIFY(!p->cxtextedtUsrName->isEnabled());
}

// An empty password turns the whole modify into a no-op, even though the first name and both IDs
// were edited.
void FrmUsersTest::modifyWithoutPasswordChangesNothing()
{
    if (!m_server.available())
        QSKIP("no test server");
    const QString name = uniqueName("QWKEEP");
    m_created << name;
    m_check.setUser(name);
    m_check.setPass(QStringLiteral("keep"));
    m_check.setFirstName(QStringLiteral("Igual"));
    m_check.AddUser();

    auto w = open();
    w->cxTabSheet1->cxListBoxUsrList->setCurrentItem(listEntry(*w, name));
    // Emits the signal directly, as the real mouse path is already covered by
    // doubleClickAnyCaseAndModify().
    emit w->cxTabSheet1->cxListBoxUsrList->itemDoubleClicked(listEntry(*w, name));
    fillAndSave(*w, {name, QStringLiteral("Outro"), QString(), QString(), QStringLiteral("1"), QStringLiteral("1"),
                     QString(), QString()});
    QCOMPARE(ui::requests().size(), 1);
    // Information, not Warning: the user is told that nothing was changed, and the form is then
    // cleared and disabled as after a successful save.
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Information);
    QCOMPARE(serverUser(name)->FirstName, QStringLiteral("Igual"));
    QVERIFY(!w->cxTabSheet1->cxtextedtUsrName->isEnabled());
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrName->text(), QString());
}

// Counterpart of the empty password case: differing passwords are an error to correct, so the
// server keeps its data and the form keeps what was typed.
void FrmUsersTest::modifyMismatchRefused()
{
    if (!m_server.available())
        QSKIP("no test server");
    const QString name = uniqueName("QWMIS");
    m_created << name;
    m_check.setUser(name);
    m_check.setPass(QStringLiteral("same"));
    m_check.setFirstName(QStringLiteral("Antes"));
    m_check.AddUser();

    auto w = open();
    w->cxTabSheet1->cxListBoxUsrList->setCurrentItem(listEntry(*w, name));
    emit w->cxTabSheet1->cxListBoxUsrList->itemDoubleClicked(listEntry(*w, name));
    fillAndSave(*w, {name, QStringLiteral("Depois"), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                     QStringLiteral("um"), QStringLiteral("dois")});
    QCOMPARE(ui::requests().size(), 1);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Warning);
    QCOMPARE(serverUser(name)->FirstName, QStringLiteral("Antes"));
    QVERIFY(canLogin(name, QStringLiteral("same")));
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrFirstName->text(), QStringLiteral("Depois"));
}

// Covers a failure reported by the server. The fields pass the local checks, so the request is
// sent and the add itself fails.
void FrmUsersTest::existingUserFailureIsShown()
{
    if (!m_server.available())
        QSKIP("no test server");
    const QString name = uniqueName("QWDUP");
    m_created << name;
    m_check.setUser(name);
    m_check.setPass(QStringLiteral("first"));
    m_check.AddUser();

    auto w = open();
    QSignalSpy failed(w.get(), &TfrmUsers::serviceFailed);
    QTest::mouseClick(w->cxTabSheet1->cxbtnUsrNew, Qt::LeftButton);
    // The lower-case spelling must still collide with the existing account, because the server
    // treats both as the same user name.
    fillAndSave(*w, {name.toLower(), QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("0"),
                     QStringLiteral("second"), QStringLiteral("second")});
    QCOMPARE(failed.size(), 1);
    QCOMPARE(ui::requests().size(), 1);
    // Error marks a failure from the service, whereas refusals decided before sending appear as
    // Warning.
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::Error);
    QVERIFY(!ui::requests().first().text.isEmpty());
    // The edits and the mode are kept after the failure.
    QVERIFY(w->p_Novo());
    QCOMPARE(w->cxTabSheet1->cxtextedtUsrName->text(), name.toLower());
    QVERIFY(w->cxTabSheet1->cxbtnUsrSave->isEnabled());
    // The first password still works, so the failed add did not overwrite the existing account.
    QVERIFY(canLogin(name, QStringLiteral("first")));
}

// Supplies main() with the application object the widgets need. The moc include below is required
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(FrmUsersTest)
#include "tst_frmusers.moc"
