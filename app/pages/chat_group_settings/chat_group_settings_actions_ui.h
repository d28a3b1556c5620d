#pragma once

#include "app/viewmodels/chat_group_settings/chat_group_settings_actions.h"

class QWidget;

namespace orvat {

// The settings actions' widgets over `page`: the QR dialog, the removal and
// report pages pushed as plain pages, the history search, the clear-history
// question, and the way back once the viewer left the group.
ChatGroupSettingsActionsUi makeChatGroupSettingsActionsUi(QWidget *page);

} // namespace orvat
