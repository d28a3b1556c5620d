#include "group_member_nickname_preference.h"

#include "app/core/platform/platform_providers.h"

namespace orvat {

QString groupShowMemberNicknameKey(qint64 chatGroupId)
{
    return QStringLiteral("im_group_show_member_nickname_") + QString::number(chatGroupId);
}

QCoro::Task<bool> readGroupShowMemberNickname(Ref ref, qint64 chatGroupId)
{
    const Preferences preferences = ref.watch(preferencesProvider);
    co_await preferences.open();
    co_return preferences.getBool(groupShowMemberNicknameKey(chatGroupId)).value_or(true);
}

QCoro::Task<bool> setGroupShowMemberNickname(Preferences preferences, qint64 chatGroupId, bool show)
{
    co_await preferences.open();
    const bool stored = co_await preferences.setBool(groupShowMemberNicknameKey(chatGroupId), show);
    co_return stored;
}

} // namespace orvat
