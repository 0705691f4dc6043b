#pragma once
// What the main window hands to a window it opens: the session, the parent,
// and the folders and names of the loaded profile. Feature libraries take
// this and nothing of the main window itself.

#include <QString>

class QWidget;

namespace quillet {

class ConnectionSession;
class TIniManager;

struct WindowContext {
    ConnectionSession *session = nullptr;
    QWidget *parent = nullptr;
    QString projectFolder;  // no trailing separator
    QString connectionName; // the connection name edit's text
    QString userName;       // the user name of the mail settings ("Usuário" until they exist)
    TIniManager *profile = nullptr; // the loaded profile, or null
    // Project folder + "/" + connection name, no trailing separator.
    QString connectionFolder() const;
};

} // namespace quillet
