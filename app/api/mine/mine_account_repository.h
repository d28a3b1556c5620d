#pragma once

#include "framework/async/cancellation_token.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The signed-in user's account settings at the service: so far the block list.
class MineAccountRepository
{
public:
    virtual ~MineAccountRepository() = default;

    // Blocks the user (which also ends a friendship); `key` is the
    // "Idempotency-Key". Fails with ApiException.
    virtual QCoro::Task<> blockUser(QString userId, QString key,
                                    std::optional<CancellationToken> cancel = std::nullopt) = 0;
};

} // namespace orvat
