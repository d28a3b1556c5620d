#pragma once

#include "http/api_error.h"

namespace orvat::standin {

// The refusals of the social world, beside the general ones of ApiError.

// 403 40301: the account may not do this here (not a member, not a manager).
inline ApiError forbidden(const QString &message)
{
    return {403, 40301, message};
}

// 409 40901: the record is no longer in a state that allows the action (a
// request already decided, a group that is full).
inline ApiError stateConflict(const QString &message)
{
    return {409, 40901, message};
}

// 409 40904: "If-Match" names a version that is no longer the current one.
inline ApiError versionConflict(const QString &message)
{
    return {409, 40904, message};
}

// 409 40905: an "Idempotency-Key" already used for a different request.
inline ApiError idempotencyKeyReused()
{
    return {409, 40905, QStringLiteral("Idempotency-Key 已用于其他请求")};
}

} // namespace orvat::standin
