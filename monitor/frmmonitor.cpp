/*
 * Shows a server's attachments, transactions and statements in a window that reads them again on a
 * timer, and lets the user cancel a statement or end an attachment. Server work goes through
 * m_session->run, which takes a job for the reader, a callback for its result and one for its
 * error. A refresh brings a snapshot; showSnapshot stores it in m_snapshot and rebuilds the grids,
 * and the selection handlers and buttons look things up in that same copy. Pointers into
 * m_snapshot last only until the next one arrives, so ids and texts are copied before anything
 * that may wait.
 */
#include "frmmonitor.h"

#include "dialogs.h"
#include "errorreport.h"
#include "exceptions.h"
#include "monitorsession.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet::monitor {

namespace {

// Builds an empty read-only grid. Sorting stays off, so callers can fill rows by index, and
// selection works on whole rows, which selectedId relies on.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *grid = named(new QTableWidget(0, int(headers.size()), parent), name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Fills one row; the first cell keeps the row's id.
void setRow(QTableWidget *grid, int row, qint64 id, const QStringList &cells, bool bold = false)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        if (c == 0)
            item->setData(Qt::UserRole, id);
        if (bold) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        grid->setItem(row, c, item);
    }
}

// Returns the id stored in the current row, or 0 when there is none. Being current is not enough:
// a row can stay current after it was deselected, so it must be selected as well.
qint64 selectedId(const QTableWidget *grid)
{
    const int row = grid->currentRow();
    const QTableWidgetItem *item = row >= 0 ? grid->item(row, 0) : nullptr;
    return item && grid->selectionModel()->isRowSelected(row, {}) ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Looks the row up by id, as its position can change from one read to the next. When the id is
// gone it returns false and leaves the selection as it was.
bool selectId(QTableWidget *grid, qint64 id)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0) && grid->item(row, 0)->data(Qt::UserRole).toLongLong() == id) {
            grid->selectRow(row);
            return true;
        }
    return false;
}

QString number(qint64 n) { return ui::displayLocale().toString(n); }

// Counts in steps of 1024 with one decimal: 1536 gives 1.5 kB, with the decimal sign of the
// display locale.
QString bytes(qint64 n)
{
    return ui::displayLocale().formattedDataSize(n, 1, QLocale::DataSizeTraditionalFormat);
}

// Folds the whole text into one line, not just its first: simplified() turns each run of white
// space, line breaks included, into one space. A result over 200 characters is cut to 200 and gets
// three dots, so 250 characters give 203.
QString firstLine(const QString &sql)
{
    QString line = sql.simplified();
    return line.size() > 200 ? line.left(200) + QStringLiteral("...") : line;
}

QString stateText(db::MonitorStatement::State s)
{
    return s == db::MonitorStatement::Stalled ? QStringLiteral("parado") : QStringLiteral("executando");
}

QString callKind(int type)
{
    switch (type) {
    case 2:
        return QStringLiteral("trigger");
    case 5:
        return QStringLiteral("procedure");
    case 15:
        return QStringLiteral("function");
    default:
        return QString::number(type);
    }
}

} // namespace

