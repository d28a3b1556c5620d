// Figures of the cover crop: a 6000 x 3000 JPEG photo (as the picker hands
// it over) decoded, cut whole and written as a 2048 x 1024 PNG on the thread
// pool. While it runs, a timer ticks every millisecond on the event loop;
// the longest gap between two ticks is the longest the window could not draw.
// Each run is timed; the median and the worst are printed against one frame
// (16.7 ms) for the stall.
#include "app/viewmodels/creator_homepage_edit/cover_crop.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace orvat;

namespace {

constexpr int kRuns = 7;
constexpr double kFrameMs = 16.7;

QByteArray photo()
{
    QImage image(6000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 3000);
    gradient.setColorAt(0, QColor(0x1E, 0x5E, 0x44));
    gradient.setColorAt(1, QColor(0xF2, 0xB7, 0x05));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % 6000, (i * 53) % 3000, 40 + i % 90, 30 + i % 70,
                         QColor::fromHsv((i * 7) % 360, 180, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

struct Run
{
    double cropMs = 0;
    double stallMs = 0;
    QSize size;
};

QCoro::Task<> cropOnce(QByteArray bytes, Run *run, bool *done)
{
    QElapsedTimer timer;
    timer.start();
    auto cropping = cropCoverPngInBackground(std::move(bytes), QRectF(0, 0, 6000, 3000));
    const QByteArray png = co_await std::move(cropping);
    run->cropMs = timer.nsecsElapsed() / 1e6;
    QImage written;
    written.loadFromData(png, "PNG");
    run->size = written.size();
    *done = true;
}

Run measure(const QByteArray &bytes)
{
    Run run;
    bool done = false;
    QElapsedTimer since;
    since.start();
    qint64 last = since.nsecsElapsed();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = since.nsecsElapsed();
        run.stallMs = std::max(run.stallMs, (now - last) / 1e6);
        last = now;
    });
    ticker.start();
    QCoro::Task<> task = cropOnce(bytes, &run, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    return run;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray bytes = photo();
    std::printf("source: 6000 x 3000 JPEG, %lld bytes\n", static_cast<long long>(bytes.size()));
    measure(bytes); // warms the thread pool and the image plug-ins
    std::vector<double> crops;
    std::vector<double> stalls;
    QSize size;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = measure(bytes);
        crops.push_back(run.cropMs);
        stalls.push_back(run.stallMs);
        size = run.size;
    }
    std::printf("output: %d x %d PNG\n", size.width(), size.height());
    std::printf("crop and encode: median %.1f ms, worst %.1f ms\n", medianOf(crops),
                *std::max_element(crops.begin(), crops.end()));
    const double worstStall = *std::max_element(stalls.begin(), stalls.end());
    std::printf("longest UI-thread stall: median %.2f ms, worst %.2f ms (target %.1f ms) %s\n",
                medianOf(stalls), worstStall, kFrameMs, worstStall < kFrameMs ? "ok" : "OVER");
    return size == QSize(2048, 1024) ? 0 : 1;
}
