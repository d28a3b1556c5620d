#pragma once

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// Reads the group conversation profiles again, once for all lookups of the
// account that ask meanwhile.
class ChatGroupProfilesRefresher
{
public:
    QCoro::Task<ChatGroupConversationProfiles> refresh(Ref ref);

private:
    static QCoro::Task<ChatGroupConversationProfiles> reread(Ref ref);

    SharedTask<ChatGroupConversationProfiles> m_running;
};
std::shared_ptr<ChatGroupProfilesRefresher> makeChatGroupProfilesRefresher(Ref &ref);
inline const Provider<std::shared_ptr<ChatGroupProfilesRefresher>>
    chatGroupProfilesRefresherProvider(makeChatGroupProfilesRefresher);

// The profile (name and picture) of a group conversation the list lacks,
// by IM group id: the loaded profiles when they hold a drawable one, else the
// service's answer, asked up to 3 times, 1 s and then 2 s apart. Nothing while
// signed out or signing out, when the service refuses the session, or when it
// lists no single matching active group.
QCoro::Task<std::optional<ChatGroupSummary>> lookUpChatGroupConversationProfile(Ref ref,
                                                                                QString imGroupId);
inline const FutureProviderFamily<std::optional<ChatGroupSummary>, QString>
    chatGroupConversationProfileLookupProvider(lookUpChatGroupConversationProfile, AutoDispose);

} // namespace orvat
