#pragma once

#include "channel_binding.h"
#include "event_broadcaster.h"
#include "session_bus.h"

#include <QHash>

namespace orvat {

class PluginRegistrar;

// Desktop notifications through the freedesktop notification service on the
// session bus. Every bus call is asynchronous; without a bus or a service the
// calls answer "unavailable" (or `false` for "initialize") at once. A click on
// one of our notifications goes out on the taps channel with its payload.
class LocalNotificationsPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit LocalNotificationsPlugin(BinaryMessenger *messenger,
                                      SessionBus::Connector connector = {},
                                      QObject *parent = nullptr);

    static constexpr int kCallLimitMs = 5000;

private slots:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Shown
    {
        qint64 id = 0;
        QString payload;
    };
    struct Request
    {
        qint64 id = 0;
        QString title;
        QString body;
        bool sound = false;
        QString payload;
    };

    void handle(const MethodCall &call, const MethodReply &reply);
    void watchSignals(QDBusConnection connection);
    void forget(uint serverId);

    static QCoro::Task<> initialize(QPointer<LocalNotificationsPlugin> self, MethodReply reply);
    static QCoro::Task<> show(QPointer<LocalNotificationsPlugin> self, Request request,
                              MethodReply reply);
    static QCoro::Task<> close(QPointer<LocalNotificationsPlugin> self, QList<uint> serverIds,
                               MethodReply reply);

    SessionBus *m_bus;
    EventBroadcaster m_taps;
    ChannelBinding m_methods;
    ChannelBinding m_tapChannel;
    bool m_watchingSignals = false;
    QHash<uint, Shown> m_shownByServerId;
    QHash<qint64, uint> m_serverIdById;
};

} // namespace orvat
