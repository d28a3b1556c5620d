/*
 * Plays the notification channel in two directions. Calls from the app reach handle(), which keeps
 * a full history of shows beside a separate list of what is still on screen. Taps go the other
 * way: install() registers a stream handler that collects a sink for each listener, and tap()
 * sends an event to those still active.
 */
#include "notification_recorder.h"

#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"

namespace orvat::test {

NotificationRecorder::NotificationRecorder()
    : FakePlugin(QString::fromLatin1(channels::kLocalNotifications))
{}

NotificationRecorder::~NotificationRecorder()
{
    // The handler set in install() captures this object, so it is replaced by an empty one before
    // the object goes.
    if (auto *m = messenger())
        m->setStreamHandler(QString::fromLatin1(channels::kLocalNotificationTaps), {});
}

void NotificationRecorder::install(BinaryMessenger *messenger)
{
    FakePlugin::install(messenger);
    StreamHandler taps;
    taps.onListen = [this](const QVariant &, EventSinkPtr sink) -> std::optional<PlatformError> {
        m_tapSinks.push_back(std::move(sink));
        return std::nullopt;
    };
    // A cancelled sink turns inactive; tap() skips and drops those.
    taps.onCancel = [](const QVariant &) {};
    messenger->setStreamHandler(QString::fromLatin1(channels::kLocalNotificationTaps),
                                std::move(taps));
}

int NotificationRecorder::tap(int id)
{
    // The whole history is searched and the last match wins: id 7 shown with "a", then with "b",
    // taps with "b". A cancelled notification still finds its payload here.
    QString payload;
    for (const Shown &s : m_shown) {
        if (s.id == id)
            payload = s.payload;
    }
    return tap(id, payload);
}

int NotificationRecorder::tap(int id, const QString &payload)
{
    // Inactive sinks go first, so the size returned below counts just the sinks that were sent the
    // event.
    std::erase_if(m_tapSinks, [](const EventSinkPtr &sink) { return !sink->isActive(); });
    const QVariantMap event{{QStringLiteral("id"), id}, {QStringLiteral("payload"), payload}};
    for (const EventSinkPtr &sink : m_tapSinks)
        sink->success(event);
    return static_cast<int>(m_tapSinks.size());
}

int NotificationRecorder::tapListenerCount() const
{
    // Being const, this counts around inactive sinks instead of dropping them.
    return static_cast<int>(std::count_if(m_tapSinks.begin(), m_tapSinks.end(),
                                          [](const EventSinkPtr &s) { return s->isActive(); }));
}

MethodResult NotificationRecorder::handle(const MethodCall &call)
{
    const QVariantMap args = call.arguments.toMap();
    // A desktop without the service is a successful call that answers false, not an error.
    if (call.method == QLatin1String("initialize"))
        return MethodResult::success(m_serviceRunning);
    if (call.method == QLatin1String("show")) {
        const Shown shown{args.value(QStringLiteral("id")).toInt(),
                          args.value(QStringLiteral("title")).toString(),
                          args.value(QStringLiteral("body")).toString(),
                          args.value(QStringLiteral("sound")).toBool(),
                          args.value(QStringLiteral("payload")).toString()};
        m_shown.append(shown);
        // Showing an id again replaces the old entry and moves it to the end: shows of 1, 2, 1
        // leave 2, 1 on screen and three entries in the history.
        m_onScreen.removeIf([&](const Shown &s) { return s.id == shown.id; });
        m_onScreen.append(shown);
        return MethodResult::success();
    }
    if (call.method == QLatin1String("cancel")) {
        const int id = args.value(QStringLiteral("id")).toInt();
        // The id is recorded even when nothing with that id is on screen.
        m_cancelledIds.append(id);
        m_onScreen.removeIf([&](const Shown &s) { return s.id == id; });
        return MethodResult::success();
    }
    if (call.method == QLatin1String("cancelAll")) {
        // Only the counter records this; the ids cleared are not added to the cancelled ones.
        ++m_cancelAllCount;
        m_onScreen.clear();
        return MethodResult::success();
    }
    return MethodResult::notImplemented();
}

} // namespace orvat::test
