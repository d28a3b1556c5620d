/*
 * Shows a desktop notification for incoming messages that pass its filters, and opens the matching
 * place when one is clicked. Message events go through notify, which may wait for the user's
 * preferences and therefore checks its conditions again before showing. A click is stored as the
 * single pending one and handled by drain on a later turn of the event loop, one navigation at a
 * time, with a newer click replacing an older. Both paths compare the payload with the current
 * session, since it can change during any wait.
 */
#include "desktop_notification_coordinator.h"

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/models/im/im_incoming_message_alert.h"
#include "app/models/im/im_message_list.h"
#include "app/services/diagnostics/diagnostics_providers.h"
#include "app/services/im/app_foreground_state.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/message_sound/im_message_sound_rules.h"
#include "app/services/message_sound/im_message_sound_sources.h"
#include "app/session/session_store.h"
#include "desktop_notification_session.h"
#include "framework/async/spawn.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUrl>

namespace orvat {

namespace {

// A stable non-negative 31-bit number for the identity.
int notificationIdOf(const QString &identity)
{
    const QByteArray digest =
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256);
    // The quint8 casts keep a byte of 0x80 or more from being sign-extended over the higher bits.
    // Digest bytes ff 00 00 01 give 0xff000001, and the mask below clears the sign bit, leaving
    // 0x7f000001.
    const quint32 value = (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16) |
                          (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
    return int(value & 0x7fffffffu);
}

// A desktop without a notification service simply shows none.
QCoro::Task<> startQuietly(std::shared_ptr<FlutterDesktopNotificationService> service)
{
    try {
        co_await service->start();
    } catch (...) {
        // Expected wherever no notification service runs: nothing to report.
    }
}

} // namespace

DesktopNotificationCoordinator::DesktopNotificationCoordinator(Ref ref)
    : m_ref(std::move(ref))
{}

void DesktopNotificationCoordinator::start()
{
    m_service = m_ref.watch(desktopNotificationServiceProvider);
    m_client = m_ref.watch(imChatClientProvider);
    m_diagnostics = m_ref.read(messageAlertDiagnosticsProvider);
    m_navigation = m_ref.watch(desktopNotificationNavigationHandlerProvider);
    m_socialNavigation = m_ref.watch(desktopSocialNavigationProvider);
    m_navigator = m_ref.watch(desktopShellNavigatorProvider);

    // The listeners hold only a weak pointer: the object stores their subscriptions, and a strong
    // one would keep it alive through itself.
    const std::weak_ptr<DesktopNotificationCoordinator> weak = weak_from_this();
    m_events = m_client->events().listen([weak](const ImEvent &event) {
        if (const auto self = weak.lock())
            self->onEvent(event);
    });
    m_clicks = m_service->notificationClicks().listen([weak](const DesktopNotificationPayload &p) {
        if (const auto self = weak.lock())
            self->onClick(p);
    });
    m_ref.listen(sessionStoreProvider, [weak](const SessionState *, const SessionState &) {
        if (const auto self = weak.lock()) {
            // Both containers are emptied together, as remember() relies on them holding the same
            // identities.
            self->m_notified.clear();
            self->m_notifiedOrder.clear();
            self->onSessionChanged();
        }
    });
    m_ref.listen(sessionTerminationBarrierProvider, [weak](const bool *, const bool &) {
        if (const auto self = weak.lock())
            self->onSessionChanged();
    });
    // Loaded ahead: whether a notification rings is read when it is shown.
    m_ref.listen(imMessageSoundSwitchProvider,
                 [](const AsyncValue<bool> *, const AsyncValue<bool> &) {});
    // Started after the listeners are attached, so no click that comes during start-up is missed.
    // It is spawned, so this method does not wait for the service.
    spawn(startQuietly(m_service), QStringLiteral("desktop.notifications.start"));
}

void DesktopNotificationCoordinator::dispose()
{
    // Cancelling stops new events, but a running coroutine holds the coordinator and may still
    // resume. The flag then keeps it from showing or opening anything.
    m_disposed = true;
    m_events.cancel();
    m_clicks.cancel();
}

bool DesktopNotificationCoordinator::matches(const DesktopNotificationPayload &payload) const
{
    // The session is read only after the flag and mounted() have passed, so a late caller gets
    // false instead of a read through a dead Ref.
    return !m_disposed && m_ref.mounted() && desktopNotificationMatchesSession(m_ref, payload);
}

bool DesktopNotificationCoordinator::isCurrentConversation(const ImConversationKey &key) const
{
    if (!m_navigator || !m_ref.mounted() || !m_ref.read(imMessageSoundLifecycleProvider))
        return false;
    const QStringList segments = QUrl(m_navigator->currentLocation())
                                     .path(QUrl::FullyDecoded)
                                     .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only the exact path /conversations/<kind>/<id> counts as the open chat. A path with a fourth
    // segment does not match, so its messages still notify.
    return segments.size() == 3 && segments[0] == QLatin1String("conversations") &&
           segments[1] == imConversationKindName(key.kind) && segments[2] == key.targetId;
}

bool DesktopNotificationCoordinator::remember(const QString &identity)
{
    if (m_notified.contains(identity))
        return false;
    m_notified.insert(identity, true);
    m_notifiedOrder.append(identity);
    // The list keeps the order of arrival and the map answers the lookup, so each removal has to
    // hit both. Past NotifiedLimit the oldest identity goes, and that message would count as new
    // if it came again.
    while (m_notifiedOrder.size() > NotifiedLimit)
        m_notified.remove(m_notifiedOrder.takeFirst());
    return true;
}

void DesktopNotificationCoordinator::onEvent(const ImEvent &event)
{
    // notify dereferences the message without a test, so a null one has to stop here.
    // shared_from_this() keeps the coordinator alive across notify's awaits.
    if (const auto *received = std::get_if<ImMessageReceived>(&event);
        received && received->message)
        spawn(notify(shared_from_this(), received->message),
              QStringLiteral("desktop.notifications"));
}

QCoro::Task<>
DesktopNotificationCoordinator::notify(std::shared_ptr<DesktopNotificationCoordinator> self,
                                       ImMessagePtr message)
{
    if (self->m_disposed || !isIncomingMessageSoundCandidate(*message) ||
        self->isCurrentConversation(message->conversationKey))
        co_return;
    // A copy from before the await: the payload is bound to the session the message arrived in,
    // which matches() later compares with the current one.
    const SessionState session = self->m_ref.read(sessionStoreProvider);
    if (!desktopNotificationsCanBind(session))
        co_return;
    const QString identity = imMessageIdentity(*message);
    // Remembered before the first await, so a repeat of the same event arriving during the
    // preference check is dropped. The identity stays remembered even if the notification is then
    // suppressed.
    if (!self->remember(identity))
        co_return;
    const bool foreground = self->m_ref.read(imMessageSoundLifecycleProvider);
    const qint64 epoch = self->m_diagnostics->epoch();
    bool allowed = false;
    try {
        allowed = co_await allowIncomingMessageAlert(self->m_ref, message);
    } catch (...) {
        self->m_diagnostics->record(MessageAlertResult::preferencesUnavailable, epoch);
        co_return;
    }
    if (self->m_disposed || !self->m_ref.mounted())
        co_return;
    if (!allowed) {
        self->m_diagnostics->record(MessageAlertResult::preferencesSuppressed, epoch);
        co_return;
    }
    DesktopNotificationPayload payload;
    payload.conversationKey = message->conversationKey;
    payload.userId = session.userId.value_or(QString()).trimmed();
    payload.generation = session.generation;
    // Sound is asked for only when the app was not in the foreground and the sound switch is on.
    payload.sound = !foreground && messageSoundSwitchOn(self->m_ref);
    // During the await the user may have changed account, opened this chat or moved the app to the
    // front or back. The last case matters because `sound` was derived from `foreground`. These
    // exits record no result.
    if (!self->matches(payload) || self->isCurrentConversation(message->conversationKey) ||
        self->m_ref.read(imMessageSoundLifecycleProvider) != foreground ||
        !incomingMessageAlertAllowedNow(self->m_ref, *message))
        co_return;
    try {
        co_await self->m_service->show(notificationIdOf(identity), payload);
        self->m_diagnostics->record(MessageAlertResult::notificationRequested, epoch);
    } catch (...) {
        self->m_diagnostics->record(MessageAlertResult::notificationFailed, epoch);
    }
}

void DesktopNotificationCoordinator::onClick(const DesktopNotificationPayload &payload)
{
    if (!matches(payload))
        return;
    // Replaces a click still waiting. If a navigation for a different payload is running, its
    // `stillWanted` turns false from here on.
    m_pendingClick = payload;
    scheduleDrain();
}

void DesktopNotificationCoordinator::onSessionChanged()
{
    // Drops a click that belongs to a session no longer current, before the drain could act on it.
    if (m_pendingClick && !matches(*m_pendingClick))
        m_pendingClick.reset();
    scheduleDrain();
}

void DesktopNotificationCoordinator::scheduleDrain()
{
    // Several requests before the queued call runs share one drain.
    if (m_drainScheduled || m_disposed)
        return;
    m_drainScheduled = true;
    const std::weak_ptr<DesktopNotificationCoordinator> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            const auto self = weak.lock();
            if (!self)
                return;
            // Cleared before drain starts, because drain itself may need to schedule the next one.
            self->m_drainScheduled = false;
            spawn(drain(self), QStringLiteral("desktop.notifications.click"));
        },
        Qt::QueuedConnection);
}

