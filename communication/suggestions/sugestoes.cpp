/*
 * Lets the user compose a message in parts, preview it, send it through the SMTP window, and
 * browse, delete or resend earlier ones. Adding a part writes the message file, then the history,
 * then refreshes the preview, and sending takes its text from that preview. FMensagem is the
 * message being composed and FMessHistory the one picked in the history; either may be null, and
 * the handlers test for it. The file work needs inicializar() to have run first, as it sets the
 * folder and opens the history store. Sending ends in a callback that may come after the window is
 * gone.
 */
#include "sugestoes.h"

#include "dialogs.h"
#include "errorreport.h"
#include "frametop.h"
#include "globals.h"
#include "inimanager.h"
#include "messagefiles.h"
#include "smtpconfig.h"
#include "smtpsettings.h"
#include "sqleditor.h"
#include "taggedlexer.h"
#include "windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet {

namespace {

// Both viewers are read-only because their text is generated from a store; edits made in them
// would never reach the file.
SqlEditor *makeView(const char *name, QWidget *parent)
{
    auto *view = new SqlEditor(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setLexer(new TaggedSettingsLexer(view));
    view->setReadOnly(true);
    return view;
}

} // namespace

// smtp may be null: composing still works then, while sending, resending and refreshing the user
// name do nothing.
TfrmSugestoes::TfrmSugestoes(TfrmSMTPConfig *smtp, QWidget *parent) : TformBasic(parent), m_smtp(smtp)
{
    buildWindow();
    resize(793, 535);
    cxPageControl1->setCurrentIndex(0);
    setStyles();
    frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Sugestões e afins..."));
}

TfrmSugestoes::~TfrmSugestoes() = default;

void TfrmSugestoes::buildWindow()
{
    auto *layout = new QVBoxLayout(content());
    cxPageControl1 = new QTabWidget(content());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    layout->addWidget(cxPageControl1);

    composePage = new QWidget;
    auto *compose = new QVBoxLayout(composePage);
    auto *form = new QFormLayout;
    cxtextedtTitulo = comm::addLabelledEdit(form, "cxtextedtTitulo", QStringLiteral("Titulo para registro"));
    cxtextedtTitulo->setReadOnly(true);
    // The field can be clicked to copy its text, but Tab skips it.
    cxtextedtTitulo->setFocusPolicy(Qt::ClickFocus);
    cxtextedtUsrNameReg = comm::addLabelledEdit(form, "cxtextedtUsrNameReg", QStringLiteral("Nome do usuário"));
    cxtextedtMessTitle = comm::addLabelledEdit(form, "cxtextedtMessTitle", QStringLiteral("Titulo da mensagem"));
    jvComboBoxOQ = new QComboBox;
    jvComboBoxOQ->setObjectName(QStringLiteral("jvComboBoxOQ"));
    for (const suggestions::PartKind &k : suggestions::partKinds())
        jvComboBoxOQ->addItem(k.kind);
    // This selects by text, so it has to match a kind in partKinds(); otherwise the first entry
    // would stay selected.
    jvComboBoxOQ->setCurrentText(QStringLiteral("Pergunta"));
    auto *kindLabel = new QLabel(QStringLiteral("O que você quer enviar?"));
    kindLabel->setBuddy(jvComboBoxOQ);
    form->addRow(kindLabel, jvComboBoxOQ);
    compose->addLayout(form);
    cxmemoOQ = new QPlainTextEdit;
    cxmemoOQ->setObjectName(QStringLiteral("cxmemoOQ"));
    cxmemoOQ->setAccessibleName(QStringLiteral("Texto"));
    // Tab moves on to the next control instead of entering a tab character in the text.
    cxmemoOQ->setTabChangesFocus(true);
    compose->addWidget(cxmemoOQ, 1);
    auto *buttons = new QHBoxLayout;
    // Kept so that TfrmSugestoesFB can insert its label into this row later.
    composeButtons = buttons;
    cxbtnAddToMess = new QPushButton(QStringLiteral("Adicionar a mensagem"));
    cxbtnAddToMess->setObjectName(QStringLiteral("cxbtnAddToMess"));
    lblAdded = new QLabel(QStringLiteral("Ainda não inserido"));
    lblAdded->setObjectName(QStringLiteral("lblAdded"));
    cxbtnEnviar = new QPushButton(QStringLiteral("Enviar"));
    cxbtnEnviar->setObjectName(QStringLiteral("cxbtnEnviar"));
    // Sending stays off until cxbtnAddToMessClick() finds an open message.
    cxbtnEnviar->setEnabled(false);
    cxbtnLimparTudo = new QPushButton(QStringLiteral("Atualizar usuário"));
    cxbtnLimparTudo->setObjectName(QStringLiteral("cxbtnLimparTudo"));
    buttons->addWidget(cxbtnAddToMess);
    buttons->addWidget(lblAdded, 1);
    buttons->addWidget(cxbtnLimparTudo);
    buttons->addWidget(cxbtnEnviar);
    compose->addLayout(buttons);
    cxPageControl1->addTab(composePage, QStringLiteral("Sugestões, Perguntas, etc."));

    // No parent is needed here, as addTab() takes ownership of the view.
    advMemoMessBody = makeView("advMemoMessBody", nullptr);
    cxPageControl1->addTab(advMemoMessBody, QStringLiteral("Ver corpo da mensagem a ser enviada"));

    splitter = new QSplitter;
    splitter->setObjectName(QStringLiteral("splitter"));
    cxListBoxMessList = new QListWidget(splitter);
    cxListBoxMessList->setObjectName(QStringLiteral("cxListBoxMessList"));
    cxListBoxMessList->setAccessibleName(QStringLiteral("Mensagens enviadas"));
    // The list's own actions form its context menu, so adding an action to the list is enough to
    // show it there.
    cxListBoxMessList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *excluir = new QAction(QStringLiteral("Excluir selecionado"), cxListBoxMessList);
    excluir->setObjectName(QStringLiteral("actExcluir"));
    auto *reenviar = new QAction(QStringLiteral("Reenviar selecionado"), cxListBoxMessList);
    reenviar->setObjectName(QStringLiteral("actReenviar"));
    cxListBoxMessList->addAction(excluir);
    cxListBoxMessList->addAction(reenviar);
    advMemoMessHistory = makeView("advMemoMessHistory", splitter);
    splitter->setStretchFactor(1, 1);
    cxPageControl1->addTab(splitter, QStringLiteral("Histórico de mensagens enviadas"));

    connect(cxbtnAddToMess, &QPushButton::clicked, this, [this] { cxbtnAddToMessClick(); });
    connect(cxbtnEnviar, &QPushButton::clicked, this, [this] { cxbtnEnviarClick(); });
    connect(cxbtnLimparTudo, &QPushButton::clicked, this, [this] { cxbtnLimparTudoClick(); });
    connect(excluir, &QAction::triggered, this, [this] { excluirSelecionadoClick(); });
    connect(reenviar, &QAction::triggered, this, [this] { reenviarSelecionadoClick(); });
    // A cleared selection is ignored, so the last message shown stays in the view.
    connect(cxListBoxMessList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = cxListBoxMessList->selectedItems();
        if (!selected.isEmpty())
            MessHistoryShow(selected.first()->text());
    });
    // Index 1 is the preview page, by the order of the addTab() calls above. It is rendered again
    // on each visit.
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            MessBodyShow();
    });
}

