#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

namespace orvat {

// One friend of the account, as the friend list sends it.
struct FriendSummary
{
    qint64 friendUserId = 0;
    QString imUserId;

    // `friend_user_id` must be a JSON integer; `im_user_id` is empty when
    // absent or not text. Fails with FormatException otherwise.
    static FriendSummary fromJson(const nlohmann::json &data);

    friend bool operator==(const FriendSummary &, const FriendSummary &) = default;
};

} // namespace orvat
