#pragma once
// Code blocks: the user's script templates, kept in "CodeBlocks.iniEx" in
// the per-user folder, one header per block in the section
// "Scripts Templates" with the keys "Title" and "Script".

#include "inimanager.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet::workbench {

struct CodeBlock {
    QString title;
    QStringList lines;
    bool operator==(const CodeBlock &) const = default;
};

inline const QString CodeBlocksSection = QStringLiteral("Scripts Templates");
inline const QString CodeBlocksDescription = QStringLiteral("Code Blocks templates");

// The ten templates a new file starts with (the first has an empty title).
QList<CodeBlock> builtInCodeBlocks();

// The blocks of the store, in header order, as stored.
QList<CodeBlock> readCodeBlocks(TIniManager &store);
// Replaces the whole store with the blocks, in order, and saves it.
[[nodiscard]] bool writeCodeBlocks(TIniManager &store, const QList<CodeBlock> &blocks);

// What the script template list shows: when the file is missing the store is
// first filled with the built-in blocks and saved; then every block, its
// lines starting with "/*" + title + "*/".
QList<CodeBlock> CodeBlocksLoad(TIniManager &store, bool fileExists);

} // namespace quillet::workbench
