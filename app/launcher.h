#pragma once
// The windows the main window opens from its pictures, as one table: which
// picture, whether the window needs the connection, the splash it shows while
// it is made, its frame title and the factory that makes and initialises it.
// The main window knows nothing of a window's insides; adding a window adds
// a row here.

#include "windowcontext.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace quillet {

struct LauncherEntry {
    QString picture;        // object name of the picture that opens the window
    bool needsConnection = false;
    // Lines of the splash shown while the window is made ("Inicializando ..."); empty: no splash.
    QString splashText;
    QString frameTitle;
    // Further condition; a window that is not available is not opened and nothing is said.
    std::function<bool(const WindowContext &)> available;
    // Makes and initialises the window; null while the window is not part of the program.
    std::function<QDialog *(const WindowContext &)> create;
};

class Launcher : public QObject {
    Q_OBJECT
public:
    explicit Launcher(QWidget *owner);

    void add(LauncherEntry entry);
    const LauncherEntry *find(const QString &picture) const;
    // Checks the entry's conditions (the connection through the session's
    // probe) and opens the window modally; it is destroyed when it closes.
    void open(const QString &picture, const WindowContext &context);
    // The window a picture opened last, while it exists.
    QDialog *current(const QString &picture) const { return m_current.value(picture); }

signals:
    // The window was made and shown.
    void opened(QDialog *window);

private:
    void show(const LauncherEntry &entry, const WindowContext &context);

    QWidget *m_owner;
    QList<LauncherEntry> m_entries;
    // Per picture: a window replaces only an earlier one of its own kind.
    QHash<QString, QPointer<QDialog>> m_current;
};

} // namespace quillet
