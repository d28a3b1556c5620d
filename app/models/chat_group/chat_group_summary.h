#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// One of the account's chat groups, as the group lists send it: the fields
// that say whether the account is an active member and muted the group.
struct ChatGroupSummary
{
    qint64 id = 0;
    QString status = QStringLiteral("active");
    QString membershipStatus = QStringLiteral("active");
    std::optional<QString> providerGroupId;
    bool muteNotifications = false;

    // `status` from `group_status`, then `status`; `membershipStatus` from
    // `my_status`, then `membership_status`, then `status`. Fails with
    // FormatException when `data` is no object or `id` no integer.
    static ChatGroupSummary fromJson(const nlohmann::json &data);

    friend bool operator==(const ChatGroupSummary &, const ChatGroupSummary &) = default;
};

} // namespace orvat
