#pragma once

#include "app/api/im/cursor_page.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The account's chat groups on the REST service. Every call fails with ApiException.
class ChatGroupRepository
{
public:
    virtual ~ChatGroupRepository() = default;
    // GET "/me/chat-groups": the account's active groups after `cursor`,
    // only the one of `providerGroupId` when given.
    virtual QCoro::Task<CursorPage<ChatGroupSummary>>
    fetchMine(std::optional<QString> cursor, int limit, std::optional<QString> providerGroupId) = 0;
};

// Fresh for every session identity.
std::shared_ptr<ChatGroupRepository> makeChatGroupRepository(Ref &ref);
inline const Provider<std::shared_ptr<ChatGroupRepository>>
    chatGroupRepositoryProvider(makeChatGroupRepository);

} // namespace orvat
