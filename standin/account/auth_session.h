#pragma once

#include <QtGlobal>

namespace orvat::standin {

// Who a request with a valid access token speaks for.
struct AuthSession
{
    qint64 sessionId = 0;
    qint64 userId = 0;
};

} // namespace orvat::standin
