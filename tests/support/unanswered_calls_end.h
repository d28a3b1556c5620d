#pragma once

#include <memory>

namespace orvat::test {

// Ends a scripted fake's unanswered calls when it goes. A coroutine waiting on
// such a call holds the fake, and the fake holds the call, so neither would
// ever be freed. Declared after the fake and before what calls it, it runs
// once those are gone, as an answer arriving after the app ended would.
template <typename Fake> struct UnansweredCallsEnd
{
    std::shared_ptr<Fake> fake;
    ~UnansweredCallsEnd() { fake->abandonUnanswered(); }
};

} // namespace orvat::test
