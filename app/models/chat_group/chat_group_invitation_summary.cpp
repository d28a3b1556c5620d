/*
 * Decodes a group invitation that may arrive in several shapes, flat or with nested group and
 * inviter objects, into one summary. Flat keys are tried before nested ones, and the absence of an
 * application id marks the older kind, on which canCancelLegacy depends.
 */
#include "chat_group_invitation_summary.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupInvitationSummary ChatGroupInvitationSummary::fromJson(const Json &object)
{
    using namespace groupjson;
    const Json &group = nested(object, "group");
    const Json &inviter = nested(object, "inviter");
    // Chooses by whether a field was found, not by what it holds: once one is found the later ones
    // aren't tried, even if its value then decodes to the fallback.
    const auto firstOf = [](const Json *a, const Json *b, const Json *c = nullptr) {
        return a ? a : (b ? b : c);
    };
    ChatGroupInvitationSummary i;
    // This id may be an application's: with only application_id set to 8, the id is 8 and the
    // invitation isn't legacy.
    i.id = integer(first(object, {"id", "invitation_id", "application_id"}));
    i.chatGroupId = integer(firstOf(at(object, "chat_group_id"), at(group, "id")));
    i.chatGroupName =
        text(firstOf(at(object, "chat_group_name"), at(object, "group_name"), at(group, "name")),
             i.chatGroupName);
    i.counterpartNickname = text(firstOf(at(object, "counterpart_nickname"),
                                         at(object, "inviter_nickname"), at(inviter, "nickname")),
                                 i.counterpartNickname);
    i.counterpartAvatarUrl =
        text(firstOf(at(object, "counterpart_avatar_url"), at(object, "inviter_avatar_url"),
                     at(inviter, "avatar_url")));
    // A missing status keeps the default "pending", so an older invitation sent without one can be
    // cancelled.
    i.status = text(first(object, {"membership_status", "status"}), i.status);
    i.createdAt = timestamp(at(object, "created_at"));
    i.inviterUserId = integer(at(object, "inviter_user_id"));
    i.inviteeUserId = integer(first(object, {"invitee_user_id", "user_id"}));
    i.isLegacyInvitation = at(object, "application_id") == nullptr;
    return i;
}

bool ChatGroupInvitationSummary::canCancelLegacy() const
{
    return isLegacyInvitation && status == QStringLiteral("pending");
}

} // namespace orvat
