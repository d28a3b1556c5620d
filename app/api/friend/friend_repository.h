#pragma once

#include "app/api/im/cursor_page.h"
#include "app/models/friend/friend_conversation_preference.h"
#include "app/models/friend/friend_summary.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The account's friends on the REST service. Every call fails with ApiException.
class FriendRepository
{
public:
    virtual ~FriendRepository() = default;
    // GET "/friends": one page after `cursor` (none for the first).
    virtual QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString> cursor,
                                                                int limit) = 0;
    // GET "/me/friends/{id}/conversation_preferences".
    virtual QCoro::Task<FriendConversationPreference>
    fetchConversationPreference(qint64 friendUserId) = 0;
};

// Fresh for every session identity.
std::shared_ptr<FriendRepository> makeFriendRepository(Ref &ref);
inline const Provider<std::shared_ptr<FriendRepository>>
    friendRepositoryProvider(makeFriendRepository);

} // namespace orvat
