#pragma once

#include "im_session.h"

#include <qcoro/qcorotask.h>

namespace orvat {

enum class ImSessionRefresh {
    allowCached, // a fresh cached session, else the request in flight, else a new one
    force,       // drop the cache and ask again (joining a forced refresh in flight)
};

// The one place that asks the service for IM login material.
class ImSessionRepository
{
public:
    virtual ~ImSessionRepository() = default;

    // An active, usable session; anything else fails with ApiException.
    virtual QCoro::Task<ImSession> createSession(ImSessionRefresh refresh) = 0;
};

} // namespace orvat
