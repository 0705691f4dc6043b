/*
 * Turns the texts of the user edits into a decision, and a decision into setter calls on the
 * security service. decideCreate and decideModify make their own checks first and then share
 * sendWithPassword, which checks name and confirmation and builds the UserChange. Nothing here
 * talks to the service until applyTo is called on that change.
 */
#include "usersave.h"

#include "security.h"

namespace quillet::users {

namespace {

SaveDecision refuse(const QString &message)
{
    SaveDecision d;
    d.kind = SaveDecision::Refused;
    d.message = message;
    return d;
}

const QString kMismatch =
    QStringLiteral("A senha e a confirmação de senha são diferentes. Digite a mesma senha nos dois campos.");
const QString kNoName = QStringLiteral("Informe o nome do usuário.");

// Names and IDs, sent with both an add and a change.
UserChange namesAndIds(const UserFields &f)
{
    // The three names are set even when their text is empty, so an emptied edit is sent as an
    // empty text. An ID that parseId can't read stays unset and isn't sent.
    UserChange c;
    c.user = f.name;
    c.firstName = f.firstName;
    c.middleName = f.middleName;
    c.lastName = f.lastName;
    c.userId = parseId(f.userId);
    c.groupId = parseId(f.groupId);
    return c;
}

// Names, IDs and the password, once the password is confirmed.
SaveDecision sendWithPassword(const UserFields &f)
{
    if (f.name.trimmed().isEmpty())
        return refuse(kNoName);
    if (f.password != f.confirmation)
        return refuse(kMismatch);
    SaveDecision d;
    d.kind = SaveDecision::Send;
    d.change = namesAndIds(f);
    d.change.pass = f.password;
    return d;
}

} // namespace

void UserChange::applyTo(db::SecurityService &service) const
{
    // Clearing comes first because unset optionals call no setter below, so nothing there would
    // replace a value set for an earlier user.
    service.ClearParams();
    service.setUser(user);
    if (pass)
        service.setPass(*pass);
    if (firstName)
        service.setFirstName(*firstName);
    if (middleName)
        service.setMiddleName(*middleName);
    if (lastName)
        service.setLastName(*lastName);
    if (userId)
        service.setUserID(*userId);
    if (groupId)
        service.setGroupID(*groupId);
}

std::optional<qint32> parseId(const QString &text)
{
    // toInt reports failure for empty text, letters and values beyond int: " 42 " gives 42, while
    // "" and "3000000000" give no value.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return qint32(value);
}

SaveDecision decideCreate(const UserFields &f)
{
    if (f.name.trimmed().isEmpty())
        return refuse(kNoName);
    if (f.name.toUpper() == QLatin1String("SYSDBA"))
        return refuse(QStringLiteral("O usuário SYSDBA já existe no servidor e não pode ser criado de novo."));
    if (f.password.isEmpty())
        return refuse(QStringLiteral("Informe a senha do novo usuário."));
    return sendWithPassword(f);
}

SaveDecision decideModify(const UserFields &f)
{
    // The kind stays at its default, Nothing, so without a password even changed names or IDs are
    // not sent.
    if (f.password.isEmpty()) {
        SaveDecision d;
        d.message = QStringLiteral("Nenhuma alteração foi enviada ao servidor: informe a senha do usuário para "
                                   "salvar as alterações.");
        return d;
    }
    return sendWithPassword(f);
}

} // namespace quillet::users
