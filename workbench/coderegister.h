#pragma once
// The code register: an in-memory tagged store holding, per table, procedure,
// view and role, the DDL lines of the object (and the field names of a table,
// the grants filed under a role). The Grants page reads it; nothing saves it.

#include "inimanager.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace quillet::db {
class TMetaNode;
}

namespace quillet::workbench {

// The DDL text as register lines: cut at every line break (CR LF, or the LF
// the metadata reader writes), each piece taken with GetField and "|", so an
// empty line reads "None" and a "|" inside a line cuts it too.
QStringList ddlLines(const QString &ddl);

// The word after the first " TO " of a grant's DDL, up to the next blank or
// the end, without one trailing ";"; empty when there is no " TO ".
QString grantRoleAfterTo(const QString &ddl);

// Fills the register node by node, in the order the tree adds them. It keeps
// the role names seen so far (the Grants page's role list, in list order),
// since grants are filed under the first listed role their DDL names.
class CodeRegisterBuilder {
public:
    explicit CodeRegisterBuilder(TIniManager &codes) : m_codes(codes) {}

    // Empties the register and the remembered roles and table.
    void clear();
    // Files one metadata node (tables, procedures, views, roles, grants and
    // table fields; every other kind files nothing).
    void add(const db::TMetaNode &node);

    const QString &lastTable() const { return m_lastTable; }
    const QStringList &roles() const { return m_roles; }

    static const QString Section; // "Codes"

private:
    QString roleOfGrant(const db::TMetaNode &node) const;

    TIniManager &m_codes;
    QString m_lastTable;
    QStringList m_roles;
};

// A new, empty code register (no folder, no file name, ".iniEx").
std::unique_ptr<TIniManager> newCodeRegister();

} // namespace quillet::workbench
