/*
 * Builds small controls for pages that run database work, and runs their scripts. runScriptJob()
 * hands the lines to the session's worker and turns a cancelled run into an exception, so its
 * caller hears of it through failed(). CancelButton follows such work from begin() to end(), with
 * a one-second timer that rewrites its caption.
 */
#include "pagewidgets.h"

#include "connectionsession.h"
#include "datamodule.h"
#include "exceptions.h"
#include "scriptrun.h"
#include "sqleditor.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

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
        // This comes before the return, so the caller has no handle yet when failed() runs.
        failed(std::make_exception_ptr(Exception(QStringLiteral("Sem conexão com o banco de dados."))));
        return {};
    }
    return session->run(
        receiver,
        [lines](db::TDMPrinc &dm) {
            ScriptProgress progress;
            // A cancel is only a flag in the result; thrown, it leads to failed() instead of
            // done().
            if (runScript(*dm.UIBScript1, lines, progress).cancelled)
                throw db::EOperationCancelled();
        },
        std::move(done), std::move(failed));
}

namespace {
const QString kCancel = QStringLiteral("Cancelar");
} // namespace

CancelButton::CancelButton(QWidget *parent, const char *name, Idle idle)
    : QPushButton(kCancel, parent), m_idle(idle), m_tick(new QTimer(this))
{
    setObjectName(QLatin1String(name));
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &CancelButton::tick);
    end();
}

void CancelButton::begin()
{
    m_clock.start();
    m_tick->start();
    setText(kCancel);
    setEnabled(true);
    show();
}

void CancelButton::end()
{
    m_tick->stop();
    setText(kCancel);
    if (m_idle == Idle::Hidden)
        hide();
    else
        setEnabled(false);
}

void CancelButton::tick()
{
    // The division drops the fraction: 12900 ms shows as 12 s.
    setText(QStringLiteral("%1 (%2 s)").arg(kCancel).arg(m_clock.elapsed() / 1000));
}

CancelButton *newCancelButton(QWidget *parent, const char *name, CancelButton::Idle idle)
{
    return new CancelButton(parent, name, idle);
}

void appendLine(SqlEditor *editor, const QString &text)
{
    const QString current = editor->text();
    // An empty editor gets no blank first line.
    if (!current.isEmpty() && !current.endsWith(u'\n'))
        editor->append(QStringLiteral("\n"));
    editor->append(text);
}

} // namespace quillet::workbench
