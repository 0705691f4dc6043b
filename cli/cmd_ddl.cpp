#include "commands.h"

#include <cstdio>

namespace quillet::cli {

int printDdl(const Options &)
{
    std::fputs("quillet-cli ddl: not available yet\n", stderr);
    return 2;
}

} // namespace quillet::cli
