#include "companion_request_gate_provider.h"

#include "app/session/session_store.h"
#include "companion_providers.h"

namespace orvat {

namespace {
QCoro::Task<CompanionSwitches> awaitCompanionSwitches(Ref ref)
{
    if (!ref.mounted())
        throw NetworkClient::companionRefusal();
    const SharedTask<CompanionStatus> pending = ref.read(companionStatusProvider.future());
    const CompanionStatus status = co_await pending;
    co_return status.switches();
}
} // namespace

CompanionRequestGate companionRequestGateFor(Ref ref)
{
    CompanionGateSources sources;
    sources.sessionIdentity = [ref] {
        if (!ref.mounted())
            return std::make_pair(qint64(-1), QString());
        const SessionIdentity identity = ref.read(sessionIdentityProvider);
        return std::make_pair(identity.generation, identity.userId);
    };
    sources.isAuthenticated = [ref] {
        return ref.mounted() && ref.read(sessionStoreProvider).isAuthenticated();
    };
    sources.terminationBarrierRaised = [ref] {
        return !ref.mounted() || ref.read(sessionTerminationBarrierProvider);
    };
    sources.companionStatus = [ref] { return awaitCompanionSwitches(ref); };
    return makeCompanionRequestGate(std::move(sources));
}

} // namespace orvat
