#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// The service's limits on creating a group; group sizes count the owner.
struct ChatGroupCreationPolicy
{
    int minMemberCount = 3;
    int maxMemberCount = 100;
    QString groupType = QStringLiteral("Public"); // the IM group type shown in the hint
    bool isDefault = true;                        // only the built-in policy
    std::optional<int> maxInviteesPerCommand;
    std::optional<bool> canCreate; // the service's verdict, when it gave one

    // The built-in policy: 3 to 100 members, "Public".
    static ChatGroupCreationPolicy defaultPolicy();
    // The `creation_policy` object; the built-in policy whenever it is no
    // object, empty, or out of bounds (fewer than 3 or more than 6000
    // members, a maximum below the minimum, or more invitees per command
    // than 100 or than the sizes allow).
    static ChatGroupCreationPolicy fromJson(const Json &value);

    int lowerInviteeBound() const { return minMemberCount - 1; }
    int shownLowerInviteeBound() const;
    int inviteeLimit() const;
    bool acceptsInviteeCount(int count) const;

    friend bool operator==(const ChatGroupCreationPolicy &,
                           const ChatGroupCreationPolicy &) = default;
};

} // namespace orvat
