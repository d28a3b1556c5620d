#pragma once

#include "app/session/session_state.h"
#include "framework/state/provider.h"

#include <QString>
#include <optional>

namespace orvat {

// Whose home tab it is: the session store's authentication counter and the
// user id exactly as the session holds it. Either part changing is a new tab.
struct HomeSessionKey
{
    qint64 authentication = 0;
    std::optional<QString> userId;

    // The identity follow broadcasts carry for this key (the id trimmed).
    SessionIdentity identity() const;

    friend bool operator==(const HomeSessionKey &, const HomeSessionKey &) = default;
};

size_t qHash(const HomeSessionKey &key, size_t seed = 0) noexcept;

HomeSessionKey homeSessionKeyOf(Ref &ref);
inline const Provider<HomeSessionKey> homeSessionKeyProvider(homeSessionKeyOf);

} // namespace orvat
