/*
 * Weighs the loaded profile and the cached user against the session: either can allow access, but
 * only when its id matches the session's user.
 */
#include "creator_access.h"

namespace orvat {

namespace {

bool activeCreatorProfile(const MineProfile &profile)
{
    return profile.status == QLatin1String("normal") && profile.verified &&
           profile.creatorStatus == QLatin1String("active") && profile.creatorId.has_value();
}

} // namespace

CreatorAccess decideCreatorAccess(const SessionState &session, const std::optional<OVUser> &cached,
                                  const AsyncValue<MineProfile> &profile)
{
    const QString userId = session.userId.value_or(QString()).trimmed();
    const bool cachedBelongs = cached && !userId.isEmpty() && cached->id() == userId;
    bool ok = false;
    // An id that is empty or no number leaves `ok` false, so the 0 it yields cannot match a
    // profile.
    const qint64 numericId = userId.toLongLong(&ok);
    const MineProfile *value = profile.valueOrNull();
    const bool profileBelongs = value && ok && value->id == numericId;

    if (profileBelongs && activeCreatorProfile(*value))
        return CreatorAccess::allowed;
    if (cachedBelongs && cached->isActiveCreator() && cached->creatorId().has_value())
        return CreatorAccess::allowed;
    if (!session.isAuthenticated())
        return CreatorAccess::refused;
    // Once either source is known to belong to the user, its refusal stands, even while the
    // profile loads again.
    if (!profileBelongs && !cachedBelongs && profile.isLoading())
        return CreatorAccess::waiting;
    return CreatorAccess::refused;
}

} // namespace orvat