void TfrmSugestoes::setStyles()
{
    // The visual style is applied application-wide, the tab set included.
}

void TfrmSugestoes::inicializar(const QString &aPath)
{
    // Paths are later built by plain concatenation, so the folder must end in a slash: "/data/msg"
    // becomes "/data/msg/".
    FPath = aPath.endsWith(u'/') ? aPath : aPath + u'/';
    FAdded = false;
    // The old store is destroyed before the new one is built; a plain assignment would have both
    // alive at once, possibly on the same file.
    FArqs.reset();
    FArqs = std::make_unique<TIniManager>(FPath, suggestions::historyFileName(), suggestions::historyExtension());
    // Must be set before MessListLoad(), which returns at once while it is false.
    FInitiated = true;
    MessListLoad();
    FTo = mail::suggestionAddress();
    if (m_smtp) {
        cxtextedtUsrNameReg->setText(m_smtp->edtNome->text());
        // The copy addresses are taken over here, whereas the sender address is read from the SMTP
        // window at the moment of sending.
        FCC = m_smtp->edtCC->text();
        FCCO = m_smtp->edtCCO->text();
    }
}

void TfrmSugestoes::MessListLoad()
{
    // Without a history section the list is left as it is, not cleared.
    if (!FInitiated || !suggestions::hasHistory(*FArqs))
        return;
    cxListBoxMessList->clear();
    cxListBoxMessList->addItems(suggestions::readHistory(*FArqs));
}

