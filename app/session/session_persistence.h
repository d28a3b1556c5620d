#pragma once

#include "auth_token_snapshot.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// Where the session is stored between runs. The session store calls it
// through its own queue, so no two operations overlap.
class SessionPersistence
{
public:
    virtual ~SessionPersistence() = default;
    virtual QCoro::Task<> save(AuthTokenSnapshot snapshot) = 0;
    // Leaves the signed-out marker behind.
    virtual QCoro::Task<> clear() = 0;
    // The request id of a refresh that starts from `snapshot`: the same for the
    // same refresh token, so a repeated refresh is recognised by the server.
    virtual QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot snapshot) = 0;
};

} // namespace orvat
