#pragma once

#include "channel_binding.h"
#include "event_broadcaster.h"
#include "serial_calls.h"
#include "session_bus.h"

#include <QHash>

namespace orvat {

class PluginRegistrar;

// Desktop notifications through the freedesktop notification service on the
// session bus. Every bus call is asynchronous; without a bus or a service the
// calls answer "unavailable" (or `false` for "initialize") at once. A click on
// one of our notifications goes out on the taps channel with its payload.
//
// show, cancel and cancelAll run one at a time, in order: a cancel that comes
// while a show still waits for the service closes that notification once the
// service has named it, and answers only then.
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
    enum class Operation { Show, Cancel, CancelAll };
    struct Pending
    {
        Operation operation;
        Request request; // for Show; the id alone for Cancel
        MethodReply reply;
    };

    void handle(const MethodCall &call, const MethodReply &reply);
    void watchSignals(QDBusConnection connection);
    void forget(uint serverId);

    static QCoro::Task<> initialize(QPointer<LocalNotificationsPlugin> self, MethodReply reply);
    static QCoro::Task<> run(QPointer<LocalNotificationsPlugin> self, Pending pending);
    static QCoro::Task<> show(QPointer<LocalNotificationsPlugin> self, Request request,
                              MethodReply reply);
    static QCoro::Task<> close(QPointer<LocalNotificationsPlugin> self, QList<uint> serverIds,
                               MethodReply reply);

    SessionBus *m_bus;
    EventBroadcaster m_taps;
    ChannelBinding m_methods;
    ChannelBinding m_tapChannel;
    SerialCalls<Pending> m_calls;
    bool m_watchingSignals = false;
    QHash<uint, Shown> m_shownByServerId;
    QHash<qint64, uint> m_serverIdById;
};

} // namespace orvat
