#include "chat_group_summary.h"

#include "app/core/json/api_decoders.h"
#include "app/models/friend/friend_conversation_preference.h"

#include <initializer_list>

namespace orvat {

namespace {
// The first of `keys` that holds text.
std::optional<QString> firstText(const nlohmann::json &object,
                                 std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto value = object.find(key);
        if (value != object.end() && value->is_string())
            return QString::fromStdString(value->get<std::string>());
    }
    return std::nullopt;
}
} // namespace

ChatGroupSummary ChatGroupSummary::fromJson(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    ChatGroupSummary summary;
    const auto id = object.find("id");
    summary.id = ApiDecoders::integer(id == object.end() ? nlohmann::json() : *id);
    summary.status = firstText(object, {"group_status", "status"}).value_or(summary.status);
    summary.membershipStatus = firstText(object, {"my_status", "membership_status", "status"})
                                   .value_or(summary.membershipStatus);
    summary.providerGroupId = firstText(object, {"provider_group_id"});
    summary.muteNotifications = jsonFlag(object, "mute_notifications");
    return summary;
}

} // namespace orvat
