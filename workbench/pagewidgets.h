#pragma once
// Small pieces the generator, grants and query pages share beyond the
// workbench's control makers (widgets.h).

#include "databaseworker.h"
#include "widgets.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QLabel;
class QObject;
class QWidget;

namespace quillet {

class ConnectionSession;
class SqlEditor;

namespace workbench {

// A label that names a field: its buddy.
QLabel *newBuddyLabel(const QString &text, QWidget *buddy, QWidget *parent);

// Runs lines through the script runner on the session's database worker and
// commits; done() or failed(error) then on the receiver's thread. A run
// cancelled through the handle fails with db::EOperationCancelled. Without a
// session failed() is called at once.
db::JobHandle runScriptJob(QObject *receiver, ConnectionSession *session, const QStringList &lines,
                           std::function<void()> done, std::function<void(std::exception_ptr)> failed);

// The "Cancelar" button of a page that runs work on a worker: hidden while
// the page is idle.
QPushButton *newCancelButton(QWidget *parent, const char *name);

// Appends text as a new last line of the editor.
void appendLine(SqlEditor *editor, const QString &text);

} // namespace workbench
} // namespace quillet
