/*
 * Files metadata nodes in an in-memory store under one section, with a header per table,
 * procedure, view or role. Each call to add depends on what earlier calls left behind: fields go
 * under the last table seen, and grants under a role already listed. The caller must therefore
 * feed tables before their fields, and call clear before filling the register anew.
 */
#include "coderegister.h"

#include "meta.h"
#include "textroutines.h"

namespace quillet::workbench {

using db::MetaKind;

const QString CodeRegisterBuilder::Section = QStringLiteral("Codes");

QStringList ddlLines(const QString &ddl)
{
    const QString bar = QStringLiteral("|");
    QString text = ddl;
    // CR LF goes first; replacing the lone LF before it would leave a CR at the end of each piece.
    // "A", an empty line and "B" become "A||B", which gives three pieces.
    text.replace(QLatin1String("\r\n"), bar);
    text.replace(u'\n', u'|');
    QStringList lines;
    const int count = FieldCount(text, bar);
    lines.reserve(count);
    for (int i = 1; i <= count; ++i)
        lines.append(GetField(text, i, bar));
    return lines;
}

// In "GRANT SELECT ON T TO R1;" the match is at 17, so the word starts at 21, runs to the end and
// loses its ";", leaving "R1".
QString grantRoleAfterTo(const QString &ddl)
{
    const qsizetype to = ddl.indexOf(QLatin1String(" TO "));
    if (to < 0)
        return {};
    const qsizetype start = to + 4;
    qsizetype end = ddl.indexOf(u' ', start);
    if (end < 0)
        end = ddl.size();
    QString word = ddl.mid(start, end - start);
    if (word.endsWith(u';'))
        word.chop(1);
    return word;
}

void CodeRegisterBuilder::clear()
{
    m_codes.Clear();
    m_lastTable.clear();
    m_roles.clear();
}

QString CodeRegisterBuilder::roleOfGrant(const db::TMetaNode &node) const
{
    const QString ddl = node.AsDDL();
    // List order decides when the DDL contains more than one role name.
    for (const QString &role : m_roles)
        if (ddl.contains(role, Qt::CaseSensitive))
            return role;
    // While tables, views and procedures are read no role is listed yet.
    if (m_roles.isEmpty() && node.Kind() != MetaKind::RoleGrant)
        return grantRoleAfterTo(ddl);
    return {};
}

void CodeRegisterBuilder::add(const db::TMetaNode &node)
{
    const QString name = node.Name();
    switch (node.Kind()) {
    case MetaKind::Table:
        // Remembered for the TableField nodes that follow, which are filed under this table's
        // header.
        m_lastTable = name;
        m_codes.WriteMult(Section, name, ddlLines(node.AsDDL()), QStringLiteral("Tables") + name);
        break;
    case MetaKind::Procedure:
        m_codes.WriteMult(Section, name, ddlLines(node.AsDDL()), QStringLiteral("Procs") + name);
        break;
    case MetaKind::View:
        m_codes.WriteMult(Section, name, ddlLines(node.AsDDL()), QStringLiteral("Views") + name);
        break;
    case MetaKind::Role:
        m_roles.append(name);
        m_codes.WriteMult(Section, name, ddlLines(node.AsDDL()), QStringLiteral("Roles") + name);
        break;
    case MetaKind::RoleGrant:
    case MetaKind::TableGrant:
    case MetaKind::ProcedureGrant:
    case MetaKind::ViewGrantee:
        m_codes.WriteKey(Section, name, node.AsDDL(), ktString,
                         QStringLiteral("Roles") + roleOfGrant(node));
        break;
    case MetaKind::TableField:
        if (name != QLatin1String("0"))
            m_codes.WriteKey(Section, name, name, ktString, QStringLiteral("Tables") + m_lastTable);
        break;
    default:
        break;
    }
}

std::unique_ptr<TIniManager> newCodeRegister()
{
    return std::make_unique<TIniManager>(QString(), QStringList(), QString(), QStringLiteral(".iniEx"));
}

} // namespace quillet::workbench
