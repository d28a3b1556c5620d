/*
 * Derives the home tab's key from the session store and turns it into the trimmed identity that
 * follow events are compared with.
 */
#include "home_session_key.h"

#include "app/session/session_store.h"

#include <QHashFunctions>

namespace orvat {

SessionIdentity HomeSessionKey::identity() const
{
    return SessionIdentity{authentication,
                           userId ? std::optional<QString>(userId->trimmed()) : std::nullopt};
}

size_t qHash(const HomeSessionKey &key, size_t seed) noexcept
{
    // Presence is hashed as well, because a missing id and an empty one both give an empty string
    // here.
    return qHashMulti(seed, key.authentication, key.userId.has_value(),
                      key.userId.value_or(QString()));
}

HomeSessionKey homeSessionKeyOf(Ref &ref)
{
    const SessionState &session = ref.watch(sessionStoreProvider);
    return HomeSessionKey{session.generation, session.userId};
}

} // namespace orvat
