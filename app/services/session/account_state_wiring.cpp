#include "account_state_registry.h"

namespace orvat {

// Each area that keeps state for the signed-in account fills its slots here,
// and nowhere else, so that the whole sign-out reads in one place. Slots of
// areas not in this build yet stay empty.
std::shared_ptr<AccountStateRegistry> makeAccountStateRegistry(Ref &)
{
    auto registry = std::make_shared<AccountStateRegistry>();
    return registry;
}

} // namespace orvat
