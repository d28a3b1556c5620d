#pragma once

#include "app/session/access_token_subject.h"
#include "app/session/session_state.h"

#include <optional>

namespace orvat {

// The numeric account whose caches a sign-out clears: the session's user id
// when it is an integer, else the positive `sub` claim of its access token.
std::optional<qint64> endingAccountId(const SessionState &session);

} // namespace orvat
