#include "engine_host.h"

#include "module_loader.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace orvat {

EngineHost::EngineHost(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_messenger(new BinaryMessenger(this))
    , m_views(new PlatformViewRegistry(this))
    , m_log(new PlatformLog(this))
    , m_registry(new PluginRegistry(m_messenger, m_views, m_log, window, this))
    , m_lifecycle(new AppLifecycle(this))
    , m_window(window)
{
    if (window)
        window->installEventFilter(this);
    connect(m_lifecycle, &AppLifecycle::closeResumed, this, [this] {
        if (m_window)
            m_window->close();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &EngineHost::updateLifecycle);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &EngineHost::updateLifecycle);
}

EngineHost::~EngineHost()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Without a window to own it, the view is the host's.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

EngineView *EngineHost::view()
{
    if (!m_view) {
        m_view = new EngineView(m_window);
        connect(m_view, &EngineView::firstFrame, this, &EngineHost::firstFrame);
    }
    return m_view;
}

std::optional<QString> EngineHost::runModule(const QString &directory)
{
    const auto loaded = ModuleLoader::load(directory);
    if (!loaded)
        return loaded.error;
    runModule(*loaded);
    return std::nullopt;
}

void EngineHost::runModule(AppModuleEntry entry)
{
    entry(this);
    updateLifecycle();
}

bool EngineHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Close:
            if (!m_lifecycle->requestClose()) {
                event->ignore();
                holdCloseAtMost();
                return true;
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            updateLifecycle();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EngineHost::holdCloseAtMost()
{
    // A save that never ends must not keep the window open for good.
    QTimer::singleShot(kCloseDeferralLimit, this, [this] {
        if (m_lifecycle->isCloseDeferred() && m_window) {
            m_window->removeEventFilter(this);
            m_window->close();
        }
    });
}

void EngineHost::updateLifecycle()
{
    if (!m_window)
        return;
    AppLifecycleState target;
    if (!m_window->isVisible() || m_window->isMinimized())
        target = AppLifecycleState::Paused;
    // In use while a window of ours has the focus (this one or a dialog of
    // it); shown without it, as after an autostart, it is only inactive.
    else if (m_window->isActiveWindow() || QGuiApplication::focusWindow())
        target = AppLifecycleState::Resumed;
    else
        target = AppLifecycleState::Inactive;
    // A window that was never shown stays detached.
    if (m_lifecycle->state() == AppLifecycleState::Detached && target == AppLifecycleState::Paused)
        return;
    m_lifecycle->moveTo(target);
}

} // namespace orvat