QCoro::Task<>
DesktopNotificationCoordinator::drain(std::shared_ptr<DesktopNotificationCoordinator> self)
{
    if (self->m_navigationRun && !self->m_navigationRun->isDone()) {
        // A copy, since the member can be reset by the drain that owns the run while this one
        // waits.
        const SharedTask<void> running = *self->m_navigationRun;
        try {
            co_await running;
        } catch (...) {
            // That run's failure was its own; this drain only waits for its end.
        }
        // The click is not opened here but in a fresh drain, which checks everything again.
        if (self->m_pendingClick)
            self->scheduleDrain();
        co_return;
    }
    if (self->m_disposed || !self->m_pendingClick || !self->matches(*self->m_pendingClick))
        co_return;
    const DesktopNotificationPayload payload = *self->m_pendingClick;
    const SharedTask<void> run(open(self, payload));
    self->m_navigationRun = run;
    try {
        co_await run;
    } catch (...) {
        // A click that cannot open leaves the window where it is; later clicks still drain.
    }
    // Clears the member only if it still holds this run and not one stored since.
    if (self->m_navigationRun && *self->m_navigationRun == run)
        self->m_navigationRun.reset();
    // Only a different click gets another drain. If opening failed, the same payload is still
    // pending, and rescheduling it here would repeat the failure without end.
    if (self->m_pendingClick && !(*self->m_pendingClick == payload))
        self->scheduleDrain();
}

