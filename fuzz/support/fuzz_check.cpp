/*
 * Prints the broken invariant to standard error, then ends the process with abort.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace orvat::fuzz {

void fail(std::string_view invariant)
{
    // The length goes in explicitly because a string_view need not end in a null.
    std::fprintf(stderr, "fuzz: invariant broken: %.*s\n", int(invariant.size()),
                 invariant.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace orvat::fuzz
