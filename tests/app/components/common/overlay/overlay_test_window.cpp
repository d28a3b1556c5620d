/*
 * Gives overlay tests a real, shown window with one page button and an overlay layer that runs on
 * a test clock. Input helpers send events and then drain the event loop, so a test can check the
 * outcome straight after the call.
 */
#include "overlay_test_window.h"

#include "app/components/common/overlay/orvat_overlay_context.h"
#include "framework/routing/overlay_layer.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace orvat::test {

void OverlayTestWindow::SetUp()
{
    applyAppTheme();
    window.resize(390, 640);
    auto *layout = new QVBoxLayout(&window);
    // Without margins, page and window coordinates are the same, and tests rely on that when they
    // place widgets.
    layout->setContentsMargins(0, 0, 0, 0);
    page = new QPushButton;
    page->setObjectName(QStringLiteral("page"));
    page->setFocusPolicy(Qt::StrongFocus);
    page->setStyleSheet(QStringLiteral("QPushButton { background: #FAF9F6; border: none; }"));
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(page);
    layer = new OverlayLayer(&window);
    // Set before anything opens, so that transitions follow the test's clock.
    setOverlayClock(layer, &clock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
}

void OverlayTestWindow::TearDown()
{
    finishTransitions();
}

void OverlayTestWindow::clickAt(QPoint point, Qt::MouseButton button)
{
    // Sent to the native window, so Qt's hit testing picks the receiver and a barrier can
    // intercept it.
    QTest::mouseClick(window.windowHandle(), button, {}, point);
    drainEvents();
}

void OverlayTestWindow::doubleClickAt(QPoint point)
{
    // Press, release, press (a double click), release: no event loop in between.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, point);
    drainEvents();
}

void OverlayTestWindow::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the focused widget, or to the window when nothing has focus.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : &window, Qt::Key(key), modifiers);
    drainEvents();
}

QRect OverlayTestWindow::rectOf(const QWidget *widget) const
{
    // The widget must be a descendant of the window, as mapTo() requires.
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

void OverlayTestWindow::finishTransitions()
{
    // Longer than the 200 and 300 ms that tests allow for opening.
    advance(std::chrono::milliseconds(400));
    // Draining events does not reliably run deleteLater() requests, so they are flushed here;
    // afterwards findChild() no longer finds closed overlays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
}

void OverlayTestWindow::snapshot(const QString &name)
{
    saveSnapshots(window, name);
}

} // namespace orvat::test
