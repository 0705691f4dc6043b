#include "commands.h"

#include <cstdio>

namespace quillet::cli {

int runQuery(const Options &)
{
    std::fputs("quillet-cli query: not available yet\n", stderr);
    return 2;
}

} // namespace quillet::cli
