#include "commands.h"

#include <cstdio>

namespace quillet::cli {

int runScript(const Options &)
{
    std::fputs("quillet-cli run: not available yet\n", stderr);
    return 2;
}

} // namespace quillet::cli
