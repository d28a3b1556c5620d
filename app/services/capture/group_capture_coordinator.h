#pragma once

#include "app/api/group_capture/group_capture_repository.h"
#include "app/models/chat_group/group_capture_context.h"
#include "app/models/chat_group/group_capture_event.h"
#include "app/services/im/payload/group_capture_trust_store.h"
#include "app/session/session_state.h"
#include "framework/async/clock.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/logging/logger.h"
#include "framework/state/provider.h"
#include "group_capture_persistence.h"
#include "screen_capture_signal_source.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class AppLifecycle;
enum class AppLifecycleState;

// Turns screen captures of a visible group chat into reports to the service,
// which then posts a capture notice into the group. Lives for the whole app
// session and follows account changes: events wait in a bounded queue, are
// kept in a journal across restarts (same account only) and are delivered
// oldest first, retried after 1, 2, 4 ... 60 s while the outcome is unknown.
// Everything runs on the UI thread; every step re-checks the disposed flag
// and the account epoch after each await.
class GroupCaptureCoordinator : public std::enable_shared_from_this<GroupCaptureCoordinator>
{
public:
    static constexpr int kMaxSeenSignalKeys = 256;
    static constexpr int kMaxExposureKeys = 100;
    static constexpr int kMaxJournalEvents = 100;
    static constexpr int kJournalVersion = 1;
    static constexpr std::chrono::milliseconds kContextTimeout{3000};
    static constexpr std::chrono::milliseconds kExposureRepeatGap{3000};
    static constexpr std::chrono::seconds kMaxRetryDelay{60};

    // Shown (through the drop notice) when events that should have reached
    // the group were lost.
    static QString dropNoticeText();

    struct Dependencies
    {
        std::shared_ptr<GroupCaptureRepository> repository;
        std::shared_ptr<GroupCapturePersistence> persistence;
        std::shared_ptr<GroupCaptureTrustStore> trustStore;
        std::shared_ptr<ScreenCaptureSignalSource> signalSource;
        std::shared_ptr<Clock> clock;
        Logger logger;
    };

    // Subscribes to the signal source and to `lifecycle` (may be none: then
    // the app counts as in the foreground). No account is bound until setAccount.
    static std::shared_ptr<GroupCaptureCoordinator> create(Dependencies dependencies,
                                                           AppLifecycle *lifecycle = nullptr);
    ~GroupCaptureCoordinator();

    // The group's capture context, fetched within 3 s. Given only while this
    // coordinator lives, the account is unchanged and the context is usable
    // and names both ids; it then joins the trust store and may lower the
    // queue's limits. Failures and time-outs give nothing.
    QCoro::Task<std::optional<GroupCaptureContext>> prepareContext(qint64 chatGroupId,
                                                                   QString providerGroupId);

    // A group chat on screen. Ignored unless the context is enabled and usable
    // and an account is bound. The most recently registered visible surface is
    // the one captures are reported for.
    void registerSurface(const QString &surfaceId, const GroupCaptureContext &context,
                         std::function<bool()> isVisible);
    void unregisterSurface(const QString &surfaceId);
    // A surface's visibility test may answer differently now.
    void surfaceVisibilityChanged();
    // Asks the signal source for the capture state now.
    void refreshState();

    // Delivers the queue; ends when this delivery run ends (at once while
    // another runs, in the background or without an account).
    QCoro::Task<> flush();
    // One signal of the source (`isSnapshot`: the state as asked for, not an
    // event of the detector).
    void handleSignal(const ScreenCaptureSignal &signal, bool isSnapshot = false);
    // Binds the session identity; ends when its journal is restored. The same
    // identity again gives the restore under way.
    QCoro::Task<> setAccount(SessionIdentity identity);
    // The application's lifecycle: only a resumed application captures and delivers.
    void lifecycleChanged(AppLifecycleState state);
    void dispose();

    // The capture state (initially unknown) and its changes.
    ScreenCaptureState captureState() const { return m_captureState; }
    Stream<ScreenCaptureState> captureStateChanges() const { return m_captureStates.stream(); }
    // The drop notice (a text, or nothing) and its changes.
    std::optional<QString> dropNotice() const { return m_dropNotice; }
    Stream<std::optional<QString>> dropNoticeChanges() const { return m_dropNotices.stream(); }

    int droppedCount() const { return m_droppedCount; }
    QList<GroupCaptureEvent> queuedEvents() const;
    int queueTtlSeconds() const { return m_queueTtlSeconds; }
    int queueMaxEvents() const { return m_queueMaxEvents; }
    bool isDisposed() const { return m_disposed; }
    bool isMonitoring() const { return m_monitoring; }
    // Ends once enqueues, journal work, monitoring changes and delivery have
    // all come to rest (a scheduled retry does not count).
    QCoro::Task<> whenIdle();

private:
    struct Surface
    {
        GroupCaptureContext context;
        QString surface;
        std::function<bool()> isVisible;
        QDateTime visibleSince;
        quint64 order = 0;
    };

