#pragma once
// The script register "Scripts.SQLScripts" of a connection: one header per
// script title in the section "Scripts", holding the script's lines and its
// note. Every operation works on the store the workbench opened.

#include "inimanager.h"

#include <QString>
#include <QStringList>

namespace quillet::workbench {

class ScriptRegister {
public:
    explicit ScriptRegister(TIniManager &store) : m_store(store) {}

    static const QString Section;     // "Scripts"
    static const QString Description; // "Scripts para o projeto"

    // Writes the script and note under the title (as typed, not trimmed) and
    // saves the file. False when the file was not written (the store's
    // SaveError() tells why): the register is then as it was before.
    [[nodiscard]] bool save(const QString &title, const QStringList &script, const QStringList &note);
    // The titles to list: headers in register order, deleted ones skipped,
    // trimmed, each trimmed text once (letter case counts).
    QStringList titles() const;
    // Every header whose trimmed name equals the trimmed entry, as "/*",
    // note lines, "*/", script lines.
    QStringList history(const QString &entry) const;
    // The first header named exactly like the entry; false when there is none.
    bool find(const QString &entry, QStringList *script, QStringList *note) const;
    // Marks every header named exactly like the entry deleted, then saves;
    // false as for save.
    [[nodiscard]] bool remove(const QString &entry);

    // At least one line is neither empty nor a single blank.
    static bool hasCode(const QStringList &lines);

private:
    // Header names of the section in register order (empty without the section).
    QStringList headerNames() const;
    bool headerDeleted(const QString &name) const;
    [[nodiscard]] bool write();

    TIniManager &m_store;
};

} // namespace quillet::workbench
