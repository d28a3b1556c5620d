/*
 * Builds the poll of desktop social notifications for one signed-in session and hands it the
 * actions it runs: fetching a page, refreshing what an event names, refreshing the summary
 * counters, and sounding and showing a notification. The factory watches the session key and the
 * termination barrier, and returns null when the session cannot load or is ending. One check, made
 * once and copied into the event and summary actions, tells whether the session they were built
 * for is still current. Those actions test it on entry and again after an await that is followed
 * by more work, since the session can end while they are suspended.
 */
#include "desktop_social_notification_sync_provider.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/desktop/desktop_notification_navigation.h"
#include "app/services/desktop/desktop_notification_service.h"
#include "app/services/im/app_foreground_state.h"
#include "app/services/message_sound/social_message_alert.h"
#include "app/session/session_store.h"
#include "app/viewmodels/friend/friend_request_providers.h"
#include "social_push_refresh.h"

#include <QCoreApplication>
#include <QCryptographicHash>

namespace orvat {

namespace {

const QString kFeedPath = QStringLiteral("/me/desktop-social-notifications");
constexpr int kPageLimit = 50;

using CurrentCheck = std::function<bool()>;

QCoro::Task<DesktopSocialPage> fetchPage(std::shared_ptr<NetworkClient> client,
                                         std::optional<QString> cursor, CancellationToken cancel)
{
    RequestArgs args;
    args.cancelToken = cancel;
    args.queryParameters = nlohmann::json::object();
    // Without a cursor the parameter is left out altogether, so the first request carries only the
    // limit.
    if (cursor)
        args.queryParameters["after"] = cursor->toStdString();
    args.queryParameters["limit"] = kPageLimit;
    co_return co_await client->get(kFeedPath, DesktopSocialPage::fromJson, std::move(args));
}

QCoro::Task<> refreshForEvent(Ref ref, CurrentCheck isCurrent, DesktopSocialEvent event)
{
    if (!isCurrent())
        co_return;
    const SocialPushRefresh refresh = ref.read(socialPushRefreshProvider);
    // An empty std::function throws when called, so an event is passed over if no refresh is
    // provided.
    if (refresh)
        refresh(event.destination);
}

QCoro::Task<> refreshSummary(Ref ref, CurrentCheck isCurrent)
{
    if (!isCurrent())
        co_return;
    const AsyncValue<MessageCenterSummary> &noted = ref.read(messageCenterSummaryProvider);
    // The count is copied out as a plain number before the await, because the refresh below can
    // change the summary it came from.
    const std::optional<qint64> before =
        noted.hasValue() ? std::optional<qint64>(noted.value().incomingFriendRequestCount)
                         : std::nullopt;
    co_await ref.read(messageCenterSummaryProvider.notifier()).refreshSilently();
    // The session may have ended during the refresh; the counts would then belong to two different
    // sessions.
    if (!isCurrent())
        co_return;
    const AsyncValue<MessageCenterSummary> &after = ref.read(messageCenterSummaryProvider);
    const std::optional<qint64> now =
        after.hasValue() ? std::optional<qint64>(after.value().incomingFriendRequestCount)
                         : std::nullopt;
    // A missing count differs from any number, so going from none to 0 reloads the list, as 2 to 3
    // does, while 3 to 3 leaves it alone.
    if (now != before)
        ref.invalidate(incomingFriendRequestsProvider);
}

QCoro::Task<> notifyEvent(Ref ref, CurrentCheck isCurrent, MessageCenterSessionKey key,
                          std::shared_ptr<SocialMessageAlert> alert,
                          std::shared_ptr<FlutterDesktopNotificationService> service,
                          DesktopSocialEvent event)
{
    if (!isCurrent())
        co_return;
    const QString category = event.category();
    const std::optional<bool> sound = co_await alert->notify(category, isCurrent);
    // An empty result ends the event without a notification. A present one goes on even when it
    // holds false, since that value only fills the payload's sound flag.
    if (!isCurrent() || !sound)
        co_return;
    // Already looking at what the event points to: the sound was enough.
    const std::shared_ptr<DesktopShellNavigator> navigator =
        ref.read(desktopShellNavigatorProvider);
    if (ref.read(imMessageSoundLifecycleProvider) && navigator &&
        navigator->currentLocation() == desktopSocialRoute(event.destination))
        co_return;
    DesktopNotificationPayload payload;
    payload.userId = key.userId.value_or(QString()).trimmed();
    payload.generation = key.generation;
    payload.sequence = event.sequence;
    payload.category = category;
    payload.sound = *sound;
    co_await service->show(desktopSocialNotificationId(payload.userId, category), payload);
}

} // namespace

int desktopSocialNotificationId(const QString &accountId, const QString &category)
{
    // The newlines keep the fields apart: account "1" with category "2x" and account "12" with
    // category "x" give different seeds. The two-argument arg() fills both places in one pass, so
    // a "%2" inside the account id stays plain text.
    const QByteArray seed = QStringLiteral("social\n%1\n%2").arg(accountId, category).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
    const qsizetype n = digest.size();
    // The last four bytes are read big-endian. Each goes through quint8 first because char may be
    // signed: 0xF0 would otherwise widen to 0xFFFFFFF0 and overwrite the higher bytes.
    const quint32 low = (quint32(quint8(digest[n - 4])) << 24) |
                        (quint32(quint8(digest[n - 3])) << 16) |
                        (quint32(quint8(digest[n - 2])) << 8) | quint32(quint8(digest[n - 1]));
    // Clearing the top bit keeps the id from going negative as an int: 0x80000005 becomes 5.
    return int(low & 0x7fffffffu);
}

std::shared_ptr<DesktopSocialNotificationSync> makeDesktopSocialNotificationSync(Ref &ref)
{
    const std::shared_ptr<FlutterDesktopNotificationService> service =
        ref.watch(desktopNotificationServiceProvider);
    const MessageCenterSessionKey key = ref.watch(messageCenterSessionKeyProvider);
    if (!key.canLoad())
        return nullptr;
    if (ref.watch(sessionTerminationBarrierProvider))
        return nullptr;
    const std::shared_ptr<SocialMessageAlert> alert = ref.watch(socialMessageAlertProvider);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);

