/*
 * Finds the account a control request means by its phone number, given directly or as a body
 * field, and throws 404 when no account has it.
 */
#include "control_request.h"

#include "endpoint_context.h"
#include "social/social_errors.h"

namespace orvat::standin {

UserRecord controlAccount(const EndpointContext &m, const QString &phone)
{
    const auto user = m.world.users.byPhone(phone);
    if (!user)
        throw ApiError::notFound(QStringLiteral("没有手机号为 %1 的账号").arg(phone));
    return *user;
}

UserRecord controlAccount(const EndpointContext &m, const Json &body, const char *key)
{
    // A missing, empty or over-long (above 32) field is refused as a parameter error before the
    // lookup.
    return controlAccount(m, Fields(body).text(key, 32));
}

} // namespace orvat::standin
