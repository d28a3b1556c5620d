#include "governance_follow_up.h"

namespace orvat {

QCoro::Task<> followUpGovernanceChange([[maybe_unused]] Ref ref,
                                       [[maybe_unused]] ChatGroupDetail detail)
{
    co_return;
}

} // namespace orvat
