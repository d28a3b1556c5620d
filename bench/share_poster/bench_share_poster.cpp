// The share poster as "另存为文件" makes it: the 360 x 480 canvas painted at
// scale 3 into a 1080 x 1440 image and encoded as PNG, for the three kinds of
// target (a cover photo, a creator portrait, the placeholder). Reported per
// kind: the first run (fonts not yet loaded), then the median, 95th percentile
// and worst of the runs after it, with the painting and the encoding apart;
// and the peak memory rise of one render, measured before any other render at
// that size (fonts loaded by a poster painted at scale 1, the heap trimmed):
// the process's high-water mark (VmHWM) is reset to the resident size through
// /proc/self/clear_refs before the render and read after it. Later renders
// reuse the heap the first one left (glibc raises its mmap threshold), so
// their rise reads near zero.
#include "app/components/share_poster/share_poster_renderer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace orvat;

namespace {

constexpr int kRuns = 40;
constexpr double kBudgetMs = 150;
constexpr qint64 kMemoryBudget = 2LL * 1080 * 1440 * 4;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"), -1 when unknown.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QImage photo()
{
    QImage image(1080, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 1080, 720);
    sky.setColorAt(0, QColor(0xF4, 0xA2, 0x61));
    sky.setColorAt(1, QColor(0x26, 0x46, 0x53));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % 1080, (i * 53) % 720, 18, 9, QColor::fromHsv(i % 360, 90, 220));
    return image;
}

ShareLink link(const char *type, bool withImage)
{
    nlohmann::json presentation{
        {"title", "周末去湖边拍日落，傍晚的光线很柔和，随手拍了几张分享给大家"},
        {"summary", "走到湖的另一边的时候，天边的云正好被染成了橘红色，湖面上还有几只白鹭。"},
        {"author_name", "湖畔的风"},
        {"metrics",
         {{"like_count", 12345},
          {"comment_count", 86},
          {"follower_count", 3200},
          {"post_count", 48},
          {"member_count", 990}}}};
    if (withImage) {
        presentation["image_url"] = "https://img.example.com/cover.jpg";
        presentation["avatar_url"] = "https://img.example.com/face.jpg";
    }
    return ShareLink::fromJson(nlohmann::json{
        {"share_id", 1},
        {"share_url", "https://share.example.com/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde"},
        {"presentation", presentation},
        {"app_target", {{"type", type}, {"id", 42}}}});
}

// With "--write DIR" the posters are also written there, to be looked at.
QString outputFolder(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--write") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}

// The peak rise of one render in a process that has not rendered at 3x yet,
// in bytes; -1 when /proc cannot tell.
qint64 firstRenderRise(const SharePosterContent &content)
{
    {
        QImage warm(kSharePosterSize, QImage::Format_RGB32);
        QPainter painter(&warm);
        paintSharePoster(painter, content);
    }
    malloc_trim(0);
    if (!resetPeak())
        return -1;
    const qint64 before = statusBytes("VmRSS");
    const qint64 bytes = renderSharePosterPng(content).size();
    const qint64 peak = statusBytes("VmHWM");
    return before >= 0 && peak >= 0 && bytes > 0 ? peak - before : -1;
}

double millisOf(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Median painting and encoding times, apart.
std::pair<double, double> breakdown(const SharePosterContent &content)
{
    std::vector<double> paint;
    std::vector<double> encode;
    for (int i = 0; i < kRuns / 2; ++i) {
        QElapsedTimer timer;
        timer.start();
        QImage image(kSharePosterSize * kSharePosterPngScale, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            painter.scale(kSharePosterPngScale, kSharePosterPngScale);
            paintSharePoster(painter, content);
        }
        paint.push_back(millisOf(timer));
        timer.restart();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 80);
        encode.push_back(millisOf(timer));
    }
    std::sort(paint.begin(), paint.end());
    std::sort(encode.begin(), encode.end());
    return {paint[paint.size() / 2], encode[encode.size() / 2]};
}

bool measure(const char *name, const SharePosterContent &content, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = renderSharePosterPng(content).size();
    const double first = timer.nsecsElapsed() / 1e6;

    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        timer.restart();
        bytes = renderSharePosterPng(content).size();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, size_t(times.size() * 0.95))];
    const double worst = times.back();

    const auto [paintMs, encodeMs] = breakdown(content);
    std::printf("%-10s png %7lld B  first %6.1f ms  median %6.1f ms  p95 %6.1f ms  worst %6.1f ms"
                "  (paint %5.1f ms, encode %5.1f ms)\n",
                name, static_cast<long long>(bytes), first, median, p95, worst, paintMs, encodeMs);
    if (!folder.isEmpty()) {
        QFile out(folder + QStringLiteral("/poster_%1.png").arg(QString::fromLatin1(name)));
        if (out.open(QIODevice::WriteOnly))
            out.write(renderSharePosterPng(content));
    }
    return p95 < kBudgetMs;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage cover = photo();
    const QImage face = cover.copy(300, 100, 256, 256);
    std::printf("budget: p95 under %.0f ms, peak rise under %.2f MiB (2 x 1080 x 1440 x 4)\n",
                kBudgetMs, kMemoryBudget / 1024.0 / 1024.0);
    bool ok = true;
    const QString folder = outputFolder(argc, argv);
    const qint64 rise = firstRenderRise(SharePosterContent::of(link("post", true), cover));
    if (rise < 0)
        std::printf("peak rise of the first render: unknown (no /proc)\n");
    else
        std::printf("peak rise of the first render: %.2f MiB\n", rise / 1024.0 / 1024.0);
    ok &= rise < kMemoryBudget;
    ok &= measure("post", SharePosterContent::of(link("post", true), cover), folder);
    ok &= measure("creator", SharePosterContent::of(link("creator", true), face), folder);
    ok &= measure("community", SharePosterContent::of(link("community", false)), folder);
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 1;
}
