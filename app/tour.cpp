/*
 * Runs a guided tour of the main window as a chain of single-shot timers. start() asks the user,
 * builds the step list and calls next(), which shows one balloon and sets the timer that calls it
 * again. m_index carries the whole state: -1 when idle, otherwise the number of the step to show
 * next. When the steps run out, next() resets it, tells the user and emits finished().
 */
#include "tour.h"

#include "dialogs.h"
#include "mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace quillet {

// The window is also the QObject parent, so the tour and its timer go when the window does and
// m_window doesn't outlive its target.
Tour::Tour(TfrmPrincipal *window, double delayFactor)
    : QObject(window), m_window(window), m_delayFactor(delayFactor), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Tour::next);
}

bool Tour::running() const
{
    return m_index >= 0;
}

// The list order is the order of the tour. Each entry holds the control, the balloon's title and
// text, and its time in milliseconds.
QList<Tour::Step> Tour::steps(TfrmPrincipal *w)
{
    return {
        {w->cxComboBoxProjetos, QStringLiteral("Pastas de projetos"), QStringLiteral("Defina uma pasta para os seus projetos"), 3000},
        {w->cxtextedtNomeCon, QStringLiteral("Nomes de conexões"),
         QStringLiteral("Defina um nome para sua conexão\n"
                        "Os nomes de conexão serão pastas para guardar as informações dos seus scripts\n"
                        "Estas pastas estarão disponíveis no comboBox Conexões disponíveis após uma conexão bem "
                        "sucedida na configuração atual."),
         15000},
        {w->cxComboBoxBD, QStringLiteral("Firebird/Interbase"), QStringLiteral("Defina o Tipo de banco de dados a usar"), 3000},
        {w->cxComboBoxRemote, QStringLiteral("Local/Remote"), QStringLiteral("Defina se é uma conexão local ou remota"), 3000},
        {w->cxtextedtUsr, QStringLiteral("User name"), QStringLiteral("Defina o nome de usuário a ser utilizado"), 3000},
        {w->cxtextedtSenha, QStringLiteral("Password"), QStringLiteral("Defina a senha do usuário"), 3000},
        {w->cxtextedtRole, QStringLiteral("Role"), QStringLiteral("Defina o nome do perfil a utilizar"), 3000},
        {w->cxtextedtSQLDialect, QStringLiteral("SQL Dialect"), QStringLiteral("Defina o dialeto do SQL"), 3000},
        {w->cxTextHost, QStringLiteral("Host/IP"),
         QStringLiteral("Defina o Host/IP. \nVocê pode utilizar o botão pegar IP para definir."), 7000},
        {w->cxtextedtNomeBD, QString(),
         QStringLiteral("Defina o arquivo de Banco de dados a utilizar\n"
                        "Vodê pode usar o botão Procurar para encontrar o arquivo e pasta."),
         7000},
        {w->cxbtnConectar, QString(),
         QStringLiteral("Clique no botão Conectar...\n"
                        " Se a conexão for bem sucedida a configuração feita será salva automaticamente."),
         7000},
        {w->jvImgINI, QStringLiteral("Script da configuração"),
         QStringLiteral("Aqui você pode:\nMudar a configuração via script... "), 3000},
        {w->jvImgScript, QStringLiteral("Script"),
         QStringLiteral("Aqui você encontrará o metadados do Banco escolhido\nPoderá executar seus scripts SQL no mesmo."),
         3000},
        {w->jvImgNotes, QStringLiteral("Notas e TODO"),
         QStringLiteral("Aqui você poderá fazer suas anotações\nTem registro para anotações e TODO List"), 3000},
        {w->jvImgUsers, QStringLiteral("Usuários"), QStringLiteral("Aqui você poderá incluir/Excluir/Editar usuários"), 3000},
        {w->jvImgConfig, QStringLiteral("Painel de controle"), QStringLiteral("Painel de controle do aplicativo"), 3000},
    };
}

void Tour::start()
{
    if (running())
        return;
    if (!ui::askYesNo(m_window, QStringLiteral("Por favor! Espere o Tour terminar. Deseja prosseguir?"), QString(),
                      ui::DialogKind::Information))
        return;
    // Built anew for each run, so the anchors are the window's present controls.
    m_steps = steps(m_window);
    m_index = 0;
    next();
}

void Tour::next()
{
    // The timer of the last step leads here too, so the closing message waits for that step's
    // time. With 16 steps, the first call shows step 0 and leaves m_index at 1; the seventeenth
    // finds 16 and ends the tour.
    if (m_index >= m_steps.size()) {
        // Reset before the message and the signal, so running() is already false for whoever
        // handles finished().
        m_index = -1;
        ui::showMessage(m_window, QStringLiteral("Final do Tour."));
        emit finished();
        return;
    }
    const Step &s = m_steps.at(m_index++);
    // The anchor turns null if its control is destroyed during the tour. The balloon is then left
    // out, but the timer still runs and the tour goes on.
    if (s.anchor)
        ui::showBalloon(s.anchor, s.title, s.text, s.ms);
    // Only the wait is scaled, not the time given to the balloon: 3000 ms at a factor of 0.5 waits
    // 1500 ms. At 0 the next step comes as soon as the event loop runs again.
    m_timer->start(int(s.ms * m_delayFactor));
}

} // namespace quillet
