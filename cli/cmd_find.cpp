// quillet-cli deps and search: finding one's way in a schema from the
// catalogue, read once. Exit 0 when something was found, 1 when nothing
// was, 2 on errors (an unknown object, a failed attach, a failed write).

#include "commands.h"

#include "exceptions.h"
#include "metacatalog.h"
#include "metadeps.h"
#include "metasearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillet::cli {

namespace {

// Writes and flushes standard output, each step checked.
void writeChecked(const QByteArray &bytes)
{
    // Cleared so that a stale errno from an earlier call is not reported; if the failure itself
    // sets none, EIO stands in. The flush matters because fwrite may only fill the buffer, and a
    // full disk would then show up after the exit code was chosen.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw EInOutError(QStringLiteral("standard output: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
}

// Errors of these commands exit 2: 1 already means "nothing found".
template <typename Work>
int guarded(Work &&work)
{
    // The work's own result passes straight through, while either handler prints its message and
    // falls out of the try to the 2 below.
    try {
        return work();
    } catch (const Exception &e) {
        std::fprintf(stderr, "quillet-cli: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quillet-cli: %s\n", e.what());
    }
    return 2;
}

} // namespace

int printDependencies(const Options &options)
{
    // The lambda may capture by reference because guarded runs it before returning.
    return guarded([&] {
        db::catalog::Catalog catalog;
        readCatalogOf(options, catalog);
        // readCatalogOf has already closed its connection, so the index and every lookup below
        // work on the catalogue in memory.
        const db::DependencyIndex index(catalog);
        db::ObjectRef object;
        // An unknown name throws and so exits 2, which keeps it apart from a known object without
        // dependencies, which exits 1.
        if (!index.find(options.object, object))
            throw Exception(QStringLiteral("no object named %1").arg(options.object));
        // Stays empty when no column was asked for, and the queries then concern the object as a
        // whole. Otherwise the name findColumn returns is passed on, not the text typed, and an
        // empty result means there is no such column.
        QString column;
        if (!options.column.isEmpty()) {
            column = index.findColumn(object, options.column);
            if (column.isEmpty())
                throw Exception(QStringLiteral("%1 %2 has no column %3")
                                    .arg(db::objectKindName(object.kind), object.name, options.column));
        }
        // The direction is a bare pointer to a string literal, which lives as long as the program.
        // Entries keep the order of appending: what the object uses first, then its users.
        QList<std::pair<const char *, db::ObjectRef>> lines;
        for (const db::ObjectRef &ref : index.uses(object, column))
            lines.append({"uses", ref});
        // The transitive option widens only this side; uses() above is called the same way with or
        // without it.
        const QList<db::ObjectRef> users =
            options.transitive ? index.usedByTransitive(object, column) : index.usedBy(object, column);
        for (const db::ObjectRef &ref : users)
            lines.append({"used-by", ref});

        QByteArray out;
        // With no lines, JSON output is still a valid empty array, while the text form writes
        // nothing. A text line has three tab-separated fields: direction, kind and name.
        if (options.json) {
            QJsonArray array;
            for (const auto &[direction, ref] : lines)
                array.append(QJsonObject{{QStringLiteral("direction"), QLatin1String(direction)},
                                         {QStringLiteral("kind"), db::objectKindName(ref.kind)},
                                         {QStringLiteral("name"), ref.text()}});
            out = QJsonDocument(array).toJson();
        } else {
            for (const auto &[direction, ref] : lines)
                out += (QLatin1String(direction) + u'\t' + db::objectKindName(ref.kind) + u'\t' + ref.text() + u'\n')
                           .toUtf8();
        }
        // Written before the result is chosen, so a failed write throws and exits 2 instead of
        // reporting 0 or 1 for output that was lost.
        writeChecked(out);
        return lines.isEmpty() ? 1 : 0;
    });
}

int searchDatabase(const Options &options)
{
    return guarded([&] {
        db::SourceSearch search;
        // value(0) gives an empty string when there is no argument, so a missing pattern and an
        // empty one are refused by the same test.
        search.text = options.arguments.value(0);
        search.regex = options.regex;
        search.codeOnly = options.codeOnly;
        db::catalog::Catalog catalog;
        // Tested before readCatalogOf, so a search without text fails without connecting to the
        // database.
        if (search.text.isEmpty())
            throw Exception(QStringLiteral("nothing to search for"));
        readCatalogOf(options, catalog);
        const QList<db::SearchHit> hits = db::searchSources(catalog, search);

        QByteArray out;
        if (options.json) {
            QJsonArray array;
            for (const db::SearchHit &h : hits)
                array.append(QJsonObject{{QStringLiteral("kind"), db::hitKindName(h)},
                                         {QStringLiteral("name"), h.object.text()},
                                         {QStringLiteral("line"), h.line},
                                         {QStringLiteral("text"), h.text}});
            out = QJsonDocument(array).toJson();
        } else {
            // Text lines carry four tab-separated fields: kind, object, line number and the hit's
            // text, which comes last.
            for (const db::SearchHit &h : hits)
                out += (db::hitKindName(h) + u'\t' + h.object.text() + u'\t' + QString::number(h.line) + u'\t' +
                        h.text + u'\n')
                           .toUtf8();
        }
        writeChecked(out);
        return hits.isEmpty() ? 1 : 0;
    });
}

} // namespace quillet::cli
