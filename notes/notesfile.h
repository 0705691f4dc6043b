#pragma once
// The notes file "<connection>.Notes": titled notes in a tagged settings
// store, one header per note in the section "Notas" with the keys "Project",
// "Usuario" and "Nota". No widgets here; the notes window drives it.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillet {
class TIniManager;
}

namespace quillet::notes {

struct NoteContent {
    // "Projeto: ...", "Usuário: ", "/*", the stored lines, "*/".
    QStringList preview;
    // The stored lines of "Nota".
    QStringList lines;
};

class NotesFile {
public:
    // Opens folder + project + ".Notes" (folder gets a trailing separator);
    // a missing file gives an empty store.
    NotesFile(const QString &folder, const QString &project);
    ~NotesFile();
    NotesFile(const NotesFile &) = delete;
    NotesFile &operator=(const NotesFile &) = delete;

    QString fileName() const;
    bool hasSection() const;

    // The titles in stored order, without deleted notes and exact repeats;
    // nothing when the file has no section "Notas".
    std::optional<QStringList> titles() const;

    // Why a title cannot name a note (empty when it can): the format has no
    // escaping, so a double quote would cut the title, and "None" means "no
    // header" to the store.
    static QString titleProblem(const QString &title);

    // Writes (or overwrites, in any letter case) the note and saves the file.
    // False when the file was not written (saveError() tells why): the
    // notes are then as they were before the call.
    [[nodiscard]] bool write(const QString &title, const QString &project, const QString &user,
                             const QStringList &lines);
    // Marks the note deleted and saves the file; false as for write.
    [[nodiscard]] bool remove(const QString &title);
    QString saveError() const;
    // The note whose title matches ignoring letter case.
    std::optional<NoteContent> content(const QString &title) const;

private:
    [[nodiscard]] bool save();

    std::unique_ptr<TIniManager> m_store;
};

} // namespace quillet::notes
