/*
 * Keeps script templates in an ini store and supplies the built-in ones for a store without a
 * file. Each block is written under a header named after its title, and readCodeBlocks walks those
 * headers to rebuild the list. CodeBlocksLoad adds a title comment to the blocks for display,
 * while readCodeBlocks returns them as stored, which is the form to edit and write back.
 */
#include "codeblocks.h"

namespace quillet::workbench {

namespace {
const QString kTitle = QStringLiteral("Title");
const QString kScript = QStringLiteral("Script");

void writeBlock(TIniManager &store, const CodeBlock &b)
{
    // The title goes in twice, as the value of the key and as the name of the header that holds
    // the block, so blocks are told apart in the store by title alone.
    store.WriteKey(CodeBlocksSection, kTitle, b.title, ktString, b.title);
    store.WriteMult(CodeBlocksSection, kScript, b.lines, b.title);
}
} // namespace

QList<CodeBlock> builtInCodeBlocks()
{
    // Names such as nomeTabela and nomeCampo are placeholders that stay in the text as they are;
    // nothing here fills them in.
    return {
        {QString(),
         {"/* Stored procedure */", "", "CREATE PROCEDURE nomeprocedure", "RETURNS", "(",
          " campo INTEGER", ")", "AS", "begin", "", "end;", "COMMIT WORK;", "",
          "/*----------------------------*/"}},
        {"Trigger",
         {"/* DDL for trigger */", "CREATE TRIGGER nometrigger FOR nomeTablea ACTIVE",
          "BEFORE INSERT POSITION 0", "AS", "BEGIN", "", "END;", "COMMIT WORK;", "",
          "/*-------------------------------------------*/"}},
        {"Add Field", {"ALTER TABLE nomeTabela add nomeCampo TipoCampo;", "COMMIT WORK;"}},
        {"Change Field", {"ALTER TABLE nomeTabela CHANGE nomeCampo Tipo;", "COMMIT WORK;"}},
        {"Modify Fields", {"ALTER TABLE nomeTabela MODIFY nomeCampo novoTipo;", "COMMIT WORK;"}},
        {"Drop Field", {"ALTER TABLE nomeTabela DROP nomeCampo;", "COMMIT WORK;"}},
        {"Create Table",
         {"CREATE TABLE nomeTabela", "(", "campo1 varchar(50),", "campo2 char(50)", "/*...*/", ");",
          "COMMIT WORK;"}},
        {"Drop Table", {"DROP TABLE nomeTabela;", "COMMIT WORK;"}},
        {"Primary Key",
         {QStringLiteral("/* PKXX é o index da chave primária troque o XX por um número único no código"),
          "* O Campo deve ser uma chave da tabela (apague os ... hehehehehe!", "*/",
          "ALTER TABLE nomeTabela", "  ADD CONSTRAINT PKXX PRIMARY KEY (nomeCampo, nomeCampo ...)",
          "  USING INDEX PKXX;", "COMMIT WORK;"}},
        {"Foreign Key",
         {"/* FOREIGN KEYS */", "ALTER TABLE nomeTabela", "  ADD CONSTRAINT nomeConstraint",
          "  FOREIGN KEY (campoForeign)", "  REFERENCES TabelaOrigem (campoOrigem)",
          "  USING INDEX nomeConstraint;", "COMMIT WORK;"}},
    };
}

QList<CodeBlock> readCodeBlocks(TIniManager &store)
{
    QList<CodeBlock> blocks;
    if (!store.GetSection(CodeBlocksSection))
        return blocks;
    TIniSection *s = store.p_Section();
    s->GetHeaderList();
    // The loop runs over its own copy of the header names while ReadKey and ReadMult work on the
    // store.
    const QStringList headers = s->p_HeaderList();
    for (const QString &h : headers) {
        CodeBlock b;
        b.title = store.ReadKey(CodeBlocksSection, kTitle, h, QString(), ktString)->AsString();
        b.lines = store.ReadMult(CodeBlocksSection, kScript, h);
        blocks.append(b);
    }
    return blocks;
}

bool writeCodeBlocks(TIniManager &store, const QList<CodeBlock> &blocks)
{
    // Emptying the store first keeps deleted or renamed blocks from surviving. If Save then fails,
    // the store in memory already holds the new blocks and is not rolled back.
    store.Clear();
    for (const CodeBlock &b : blocks)
        writeBlock(store, b);
    return store.Save(CodeBlocksDescription, toNone, toNone);
}

QList<CodeBlock> CodeBlocksLoad(TIniManager &store, bool fileExists)
{
    if (!fileExists) {
        for (const CodeBlock &b : builtInCodeBlocks())
            writeBlock(store, b);
        // The built-in blocks are listed from memory all the same; a file
        // that could not be made is logged by the store and written by the
        // next save of the list.
        if (!store.Save(CodeBlocksDescription, toNone, toNone))
            qWarning("%s", qPrintable(store.SaveError()));
    }
    QList<CodeBlock> list = readCodeBlocks(store);
    for (CodeBlock &b : list)
        b.lines.prepend(QStringLiteral("/*") + b.title + QStringLiteral("*/"));
    return list;
}

} // namespace quillet::workbench