    explicit GroupCaptureCoordinator(Dependencies dependencies);

    static QCoro::Task<std::optional<GroupCaptureContext>>
    runPrepare(std::shared_ptr<GroupCaptureCoordinator> self, qint64 chatGroupId,
               QString providerGroupId);
    static QCoro::Task<> runVisibilityChange(std::shared_ptr<GroupCaptureCoordinator> self);
    static QCoro::Task<> runRefreshState(std::shared_ptr<GroupCaptureCoordinator> self);
    static QCoro::Task<> runSyncMonitoring(std::shared_ptr<GroupCaptureCoordinator> self);
    static QCoro::Task<> runEnqueue(std::shared_ptr<GroupCaptureCoordinator> self,
                                    GroupCaptureEvent event, quint64 epoch);
    static QCoro::Task<> runFlush(std::shared_ptr<GroupCaptureCoordinator> self);
    static QCoro::Task<> runSave(std::shared_ptr<GroupCaptureCoordinator> self, quint64 epoch);
    static QCoro::Task<> runRestore(std::shared_ptr<GroupCaptureCoordinator> self, quint64 epoch,
                                    bool switched, SessionIdentity identity);
    static QCoro::Task<> restoreJournal(std::shared_ptr<GroupCaptureCoordinator> self,
                                        quint64 epoch, bool switched, SessionIdentity identity);
    static QCoro::Task<> runIdle(std::shared_ptr<GroupCaptureCoordinator> self);

    bool hasAccount() const;
    QString accountScope() const;
    const Surface *activeSurface() const;
    QDateTime now() const;
    void setCaptureState(ScreenCaptureState state);
    void interruptObservation();
    QCoro::Task<> syncMonitoring();
    void recordExposure(const QDateTime &at);
    void enqueue(const Surface &surface, GroupCaptureEventType type, const QDateTime &observedAt,
                 const ScreenCaptureSignal &signal, std::optional<QString> cycleId);
    void startFlush();
    void scheduleRetry();
    QCoro::Task<> save(quint64 epoch);
    QString journalDocument() const;
    void removeQueued(const QString &clientEventId);
    bool isQueued(const QString &clientEventId) const;
    void dropExpired();
    void drop(const QString &reason);

    Dependencies m_deps;
    int m_queueTtlSeconds = GroupCaptureContext::kDefaultQueueTtlSeconds;
    int m_queueMaxEvents = GroupCaptureContext::kDefaultQueueMaxEvents;
    std::deque<GroupCaptureEvent> m_queue;
    QHash<QString, Surface> m_surfaces;
    quint64 m_surfaceOrder = 0;
    std::optional<SessionIdentity> m_account;
    quint64 m_epoch = 0;
    bool m_foreground = true;
    bool m_flushing = false;
    bool m_disposed = false;
    bool m_monitoring = false;
    TimerHandle m_retryTimer;
    int m_retryAttempt = 0;
    std::optional<CancellationToken> m_inFlight;
    qint64 m_lastSequence = -1;
    QList<QString> m_seenSignalKeys; // oldest first
    QSet<QString> m_seenSignalKeySet;
    std::optional<ScreenCaptureSignal> m_recordingSignal;
    std::optional<QString> m_captureCycleId;
    QSet<QString> m_reportedInCycle;
    QList<QString> m_exposureOrder; // oldest first
    QHash<QString, std::chrono::nanoseconds> m_exposureTimes;
    ScreenCaptureState m_captureState = ScreenCaptureState::unknown;
    std::optional<QString> m_dropNotice;
    int m_droppedCount = 0;
    StreamController<ScreenCaptureState> m_captureStates;
    StreamController<std::optional<QString>> m_dropNotices;
    SerialQueue m_journalChain;
    SerialQueue m_enqueueChain;
    SerialQueue m_monitoringChain;
    SharedTask<void> m_restore;
    SharedTask<void> m_flushRun;
    StreamSubscription m_signalSubscription;
    std::unique_ptr<QObject> m_lifecycleListener;
};

// The app's coordinator, bound to the session identity as it changes;
// disposed with the provider.
std::shared_ptr<GroupCaptureCoordinator> makeGroupCaptureCoordinator(Ref &ref);
inline const Provider<std::shared_ptr<GroupCaptureCoordinator>>
    groupCaptureCoordinatorProvider(makeGroupCaptureCoordinator);

// The coordinator's capture state and drop notice, for widgets to watch.
class GroupCaptureStateNotifier : public Notifier<ScreenCaptureState>
{
protected:
    ScreenCaptureState build() override;
};
inline const NotifierProvider<GroupCaptureStateNotifier> groupCaptureStateProvider;

class GroupCaptureDropNoticeNotifier : public Notifier<std::optional<QString>>
{
protected:
    std::optional<QString> build() override;
};
inline const NotifierProvider<GroupCaptureDropNoticeNotifier> groupCaptureDropNoticeProvider;

} // namespace orvat
