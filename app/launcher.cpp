#include "launcher.h"

#include "connectionsession.h"
#include "dialogs.h"
#include "exceptions.h"
#include "formbasic.h"
#include "frametop.h"
#include "globals.h"
#include "splash.h"

#include <QDialog>

namespace quillet {

extern QPointer<TfrmSplashFB> CurrentSplash;

Launcher::Launcher(QWidget *owner) : QObject(owner), m_owner(owner) {}

void Launcher::add(LauncherEntry entry)
{
    m_entries.append(std::move(entry));
}

const LauncherEntry *Launcher::find(const QString &picture) const
{
    for (const LauncherEntry &e : m_entries)
        if (e.picture == picture)
            return &e;
    return nullptr;
}

void Launcher::open(const QString &picture, const WindowContext &context)
{
    const LauncherEntry *entry = find(picture);
    if (!entry)
        return;
    if (entry->available && !entry->available(context))
        return;
    if (!entry->needsConnection) {
        show(*entry, context);
        return;
    }
    // "Connected": the probe answers first, then the session's state decides.
    ConnectionSession *session = context.session;
    const LauncherEntry copy = *entry;
    session->ProbeConnection(this, [this, session, copy, context](bool) {
        if (!session->isUsable()) {
            ui::showMessage(m_owner, QStringLiteral("Você não está conectado"));
            return;
        }
        show(copy, context);
    });
}

void Launcher::show(const LauncherEntry &entry, const WindowContext &context)
{
    if (!entry.create)
        return; // the window is not part of the program yet
    delete m_current.value(entry.picture).data();
    QPointer<TfrmSplashFB> splash;
    if (!entry.splashText.isEmpty()) {
        splash = new TfrmSplashFB(m_owner);
        CurrentSplash = splash;
        splash->ShowInfo(true);
        splash->ShowProgress(true);
        splash->ShowWelcome(true);
        try {
            splash->ChangeWelcome(ExeFolder + QStringLiteral("Images/Trabalhando.png"));
        } catch (...) {
            // The window is not opened; the error reaches the handler.
            delete splash.data();
            throw;
        }
        splash->AddInfo(entry.splashText);
        splash->show();
        splash->repaint();
        splash->IncProgress(15);
    }
    QDialog *window = nullptr;
    {
        struct CloseSplash {
            QPointer<TfrmSplashFB> &s;
            ~CloseSplash()
            {
                if (s) {
                    s->IncProgress(0);
                    s->close();
                    delete s.data();
                }
            }
        } closer{splash};
        window = entry.create(context);
        if (splash) {
            splash->IncProgress(50);
            splash->AddInfo(QStringLiteral("Inicializando componentes..."));
            splash->IncProgress(100);
        }
    }
    if (!window)
        return;
    m_current.insert(entry.picture, window);
    if (auto *basic = qobject_cast<TformBasic *>(window); basic && !entry.frameTitle.isEmpty())
        basic->frameTopBasic->setP_FrameTopTitle(entry.frameTitle);
    // Modal without a nested event loop: the main window's handlers return at once.
    window->setWindowModality(Qt::ApplicationModal);
    // A closed window lets go at once of what it holds (attachments, timers,
    // statements), not only when the next one of its kind opens.
    connect(window, &QDialog::finished, window, &QObject::deleteLater);
    window->show();
    emit opened(window);
}

} // namespace quillet
