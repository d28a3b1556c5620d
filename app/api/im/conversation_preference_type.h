#pragma once

#include <QString>

namespace orvat {

// The two kinds of conversation whose preferences the service keeps.
enum class ConversationPreferenceType { c2c, chatGroup };

// "c2c" or "chat_group" (`conversation_type`).
QString conversationPreferenceWireValue(ConversationPreferenceType type);
// `friend_user_id` or `chat_group_id`.
const char *conversationPreferenceIdKey(ConversationPreferenceType type);
// `im_user_id` or `provider_group_id`.
const char *conversationPreferenceProviderIdKey(ConversationPreferenceType type);

} // namespace orvat
