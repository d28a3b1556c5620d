/*
 * Overlays the cached current user's avatar and nickname on a creator summary when it is their
 * own; other summaries come back unchanged.
 */
#include "creator_display_profile.h"

#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {
QString storeUserId(const SessionState &session)
{
    return session.userId.value_or(QString()).trimmed();
}
} // namespace

CreatorSummary creatorDisplayProfile(Ref &ref, const CreatorSummary &summary)
{
    const std::optional<OVUser> user = ref.watch(ovCurrentUserProvider);
    // Selecting the trimmed id avoids rebuilds for other session changes. When it is empty, the
    // account comparison below is skipped.
    const QString sessionUserId = ref.watch(sessionStoreProvider.select(storeUserId));
    if (!user || !user->creatorId() || user->creatorId()->trimmed() != QString::number(summary.id))
        return summary;
    // The cached user may still be the previous account's.
    if (!sessionUserId.isEmpty() && sessionUserId != user->id().trimmed())
        return summary;
    // A missing avatar is passed as an empty string, while a missing nickname keeps the summary's
    // name.
    return summary.copyWith({.avatarUrl = user->avatarUrl().value_or(QString()),
                             .displayName = user->nickname().value_or(summary.displayName)});
}

} // namespace orvat
