/*
 * Scrolls a page from top to bottom and back in fixed steps and times each step as one frame. A
 * frame is moving the bar, delivering the posted events and painting the viewport into an image.
 * The window's own repaint request is held back meanwhile and served after the frame under a
 * separate time, so the painting is not counted twice.
 */
#include "scripted_scroll.h"

#include "bench_figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace orvat::bench {

namespace {

// Holds the window's repaint request while a frame runs, so that processing
// the frame's posted events does not paint the window as well as the frame.
class HeldWindowRepaint : public QObject
{
public:
    explicit HeldWindowRepaint(QWidget *window)
        : m_window(window)
    {
        if (m_window)
            m_window->installEventFilter(this);
    }
    ~HeldWindowRepaint() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    // Serves a held request; the window asks for no other until it is served.
    void serve()
    {
        if (!m_held || !m_window)
            return;
        m_held = false;
        // Lets the request sent next pass the filter, which would otherwise hold it again.
        m_serving = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window, &request);
        m_serving = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets an event through; only this window's repaint requests are stopped.
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_serving)
            return false;
        m_held = true;
        return true;
    }

private:
    // Becomes null if the window is destroyed first, and the uses above test for that.
    QPointer<QWidget> m_window;
    bool m_held = false;
    bool m_serving = false;
};

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

void paintFrame(QWidget &viewport, qreal ratio)
{
    // A 400 x 300 viewport at ratio 2 gets 800 x 600 pixels, and the ratio set on the image keeps
    // the painting in 400 x 300 units.
    QImage frame(viewport.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    viewport.render(&frame);
}

ScrollFrames scriptedScroll(QScrollBar &bar, QWidget &viewport, qreal ratio,
                            const std::function<void()> &afterFrame)
{
    ScrollFrames out;
    HeldWindowRepaint held(viewport.window());
    const auto step = [&](int value) {
        QElapsedTimer timer;
        timer.start();
        bar.setValue(value);
        // The readings are running totals from one start: 2, 5 and 12 ms mean 2 for the move, 3
        // for the events, 7 for the painting and 12 for the frame.
        const double moved = msSince(timer);
        QCoreApplication::sendPostedEvents();
        const double posted = msSince(timer);
        paintFrame(viewport, ratio);
        const double painted = msSince(timer);
        out.frames.push_back(painted);
        out.moves.push_back(moved);
        out.posted.push_back(posted - moved);
        out.paints.push_back(painted - posted);
        timer.restart();
        held.serve();
        out.windowRepaints.push_back(msSince(timer));
        if (afterFrame)
            afterFrame();
    };
    // A sixth of the height, but at least 60: 720 gives 120, while 300 gives 60 and not 50.
    const int stride = std::max(60, viewport.height() / 6);
    // Reaches the top and clears pending work untimed, so the first frame does not pay for it.
    bar.setValue(0);
    QCoreApplication::sendPostedEvents();
    held.serve();
    // The maximum is read again on each pass, so a range that changes during the scroll is
    // followed.
    for (int value = 0; value <= bar.maximum(); value += stride)
        step(value);
    // The stride may miss the end: with a maximum of 1000 and a stride of 120 the loop stops at
    // 960.
    step(bar.maximum());
    for (int value = bar.maximum(); value >= 0; value -= stride)
        step(value);
    // On the way up the same numbers end at 40, so the top needs its own step.
    step(0);
    return out;
}

std::vector<double> scrollTopBottomTop(QScrollBar &bar, QWidget &viewport, qreal ratio,
                                       const std::function<void()> &afterFrame)
{
    return scriptedScroll(bar, viewport, ratio, afterFrame).frames;
}

void reportScrollFrames(const std::vector<double> &frames, qreal ratio)
{
    const bool one = ratio == 1;
    report(one ? "scroll top-bottom-top frame p95, scale 1"
               : "scroll top-bottom-top frame p95, scale 2",
           percentile(frames, 0.95), 16.7);
    // The target of 0 prints the worst frame without a verdict.
    report(one ? "scroll frame worst, scale 1" : "scroll frame worst, scale 2",
           frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()), 0);
}

} // namespace orvat::bench
