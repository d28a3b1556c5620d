/*
 * Loads the signed-in account's record afresh, refusing the token if that record is gone.
 */
#include "endpoint_context.h"

namespace orvat::standin {

UserRecord EndpointContext::currentUser(const RouteContext &route) const
{
    auto user = world.users.byId(route.auth().userId);
    if (!user)
        throw ApiError::invalidToken();
    return *user;
}

} // namespace orvat::standin
