#include "commands.h"

#include <cstdio>

namespace quillet::cli {

int listUsers(const Options &)
{
    std::fputs("quillet-cli users: not available yet\n", stderr);
    return 2;
}

} // namespace quillet::cli
