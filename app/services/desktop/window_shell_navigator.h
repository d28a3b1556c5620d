#pragma once

#include "desktop_notification_navigation.h"
#include "framework/async/shared_task.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvat {

class EngineView;
class Router;

// The shell navigator of the desktop app: the main window (raised and
// focused on a click), the engine view whose first frame clicks wait for,
// and the router of the moment (none before the first one is built; a click
// then only raises the window).
class WindowShellNavigator final : public DesktopShellNavigator
{
public:
    WindowShellNavigator(QWidget *window, EngineView *view, std::function<Router *()> router);
    ~WindowShellNavigator() override;

    QString currentLocation() const override;
    void go(const QString &location) override;
    void push(const QString &location) override;
    QCoro::Task<> firstFrameDrawn() override;
    void raiseWindow() override;

private:
    QPointer<QWidget> m_window;
    std::function<Router *()> m_router;
    SharedTaskSource<void> m_firstFrame;
    QObject m_context;
};

} // namespace orvat
