#pragma once
// Small pieces the generator, grants and query pages share beyond the
// workbench's control makers (widgets.h).

#include "databaseworker.h"
#include "widgets.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QLabel;
class QObject;
class QTimer;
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

// The "Cancelar" button of a page that runs work on a worker. While the work
// runs it tells for how long ("Cancelar (12 s)", from the first second);
// when the page is idle it is hidden, or only disabled where the page keeps
// it in place.
class CancelButton : public QPushButton {
public:
    enum class Idle { Hidden, Disabled };
    CancelButton(QWidget *parent, const char *name, Idle idle);

    void begin();
    void end();

private:
    void tick();

    Idle m_idle;
    QTimer *m_tick;
    QElapsedTimer m_clock;
};

CancelButton *newCancelButton(QWidget *parent, const char *name, CancelButton::Idle idle = CancelButton::Idle::Hidden);

// Appends text as a new last line of the editor.
void appendLine(SqlEditor *editor, const QString &text);

} // namespace workbench
} // namespace quillet
