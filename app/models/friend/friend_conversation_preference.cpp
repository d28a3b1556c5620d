/*
 * Decodes one conversation's settings, lenient on flags and version but strict on the remark. A
 * remark of the wrong type fails the whole record.
 */
#include "friend_conversation_preference.h"

#include "app/core/json/api_decoders.h"
#include "friend_json_readers.h"

namespace orvat {

FriendConversationPreference FriendConversationPreference::fromJson(const Json &data)
{
    using namespace friendjson;
    const Json &object = ApiDecoders::object(data);
    FriendConversationPreference preference;
    preference.muteNotifications = flag(object, "mute_notifications");
    const auto pinnedAt = object.find("pinned_at");
    // Any non-null pinned_at pins the conversation, even beside "pinned": false.
    preference.pinned =
        flag(object, "pinned") || (pinnedAt != object.end() && !pinnedAt->is_null());
    preference.version = lenientNumber(object, "version").value_or(0);
    // Missing and null both leave the remark unset, while an empty text is stored as a set, empty
    // remark.
    if (const auto remark = object.find("conversation_remark"); remark != object.end()) {
        if (remark->is_string())
            preference.conversationRemark = QString::fromStdString(remark->get<std::string>());
        else if (!remark->is_null())
            throw FormatException(QStringLiteral("conversation_remark 必须是字符串或 null"));
    }
    return preference;
}

} // namespace orvat
