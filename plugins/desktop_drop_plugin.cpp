/*
 * Watches the whole application's events and turns file drags over the main window into channel
 * events. The enter event decides whether a drag is taken, and m_dragAccepted carries that
 * decision through the moves to the leave or drop that ends it. Taken events stop at the filter;
 * the others go on to the widgets. m_lastPosition is kept along the way for the leave event, which
 * has no position of its own.
 */
#include "desktop_drop_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "method_arguments.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

namespace orvat {

namespace {
// Keeps the order of the URLs and skips those that are not local: two files and one https link
// give two paths. Missing data or data without URLs gives an empty list.
QStringList localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}
} // namespace

void DesktopDropPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new DesktopDropPlugin(registrar->messenger(), registrar->window()));
}

// m_events has to be declared before m_channel, which takes its handler from it. Without a window
// no filter is installed and no event is ever sent.
DesktopDropPlugin::DesktopDropPlugin(BinaryMessenger *messenger, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kDesktopDropEvents),
                m_events.streamHandler())
    , m_window(window)
{
    if (m_window) {
        m_window->setAcceptDrops(true);
        QCoreApplication::instance()->installEventFilter(this);
    }
}

// The application object may already be gone at shutdown, hence the check.
DesktopDropPlugin::~DesktopDropPlugin()
{
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

// The type check comes before the cast, which is valid only for a QWindow. Before the window has a
// handle, the comparison with null is false, so nothing matches.
bool DesktopDropPlugin::isOurWindow(QObject *watched) const
{
    // The window the desktop delivers drags to; its handle is made when it is
    // first shown, and may be made again.
    return m_window && watched->isWindowType() &&
           static_cast<QWindow *>(watched) == m_window->windowHandle();
}

bool DesktopDropPlugin::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees every event sent in the application's main thread, so the many that are no
    // drags leave here before anything else is looked at.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    if (!isOurWindow(watched))
        return false;

    switch (event->type()) {
    case QEvent::DragEnter: {
        auto drag = static_cast<QDragEnterEvent *>(event);
        // Decided afresh on each enter, which also clears what an earlier drag left behind. If the
        // answer is no, as for a dragged web link, the later events of that drag pass through
        // untouched.
        m_dragAccepted = m_events.hasListeners() && !localPaths(drag->mimeData()).isEmpty();
        if (!m_dragAccepted)
            return false;
        drag->acceptProposedAction();
        m_lastPosition = drag->position();
        sendEvent(QStringLiteral("enter"), m_lastPosition);
        // True ends delivery here, so no widget sees the event.
        return true;
    }
    case QEvent::DragMove: {
        if (!m_dragAccepted)
            return false;
        auto drag = static_cast<QDragMoveEvent *>(event);
        // Each move is an event with its own accepted state, so accepting the enter alone does not
        // cover it.
        drag->acceptProposedAction();
        m_lastPosition = drag->position();
        sendEvent(QStringLiteral("move"), m_lastPosition);
        return true;
    }
    case QEvent::DragLeave:
        if (!m_dragAccepted)
            return false;
        // Ends the drag, so that a stray move or drop without a new enter is not taken.
        m_dragAccepted = false;
        // Reports where the pointer was last seen, from the enter or the latest move.
        sendEvent(QStringLiteral("exit"), m_lastPosition);
        return true;
    case QEvent::Drop: {
        if (!m_dragAccepted)
            return false;
        m_dragAccepted = false;
        auto drop = static_cast<QDropEvent *>(event);
        drop->acceptProposedAction();
        // The paths are read again from the drop's own data, since the enter event kept none of
        // them.
        sendEvent(QStringLiteral("drop"), drop->position(), localPaths(drop->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

void DesktopDropPlugin::sendEvent(const QString &type, QPointF position, const QStringList &paths)
{
    QVariantMap event{{QStringLiteral("type"), type},
                      {QStringLiteral("x"), position.x()},
                      {QStringLiteral("y"), position.y()}};
    // Only a drop carries "paths"; the other types leave the key out instead of sending an empty
    // list.
    if (type == QLatin1String("drop"))
        event.insert(QStringLiteral("paths"), toWireList(paths));
    m_events.send(event);
}

} // namespace orvat
