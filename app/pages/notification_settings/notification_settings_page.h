#pragma once

#include "app/viewmodels/notification_settings/notification_settings_category.h"
#include "framework/widgets/consumer_widget.h"
#include "notification_settings_summary.h"
#include "notification_settings_switches.h"

#include <QPointer>
#include <map>
#include <optional>

class QLabel;

namespace orvat {

class MineDetailScaffold;
class MineSettingRow;
class MineSettingSwitchRow;
class NotificationRetryNotice;
class NotificationSwitchGroup;
class ProviderContainer;
class QuietHoursRow;

// "通知与推送" (no category) and its three category pages. The pages keep no
// state of their own: they show the per-key, like, push and sound holders
// and pass every change to them. Push switch changes and the quiet-hours
// sheet run one at a time through the guarded modal; failures toast.
class NotificationSettingsPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit NotificationSettingsPage(
        std::optional<NotificationSettingsCategory> category = std::nullopt,
        QWidget *parent = nullptr);

    std::optional<NotificationSettingsCategory> category() const { return m_category; }
    MineDetailScaffold *scaffold() const { return m_scaffold; }

    // Null where this page has no such part.
    MineSettingSwitchRow *switchRow(NotificationSwitch which) const;
    MineSettingRow *categoryRow(NotificationSettingsCategory category) const;
    MineSettingRow *helpRow() const { return m_helpRow; }
    QuietHoursRow *quietHoursRow() const { return m_quietHours; }
    NotificationRetryNotice *failureNotice() const { return m_failureNotice; }
    NotificationRetryNotice *syncNotice() const { return m_syncNotice; }
    QList<NotificationSwitchGroup *> groups() const { return m_groups; }

    // What a tap on the quiet-hours row does.
    void editQuietHours();
    // What "重试" of the load-failure notice does.
    void retryLoad();

protected:
    void rebuild() override;

private:
    void buildOverview(QLayout *column);
    void buildCategory(QLayout *column, NotificationSettingsCategory category);
    NotificationSwitchGroup *addGroup(QLayout *column, const QString &title,
                                      const QList<NotificationSwitch> &switches,
                                      const QList<QWidget *> &footers = {});
    NotificationSettingsSnapshot snapshot();
    void showSwitches(const NotificationSettingsSnapshot &snapshot);
    void change(NotificationSwitch which, bool enabled);

    static QCoro::Task<> runChange(QPointer<NotificationSettingsPage> page,
                                   ProviderContainer *container, NotificationSwitch which,
                                   bool enabled);
    static QCoro::Task<std::any> guardedPushChange(QPointer<NotificationSettingsPage> page,
                                                   ProviderContainer *container,
                                                   NotificationSwitch which, bool enabled);
    static QCoro::Task<> runQuietHours(QPointer<NotificationSettingsPage> page,
                                       ProviderContainer *container);
    static QCoro::Task<> runRetrySync(ProviderContainer *container);
    static QCoro::Task<> runLikeRefresh(ProviderContainer *container);
    void open(const QString &location);

    std::optional<NotificationSettingsCategory> m_category;
    MineDetailScaffold *m_scaffold = nullptr;
    NotificationRetryNotice *m_failureNotice = nullptr;
    NotificationRetryNotice *m_syncNotice = nullptr;
    QList<NotificationSwitchGroup *> m_groups;
    std::map<NotificationSwitch, MineSettingSwitchRow *> m_switches;
    std::map<NotificationSettingsCategory, MineSettingRow *> m_categoryRows;
    QuietHoursRow *m_quietHours = nullptr;
    MineSettingRow *m_helpRow = nullptr;
};

} // namespace orvat
