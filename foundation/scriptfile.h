#pragma once
// Reading a script file that comes from elsewhere (an editor, another tool):
// only regular files of a sensible size, an encoding that is clear or chosen,
// and no binary data.

#include "textfile.h"

#include <QString>
#include <QStringList>

namespace quillet {

// How to read a file that carries no byte-order mark (a mark always decides).
// Detect: UTF-8 when the bytes are UTF-8, Windows-1252 when they plainly are
// not, and a refusal when they mix both.
enum class ScriptEncoding { Detect, Utf8, Windows1252 };

// Far above any real script; the engine refuses a single statement over
// 10 MiB anyway, and a whole script is held in memory.
inline constexpr qint64 kMaxScriptFileSize = qint64(512) * 1024 * 1024;

struct ScriptFile {
    enum Problem { None, CannotOpen, NotRegular, TooLarge, MixedEncoding, NulCharacter };
    Problem problem = None;
    QString message; // names the file and what is wrong (and the line, where there is one)
    int line = 0;    // the line of a MixedEncoding or NulCharacter problem, 1-based
    QStringList lines;
    TextEncoding encoding = TextEncoding::Windows1252;
    bool ok() const { return problem == None; }
};

// Reads the file's lines, or tells what keeps it from being read as a script.
ScriptFile readScriptFile(const QString &fileName, ScriptEncoding encoding = ScriptEncoding::Detect,
                          qint64 maxSize = kMaxScriptFileSize);
// Decodes bytes already read by the same rules; fileName is only for messages.
ScriptFile decodeScript(const QByteArray &bytes, const QString &fileName,
                        ScriptEncoding encoding = ScriptEncoding::Detect);

} // namespace quillet
