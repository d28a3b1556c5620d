// What a category row reads, from the holders' states: the fixed order of
// the summaries, which holders each category looks at, and the failure
// toasts of the switches.
#include "app/core/errors/api_exception.h"
#include "app/pages/notification_settings/notification_settings_summary.h"
#include "app/pages/notification_settings/notification_settings_switches.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace orvat;

namespace {

using Category = NotificationSettingsCategory;
using Controller = NotificationSettingsController;

// Defaults describe a switch that is on and available, so the snapshot below passes only the key
// and each edit then spoils a single property.
KeyedNotificationPreference entry(const QString &key, bool enabled = true, bool available = true)
{
    KeyedNotificationPreference p;
    p.key = key;
    p.enabled = enabled;
    p.available = available;
    p.version = 1;
    return p;
}

// Everything loaded, every switch on and available, signed in.
NotificationSettingsSnapshot allOn()
{
    NotificationSettingsSnapshot s;
    s.signedIn = true;
    NotificationSettingsState perKey;
    // Every entry is stored under its own key, which lets the edits further down reach it with
    // operator[]. On a key that is absent, operator[] would quietly insert a default-constructed
    // entry instead.
    for (const QString &key :
         {Controller::commentKey, Controller::newFollowerKey, Controller::communityUpdateKey,
          Controller::moderationResultKey, Controller::activityReminderKey})
        perKey.preferences.insert(key, entry(key));
    s.perKey = AsyncValue<NotificationSettingsState>::data(perKey);
    LikeNotificationPreference like;
    like.key = QStringLiteral("interaction_like");
    like.enabled = true;
    like.available = true;
    s.like.interactionLike = like;
    // The like holder is a plain struct with flags, not an AsyncValue. Being loaded is therefore
    // spelled out by clearing isLoading and leaving its error pointer null.
    s.like.isLoading = false;
    PushQuietHoursState push;
    // Only the support flags are set here. The individual push switches keep their defaults, and
    // the "everything on" row depends on those defaults reading as on.
    push.preference.socialSwitchesSupported = true;
    push.preference.businessSwitchesSupported = true;
    s.push = AsyncValue<PushQuietHoursState>::data(push);
    s.sound = AsyncValue<bool>::data(true);
    return s;
}

using Edit = std::function<void(NotificationSettingsSnapshot &)>;

// Lifts a change of the push state to an edit of the whole snapshot: it copies the held value,
// changes the copy and wraps it as fresh data. The holder must have a value to read, so in a
// combination this kind of edit belongs before one that replaces the holder with an error. The
// change is captured by value because the returned edit outlives the argument.
Edit editPush(const std::function<void(PushQuietHoursState &)> &change)
{
    return [change](NotificationSettingsSnapshot &s) {
        PushQuietHoursState push = s.push.value();
        change(push);
        s.push = AsyncValue<PushQuietHoursState>::data(push);
    };
}

// The per-key counterpart of editPush, with the same need for a value that is already loaded.
Edit editPerKey(const std::function<void(NotificationSettingsState &)> &change)
{
    return [change](NotificationSettingsSnapshot &s) {
        NotificationSettingsState perKey = s.perKey.value();
        change(perKey);
        s.perKey = AsyncValue<NotificationSettingsState>::data(perKey);
    };
}

// Runs a and then b on the same snapshot, so b sees what a left behind and wins where both write
// the same field. The edits are captured as copies, which keeps the named constants below reusable
// in several rows.
Edit both(Edit a, Edit b)
{
    return [a, b](NotificationSettingsSnapshot &s) {
        a(s);
        b(s);
    };
}

const Edit pushSaving = editPush([](PushQuietHoursState &p) {
    p.saving = true;
    p.savingQuietHours = true;
});
// This edit and the business one set the same two flags and differ only in savingField. That field
// alone decides whether chat or system reads as saving.
const Edit pushSavingSocial = editPush([](PushQuietHoursState &p) {
    p.saving = true;
    p.savingSocial = true;
    p.savingField = PushPreferenceSavingField::groupAffairs;
});
const Edit pushSavingBusiness = editPush([](PushQuietHoursState &p) {
    p.saving = true;
    p.savingSocial = true;
    p.savingField = PushPreferenceSavingField::accountSecurity;
});
const Edit syncPending = editPush([](PushQuietHoursState &p) { p.syncPending = true; });
const Edit noSocial =
    editPush([](PushQuietHoursState &p) { p.preference.socialSwitchesSupported = false; });
const Edit noBusiness =
    editPush([](PushQuietHoursState &p) { p.preference.businessSwitchesSupported = false; });
const Edit groupOff = editPush(
    [](PushQuietHoursState &p) { p.preference.groupMessageNotificationsEnabled = false; });
// All three chat switches have to be off for chat to read "全部关闭". With only the group message
// switch off, as in groupOff, it reads "部分开启".
const Edit chatOff = editPush([](PushQuietHoursState &p) {
    p.preference.groupMessageNotificationsEnabled = false;
    p.preference.friendRequestNotificationsEnabled = false;
    p.preference.groupAffairsNotificationsEnabled = false;
});
// Starts from the holder's present state instead of replacing it, so it can follow either loaded
// data or an error.
const Edit pushReloading = [](NotificationSettingsSnapshot &s) { s.push = s.push.reloading(); };
const Edit pushBroken = [](NotificationSettingsSnapshot &s) {
    s.push = AsyncValue<PushQuietHoursState>::error(std::runtime_error("down"));
};
// Drops the loaded entries altogether, so an editPerKey change has no value to work on after this
// one.
const Edit perKeyLoading = [](NotificationSettingsSnapshot &s) {
    s.perKey = AsyncValue<NotificationSettingsState>::loading();
};
const Edit perKeyBroken = [](NotificationSettingsSnapshot &s) {
    s.perKey = AsyncValue<NotificationSettingsState>::error(std::runtime_error("down"));
};
// Marks the key as being written and leaves the preference itself on. The key is read when the
// edit runs, not while these constants are being initialised.
const Edit commentSaving =
    editPerKey([](NotificationSettingsState &p) { p.savingKeys.insert(Controller::commentKey); });
const Edit commentOff = editPerKey([](NotificationSettingsState &p) {
    p.preferences[Controller::commentKey].enabled = false;
});
const Edit activityUnavailable = editPerKey([](NotificationSettingsState &p) {
    p.preferences[Controller::activityReminderKey].available = false;
});
// Removes the entry, where activityUnavailable keeps it and clears its flag. Both are expected to
// read "部分不可用".
const Edit moderationMissing = editPerKey(
    [](NotificationSettingsState &p) { p.preferences.remove(Controller::moderationResultKey); });
const Edit likeSaving = [](NotificationSettingsSnapshot &s) { s.like.isSaving = true; };
const Edit likeLoading = [](NotificationSettingsSnapshot &s) { s.like.isLoading = true; };
const Edit likeBroken = [](NotificationSettingsSnapshot &s) {
    s.like.error = std::make_exception_ptr(std::runtime_error("down"));
};
// Dereferences the optional, so it needs a snapshot that still has a like preference and must not
// follow likeAbsent.
const Edit likeUnavailable = [](NotificationSettingsSnapshot &s) {
    s.like.interactionLike->available = false;
};
const Edit likeAbsent = [](NotificationSettingsSnapshot &s) { s.like.interactionLike.reset(); };
// The interaction switches are spread over two holders: the like has its own, the other three are
// per-key entries. Both halves are needed for "全部关闭"; the two edits touch separate parts, so their
// order does not matter.
const Edit interactionOff = both(
    [](NotificationSettingsSnapshot &s) { s.like.interactionLike->enabled = false; },
    editPerKey([](NotificationSettingsState &p) {
        for (const QString &key :
             {Controller::commentKey, Controller::newFollowerKey, Controller::communityUpdateKey})
            p.preferences[key].enabled = false;
    }));

// The combined rows pin which state wins: saving over a failure, loading over a failure, and
// missing switches over a pending sync. A pending sync in turn hides "全部开启" for chat. Each row
// also checks the two categories that should not react, for example a like save must leave chat
// and system at "全部开启".
TEST(NotificationCategorySummary, FollowsTheFixedOrderOverTheHoldersEachCategoryUses)
{
    const QString on = QStringLiteral("全部开启");
    const struct Case
    {
        const char *name;
        Edit edit;
        QString chat, interaction, system;
    } cases[] = {
        {"everything on", {}, on, on, on},
        // A quiet-hours save is a push write without a field: only chat saves.
        {"quiet hours saving over a pending sync and missing social switches",
         both(both(pushSaving, syncPending), noSocial), "保存中", on, on},
        {"a social switch saving", pushSavingSocial, "保存中", on, on},
        {"a business switch saving", pushSavingBusiness, on, on, "保存中"},
        {"the push holder reloading", pushReloading, "加载中", on, "加载中"},
        {"the push holder failed", pushBroken, "加载失败", on, "加载失败"},
        {"saving wins over a failure elsewhere", both(commentSaving, likeBroken), on, "保存中", on},
        {"loading wins over failing", both(perKeyLoading, likeBroken), on, "加载中", "加载中"},
        {"the per-key holder failed", perKeyBroken, on, "加载失败", "加载失败"},
        {"a like save", likeSaving, on, "保存中", on},
        {"the like loading", likeLoading, on, "加载中", on},
        {"the like failed", likeBroken, on, "加载失败", on},
        {"no social switches over a pending sync", both(noSocial, syncPending), "部分不可用", on,
         on},
        {"no business switches", noBusiness, on, on, "部分不可用"},
        {"the like unavailable", likeUnavailable, on, "部分不可用", on},
        {"the like absent", likeAbsent, on, "部分不可用", on},
        {"an unavailable per-key switch", activityUnavailable, on, on, "部分不可用"},
        {"a missing per-key entry", moderationMissing, on, on, "部分不可用"},
        {"a pending sync only concerns chat", syncPending, "待同步", on, on},
        {"some off", both(groupOff, commentOff), "部分开启", "部分开启", on},
        {"all off", both(chatOff, interactionOff), "全部关闭", "全部关闭", on},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh snapshot for each row keeps one edit from leaking into the next.
        NotificationSettingsSnapshot s = allOn();
        // The first row has no edit, and calling an empty std::function would throw
        // std::bad_function_call.
        if (c.edit)
            c.edit(s);
        EXPECT_EQ(notificationCategorySummary(Category::chat, s), c.chat);
        EXPECT_EQ(notificationCategorySummary(Category::interaction, s), c.interaction);
        EXPECT_EQ(notificationCategorySummary(Category::system, s), c.system);
    }
}

// The snapshot also carries a push save and a failed like, which would otherwise read "保存中" for
// chat and "加载失败" for interaction. Being signed out has to win over both.
TEST(NotificationCategorySummary, SignedOutEveryCategoryAsksToSignIn)
{
    NotificationSettingsSnapshot s = allOn();
    both(pushSaving, likeBroken)(s);
    s.signedIn = false;
    for (Category category : notificationSettingsCategories())
        EXPECT_EQ(notificationCategorySummary(category, s), QStringLiteral("登录后设置"));
}

// Chat depends on push, interaction on per-key and like, system on push and per-key, and the
// overview on all three. In the last row the order inside both matters: the other way round,
// pushBroken would overwrite the reload and leave a plain failure.
TEST(NotificationLoadFailure, EachPageLooksAtItsOwnHolders)
{
    using Page = std::optional<Category>;
    const struct Case
    {
        const char *name;
        Edit edit;
        bool overview, chat, interaction, system;
    } cases[] = {
        {"nothing failed", {}, false, false, false, false},
        {"push", pushBroken, true, true, false, true},
        {"per-key", perKeyBroken, true, false, true, true},
        {"like", likeBroken, true, false, true, false},
        {"push reloading after a failure is not a failure",
         both(pushBroken, pushReloading), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NotificationSettingsSnapshot s = allOn();
        if (c.edit)
            c.edit(s);
        // An empty optional stands for the overview page. The calls below pass a Category, which
        // converts to an engaged optional.
        EXPECT_EQ(notificationLoadFailed(Page(), s), c.overview);
        EXPECT_EQ(notificationLoadFailed(Category::chat, s), c.chat);
        EXPECT_EQ(notificationLoadFailed(Category::interaction, s), c.interaction);
        EXPECT_EQ(notificationLoadFailed(Category::system, s), c.system);
    }
}

// Three failures are tried on each switch: a service error with a readable message, one whose
// message is only spaces, and an exception that is no ApiException. Only the first may replace the
// switch's own text; "decoder" must not reach the user.
TEST(NotificationSwitchFailureText, AServiceMessageWinsExceptForTheDeviceOnlySoundSwitch)
{
    const auto service = std::make_exception_ptr(
        ApiException::business(40001, QStringLiteral("设置暂时无法修改"), 400, std::nullopt));
    const auto blank = std::make_exception_ptr(
        ApiException::business(40001, QStringLiteral("  "), 400, std::nullopt));
    const auto other = std::make_exception_ptr(std::runtime_error("decoder"));
    // The sound switch is left out of this table because its own text is expected even for the
    // service error. The loop at the end covers it.
    const struct Case
    {
        NotificationSwitch which;
        const char *own;
    } cases[] = {
        {NotificationSwitch::groupMessage, "群消息提醒设置保存失败，请稍后重试"},
        {NotificationSwitch::friendRequest, "推送设置保存失败，请稍后重试"},
        {NotificationSwitch::groupAffairs, "推送设置保存失败，请稍后重试"},
        {NotificationSwitch::announcementPush, "推送设置保存失败，请稍后重试"},
        {NotificationSwitch::securityPush, "推送设置保存失败，请稍后重试"},
        {NotificationSwitch::like, "保存失败，请稍后重试"},
        {NotificationSwitch::comment, "评论通知设置保存失败，请稍后重试"},
        {NotificationSwitch::newFollower, "新粉丝通知设置保存失败，请稍后重试"},
        {NotificationSwitch::communityUpdate, "社区更新设置保存失败，请稍后重试"},
        {NotificationSwitch::moderationResult, "审核结果设置保存失败，请稍后重试"},
        {NotificationSwitch::activityReminder, "活动提醒设置保存失败，请稍后重试"},
    };
    for (const Case &c : cases) {
        // Tags a failure with the switch's title, since several rows share the same expected text.
        SCOPED_TRACE(notificationSwitchTitle(c.which).toStdString());
        EXPECT_EQ(notificationSwitchFailureText(c.which, service), QStringLiteral("设置暂时无法修改"));
        EXPECT_EQ(notificationSwitchFailureText(c.which, other), QString::fromUtf8(c.own));
        EXPECT_EQ(notificationSwitchFailureText(c.which, blank), QString::fromUtf8(c.own));
    }
    for (const auto &failure : {service, other})
        EXPECT_EQ(notificationSwitchFailureText(NotificationSwitch::messageSound, failure),
                  QStringLiteral("应用内提示音设置保存失败，请稍后重试"));
}

} // namespace
