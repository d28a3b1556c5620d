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
//
// The drag is taken where the desktop hands it to the window, before Qt passes
// it on to the innermost widget that accepts drops: a text field would take a
// file drag that also carries text (many file managers add the path as text)
// and type the path. An application-wide filter sees it there, whatever widget
// lies under the pointer. Drags that are not taken reach the widgets as usual.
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

    bool isOurWindow(QObject *watched) const;

    EventBroadcaster m_events;
    ChannelBinding m_channel;
    QPointer<QWidget> m_window;
    bool m_dragAccepted = false; // the drag under way is ours
    QPointF m_lastPosition;
};

} // namespace orvat
