#include "companion_request_gate_provider.h"

#include "app/session/session_store.h"
#include "companion_providers.h"
#include "companion_request_gate.h"

namespace orvat {

namespace {
QCoro::Task<CompanionSwitches> awaitCompanionSwitches(Ref ref)
{
    if (!ref.mounted())
        throw CompanionRequestGate::refusal();
    const SharedTask<CompanionStatus> pending = ref.read(companionStatusProvider.future());
    const CompanionStatus status = co_await pending;
    co_return status.switches();
}

std::shared_ptr<Interceptor> makeCompanionRequestGate(Ref ref)
{
    CompanionGateSources sources;
    sources.sessionIdentity = [ref] {
        if (!ref.mounted())
            return SessionIdentity{-1, std::nullopt};
        return ref.read(sessionIdentityProvider);
    };
    sources.isAuthenticated = [ref] {
        return ref.mounted() && ref.read(sessionStoreProvider).isAuthenticated();
    };
    sources.terminationBarrierRaised = [ref] {
        return !ref.mounted() || ref.read(sessionTerminationBarrierProvider);
    };
    sources.companionStatus = [ref] { return awaitCompanionSwitches(ref); };
    return std::make_shared<CompanionRequestGate>(std::move(sources));
}

} // namespace

AreaInterceptor companionRequestGateInterceptor()
{
    return {InterceptorStage::Admission, makeCompanionRequestGate};
}

} // namespace orvat
