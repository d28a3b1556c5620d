#pragma once

#include "app/api/client/network_client.h"
#include "app/config/companion_availability.h"

namespace orvat {

// What the companion gate reads; the providers of the session, the
// termination barrier and the companion status supply these.
struct CompanionGateSources
{
    // The session identity (generation, trimmed user id), compared as a whole.
    std::function<std::pair<qint64, QString>()> sessionIdentity;
    std::function<bool()> isAuthenticated;
    std::function<bool()> terminationBarrierRaised;
    // The current companion status; a failure fails the guarded request.
    std::function<QCoro::Task<CompanionSwitches>()> companionStatus;
};

// The gate NetworkClient awaits before a guarded companion request: it refuses
// (NetworkClient::companionRefusal()) when the session changed while the status
// was read, when signed out, while the session is being terminated, or when the
// status does not allow the request.
CompanionRequestGate makeCompanionRequestGate(CompanionGateSources sources);

} // namespace orvat
