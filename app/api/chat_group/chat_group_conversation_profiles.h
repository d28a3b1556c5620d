#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>

namespace orvat {

// The signed-in user's active groups by trimmed IM group id (a later page
// wins), read 50 at a time, at most 100 pages; empty while signed out.
// Invalidated to read them again.
using ChatGroupConversationProfiles = QHash<QString, ChatGroupSummary>;
QCoro::Task<ChatGroupConversationProfiles> loadChatGroupConversationProfiles(Ref ref);
inline const FutureProvider<ChatGroupConversationProfiles>
    chatGroupConversationProfilesProvider(loadChatGroupConversationProfiles);

} // namespace orvat
