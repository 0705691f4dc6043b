/*
 * Lists, adds, modifies and deletes the server's users through the Firebird service manager. Each
 * operation opens its own attachment, starts one action and queries the service until it has no
 * more output; the attachment is detached when the local handle goes out of scope, on errors too.
 * DisplayUsers gathers the raw answer bytes and parses them into m_users, which UserInfo then
 * reads by index. The user actions take their input from optional members, which must be set
 * before each call because the call clears them.
 */
#include "security.h"

#include <cstring>

namespace quillet::db {

namespace {

// Attach parameters carry one-byte lengths.
void addAttachText(QByteArray &spb, char tag, const QByteArray &value)
{
    // The length must fit the single byte written below: a size of 256 would be stored as 0 and
    // the value's bytes read as further items.
    if (value.size() > 255)
        throw EDatabaseError(QStringLiteral("Service parameter too long."));
    spb.append(tag);
    spb.append(char(value.size()));
    spb.append(value);
}

// Action parameters carry two-byte little-endian lengths.
void addActionText(QByteArray &spb, char tag, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    // The limit applies to the encoded bytes, not the characters, since one character can take
    // several bytes in UTF-8.
    if (bytes.size() > 65535)
        throw EDatabaseError(QStringLiteral("Service parameter too long."));
    spb.append(tag);
    // Low byte first: a length of 300 (0x012C) is written as 2C 01.
    spb.append(char(bytes.size() & 0xff));
    spb.append(char((bytes.size() >> 8) & 0xff));
    spb.append(bytes);
}

void addActionInt(QByteArray &spb, char tag, qint32 value)
{
    // Shifting the unsigned copy gives the same four bytes for negative values; 258 becomes 02 01
    // 00 00.
    const quint32 v = quint32(value);
    spb.append(tag);
    for (int shift = 0; shift < 32; shift += 8)
        spb.append(char((v >> shift) & 0xff));
}

quint16 readU16(const char *p)
{
    // Plain char may be signed, so each byte goes through quint8 first; otherwise a byte such as
    // 0x90 would sign-extend and spoil the high half. The bytes 2C 01 give 300.
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

qint32 readI32(const char *p)
{
    // The bytes are widened to quint32 before shifting, so the top byte can reach the sign bit
    // without overflowing an int. FF FF FF FF gives -1.
    return qint32(quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) |
                  (quint32(quint8(p[2])) << 16) | (quint32(quint8(p[3])) << 24));
}

// Parses the isc_info_svc_get_users data: a run of tagged items, a new user
// starting at each isc_spb_sec_username.
QList<UserInfoRecord> parseUsers(const QByteArray &data)
{
    QList<UserInfoRecord> users;
    const char *p = data.constData();
    const char *end = p + data.size();
    while (p < end) {
        const char tag = *p++;
        switch (tag) {
        case isc_spb_sec_username:
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname:
        case isc_spb_sec_groupname:
        case isc_spb_sec_password: {
            // Comparing the remaining distance, rather than advancing p first, keeps the pointer
            // inside the data when the answer is cut short.
            if (end - p < 2)
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            const quint16 len = readU16(p);
            p += 2;
            if (end - p < len)
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            const QString text = QString::fromUtf8(p, len);
            p += len;
            // Only a user name opens a record; the other items fill the last one, so an item ahead
            // of the first name is an error. Group name and password are stepped over without
            // being stored.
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
            if (end - p < 4 || users.isEmpty())
                throw EDatabaseError(QStringLiteral("Malformed user list from the service."));
            const qint32 value = readI32(p);
            p += 4;
            // The admin value is consumed to keep p on the next tag, but not stored.
            if (tag == isc_spb_sec_userid)
                users.last().UserID = value;
            else if (tag == isc_spb_sec_groupid)
                users.last().GroupID = value;
            break;
        }
        // The length of an unknown item is not known either, so it cannot be skipped and parsing
        // has to stop.
        default:
            throw EDatabaseError(
                QStringLiteral("Unexpected item %1 in the user list from the service.").arg(int(tag)));
        }
    }
    return users;
}

} // namespace

// One attachment to the service manager, detached with the object.
class SecurityService::Handle {
public:
    Handle(FirebirdClientLibrary &lib) : m_lib(lib) {}
    ~Handle()
    {
        // A handle whose attach failed has nothing to detach. The detach status is not checked, as
        // a destructor must not throw during unwinding.
        if (m_svc) {
            Status st;
            m_lib.isc_service_detach(st, &m_svc);
        }
    }
    // Only a reference, so the library has to outlive the handle; its destructor still calls into
    // it.
    FirebirdClientLibrary &m_lib;
    isc_svc_handle m_svc = 0;
};

SecurityService::SecurityService(QObject *parent) : QObject(parent) {}
SecurityService::~SecurityService() = default;

void SecurityService::setLibraryName(const QString &name)
{
    // Dropping the client makes the next client() call load the library under the new name.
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

QString SecurityService::serviceName() const
{
    // The local protocol names the service without a host. Otherwise the host goes in front, as in
    // "db1:service_mgr", and a blank host becomes "localhost".
    if (m_protocol == proLocalHost)
        return QStringLiteral("service_mgr");
    const QString host = m_host.trimmed();
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + QStringLiteral(":service_mgr");
}

std::unique_ptr<SecurityService::Handle> SecurityService::attach()
{
    FirebirdClientLibrary &lib = client();
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    if (!m_login.isEmpty())
        addAttachText(spb, isc_spb_user_name, m_login.toUtf8());
    if (!m_loginPassword.isEmpty())
        addAttachText(spb, isc_spb_password, m_loginPassword.toUtf8());
    // Names in the action and in the answers are UTF-8.
    spb.append(char(isc_spb_utf8_filename));
    // The zero is the length byte of the item above, which carries no value.
    spb.append(char(0));

    const QByteArray name = serviceName().toLocal8Bit();
    auto handle = std::make_unique<Handle>(lib);
    Status st;
    lib.isc_service_attach(st, ushort(name.size()), name.constData(), &handle->m_svc,
                           ushort(spb.size()), spb.constData());
    if (st.failed()) {
        handle.reset();
        lib.check(st);
    }
    return handle;
}

void SecurityService::DisplayUsers()
{
    auto handle = attach();
    FirebirdClientLibrary &lib = handle->m_lib;
    Status st;
    const char action[] = {isc_action_svc_display_user};
    lib.isc_service_start(st, &handle->m_svc, nullptr, sizeof action, action);
    lib.check(st);

    // The list may come in several answers; gather the item bytes first, as
    // a user's items can be split between two of them.
    QByteArray data;
    // One byte more than the query is told about: 65535 is the largest size a ushort holds, and
    // 65536 would wrap to 0.
    std::vector<char> buffer(64 * 1024);
    const char request[] = {isc_info_svc_get_users};
    for (;;) {
        std::memset(buffer.data(), 0, buffer.size());
        lib.isc_service_query(st, &handle->m_svc, nullptr, 0, nullptr, sizeof request, request,
                              ushort(buffer.size() - 1), buffer.data());
        lib.check(st);
        const char *p = buffer.data();
        const char *end = p + buffer.size();
        bool more = false;
        bool gotData = false;
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_truncated) {
                // The answer did not fit the buffer, so another query is needed whatever else this
                // one brought.
                more = true;
                continue;
            }
            if (item != isc_info_svc_get_users || end - p < 2)
                throw EDatabaseError(QStringLiteral("Unexpected answer from the service (%1).").arg(int(item)));
            const quint16 len = readU16(p);
            p += 2;
            if (end - p < len)
                throw EDatabaseError(QStringLiteral("Malformed answer from the service."));
            data.append(p, len);
            p += len;
            gotData = len > 0;
        }
        // The loop ends on an answer without a truncation mark whose last list item is empty or
        // absent.
        if (!more && !gotData)
            break;
    }
    // Assigned only after the whole list has parsed, so a failure leaves the previous users in
    // place.
    m_users = parseUsers(data);
}

