/*
 * Decodes the viewer's mute, pin, remark and version settings for a group conversation.
 */
#include "chat_group_conversation_preference.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupConversationPreference ChatGroupConversationPreference::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupConversationPreference p;
    p.muteNotifications = strictFlag(at(object, "mute_notifications"));
    // Either sign is enough: "pinned" false together with a "pinned_at" value still gives a pinned
    // conversation.
    p.pinned = strictFlag(at(object, "pinned")) || at(object, "pinned_at") != nullptr;
    p.conversationRemark = optionalText(at(object, "conversation_remark"));
    p.version = integer(at(object, "version"));
    return p;
}

} // namespace orvat
