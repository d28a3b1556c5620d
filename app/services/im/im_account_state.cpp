#include "im_account_state.h"

#include "app/session/account_state_registry.h"
#include "im_connection_controller.h"

namespace orvat {

namespace {

// Its place in the IM phase of a sign-out (docs/architecture.md).
constexpr int kImConnectionRank = 100;

QCoro::Task<> disconnectIm(Ref ref)
{
    co_await ref.read(imConnectionStateProvider.notifier()).disconnect();
}

} // namespace

void registerImAccountState(AccountStateRegistry &registry)
{
    registry.addImDisconnect(kImConnectionRank, disconnectIm);
}

} // namespace orvat
