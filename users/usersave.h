#pragma once
// What "Salvar" of the users window sends to the security service, decided
// from the texts of the edits without any widget.

#include <QString>

#include <optional>

namespace quillet::db {
class SecurityService;
}

namespace quillet::users {

// The texts of the window's edits.
struct UserFields {
    QString name;
    QString firstName;
    QString middleName;
    QString lastName;
    QString userId;
    QString groupId;
    QString password;
    QString confirmation;
};

// The attributes to set before AddUser or ModifyUser; unset ones are not sent.
struct UserChange {
    QString user;
    std::optional<QString> pass;
    std::optional<QString> firstName;
    std::optional<QString> middleName;
    std::optional<QString> lastName;
    std::optional<qint32> userId;
    std::optional<qint32> groupId;

    // Sets the attributes on the service.
    void applyTo(db::SecurityService &service) const;
};

struct SaveDecision {
    enum Kind {
        Send,    // send `change`
        Nothing, // nothing to send; the window tells `message` (if any), then reloads and clears as after a save
        Refused  // nothing sent; tell the user `message` and keep the edits
    };
    Kind kind = Nothing;
    UserChange change;
    QString message;
};

// A whole decimal number that fits a 32-bit signed integer (blanks around it
// allowed); nothing otherwise.
std::optional<qint32> parseId(const QString &text);

// "Salvar" creating a user.
SaveDecision decideCreate(const UserFields &fields);
// "Salvar" changing the user named in the user-name edit.
SaveDecision decideModify(const UserFields &fields);

} // namespace quillet::users