    const Ref owner = ref;
    const CurrentCheck isCurrent = [owner, key] {
        // The order matters: mounted() comes first, so nothing is read through a ref whose
        // provider is gone.
        return owner.mounted() && owner.read(messageCenterSessionKeyProvider) == key &&
               !owner.read(sessionTerminationBarrierProvider);
    };
    DesktopSocialSyncActions actions;
    actions.isCurrent = isCurrent;
    // Holds the client itself instead of the ref, so a fetch reads no provider while it runs.
    actions.fetch = [client](std::optional<QString> cursor, CancellationToken cancel) {
        return fetchPage(client, std::move(cursor), std::move(cancel));
    };
    actions.refreshForEvent = [owner, isCurrent](DesktopSocialEvent event) {
        return refreshForEvent(owner, isCurrent, std::move(event));
    };
    actions.refreshSummary = [owner, isCurrent] { return refreshSummary(owner, isCurrent); };
    actions.notify = [owner, isCurrent, key, alert, service](DesktopSocialEvent event) {
        return notifyEvent(owner, isCurrent, key, alert, service, std::move(event));
    };

    auto sync = std::make_shared<DesktopSocialNotificationSync>(ref.read(clockProvider),
                                                                std::move(actions));
    // This hook holds a strong reference, which keeps the sync alive until its provider is
    // disposed.
    ref.onDispose([sync] { sync->dispose(); });
    const std::weak_ptr<DesktopSocialNotificationSync> weak = sync;
    // The queued call makes start() run from the event loop, after this factory has returned, not
    // while the provider is still being built. It holds only a weak pointer, so it does nothing if
    // the sync is gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            if (const auto started = weak.lock())
                started->start();
        },
        Qt::QueuedConnection);
    return sync;
}

} // namespace orvat
