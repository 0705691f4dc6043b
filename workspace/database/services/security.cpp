/*
 * Lists, adds, modifies and deletes users through the Firebird services manager. The client
 * library is loaded on first use and kept until the library name changes, while each operation
 * opens a service connection of its own through attach(). DisplayUsers() collects the raw answer
 * and parses it into m_users, which UserInfo() then reads by index. The user actions take their
 * values from optional members that runUserAction() clears afterwards, so these must be set anew
 * before each action.
 */
#include "security.h"


namespace quillet::db {

namespace {

// Parses the isc_info_svc_get_users data: a run of tagged items, a new user
// starting at each isc_spb_sec_username.
QList<UserInfoRecord> parseUsers(const QByteArray &data)
{
    QList<UserInfoRecord> users;
    const char *p = data.constData();
    const char *end = p + data.size();
    // Each pass consumes one whole item: a tag byte, then either a two-byte length with its text
    // or a four-byte integer. The user name "BOB" takes 1 + 2 + 3 = 6 bytes.
    while (p < end) {
        const char tag = *p++;
        switch (tag) {
        case isc_spb_sec_username:
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname:
        case isc_spb_sec_groupname:
        case isc_spb_sec_password: {
            if (end - p < 2)
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            const quint16 len = serviceU16(p);
            p += 2;
            // The length comes from the data itself, so it is checked against what is left before
            // the text is read.
            if (end - p < len)
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            const QString text = QString::fromUtf8(p, len);
            p += len;
            // A user name opens a new record, and the items after it belong to that record until
            // the next name. Group name and password are read past but not stored.
            if (tag == isc_spb_sec_username) {
                users.append(UserInfoRecord());
                users.last().UserName = text;
            } else if (users.isEmpty()) {
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            } else if (tag == isc_spb_sec_firstname) {
                users.last().FirstName = text;
            } else if (tag == isc_spb_sec_middlename) {
                users.last().MiddleName = text;
            } else if (tag == isc_spb_sec_lastname) {
                users.last().LastName = text;
            }
            break;
        }
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        case isc_spb_sec_admin: {
            // Four bytes must remain, and a user must have been started for the value to belong
            // to.
            if (end - p < 4 || users.isEmpty())
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            const qint32 value = serviceI32(p);
            p += 4;
            if (tag == isc_spb_sec_userid)
                users.last().UserID = value;
            else if (tag == isc_spb_sec_groupid)
                users.last().GroupID = value;
            break;
        }
        default:
            // An unknown tag cannot be skipped, because the length of its data is not known.
            throw EDatabaseError(
                QStringLiteral("Unexpected item %1 in the user list from the service.").arg(int(tag)));
        }
    }
    return users;
}

} // namespace

SecurityService::SecurityService(QObject *parent) : QObject(parent) {}
SecurityService::~SecurityService() = default;

void SecurityService::setLibraryName(const QString &name)
{
    // Dropping the client makes the next client() call load the newly named library; setting the
    // same name again keeps the loaded one.
    if (name != m_libraryName)
        m_client.reset();
    m_libraryName = name;
}

FirebirdClientLibrary &SecurityService::client()
{
    if (!m_client)
        m_client = FirebirdClientLibrary::load(m_libraryName);
    return *m_client;
}

ServiceTarget SecurityService::target() const
{
    ServiceTarget t;
    t.libraryName = m_libraryName;
    // The host is filled in for TCP/IP only; a blank one becomes localhost.
    if (m_protocol == proTCPIP) {
        const QString host = m_host.trimmed();
        t.host = host.isEmpty() ? QStringLiteral("localhost") : host;
    }
    t.user = m_login;
    t.password = m_loginPassword;
    return t;
}

QString SecurityService::serviceName() const
{
    return target().serviceName();
}

std::unique_ptr<ServiceConnection> SecurityService::attach()
{
    // Called for its effect: it makes sure m_client is loaded before it is handed to the
    // connection.
    client();
    return std::make_unique<ServiceConnection>(m_client, target());
}

void SecurityService::DisplayUsers()
{
    auto service = attach();
    service->start(ServiceParams().tag(isc_action_svc_display_user));

    // The list may come in several answers; gather the item bytes first, as
    // a user's items can be split between two of them.
    QByteArray data;
    const QByteArray request(1, char(isc_info_svc_get_users));
    // Asks again until an answer carries neither data nor the truncation mark. If two answers
    // bring data, a third, empty one ends the loop.
    for (;;) {
        const QByteArray answer = service->query(request, 0, 64 * 1024);
        const char *p = answer.constData();
        const char *end = p + answer.size();
        bool more = false;
        bool gotData = false;
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_truncated) {
                // A truncated answer calls for another query even when it held no data.
                more = true;
                continue;
            }
            if (item != isc_info_svc_get_users || end - p < 2)
                throw EDatabaseError(QStringLiteral("Unexpected answer from the service (%1).").arg(int(item)));
            const quint16 len = serviceU16(p);
            p += 2;
            if (end - p < len)
                throw EDatabaseError(QStringLiteral("Malformed answer from the service."));
            data.append(p, len);
            p += len;
            // The service can return the item with length zero; that is not data and lets the loop
            // end.
            gotData = len > 0;
        }
        if (!more && !gotData)
            break;
    }
    // Assigned last, so the previous list stays in place if a query or the parsing throws.
    m_users = parseUsers(data);
}

