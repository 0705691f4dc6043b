#pragma once
// "Monitor do servidor": who is attached to the database, their transactions
// and the statements that run, refreshed by hand or every N seconds on the
// monitor's own attachment; "Cancelar comando" and "Desconectar" after a
// confirmation that names the user and the statement.

#include "databaseworker.h"
#include "formbasic.h"
#include "monitor.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace quillet::monitor {

class MonitorSession;

class TfrmMonitor : public TformBasic {
    Q_OBJECT
public:
    // Takes the session; the first refresh starts at once.
    explicit TfrmMonitor(std::unique_ptr<MonitorSession> session, QWidget *parent = nullptr);
    ~TfrmMonitor() override;

    // Reads the monitoring tables again (nothing when a read is under way).
    void refresh();
    const db::MonitorSnapshot &snapshot() const { return m_snapshot; }
    // The selected attachment's and statement's ids (0: none).
    qint64 selectedAttachment() const;
    qint64 selectedStatement() const;
    bool selectAttachment(qint64 id);
    bool selectStatement(qint64 id);
    // Fills the window from a read (what a refresh does when it arrives).
    void showSnapshot(const db::MonitorSnapshot &snapshot);

    QPushButton *cxbtnRefresh = nullptr;
    QCheckBox *chkAutoRefresh = nullptr;
    QSpinBox *spinInterval = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblOnlyOwn = nullptr;
    QLabel *lblTransactions = nullptr;
    QTableWidget *gridAttachments = nullptr;
    QTableWidget *gridTransactions = nullptr;
    QTableWidget *gridStatements = nullptr;
    QPlainTextEdit *memoStatement = nullptr;
    QPushButton *cxbtnCancelStatement = nullptr;
    QPushButton *cxbtnDisconnect = nullptr;
    QPushButton *cxbtnOK = nullptr;

signals:
    // A refresh arrived (or failed: its error is in lblStatus).
    void refreshed();
    // A cancel or disconnect ended (done, refused or failed).
    void actionFinished();

private:
    void fillAttachments();
    void fillTransactions();
    void fillStatements();
    void showStatement();
    void updateButtons();
    void cancelStatementClick();
    void disconnectClick();
    void runAction(bool cancel, qint64 id);
    QString ageText(const QDateTime &since) const;

    std::unique_ptr<MonitorSession> m_session;
    db::MonitorSnapshot m_snapshot;
    QTimer *m_timer;
    db::JobHandle m_reading;
    bool m_acting = false;
    bool m_sized = false; // the columns were fitted to a first read
    bool m_again = false; // a refresh was asked for while one ran
    qint64 m_planFor = 0; // the statement whose plan is shown or asked for
    QString m_plan;
};

} // namespace quillet::monitor
