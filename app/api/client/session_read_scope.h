#pragma once

#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <functional>

namespace orvat {

// What a repository of the signed-in session needs to bind its reads to the
// session that built it: whether that session still holds (the same
// identity, still signed in, no sign-out under way) and a token that cancels
// its reads when the build ends.
struct SessionReadScope
{
    std::function<bool()> isCurrent;
    CancellationToken cancelToken;
};

enum class SessionEndAbortsReads { whenRebuilt, atOnce };

// Watches the session identity, the signed-in state and the termination
// barrier from a provider's builder, so a change rebuilds the provider and
// its end cancels the reads of the build before. `atOnce` also cancels them
// the moment the session changes, for a provider that is read but not
// watched and so is rebuilt only when next read.
SessionReadScope
watchSessionReadScope(Ref &ref, SessionEndAbortsReads abort = SessionEndAbortsReads::whenRebuilt);

} // namespace orvat
