#pragma once

#include "channel_binding.h"
#include "event_broadcaster.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

class PluginRegistrar;

// Files dragged onto the main window, streamed to the module as enter, move,
// exit and drop events in window coordinates. Drags are accepted only while
// someone listens and only when they carry local files.
class DesktopDropPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    DesktopDropPlugin(BinaryMessenger *messenger, QWidget *window, QObject *parent = nullptr);
    ~DesktopDropPlugin() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendEvent(const QString &type, QPointF position, const QStringList &paths = {});

    EventBroadcaster m_events;
    ChannelBinding m_channel;
    QPointer<QWidget> m_window;
    bool m_dragAccepted = false;
    QPointF m_lastPosition;
};

} // namespace orvat
