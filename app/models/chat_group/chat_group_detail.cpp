/*
 * Decodes a group's detail and derives from it what the viewer may do. Group fields come from the
 * object itself, while the viewer's role, status and mute come from its nested membership. The
 * predicates compare the decoded status and role texts exactly, so an unknown value matches none
 * of them. They read the group's status and the viewer's membership status separately, and the two
 * must not be confused, as both use "active".
 */
#include "chat_group_detail.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupDetail ChatGroupDetail::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupDetail d;
    const Json &membership = nested(object, "membership");
    d.id = integer(at(object, "id"));
    d.memberCount = integer(at(object, "member_count"));
    // The member count must be read first, because the shown name is worked out from the name and
    // the count.
    d.name = shownGroupName(at(object, "name"), d.memberCount);
    d.description = text(at(object, "description"));
    // Here and below, a field's current value is passed as the fallback, so the defaults are
    // stated once, in the struct.
    d.status = text(at(object, "status"), d.status);
    d.joinPolicy = text(at(object, "join_policy"), d.joinPolicy);
    d.pinnedNotice = text(at(object, "pinned_notice"));
    d.providerGroupId = optionalText(at(object, "provider_group_id"));
    d.syncStatus = text(at(object, "sync_status"), d.syncStatus);
    d.canEnterChat = strictFlag(at(object, "can_enter_chat"));
    d.viewerRole = text(at(membership, "role"), d.viewerRole);
    d.membershipStatus = text(at(membership, "status"), d.membershipStatus);
    d.avatarUrl = text(at(object, "avatar_url"));
    const qint64 limit = integer(at(object, "member_limit"));
    d.memberLimit = limit > 0 ? limit : 20;
    d.providerSyncStatus = text(at(membership, "provider_sync_status"), d.providerSyncStatus);
    d.viewerMuteUntil = timestamp(at(membership, "mute_until"));
    d.version = integer(at(object, "version"));
    d.dissolutionConfirmationToken =
        optionalText(at(nested(object, "dissolution"), "confirmation_token"));
    d.clientCreationPending = strictFlag(at(object, "client_creation_pending"));
    d.groupCode = text(at(object, "group_code"));
    d.groupHandle = optionalText(at(object, "group_handle"));
    d.searchByCodeEnabled = lenientFlag(at(object, "search_by_code_enabled"));
    const Json *receipts = at(object, "read_receipts_enabled");
    // The absent case is tested apart from the value because receipts are on by default, unlike
    // the other flags here.
    d.readReceiptsEnabled = !receipts || lenientFlag(receipts);
    return d;
}

bool ChatGroupDetail::isActive() const
{
    return status == QStringLiteral("active");
}

bool ChatGroupDetail::isJoined() const
{
    return membershipStatus == QStringLiteral("active");
}

bool ChatGroupDetail::isPending() const
{
    return membershipStatus == QStringLiteral("pending");
}

// Any membership status other than active or pending counts as outside the group, an unknown one
// included, so such a viewer may join while the group is active.
bool ChatGroupDetail::canJoin() const
{
    return isActive() && !isJoined() && !isPending();
}

// The group's own status isn't consulted: a viewer can withdraw or leave even when the group is
// disabled.
bool ChatGroupDetail::canCancelOrLeave() const
{
    return isPending() || (isJoined() && viewerRole != QStringLiteral("owner"));
}

bool ChatGroupDetail::canManageMembers() const
{
    return isActive() && isJoined() &&
           (viewerRole == QStringLiteral("owner") || viewerRole == QStringLiteral("admin"));
}

bool ChatGroupDetail::isViewerMutedAt(const QDateTime &time) const
{
    // The mute ends at its stated time: at that very moment the viewer is no longer muted. No time
    // means no mute.
    return viewerMuteUntil && *viewerMuteUntil > time;
}

} // namespace orvat
