/*
 * Finds a text or regular expression in the names, sources, defaults, checks, messages and
 * descriptions held in a loaded catalogue. searchSources walks the records kind by kind and passes
 * each string to one Searcher, which appends its hits to a single list, so hits come out in the
 * order of the walk, with descriptions last. Names are matched whole and give at most one hit;
 * longer texts give one hit for each matching line. Both go through the same matching function, so
 * case and pattern options act alike everywhere.
 */
#include "metasearch.h"

#include "fbclient.h"
#include "metaddl.h"
#include "scriptsplitter.h"

#include <QRegularExpression>
#include <algorithm>

namespace quillet::db {

using namespace catalog;

// A package's header and body are hits on the same object kind, so only the source part tells them
// apart.
QString hitKindName(const SearchHit &hit)
{
    return hit.in == SourcePart::PackageBody ? QStringLiteral("package body") : objectKindName(hit.object.kind);
}

namespace {

// Keeps a reference to the search settings, which must therefore outlive it. The constructor
// throws on an empty text or an invalid pattern, before anything is searched.
class Searcher {
public:
    Searcher(const SourceSearch &s) : s(s)
    {
        // An empty text would match at the start of every string and so report everything.
        if (s.text.isEmpty())
            throw EDatabaseError(QStringLiteral("Nothing to search for."));
        if (s.regex) {
            re.setPattern(s.text);
            // ^ and $ at every line, as a search over lines expects.
            re.setPatternOptions(s.caseSensitive ? QRegularExpression::MultilineOption
                                                 : QRegularExpression::MultilineOption |
                                                       QRegularExpression::CaseInsensitiveOption);
            if (!re.isValid())
                throw EDatabaseError(QStringLiteral("Invalid regular expression: %1").arg(re.errorString()));
        }
    }

    void name(ObjectKind kind, const QString &object, const QString &part = {})
    {
        const QString &text = part.isEmpty() ? object : part;
        if (next(text, 0).first >= 0)
            hits.append({{kind, object, part}, SourcePart::Name, 0, text, text});
    }

    // Every line of the text with a match on it, once.
    void text(ObjectKind kind, const QString &object, const QString &part, SourcePart in, const QString &source)
    {
        if (source.isEmpty())
            return;
        // These texts are prose throughout, so a search of code only drops them without splitting
        // them into tokens.
        if (s.codeOnly && (in == SourcePart::Description || in == SourcePart::Message))
            return;
        QList<ScriptToken> tokens;
        bool tokenized = false;
        // Lines are counted from the last hit on, so a long body is walked once.
        int line = 1;
        qsizetype lineStart = 0;
        qsizetype from = 0;
        for (;;) {
            const auto [at, length] = next(source, from);
            if (at < 0)
                break;
            // A pattern such as x* can match nothing at all; without the step of at least 1,
            // skipping such a match inside a comment would find it again forever.
            from = at + std::max<qsizetype>(length, 1);
            if (s.codeOnly) {
                if (!tokenized) {
                    tokens = tokenize(source, 0, source.size());
                    tokenized = true;
                }
                // Only this match is passed over, not its line: code after a comment on the same
                // line can still give the hit.
                if (insideProse(tokens, at))
                    continue;
            }
            for (qsizetype nl = source.indexOf(u'\n', lineStart); nl >= 0 && nl < at;
                 nl = source.indexOf(u'\n', lineStart)) {
                lineStart = nl + 1;
                ++line;
            }
            qsizetype end = source.indexOf(u'\n', lineStart);
            if (end < 0)
                end = source.size();
            // A match that runs over several lines is reported at its first line, and the search
            // goes on from whichever is further, its end or the next line.
            from = std::max(from, end + 1); // one hit per line
            if (end > lineStart && source.at(end - 1) == u'\r')
                --end;
            hits.append({{kind, object, part}, in, line, source.mid(lineStart, end - lineStart), source});
        }
    }

    QList<SearchHit> hits;

private:
    // The first match at or after from: its offset (-1 for none) and length.
    std::pair<qsizetype, qsizetype> next(const QString &text, qsizetype from) const
    {
        // After a hit on a last line without a line break, from is one past the size.
        if (from > text.size())
            return {-1, 0};
        if (s.regex) {
            // Matching from an offset in the whole text, not in a cut-off copy, keeps ^ and
            // lookbehind right.
            const QRegularExpressionMatch m = re.match(text, from);
            return m.hasMatch() ? std::pair{m.capturedStart(), m.capturedLength()} : std::pair{qsizetype(-1), qsizetype(0)};
        }
        return {text.indexOf(s.text, from, s.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive), s.text.size()};
    }

    // Needs the tokens in order of position. With tokens starting at 0, 7 and 12, a match at 9 is
    // tested against the one at 7. Only the match's start counts, so one that begins in code and
    // runs into a comment is kept.
    static bool insideProse(const QList<ScriptToken> &tokens, qsizetype at)
    {
        // The last token that starts at or before the match.
        const auto it = std::upper_bound(tokens.cbegin(), tokens.cend(), at,
                                         [](qsizetype pos, const ScriptToken &t) { return pos < t.begin; });
        if (it == tokens.cbegin())
            return false;
        const ScriptToken &t = *(it - 1);
        return at < t.end && (t.kind == TokenKind::Comment || t.kind == TokenKind::String);
    }

