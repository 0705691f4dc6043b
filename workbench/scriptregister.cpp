/*
 * Keeps scripts and their notes as headers of one section in the ini store. Lookups start from
 * headerNames(), which selects the section in the shared store and lists its headers; the rest
 * match titles against that list. save() and remove() change the store first and end in write(),
 * whose result tells the caller whether the file was written.
 */
#include "scriptregister.h"

namespace quillet::workbench {

const QString ScriptRegister::Section = QStringLiteral("Scripts");
const QString ScriptRegister::Description = QStringLiteral("Scripts para o projeto");

namespace {
const QString kScript = QStringLiteral("Script");
const QString kNote = QStringLiteral("Nota");
} // namespace

bool ScriptRegister::write()
{
    return m_store.SaveOrReload(Description);
}

bool ScriptRegister::save(const QString &title, const QStringList &script, const QStringList &note)
{
    m_store.WriteMult(Section, kScript, script, title);
    m_store.WriteMult(Section, kNote, note, title);
    return write();
}

QStringList ScriptRegister::headerNames() const
{
    // Has to come before p_Section(), which hands out the section found here.
    if (!m_store.GetSection(Section))
        return {};
    TIniSection *s = m_store.p_Section();
    s->GetHeaderList();
    return s->p_HeaderList();
}

bool ScriptRegister::headerDeleted(const QString &name) const
{
    // Relies on the section headerNames() selected; titles() calls that first.
    TIniSection *s = m_store.p_Section();
    return s->GetHeader(name) && s->p_Header()->p_deleted();
}

QStringList ScriptRegister::titles() const
{
    QStringList list;
    const QStringList names = headerNames();
    for (const QString &name : names) {
        if (headerDeleted(name))
            continue;
        const QString trimmed = name.trimmed();
        // "A " and "A" give one title, "A" and "a" give two.
        if (!list.contains(trimmed, Qt::CaseSensitive))
            list.append(trimmed);
    }
    return list;
}

QStringList ScriptRegister::history(const QString &entry) const
{
    QStringList lines;
    const QString wanted = entry.trimmed();
    const QStringList names = headerNames();
    for (const QString &name : names) {
        if (name.trimmed() != wanted)
            continue;
        lines << QStringLiteral("/*");
        lines << m_store.ReadMult(Section, kNote, name);
        lines << QStringLiteral("*/");
        lines << m_store.ReadMult(Section, kScript, name);
    }
    return lines;
}

bool ScriptRegister::find(const QString &entry, QStringList *script, QStringList *note) const
{
    const QStringList names = headerNames();
    for (const QString &name : names) {
        if (name != entry)
            continue;
        if (script)
            *script = m_store.ReadMult(Section, kScript, name);
        if (note)
            *note = m_store.ReadMult(Section, kNote, name);
        return true;
    }
    return false;
}

bool ScriptRegister::remove(const QString &entry)
{
    const QStringList names = headerNames();
    // Runs over its own list of names, so deleting does not disturb the loop, and goes on after a
    // match to catch repeated headers.
    for (const QString &name : names)
        if (name == entry)
            m_store.p_Section()->DelHeader(name, true);
    return write();
}

bool ScriptRegister::hasCode(const QStringList &lines)
{
    // A line of one blank, as the page's clear() fills in, is no code; two blanks already count as
    // code.
    for (const QString &line : lines)
        if (!line.isEmpty() && line != QLatin1String(" "))
            return true;
    return false;
}

} // namespace quillet::workbench
