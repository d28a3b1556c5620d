/*
 * Handles invited accounts in two steps: readInvitees checks the form of the request list without
 * looking at the world, and requireInvitable then checks one entry against users, friendships and
 * groups. The link between them is sourceChatGroupId, which the first step sets only for
 * "managed_group" and the second uses to choose its rule.
 */
#include "invitees.h"

#include "http/json_body.h"
#include "social/social_errors.h"
#include "world/world.h"

#include <QSet>

namespace orvat::standin {

namespace {
// Empty for a missing key, a non-integer such as "5" or 5.0, and anything below 1. Unsigned
// numbers too large for qint64 turn negative in the conversion and are refused as well.
std::optional<qint64> positive(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer() || it->get<qint64>() <= 0)
        return std::nullopt;
    return it->get<qint64>();
}
} // namespace

QList<Invitee> readInvitees(const Json &body, const char *key, qsizetype min, qsizetype max,
                            qint64 callerId)
{
    const Fields fields(body);
    const Json &list = fields.array(key, static_cast<std::size_t>(max));
    // Only the lower bound is checked here; the upper one went into the array read above.
    if (static_cast<qsizetype>(list.size()) < min)
        throw ApiError::invalidParameter(QStringLiteral("请选择 %1～%2 位成员").arg(min).arg(max));
    QList<Invitee> invitees;
    QSet<qint64> seen;
    for (const Json &entry : list) {
        if (!entry.is_object())
            throw fields.invalid(key);
        Invitee invitee;
        const auto userId = positive(entry, "user_id");
        const auto source = entry.find("source_type");
        if (!userId || source == entry.end() || !source->is_string())
            throw fields.invalid(key);
        invitee.userId = *userId;
        invitee.sourceType = toQString(source->get<std::string>());
        // The key test must come first, because indexing a const object with a missing key is
        // undefined. An explicit null counts as no group, so a "friend" entry may carry one.
        const bool hasSourceGroup =
            entry.contains("source_chat_group_id") && !entry["source_chat_group_id"].is_null();
        if (invitee.sourceType == QLatin1String("managed_group")) {
            invitee.sourceChatGroupId = positive(entry, "source_chat_group_id");
            if (!invitee.sourceChatGroupId)
                throw fields.invalid(key);
        } else if (invitee.sourceType != QLatin1String("friend") || hasSourceGroup) {
            // Reached by an unknown source type, and by a "friend" that names a source group.
            throw fields.invalid(key);
        }
        if (invitee.userId == callerId)
            throw ApiError::invalidParameter(QStringLiteral("不能邀请自己"));
        if (seen.contains(invitee.userId))
            throw ApiError::invalidParameter(QStringLiteral("同一位用户只能邀请一次"));
        seen.insert(invitee.userId);
        invitees.append(invitee);
    }
    return invitees;
}

void requireInvitable(const World &world, qint64 callerId, const Invitee &invitee,
                      bool mayPickFromManagedGroups)
{
    const auto user = world.users.byId(invitee.userId);
    if (!user || user->isRestricted())
        throw ApiError::notFound(QStringLiteral("被邀请的用户不存在"));
    // Without a source group, friendship decides. With one, friendship isn't asked for: managing
    // the group and the invitee's active membership take its place.
    if (!invitee.sourceChatGroupId) {
        if (!world.friendships.areFriends(callerId, invitee.userId))
            throw forbidden(QStringLiteral("只能邀请你的好友"));
        return;
    }
    if (!mayPickFromManagedGroups)
        throw forbidden(QStringLiteral("只有群主或管理员可以从管理的群中邀请成员"));
    const auto source = world.social.groups.find(*invitee.sourceChatGroupId);
    const auto manager = source ? world.social.groups.member(source->id, callerId) : std::nullopt;
    const auto member =
        source ? world.social.groups.member(source->id, invitee.userId) : std::nullopt;
    // A missing group leaves both members empty, and testing `source` first keeps it from being
    // dereferenced.
    if (!source || !source->isActive() || !manager || !manager->isManager() || !member ||
        !member->isActive())
        throw forbidden(QStringLiteral("只能从你管理的群中邀请其成员"));
}

} // namespace orvat::standin
