#pragma once
// A text or a regular expression searched over the catalogue records: object
// and column names and every source the database keeps (views, procedures,
// functions, triggers, package headers and bodies, CHECK constraints,
// computed columns, defaults, exception messages and descriptions), each hit
// with the line of its source.

#include "metacatalog.h"
#include "metadeps.h"

#include <QList>
#include <QString>

namespace quillet::db {

struct SourceSearch {
    QString text;
    bool regex = false;
    bool caseSensitive = false;
    // Matches inside comments and strings do not count (the tokenizer says
    // where they are); descriptions and messages, all prose, are left out.
    bool codeOnly = false;
};

// What a hit is in: the object's source, its name, or a text about it.
enum class SourcePart {
    Name,        // the object's or column's name (line 0)
    Source,      // view, routine, trigger body, package header
    PackageBody,
    Check,       // a CHECK constraint, a domain's CHECK
    Computed,    // COMPUTED BY of a column
    Default,     // DEFAULT of a column, domain or parameter
    Message,     // an exception's message
    Description,
};

struct SearchHit {
    ObjectRef object; // part: the column or parameter the text belongs to
    SourcePart in = SourcePart::Source;
    int line = 0;     // 1-based within that text; 0 for a name
    QString text;     // the whole line
    // The text the line is in, so a viewer can place the line.
    QString source;
};

// "package body" for a hit in a package body, else the object's kind name.
QString hitKindName(const SearchHit &hit);

// The hits, one per line of text (the first match on it), objects in the
// catalogue's order. Raises EDatabaseError for an empty text or a regular
// expression that does not compile.
QList<SearchHit> searchSources(const catalog::Catalog &catalog, const SourceSearch &search);

} // namespace quillet::db
