#pragma once

#include <qcoro/qcorotask.h>

namespace orvat {

// The signed-in user's own account at the service.
class MineRepository
{
public:
    virtual ~MineRepository() = default;

    // Ends this device's session at the service; fails with ApiException.
    virtual QCoro::Task<> logout() = 0;
};

} // namespace orvat
