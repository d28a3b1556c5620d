/*
 * Holds back each guarded companion request until the companion status read for it allows it.
 * onRequest hands the request to the check coroutine together with the shared sources, so a check
 * that is waiting does not need the gate object itself. A request that passes carries a mark in
 * its extras, and a marked request goes straight on.
 */
#include "companion_request_gate.h"

#include "app/api/client/api_exception_mapper.h"

namespace orvat {

namespace {

// Stays with a request when the token recovery repeats it.
const QString kPassed = QStringLiteral("orvat_companion_gate_passed");

// A path for which companionRelativePath gives nothing is not guarded. The exemption needs both
// the path and the method: GET "/status" goes through, while POST "/status" is guarded.
bool isGuarded(const HttpRequest &request)
{
    const auto rel = companionRelativePath(request.path);
    return rel && !(*rel == QLatin1String("/status") && request.method == "GET");
}

QCoro::Task<RequestAction> check(std::shared_ptr<const CompanionGateSources> sources,
                                 HttpRequest request)
{
    if (isGuarded(request) && !request.extras.isTrue(kPassed)) {
        // Taken before the wait so that the same pair can be compared after it; reading it only
        // afterwards would hide a switch of account.
        const auto identity = sources->sessionIdentity();
        const CompanionSwitches status = co_await sources->companionStatus();
        // These sources are asked after the wait because sign-in state and barrier may have
        // changed while the coroutine was suspended.
        if (sources->sessionIdentity() != identity || !sources->isAuthenticated() ||
            sources->terminationBarrierRaised() ||
            !allowsCompanionRequest(status, request.path, request.method)) {
            throw CompanionRequestGate::refusal();
        }
        request.extras.set(kPassed, true);
    }
    co_return RequestAction::next(std::move(request));
}

} // namespace

CompanionRequestGate::CompanionRequestGate(CompanionGateSources sources)
    : m_sources(std::make_shared<const CompanionGateSources>(std::move(sources)))
{}

QCoro::Task<RequestAction> CompanionRequestGate::onRequest(HttpRequest request)
{
    return check(m_sources, std::move(request));
}

// One instance, built on the first call and shared by its users. Throwing it copies it, so the
// shared object stays unchanged.
const ApiException &CompanionRequestGate::refusal()
{
    static const ApiException refusal(ApiExceptionType::business, apitexts::companionUnavailable());
    return refusal;
}

} // namespace orvat
