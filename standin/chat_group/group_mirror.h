#pragma once

#include "imsdk/sim/im_sim_service.h"
#include "chat_groups.h"

#include <optional>

namespace orvat::standin {

class World;

// Keeps the IM service's groups in step with the service's own: every change
// of a group that has its IM group is made there too, by the account that
// made it. Groups whose IM group does not exist yet are left alone.
class GroupMirror
{
public:
    GroupMirror(World &world, ImSimService &im);

    // Puts every active group with an IM group back into the IM service,
    // which keeps nothing across restarts.
    void restoreAll();

    // Each answers whether the IM service took the change (true also when
    // the group has no IM group to change).
    bool addMember(const ChatGroupRecord &group, qint64 userId, qint64 operatorUserId);
    bool removeMember(const ChatGroupRecord &group, qint64 userId, qint64 operatorUserId);
    bool memberLeft(const ChatGroupRecord &group, qint64 userId);
    bool setRole(const ChatGroupRecord &group, qint64 userId, const QString &role,
                 qint64 operatorUserId);
    bool transferOwner(const ChatGroupRecord &group, qint64 newOwnerUserId, qint64 operatorUserId);
    bool changeInfo(const ChatGroupRecord &group, const SimGroupInfoChange &change,
                    qint64 operatorUserId);
    bool dissolve(const ChatGroupRecord &group, qint64 operatorUserId);
    // The member's mute (epoch ms; none lifts it), which the IM service enforces.
    bool setMute(const ChatGroupRecord &group, qint64 userId, std::optional<qint64> untilMs);

    // The IM group with this id, as the IM service holds it.
    std::optional<SimGroupSnapshot> imGroup(const QString &providerGroupId) const;

    static int imRole(const QString &role);

private:
    QString imUserIdOf(qint64 userId) const;

    World &m_world;
    ImSimService &m_im;
};

} // namespace orvat::standin
