#pragma once
// The generator register "Generators.Generators" of a connection folder:
// one section per table, one header per field, with the names used, the
// script that ran and a status ("Gerado", "Dropado", "Droped"). The store
// belongs to the workbench; this class only reads and writes it.

#include <QString>
#include <QStringList>

namespace quillet {
class TIniManager;
}

namespace quillet::workbench {

struct GeneratorState;

class GeneratorRegister {
public:
    explicit GeneratorRegister(TIniManager *store) : m_store(store) {}

    TIniManager *store() const { return m_store; }

    // History entries: table + "(" + field + ")".
    static QString EntryText(const QString &table, const QString &field);
    // The text before the first "(", trimmed; "None" without "(".
    static QString EntryTable(const QString &entry);
    // The text between the first "(" and the first ")".
    static QString EntryField(const QString &entry);
    // Appends entry unless an equal one (letter case ignored) is listed;
    // true when appended.
    static bool AppendEntry(QStringList &entries, const QString &entry);

    // Every write saves the file at once. A save that fails is logged by the
    // store, its reason kept in the store's SaveError(), and the register
    // goes back to what the file holds.

    // Records a successful run under table FTable, header FCampo and saves;
    // false when the field is empty (nothing written) or the save failed.
    // code: the lines before the registration block. The header is written
    // even when an earlier deletion marked it deleted in this session.
    [[nodiscard]] bool GenRegisterWrite(const GeneratorState &state, const QStringList &code);
    // Marks the entry "Droped" and saves; false when the table has no
    // section or the save failed.
    [[nodiscard]] bool GenMarkDropped(const QString &table, const QString &field);
    // "Não gerado", " Não gerado." or the stored status, trimmed.
    QString GenStatus(const QString &table, const QString &field) const;
    // Entries of every section and header that is not deleted, in register order.
    QStringList GenListLoad() const;
    // The viewer's lines for an entry.
    QStringList ShowGenInfo(const QString &entry) const;
    // The stored script of an entry.
    QStringList Code(const QString &entry) const;
    // Marks the entry's header deleted and saves; nothing changes when its
    // status is not "Droped".
    enum class DeleteResult { Deleted, NotDropped, NotSaved };
    [[nodiscard]] DeleteResult DeleteEntry(const QString &entry);

    [[nodiscard]] bool Save();

private:
    TIniManager *m_store;
};

} // namespace quillet::workbench
