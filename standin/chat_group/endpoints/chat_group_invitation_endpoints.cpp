/*
 * Handles invitations into a group from creation to their end: a member invites accounts, each
 * side lists its invitations, the invitee accepts or rejects, and the inviter withdraws. The
 * group's join policy decides at creation whether invitees become members at once or get a join
 * application tied to the invitation. The three writing handlers share one order: look for a
 * recorded answer to the same request, check the state, then change rows and record the new answer
 * inside one transaction. Replies show an invitation from the caller's side, as incoming or
 * outgoing.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "chat_group/chat_group_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "chat_group/group_membership.h"
#include "chat_group/group_mirror.h"
#include "http/idempotent_request.h"
#include "chat_group/invitees.h"
#include "social/social_errors.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
constexpr int kInvitationPage = 50;

// Invitees of an open group join at once (each told by a social event); in a
// group that takes applications every invitee, whoever invited, becomes an
// application the managers decide, and each application tells every other
// manager. Accounts already in the group or already waiting are left out of
// the answer.
Reply createInvitations(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    // The body is checked before the lookup of an earlier answer, so a malformed request is
    // refused even when it is repeated.
    const QList<Invitee> invitees =
        readInvitees(body, "invitees", 1, kMaxInviteesPerCommand, userId);
    IdempotentRequest write(m.world, route);
    // Must come before the state is looked at: on a retry of a successful request the invitees are
    // already members or applicants, and the loop below would leave them all out and answer an
    // empty list.
    if (auto replay = write.replay())
        return *replay;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    const ChatGroupMember inviter = requireMember(m.world, group, userId);
    const bool direct = group.joinPolicy == QLatin1String("open");

    QList<qint64> newcomers;
    for (const Invitee &invitee : invitees) {
        // Throws for an invitee who may not be invited, which refuses the whole list; nothing has
        // been written yet, as this loop ends before the transaction begins.
        requireInvitable(m.world, userId, invitee, inviter.isManager());
        const auto member = m.world.social.groups.member(groupId, invitee.userId);
        if ((member && member->isActive()) ||
            m.world.social.joinApplications.pendingOf(groupId, invitee.userId))
            continue;
        newcomers.append(invitee.userId);
    }
    // Counts only those who will really join: of 5 invitees with 2 already in the group, room for
    // 3 is needed. With applications nobody joins yet, so room is not checked here.
    if (direct)
        requireRoom(m.world, group, static_cast<int>(newcomers.size()));

    Database::Transaction transaction(m.world.db());
    GroupMirror mirror(m.world, m.im);
    OrderedJson items = OrderedJson::array();
    for (const qint64 invitee : newcomers) {
        GroupInvitation invitation;
        if (direct) {
            // The person is already in, so the invitation is stored as "active" straight away, as
            // a record without an application.
            admitMember(m.world, mirror, group, invitee, userId, m.now());
            invitation = m.world.social.invitations.add(groupId, userId, invitee, std::nullopt,
                                                        QStringLiteral("active"), m.now());
        } else {
            // The application is added first because the invitation stores its id; that link marks
            // it as one for the managers to decide.
            const JoinApplication application = m.world.social.joinApplications.add(
                groupId, invitee, QString(), QStringLiteral("member_invite"), userId, m.now());
            invitation = m.world.social.invitations.add(groupId, userId, invitee, application.id,
                                                        QStringLiteral("pending"), m.now());
        }
        items.push_back(invitationJson(m.world, invitation, InvitationDirection::outgoing));
    }
    // One event for each newcomer and each manager other than the inviter: 3 newcomers and 2 other
    // managers give 6 events. The member list is read once, since applications don't change it.
    if (!direct) {
        const QList<ChatGroupMember> members = m.world.social.groups.activeMembers(groupId);
        for (qsizetype i = 0; i < newcomers.size(); ++i) {
            for (const ChatGroupMember &member : members) {
                if (member.isManager() && member.userId != userId)
                    m.world.socialEvents.add(member.userId, QStringLiteral("group.application"),
                                             QStringLiteral("group_notices"), groupId, true,
                                             m.now());
            }
        }
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // Recorded before the commit, so the new rows and the answer a retry will get are stored
    // together or not at all.
    Reply reply = write.answer(data, m.now());
    transaction.commit();
    return reply;
}

// One list for both sides of an invitation; the direction is required and also sets the view in
// which each item is written.
Reply invitations(const EndpointContext &m, const RouteContext &route)
{
    const auto directionText = route.request.queryValue(QStringLiteral("direction"));
    InvitationDirection direction;
    // Compares the optional itself: an absent value equals neither word and so ends in the error
    // branch.
    if (directionText == QStringLiteral("incoming"))
        direction = InvitationDirection::incoming;
    else if (directionText == QStringLiteral("outgoing"))
        direction = InvitationDirection::outgoing;
    else
        throw ApiError::invalidParameter(QStringLiteral("查询参数 direction 无效"));
    // Checks only the form of the status, not whether such a status exists; a well-formed unknown
    // word goes on to the query as a filter. Static, so the pattern is built once.
    static const QRegularExpression statusPattern(QStringLiteral("^[a-z_]{1,32}$"));
    auto status = route.request.queryValue(QStringLiteral("status"));
    // "status=" with nothing after it counts as no filter.
    if (status && status->isEmpty())
        status.reset();
    if (status && !statusPattern.match(*status).hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kInvitationPage);
    // The query is bound to the signed-in account, so nobody can list another's invitations by
    // changing parameters.
    const auto page =
        m.world.social.invitations.page(route.auth().userId, direction, status, cursor, limit);
    OrderedJson items = OrderedJson::array();
    for (const GroupInvitation &invitation : page.items)
        items.push_back(invitationJson(m.world, invitation, direction));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().id).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return Reply::data(data);
}

// The invitee answers an invitation that waits for it.
Reply decideInvitation(EndpointContext &m, const RouteContext &route)
{
    const qint64 id = pathId(route.params.value(0));
    const Json body = jsonObjectBody(route.request);
    const QString decision = Fields(body).text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw Fields(body).invalid("decision");
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    const auto invitation = m.world.social.invitations.find(id);
    // Someone else's invitation gets the same answer as one that doesn't exist, so ids can't be
    // probed.
    if (!invitation || invitation->inviteeUserId != userId)
        throw ApiError::notFound(QStringLiteral("邀请不存在"));
    // Tested before the pending state, so that an invitation left to the managers gets its own
    // message and the invitee can't decide it.
    if (!invitation->awaitsInvitee())
        throw stateConflict(QStringLiteral("该邀请正在等待群管理员审核"));
    if (!invitation->isPending())
        throw stateConflict(QStringLiteral("邀请已处理或已失效"));
    const auto group = m.world.social.groups.find(invitation->groupId);
    // Applies to both decisions: in a dissolved group an invitation can't be rejected either.
    if (!group || !group->isActive())
        throw stateConflict(QStringLiteral("群聊不存在或已解散"));

    Database::Transaction transaction(m.world.db());
    if (decision == QLatin1String("accept")) {
        const auto member = m.world.social.groups.member(group->id, userId);
        // The invitee may have joined some other way since being invited. Then no room is needed
        // and nobody is admitted twice; the invitation is just closed as "active". A former member
        // whose row is inactive is admitted again.
        if (!member || !member->isActive()) {
            requireRoom(m.world, *group, 1);
            const auto inviter = m.world.social.groups.member(group->id, invitation->inviterUserId);
            GroupMirror mirror(m.world, m.im);
            // An inviter who has left the group is not named as the one who added the member; the
            // invitee's own id is used instead.
            admitMember(m.world, mirror, *group, userId,
                        inviter && inviter->isActive() ? invitation->inviterUserId : userId,
                        m.now(), AdmissionNotice::none);
        }
        m.world.social.invitations.setStatus(id, QStringLiteral("active"), m.now());
    } else {
        m.world.social.invitations.setStatus(id, QStringLiteral("rejected"), m.now());
    }
    // Read again because `invitation` was fetched before setStatus and still holds the old status.
    Reply reply = write.answer(invitationJson(m.world, *m.world.social.invitations.find(id),
                                              InvitationDirection::incoming),
                               m.now());
    transaction.commit();
    return reply;
}

// The inviter withdraws an invitation that still waits for the invitee.
Reply cancelInvitation(EndpointContext &m, const RouteContext &route)
{
    const qint64 id = pathId(route.params.value(0));
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    // The group is not looked at, so an invitation can be withdrawn even after the group was
    // dissolved.
    const auto invitation = m.world.social.invitations.find(id);
    if (!invitation || invitation->inviterUserId != userId)
        throw ApiError::notFound(QStringLiteral("邀请不存在"));
    // Once the managers have it, or it was answered or withdrawn, the inviter can't take it back;
    // both cases share one message, unlike in decideInvitation.
    if (!invitation->awaitsInvitee() || !invitation->isPending())
        throw stateConflict(QStringLiteral("邀请已处理或已失效"));
    // As above, the status change and the recorded answer are committed together, so a retry gets
    // the first reply and not a conflict.
    Database::Transaction transaction(m.world.db());
    m.world.social.invitations.setStatus(id, QStringLiteral("canceled"), m.now());
    Reply reply = write.answer(invitationJson(m.world, *m.world.social.invitations.find(id),
                                              InvitationDirection::outgoing),
                               m.now());
    transaction.commit();
    return reply;
}
} // namespace

void addChatGroupInvitationRoutes(Router &router, EndpointContext &context)
{
    // The handlers hold this pointer after the function returns, so the context must outlive the
    // router's use of them.
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/api/v1/chat-groups/{id}/invitations"), Access::SignedIn,
               [m](const RouteContext &r) { return createInvitations(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/me/chat-group-invitations"), Access::SignedIn,
               [m](const RouteContext &r) { return invitations(*m, r); });
    router.add("POST", QStringLiteral("/api/v1/chat-group-invitations/{id}/decisions"),
               Access::SignedIn, [m](const RouteContext &r) { return decideInvitation(*m, r); });
    router.add("DELETE", QStringLiteral("/api/v1/chat-group-invitations/{id}"), Access::SignedIn,
               [m](const RouteContext &r) { return cancelInvitation(*m, r); });
}

} // namespace orvat::standin
