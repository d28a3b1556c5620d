#pragma once

#include "app/session/session_state.h"

#include <optional>

namespace orvat {

// The numeric account whose caches a sign-out clears: the session's user id
// when it is an integer, else the positive `sub` claim of its access token.
std::optional<qint64> endingAccountId(const SessionState &session);

// The positive `sub` claim of a three-part token's payload (base64url JSON
// object; the claim an integer, a whole number or a text of one). Nothing for
// anything else; never fails.
std::optional<qint64> accessTokenSubject(const std::optional<QString> &accessToken);

} // namespace orvat
