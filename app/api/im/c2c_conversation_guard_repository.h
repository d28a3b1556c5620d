#pragma once

#include "app/models/im/c2c_conversation_guard.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// One page of the account's C2C guard feed, in the server's order.
struct C2cConversationGuardPage
{
    QList<C2cConversationGuard> guards;
    std::optional<qint64> nextAfterId;
    bool hasMore = false;

    friend bool operator==(const C2cConversationGuardPage &,
                           const C2cConversationGuardPage &) = default;
};

// The feed of ended and reopened private chats; callers do the paging.
class C2cConversationGuardRepository
{
public:
    virtual ~C2cConversationGuardRepository() = default;

    // Guards after `afterId` (a negative one reads from the start). A page
    // with one malformed or unusable guard is refused as a whole (ApiException).
    virtual QCoro::Task<C2cConversationGuardPage> fetch(qint64 afterId) = 0;
};

} // namespace orvat
