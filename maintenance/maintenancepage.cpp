/*
 * Runs the life of one maintenance action on a page, from the start button to the closing status
 * line. start() marks the page active and calls the derived page's startAction(); from then on the
 * runner's signals feed the log and the bar until success, cancellation or failure leads to end().
 * Since the runner is shared, its signals reach every page, and m_active is what makes the others
 * ignore them. end() clears that mark and tells the window.
 */
#include "maintenancepage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet::maintenance {

MaintenancePage::MaintenancePage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database,
                                 QWidget *parent)
    : QWidget(parent), m_runner(runner), m_database(database)
{
    auto *layout = new QVBoxLayout(this);
    m_options = new QVBoxLayout;
    layout->addLayout(m_options);

    auto *buttons = new QHBoxLayout;
    btnStart = new QPushButton(QStringLiteral("Iniciar"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setEnabled(false);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setAccessibleName(QStringLiteral("Progresso"));
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    buttons->addWidget(pbProgress, 1);
    layout->addLayout(buttons);

    auto *logLabel = new QLabel(QStringLiteral("Registro:"), this);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    // Beyond 20000 lines the oldest are dropped, which bounds the memory a long action's log
    // takes.
    memLog->setMaximumBlockCount(20000);
    logLabel->setBuddy(memLog);
    layout->addWidget(logLabel);
    layout->addWidget(memLog, 1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);

    connect(btnStart, &QPushButton::clicked, this, &MaintenancePage::start);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (!m_active)
            return;
        // Disabled at once so that one cancellation is asked for once. The page stays active until
        // the runner reports the end.
        btnCancel->setEnabled(false);
        lblStatus->setText(QStringLiteral("Cancelando..."));
        m_runner->cancel();
    });
    connect(m_runner, &db::MaintenanceRunner::line, this, [this](const QString &text) {
        if (m_active)
            memLog->appendPlainText(text);
    });
    connect(m_runner, &db::MaintenanceRunner::progress, this, [this](int done, int total) {
        // A total of 0 is skipped, as a range of 0 to 0 would show the busy bar again. With 3 of
        // 12 the bar stands at a quarter.
        if (m_active && total > 0) {
            pbProgress->setRange(0, total);
            pbProgress->setValue(done);
        }
    });
    connect(m_runner, &db::MaintenanceRunner::finished, this, [this](const db::MaintenanceOutcome &outcome) {
        if (!m_active)
            return;
        // A cancelled action also arrives as finished, so it is sorted out first: it neither fills
        // the bar nor calls showOutcome().
        if (outcome.cancelled) {
            QString status = QStringLiteral("Cancelado.");
            if (!outcome.targetState.isEmpty())
                status += u' ' + outcome.targetState;
            end(status);
            return;
        }
        // The range goes back to 0 to 100 first, because QProgressBar ignores a value outside its
        // range: 100 would have no effect on a bar counting to 12.
        pbProgress->setRange(0, 100);
        pbProgress->setValue(100);
        QString status = showOutcome(outcome);
        if (!outcome.targetState.isEmpty())
            status += u' ' + outcome.targetState;
        end(status);
    });
    connect(m_runner, &db::MaintenanceRunner::failed, this, [this](const QString &message) {
        if (m_active) {
            memLog->appendPlainText(message);
            end(QStringLiteral("Falhou: ") + message);
        }
    });
}

QString MaintenancePage::showOutcome(const db::MaintenanceOutcome &)
{
    return QStringLiteral("Concluído.");
}

void MaintenancePage::start()
{
    // Checked before anything is cleared, so the log and status of an earlier action survive a
    // refused click.
    if (m_runner->busy())
        return;
    memLog->clear();
    lblStatus->clear();
    // Busy until the first count of tables arrives.
    pbProgress->setRange(0, 0);
    // Set before startAction(), so that lines or a failure reported during that call are not
    // dropped.
    m_active = true;
    try {
        // Nothing ran, so the bar is reset by hand instead of through end(), which would announce
        // an action that never began.
        if (!startAction()) {
            m_active = false;
            pbProgress->setRange(0, 100);
            pbProgress->setValue(0);
            return;
        }
    } catch (const Exception &e) {
        // An exception thrown while starting ends the action like a reported failure, with its
        // message in the status line.
        end(QStringLiteral("Falhou: ") + e.message());
        return;
    }
    lblStatus->setText(QStringLiteral("Em andamento..."));
    btnStart->setEnabled(false);
    btnCancel->setEnabled(true);
}

void MaintenancePage::end(const QString &status)
{
    m_active = false;
    // A maximum of 0 means no count ever arrived and the bar is still in its busy state. Otherwise
    // the bar stays where the action stopped.
    if (pbProgress->maximum() == 0)
        pbProgress->setRange(0, 100);
    lblStatus->setText(status);
    btnStart->setEnabled(true);
    btnCancel->setEnabled(false);
    // Emitted last, when the page is already idle, because the window may close in answer to it.
    emit actionEnded();
}

} // namespace quillet::maintenance