// Builds the widgets, then connects them, and only then starts the timer and the first read,
// because the handlers and updateButtons use the grids without checking for null.
TfrmMonitor::TfrmMonitor(std::unique_ptr<MonitorSession> session, QWidget *parent)
    : TformBasic(parent, QStringLiteral("Orvan - Monitor do servidor")), m_session(std::move(session)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmMonitor"));
    setWindowTitle(QStringLiteral("Monitor do servidor"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    cxbtnRefresh = named(new QPushButton(QStringLiteral("Atualizar"), content()), "cxbtnRefresh");
    chkAutoRefresh = named(new QCheckBox(QStringLiteral("Atualizar a cada"), content()), "chkAutoRefresh");
    chkAutoRefresh->setChecked(true);
    spinInterval = named(new QSpinBox(content()), "spinInterval");
    // The lower limit of 1 keeps the timer from an interval of 0, which would fire on every pass
    // of the event loop.
    spinInterval->setRange(1, 3600);
    spinInterval->setValue(2);
    spinInterval->setSuffix(QStringLiteral(" s"));
    spinInterval->setAccessibleName(QStringLiteral("Intervalo de atualização"));
    lblStatus = named(new QLabel(content()), "lblStatus");
    top->addWidget(cxbtnRefresh);
    top->addWidget(chkAutoRefresh);
    top->addWidget(spinInterval);
    top->addWidget(lblStatus, 1);
    layout->addLayout(top);

    lblOnlyOwn = named(new QLabel(QStringLiteral("Somente as suas conexões são mostradas: o usuário não é "
                                                 "administrador."),
                                  content()),
                       "lblOnlyOwn");
    lblOnlyOwn->setWordWrap(true);
    lblOnlyOwn->hide();
    layout->addWidget(lblOnlyOwn);
    lblTransactions = named(new QLabel(content()), "lblTransactions");
    lblTransactions->setWordWrap(true);
    lblTransactions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblTransactions);

    auto *split = named(new QSplitter(Qt::Vertical, content()), "splitMonitor");
    gridAttachments = makeGrid(split, "gridAttachments",
                               {QStringLiteral("ID"), QStringLiteral("Programa"), QStringLiteral("Usuário"),
                                QStringLiteral("Papel"),
                                QStringLiteral("Endereço"), QStringLiteral("Processo"), QStringLiteral("Cliente"),
                                QStringLiteral("Estado"), QStringLiteral("Conectado em"),
                                QStringLiteral("Conjunto de caracteres"), QStringLiteral("Leituras"),
                                QStringLiteral("Gravações"), QStringLiteral("Memória")});
    auto *tabs = named(new QTabWidget(split), "tabsMonitor");
    gridStatements = makeGrid(tabs, "gridStatements",
                              {QStringLiteral("ID"), QStringLiteral("Conexão"), QStringLiteral("Usuário"),
                               QStringLiteral("Estado"), QStringLiteral("Início"), QStringLiteral("Tempo"),
                               QStringLiteral("Leituras"), QStringLiteral("Gravações"),
                               QStringLiteral("Leituras seq."), QStringLiteral("Leituras por índice"),
                               QStringLiteral("SQL")});
    gridTransactions = makeGrid(tabs, "gridTransactions",
                                {QStringLiteral("ID"), QStringLiteral("Conexão"), QStringLiteral("Isolamento"),
                                 QStringLiteral("Somente leitura"), QStringLiteral("Espera"),
                                 QStringLiteral("Início"), QStringLiteral("Idade")});
    memoStatement = named(new QPlainTextEdit(tabs), "memoStatement");
    memoStatement->setReadOnly(true);
    memoStatement->setLineWrapMode(QPlainTextEdit::NoWrap);
    tabs->addTab(gridStatements, QStringLiteral("Comandos"));
    tabs->addTab(gridTransactions, QStringLiteral("Transações"));
    tabs->addTab(memoStatement, QStringLiteral("Detalhes do comando"));
    split->addWidget(gridAttachments);
    split->addWidget(tabs);
    layout->addWidget(split, 1);

    auto *actions = new QHBoxLayout;
    cxbtnCancelStatement =
        named(new QPushButton(QStringLiteral("Cancelar comando"), content()), "cxbtnCancelStatement");
    cxbtnDisconnect = named(new QPushButton(QStringLiteral("Desconectar"), content()), "cxbtnDisconnect");
    actions->addWidget(cxbtnCancelStatement);
    actions->addWidget(cxbtnDisconnect);
    actions->addStretch(1);
    layout->addLayout(actions);
    cxbtnOK = addOkPanel(layout);

    connect(cxbtnOK, &QPushButton::clicked, this, &TfrmMonitor::accept);
    connect(cxbtnRefresh, &QPushButton::clicked, this, &TfrmMonitor::refresh);
    connect(cxbtnCancelStatement, &QPushButton::clicked, this, &TfrmMonitor::cancelStatementClick);
    connect(cxbtnDisconnect, &QPushButton::clicked, this, &TfrmMonitor::disconnectClick);
    // Selecting an attachment narrows the transactions grid to it; the statements grid goes on
    // showing those of every attachment.
    connect(gridAttachments, &QTableWidget::itemSelectionChanged, this, [this] {
        fillTransactions();
        updateButtons();
    });
    connect(gridStatements, &QTableWidget::itemSelectionChanged, this, [this] {
        showStatement();
        updateButtons();
    });
    // Shared by the spin box and the check box, and called once below to start the timer with the
    // initial values. Seconds become milliseconds: 2 gives 2000. start() on a running timer begins
    // the wait anew, so a changed interval counts from now.
    const auto retime = [this] {
        m_timer->setInterval(spinInterval->value() * 1000);
        if (chkAutoRefresh->isChecked())
            m_timer->start();
        else
            m_timer->stop();
    };
    connect(spinInterval, &QSpinBox::valueChanged, this, retime);
    connect(chkAutoRefresh, &QCheckBox::toggled, this, retime);
    connect(m_timer, &QTimer::timeout, this, &TfrmMonitor::refresh);

    setP_Width(980);
    setP_Height(640);
    setP_Position(Qt::WindowModal);
    updateButtons();
    retime();
    refresh();
}

TfrmMonitor::~TfrmMonitor()
{
    // Stopped first, so that no tick can call refresh() once the session is gone.
    m_timer->stop();
    // The session cancels what runs and detaches on its worker.
    m_session.reset();
}

void TfrmMonitor::refresh()
{
    // A read under way (a slow server) is not queued behind; one more follows it.
    if (m_reading && !m_reading->over()) {
        // A flag, not a count: five ticks during one slow read lead to one further read.
        m_again = true;
        return;
    }
    m_again = false;
    m_reading = m_session->run(
        this, [](db::MonitorReader &reader) { return reader.read(); },
        [this](db::MonitorSnapshot snapshot) {
            showSnapshot(snapshot);
            lblStatus->setText(QStringLiteral("Atualizado às ") +
                               ui::displayLocale().toString(QTime::currentTime(), QStringLiteral("HH:mm:ss")));
            emit refreshed();
            if (m_again)
                refresh();
        },
        [this](std::exception_ptr error) {
            // Shown in place: a message every few seconds would bury the window.
            lblStatus->setText(QStringLiteral("Erro ao atualizar: ") + errorMessage(error));
            emit refreshed();
        });
}

// Swaps in a new snapshot while keeping the user's selection. The selected ids are read first,
// because rebuilding the grids clears the selection, and are selected again afterwards if their
// rows still exist. Transactions, statement details and buttons come last, as they depend on both
// the new snapshot and the restored selection.
void TfrmMonitor::showSnapshot(const db::MonitorSnapshot &snapshot)
{
    const qint64 attachment = selectedAttachment();
    const qint64 statement = selectedStatement();
    m_snapshot = snapshot;
    lblOnlyOwn->setVisible(m_snapshot.onlyOwn());
    const db::MonitorCounters &c = m_snapshot.counters;
    QString holder;
    if (const db::MonitorAttachment *a = m_snapshot.holderOfOldestActive())
        holder = QStringLiteral(" (conexão %1, %2)").arg(a->id).arg(a->user);
    // The values go into one arg() call, which fills the places in a single pass, so a percent
    // sign in a user's name is not taken for a place of its own.
    lblTransactions->setText(
        QStringLiteral("Próxima transação: %1. Ativa mais antiga: %2%3, %4 transações atrás. "
                       "Snapshot mais antigo: %5, %6 transações atrás: a coleta de lixo não passa dela.")
            .arg(number(c.nextTransaction), number(c.oldestActive), holder, number(c.activeGap()),
                 number(c.oldestSnapshot), number(c.snapshotGap())));
    {
        // Without the blockers, clearing and reselecting would run the selection handlers on
        // half-built grids. They end with this block, and the dependent parts are then filled
        // once, by the calls below.
        const QSignalBlocker a(gridAttachments), s(gridStatements);
        fillAttachments();
        fillStatements();
        if (attachment)
            selectAttachment(attachment);
        if (statement)
            selectStatement(statement);
    }
    fillTransactions();
    showStatement();
    updateButtons();
    // Columns fit the first read; later reads keep what the user made of them.
    if (!m_sized && !m_snapshot.attachments.isEmpty()) {
        m_sized = true;
        for (QTableWidget *grid : {gridAttachments, gridStatements, gridTransactions})
            grid->resizeColumnsToContents();
    }
}

// Gives the time from since to the moment the snapshot was taken, not to now, so the ages shown
// belong to the same instant. If either time is invalid the text is empty, and a start later than
// the snapshot counts as 0. Under an hour it is minutes and seconds, 125 s giving 2:05; from 3600
// s on the hours lead, and 3725 s gives 1:02:05.
QString TfrmMonitor::ageText(const QDateTime &since) const
{
    if (!since.isValid() || !m_snapshot.taken.isValid())
        return {};
    const qint64 s = std::max<qint64>(0, since.secsTo(m_snapshot.taken));
    return s < 3600 ? QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'))
                    : QStringLiteral("%1:%2:%3")
                          .arg(s / 3600)
                          .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TfrmMonitor::fillAttachments()
{
    const QLocale loc = ui::displayLocale();
    // This also clears the selection, so an attachment that is gone does not leave its row
    // selected for whichever one takes its place.
    gridAttachments->clearContents();
    gridAttachments->setRowCount(int(m_snapshot.attachments.size()));
    int row = 0;
    for (const db::MonitorAttachment &a : m_snapshot.attachments) {
        QString process = a.remoteProcess;
        if (a.remotePid)
            process += QStringLiteral(" (%1)").arg(a.remotePid);
        const QString own = a.current ? QStringLiteral("este monitor")
                                       : (a.own ? QStringLiteral("sim") : QString());
        // The cells go by position, so their order must match the headers given to makeGrid in the
        // constructor. The program's own attachments, which disconnectClick refuses, are bold.
        setRow(gridAttachments, row++, a.id,
               {QString::number(a.id), own, a.user, a.role,
                a.remoteAddress.isEmpty() ? a.protocol : a.protocol + u' ' + a.remoteAddress, process,
                a.clientVersion, a.active ? QStringLiteral("ativa") : QStringLiteral("ociosa"),
                loc.toString(a.attached, QLocale::ShortFormat), a.characterSet, number(a.io.pageReads),
                number(a.io.pageWrites), bytes(a.memoryUsed)},
               a.own);
    }
}

// Lists the transactions of the selected attachment, or of every attachment when none is selected.
// It runs on selection changes as well as after a read, so it works from the stored snapshot and
// asks the server nothing.
void TfrmMonitor::fillTransactions()
{
    const qint64 attachment = selectedAttachment();
    gridTransactions->clearContents();
    gridTransactions->setRowCount(0);
    const QLocale loc = ui::displayLocale();
    for (const db::MonitorAttachment &a : m_snapshot.attachments) {
        if (attachment && a.id != attachment)
            continue;
        for (const db::MonitorTransaction &t : a.transactions) {
            const int row = gridTransactions->rowCount();
            gridTransactions->insertRow(row);
            // The sign of the timeout picks the text: -1 gives "espera", 0 gives "não espera" and
            // 10 gives "10 s".
            const QString wait = t.lockTimeout < 0 ? QStringLiteral("espera")
                                 : t.lockTimeout == 0 ? QStringLiteral("não espera")
                                                      : QStringLiteral("%1 s").arg(t.lockTimeout);
            setRow(gridTransactions, row, t.id,
                   {QString::number(t.id), QString::number(t.attachmentId), db::isolationText(t.isolation),
                    t.readOnly ? QStringLiteral("sim") : QStringLiteral("não"), wait,
                    loc.toString(t.started, QLocale::ShortFormat), ageText(t.started)},
                   t.id == m_snapshot.counters.oldestActive);
        }
    }
}

void TfrmMonitor::fillStatements()
{
    gridStatements->clearContents();
    gridStatements->setRowCount(0);
    const QLocale loc = ui::displayLocale();
    for (const db::MonitorAttachment &a : m_snapshot.attachments)
        for (const db::MonitorStatement &s : a.statements) {
            const int row = gridStatements->rowCount();
            gridStatements->insertRow(row);
            setRow(gridStatements, row, s.id,
                   {QString::number(s.id), QString::number(a.id), a.user, stateText(s.state),
                    loc.toString(s.started, QLocale::ShortFormat), ageText(s.started), number(s.io.pageReads),
                    number(s.io.pageWrites), number(s.records.seqReads), number(s.records.idxReads),
                    firstLine(s.sql)});
        }
}

// Writes the selected statement's text, plan and counters into the memo, and asks for the plan if
// m_planFor names another statement. For a new statement it can run twice: first without the plan,
// then from the plan's callback, where m_planFor already matches and no second request goes out.
void TfrmMonitor::showStatement()
{
    const db::MonitorStatement *s = m_snapshot.statement(selectedStatement());
    if (!s) {
        memoStatement->clear();
        return;
    }
    QStringList lines{s->sql, QString()};
    // m_plan may still belong to the statement shown before, so it is used only when m_planFor
    // matches.
    if (m_planFor == s->id && !m_plan.isEmpty())
        lines << m_plan << QString();
    const db::MonitorRecords &r = s->records;
    lines << QStringLiteral("Páginas: %1 lidas, %2 gravadas, %3 buscadas, %4 marcadas")
                 .arg(number(s->io.pageReads), number(s->io.pageWrites), number(s->io.pageFetches),
                      number(s->io.pageMarks))
          << QStringLiteral("Registros: %1 leituras sequenciais, %2 por índice, %3 inseridos, %4 alterados, "
                            "%5 excluídos")
                 .arg(number(r.seqReads), number(r.idxReads), number(r.inserts), number(r.updates),
                      number(r.deletes));
    if (!s->callStack.isEmpty()) {
        lines << QString() << QStringLiteral("Pilha de chamadas:");
        for (const db::MonitorCall &call : s->callStack) {
            const QString name = call.packageName.isEmpty() ? call.objectName
                                                            : call.packageName + u'.' + call.objectName;
            lines << QStringLiteral("  %1 %2, linha %3, coluna %4")
                         .arg(callKind(call.objectType), name)
                         .arg(call.line)
                         .arg(call.column);
        }
    }
    memoStatement->setPlainText(lines.join(u'\n'));
    // A plan that failed or came back empty is not asked for again by later refreshes either, as
    // long as no other statement has taken its place in m_planFor.
    if (m_planFor == s->id)
        return;
    // The plan is asked for once per statement, on the monitor's attachment.
    m_planFor = s->id;
    // Emptied so that the previous statement's plan cannot appear under the new id during the
    // wait.
    m_plan.clear();
    // The job and its callback get copies of the id and the text, because s points into m_snapshot
    // and a refresh may replace that before they run.
    const qint64 id = s->id;
    m_session->run(
        this, [sql = s->sql](db::MonitorReader &reader) { return reader.plan(sql); },
        [this, id](QString plan) {
            // Another statement was selected meanwhile, so this plan is dropped.
            if (m_planFor != id)
                return;
            m_plan = plan;
            showStatement();
        },
        [](std::exception_ptr) {});
}

// Both buttons stay off while an action runs. Disconnecting also needs a selected attachment that
// is not the program's own. Cancelling only needs a statement; a refusal for one on an own
// connection comes later, as the RefusedOwn outcome in runAction.
void TfrmMonitor::updateButtons()
{
    const db::MonitorAttachment *a = m_snapshot.attachment(selectedAttachment());
    cxbtnDisconnect->setEnabled(!m_acting && a && !a->own);
    cxbtnCancelStatement->setEnabled(!m_acting && m_snapshot.statement(selectedStatement()));
}

qint64 TfrmMonitor::selectedAttachment() const { return selectedId(gridAttachments); }
qint64 TfrmMonitor::selectedStatement() const { return selectedId(gridStatements); }
bool TfrmMonitor::selectAttachment(qint64 id) { return selectId(gridAttachments, id); }
bool TfrmMonitor::selectStatement(qint64 id) { return selectId(gridStatements, id); }

void TfrmMonitor::cancelStatementClick()
{
    const db::MonitorStatement *s = m_snapshot.statement(selectedStatement());
    if (!s || m_acting)
        return;
    // The question lets refreshes arrive, and each replaces the snapshot:
    // what the user chose is copied before it is asked about.
    const qint64 id = s->id;
    const db::MonitorAttachment *a = m_snapshot.attachment(s->attachmentId);
    const QString question = QStringLiteral("Cancelar o comando %1 do usuário %2 (conexão %3)?\n\n%4")
                                 .arg(s->id)
                                 .arg(a ? a->user : QString())
                                 .arg(s->attachmentId)
                                 .arg(firstLine(s->sql));
    if (!ui::askYesNo(this, question, QStringLiteral("Cancelar comando"), ui::DialogKind::Warning))
        return;
    runAction(true, id);
}

// Asks before ending the selected attachment, naming its user, its process when known and the
// first of its statements if it has some. The question is put together in full before it is shown,
// while the pointer is still good; after it only the copied id is used.
void TfrmMonitor::disconnectClick()
{
    const db::MonitorAttachment *a = m_snapshot.attachment(selectedAttachment());
    if (!a || m_acting)
        return;
    if (a->own) {
        ui::showMessage(this, QStringLiteral("Esta conexão é do próprio programa: ela não pode ser desconectada aqui."),
                        ui::DialogKind::Warning);
        return;
    }
    const qint64 id = a->id;
    QString text = QStringLiteral("Desconectar a conexão %1 do usuário %2").arg(a->id).arg(a->user);
    if (!a->remoteProcess.isEmpty())
        text += QStringLiteral(" (%1)").arg(a->remoteProcess);
    text += u'?';
    if (!a->statements.isEmpty())
        text += QStringLiteral("\n\nEla executa:\n") + firstLine(a->statements.first().sql);
    if (!ui::askYesNo(this, text, QStringLiteral("Desconectar"), ui::DialogKind::Warning))
        return;
    runAction(false, id);
}

// Runs one cancel or disconnect through the session; id names a statement when cancel is true and
// an attachment otherwise. m_acting blocks a second action until a callback arrives, so both
// callbacks must clear it: left set, it would keep both buttons disabled.
void TfrmMonitor::runAction(bool cancel, qint64 id)
{
    m_acting = true;
    updateButtons();
    m_session->run(
        this,
        [cancel, id](db::MonitorReader &reader) {
            return cancel ? reader.cancelStatement(id) : reader.disconnect(id);
        },
        [this, cancel, id](db::MonitorAction outcome) {
            m_acting = false;
            // The snapshot can be older than the server's state, so a target that ended by itself
            // in between is an ordinary outcome and gets an information message, not an error.
            if (outcome == db::MonitorAction::RefusedOwn)
                ui::showMessage(this,
                                cancel ? QStringLiteral("Este comando é de uma conexão do próprio programa: "
                                                        "cancele-o na janela que o executa.")
                                       : QStringLiteral("Esta conexão é do próprio programa: ela não pode ser "
                                                        "desconectada aqui."),
                                ui::DialogKind::Warning);
            else if (outcome == db::MonitorAction::Gone)
                ui::showMessage(this, cancel ? QStringLiteral("O comando já terminou.")
                                             : QStringLiteral("A conexão já foi encerrada."),
                                ui::DialogKind::Information);
            else
                ui::showMessage(this, cancel ? QStringLiteral("O comando %1 foi cancelado.").arg(id)
                                             : QStringLiteral("A conexão %1 foi encerrada.").arg(id),
                                ui::DialogKind::Information);
            updateButtons();
            emit actionFinished();
            // The grids may still show the ended statement or attachment, so a new read is asked
            // for now instead of at the next tick.
            refresh();
        },
        [this](std::exception_ptr error) {
            m_acting = false;
            updateButtons();
            ui::reportError(this, error);
            // Emitted on failure too, so that a listener waiting for the end of the action is not
            // left waiting.
            emit actionFinished();
        });
}

} // namespace quillet::monitor
