/*
 * Turns one settings snapshot into the short status text of each category and into the answer
 * whether a load failure has to be shown. Small helpers say which holders a category draws on, and
 * the summary asks only those, so trouble in one holder leaves unrelated categories alone. The
 * functions keep no state: the result depends on the arguments only.
 */
#include "notification_settings_summary.h"

#include <algorithm>

namespace orvat {

namespace {

using Controller = NotificationSettingsController;

// A switch of a category as the summary counts it; none when unavailable.
using Counted = std::optional<bool>;

// An error that is being reloaded does not count as failed. After a retry the summary therefore
// moves to loading, even if the old error is still held.
template <typename T> bool failed(const AsyncValue<T> &value)
{
    return value.hasError() && !value.isLoading();
}

// The like switch is absent because it comes from its own holder. These are the same keys
// perKeyOf() uses on the page; a key missing here would be left out of the summary while its
// switch still shows.
QStringList perKeyKeysOf(NotificationSettingsCategory category)
{
    switch (category) {
    case NotificationSettingsCategory::chat:
        return {};
    case NotificationSettingsCategory::interaction:
        return {Controller::commentKey, Controller::newFollowerKey, Controller::communityUpdateKey};
    case NotificationSettingsCategory::system:
        return {Controller::activityReminderKey, Controller::moderationResultKey};
    }
    return {};
}

// Chat draws on push alone, interaction on per-key and like, system on push and per-key.
// notificationLoadFailed() spells out the same pairs, so both have to change together.
bool usesPush(NotificationSettingsCategory category)
{
    return category != NotificationSettingsCategory::interaction;
}

bool usesPerKey(NotificationSettingsCategory category)
{
    return category != NotificationSettingsCategory::chat;
}

bool usesLike(NotificationSettingsCategory category)
{
    return category == NotificationSettingsCategory::interaction;
}

// Chat and system share one push holder, so the field decides whose save is running: friendRequest
// marks chat, accountSecurity marks system. A save without a field counts for chat, as the group
// message switch has none.
bool pushSavingFor(NotificationSettingsCategory category, const PushQuietHoursState &push)
{
    if (!push.saving)
        return false;
    const std::optional<PushPreferenceSavingField> field = push.savingField;
    if (category == NotificationSettingsCategory::chat)
        return !field || *field == PushPreferenceSavingField::friendRequest ||
               *field == PushPreferenceSavingField::groupAffairs;
    if (category == NotificationSettingsCategory::system)
        return field && (*field == PushPreferenceSavingField::announcementActivity ||
                         *field == PushPreferenceSavingField::accountSecurity);
    return false;
}

// Returns one entry per switch, three for chat and four for the others. A switch that cannot be
// read stays in as an empty entry instead of being dropped, so the caller can tell unavailable
// from off.
QList<Counted> valuesOf(NotificationSettingsCategory category,
                        const NotificationSettingsSnapshot &snapshot)
{
    QList<Counted> values;
    const PushQuietHoursState *push = snapshot.push.valueOrNull();
    // The member pointer selects the flag, so the null check on `push` stands in one place before
    // the flag is read.
    const auto pushSwitch = [&](bool supported, bool PushPreference::*flag) -> Counted {
        if (!push || !supported)
            return std::nullopt;
        return push->preference.*flag;
    };
    if (category == NotificationSettingsCategory::chat) {
        const bool social = push && push->preference.socialSwitchesSupported;
        values << pushSwitch(true, &PushPreference::groupMessageNotificationsEnabled)
               << pushSwitch(social, &PushPreference::friendRequestNotificationsEnabled)
               << pushSwitch(social, &PushPreference::groupAffairsNotificationsEnabled);
        return values;
    }
    if (category == NotificationSettingsCategory::interaction) {
        const auto &like = snapshot.like.interactionLike;
        values << (like && like->available ? Counted(like->enabled) : std::nullopt);
    }
    const NotificationSettingsState *perKey = snapshot.perKey.valueOrNull();
    for (const QString &key : perKeyKeysOf(category)) {
        const std::optional<KeyedNotificationPreference> entry =
            perKey ? perKey->preference(key) : std::nullopt;
        values << (entry && entry->available ? Counted(entry->enabled) : std::nullopt);
    }
    if (category == NotificationSettingsCategory::system) {
        const bool business = push && push->preference.businessSwitchesSupported;
        values << pushSwitch(business, &PushPreference::announcementActivityPushEnabled)
               << pushSwitch(business, &PushPreference::accountSecurityPushEnabled);
    }
    return values;
}

} // namespace

bool perKeyFailed(const NotificationSettingsSnapshot &snapshot)
{
    return failed(snapshot.perKey);
}

bool pushFailed(const NotificationSettingsSnapshot &snapshot)
{
    return failed(snapshot.push);
}

bool likeFailed(const NotificationSettingsSnapshot &snapshot)
{
    // The like state has its error and loading flag as separate fields, and only the error is
    // asked here. The summary tests loading first, so a reload still shows as loading.
    return bool(snapshot.like.error);
}

// The checks run from the strongest state to the weakest and the first hit wins: signed out,
// saving, loading, failed, unavailable, awaiting sync, then the count. A save during a reload thus
// shows as saving.
QString notificationCategorySummary(NotificationSettingsCategory category,
                                    const NotificationSettingsSnapshot &snapshot)
{
    if (!snapshot.signedIn)
        return QStringLiteral("登录后设置");

    const PushQuietHoursState *push = snapshot.push.valueOrNull();
    const NotificationSettingsState *perKey = snapshot.perKey.valueOrNull();
    bool saving = usesPush(category) && push && pushSavingFor(category, *push);
    saving = saving || (usesLike(category) && snapshot.like.isSaving);
    if (usesPerKey(category) && perKey) {
        for (const QString &key : perKeyKeysOf(category))
            saving = saving || perKey->isSaving(key);
    }
    if (saving)
        return QStringLiteral("保存中");

    const bool loading = (usesPush(category) && snapshot.push.isLoading()) ||
                         (usesPerKey(category) && snapshot.perKey.isLoading()) ||
                         (usesLike(category) && snapshot.like.isLoading);
    if (loading)
        return QStringLiteral("加载中");
    const bool broken = (usesPush(category) && pushFailed(snapshot)) ||
                        (usesPerKey(category) && perKeyFailed(snapshot)) ||
                        (usesLike(category) && likeFailed(snapshot));
    if (broken)
        return QStringLiteral("加载失败");

    const QList<Counted> values = valuesOf(category, snapshot);
    // This return has to come before the count below, which dereferences every entry and may do so
    // only when none is empty.
    if (std::any_of(values.begin(), values.end(), [](const Counted &v) { return !v; }))
        return QStringLiteral("部分不可用");
    if (category == NotificationSettingsCategory::chat && push && push->syncPending)
        return QStringLiteral("待同步");
    // With on, off, on for chat the count is 2 of 3, which gives partly on; 3 of 3 gives all on
    // and 0 gives all off.
    const auto on = std::count_if(values.begin(), values.end(), [](const Counted &v) { return *v; });
    if (on == values.size())
        return QStringLiteral("全部开启");
    if (on == 0)
        return QStringLiteral("全部关闭");
    return QStringLiteral("部分开启");
}

bool notificationLoadFailed(std::optional<NotificationSettingsCategory> category,
                            const NotificationSettingsSnapshot &snapshot)
{
    // The overview has rows for all categories, so a failure in any of the three holders counts
    // there.
    if (!category)
        return perKeyFailed(snapshot) || pushFailed(snapshot) || likeFailed(snapshot);
    switch (*category) {
    case NotificationSettingsCategory::chat:
        return pushFailed(snapshot);
    case NotificationSettingsCategory::interaction:
        return perKeyFailed(snapshot) || likeFailed(snapshot);
    case NotificationSettingsCategory::system:
        return perKeyFailed(snapshot) || pushFailed(snapshot);
    }
    return false;
}

} // namespace orvat
