// Arbitrary bytes as a to-do file: the reader must never read past the end
// or fail in any way other than an error text, and whatever it reads must be
// written and read back to the same items.

#include "todofile.h"

#include <cstddef>
#include <cstdint>

using namespace quillet::notes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TodoReadResult read = TodoFile::parse(bytes);
    if (size == 0 && !read.ok())
        __builtin_trap(); // an empty file is an empty list
    for (const TodoItem &item : read.items) {
        item.noteLines();
        fromDayCount(item.dueDate);
        fromDayCount(item.creationDate);
        fromDayCount(item.completionDate);
    }
    const QByteArray written = TodoFile::serialize(read.items);
    const TodoReadResult again = TodoFile::parse(written);
    // Bytes, not items: a NaN date never equals itself.
    if (!again.ok() || again.items.size() != read.items.size() || TodoFile::serialize(again.items) != written)
        __builtin_trap();
    return 0;
}
