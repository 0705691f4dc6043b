// The ELF section reader and the version table parser on arbitrary bytes.
#include "versioninfo.h"

#include <cstdint>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const versioninfo::Section s = versioninfo::findElfSection(bytes);
    const auto fromSection = versioninfo::parseTable(s.data);
    const auto direct = versioninfo::parseTable(bytes);
    // Whatever parses must survive being built and parsed again.
    if (versioninfo::parseTable(versioninfo::buildTable(direct)).size() != direct.size())
        __builtin_trap();
    (void)versioninfo::lookup(fromSection, QStringLiteral("041604E4"), QStringLiteral("FileVersion"));
    return 0;
}
