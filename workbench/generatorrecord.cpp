/*
 * Records generator runs in the store, one section per table and one header per field, and reads
 * them back for the history. Entries travel as text of the form table(field), which EntryTable and
 * EntryField split again before each lookup. Methods that change the register finish with Save, so
 * memory and file are brought into line after each change. An entry can be deleted only once its
 * status reads "Droped".
 */
#include "generatorrecord.h"

#include "generatorregister.h"

#include "generatorscript.h"
#include "inimanager.h"

namespace quillet::workbench {

namespace {
const QString Description = QStringLiteral("Generators Info");
const QString StatusKey = QStringLiteral("Status");
const QString CodeKey = QStringLiteral("Code");

// Relies on the store's cursor: a successful GetSection or GetHeader makes the item current, and
// p_Section or p_Header then returns it. The pointer belongs to the store. Null means that the
// table or the field has no record.
TIniHeader *findHeader(TIniManager &store, const QString &table, const QString &field)
{
    if (!store.GetSection(table))
        return nullptr;
    TIniSection *section = store.p_Section();
    return section->GetHeader(field) ? section->p_Header() : nullptr;
}
} // namespace

QString GeneratorRegister::EntryText(const QString &table, const QString &field)
{
    return table + u'(' + field + u')';
}

QString GeneratorRegister::EntryTable(const QString &entry)
{
    const qsizetype open = entry.indexOf(u'(');
    return open < 0 ? QStringLiteral("None") : entry.left(open).trimmed();
}

QString GeneratorRegister::EntryField(const QString &entry)
{
    const qsizetype open = entry.indexOf(u'(');
    if (open < 0)
        return QString();
    // For "CLI(COD)" the brackets are at 3 and 7, so three characters from position 4 give "COD".
    // Without a ")" the rest of the text is taken.
    const qsizetype close = entry.indexOf(u')', open + 1);
    return close < 0 ? entry.mid(open + 1) : entry.mid(open + 1, close - open - 1);
}

bool GeneratorRegister::AppendEntry(QStringList &entries, const QString &entry)
{
    if (entries.contains(entry, Qt::CaseInsensitive))
        return false;
    entries << entry;
    return true;
}

bool GeneratorRegister::GenRegisterWrite(const GeneratorState &state, const QStringList &code)
{
    const QString &table = state.FTable;
    const QString &field = state.FCampo;
    if (field.isEmpty())
        return false;
    TIniManager &store = *m_store;
    store.WriteKey(table, QStringLiteral("Campo"), field, ktString, field);
    // A run from a tree choice stores names built from the field, which must match those in
    // DefaultGeneratorScript apart from letter case. A manual run stores the names read from its
    // registration block.
    store.WriteKey(table, QStringLiteral("Generator"),
                   state.FGenManual ? state.FGenerator : QStringLiteral("Gen") + field, ktString, field);
    store.WriteKey(table, QStringLiteral("Procedure"),
                   state.FGenManual ? state.FProcedure : QStringLiteral("Gera") + field, ktString, field);
    store.WriteMult(table, CodeKey, code, field);
    store.WriteKey(table, StatusKey, state.FDrop ? QStringLiteral("Dropado") : QStringLiteral("Gerado"),
                   ktString, field);
    // A header deleted earlier in this session would keep its mark and the
    // new run would never reach the file; the entry is live again.
    if (TIniHeader *header = findHeader(store, table, field))
        header->setP_deleted(false);
    return Save();
}

bool GeneratorRegister::GenMarkDropped(const QString &table, const QString &field)
{
    // Checked first because the write below would otherwise be made for a table that has no
    // record.
    if (!m_store->GetSection(table))
        return false;
    m_store->WriteKey(table, StatusKey, QStringLiteral("Droped"), ktString, field);
    return Save();
}

QString GeneratorRegister::GenStatus(const QString &table, const QString &field) const
{
    return workbench::GenStatus(*m_store, table, field);
}

QStringList GeneratorRegister::GenListLoad() const
{
    return generatorEntries(*m_store);
}

QStringList GeneratorRegister::ShowGenInfo(const QString &entry) const
{
    const QString table = EntryTable(entry);
    const QString field = EntryField(entry);
    QStringList lines{QStringLiteral("[GeneratorInfo]"), QStringLiteral("Tabela=") + table};
    if (TIniHeader *header = findHeader(*m_store, table, field)) {
        for (const QString name : {QStringLiteral("Campo"), QStringLiteral("Generator"), QStringLiteral("Procedure"),
                                   StatusKey}) {
            // A key the header does not hold is left out of the listing.
            if (const TIniKeyPtr key = header->ReadKey(name))
                lines << key->p_Nome() + u'=' + key->AsString().trimmed();
        }
    }
    lines << QStringLiteral("Código = ");
    lines << Code(entry);
    return lines;
}

QStringList GeneratorRegister::Code(const QString &entry) const
{
    return m_store->ReadMult(EntryTable(entry), CodeKey, EntryField(entry));
}

GeneratorRegister::DeleteResult GeneratorRegister::DeleteEntry(const QString &entry)
{
    const QString table = EntryTable(entry);
    const QString field = EntryField(entry);
    // The status must match "Droped" exactly, the text GenMarkDropped writes. GetSection also
    // makes the table's section current for the p_Section call below.
    if (GenStatus(table, field) != QLatin1String("Droped") || !m_store->GetSection(table))
        return DeleteResult::NotDropped;
    m_store->p_Section()->DelHeader(field, true);
    // A failed save is told apart from a refusal, so the caller can show the right message.
    return Save() ? DeleteResult::Deleted : DeleteResult::NotSaved;
}

bool GeneratorRegister::Save()
{
    return m_store->SaveOrReload(Description);
}

} // namespace quillet::workbench
