#pragma once

#include "app/models/feed/cursor_page.h"
#include "chat_group_creation_policy.h"
#include "chat_group_summary.h"

namespace orvat {

// What the create-group page starts from: the groups the viewer manages (the
// whole answer as a page) and the creation limits (its `creation_policy`).
struct ChatGroupCreationBootstrap
{
    CursorPage<ChatGroupSummary> managedGroups;
    ChatGroupCreationPolicy policy;

    static ChatGroupCreationBootstrap fromJson(const Json &data);

    friend bool operator==(const ChatGroupCreationBootstrap &,
                           const ChatGroupCreationBootstrap &) = default;
};

} // namespace orvat
