#pragma once

#include "app/models/chat_group/chat_group_member.h"
#include "app/models/feed/cursor_page.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The members of a group chat that can be mentioned (the composer's "@"
// panel, the sender lookup of the chat page). Failures are the network
// client's ApiException.
class ChatGroupMentionRepository
{
public:
    virtual ~ChatGroupMentionRepository() = default;
    // One page of 20; `keyword` and `cursor` are sent trimmed, only when not blank.
    virtual QCoro::Task<CursorPage<ChatGroupMember>>
    fetchCandidates(qint64 groupId, std::optional<QString> cursor,
                    std::optional<QString> keyword) = 0;
};

// One per session identity, on the network client.
std::shared_ptr<ChatGroupMentionRepository> makeChatGroupMentionRepository(Ref &ref);
inline const Provider<std::shared_ptr<ChatGroupMentionRepository>>
    chatGroupMentionRepositoryProvider(makeChatGroupMentionRepository);

} // namespace orvat
