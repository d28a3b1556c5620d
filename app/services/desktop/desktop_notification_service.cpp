/*
 * Shows notifications through the plug-in and turns taps back into payloads. A show request checks
 * the session, makes sure the plug-in has been started, checks again and then hands over fixed
 * texts with the encoded payload. A tap brings that text back, and it reaches the click stream
 * only if it parses for this process. Everything mutable lives in one shared State, which running
 * coroutines hold as well, so disposal is a flag they look at after each wait.
 */
#include "desktop_notification_service.h"

#include "app/core/platform/platform_providers.h"
#include "desktop_notification_session.h"
#include "framework/plugins/local_notifications.h"

namespace orvat {

namespace {

struct Texts
{
    QString title;
    QString body;
};

// The texts depend on the kind of payload alone; no sender, group name or message content appears
// in them.
Texts textsOf(const DesktopNotificationPayload &payload)
{
    if (payload.isSocial()) {
        const bool friends = payload.category == QStringLiteral("friend");
        return {QStringLiteral("Sorvane 事务通知"),
                friends ? QStringLiteral("你有新的好友事务，请打开查看")
                        : QStringLiteral("你有新的群事务，请打开查看")};
    }
    if (!payload.conversationKey)
        return {QStringLiteral("Sorvane 好友申请"), QStringLiteral("你收到一条新的好友申请")};
    return {QStringLiteral("Sorvane 新消息"), QStringLiteral("你收到一条新消息")};
}

} // namespace

struct FlutterDesktopNotificationService::State
{
    std::unique_ptr<LocalNotifications> plugin;
    SessionCheck matchesSession;
    QString processId;
    StreamController<DesktopNotificationPayload> clicks;
    SingleFlight<void> starting;
    bool initialised = false;
    bool disposed = false;
};

FlutterDesktopNotificationService::FlutterDesktopNotificationService(BinaryMessenger *messenger,
                                                                     SessionCheck matchesSession,
                                                                     QString processId)
    : d(std::make_shared<State>())
{
    d->plugin = std::make_unique<LocalNotifications>(messenger);
    d->matchesSession = std::move(matchesSession);
    d->processId = std::move(processId);
    // Weak because State owns the plug-in and the plug-in owns this connection: a strong capture
    // would close a cycle and State would never be freed.
    const std::weak_ptr<State> weak = d;
    QObject::connect(
        d->plugin.get(), &LocalNotifications::tapped, d->plugin.get(),
        [weak](const NotificationTap &tap) {
            const auto state = weak.lock();
            if (!state || state->clicks.isClosed())
                return;
            if (auto payload = DesktopNotificationPayload::tryParse(tap.payload, state->processId))
                state->clicks.add(*payload);
        });
}

FlutterDesktopNotificationService::~FlutterDesktopNotificationService()
{
    dispose();
}

bool FlutterDesktopNotificationService::isInitialised() const
{
    return d->initialised;
}

QCoro::Task<> FlutterDesktopNotificationService::start()
{
    const auto state = d;
    return d->starting.start([state] { return started(state); }).result();
}

QCoro::Task<> FlutterDesktopNotificationService::started(std::shared_ptr<State> state)
{
    // Makes a repeated run harmless after success. When initialize() reports false, the flag stays
    // unset and a later run tries again.
    if (state->disposed || state->initialised)
        co_return;
    const bool available = co_await state->plugin->initialize();
    // Disposal may have happened during the wait, so the flag is read again before the service
    // counts as initialised.
    if (!state->disposed && available)
        state->initialised = true;
}

QCoro::Task<> FlutterDesktopNotificationService::show(int id, DesktopNotificationPayload payload)
{
    return shown(d, id, std::move(payload));
}

QCoro::Task<> FlutterDesktopNotificationService::shown(std::shared_ptr<State> state, int id,
                                                       DesktopNotificationPayload payload)
{
    // Turns a stale payload away before the plug-in is started on its behalf.
    if (state->disposed || !state->matchesSession(payload))
        co_return;
    try {
        auto startWork = [state] { return started(state); };
        const SharedTask<void> starting = state->starting.start(std::move(startWork));
        co_await starting;
    } catch (...) {
        // A failed start leaves the service uninitialised, so nothing is shown below.
    }
    // The session may have changed or ended while the start was awaited, so the first check no
    // longer counts.
    if (state->disposed || !state->initialised || !state->matchesSession(payload))
        co_return;
    const Texts texts = textsOf(payload);
    // Encoded with the same process id the tap handler parses with; otherwise a tapped social
    // notification would be dropped.
    LocalNotification notification{id, texts.title, texts.body, payload.sound,
                                   payload.encode(state->processId)};
    co_await state->plugin->show(notification);
}

Stream<DesktopNotificationPayload> FlutterDesktopNotificationService::notificationClicks() const
{
    return d->clicks.stream();
}

void FlutterDesktopNotificationService::dispose()
{
    // Reached from both the provider's dispose callback and the destructor, so a second call must
    // do nothing.
    if (d->disposed)
        return;
    d->disposed = true;
    d->clicks.close();
}

std::shared_ptr<FlutterDesktopNotificationService> makeDesktopNotificationService(Ref &ref)
{
    // Copied because the check below outlives this function's reference; mounted() is asked before
    // anything is read through it.
    const Ref session = ref;
    auto service = std::make_shared<FlutterDesktopNotificationService>(
        ref.watch(engineMessengerProvider),
        [session](const DesktopNotificationPayload &payload) {
            return session.mounted() && desktopNotificationMatchesSession(session, payload);
        },
        ref.watch(desktopNotificationProcessIdProvider));
    ref.onDispose([service] { service->dispose(); });
    return service;
}

} // namespace orvat
