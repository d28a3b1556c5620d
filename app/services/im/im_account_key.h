#pragma once

#include "app/session/session_state.h"

#include <QString>
#include <optional>

namespace orvat {

// Which account a session belongs to, for noticing account changes: "sub:"
// and the access token's trimmed `sub` claim, else "token:" and the whole
// token; nothing without a token or when it is not three dot-separated parts.
// Only compared, never logged or stored.
std::optional<QString> imAccountKey(const SessionState &state);

} // namespace orvat
