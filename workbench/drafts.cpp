/*
 * Keeps unsaved editor texts as files in the connection's folder and restores them later. Editors
 * are tracked first, while they still hold their default text; open then sets the folder and loads
 * the drafts, settled drops one, and keepAll writes or removes them at closing. The changed flag
 * and the default text together decide whether a draft is needed. Without a folder no draft is
 * read, written or removed.
 */
#include "drafts.h"

#include "exceptions.h"
#include "filesave.h"
#include "myexception.h"
#include "sqleditor.h"

#include <QDir>
#include <QFile>

namespace quillet::workbench {

namespace {

void logFailure(const QString &what, const QString &file, const QString &reason)
{
    Reporter().SetiLogString(QStringLiteral("%1 %2: %3").arg(what, file, reason));
}

} // namespace

void EditorDrafts::track(SqlEditor *editor, const QString &name)
{
    m_drafts.append({editor, name, editor->text(), false});
    const qsizetype index = m_drafts.size() - 1;
    // The lambda holds an index, not a reference, because a later append may move the list's
    // storage. Indexes stay valid as long as entries are only appended.
    connect(editor, &QsciScintilla::textChanged, this, [this, index] { m_drafts[index].changed = true; });
}

QString EditorDrafts::draftFile(const QString &name) const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(name + QStringLiteral(".draft.sql"));
}

bool EditorDrafts::isDefault(const Draft &d) const
{
    const QString text = d.editor->text();
    return text == d.defaultText || text.trimmed().isEmpty();
}

void EditorDrafts::open(const QString &folder)
{
    m_folder = folder;
    for (Draft &d : m_drafts) {
        QFile file(draftFile(d.name));
        // A text the user has already typed is not overwritten; a missing draft file simply fails
        // to open and is skipped.
        if (!d.editor || !isDefault(d) || !file.open(QIODevice::ReadOnly))
            continue;
        d.editor->setText(QString::fromUtf8(file.readAll()));
        d.changed = true; // still not saved anywhere else
    }
}

void EditorDrafts::remove(const Draft &d) const
{
    QFile file(draftFile(d.name));
    if (file.exists() && !file.remove())
        logFailure(QStringLiteral("Rascunho não apagado:"), file.fileName(), file.errorString());
}

void EditorDrafts::settled(SqlEditor *editor)
{
    for (Draft &d : m_drafts) {
        if (d.editor != editor)
            continue;
        d.changed = false;
        if (!m_folder.isEmpty())
            remove(d);
    }
}

void EditorDrafts::keepAll()
{
    if (m_folder.isEmpty())
        return;
    for (const Draft &d : std::as_const(m_drafts)) {
        if (!d.editor)
            continue;
        // Typing something and then restoring the default text also ends here, so an older draft
        // does not come back.
        if (!d.changed || isDefault(d)) {
            remove(d);
            continue;
        }
        try {
            saveFileAtomically(draftFile(d.name), d.editor->text().toUtf8(), FileAccess::OwnerOnly);
        } catch (const Exception &e) {
            logFailure(QStringLiteral("Rascunho não gravado:"), draftFile(d.name), e.message());
        }
    }
}

} // namespace quillet::workbench
