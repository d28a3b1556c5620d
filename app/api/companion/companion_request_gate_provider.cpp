/*
 * Connects the companion gate to the app's state. The factory fills the gate's sources with
 * lambdas that each hold a copy of the Ref and read the current value when called. Where the Ref
 * is no longer mounted, the sources answer in a way that makes the gate refuse, without reading a
 * provider.
 */
#include "companion_request_gate_provider.h"

#include "app/session/session_store.h"
#include "companion_providers.h"
#include "companion_request_gate.h"

namespace orvat {

namespace {
// Takes the Ref by value, so the coroutine keeps its own copy while it waits for the shared status
// task.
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
        // No provider is read after unmounting. If the Ref is unmounted during the status wait, an
        // identity of (3, "42") becomes (-1, ""), the two differ and the gate refuses.
        if (!ref.mounted())
            return std::make_pair(qint64(-1), QString());
        const SessionIdentity identity = ref.read(sessionIdentityProvider);
        return std::make_pair(identity.generation, identity.userId);
    };
    sources.isAuthenticated = [ref] {
        return ref.mounted() && ref.read(sessionStoreProvider).isAuthenticated();
    };
    // An unmounted Ref counts as a raised barrier, the refusing answer, just as isAuthenticated
    // answers false then.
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
