#pragma once

#include "app/services/media/network_image_loader.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/services/media/loopback_https_server.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>
#include <memory>

namespace orvat {

class OverlayLayer;
class ProviderScope;

namespace test {

// A window for image widgets: a ProviderScope whose loader talks to a
// loopback HTTPS server (private disk cache) and whose image clock is the
// test's VirtualClock, around a page with an overlay layer on the same clock.
class ImageTestWindow : public VirtualClockTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString url(const QString &path) const { return server.url(path); }
    void servePng(const QString &path, QSize size, QColor color = QColor(0x2C, 0x8F, 0xA3));
    void serveMissing(const QString &path);

    // Puts `widget` on the page at `geometry` and shows it.
    template <typename W> W *place(W *widget, QRect geometry)
    {
        placeWidget(widget, geometry);
        return widget;
    }
    // Runs the event loop until `condition` holds (the network answers from
    // other threads), false after 10 s.
    template <typename Condition> bool waitFor(Condition condition);

    void clickAt(QPoint windowPoint, Qt::MouseButton button = Qt::LeftButton);
    void click(const QWidget *widget, Qt::MouseButton button = Qt::LeftButton);
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QPoint centreOf(const QWidget *widget) const;
    // Lets overlay transitions finish and deferred deletions run.
    void finishTransitions();

    LoopbackHttpsServer server;
    QTemporaryDir cacheDir;
    std::shared_ptr<NetworkImageLoader> loader;
    std::unique_ptr<ProviderScope> window;
    QWidget *page = nullptr;
    OverlayLayer *layer = nullptr;

private:
    void placeWidget(QWidget *widget, QRect geometry);
};

template <typename Condition> bool ImageTestWindow::waitFor(Condition condition)
{
    const bool met = waitUntil(std::function<bool()>(condition));
    drainEvents();
    return met;
}

} // namespace test
} // namespace orvat
