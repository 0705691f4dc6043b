#include "pagewidgets.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "exceptions.h"
#include "scriptrun.h"
#include "sqleditor.h"

#include <QLabel>
#include <QPushButton>

namespace quillet::workbench {

QLabel *newBuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

db::JobHandle runScriptJob(QObject *receiver, ConnectionSession *session, const QStringList &lines,
                           std::function<void()> done, std::function<void(std::exception_ptr)> failed)
{
    if (!session) {
        failed(std::make_exception_ptr(Exception(QStringLiteral("Sem conexão com o banco de dados."))));
        return {};
    }
    return session->run(
        receiver,
        [lines](db::TDMPrinc &dm) {
            ScriptProgress progress;
            if (runScript(*dm.UIBScript1, lines, progress).cancelled)
                throw db::EOperationCancelled();
        },
        std::move(done), std::move(failed));
}

QPushButton *newCancelButton(QWidget *parent, const char *name)
{
    QPushButton *b = newButton(parent, name, QStringLiteral("Cancelar"));
    b->hide();
    return b;
}

void appendLine(SqlEditor *editor, const QString &text)
{
    const QString current = editor->text();
    if (!current.isEmpty() && !current.endsWith(u'\n'))
        editor->append(QStringLiteral("\n"));
    editor->append(text);
}

} // namespace quillet::workbench