const UserInfoRecord &SecurityService::UserInfo(int index) const
{
    if (index < 0 || index >= m_users.size())
        throw EDatabaseError(QStringLiteral("User index %1 out of range.").arg(index));
    // The reference points into m_users and does not survive the next successful DisplayUsers.
    return m_users.at(index);
}

void SecurityService::ClearParams()
{
    // Reset means "not given", which differs from an empty text: an unset attribute is left out of
    // the request, an empty one is sent with length 0.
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
        ~Clear() { s->ClearParams(); }
    } clear{this};

    // Blanks are trimmed for this test only; the name is sent as given.
    if (!m_user || m_user->trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No user name given."));
    QByteArray spb;
    spb.append(action);
    addActionText(spb, isc_spb_sec_username, *m_user);
    // A delete sends just the name; attributes set beforehand are ignored, and still cleared.
    if (needsAttributes) {
        if (m_pass)
            addActionText(spb, isc_spb_sec_password, *m_pass);
        if (m_firstName)
            addActionText(spb, isc_spb_sec_firstname, *m_firstName);
        if (m_middleName)
            addActionText(spb, isc_spb_sec_middlename, *m_middleName);
        if (m_lastName)
            addActionText(spb, isc_spb_sec_lastname, *m_lastName);
        if (m_userId)
            addActionInt(spb, isc_spb_sec_userid, *m_userId);
        if (m_groupId)
            addActionInt(spb, isc_spb_sec_groupid, *m_groupId);
    }

    auto handle = attach();
    FirebirdClientLibrary &lib = handle->m_lib;
    Status st;
    lib.isc_service_start(st, &handle->m_svc, nullptr, ushort(spb.size()), spb.constData());
    lib.check(st);
    // The action runs in the service; its failure arrives with the next query,
    // which also waits until it has finished.
    const char request[] = {isc_info_svc_line};
    char buffer[1024];
    for (int round = 0; round < 1000; ++round) {
        // With the buffer zeroed, an answer that writes nothing reads as item 0 and ends the loop.
        std::memset(buffer, 0, sizeof buffer);
        lib.isc_service_query(st, &handle->m_svc, nullptr, 0, nullptr, sizeof request, request,
                              sizeof buffer - 1, buffer);
        lib.check(st);
        // An answer is the item byte, a two-byte length and the text. Length 0 means no more
        // output; text that does arrive is discarded.
        if (buffer[0] != isc_info_svc_line || readU16(buffer + 1) == 0)
            break;
    }
}

void SecurityService::AddUser()
{
    runUserAction(isc_action_svc_add_user, true);
}

void SecurityService::ModifyUser()
{
    // Attributes left unset are not part of the request.
    runUserAction(isc_action_svc_modify_user, true);
}

void SecurityService::DeleteUser()
{
    runUserAction(isc_action_svc_delete_user, false);
}

} // namespace quillet::db
