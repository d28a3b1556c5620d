/*
 * Maps the destination named in a push or a social event to the providers that have to reload.
 * Lists and controllers are invalidated, while invitations, management notices and group
 * membership are signalled through notifiers. Fields are read leniently, so malformed data or an
 * unknown destination still refreshes the summary and nothing more.
 */
#include "social_push_refresh.h"

#include "app/api/chat_group/group_governance_repository.h"
#include "app/api/friend/friend_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/services/desktop/desktop_social_event.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/messages/social_invitation_refresh.h"
#include "app/viewmodels/friend/friend_request_providers.h"
#include "app/viewmodels/group_notice/group_notice_controller.h"

#include <QString>

namespace orvat {

namespace {

// Anything but a string or null becomes its JSON text, so a group id sent as 42 or as "42" reads
// the same.
QString textOf(const nlohmann::json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// A missing member and data that is no object both give a null string, which matches none of the
// destinations.
QString memberText(const nlohmann::json &data, const char *key)
{
    if (!data.is_object())
        return QString();
    const auto found = data.find(key);
    return found == data.end() ? QString() : textOf(*found);
}

void raise(const Ref &ref, const StateProvider<qint64> &counter)
{
    ref.read(counter.notifier()).update([](qint64 value) { return value + 1; });
}

void reloadGroupNotices(const Ref &ref)
{
    ref.invalidate(groupNoticeControllerProvider);
}

} // namespace

void refreshSocialPushDestination(const Ref &ref, const nlohmann::json &data)
{
    ref.invalidate(messageCenterSummaryProvider);
    const QString destination = memberText(data, "destination");
    if (destination == QLatin1String("friend_requests") ||
        destination == QLatin1String("friend_requests_outgoing")) {
        ref.invalidate(incomingFriendRequestsProvider);
        ref.invalidate(outgoingFriendRequestsProvider);
        ref.invalidate(friendsProvider);
    } else if (destination == QLatin1String("group_invitations")) {
        raise(ref, socialInvitationRefreshProvider);
        reloadGroupNotices(ref);
    } else if (destination == QLatin1String("group_notices")) {
        raise(ref, socialInvitationRefreshProvider);
        reloadGroupNotices(ref);
        raise(ref, groupManagementNoticeRefreshProvider);
        ref.read(chatGroupMembershipRefreshProvider.notifier()).markGroupChanged();
    } else if (destination == QLatin1String("group_detail")) {
        // `fits` stays false without an id and turns false for a number above 9223372036854775807.
        // Those, zero and negative ids mark no group.
        const std::optional<QString> id = decimal_text::canonical(memberText(data, "group_id"));
        bool fits = false;
        const qint64 groupId = id ? id->toLongLong(&fits) : 0;
        if (fits && groupId > 0)
            ref.read(chatGroupMembershipRefreshProvider.notifier()).markGroupChanged(groupId);
    }
}

SocialPushRefresh makeSocialPushRefresh(Ref &ref)
{
    // The ref is captured by value because the returned function outlives the factory's reference
    // parameter.
    return [ref](const nlohmann::json &data) { refreshSocialPushDestination(ref, data); };
}

} // namespace orvat
