/*
 * Builds the settings overview or one category page and keeps its rows in step with the per-key,
 * like, push and sound holders. The constructor creates the widgets once and records the rows in
 * maps; rebuild() then takes one snapshot of the holders and writes it into them. A tap travels
 * the other way: change() spawns runChange(), which picks the holder owning the switch and awaits
 * its setter. The row is not set there, so its value comes from a later rebuild. Waiting work runs
 * in static coroutines with a guarded page pointer, since the page can be destroyed meanwhile.
 */
#include "notification_settings_page.h"

#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/notification_settings/notification_retry_notice.h"
#include "app/components/notification_settings/notification_settings_glyphs.h"
#include "app/components/notification_settings/notification_switch_group.h"
#include "app/components/notification_settings/quiet_hours_row.h"
#include "app/components/notification_settings/quiet_hours_sheet.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_layout.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_sound_preference.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

constexpr int kContentMaxWidth = OrvatLayout::contentColumnWidth;
constexpr int kSide = 16;
constexpr int kGap = 12;
constexpr QColor kAmber{0xD9, 0x77, 0x06};

using Controller = NotificationSettingsController;

// One switch as the page shows it now; without `onChanged` it cannot be
// changed at the moment and is greyed.
struct SwitchItem
{
    bool value = true;
    bool saving = false;
    std::function<void(bool)> onChanged;
};

