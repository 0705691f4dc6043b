#pragma once
// Texts typed into the workbench's editors survive closing the window: when
// it closes, each editor whose text changed since it was last saved or run
// leaves a draft in the connection's folder ("Scripts.draft.sql", ...,
// readable by the user only), and the next workbench opened on that
// connection takes it back. Saving or running the text removes its draft.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace quillet {

class SqlEditor;

namespace workbench {

class EditorDrafts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Keeps the editor's text under name; the text it holds now is its
    // default text, which needs no draft.
    void track(SqlEditor *editor, const QString &name);
    // The connection's folder. Every draft found there goes back into its
    // editor, when the editor still shows its default text (or nothing).
    void open(const QString &folder);
    // The editor's text was saved or run: its draft goes.
    void settled(SqlEditor *editor);
    // On closing: a draft for every text changed since it was saved or run,
    // none for the others. A draft that cannot be written or removed is
    // reported in the event log (the window is on its way out).
    void keepAll();

    QString draftFile(const QString &name) const;

private:
    struct Draft {
        QPointer<SqlEditor> editor;
        QString name;
        QString defaultText;
        bool changed = false;
    };
    bool isDefault(const Draft &d) const;
    void remove(const Draft &d) const;

    QList<Draft> m_drafts;
    QString m_folder;
};

} // namespace workbench
} // namespace quillet
