#include "pagewidgets.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "exceptions.h"
#include "scriptrun.h"
#include "sqleditor.h"

#include <QLabel>

namespace quillet::workbench {

QLabel *newBuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

void runScriptJob(QObject *receiver, ConnectionSession *session, const QStringList &lines,
                  std::function<void()> done, std::function<void(std::exception_ptr)> failed)
{
    if (!session) {
        failed(std::make_exception_ptr(Exception(QStringLiteral("Sem conexão com o banco de dados."))));
        return;
    }
    session->run(
        receiver,
        [lines](db::TDMPrinc &dm) {
            ScriptProgress progress;
            runScript(*dm.UIBScript1, lines, progress);
        },
        std::move(done), std::move(failed));
}

void appendLine(SqlEditor *editor, const QString &text)
{
    const QString current = editor->text();
    if (!current.isEmpty() && !current.endsWith(u'\n'))
        editor->append(QStringLiteral("\n"));
    editor->append(text);
}

} // namespace quillet::workbench
