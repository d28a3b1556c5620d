/*
 * Derives the viewer's creator id from the session and the current user.
 */
#include "home_viewer_creator_id.h"

#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"

namespace orvat {

std::optional<qint64> homeViewerCreatorIdOf(Ref &ref)
{
    // Both stores are watched before the first return, so a change in either computes the id again
    // even while the result is empty.
    const SessionState &session = ref.watch(sessionStoreProvider);
    const std::optional<OVUser> &user = ref.watch(ovCurrentUserProvider);
    if (!session.isAuthenticated() || !user || !session.userId ||
        user->id().trimmed() != session.userId->trimmed() || !user->creatorId())
        return std::nullopt;
    bool ok = false;
    const qint64 id = user->creatorId()->trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

} // namespace orvat
