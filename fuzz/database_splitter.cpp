// Arbitrary text as a script: the splitter must end, give statements that
// lie inside the text in order, and find every statement again by offset;
// the tokenizer must give tokens in order, each inside the range asked for.

#include "scriptsplitter.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quillet::db;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const StatementSplitter splitter(text);
    qsizetype previousEnd = 0;
    int number = 0;
    for (const ScriptStatement &st : splitter.statements()) {
        if (st.begin < previousEnd || st.end < st.begin || st.end > text.size() || st.number <= number
            || st.line < 1)
            std::abort();
        if (splitter.indexAt(st.begin) < 0)
            std::abort();
        previousEnd = st.end;
        number = st.number;
    }
    if (splitter.hasError() && (splitter.error().line < 1 || splitter.error().begin > text.size()))
        std::abort();
    const qsizetype from = text.size() / 3, to = text.size() - text.size() / 4;
    qsizetype tokenEnd = from;
    for (const ScriptToken &t : tokenize(text, from, to)) {
        if (t.begin < tokenEnd || t.end <= t.begin || t.end > to)
            std::abort();
        tokenEnd = t.end;
    }
    return 0;
}
