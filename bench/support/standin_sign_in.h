#pragma once

#include "app/session/auth_token_snapshot.h"

#include <QString>
#include <optional>

namespace orvat::standin {
class StandinServer;
}

namespace orvat::bench {

// Signs `phone` in against the stand-in with its fixed SMS code, as the
// sign-in page would; nothing when the service refuses.
std::optional<AuthTokenSnapshot> signIn(const standin::StandinServer &server, const QString &phone);

} // namespace orvat::bench
