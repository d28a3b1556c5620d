#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// One friend of the account, as the friend list sends it. The service's
// `bio` and `accepted_at` are not kept.
struct FriendSummary
{
    qint64 friendUserId = 0;
    QString nickname = QStringLiteral("Sorv 用户");
    QString avatarUrl;
    QString imUserId;
    QString nicknameSortKey;
    QString handle;
    QString publicUserCode;
    std::optional<qint64> creatorId;

    // Never fails on a field: `friend_user_id` reads "12" as 12 and "x" or
    // 5.0 as 0; texts fall back to their defaults; the handle is
    // `sorv_handle`, else `sorv_id`; `creator_id` is read leniently.
    static FriendSummary fromJson(const Json &object);

    // The trimmed handle, else the trimmed public user code.
    QString platformId() const;

    friend bool operator==(const FriendSummary &, const FriendSummary &) = default;
};

} // namespace orvat
