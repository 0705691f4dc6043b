#pragma once
// The files of the suggestions window, without widgets: the message file
// "<title>.Mess" with its parts by kind, and the history
// "MensagensEnviadas.ArqMess" with the titles of the messages composed.

#include "inimanager.h"

#include <QString>
#include <QStringList>

namespace quillet::suggestions {

struct PartKind {
    QString kind;   // as the list shows it
    QString header; // header inside section "Mensagem"
    QString key;    // multi-line key collecting the parts of this kind
    QString marker; // line put before each part
};

// The five kinds, in the order of the list.
const QList<PartKind> &partKinds();
// nullptr for a text that is not a kind.
const PartKind *partKind(const QString &kind);

inline QString messageSection() { return QStringLiteral("Mensagem"); }
inline QString messageExtension() { return QStringLiteral(".Mess"); }
inline QString historySection() { return QStringLiteral("Mensagens enviadas"); }
inline QString historyFileName() { return QStringLiteral("MensagensEnviadas"); }
inline QString historyExtension() { return QStringLiteral(".ArqMess"); }

// Why a title cannot name its message file in the suggestions folder (a
// "/" or NUL, "." or "..", over 255 bytes with the extension); empty when
// it can.
QString titleProblem(const QString &title);

// The writers save the file at once and answer whether it was written (the
// store's SaveError() tells why not).

// Appends one part (marker line, then the text's lines) under its kind and
// saves the file with the description "Mensagem enviada". Nothing for an
// unknown kind.
[[nodiscard]] bool appendPart(TIniManager &message, const QString &kind, const QString &text);
// Writes "App", "Versão" and "Usuário" and saves with the title as description.
[[nodiscard]] bool writeHeader(TIniManager &message, const QString &app, const QString &version,
                               const QString &user, const QString &title);
// The file's text as it would be saved with the given description (the
// stored description wins), sections and headers unsorted.
QStringList render(TIniManager &store, const QString &description);

// The history titles, trimmed (empty when the file has no such section).
bool hasHistory(TIniManager &history);
QStringList readHistory(TIniManager &history);
// A history that could not be written is reloaded from its file.
[[nodiscard]] bool writeHistory(TIniManager &history, const QStringList &titles);

} // namespace quillet::suggestions
