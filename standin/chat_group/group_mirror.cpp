/*
 * Carries group changes over to the simulated IM service and rebuilds its groups from the stored
 * ones. It translates account ids and role names into IM terms and reports each change as true or
 * false, leaving the stored records untouched. Changes to a group without providerConfirmed count
 * as done without a call. True therefore means that nothing is left to mirror, not that the IM
 * service was reached.
 */
#include "group_mirror.h"

#include "imsdk/sdk/v2tim_constants.h"
#include "world/world.h"

namespace orvat::standin {

GroupMirror::GroupMirror(World &world, ImSimService &im)
    : m_world(world)
    , m_im(im)
{}

// Names other than owner and admin map to a plain member, so an unknown role gains no extra
// rights.
int GroupMirror::imRole(const QString &role)
{
    if (role == QLatin1String("owner"))
        return V2TIM_GROUP_MEMBER_ROLE_SUPER;
    if (role == QLatin1String("admin"))
        return V2TIM_GROUP_MEMBER_ROLE_ADMIN;
    return V2TIM_GROUP_MEMBER_ROLE_MEMBER;
}

// Gives an empty string, not an error, when the account is not found.
QString GroupMirror::imUserIdOf(qint64 userId) const
{
    const auto user = m_world.users.byId(userId);
    return user ? user->imUserId : QString();
}

void GroupMirror::restoreAll()
{
    for (const ChatGroupRecord &group : m_world.social.groups.all()) {
        // Groups the IM service already holds are skipped, so their live state there is not
        // overwritten by the stored one.
        if (!group.isActive() || !group.providerConfirmed ||
            m_im.groupSnapshot(group.providerGroupId))
            continue;
        SimGroupSnapshot snapshot;
        snapshot.id = group.providerGroupId;
        snapshot.type = group.providerGroupType;
        snapshot.name = group.name;
        snapshot.notification = group.pinnedNotice;
        snapshot.faceUrl = group.avatarUrl.value_or(QString());
        // Only active members go into the snapshot; a member without a mute gets the time 0.
        for (const ChatGroupMember &member : m_world.social.groups.activeMembers(group.id))
            snapshot.members.append(
                {imUserIdOf(member.userId), imRole(member.role), member.muteUntil.value_or(0)});
        m_im.restoreGroup(snapshot);
    }
}

bool GroupMirror::setMute(const ChatGroupRecord &group, qint64 userId,
                          std::optional<qint64> untilMs)
{
    if (!group.providerConfirmed)
        return true;
    // An absent time is sent as 0, the same value restoreAll uses for a member without a mute.
    return m_im.setGroupMemberMuteUntil(group.providerGroupId, imUserIdOf(userId),
                                        untilMs.value_or(0))
               .code == 0;
}

bool GroupMirror::addMember(const ChatGroupRecord &group, qint64 userId, qint64 operatorUserId)
{
    if (!group.providerConfirmed)
        return true;
    const QString imUserId = imUserIdOf(userId);
    // Asks whether the account has a role at all, not which one. Adding someone who is already
    // there thus succeeds without a second call.
    if (m_im.groupMemberRole(group.providerGroupId, imUserId))
        return true;
    // Code 0 alone is not taken as proof: the account must also be found in the group afterwards,
    // or admitMember would record synced for someone who is not in it.
    return m_im.addGroupMembers(group.providerGroupId, imUserIdOf(operatorUserId), {imUserId})
                   .code == 0 &&
           m_im.groupMemberRole(group.providerGroupId, imUserId).has_value();
}

bool GroupMirror::removeMember(const ChatGroupRecord &group, qint64 userId, qint64 operatorUserId)
{
    if (!group.providerConfirmed)
        return true;
    return m_im.kickGroupMembers(group.providerGroupId, imUserIdOf(operatorUserId),
                                 {imUserIdOf(userId)})
               .code == 0;
}

bool GroupMirror::memberLeft(const ChatGroupRecord &group, qint64 userId)
{
    if (!group.providerConfirmed)
        return true;
    return m_im.quitGroup(group.providerGroupId, imUserIdOf(userId)).code == 0;
}

bool GroupMirror::setRole(const ChatGroupRecord &group, qint64 userId, const QString &role,
                          qint64 operatorUserId)
{
    if (!group.providerConfirmed)
        return true;
    return m_im.setGroupMemberRole(group.providerGroupId, imUserIdOf(operatorUserId),
                                   {imUserIdOf(userId)}, imRole(role))
               .code == 0;
}

// Hands over the IM group only; the owner and roles in the stored group are not changed here.
bool GroupMirror::transferOwner(const ChatGroupRecord &group, qint64 newOwnerUserId,
                                qint64 operatorUserId)
{
    if (!group.providerConfirmed)
        return true;
    return m_im.transferGroupOwner(group.providerGroupId, imUserIdOf(operatorUserId),
                                   imUserIdOf(newOwnerUserId))
               .code == 0;
}

bool GroupMirror::changeInfo(const ChatGroupRecord &group, const SimGroupInfoChange &change,
                             qint64 operatorUserId)
{
    if (!group.providerConfirmed)
        return true;
    return m_im.changeGroupInfo(group.providerGroupId, imUserIdOf(operatorUserId), change).code ==
           0;
}

bool GroupMirror::dissolve(const ChatGroupRecord &group, qint64 operatorUserId)
{
    if (!group.providerConfirmed)
        return true;
    return m_im.dismissGroup(group.providerGroupId, imUserIdOf(operatorUserId)).code == 0;
}

// Takes the IM group id directly and so asks the service without looking at providerConfirmed; the
// result is empty when the service has no such group.
std::optional<SimGroupSnapshot> GroupMirror::imGroup(const QString &providerGroupId) const
{
    return m_im.groupSnapshot(providerGroupId);
}

} // namespace orvat::standin