// Word wrap lets a long hint grow in height instead of widening the column. Only the WindowText
// role of the label's palette is replaced, so its other colours stay as they were.
QLabel *description(const QString &text)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(orvatFont(13));
    label->setContentsMargins(4, 0, 4, 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// A divider goes before each row except the first, so n rows get n - 1 dividers: three rows become
// five children, and a single row stays without one.
MineSectionCard *listCard(const QList<QWidget *> &rows)
{
    QList<QWidget *> children;
    for (QWidget *row : rows) {
        if (!children.isEmpty())
            children.append(new MineCardDivider);
        children.append(row);
    }
    MineSectionCardStyle style;
    // Zero margins replace the style's own padding, so the card adds no inset around the rows and
    // dividers.
    style.padding = QMargins();
    return new MineSectionCard(children, style);
}

// The callback is moved along into the row's options. Callers here capture the page as a plain
// pointer, so a row must not outlive the page that made it.
MineSettingRow *chevronRow(const QString &title, std::function<void()> onTap)
{
    MineSettingRowOptions options;
    options.onTap = std::move(onTap);
    options.dense = true;
    return new MineSettingRow(title, std::move(options));
}

// Together with perKeyOf() and the two special cases messageSound and like, this decides which
// holder feeds a switch. A new switch that none of them covers would show as on and greyed,
// because showSwitches() leaves the defaults of SwitchItem in place.
bool isPushSwitch(NotificationSwitch which)
{
    switch (which) {
    case NotificationSwitch::groupMessage:
    case NotificationSwitch::friendRequest:
    case NotificationSwitch::groupAffairs:
    case NotificationSwitch::announcementPush:
    case NotificationSwitch::securityPush:
        return true;
    default:
        return false;
    }
}

// The key serves two purposes: showSwitches() looks up the entry and its saving flag by it, while
// runChange() only asks whether there is one. A key added here needs its case in writePerKey()
// too, or the tap writes nothing.
std::optional<QString> perKeyOf(NotificationSwitch which)
{
    switch (which) {
    case NotificationSwitch::comment:
        return Controller::commentKey;
    case NotificationSwitch::newFollower:
        return Controller::newFollowerKey;
    case NotificationSwitch::communityUpdate:
        return Controller::communityUpdateKey;
    case NotificationSwitch::activityReminder:
        return Controller::activityReminderKey;
    case NotificationSwitch::moderationResult:
        return Controller::moderationResultKey;
    default:
        return std::nullopt;
    }
}

// Tells which running push save belongs to which row. groupMessage is a push switch without a
// field of its own, so it yields none and showSwitches() works out its saving state from the other
// flags.
std::optional<PushPreferenceSavingField> savingFieldOf(NotificationSwitch which)
{
    switch (which) {
    case NotificationSwitch::friendRequest:
        return PushPreferenceSavingField::friendRequest;
    case NotificationSwitch::groupAffairs:
        return PushPreferenceSavingField::groupAffairs;
    case NotificationSwitch::announcementPush:
        return PushPreferenceSavingField::announcementActivity;
    case NotificationSwitch::securityPush:
        return PushPreferenceSavingField::accountSecurity;
    default:
        return std::nullopt;
    }
}

// Errors of the setters are not caught here; they pass through the await to runChange(), which
// turns them into a toast. A switch outside the five cases ends without a write.
QCoro::Task<> writePerKey(ProviderContainer *container, NotificationSwitch which, bool enabled)
{
    Controller &controller = container->read(notificationSettingsProvider.notifier());
    switch (which) {
    case NotificationSwitch::comment:
        co_await controller.setCommentNotificationsEnabled(enabled);
        break;
    case NotificationSwitch::newFollower:
        co_await controller.setNewFollowerNotificationsEnabled(enabled);
        break;
    case NotificationSwitch::communityUpdate:
        co_await controller.setCommunityUpdatesEnabled(enabled);
        break;
    case NotificationSwitch::activityReminder:
        co_await controller.setActivityRemindersEnabled(enabled);
        break;
    case NotificationSwitch::moderationResult:
        co_await controller.setModerationResultsEnabled(enabled);
        break;
    default:
        break;
    }
}

// Five switches share three setters: the group message switch has its own, while the social and
// business pairs name their member through an enum. It is called only from guardedPushChange(),
// which first checks that the page is still there.
QCoro::Task<> writePush(ProviderContainer *container, NotificationSwitch which, bool enabled)
{
    PushQuietHoursController &controller = container->read(pushQuietHoursProvider.notifier());
    switch (which) {
    case NotificationSwitch::groupMessage:
        co_await controller.setGroupMessageNotificationsEnabled(enabled);
        break;
    case NotificationSwitch::friendRequest:
        co_await controller.setSocialNotificationsEnabled(PushSocialSwitch::friendRequest, enabled);
        break;
    case NotificationSwitch::groupAffairs:
        co_await controller.setSocialNotificationsEnabled(PushSocialSwitch::groupAffairs, enabled);
        break;
    case NotificationSwitch::announcementPush:
        co_await controller.setBusinessNotificationsEnabled(
            PushBusinessSwitch::announcementActivity, enabled);
        break;
    case NotificationSwitch::securityPush:
        co_await controller.setBusinessNotificationsEnabled(PushBusinessSwitch::accountSecurity,
                                                            enabled);
        break;
    default:
        break;
    }
}

// The location is taken by value because the coroutine can go on after open() has returned; a
// reference parameter would then point at a string that may be gone.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

// Creates all widgets without reading a holder; values come with rebuild(). That method uses both
// notices without a null check, so they have to be created here for the overview and the category
// pages alike.
NotificationSettingsPage::NotificationSettingsPage(
    std::optional<NotificationSettingsCategory> category, QWidget *parent)
    : ConsumerWidget(parent)
    , m_category(category)
{
    setObjectName(category ? QStringLiteral("notification-settings-page-") +
                                 notificationSettingsCategoryName(*category)
                           : QStringLiteral("notification-settings-page"));
    auto *content = new QWidget;
    content->setMaximumWidth(kContentMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 8, kSide, 24);
    column->setSpacing(kGap);

    m_failureNotice = new NotificationRetryNotice(
        QStringLiteral("部分通知设置加载失败，请重试。"),
        notificationGlyph(NotificationGlyph::warning, kAmber), kAmber, [this] { retryLoad(); });
    m_failureNotice->setObjectName(QStringLiteral("notification-load-failure-notice"));
    // Hidden until rebuild() finds a failed load, so the page does not open with a warning.
    m_failureNotice->hide();
    column->addWidget(m_failureNotice);
    QPointer<NotificationSettingsPage> self(this);
    m_syncNotice = new NotificationRetryNotice(
        QStringLiteral("设置已保存，消息提醒尚未同步"),
        notificationGlyph(NotificationGlyph::sync, OrvatColors::brand), OrvatColors::brand, [self] {
            // The container is asked for at the moment of the tap, and only while the page still
            // exists. The task itself then needs the container alone, so it can finish without the
            // page.
            if (self)
                spawn(runRetrySync(&self->container()),
                      QStringLiteral("notification.settings.retry_sync"));
        });
    m_syncNotice->setObjectName(QStringLiteral("notification-sync-notice"));
    m_syncNotice->hide();
    column->addWidget(m_syncNotice);

    if (category)
        buildCategory(column, *category);
    else
        buildOverview(column);
    // Takes up the spare height below the last card, so a short page keeps its cards at the top
    // instead of spreading them.
    column->addStretch(1);

    QScrollArea *scroll =
        centredColumnScroll(content, QStringLiteral("notification-settings-scroll"));

    m_scaffold = new MineDetailScaffold(category ? notificationSettingsCategoryTitle(*category)
                                                 : QStringLiteral("通知与推送"),
                                        scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// Titles, keys and rows run parallel to `switches`: row i belongs to switches[i]. With
// {friendRequest, groupAffairs}, rows()[0] is stored for friendRequest and rows()[1] for
// groupAffairs.
NotificationSwitchGroup *
NotificationSettingsPage::addGroup(QLayout *column, const QString &title,
                                   const QList<NotificationSwitch> &switches,
                                   const QList<QWidget *> &footers)
{
    QStringList titles;
    QStringList keys;
    for (NotificationSwitch which : switches) {
        titles << notificationSwitchTitle(which);
        keys << notificationSwitchKey(which);
    }
    auto *group = new NotificationSwitchGroup(title, titles, keys, footers);
    for (int i = 0; i < switches.size(); ++i)
        m_switches[switches[i]] = group->rows()[i];
    m_groups.append(group);
    column->addWidget(group);
    return group;
}

void NotificationSettingsPage::buildOverview(QLayout *column)
{
    // Made before addGroup() because it is passed in as the group's footer. On category pages the
    // member stays null, and rebuild() skips the quiet-hours part by that.
    m_quietHours = new QuietHoursRow;
    addGroup(column, QStringLiteral("常用设置"), {NotificationSwitch::messageSound},
             {m_quietHours});
    column->addWidget(
        description(QStringLiteral("提示音仅保存在本设备，其他通知设置随账号同步。")));
    column->addWidget(notificationSectionLabel(QStringLiteral("通知分类")));
    QList<QWidget *> rows;
    for (NotificationSettingsCategory category : notificationSettingsCategories()) {
        // A copy for the lambda below, which runs at a tap long after this loop has ended; it must
        // not refer to the loop's variables.
        const QString route = notificationSettingsCategoryRoute(category);
        MineSettingRow *row =
            chevronRow(notificationSettingsCategoryTitle(category), [this, route] { open(route); });
        row->setObjectName(QStringLiteral("notification-category-") +
                           notificationSettingsCategoryName(category));
        // rebuild() finds the row here to write its category summary. Category pages leave the map
        // empty, so the same loop does nothing there.
        m_categoryRows[category] = row;
        rows << row;
    }
    column->addWidget(listCard(rows));
    // `column` is a plain QLayout, which has no addSpacing(), so the extra gap goes in as a spacer
    // item. The Fixed policy keeps the trailing stretch from being shared with it.
    column->addItem(new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_helpRow =
        chevronRow(QStringLiteral("提醒说明"), [this] { open(AppRoutes::mineNotificationsHelp); });
    m_helpRow->setObjectName(QStringLiteral("notification-help-row"));
    column->addWidget(listCard({m_helpRow}));
    column->addWidget(
        description(QStringLiteral("若未收到提醒，请在系统设置的“通知”中允许 Sorvane 发送通知。")));
}

// Grouping is for display only: a group may mix nothing but switches of one page, yet one page can
// draw on several holders, as the system page does with per-key and push switches. Where a change
// goes is decided in runChange() by the switch, not by its group.
void NotificationSettingsPage::buildCategory(QLayout *column, NotificationSettingsCategory category)
{
    switch (category) {
    case NotificationSettingsCategory::chat:
        column->addWidget(description(
            QStringLiteral("关闭群消息提醒后，仍可接收消息和查看未读数。好友与群通知遵循各自开关及"
                           "免打扰设置。")));
        addGroup(column, QStringLiteral("聊天提醒"), {NotificationSwitch::groupMessage});
        addGroup(column, QStringLiteral("好友与群通知"),
                 {NotificationSwitch::friendRequest, NotificationSwitch::groupAffairs});
        break;
    case NotificationSettingsCategory::interaction:
        column->addWidget(
            description(QStringLiteral("设置点赞、评论、新粉丝及社区更新的站内通知。")));
        addGroup(column, QStringLiteral("站内互动通知"),
                 {NotificationSwitch::like, NotificationSwitch::comment,
                  NotificationSwitch::newFollower});
        addGroup(column, QStringLiteral("社区通知"), {NotificationSwitch::communityUpdate});
        break;
    case NotificationSettingsCategory::system:
        column->addWidget(
            description(QStringLiteral("站内通知和手机推送分别控制，手机推送遵循免打扰设置。")));
        addGroup(column, QStringLiteral("站内通知"),
                 {NotificationSwitch::activityReminder, NotificationSwitch::moderationResult});
        addGroup(column, QStringLiteral("手机推送"),
                 {NotificationSwitch::announcementPush, NotificationSwitch::securityPush});
        break;
    }
}

MineSettingSwitchRow *NotificationSettingsPage::switchRow(NotificationSwitch which) const
{
    // find() rather than operator[], which would insert a null row for a switch this page lacks;
    // showSwitches() calls the rows of the map without a null check.
    const auto it = m_switches.find(which);
    return it == m_switches.end() ? nullptr : it->second;
}

MineSettingRow *NotificationSettingsPage::categoryRow(NotificationSettingsCategory category) const
{
    const auto it = m_categoryRows.find(category);
    return it == m_categoryRows.end() ? nullptr : it->second;
}

// Gathers the sources for one rebuild, so notices, summaries and switches are worked out from the
// same values. The session is narrowed to the one bool the page needs. Tap handlers go through the
// container's read() instead.
NotificationSettingsSnapshot NotificationSettingsPage::snapshot()
{
    NotificationSettingsSnapshot s;
    s.signedIn = watch(sessionStoreProvider.select(
        [](const SessionState &state) { return state.isAuthenticated(); }));
    s.perKey = watch(notificationSettingsProvider);
    s.like = watch(notificationPreferencesViewModelProvider);
    s.push = watch(pushQuietHoursProvider);
    s.sound = watch(messageSoundPreferenceProvider);
    return s;
}

// Runs the same way for the overview and the category pages; parts a page lacks are skipped
// through an empty map or a null row.
void NotificationSettingsPage::rebuild()
{
    const NotificationSettingsSnapshot s = snapshot();
    // Signed out nothing can load, so a retry would not help.
    m_failureNotice->setVisible(s.signedIn && notificationLoadFailed(m_category, s));
    // Points into `s`, so it is usable only within this call. The callback made below captures the
    // page alone and does not keep this pointer.
    const PushQuietHoursState *push = s.push.valueOrNull();
    m_syncNotice->setVisible(push && push->syncPending);
    for (const auto &[category, row] : m_categoryRows) {
        row->setValue(notificationCategorySummary(category, s));
        // A longer summary gets its room now, not on a later layout pass.
        if (QLayout *rowLayout = row->layout())
            rowLayout->activate();
    }
    if (m_quietHours) {
        QString text;
        // The order matters: a reload can still hold an earlier value or error, and loading has to
        // win over both. The text stays empty when the state is neither loading nor failed and has
        // no value.
        if (s.push.isLoading())
            text = QStringLiteral("加载中");
        else if (s.push.hasError())
            text = QStringLiteral("加载失败");
        else if (push)
            text = push->preference.displayText();
        const bool tappable = push && !s.push.isLoading();
        // Without a usable value the row gets an empty function, which also replaces the callback
        // an earlier rebuild may have set.
        m_quietHours->setState(text, push && push->saving,
                               tappable ? std::function<void()>([this] { editQuietHours(); })
                                        : std::function<void()>());
    }
    showSwitches(s);
}

// Works out value, saving mark and callback for each recorded row. As long as a holder has no
// value, its switches show as on but greyed, so a missing value is never taken for a choice the
// user can flip.
void NotificationSettingsPage::showSwitches(const NotificationSettingsSnapshot &s)
{
    const NotificationSettingsState *perKey = s.perKey.valueOrNull();
    const PushQuietHoursState *push = s.push.valueOrNull();
    // Any running push save blocks all push switches, whichever field it concerns. While
    // friendRequest is being saved, for example, groupAffairs is greyed as well but does not get
    // the saving mark.
    const bool pushReady = push && !s.push.isLoading() && !s.push.hasError() && !push->saving;
    for (const auto &[which, row] : m_switches) {
        SwitchItem item;
        bool changeable = false;
        if (which == NotificationSwitch::messageSound) {
            // Unlike the other switches, this one also checks the session itself: signed out it
            // keeps showing the stored value but cannot be changed.
            item.value = s.sound.hasValue() ? s.sound.value() : true;
            item.saving = s.sound.isLoading();
            changeable = s.signedIn && !s.sound.isLoading() && s.sound.hasValue();
        } else if (which == NotificationSwitch::like) {
            const auto &like = s.like.interactionLike;
            item.value = like ? like->enabled : true;
            item.saving = s.like.isLoading || s.like.isSaving;
            changeable = like && like->available && !s.like.isSaving;
        } else if (const std::optional<QString> key = perKeyOf(which)) {
            // Empty both when the holder has no value and when it has no entry for the key. In
            // either case the switch falls back to on and stays greyed.
            const std::optional<KeyedNotificationPreference> entry =
                perKey ? perKey->preference(*key) : std::nullopt;
            item.value = entry ? entry->enabled : true;
            item.saving = s.perKey.isLoading() || (perKey && perKey->isSaving(*key));
            // A switch stays changeable while its own write runs: the holder
            // folds quick toggles into one request.
            changeable = !s.perKey.isLoading() && !s.perKey.hasError() && entry && entry->available;
        } else if (isPushSwitch(which)) {
            const PushPreference *preference = push ? &push->preference : nullptr;
            const std::optional<PushPreferenceSavingField> field = savingFieldOf(which);
            switch (which) {
            case NotificationSwitch::groupMessage:
                item.value = preference ? preference->groupMessageNotificationsEnabled : true;
                break;
            case NotificationSwitch::friendRequest:
                item.value = preference ? preference->friendRequestNotificationsEnabled : true;
                break;
            case NotificationSwitch::groupAffairs:
                item.value = preference ? preference->groupAffairsNotificationsEnabled : true;
                break;
            case NotificationSwitch::announcementPush:
                item.value = preference ? preference->announcementActivityPushEnabled : true;
                break;
            case NotificationSwitch::securityPush:
                item.value = preference ? preference->accountSecurityPushEnabled : true;
                break;
            default:
                break;
            }
            // With a save of accountSecurity running, securityPush matches the field and is
            // marked, while announcementPush compares unequal and is not. An empty savingField
            // never matches, because `field` is set in this branch.
            if (field)
                item.saving = s.push.isLoading() || (push && push->savingField == field);
            else
                item.saving =
                    s.push.isLoading() ||
                    (push && push->saving && !push->savingQuietHours && !push->savingSocial);
            changeable = pushReady;
            // `preference` can be null here, but `changeable` is then false because pushReady
            // requires `push`, and && stops before the pointer is used. Keep this order of the
            // operands.
            if (which == NotificationSwitch::friendRequest ||
                which == NotificationSwitch::groupAffairs)
                changeable = changeable && preference->socialSwitchesSupported;
            if (which == NotificationSwitch::announcementPush ||
                which == NotificationSwitch::securityPush)
                changeable = changeable && preference->businessSwitchesSupported;
        }
        // `which` is captured by copy since the loop variable is gone when the tap comes. If the
        // switch is not changeable, the empty function set below removes the callback of an
        // earlier rebuild.
        if (changeable)
            item.onChanged = [this, which](bool enabled) { change(which, enabled); };
        row->setValue(item.value);
        row->setSaving(item.saving);
        row->setOnChanged(item.onChanged);
    }
}

// Container and page pointer are taken now, while the page surely exists; the coroutine gets both
// as values and never uses `this`.
void NotificationSettingsPage::change(NotificationSwitch which, bool enabled)
{
    spawn(runChange(QPointer<NotificationSettingsPage>(this), &container(), which, enabled),
          QStringLiteral("notification.settings.change"));
}

// The page is checked again because the action may start later than the tap, when the page has
// been closed or hidden. It then ends without a write and without an error, so no toast follows.
// The empty std::any only fills the result the action has to return.
QCoro::Task<std::any>
NotificationSettingsPage::guardedPushChange(QPointer<NotificationSettingsPage> page,
                                            ProviderContainer *container, NotificationSwitch which,
                                            bool enabled)
{
    if (!page || !page->isVisible())
        co_return std::any();
    co_await writePush(container, which, enabled);
    co_return std::any();
}

// Sends a change to the holder that owns the switch and reports a failure. The container is a
// plain pointer and has to outlive the task, whereas the page may go away at any await.
QCoro::Task<> NotificationSettingsPage::runChange(QPointer<NotificationSettingsPage> page,
                                                  ProviderContainer *container,
                                                  NotificationSwitch which, bool enabled)
{
    if (!page)
        co_return;
    std::exception_ptr failure;
    try {
        if (which == NotificationSwitch::messageSound) {
            co_await container->read(messageSoundPreferenceProvider.notifier()).setEnabled(enabled);
        } else if (which == NotificationSwitch::like) {
            co_await container->read(notificationPreferencesViewModelProvider.notifier())
                .setInteractionLike(enabled);
        } else if (perKeyOf(which)) {
            co_await writePerKey(container, which, enabled);
        } else {
            // Binding a static function whose parameters are values gives the coroutine its own
            // copies in its frame. A capturing lambda written as a coroutine would read its
            // captures from the closure, which may be destroyed while the coroutine waits.
            GuardedNavigation::Action action =
                std::bind(guardedPushChange, page, container, which, enabled);
            co_await GuardedNavigation::runGuardedModal(QPointer<QWidget>(page.data()),
                                                        std::move(action));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The page is checked after the awaits, not before: a write that fails once the page is gone
    // is dropped silently, as there is nothing left to show the toast on.
    if (!failure || !page)
        co_return;
    OrvatToast::show(page, notificationSwitchFailureText(which, failure), OrvatToastType::Error);
}

void NotificationSettingsPage::editQuietHours()
{
    spawn(runQuietHours(QPointer<NotificationSettingsPage>(this), &container()),
          QStringLiteral("notification.settings.quiet_hours"));
}

// Opens the sheet with the current preference and saves what comes back. Ending the sheet without
// a selection leaves the settings alone and shows no toast.
QCoro::Task<> NotificationSettingsPage::runQuietHours(QPointer<NotificationSettingsPage> page,
                                                      ProviderContainer *container)
{
    if (!page)
        co_return;
    const AsyncValue<PushQuietHoursState> current = container->read(pushQuietHoursProvider);
    // The tap may arrive after the state has changed, so the value is checked again here instead
    // of relying on the row having been tappable.
    if (!current.hasValue())
        co_return;
    // A copy taken before the sheet opens, so the sheet works from the same preference even if the
    // holder changes while it is open.
    const PushPreference preference = current.value().preference;
    const std::optional<QuietHoursSelection> selection =
        co_await showQuietHoursSheet(QPointer<QWidget>(page.data()), preference);
    if (!selection || !page)
        co_return;
    bool saved = false;
    try {
        co_await container->read(pushQuietHoursProvider.notifier())
            .save(selection->mode, selection->startMinute, selection->endMinute);
        saved = true;
    } catch (...) {
        // Not saved is the failure: the toast below says so.
    }
    // Only the toast depends on the page from here on; a save that has begun is not undone when
    // the page closes.
    if (!page)
        co_return;
    if (saved)
        OrvatToast::show(page, QStringLiteral("免打扰时段已保存"), OrvatToastType::Success);
    else
        OrvatToast::show(page, QStringLiteral("保存失败，请稍后重试"), OrvatToastType::Error);
}

// Restarts just the sources that failed, with separate checks because several can fail at once.
// The category is not considered, so a chat page also retries a failed like load. If nothing is in
// a failed state any more, the tap does nothing.
void NotificationSettingsPage::retryLoad()
{
    ProviderContainer &c = container();
    // The values follow the member order of the struct. Signed-in is simply set to true and the
    // sound left empty, since the three failure checks below read neither.
    const NotificationSettingsSnapshot s{true,
                                         c.read(notificationSettingsProvider),
                                         c.read(notificationPreferencesViewModelProvider),
                                         c.read(pushQuietHoursProvider),
                                         {}};
    if (pushFailed(s))
        c.invalidate(pushQuietHoursProvider);
    if (perKeyFailed(s))
        c.invalidate(notificationSettingsProvider);
    if (likeFailed(s))
        spawn(runLikeRefresh(&c), QStringLiteral("notification.settings.like_refresh"));
}

QCoro::Task<> NotificationSettingsPage::runRetrySync(ProviderContainer *container)
{
    co_await container->read(pushQuietHoursProvider.notifier()).retrySync();
}

// Awaits a refresh on the like holder, where the other two sources are invalidated. Errors are not
// caught here and reach spawn().
QCoro::Task<> NotificationSettingsPage::runLikeRefresh(ProviderContainer *container)
{
    co_await container->read(notificationPreferencesViewModelProvider.notifier()).refresh();
}

void NotificationSettingsPage::open(const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(this), location), QStringLiteral("notification.settings.open"));
}

} // namespace orvat
