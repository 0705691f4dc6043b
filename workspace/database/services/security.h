#pragma once
// The security service (the data module's UIBSecurity1): lists, adds, changes
// and deletes the server's user accounts through the Services API. Each
// operation attaches to the service manager, runs one action and detaches.
// Passwords are only ever sent in the service parameter blocks.

#include "serviceclient.h"

#include <QList>
#include <QObject>
#include <optional>

namespace quillet::db {

// How the service manager is reached: proTCPIP through "Host:service_mgr",
// proLocalHost through the embedded engine ("service_mgr", no host).
enum SecurityProtocol { proLocalHost, proTCPIP };

struct UserInfoRecord {
    QString UserName;
    QString FirstName;
    QString MiddleName;
    QString LastName;
    qint32 UserID = 0;
    qint32 GroupID = 0;
};

class SecurityService : public QObject {
    Q_OBJECT
public:
    explicit SecurityService(QObject *parent = nullptr);
    ~SecurityService() override;

    // Login of the service.
    QString UserName() const { return m_login; }
    void setUserName(const QString &name) { m_login = name; }
    QString PassWord() const { return m_loginPassword; }
    void setPassWord(const QString &password) { m_loginPassword = password; }
    // host "/" port (or a host alone for the default port)
    QString Host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    SecurityProtocol Protocol() const { return m_protocol; }
    void setProtocol(SecurityProtocol protocol) { m_protocol = protocol; }
    QString LibraryName() const { return m_libraryName; }
    void setLibraryName(const QString &name);

    // The service manager name the next operation attaches to.
    QString serviceName() const;

    // Fetches the server's users; a login without admin rights sees no one
    // (or only itself, as the server decides).
    void DisplayUsers();
    int UserInfoCount() const { return int(m_users.size()); }
    // The user at index (from 0) of the last DisplayUsers.
    const UserInfoRecord &UserInfo(int index) const;
    const QList<UserInfoRecord> &Users() const { return m_users; }

    // Attributes of the user the next AddUser / ModifyUser / DeleteUser acts
    // on. Only the attributes set are sent; every operation clears them
    // afterwards (also when it fails), so a password set for one user is
    // never sent along with a later change of another.
    void setUser(const QString &name) { m_user = name; }
    void setPass(const QString &password) { m_pass = password; }
    void setFirstName(const QString &name) { m_firstName = name; }
    void setMiddleName(const QString &name) { m_middleName = name; }
    void setLastName(const QString &name) { m_lastName = name; }
    void setUserID(qint32 id) { m_userId = id; }
    void setGroupID(qint32 id) { m_groupId = id; }
    void ClearParams();

    void AddUser();
    void ModifyUser();
    void DeleteUser();

private:
    ServiceTarget target() const;
    std::unique_ptr<ServiceConnection> attach();
    void runUserAction(char action, bool needsAttributes);
    FirebirdClientLibrary &client();

    QString m_login;
    QString m_loginPassword;
    QString m_host;
    SecurityProtocol m_protocol = proTCPIP;
    QString m_libraryName = QStringLiteral("FBCLIENT.DLL");
    std::shared_ptr<FirebirdClientLibrary> m_client;
    QList<UserInfoRecord> m_users;

    std::optional<QString> m_user, m_pass, m_firstName, m_middleName, m_lastName;
    std::optional<qint32> m_userId, m_groupId;
};

} // namespace quillet::db