// Rewrites the whole history from the visible list, so the list must already hold the wanted
// state. Before inicializar() there is nothing to save, which counts as success.
bool TfrmSugestoes::MessListSave()
{
    if (!FInitiated)
        return true;
    QStringList titles;
    for (int i = 0; i < cxListBoxMessList->count(); ++i)
        titles << cxListBoxMessList->item(i)->text();
    return suggestions::writeHistory(*FArqs, titles);
}

void TfrmSugestoes::openMessage(const QString &title)
{
    // The same title keeps the open store, so further parts go into the message already loaded.
    if (FMensagem && FMensagem->p_FileName() == title)
        return;
    FMensagem.reset();
    FMensagem = std::make_unique<TIniManager>(FPath, title, suggestions::messageExtension());
}

// Puts a title in the history once and saves it. The comparison is exact, and a title already
// listed succeeds without another save.
bool TfrmSugestoes::listMessage(const QString &title)
{
    for (int i = 0; i < cxListBoxMessList->count(); ++i)
        if (cxListBoxMessList->item(i)->text() == title)
            return true;
    cxListBoxMessList->addItem(title);
    if (MessListSave())
        return true;
    // The new title was appended last, so removing the last row undoes it and the list again shows
    // only what was there before.
    delete cxListBoxMessList->takeItem(cxListBoxMessList->count() - 1);
    ui::reportSaveFailure(this, FArqs->FullFileName(), FArqs->SaveError());
    return false;
}

// Opens the message and records its title without writing a part or a header. The result is false
// when the history could not be saved.
bool TfrmSugestoes::CriarMess(const QString &aProject)
{
    const QString title = aProject.trimmed();
    openMessage(title);
    return listMessage(title);
}

void TfrmSugestoes::cxbtnAddToMessClick()
{
    MessAdd();
    // Only a message that exists can be sent (a blank title adds nothing).
    cxbtnEnviar->setEnabled(FMensagem != nullptr);
}

// Adds the typed text as one part of the current message. Each failing step returns before the
// fields are locked or the text is cleared, so the user can correct the cause and press again.
void TfrmSugestoes::MessAdd()
{
    // An enabled title field means a new message is starting, so the preview of the previous one
    // is dropped. For later parts the field is locked and the preview stays.
    if (cxtextedtMessTitle->isEnabled())
        advMemoMessBody->clear();
    const QString title = cxtextedtMessTitle->text();
    if (title.trimmed().isEmpty())
        return;
    // The title names the message file: one that would land outside the
    // folder, or cannot be a file name at all, stops before anything is written.
    const QString problem = suggestions::titleProblem(title.trimmed());
    // The check uses the trimmed title because that is the name openMessage() gives the file.
    if (!problem.isEmpty()) {
        ui::showMessage(this, problem, ui::DialogKind::Warning);
        return;
    }
    // The message is written before the history names it, so a title is
    // never listed without its file; what was typed stays for another try.
    openMessage(title.trimmed());
    // The header is not attempted when the part could not be saved.
    if (!MessAppendPart() || !MessWriteHeader()) {
        ui::reportSaveFailure(this, FMensagem->FullFileName(), FMensagem->SaveError());
        // Reloading drops the unsaved change from memory; otherwise another try could add the same
        // part on top of it.
        FMensagem->Reload();
        return;
    }
    if (!listMessage(title.trimmed()))
        return;
    if (cxtextedtTitulo->text().isEmpty())
        cxtextedtTitulo->setText(title);
    // With the title locked, further parts join the same file until a successful send unlocks it.
    cxtextedtTitulo->setEnabled(false);
    cxtextedtMessTitle->setEnabled(false);
    // The refresh is needed for sending too, since cxbtnEnviarClick() takes the mail text from
    // this view.
    MessBodyShow();
    cxmemoOQ->clear();
    // Tells cxbtnEnviarClick() that it need not add the typed text itself.
    FAdded = true;
    lblAdded->setText(QStringLiteral("Adicionado"));
    // The confirmation stays for a second without holding the window.
    QTimer::singleShot(1000, lblAdded, [label = lblAdded] { label->setText(QStringLiteral("Ainda não inserido")); });
}

