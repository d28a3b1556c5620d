#pragma once

#include "app/viewmodels/chat_group_settings/chat_group_governance_flow.h"

class QWidget;

namespace orvat {

// The real widgets of the management changes over `page`'s window: the
// administrator sheet and the owner selection page, pushed as a plain page
// that answers the chosen member. `page` must sit in a provider scope.
ChatGroupGovernanceUi makeChatGroupGovernanceUi(QWidget *page);

} // namespace orvat
