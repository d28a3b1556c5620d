#pragma once

#include "app/api/im/conversation_preference_snapshot.h"
#include "app/api/notification/push_preference_repository.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_connection_enums.h"
#include "app/session/session_store.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider.h"
#include "im_notification_preference_sync.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat {

class Clock;

// Markers of preference work that has not reached the SDK yet: "account",
// "pin:" + conversation key text, "c2c:" + friend IM user id, "group:" + IM
// group id. The chat settings pages watch them. Empty for every new identity.
inline const StateProvider<QSet<QString>>
    imNotificationPreferencePendingProvider([](Ref &ref) -> QSet<QString> {
        ref.watch(sessionIdentityProvider);
        return {};
    });

// The connection state the synchroniser proceeds under; the controller's
// state, and a plain value in tests.
ImConnectionState watchImConnectionStateForPreferences(Ref &ref);
inline const Provider<ImConnectionState>
    imPreferenceSyncConnectionStateProvider(watchImConnectionStateForPreferences);

// The account, the SDK binding, the foreground or the connection changed
// under a step; its markers stay set.
class ImPreferenceSyncStateError : public std::runtime_error
{
public:
    explicit ImPreferenceSyncStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One line per batch step under "im.preference_sync", as JSON.
class ImNotificationPreferenceDiagnostics
{
public:
    explicit ImNotificationPreferenceDiagnostics(std::function<void(const QString &)> sink)
        : m_sink(std::move(sink))
    {}

    void record(const QString &phase, ImPreferenceSyncTrigger trigger, qint64 batch, int attempted,
                int skipped, int failed, int pending, std::optional<int> code = std::nullopt,
                std::optional<std::chrono::milliseconds> retryAfter = std::nullopt) const;

private:
    std::function<void(const QString &)> m_sink;
};

std::shared_ptr<ImNotificationPreferenceDiagnostics>
makeImNotificationPreferenceDiagnostics(Ref &ref);
inline const Provider<std::shared_ptr<ImNotificationPreferenceDiagnostics>>
    imNotificationPreferenceDiagnosticsProvider(makeImNotificationPreferenceDiagnostics);

QString imPreferenceSyncTriggerName(ImPreferenceSyncTrigger trigger);

// Makes the IM SDK agree with the preferences saved on the service: a full
// synchronisation replays every saved pin after each login, reset,
// reconnection and return to the foreground, and a single pin change from a
// settings page goes the same way. Batches run one at a time; every step
// re-checks that the account, the SDK binding, the foreground and the
// connection are still the ones it started with.
class ImNotificationPreferenceSynchronizer final
    : public ImNotificationPreferenceSync,
      public std::enable_shared_from_this<ImNotificationPreferenceSynchronizer>
{
public:
    explicit ImNotificationPreferenceSynchronizer(Ref ref);

    // Calls for the same account while one is queued or running share it; it
    // goes on while any caller's `shouldContinue` (none counts as yes) holds.
    QCoro::Task<> syncLatest(std::shared_ptr<ImChatClient> client, ImPreferenceSyncTrigger trigger,
                             std::function<bool()> shouldContinue) override;
    // Fails with "置顶设置的账号或会话上下文已变化" at once, queueing nothing,
    // when signed out or the key has no target.
    QCoro::Task<> submitConversationPin(std::shared_ptr<ImChatClient> client, ImConversationKey key,
                                        bool pinned, qint64 version) override;
    QCoro::Task<> whenSdkWritesSettled() override;

    void dispose();

    // The account a piece of work belongs to; compared as a whole.
    struct Account
    {
        std::optional<qint64> sdkAppId;
        qint64 bindingCounter = 0;
        SessionIdentity identity;
        friend bool operator==(const Account &, const Account &) = default;
    };

private:
    using Self = std::shared_ptr<ImNotificationPreferenceSynchronizer>;
    using Continue = std::function<bool()>;
    using Work = std::function<QCoro::Task<>()>;

    struct FullRun
    {
        std::optional<std::exception_ptr> firstError;
        std::optional<QHash<QString, bool>> pinStates;
        QSet<QString> friendsSeen;
    };

    Account capture();
    bool owns(const Account &account) const;
    void ensureCurrent(const Account &account, const Continue &shouldContinue) const;
    bool eligible() const;
    void setMarker(const Account &account, const QString &marker, bool on);
    void record(const QString &phase, std::optional<ImPreferenceSyncTrigger> trigger = {}) const;
    void cancelRetry();
    void scheduleRetry(const Account &account, std::shared_ptr<ImChatClient> client);

    QCoro::Task<> queueBatch(Account account, std::shared_ptr<ImChatClient> client,
                             std::optional<QString> marker, Work work,
                             ImPreferenceSyncTrigger trigger);
    static QCoro::Task<> runBatch(Self self, Account account, std::shared_ptr<ImChatClient> client,
                                  std::optional<QString> marker, Work work,
                                  ImPreferenceSyncTrigger trigger);
    static QCoro::Task<> fullSync(Self self, Account account, std::shared_ptr<ImChatClient> client,
                                  Continue shouldContinue);
    static QCoro::Task<> walkPages(Self self, Account account, std::shared_ptr<ImChatClient> client,
                                   Continue shouldContinue, ConversationPreferenceType type,
                                   std::shared_ptr<FullRun> run);
    static QCoro::Task<> handleItem(Self self, Account account,
                                    std::shared_ptr<ImChatClient> client, Continue shouldContinue,
                                    ConversationPreferenceSnapshot item,
                                    std::shared_ptr<FullRun> run);
    static QCoro::Task<> replayPin(Self self, Account account, std::shared_ptr<ImChatClient> client,
                                   ImConversationKey key, bool pinned,
                                   std::optional<QHash<QString, bool>> pinStates,
                                   Continue shouldContinue, qint64 version);
    static QCoro::Task<> applyPin(Self self, Account account, std::shared_ptr<ImChatClient> client,
                                  ImConversationKey key, Continue shouldContinue);
    static QCoro::Task<> sdkWrite(Self self, QCoro::Task<> action);
    static QCoro::Task<> retryNow(Self self, std::shared_ptr<ImChatClient> client);

    Ref m_ref;
    std::shared_ptr<Clock> m_clock;

    std::optional<Account> m_account;
    std::optional<SessionIdentity> m_identity;
    std::optional<qint64> m_lastSdkAppId;
    // The newest account preference seen; a run clears the account marker
    // only while the version it synchronised is still this one.
    std::optional<PushPreference> m_accountPreference;
    TimerHandle m_retryTimer;
    int m_retryCount = 0;

    ImPreferenceSyncTrigger m_trigger = ImPreferenceSyncTrigger::automatic;
    qint64 m_batch = 0;
    int m_attempted = 0;
    int m_skipped = 0;
    int m_failed = 0;

    SerialQueue m_queue;
    SharedTask<void> m_writeTail;

    std::optional<Account> m_requested;
    SharedTask<void> m_pending;
    std::shared_ptr<QList<Continue>> m_continuations;

    bool m_disposed = false;
};

} // namespace orvat