// With no open message there is nothing to write, and true keeps MessAdd() from reporting a save
// error.
bool TfrmSugestoes::MessAppendPart()
{
    if (!FInitiated || !FMensagem)
        return true;
    return suggestions::appendPart(*FMensagem, jvComboBoxOQ->currentText(), cxmemoOQ->toPlainText());
}

bool TfrmSugestoes::MessWriteHeader()
{
    if (!FInitiated || !FMensagem)
        return true;
    // The file is saved with the title exactly as typed, while its file name uses the trimmed
    // form.
    return suggestions::writeHeader(*FMensagem, QApplication::applicationName(), AppVersion,
                                    cxtextedtUsrNameReg->text(), cxtextedtMessTitle->text());
}

void TfrmSugestoes::MessBodyShow()
{
    if (!FInitiated || !FMensagem)
        return;
    // The "<pre>" lines become part of the view's text, so they are sent along with it and keep
    // the line breaks in an HTML mail.
    QStringList lines{QStringLiteral("<pre>")};
    lines << suggestions::render(*FMensagem, QStringLiteral("Mensagem enviada"));
    lines << QStringLiteral("</pre>");
    advMemoMessBody->setTextLines(lines);
    advMemoMessBody->foldAllBlocks(true);
}

// Sends the preview's text. The outcome arrives in the callback, so returning from here does not
// mean the mail went out.
void TfrmSugestoes::cxbtnEnviarClick()
{
    // If nothing has been added yet, the typed text is added first, so a single press can compose
    // and send.
    if (!FAdded)
        MessAdd();
    if (!m_smtp || !FMensagem)
        return;
    const QStringList lines = advMemoMessBody->textLines();
    // The default contact address counts as "not configured"; the message stays open and can be
    // sent once the address is changed.
    if (m_smtp->edtEMail->text() == mail::defaultContactAddress()) {
        ui::showMessage(this, QStringLiteral("Por favor! Configure o feedback na página SMTPConfig. Mensagem não enviada."));
        return;
    }
    FEmail = m_smtp->edtEMail->text();
    cxbtnEnviar->setEnabled(false); // one send at a time
    // The callback holds a guarded pointer because the window may be destroyed before the send
    // finishes; a raw pointer would then dangle.
    m_smtp->SendMail(cxtextedtMessTitle->text(), lines, FEmail, FTo, FCC, FCCO, 0, true, nullptr,
                     [self = QPointer<TfrmSugestoes>(this)](bool ok, const QString &) {
                         if (!self)
                             return;
                         if (ok) {
                             // Success releases the message: both titles are unlocked and emptied
                             // and the store is closed, so the next part starts a new file.
                             self->cxtextedtTitulo->setEnabled(true);
                             self->cxtextedtTitulo->clear();
                             self->cxtextedtMessTitle->setEnabled(true);
                             self->cxtextedtMessTitle->clear();
                             self->cxbtnEnviar->setEnabled(false);
                             self->FMensagem.reset();
                             ui::showMessage(self, QStringLiteral("Email enviado"));
                         } else {
                             // After a failure the message and its titles stay, so the same text
                             // can be sent again.
                             self->cxbtnEnviar->setEnabled(true);
                             ui::showMessage(self, QStringLiteral("Erro ao enviar email."), ui::DialogKind::Error);
                         }
                         emit self->sendFinished(ok);
                     });
}

