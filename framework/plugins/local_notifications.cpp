/*
 * Shows and cancels system notifications through a plug-in channel and reports taps on them as the
 * tapped signal. Calls run in free coroutines that own their channel and arguments. Taps arrive on
 * a separate event stream, opened by initialize(); without that call no tap is reported.
 */
#include "local_notifications.h"

#include "channel_values.h"
#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"

#include <QPointer>

namespace orvat {

namespace {

QCoro::Task<bool> initializePlugin(PluginChannel channel)
{
    auto call = channel.call(QStringLiteral("initialize"));
    const QVariant answer = co_await call;
    co_return ChannelValueReader(channel.name(), QStringLiteral("initialize")).toBool(answer);
}

QCoro::Task<> send(PluginChannel channel, QString method, QVariant arguments)
{
    auto call = channel.call(method, arguments);
    // The answer's value is discarded; awaiting it makes the task last until the call has ended.
    co_await call;
}

} // namespace

LocalNotifications::LocalNotifications(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kLocalNotifications))
{}

LocalNotifications::~LocalNotifications() = default;

QCoro::Task<bool> LocalNotifications::initialize()
{
    // The tap stream is requested before the plug-in is told to initialize, so taps it sends from
    // then on have a listener.
    listenForTaps();
    return initializePlugin(m_channel);
}

void LocalNotifications::listenForTaps()
{
    BinaryMessenger *messenger = m_channel.messenger();
    // An active subscription is kept, so calling initialize() twice does not deliver each tap
    // twice.
    if (m_taps.isActive() || !messenger)
        return;
    // The callbacks hold a QPointer, which turns null when this object is destroyed, instead of a
    // bare this.
    QPointer<LocalNotifications> self(this);
    // A stream that fails or ends is dropped so that the next initialize()
    // listens again.
    auto drop = [self] {
        if (self)
            self->m_taps = {};
    };
    // Failure and normal end both run drop; the error itself is not passed on.
    m_taps = messenger->listen(QString::fromLatin1(channels::kLocalNotificationTaps), {},
                               EventCallbacks{
                                   [self](const QVariant &event) {
                                       if (self)
                                           self->onTapEvent(event);
                                   },
                                   [drop](const PlatformError &) { drop(); },
                                   drop,
                               });
}

void LocalNotifications::onTapEvent(const QVariant &event)
{
    // An event that is not a map emits nothing.
    if (event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = event.toMap();
    const QVariant payload = map.value(QStringLiteral("payload"));
    // A missing or non-numeric id is reported as 0 and a payload that is not a text as an empty
    // string, so the tap is still signalled.
    emit tapped({map.value(QStringLiteral("id")).toInt(),
                 payload.typeId() == QMetaType::QString ? payload.toString() : QString()});
}

QCoro::Task<> LocalNotifications::show(const LocalNotification &notification) const
{
    return send(m_channel, QStringLiteral("show"),
                QVariantMap{{QStringLiteral("id"), notification.id},
                            {QStringLiteral("title"), notification.title},
                            {QStringLiteral("body"), notification.body},
                            {QStringLiteral("sound"), notification.sound},
                            {QStringLiteral("payload"), notification.payload}});
}

QCoro::Task<> LocalNotifications::cancel(int id) const
{
    return send(m_channel, QStringLiteral("cancel"), QVariantMap{{QStringLiteral("id"), id}});
}

QCoro::Task<> LocalNotifications::cancelAll() const
{
    // The empty braces make an invalid QVariant, not an empty map.
    return send(m_channel, QStringLiteral("cancelAll"), {});
}

} // namespace orvat
