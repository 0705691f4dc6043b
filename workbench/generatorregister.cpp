/*
 * Reads the generator register without writing to it: the status of one field, and the list of
 * history entries. Both functions move the store's current section or header as they look things
 * up, so callers should not rely on an earlier position.
 */
#include "generatorregister.h"

namespace quillet::workbench {

QString GenStatus(TIniManager &store, const QString &table, const QString &field)
{
    if (!store.GetSection(table))
        return QStringLiteral("Não gerado");
    TIniSection *s = store.p_Section();
    if (!s->GetHeader(field))
        return QStringLiteral(" Não gerado.");
    const TIniKeyPtr key = store.ReadKey(table, QStringLiteral("Status"), field, QString(), ktString);
    // A key that comes back under another name counts as no status.
    if (key->p_Nome().compare(QLatin1String("Status"), Qt::CaseInsensitive) != 0)
        return QStringLiteral(" Não gerado.");
    return key->AsString().trimmed();
}

QStringList generatorEntries(TIniManager &store)
{
    QStringList entries;
    for (const auto &section : store.p_Sections()) {
        if (section->p_Deleted())
            continue;
        section->GetHeaderList();
        const QStringList headers = section->p_HeaderList();
        for (const QString &h : headers) {
            if (!section->GetHeader(h) || section->p_Header()->p_deleted())
                continue;
            const QString entry = section->p_Nome() + u'(' + h.trimmed() + u')';
            // The first spelling wins: after "CLI(COD)", an entry "cli(cod)" is not added.
            if (!entries.contains(entry, Qt::CaseInsensitive))
                entries.append(entry);
        }
    }
    return entries;
}

} // namespace quillet::workbench