// Despite the method's name nothing is cleared: only the user name is read again from the SMTP
// window.
void TfrmSugestoes::cxbtnLimparTudoClick()
{
    if (m_smtp)
        cxtextedtUsrNameReg->setText(m_smtp->edtNome->text());
}

void TfrmSugestoes::MessHistoryShow(const QString &entry)
{
    if (!FInitiated)
        return;
    // Closed before the name is checked, so a rejected entry leaves no message selected and
    // deleting or resending does nothing.
    FMessHistory.reset();
    // The history file is read from disk: a name in it that is no file name
    // of this folder opens nothing.
    if (!suggestions::titleProblem(entry).isEmpty()) {
        advMemoMessHistory->clear();
        return;
    }
    FMessHistory = std::make_unique<TIniManager>(FPath, entry, suggestions::messageExtension());
    advMemoMessHistory->setTextLines(suggestions::render(*FMessHistory, QStringLiteral("Mensagem Enviada")));
    advMemoMessHistory->foldAllBlocks(true);
}

// Removes the message file and its history entry. The entry goes even when the file no longer
// exists, so stale titles can be cleared away.
void TfrmSugestoes::MessDelete(const QString &name)
{
    // The name comes from a message file's description: only a file of this
    // folder is ever removed.
    const QString file = FPath + name + suggestions::messageExtension();
    if (suggestions::titleProblem(name).isEmpty() && QFile::exists(file))
        QFile::remove(file);
    for (int i = 0; i < cxListBoxMessList->count(); ++i) {
        // The list is matched without regard to case, and only the first match is removed.
        if (cxListBoxMessList->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            delete cxListBoxMessList->takeItem(i);
            break;
        }
    }
    if (!MessListSave()) {
        ui::reportSaveFailure(this, FArqs->FullFileName(), FArqs->SaveError());
        // The removal could not be saved, so the list is filled again from the store.
        MessListLoad();
    }
}

void TfrmSugestoes::excluirSelecionadoClick()
{
    if (!FMessHistory)
        return;
    // Removing the selected row would move the selection and make MessHistoryShow() load a
    // neighbouring message.
    const QSignalBlocker block(cxListBoxMessList); // the view keeps its text
    // The stored description serves as the title, trimmed as the file name and the history entries
    // are.
    MessDelete(FMessHistory->p_Desc().trimmed());
}

// Resends the text as the history view shows it, with the recipients held since inicializar().
// Neither the message file nor the history changes.
void TfrmSugestoes::MessResend()
{
    if (!FMessHistory || !m_smtp)
        return;
    QStringList lines{QStringLiteral("<pre>")};
    lines << advMemoMessHistory->textLines();
    lines << QStringLiteral("</pre>");
    m_smtp->SendMail(FMessHistory->p_Desc(), lines, m_smtp->edtEMail->text(), FTo, FCC, FCCO, 0, true, nullptr,
                     [self = QPointer<TfrmSugestoes>(this)](bool ok, const QString &) {
                         // Only the signal reports the outcome here; the compose page is left
                         // alone because it may hold another message.
                         if (self)
                             emit self->sendFinished(ok);
                     });
}

void TfrmSugestoes::reenviarSelecionadoClick() { MessResend(); }

// Adds an information label to the finished compose page, which relies on the base constructor
// having built the button row.
TfrmSugestoesFB::TfrmSugestoesFB(TfrmSMTPConfig *smtp, QWidget *parent) : TfrmSugestoes(smtp, parent)
{
    lblInfo = new QLabel(QStringLiteral("Pressione para capturar informações\r\ndo formulário de SMTP Config"),
                         composePage);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    // The label goes just before cxbtnLimparTudo: that button sits at index 2, so the label takes
    // 2 and the button moves to 3.
    if (auto *row = qobject_cast<QHBoxLayout *>(composeButtons))
        row->insertWidget(row->indexOf(cxbtnLimparTudo), lblInfo);
}

} // namespace quillet
