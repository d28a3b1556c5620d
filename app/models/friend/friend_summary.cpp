#include "friend_summary.h"

#include "app/core/json/api_decoders.h"

namespace orvat {

FriendSummary FriendSummary::fromJson(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    const auto id = object.find("friend_user_id");
    if (id == object.end() || !id->is_number_integer())
        throw FormatException(QStringLiteral("好友 friend_user_id 格式错误"));
    FriendSummary summary;
    summary.friendUserId = id->get<qint64>();
    const auto imUserId = object.find("im_user_id");
    if (imUserId != object.end() && imUserId->is_string())
        summary.imUserId = QString::fromStdString(imUserId->get<std::string>());
    return summary;
}

} // namespace orvat
