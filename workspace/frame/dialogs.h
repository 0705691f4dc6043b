#pragma once
// The one seam through which windows ask the user something: message boxes,
// questions, file and folder choosers and balloon hints. Tests install a
// responder that answers instead of the real dialogs and see every request.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

class QInputDialog;
class QWidget;

namespace quillet::ui {

enum class DialogKind { Message, Information, Warning, Error, YesNo, Folder, OpenFile, SaveFile, Balloon, Text };

struct DialogRequest {
    DialogKind kind;
    QString title;
    QString text;
    QString startPath; // folder and file choosers
    QString filter;    // file choosers
    int timeoutMs = 0; // balloons
    QString anchor;    // object name of the widget a balloon points at
    QString value;     // the text a text question starts with
};

// Answers a request: "yes"/"no" for questions, a path (empty = cancelled)
// for choosers, the text for a text question (empty = cancelled); ignored
// for messages and balloons.
using Responder = std::function<QString(const DialogRequest &)>;

// With a responder installed no real dialog opens; nullptr restores them.
void setResponder(Responder responder);
// Every request made since the last clear, in order.
QList<DialogRequest> &requests();

// Shows the message and returns at once: the box is not modal and closes
// with its parent, so an unanswered message never blocks closing or quitting.
void showMessage(QWidget *parent, const QString &text, DialogKind kind = DialogKind::Message,
                 const QString &title = QString());
bool askYesNo(QWidget *parent, const QString &text, const QString &title = QString(),
              DialogKind look = DialogKind::Information);
// Empty result when cancelled.
QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder);
QString chooseOpenFile(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter);
QString chooseSaveFile(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter);
// A line of text asked for under `label`, starting as `value`; empty when
// cancelled.
QString askText(QWidget *parent, const QString &title, const QString &label, const QString &value);
// The dialog askText shows: its texts, and wide enough for its whole title.
void prepareTextDialog(QInputDialog &dialog, const QString &title, const QString &label, const QString &value);
// Loads Qt's and QScintilla's Brazilian Portuguese translations, so every
// standard dialog and button speaks the program's language. False when the
// translation files are not installed (the dialogs then stay in English).
bool installPortugueseTranslations();
// The program's Brazilian Portuguese locale, for the dates, times and
// numbers windows show; files keep their own formats.
QLocale displayLocale();

// A balloon hint anchored at the widget, closing after timeoutMs (0: on click).
// An empty title shows the default header "Informação".
void showBalloon(QWidget *anchor, const QString &title, const QString &text, int timeoutMs);

} // namespace quillet::ui
