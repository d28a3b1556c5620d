/*
 * Creates a group invitation from one account to another through a control route, with both
 * accounts named in the body instead of taken from a session. The checks run from accounts to
 * group to membership, then an invitation still waiting is returned as it is, and only after that
 * is a new one stored together with the invitee's social event.
 */
#include "chat_group_invitation_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "chat_group/chat_group_json.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

// Refuses a missing key, zero, negatives and other JSON types with the same error; 3.0 and "3" are
// no integers here.
qint64 positiveId(const Json &body, const char *key)
{
    const auto value = body.find(key);
    if (value == body.end() || !value->is_number_integer() || value->get<qint64>() <= 0)
        throw Fields(body).invalid(key);
    return value->get<qint64>();
}

Reply invite(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const UserRecord inviter = controlAccount(m, body, "from_phone");
    const UserRecord invitee = controlAccount(m, body, "to_phone");
    const auto group = m.world.social.groups.find(positiveId(body, "chat_group_id"));
    if (!group || !group->isActive())
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    const auto inviting = m.world.social.groups.member(group->id, inviter.id);
    if (!inviting || !inviting->isActive())
        throw forbidden(QStringLiteral("邀请人不是该群成员"));
    const auto member = m.world.social.groups.member(group->id, invitee.id);
    if (inviter.id == invitee.id || (member && member->isActive()) ||
        m.world.social.joinApplications.pendingOf(group->id, invitee.id))
        throw stateConflict(QStringLiteral("该账号已在群中或已在申请"));

    // Repeating the call returns the first invitation and adds neither a second row nor a second
    // event.
    if (const auto waiting =
            m.world.social.invitations.pendingAnswer(group->id, inviter.id, invitee.id))
        return Reply::data(invitationJson(m.world, *waiting, InvitationDirection::incoming));
    Database::Transaction transaction(m.world.db());
    // The nullopt means no join application belongs to it, even if the group takes applications.
    const GroupInvitation invitation = m.world.social.invitations.add(
        group->id, inviter.id, invitee.id, std::nullopt, QStringLiteral("pending"), m.now());
    m.world.socialEvents.add(invitee.id, QStringLiteral("group.invitation"),
                             QStringLiteral("group_invitations"), group->id, true, m.now());
    // Built before the commit, so a failure while building it leaves the invitation and the event
    // uncommitted.
    Reply reply = Reply::data(invitationJson(m.world, invitation, InvitationDirection::incoming));
    transaction.commit();
    return reply;
}

} // namespace

void addChatGroupInvitationControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    // Public because there is no signed-in user: the inviter comes from "from_phone".
    router.add("POST", QStringLiteral("/control/chat-group-invitations"), Access::Public,
               [m](const RouteContext &r) { return invite(*m, r); });
}

} // namespace orvat::standin
