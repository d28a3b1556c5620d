#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// Whether the service lets the user write to a one-to-one peer.
class C2cSendAuthorizationRepository
{
public:
    virtual ~C2cSendAuthorizationRepository() = default;

    // False without a request for a blank id; fails with ApiException.
    virtual QCoro::Task<bool> canSendTo(QString userId) = 0;
};

} // namespace orvat
