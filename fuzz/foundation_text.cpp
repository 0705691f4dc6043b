// The text routines answer on any text without failing.
#include "textroutines.h"

#include <cstdint>
#include <cstdlib>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QString delimiter{QChar(data[0])};
    const int index = int(int8_t(data[1]));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const qint32 n = FieldCount(text, delimiter);
    const QString field = GetField(text, index, delimiter);
    // Every field lies inside the text.
    if (field != NoneText() && !text.contains(field))
        std::abort();
    // Beyond the last field only "None", except index 1 of the empty text,
    // which is that empty text.
    if (index > n && field != NoneText() && !(text.isEmpty() && index == 1))
        std::abort();
    (void)LastField(text, delimiter);
    const QString added = FixTrailing(text, delimiter, true);
    if (!text.isEmpty() && FixTrailing(added, delimiter, false) != (text.endsWith(delimiter) ? text.chopped(1) : text))
        std::abort();
    (void)TextBeforeParen(text);
    (void)ParenText(text);
    return 0;
}