    const SourceSearch &s;
    QRegularExpression re;
};

} // namespace

QList<SearchHit> searchSources(const Catalog &c, const SourceSearch &search)
{
    Searcher f(search);
    // Column descriptions don't say whether they belong to a table or a view; this map answers
    // that at the end.
    QHash<QString, ObjectKind> relationKinds;
    for (const Relation &rel : c.relations) {
        const ObjectKind kind = rel.isView() ? ObjectKind::View : ObjectKind::Table;
        relationKinds.insert(rel.name, kind);
        f.name(kind, rel.name);
        f.text(kind, rel.name, {}, SourcePart::Source, rel.viewSource);
        for (const RelationField &field : rel.fields) {
            f.name(kind, rel.name, field.name);
            if (rel.isView())
                continue; // a view's column borrows its base column's field
            f.text(kind, rel.name, field.name, SourcePart::Computed, c.fields.value(field.source).computedSource);
            // Only the column's own default; one that comes from a named domain is found under
            // that domain.
            f.text(kind, rel.name, field.name, SourcePart::Default, field.defaultSource);
        }
    }
    const auto params = [&f](ObjectKind kind, const QString &name, const std::vector<ProcParam> &list) {
        for (const ProcParam &p : list)
            f.text(kind, name, p.name, SourcePart::Default, p.defaultSource);
    };
    for (const Procedure &p : c.procedures) {
        f.name(ObjectKind::Procedure, p.name);
        f.text(ObjectKind::Procedure, p.name, {}, SourcePart::Source, p.source);
        params(ObjectKind::Procedure, p.name, p.params);
    }
    for (const PsqlFunction &fn : c.psqlFunctions) {
        f.name(ObjectKind::Function, fn.name);
        f.text(ObjectKind::Function, fn.name, {}, SourcePart::Source, fn.source);
        params(ObjectKind::Function, fn.name, fn.params);
    }
    for (const Function &fn : c.functions)
        f.name(ObjectKind::Function, fn.name);
    for (const Package &p : c.packages) {
        f.name(ObjectKind::Package, p.name);
        f.text(ObjectKind::Package, p.name, {}, SourcePart::Source, p.header);
        f.text(ObjectKind::Package, p.name, {}, SourcePart::PackageBody, p.body);
    }
    for (const Trigger &t : c.triggers) {
        f.name(ObjectKind::Trigger, t.name);
        f.text(ObjectKind::Trigger, t.name, {}, SourcePart::Source, t.source);
    }
    for (const Constraint &k : c.constraints) {
        f.name(ObjectKind::Constraint, k.name);
        // A constraint without an entry here yields an empty text, which gives no hit.
        f.text(ObjectKind::Constraint, k.name, {}, SourcePart::Check, c.checkSources.value(k.name));
    }
    QStringList domains;
    for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
        if (!isGeneratedDomain(it.key()))
            domains.append(it.key());
    // Sorted so that hits come in the same order on each run.
    domains.sort();
    for (const QString &name : std::as_const(domains)) {
        const FieldDef &d = c.fields[name];
        f.name(ObjectKind::Domain, name);
        f.text(ObjectKind::Domain, name, {}, SourcePart::Default, d.defaultSource);
        f.text(ObjectKind::Domain, name, {}, SourcePart::Check, d.validationSource);
    }
    for (const Generator &g : c.generators)
        f.name(ObjectKind::Generator, g.name);
    for (const auto &[name, message] : c.exceptions) {
        f.name(ObjectKind::Exception, name);
        f.text(ObjectKind::Exception, name, {}, SourcePart::Message, message);
    }
    QStringList indices = c.indices.keys();
    indices.sort();
    for (const QString &name : std::as_const(indices))
        f.name(ObjectKind::Index, name);

    // Parameter descriptions are filed under their routine, with the parameter as the part.
    static const QHash<QString, ObjectKind> commentKinds{
        {QStringLiteral("TABLE"), ObjectKind::Table},
        {QStringLiteral("VIEW"), ObjectKind::View},
        {QStringLiteral("DOMAIN"), ObjectKind::Domain},
        {QStringLiteral("PROCEDURE"), ObjectKind::Procedure},
        {QStringLiteral("PROCEDURE PARAMETER"), ObjectKind::Procedure},
        {QStringLiteral("TRIGGER"), ObjectKind::Trigger},
        {QStringLiteral("EXCEPTION"), ObjectKind::Exception},
        {QStringLiteral("GENERATOR"), ObjectKind::Generator},
        {QStringLiteral("ROLE"), ObjectKind::Role},
        {QStringLiteral("INDEX"), ObjectKind::Index},
        {QStringLiteral("FUNCTION"), ObjectKind::Function},
        {QStringLiteral("EXTERNAL FUNCTION"), ObjectKind::Function},
        {QStringLiteral("FUNCTION PARAMETER"), ObjectKind::Function},
        {QStringLiteral("PACKAGE"), ObjectKind::Package},
        {QStringLiteral("COLLATION"), ObjectKind::Collation},
        {QStringLiteral("DATABASE"), ObjectKind::Database},
    };
    for (const Comment &k : c.comments) {
        // A column whose relation isn't listed counts as a table's, and a kind missing from the
        // map as the database's.
        const ObjectKind kind = k.kind == QLatin1String("COLUMN") ? relationKinds.value(k.name, ObjectKind::Table)
                                                                  : commentKinds.value(k.kind, ObjectKind::Database);
        f.text(kind, k.name, k.part, SourcePart::Description, k.text);
    }
    // A member isn't moved out on return by itself, hence the explicit move; f isn't used again.
    return std::move(f.hits);
}

} // namespace quillet::db
