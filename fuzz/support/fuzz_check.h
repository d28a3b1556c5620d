#pragma once

// How a harness says that an invariant broke: it names the invariant on
// standard error and aborts, which libFuzzer records as a crash (keeping the
// input) and which fails the replay of a stored input.

#include <string_view>

namespace orvat::fuzz {

[[noreturn]] void fail(std::string_view invariant);

inline void check(bool holds, std::string_view invariant)
{
    if (!holds)
        fail(invariant);
}

} // namespace orvat::fuzz
