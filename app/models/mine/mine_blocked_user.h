#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

struct MineBlockedUser
{
    QString userId; // decimal text, as the service sends it
    QString nickname = QStringLiteral("Sorv 用户");
    std::optional<QString> avatarUrl;
    qint64 version = 0;

    static MineBlockedUser fromJson(const Json &object);

    friend bool operator==(const MineBlockedUser &, const MineBlockedUser &) = default;
};

// One page of GET "/me/blocked_users".
struct MineBlockedUsersPage
{
    QList<MineBlockedUser> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    // Entries without a usable user id (see blockableUserId) are dropped:
    // the id goes into request paths later.
    static MineBlockedUsersPage fromJson(const Json &data);

    friend bool operator==(const MineBlockedUsersPage &, const MineBlockedUsersPage &) = default;
};

// The id as it may go into "/users/{id}/block": once trimmed, ASCII digits
// only (no sign, no exponent), greater than 0 and within 64 bits; written
// back without leading zeros. Anything else ("../x", "", "0", "-1", "1e3")
// is none.
std::optional<QString> blockableUserId(const QString &userId);

} // namespace orvat
