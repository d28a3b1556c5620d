#include "friend_conversation_preference.h"

#include "app/core/json/api_decoders.h"

namespace orvat {

bool jsonFlag(const nlohmann::json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end())
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 1;
    if (value->is_string()) {
        const std::string text = value->get<std::string>();
        return text == "1" || text == "true";
    }
    return false;
}

FriendConversationPreference FriendConversationPreference::fromJson(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    FriendConversationPreference preference;
    preference.muteNotifications = jsonFlag(object, "mute_notifications");
    const auto pinnedAt = object.find("pinned_at");
    preference.pinned =
        jsonFlag(object, "pinned") || (pinnedAt != object.end() && !pinnedAt->is_null());
    if (const auto version = object.find("version"); version != object.end())
        preference.version = ApiDecoders::tryInteger(*version).value_or(0);
    if (const auto remark = object.find("conversation_remark"); remark != object.end()) {
        if (remark->is_string())
            preference.conversationRemark = QString::fromStdString(remark->get<std::string>());
        else if (!remark->is_null())
            throw FormatException(QStringLiteral("conversation_remark 必须是字符串或 null"));
    }
    return preference;
}

} // namespace orvat
