/*
 * Reads pages of blocked users, keeping the entries whose id blockableUserId() accepts and storing
 * the id in the form it returns.
 */
#include "mine_blocked_user.h"

#include "mine_json_values.h"

namespace orvat {

MineBlockedUser MineBlockedUser::fromJson(const Json &object)
{
    MineBlockedUser user;
    user.userId = mine_json::textOr(object, "blocked_user_id", QString());
    user.nickname = mine_json::textOr(object, "nickname", QStringLiteral("Sorv 用户"));
    user.avatarUrl = mine_json::text(object, "avatar_url");
    user.version = mine_json::integer(object, "version");
    return user;
}

MineBlockedUsersPage MineBlockedUsersPage::fromJson(const Json &data)
{
    MineBlockedUsersPage page;
    for (const Json *element : mine_json::objects(data, "items")) {
        MineBlockedUser user = MineBlockedUser::fromJson(*element);
        // The normalised id replaces the received one, so " 0042 " is kept as "42".
        if (const auto id = blockableUserId(user.userId)) {
            user.userId = *id;
            page.items.append(std::move(user));
        }
    }
    page.nextCursor = mine_json::text(data, "next_cursor");
    page.hasMore = mine_json::flag(data, "has_more");
    return page;
}

std::optional<QString> blockableUserId(const QString &raw)
{
    const QString userId = raw.trimmed();
    // The largest qint64 has 19 digits. Leading zeros count towards the length, so a small number
    // padded to 20 digits is refused.
    if (userId.isEmpty() || userId.size() > 19)
        return std::nullopt;
    for (const QChar c : userId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // Nineteen digits can still be too many: 9999999999999999999 does not fit, and the conversion
    // reports it.
    bool ok = false;
    const qint64 value = userId.toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return QString::number(value);
}

} // namespace orvat
