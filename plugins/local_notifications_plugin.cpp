/*
 * Shows and closes desktop notifications over D-Bus for a method channel and reports clicks on a
 * second channel. show, cancel and cancelAll are queued in m_calls and worked off by run(), while
 * initialize runs outside that queue. Two maps tie the sides together: m_serverIdById leads from
 * the caller's id to the service's id, m_shownByServerId from there back to the caller's id and
 * payload. show() fills both, forget() clears an entry from both, and the signal slots look
 * entries up by server id. The coroutines hold a QPointer, as the plugin can be destroyed while
 * they wait.
 */
#include "local_notifications_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "method_arguments.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <qcoro/qcorodbuspendingcall.h>

namespace orvat {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Sent with each notification and compared again in onActionInvoked(), so both places must use the
// same key.
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

QDBusMessage notifyMessage(const QString &title, const QString &body, bool sound, uint replaces)
{
    // Silence has to be asked for: with no hint the service is free to play a sound of its own.
    QVariantMap hints;
    if (sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The "default" action is what a click on the notification itself invokes.
    const QStringList actions{kDefaultAction, QStringLiteral("打开")};
    // Arguments follow the order and types of Notify, so replaces must stay a uint; 0 there asks
    // for a new notification. Actions are pairs of key and label, and -1 leaves the expiry time to
    // the service.
    QDBusMessage message = notificationsCall(QStringLiteral("Notify"));
    message << QStringLiteral("Sorvane") << replaces << QString() << title << body << actions
            << hints << -1;
    return message;
}

QDBusMessage serverInformationMessage()
{
    return notificationsCall(QStringLiteral("GetServerInformation"));
}

QDBusMessage closeMessage(uint serverId)
{
    QDBusMessage message = notificationsCall(QStringLiteral("CloseNotification"));
    message << serverId;
    return message;
}

QString noBusMessage()
{
    return QStringLiteral("No D-Bus session bus");
}

void answerBusError(const MethodReply &reply, const QDBusMessage &error)
{
    // Keeps a desktop without a notification service apart from a service that refused the call.
    if (isMissingServiceError(error.errorName()))
        answerUnavailable(reply,
                          QStringLiteral("No notification service: ") + error.errorMessage());
    else
        answerFailure(reply, error.errorName() + QStringLiteral(": ") + error.errorMessage());
}
} // namespace

void LocalNotificationsPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new LocalNotificationsPlugin(registrar->messenger()));
}

LocalNotificationsPlugin::LocalNotificationsPlugin(BinaryMessenger *messenger,
                                                   SessionBus::Connector connector, QObject *parent)
    : QObject(parent)
    , m_bus(new SessionBus(std::move(connector), this))
    , m_methods(messenger, QString::fromLatin1(channels::kLocalNotifications),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_tapChannel(messenger, QString::fromLatin1(channels::kLocalNotificationTaps),
                   m_taps.streamHandler())
{}

void LocalNotificationsPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    QPointer<LocalNotificationsPlugin> self(this);
    const MethodArguments args(call.arguments);
    if (call.method == QLatin1String("initialize")) {
        initialize(self, reply);
    } else if (call.method == QLatin1String("show")) {
        const auto id = args.integer(QStringLiteral("id"));
        // Bad arguments are answered here, before anything is queued.
        if (!id) {
            answerBadArguments(reply, QStringLiteral("id must be an integer"));
            return;
        }
        Request request{*id, args.textOr(QStringLiteral("title")),
                        args.textOr(QStringLiteral("body")),
                        args.flag(QStringLiteral("sound")).value_or(false),
                        args.textOr(QStringLiteral("payload"))};
        m_calls.pending.push_back({Operation::Show, std::move(request), reply});
    } else if (call.method == QLatin1String("cancel")) {
        const auto id = args.integer(QStringLiteral("id"));
        if (!id) {
            answerBadArguments(reply, QStringLiteral("id must be an integer"));
            return;
        }
        Request request;
        request.id = *id;
        m_calls.pending.push_back({Operation::Cancel, std::move(request), reply});
    } else if (call.method == QLatin1String("cancelAll")) {
        m_calls.pending.push_back({Operation::CancelAll, {}, reply});
    } else {
        reply.notImplemented();
        return;
    }
    drainSerially(self, &LocalNotificationsPlugin::m_calls, &LocalNotificationsPlugin::run);
}

QCoro::Task<> LocalNotificationsPlugin::run(QPointer<LocalNotificationsPlugin> self,
                                            Pending pending)
{
    const MethodReply reply = pending.reply;
    // What to close is looked up only now, after every earlier show has been
    // answered by the service and so has its server id.
    QList<uint> serverIds;
    switch (pending.operation) {
    case Operation::Show:
        co_await show(self, std::move(pending.request), reply);
        co_return;
    case Operation::Cancel:
        // An id that is not known here leaves serverIds empty, and close() answers that with
        // success.
        if (const auto it = self->m_serverIdById.constFind(pending.request.id);
            it != self->m_serverIdById.constEnd())
            serverIds.append(it.value());
        break;
    case Operation::CancelAll:
        // keys() is a copy, so forget() can erase from the map in the loop below.
        serverIds = self->m_shownByServerId.keys();
        break;
    }
    // Forgotten before the service is asked, so a click that arrives in the meantime is no longer
    // reported, and the entries are gone even if closing fails.
    for (uint serverId : serverIds)
        self->forget(serverId);
    co_await close(self, serverIds, reply);
}

