#pragma once
// GRANT, REVOKE and ROLE statements from the choices of the grants page.
// The page collects its check boxes and lists into a GrantChoices value and
// shows the lines these functions return; nothing here touches a widget.

#include <QString>
#include <QStringList>

namespace quillet::workbench {

// The object pages of the grants page, by index.
enum class GrantObjectPage { Tabelas = 0, Procedures = 1, Views = 2, Roles = 3 };

struct GrantChoices {
    GrantObjectPage page = GrantObjectPage::Tabelas;
    bool grant = true;   // "Grant"
    bool revoke = false; // "Revoke" (wins when both are set)
    bool all = false;    // "All"
    bool select = false;
    bool update = false;
    bool del = false;
    bool insert = false;
    bool references = false;
    bool grantOption = false; // "With Grant Option"
    bool adminOption = false; // "With Admin Option"
    bool toUser = false;
    bool toRole = false;
    bool allOnAll = false;     // "All on All" (page Roles)
    QString user;              // first column of the users grid's selected row
    QStringList roles;         // checked grantee roles, in list order
    QStringList tables;        // checked tables, in list order
    QString selectedTable;     // the highlighted table (column privileges)
    QStringList fields;        // checked fields of the highlighted table
    QStringList procedures;    // checked procedures
    QStringList views;         // checked views
};

// "GRANT "/" TO ", "REVOKE "/" FROM ", or both empty.
QString GrantVerb(const GrantChoices &c);
QString GrantPreposition(const GrantChoices &c);
// " ALL ", or the checked privileges joined with ","; empty when none.
QString GrantPrivileges(const GrantChoices &c);

// "Gerar código" of the "Grants" control page: the statements for the
// active object page, each ending with ";", no line twice.
QStringList GrantStatements(const GrantChoices &c);

// "Gerar código" of the "Roles" control page: CREATE ROLE (create) or DROP
// ROLE for each name, each followed by "COMMIT WORK;".
QStringList RoleStatements(const QStringList &names, bool create);

} // namespace quillet::workbench
