#include "companion_request_gate.h"

namespace orvat {

namespace {
QCoro::Task<> checkCompanionRequest(std::shared_ptr<const CompanionGateSources> sources,
                                    QString path, QByteArray method)
{
    const auto identity = sources->sessionIdentity();
    const CompanionSwitches status = co_await sources->companionStatus();
    if (sources->sessionIdentity() != identity || !sources->isAuthenticated() ||
        sources->terminationBarrierRaised() || !allowsCompanionRequest(status, path, method)) {
        throw NetworkClient::companionRefusal();
    }
}
} // namespace

CompanionRequestGate makeCompanionRequestGate(CompanionGateSources sources)
{
    auto shared = std::make_shared<const CompanionGateSources>(std::move(sources));
    return [shared](QString path, QByteArray method) {
        return checkCompanionRequest(shared, std::move(path), std::move(method));
    };
}

} // namespace orvat
