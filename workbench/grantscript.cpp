#include "grantscript.h"

#include "meta.h"

namespace quillet::workbench {

namespace {
const QString GrantOptionText = QStringLiteral(" WITH GRANT OPTION");
const QString AdminOptionText = QStringLiteral(" WITH ADMIN OPTION");

// Names come from the metadata and the security service, not typed as SQL:
// a name that is no plain identifier is quoted. A missing name stays empty.
QString name(const QString &n)
{
    return n.isEmpty() ? n : db::quoteIdentifier(n);
}

QStringList names(const QStringList &list)
{
    QStringList out;
    for (const QString &n : list)
        out << name(n);
    return out;
}

// One statement on an object: verb, privileges, " ON ..." and preposition
// kept apart so that a revoke of the grant option can be written.
struct ObjectPrivilege {
    QString verb;
    QString privileges;
    QString on; // " ON CLIENTES", " ON PROCEDURE P"
    QString preposition;

    QString prefix() const { return verb + privileges + on + preposition; }
};

class Writer {
public:
    explicit Writer(const GrantChoices &c)
        : c(c), verb(GrantVerb(c)), prep(GrantPreposition(c)), user(name(c.user)), roles(names(c.roles))
    {
        if (c.grantOption)
            options << GrantOptionText;
        if (c.adminOption)
            options << AdminOptionText;
    }

    QStringList run()
    {
        switch (c.page) {
        case GrantObjectPage::Tabelas:
            tables();
            break;
        case GrantObjectPage::Procedures:
            for (const QString &p : c.procedures)
                grantees({verb, QStringLiteral("EXECUTE"), QStringLiteral(" ON PROCEDURE ") + name(p), prep});
            break;
        case GrantObjectPage::Views:
            for (const QString &v : c.views)
                grantees({verb, GrantPrivileges(c), QStringLiteral(" ON ") + name(v), prep});
            break;
        case GrantObjectPage::Roles:
            rolePage();
            break;
        }
        return out;
    }

private:
    void write(const QString &line)
    {
        if (!out.contains(line))
            out << line;
    }

    void tables()
    {
        const QString privileges = GrantPrivileges(c);
        if (!c.fields.isEmpty()) {
            // Column privileges on the highlighted table; no option.
            const QString head = verb + privileges + u'(' + names(c.fields).join(u',') + u')' +
                                 QStringLiteral(" ON ") + name(c.selectedTable) + prep;
            if (c.toUser)
                write(head + user + u';');
            if (c.toRole) {
                for (const QString &r : roles)
                    write(head + r + u';');
            }
            return;
        }
        for (const QString &t : c.tables)
            grantees({verb, privileges, QStringLiteral(" ON ") + name(t), prep});
    }

    // A user, or a role whose lines are not the grant-per-option form: the
    // grant option is granted with the privilege or revoked on its own;
    // Firebird takes no admin option on object privileges.
    QString singleLine(const ObjectPrivilege &p, const QString &grantee) const
    {
        if (c.grantOption && c.revoke)
            return p.verb + QStringLiteral("GRANT OPTION FOR ") + p.privileges + p.on + p.preposition + grantee + u';';
        if (c.grantOption && !p.verb.isEmpty())
            return p.prefix() + grantee + GrantOptionText + u';';
        return p.prefix() + grantee + u';';
    }

    void grantees(const ObjectPrivilege &p)
    {
        if (c.toUser)
            write(singleLine(p, user));
        if (!c.toRole)
            return;
        for (const QString &r : roles) {
            if (options.isEmpty() || c.revoke)
                write(singleLine(p, r));
            else
                for (const QString &o : options)
                    write(p.prefix() + r + o + u';');
        }
    }

    void rolePage()
    {
        if (c.allOnAll) {
            const QString head = verb + QStringLiteral("ALL ON ALL") + prep;
            if (c.toUser)
                write(head + user + u';');
            if (c.toRole)
                for (const QString &r : roles)
                    write(head + r + u';');
            return;
        }
        // Role membership of the user. Firebird 3 grants roles only to
        // users (a role to a role, here always the same checked names, is
        // not possible), and a role's "may pass it on" is its admin option.
        if (!c.toUser)
            return;
        const bool option = c.grantOption || c.adminOption;
        for (const QString &r : roles) {
            if (option && c.revoke)
                write(verb + QStringLiteral("ADMIN OPTION FOR ") + r + prep + user + u';');
            else
                write(verb + r + prep + user + (option && !verb.isEmpty() ? AdminOptionText : QString()) + u';');
        }
    }

    const GrantChoices &c;
    const QString verb;
    const QString prep;
    const QString user;
    const QStringList roles;
    QStringList options;
    QStringList out;
};
} // namespace

QString GrantVerb(const GrantChoices &c)
{
    if (c.revoke)
        return QStringLiteral("REVOKE ");
    return c.grant ? QStringLiteral("GRANT ") : QString();
}

QString GrantPreposition(const GrantChoices &c)
{
    if (c.revoke)
        return QStringLiteral(" FROM ");
    return c.grant ? QStringLiteral(" TO ") : QString();
}

QString GrantPrivileges(const GrantChoices &c)
{
    if (c.all)
        return QStringLiteral(" ALL ");
    QStringList p;
    if (c.select)
        p << QStringLiteral("SELECT");
    if (c.update)
        p << QStringLiteral("UPDATE");
    if (c.del)
        p << QStringLiteral("DELETE");
    if (c.insert)
        p << QStringLiteral("INSERT");
    if (c.references)
        p << QStringLiteral("REFERENCES");
    return p.join(u',');
}

QStringList GrantStatements(const GrantChoices &c)
{
    return Writer(c).run();
}

QStringList RoleStatements(const QStringList &roleNames, bool create)
{
    QStringList out;
    for (const QString &r : roleNames) {
        out << (create ? QStringLiteral("CREATE ROLE ") : QStringLiteral("DROP ROLE ")) + r + u';';
        out << QStringLiteral("COMMIT WORK;");
    }
    return out;
}

} // namespace quillet::workbench
