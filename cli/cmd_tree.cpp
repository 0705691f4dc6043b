#include "commands.h"

#include <cstdio>

namespace quillet::cli {

int printTree(const Options &)
{
    std::fputs("quillet-cli tree: not available yet\n", stderr);
    return 2;
}

} // namespace quillet::cli
