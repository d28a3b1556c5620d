/*
 * Takes accounts into and out of groups, in the stored membership and in the IM group. The stored
 * row is saved first and GroupMirror is called after it; for an admission, the outcome is kept in
 * providerSyncStatus. An account that joins by itself stays pending there until a later
 * settleSelfJoinSync call brings it into the IM group.
 */
#include "group_membership.h"

#include "group_mirror.h"
#include "social/social_errors.h"
#include "group_notices.h"
#include "world/world.h"

namespace orvat::standin {

void requireRoom(const World &world, const ChatGroupRecord &group, int joining)
{
    // Filling the group exactly is allowed: with 198 active members and a limit of 200, two more
    // may join and three may not.
    if (world.social.groups.activeMemberCount(group.id) + joining > group.memberLimit)
        throw stateConflict(QStringLiteral("群成员已满"));
}

ChatGroupMember admitMember(World &world, GroupMirror &mirror, const ChatGroupRecord &group,
                            qint64 userId, qint64 operatorUserId, qint64 now,
                            AdmissionNotice notice)
{
    const auto previous = world.social.groups.member(group.id, userId);
    // An active member is returned as it is, with no new version, notice or IM call.
    if (previous && previous->isActive())
        return *previous;
    ChatGroupMember member;
    member.groupId = group.id;
    member.userId = userId;
    member.role = QStringLiteral("member");
    member.status = QStringLiteral("active");
    member.providerSyncStatus = QStringLiteral("pending");
    // A returning member continues the old count, 4 becoming 5, so clients that saw the earlier
    // membership can tell this one is newer.
    member.version = previous ? previous->version + 1 : 1;
    member.joinedAt = now;
    world.social.groups.saveMember(member);
    // Runs however the account got in, so no application stays pending for someone who is already
    // a member.
    if (const auto application = world.social.joinApplications.pendingOf(group.id, userId)) {
        world.social.joinApplications.setStatus(application->id, QStringLiteral("approved"), now);
        world.social.invitations.settleApplication(application->id, QStringLiteral("active"), now);
    }
    // When the IM side refuses, the row is marked failed but the membership stands.
    if (group.providerConfirmed && operatorUserId != userId) {
        member.providerSyncStatus = mirror.addMember(group, userId, operatorUserId)
                                        ? QStringLiteral("synced")
                                        : QStringLiteral("failed");
        world.social.groups.saveMember(member);
    }
    if (operatorUserId != userId && notice == AdmissionNotice::toMember)
        world.socialEvents.add(userId, QStringLiteral("group.approved"),
                               QStringLiteral("group_detail"), group.id, true, now);
    return member;
}

void settleSelfJoinSync(World &world, GroupMirror &mirror, const ChatGroupRecord &group,
                        qint64 userId, qint64 now)
{
    auto member = world.social.groups.member(group.id, userId);
    // Someone who joined at 10000 is left alone until 13000. Only a pending row passes, so a
    // failed attempt is not repeated here.
    if (!member || !member->isActive() || !group.providerConfirmed ||
        member->providerSyncStatus != QLatin1String("pending") ||
        now < member->joinedAt + kSelfJoinImSyncDelayMs)
        return;
    member->providerSyncStatus = mirror.addMember(group, userId, userId) ? QStringLiteral("synced")
                                                                         : QStringLiteral("failed");
    world.social.groups.saveMember(*member);
}

void endMembership(World &world, GroupMirror &mirror, const ChatGroupRecord &group,
                   ChatGroupMember member, MembershipEnd how, qint64 operatorUserId, qint64 now)
{
    // The row is kept and its privileges cleared, so neither a manager's role nor a mute outlasts
    // the membership. The changes are made on a copy; the caller's own record keeps its old
    // values.
    member.status = how == MembershipEnd::left ? QStringLiteral("left") : QStringLiteral("removed");
    member.role = QStringLiteral("member");
    member.muteUntil.reset();
    member.version += 1;
    world.social.groups.saveMember(member);
    // The group's managers see who left and who was removed.
    GroupNotices(world.db())
        .addRemoval(group.id, member.userId,
                    how == MembershipEnd::left ? QStringLiteral("主动退出")
                                               : QStringLiteral("management"),
                    now);
    // Leaving is the member's own act in the IM group, so operatorUserId matters for a removal
    // only.
    if (how == MembershipEnd::left) {
        mirror.memberLeft(group, member.userId);
        return;
    }
    // The desktop feed has no removal events; the removed member's lists
    // follow from the IM side.
    mirror.removeMember(group, member.userId, operatorUserId);
}

} // namespace orvat::standin
