#include "desktop_drop_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "method_arguments.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace orvat {

namespace {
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

DesktopDropPlugin::DesktopDropPlugin(BinaryMessenger *messenger, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kDesktopDropEvents),
                m_events.streamHandler())
    , m_window(window)
{
    if (m_window) {
        m_window->setAcceptDrops(true);
        m_window->installEventFilter(this);
    }
}

DesktopDropPlugin::~DesktopDropPlugin()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool DesktopDropPlugin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto drag = static_cast<QDragEnterEvent *>(event);
        m_dragAccepted = m_events.hasListeners() && !localPaths(drag->mimeData()).isEmpty();
        if (!m_dragAccepted) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        m_lastPosition = drag->position();
        sendEvent(QStringLiteral("enter"), m_lastPosition);
        return true;
    }
    case QEvent::DragMove: {
        auto drag = static_cast<QDragMoveEvent *>(event);
        if (!m_dragAccepted) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        m_lastPosition = drag->position();
        sendEvent(QStringLiteral("move"), m_lastPosition);
        return true;
    }
    case QEvent::DragLeave:
        if (m_dragAccepted)
            sendEvent(QStringLiteral("exit"), m_lastPosition);
        m_dragAccepted = false;
        return true;
    case QEvent::Drop: {
        auto drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localPaths(drop->mimeData());
        const bool wanted = m_dragAccepted && !paths.isEmpty();
        m_dragAccepted = false;
        if (!wanted) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        sendEvent(QStringLiteral("drop"), drop->position(), paths);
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
    if (type == QLatin1String("drop"))
        event.insert(QStringLiteral("paths"), toWireList(paths));
    m_events.send(event);
}

} // namespace orvat
