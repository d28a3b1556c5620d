#pragma once

#include "app/api/client/interceptor.h"
#include "app/config/companion_availability.h"
#include "app/core/errors/api_exception.h"

#include <functional>
#include <memory>
#include <utility>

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

// The companion area's interceptor, at the Admission stage: before a guarded
// companion request (any companion path but the status read) it refuses with
// refusal() when the session changed while the status was read, when signed
// out, while the session is being terminated, or when the status does not
// allow the request. A request passes once: its repetition after a token
// refresh is not asked again.
class CompanionRequestGate final : public Interceptor
{
public:
    explicit CompanionRequestGate(CompanionGateSources sources);

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override;

    // Business, "当前服务暂不可用，请刷新后重试".
    static const ApiException &refusal();

private:
    std::shared_ptr<const CompanionGateSources> m_sources;
};

} // namespace orvat
