#pragma once

#include "chat_groups.h"

namespace orvat::standin {

class GroupMirror;
class World;

// Refuses (409 40901 "群成员已满") when `joining` more accounts would take the
// group past its member limit.
void requireRoom(const World &world, const ChatGroupRecord &group, int joining);

// An account that lets itself into an open group reaches the IM group only
// this long after joining, as the real service's background sync does, so
// clients wait for the group's chat to become usable.
inline constexpr qint64 kSelfJoinImSyncDelayMs = 3000;

// Makes the account an active member (again, as a plain member), in the IM
// group too, by the hand of `operatorUserId`; its pending application, if
// any, is approved. Someone else letting it in reaches the IM group at once;
// joining by itself leaves the IM side pending (settleSelfJoinSync). Tells
// the account in its social feed ("group.approved") when someone else let it
// in, unless the account's own answer did (`notice` none). Checks no room:
// callers do (requireRoom).
enum class AdmissionNotice { toMember, none };
ChatGroupMember admitMember(World &world, GroupMirror &mirror, const ChatGroupRecord &group,
                            qint64 userId, qint64 operatorUserId, qint64 now,
                            AdmissionNotice notice = AdmissionNotice::toMember);

// Puts a member whose IM side is still pending into the IM group once
// kSelfJoinImSyncDelayMs passed since joining; nothing otherwise.
void settleSelfJoinSync(World &world, GroupMirror &mirror, const ChatGroupRecord &group,
                        qint64 userId, qint64 now);

// How a membership ends.
enum class MembershipEnd {
    left,    // the member left
    removed, // a manager removed the member
};

// Ends an active membership, in the IM group too.
void endMembership(World &world, GroupMirror &mirror, const ChatGroupRecord &group,
                   ChatGroupMember member, MembershipEnd how, qint64 operatorUserId, qint64 now);

} // namespace orvat::standin