const UserInfoRecord &SecurityService::UserInfo(int index) const
{
    // Valid indexes run from 0 to one less than the size. The returned reference leads into
    // m_users, which the next DisplayUsers() replaces.
    if (index < 0 || index >= m_users.size())
        throw EDatabaseError(QStringLiteral("User index %1 out of range.").arg(index));
    return m_users.at(index);
}

void SecurityService::ClearParams()
{
    // Reset means not given, which differs from an empty string: an empty value that was set is
    // still sent.
    m_user.reset();
    m_pass.reset();
    m_firstName.reset();
    m_middleName.reset();
    m_lastName.reset();
    m_userId.reset();
    m_groupId.reset();
}

void SecurityService::runUserAction(char action, bool needsAttributes)
{
    // Whatever happens, the attributes are used once.
    struct Clear {
        SecurityService *s;
        // Runs on every way out, including the exceptions for a missing name or a failed attach.
        ~Clear() { s->ClearParams(); }
    } clear{this};

    // Checked before attaching, so a missing or blank name fails without contacting the service.
    if (!m_user || m_user->trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No user name given."));
    ServiceParams spb;
    // The action tag opens the request, and the user name that it applies to follows.
    spb.tag(action).text(isc_spb_sec_username, *m_user);
    if (needsAttributes) {
        // Only attributes that were set go into the request: with just a password given, it holds
        // the action, the name and the password.
        if (m_pass)
            spb.text(isc_spb_sec_password, *m_pass);
        if (m_firstName)
            spb.text(isc_spb_sec_firstname, *m_firstName);
        if (m_middleName)
            spb.text(isc_spb_sec_middlename, *m_middleName);
        if (m_lastName)
            spb.text(isc_spb_sec_lastname, *m_lastName);
        if (m_userId)
            spb.integer(isc_spb_sec_userid, *m_userId);
        if (m_groupId)
            spb.integer(isc_spb_sec_groupid, *m_groupId);
    }

    auto service = attach();
    service->start(spb);
    // The action runs in the service; its failure arrives with the next
    // query, which also waits until it has finished.
    service->readOutput([](const QString &) {});
}

void SecurityService::AddUser()
{
    runUserAction(isc_action_svc_add_user, true);
}

void SecurityService::ModifyUser()
{
    runUserAction(isc_action_svc_modify_user, true);
}

void SecurityService::DeleteUser()
{
    // Only the name is sent; other attributes set beforehand are ignored but cleared all the same.
    runUserAction(isc_action_svc_delete_user, false);
}

} // namespace quillet::db
