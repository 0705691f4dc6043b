#include "grantcodes.h"

#include "inimanager.h"

namespace quillet::workbench {

namespace {
const QString Section = QStringLiteral("Codes");

QString headerPrefix(CodeKind kind)
{
    switch (kind) {
    case CodeKind::Table:
        return QStringLiteral("Tables");
    case CodeKind::Procedure:
        return QStringLiteral("Procs");
    case CodeKind::View:
        return QStringLiteral("Views");
    case CodeKind::Role:
        return QStringLiteral("Roles");
    }
    return QString();
}
} // namespace

CodeView CodeViewOf(TIniManager &codes, CodeKind kind, const QString &name)
{
    CodeView view;
    const QString header = headerPrefix(kind) + name;
    view.lines = codes.ReadMult(Section, name, header);
    if (kind != CodeKind::Table && kind != CodeKind::Role)
        return view;
    if (!codes.GetSection(Section) || !codes.p_Section()->GetHeader(header))
        return view;
    TIniHeader *h = codes.p_Section()->p_Header();
    for (int i = 0; h->GetKey(i); ++i) {
        const TIniKeyPtr key = h->p_Key();
        // The object's own DDL lines are the header's list key; the others
        // are a table's field names or the grants filed under a role.
        if (key->p_Type() == ktMult)
            continue;
        if (kind == CodeKind::Table) {
            if (key->p_Nome() != QLatin1String("0"))
                view.fields << key->AsString();
        } else {
            view.lines << key->AsString();
        }
    }
    return view;
}

} // namespace quillet::workbench
