/*
 * Keeps titled notes in a settings store, one header per note in a single section, with project,
 * user and text as keys under it. The code first selects the section with GetSection() and uses
 * p_Section() only when that succeeded; headers and keys are reached the same way, one level
 * further down. Changes are made in the store first and then go to disk through save(), whose
 * result is handed back to the caller.
 */
#include "notesfile.h"

#include "inimanager.h"
#include "textroutines.h"

namespace quillet::notes {

namespace {

const QString kSection = QStringLiteral("Notas");
const QString kProject = QStringLiteral("Project");
const QString kUser = QStringLiteral("Usuario");
const QString kNote = QStringLiteral("Nota");
const QString kDescription = QStringLiteral("Anotações de projeto");

} // namespace

NotesFile::NotesFile(const QString &folder, const QString &project)
    : m_store(std::make_unique<TIniManager>(folder.isEmpty() ? folder : FixTrailing(folder, QStringLiteral("/"), true),
                                            project, QStringLiteral(".Notes")))
{
}

// Defaulted here because the header only forward-declares TIniManager, and unique_ptr needs the
// complete type to delete it.
NotesFile::~NotesFile() = default;

QString NotesFile::fileName() const { return m_store->FullFileName(); }

bool NotesFile::hasSection() const { return m_store->GetSection(kSection); }

std::optional<QStringList> NotesFile::titles() const
{
    if (!m_store->GetSection(kSection))
        return std::nullopt;
    TIniSection *section = m_store->p_Section();
    section->GetHeaderList();
    QStringList list;
    for (const QString &name : section->p_HeaderList()) {
        if (!section->GetHeader(name) || section->p_Header()->p_deleted())
            continue;
        // Exact case decides what is a repeat: "Casa", "casa", "Casa" gives "Casa", "casa".
        if (!list.contains(name, Qt::CaseSensitive))
            list << name;
    }
    return list;
}

QString NotesFile::titleProblem(const QString &title)
{
    // Trimmed for this test only; a title with outer blanks passes as typed.
    if (title.trimmed().isEmpty())
        return QStringLiteral("Informe o título da anotação.");
    if (title.contains(u'"'))
        return QStringLiteral("O título da anotação não pode conter aspas (\").");
    if (SameName(title, NoneName()))
        return QStringLiteral("O título \"%1\" é reservado; escolha outro título.").arg(title);
    return QString();
}

bool NotesFile::write(const QString &title, const QString &project, const QString &user, const QStringList &lines)
{
    // The title is not checked here, so it has to pass titleProblem() first.
    m_store->WriteKey(kSection, kProject, project, ktString, title);
    m_store->WriteKey(kSection, kUser, user, ktString, title);
    m_store->WriteMult(kSection, kNote, lines, title);
    // A note deleted earlier in this window comes back with the new text.
    if (m_store->GetSection(kSection))
        m_store->p_Section()->DelHeader(title, false);
    return save();
}

bool NotesFile::remove(const QString &title)
{
    // Without the section there is no note to delete, so this counts as success and nothing is
    // saved.
    if (!m_store->GetSection(kSection))
        return true;
    m_store->p_Section()->DelHeader(title, true);
    return save();
}

std::optional<NoteContent> NotesFile::content(const QString &title) const
{
    if (!m_store->GetSection(kSection))
        return std::nullopt;
    TIniSection *section = m_store->p_Section();
    if (!section->GetHeader(title))
        return std::nullopt;
    TIniHeader *header = section->p_Header();
    NoteContent note;
    if (header->GetKey(kProject))
        note.preview << QStringLiteral("Projeto: ") + header->p_Key()->AsString().trimmed();
    if (header->GetKey(kUser))
        note.preview << QStringLiteral("Usuário: ") + header->p_Key()->AsString().trimmed();
    if (header->GetKey(kNote))
        note.lines = header->p_Key()->p_ValueMult();
    note.preview << QStringLiteral("/*");
    note.preview << note.lines;
    note.preview << QStringLiteral("*/");
    return note;
}

bool NotesFile::save()
{
    return m_store->SaveOrReload(kDescription);
}

QString NotesFile::saveError() const { return m_store->SaveError(); }

} // namespace quillet::notes
