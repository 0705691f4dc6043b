/*
 * Translates between the suggestions window's data and the keys of its message and history files.
 * A part's kind is looked up in one table, which supplies the header, key and marker used to store
 * it. Each writer changes the store in memory and then saves it in the same call, so callers need
 * only test the returned bool.
 */
#include "messagefiles.h"

#include "profiles.h"

namespace quillet::suggestions {

const QList<PartKind> &partKinds()
{
    // Built once and kept for the whole run, so the pointers partKind() hands out stay valid.
    static const QList<PartKind> kinds = {
        {QStringLiteral("Sugestão"), QStringLiteral("Sugestões"), QStringLiteral("Sugestão"), QStringLiteral("Sugestão:")},
        {QStringLiteral("Pergunta"), QStringLiteral("Perguntas"), QStringLiteral("Pergunta"), QStringLiteral("Pergunta:")},
        {QStringLiteral("Crítica"), QStringLiteral("Críticas"), QStringLiteral("Critica"), QStringLiteral("Critica:")},
        {QStringLiteral("Reclamação"), QStringLiteral("Reclamações"), QStringLiteral("Reclamação"),
         QStringLiteral("Reclamação:")},
        {QStringLiteral("Suporte"), QStringLiteral("Sugestões"), QStringLiteral("Suporte"), QStringLiteral("Suporte:")},
    };
    return kinds;
}

const PartKind *partKind(const QString &kind)
{
    // The match is exact, accents and case included, so the text must come from the table's first
    // column.
    for (const PartKind &k : partKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

QString titleProblem(const QString &title)
{
    // An empty result passes through untouched, since callers read empty as "no problem"; only a
    // real problem gets the prefix.
    const QString problem = profiles::fileNameProblem(title, messageExtension());
    return problem.isEmpty() ? problem : QStringLiteral("Título de mensagem inválido. ") + problem;
}

// An unknown kind adds no part, but the store is still saved and that result is returned.
bool appendPart(TIniManager &message, const QString &kind, const QString &text)
{
    if (const PartKind *k = partKind(kind)) {
        // Earlier parts of this kind are read back first because the key is written as a whole;
        // without them the new part would replace the old ones.
        QStringList lines = message.ReadMult(messageSection(), k->key, k->header);
        lines << k->marker;
        // Text "a\nb" adds the marker, "a" and "b". Empty text adds the marker alone, as splitting
        // it would yield one blank line.
        if (!text.isEmpty())
            lines << text.split(u'\n');
        message.WriteMult(messageSection(), k->key, lines, k->header);
    }
    return message.Save(QStringLiteral("Mensagem enviada"), toNone, toNone);
}

bool writeHeader(TIniManager &message, const QString &app, const QString &version, const QString &user,
                 const QString &title)
{
    message.WriteKey(messageSection(), QStringLiteral("App"), app, ktString, NoneName());
    message.WriteKey(messageSection(), QStringLiteral("Versão"), version, ktString, NoneName());
    message.WriteKey(messageSection(), QStringLiteral("Usuário"), user, ktString, NoneName());
    return message.Save(title, toNone, toNone);
}

QStringList render(TIniManager &store, const QString &description)
{
    store.GetBody(description, toNone, toNone);
    return store.p_Body();
}

bool hasHistory(TIniManager &history) { return history.GetSection(historySection()); }

QStringList readHistory(TIniManager &history)
{
    QStringList titles;
    for (const QString &line : history.ReadMult(historySection(), QStringLiteral("Arqs"), NoneName()))
        titles << line.trimmed();
    return titles;
}

bool writeHistory(TIniManager &history, const QStringList &titles)
{
    // Titles are trimmed here as in readHistory(), so a title reads back the same as it was
    // written.
    QStringList trimmed;
    for (const QString &t : titles)
        trimmed << t.trimmed();
    history.WriteMult(historySection(), QStringLiteral("Arqs"), trimmed, NoneName());
    return history.SaveOrReload(QStringLiteral("Mensagens enviadas"));
}

} // namespace quillet::suggestions
