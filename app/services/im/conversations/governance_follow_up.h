#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// What follows a group's settled management change beyond the conversation
// list's own reloads: the group management notices' counter and the group's
// membership refresh.
QCoro::Task<> followUpGovernanceChange(Ref ref, ChatGroupDetail detail);

} // namespace orvat
