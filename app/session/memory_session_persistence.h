#pragma once

#include "session_persistence.h"

namespace orvat {

// The persistence when no secure store is bound: nothing survives the run. It
// only remembers the refresh id of the last refresh token it saw.
class MemorySessionPersistence final : public SessionPersistence
{
public:
    QCoro::Task<> save(AuthTokenSnapshot snapshot) override;
    QCoro::Task<> clear() override;
    QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot snapshot) override;

private:
    QString m_refreshToken;
    QString m_refreshRequestId;
};

} // namespace orvat
