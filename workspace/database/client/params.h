#pragma once
// Connection parameter lines ("Name=Value"), as profiles and the data module
// keep them.

#include <QString>
#include <QStringList>
#include <optional>

namespace quillet::db {

// The value of the first line with that name (letter case and blanks around
// the name ignored); nothing when no line has it.
inline std::optional<QString> paramValue(const QStringList &params, QStringView name)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace quillet::db
