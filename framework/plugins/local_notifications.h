#pragma once

#include "engine/event_subscription.h"
#include "plugin_channel.h"

#include <QObject>

namespace orvat {

struct LocalNotification
{
    int id = 0;
    QString title;
    QString body;
    bool sound = false;
    QString payload;
};

// A click on a shown notification.
struct NotificationTap
{
    int id = 0;
    QString payload;
};

// Desktop notifications. Taps arrive through the tapped() signal once
// initialize() has run; they are listened for before the plug-in is asked to
// initialise, so none is missed.
class LocalNotifications : public QObject
{
    Q_OBJECT
public:
    explicit LocalNotifications(BinaryMessenger *messenger, QObject *parent = nullptr);
    ~LocalNotifications() override;

    // true when a notification service answers. Listening for taps is kept from
    // the first call on; a tap stream that ends or fails is listened to again by
    // the next call.
    QCoro::Task<bool> initialize();
    bool isListeningForTaps() const { return m_taps.isActive(); }

    QCoro::Task<> show(const LocalNotification &notification) const;
    QCoro::Task<> cancel(int id) const;
    QCoro::Task<> cancelAll() const;

signals:
    void tapped(const orvat::NotificationTap &tap);

private:
    void listenForTaps();
    void onTapEvent(const QVariant &event);

    PluginChannel m_channel;
    EventSubscription m_taps;
};

} // namespace orvat
