#pragma once
// What the grants page's code viewer shows for an entry of its lists, read
// from the workbench's code register (section "Codes").

#include <QString>
#include <QStringList>

namespace quillet {
class TIniManager;
}

namespace quillet::workbench {

enum class CodeKind { Table, Procedure, View, Role };

struct CodeView {
    QStringList lines;  // the viewer's text
    QStringList fields; // a table's field names (the field list's new entries)
};

// The object's DDL lines; a table adds its field names, a role the DDL of
// each grant filed under it.
CodeView CodeViewOf(TIniManager &codes, CodeKind kind, const QString &name);

} // namespace quillet::workbench
