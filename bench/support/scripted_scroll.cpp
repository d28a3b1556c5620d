#include "scripted_scroll.h"

#include "bench_figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace orvat::bench {

void paintFrame(QWidget &viewport, qreal ratio)
{
    QImage frame(viewport.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    viewport.render(&frame);
}

std::vector<double> scrollTopBottomTop(QScrollBar &bar, QWidget &viewport, qreal ratio,
                                       const std::function<void()> &afterFrame)
{
    std::vector<double> frames;
    const auto step = [&](int value) {
        QElapsedTimer timer;
        timer.start();
        bar.setValue(value);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        paintFrame(viewport, ratio);
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (afterFrame)
            afterFrame();
    };
    const int stride = std::max(60, viewport.height() / 6);
    bar.setValue(0);
    for (int value = 0; value <= bar.maximum(); value += stride)
        step(value);
    step(bar.maximum());
    for (int value = bar.maximum(); value >= 0; value -= stride)
        step(value);
    step(0);
    return frames;
}

void reportScrollFrames(const std::vector<double> &frames, qreal ratio)
{
    const bool one = ratio == 1;
    report(one ? "scroll top-bottom-top frame p95, scale 1"
               : "scroll top-bottom-top frame p95, scale 2",
           percentile(frames, 0.95), 16.7);
    report(one ? "scroll frame worst, scale 1" : "scroll frame worst, scale 2",
           frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()), 0);
}

} // namespace orvat::bench
