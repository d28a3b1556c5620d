#pragma once

#include "announcements.h"
#include "chat_group/chat_group_invitations.h"
#include "chat_group/chat_group_invite_codes.h"
#include "chat_group/chat_group_join_applications.h"
#include "chat_group/chat_groups.h"
#include "friend_requests.h"
#include "world/idempotent_writes.h"
#include "chat_group/management_changes.h"
#include "im/message_pins.h"
#include "report/reports.h"
#include "social_profiles.h"
#include "system_notices.h"

namespace orvat::standin {

class Database;

// The stores of the social world: who the accounts are to friend lists, the
// friend requests, the chat groups with everything that leads into them, the
// message centre's notices and announcements, reports, the answers of writes
// that may be retried, the groups' management changes and their pinned messages.
struct SocialWorld
{
    explicit SocialWorld(Database &db)
        : profiles(db)
        , friendRequests(db)
        , groups(db)
        , joinApplications(db)
        , invitations(db)
        , inviteCodes(db)
        , idempotentWrites(db)
        , reports(db)
        , notices(db)
        , announcements(db)
        , managementChanges(db)
        , messagePins(db)
    {}

    SocialProfiles profiles;
    FriendRequests friendRequests;
    ChatGroups groups;
    JoinApplications joinApplications;
    GroupInvitations invitations;
    GroupInviteCodes inviteCodes;
    IdempotentWrites idempotentWrites;
    Reports reports;
    SystemNotices notices;
    Announcements announcements;
    ManagementChanges managementChanges;
    MessagePins messagePins;
};

} // namespace orvat::standin
