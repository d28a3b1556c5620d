/*
 * Builds the window for the image tests and drives it with mouse, keys and virtual time. SetUp
 * gives a loader with the loopback server's TLS settings and a private cache directory to the
 * provider scope, together with the test clock, then puts an overlay layer on the page. Clicks and
 * keys drain events before they return, so a test can check the result at once. TearDown takes
 * things apart in a fixed order, because the window uses the fixture's clock.
 */
#include "image_test_window.h"

#include "app/components/common/image/image_clock_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/services/media/network_image_loader_provider.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/media/test_images.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QTest>

namespace orvat::test {

void ImageTestWindow::SetUp()
{
    applyAppTheme();
    NetworkImageLoaderOptions options;
    options.cacheDirectory = cacheDir.filePath(QStringLiteral("images"));
    options.tls = server.clientTls();
    loader = std::make_shared<NetworkImageLoader>(options);
    // The clock belongs to the fixture, so the shared pointer gets a deleter that does nothing;
    // the default one would delete a member.
    const std::shared_ptr<Clock> imageClock(&clock, [](Clock *) {});
    window = std::make_unique<ProviderScope>(std::vector<Override>{
        networkImageLoaderProvider.overrideWithValue(loader),
        imageClockProvider.overrideWithValue(imageClock),
    });
    page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    // The #page selector keeps this background off the widgets placed on the page, which would
    // otherwise inherit it.
    page->setStyleSheet(QStringLiteral("#page { background: #FAF9F6; }"));
    window->setChild(page);
    layer = new OverlayLayer(page);
    setOverlayClock(layer, &clock);
    window->resize(390, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
}

void ImageTestWindow::TearDown()
{
    // Runs while the layer still has its clock, since ending transitions depends on advancing it.
    // The layer is null if SetUp stopped before creating it.
    finishTransitions();
    if (layer)
        setOverlayClock(layer, nullptr);
    window.reset();
    drainEvents();
}

void ImageTestWindow::servePng(const QString &path, QSize size, QColor color)
{
    server.serve(path, cacheableImageResponse(pngBytes(size, color)));
}

void ImageTestWindow::serveMissing(const QString &path)
{
    server.serve(path, LoopbackHttpsServer::response(404, "not found"));
}

void ImageTestWindow::placeWidget(QWidget *widget, QRect geometry)
{
    widget->setParent(page);
    widget->setGeometry(geometry);
    widget->show();
}

void ImageTestWindow::clickAt(QPoint windowPoint, Qt::MouseButton button)
{
    // Sent to the window and not to a widget, so Qt's hit testing chooses the target and an
    // overlay on top gets the click.
    QTest::mouseClick(window->windowHandle(), button, {}, windowPoint);
    drainEvents();
}

void ImageTestWindow::click(const QWidget *widget, Qt::MouseButton button)
{
    clickAt(centreOf(widget), button);
}

void ImageTestWindow::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    // With nothing focused the key goes to the window itself.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window.get(), Qt::Key(key), modifiers);
    drainEvents();
}

QPoint ImageTestWindow::centreOf(const QWidget *widget) const
{
    return widget->mapTo(window.get(), widget->rect().center());
}

void ImageTestWindow::finishTransitions()
{
    advance(std::chrono::milliseconds(1200));
    // Processing events alone does not run deferred deletions, so they are sent explicitly, after
    // the time step that may have queued them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
}

} // namespace orvat::test
