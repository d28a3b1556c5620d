#pragma once

#include "app/api/notification/notification_preference_repository.h"
#include "app/session/session_state.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvat {

using KeyedNotificationPreference = NotificationPreferenceRepository::NotificationPreference;

// The five per-key switches as shown: `enabled` is what the user last asked
// for, the rest what the service last confirmed.
struct NotificationSettingsState
{
    QHash<QString, KeyedNotificationPreference> preferences;
    QSet<QString> savingKeys;

    std::optional<KeyedNotificationPreference> preference(const QString &key) const;
    bool isSaving(const QString &key) const;

    friend bool operator==(const NotificationSettingsState &,
                           const NotificationSettingsState &) = default;
};

// The in-app notification switches of the signed-in account. Each key has a
// lane of its own: toggles made while its write runs are coalesced into the
// next request (sent with the version the previous one returned), a toggle
// back to the confirmed value costs nothing, a failure rolls back, and a
// version conflict (40904) shows the service's value and still fails.
class NotificationSettingsController : public AsyncNotifier<NotificationSettingsState>
{
public:
    static inline const QString commentKey = QStringLiteral("interaction_comment");
    static inline const QString newFollowerKey = QStringLiteral("interaction_new_follower");
    static inline const QString communityUpdateKey = QStringLiteral("community_update");
    static inline const QString moderationResultKey = QStringLiteral("moderation_result");
    static inline const QString activityReminderKey = QStringLiteral("activity_reminder");

    // "评论通知", "新粉丝通知", "社区更新", "审核结果"; the key itself otherwise.
    static QString labelOf(const QString &key);

    // Each completes when the key's writes have settled, failing with the
    // write's error.
    QCoro::Task<> setCommentNotificationsEnabled(bool enabled);
    QCoro::Task<> setNewFollowerNotificationsEnabled(bool enabled);
    QCoro::Task<> setCommunityUpdatesEnabled(bool enabled);
    QCoro::Task<> setModerationResultsEnabled(bool enabled);
    QCoro::Task<> setActivityRemindersEnabled(bool enabled);

    // Why the last build token was cancelled ("通知偏好上下文已刷新" or
    // "页面已销毁"); empty while it runs.
    QString cancelReason() const { return m_cancelReason; }

protected:
    QCoro::Task<NotificationSettingsState> build() override;

private:
    struct Lane
    {
        KeyedNotificationPreference confirmed;
        bool desired = false;
        std::optional<SharedTask<>> operation;
        quint64 operationSerial = 0;
    };

    QCoro::Task<> write(QString key, bool enabled);
    static QCoro::Task<> awaitOperation(SharedTask<> operation);
    static QCoro::Task<> writeLoop(std::shared_ptr<NotificationSettingsController> self,
                                   QString key, std::shared_ptr<Lane> lane, SessionIdentity owner,
                                   CancellationToken token);
    static QCoro::Task<> runLane(std::shared_ptr<NotificationSettingsController> self,
                                 QString key, std::shared_ptr<Lane> lane, SessionIdentity owner,
                                 CancellationToken token);

    bool owns(const QString &key, const std::shared_ptr<Lane> &lane, const SessionIdentity &owner,
              const CancellationToken &token) const;
    bool ownsBuild(const SessionIdentity &owner, const CancellationToken &token) const;
    SessionIdentity currentOwner() const;
    void replaceLanes(const NotificationPreferenceRepository::PreferenceMap &preferences);
    void resetToUnavailable();
    void rollBack(const QString &key, Lane &lane);
    NotificationSettingsState snapshot() const;
    void publish();
    void cancelToken(const QString &reason);

    QHash<QString, std::shared_ptr<Lane>> m_lanes;
    QSet<QString> m_saving;
    std::optional<CancellationToken> m_token;
    QString m_cancelReason;
    quint64 m_operations = 0;
};

inline const AsyncNotifierProvider<NotificationSettingsController>
    notificationSettingsProvider(AutoDispose);

} // namespace orvat