QCoro::Task<>
DesktopNotificationCoordinator::open(std::shared_ptr<DesktopNotificationCoordinator> self,
                                     DesktopNotificationPayload payload)
{
    const std::weak_ptr<DesktopNotificationCoordinator> weak = self;
    // Lets the navigation ask, after its own waits, whether to go on: false once a different click
    // took over, the session changed or the coordinator was disposed. The weak pointer means that
    // keeping this function does not keep the coordinator alive.
    const std::function<bool()> stillWanted = [weak, payload] {
        const auto coordinator = weak.lock();
        return coordinator && coordinator->m_pendingClick == payload &&
               coordinator->matches(payload);
    };
    if (payload.isSocial()) {
        if (self->m_socialNavigation)
            co_await self->m_socialNavigation->open(payload, stillWanted);
    } else if (self->m_navigation) {
        co_await self->m_navigation->openMessages(stillWanted);
    }
    // A different click stored during the await must survive. Without a handler for the payload's
    // kind, the click is cleared with nothing opened.
    if (self->m_pendingClick == payload)
        self->m_pendingClick.reset();
}

std::shared_ptr<DesktopNotificationCoordinator> makeDesktopNotificationCoordinator(Ref &ref)
{
    auto coordinator = std::make_shared<DesktopNotificationCoordinator>(ref);
    // start() calls weak_from_this(), which gives an empty pointer until a shared_ptr owns the
    // object, so it cannot run from the constructor.
    coordinator->start();
    ref.onDispose([coordinator] { coordinator->dispose(); });
    return coordinator;
}

} // namespace orvat