QCoro::Task<> LocalNotificationsPlugin::initialize(QPointer<LocalNotificationsPlugin> self,
                                                   MethodReply reply)
{
    const auto connection = co_await self->m_bus->connection();
    // No bus, no answer and an error from the service all give false rather than a failure, so the
    // caller learns only whether notifications work.
    if (!self || !connection) {
        reply.success(false);
        co_return;
    }
    QDBusPendingCall pending = connection->asyncCall(serverInformationMessage(), kCallLimitMs);
    const QDBusMessage answer = co_await pending;
    if (!self || answer.type() != QDBusMessage::ReplyMessage) {
        reply.success(false);
        co_return;
    }
    self->watchSignals(*connection);
    reply.success(true);
}

QCoro::Task<> LocalNotificationsPlugin::show(QPointer<LocalNotificationsPlugin> self,
                                             Request request, MethodReply reply)
{
    const auto connection = co_await self->m_bus->connection();
    if (!self)
        co_return;
    if (!connection) {
        answerUnavailable(reply, noBusMessage());
        co_return;
    }
    // Listen before showing, so that no click can come first.
    self->watchSignals(*connection);

    // 0 for an id with no entry. If id 7 is on screen as server id 42, showing 7 again sends 42
    // and asks the service to replace that notification.
    const uint replaces = self->m_serverIdById.value(request.id, 0);
    const QDBusMessage notify = notifyMessage(request.title, request.body, request.sound, replaces);
    QDBusPendingCall pending = connection->asyncCall(notify, kCallLimitMs);
    const QDBusMessage answer = co_await pending;
    if (!self)
        co_return;
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        answerBusError(reply, answer);
        co_return;
    }
    const uint serverId = answer.arguments().constFirst().toUInt();
    // Looked up again because NotificationClosed may have removed the entry during the wait. If
    // the service answered 43 instead of 42, the entry for 42 is dropped; with 42 again, the
    // inserts below overwrite it.
    if (const auto previous = self->m_serverIdById.constFind(request.id);
        previous != self->m_serverIdById.constEnd() && previous.value() != serverId)
        self->forget(previous.value());
    Shown shown;
    shown.id = request.id;
    shown.payload = request.payload;
    self->m_shownByServerId.insert(serverId, shown);
    self->m_serverIdById.insert(request.id, serverId);
    reply.success();
}

QCoro::Task<> LocalNotificationsPlugin::close(QPointer<LocalNotificationsPlugin> self,
                                              QList<uint> serverIds, MethodReply reply)
{
    // Nothing to close needs no bus, so this succeeds even without one.
    if (serverIds.isEmpty()) {
        reply.success();
        co_return;
    }
    const auto connection = co_await self->m_bus->connection();
    if (!self)
        co_return;
    if (!connection) {
        answerUnavailable(reply, noBusMessage());
        co_return;
    }
    for (uint serverId : serverIds) {
        // A notification the service already forgot is as good as closed.
        QDBusPendingCall pending = connection->asyncCall(closeMessage(serverId), kCallLimitMs);
        const QDBusMessage answer = co_await pending;
        if (!self)
            co_return;
        // Only a missing service ends the loop with an error; after other errors the next id is
        // still tried.
        if (answer.type() == QDBusMessage::ErrorMessage &&
            isMissingServiceError(answer.errorName())) {
            answerBusError(reply, answer);
            co_return;
        }
    }
    reply.success();
}

void LocalNotificationsPlugin::watchSignals(QDBusConnection connection)
{
    // show() calls this each time, and a second connect would deliver signals twice. While the
    // ActionInvoked connection fails, the flag stays false and the next call tries again.
    if (m_watchingSignals)
        return;
    // No sender name: matching on the well-known name would make Qt look its
    // owner up with a blocking call. Our own ids filter out other senders' noise.
    m_watchingSignals =
        connection.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                           SLOT(onActionInvoked(uint, QString)));
    // SLOT() strings are resolved at run time, so a changed slot name or parameter list breaks the
    // connection without a compile error.
    connection.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                       SLOT(onNotificationClosed(uint, uint)));
}

void LocalNotificationsPlugin::onActionInvoked(uint serverId, const QString &actionKey)
{
    const auto it = m_shownByServerId.constFind(serverId);
    if (it == m_shownByServerId.constEnd() || actionKey != kDefaultAction)
        return;
    // The listener gets the id that was passed to show, not the service's. The entry is left in
    // place here; it goes when the notification closes.
    m_taps.send(
        QVariantMap{{QStringLiteral("id"), it->id}, {QStringLiteral("payload"), it->payload}});
}

void LocalNotificationsPlugin::onNotificationClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason);
    forget(serverId);
}

void LocalNotificationsPlugin::forget(uint serverId)
{
    // An id already forgotten is ignored. This happens after a cancel: run() drops the entry first
    // and the service's NotificationClosed follows.
    const auto it = m_shownByServerId.constFind(serverId);
    if (it == m_shownByServerId.constEnd())
        return;
    // Removed only while it still points at this server id, so a newer notification under the same
    // id keeps its entry.
    if (m_serverIdById.value(it->id) == serverId)
        m_serverIdById.remove(it->id);
    m_shownByServerId.erase(it);
}

} // namespace orvat
