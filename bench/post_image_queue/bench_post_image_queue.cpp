// Nine photos of about 2 MB picked at once and uploaded by ComposerImageQueue
// through the app's REST client to the stand-in in this process. Reported:
// the most uploads in flight at any moment (never above 3), the progress
// signals each image sends, which each repaint its tile (at most 51: every
// 2 % and 100 %), and the time until all nine hold an asset.
#include "app/api/client/auth_token_store.h"
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/media/image_upload_repository.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "bench_figures.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QApplication>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>

using namespace orvat;
using namespace orvat::bench;

namespace {

constexpr int kImages = 9;
constexpr int kMaxInFlight = 3;
constexpr int kMaxRepaints = 51;

// Random pixels barely compress, so each 1920 by 1280 JPEG stays large. The generator is seeded
// with `seed`, so one seed gives the same pixels in every run and different seeds give different
// photos.
QByteArray noisyPhoto(int seed)
{
    QImage image(1920, 1280, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores 32 bits a pixel, so a row can be written as QRgb values. The OR
        // below sets the unused top byte to 0xff, as the format expects.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 88);
    return bytes;
}

// Global because pickNine is a plain function with nowhere to hold state; main must fill it before
// pickImages runs.
QList<PostPickedFile> g_files;

// Hands over at most `limit` files from the front. A limit under nine would shorten the run, which
// the count check at the end of main turns into a failure.
QCoro::Task<QList<PostPickedFile>> pickNine(int limit)
{
    co_return g_files.mid(0, limit);
}

// This and the next three stand in for session handling: no new tokens, no commit, nothing stored.
// The run therefore depends on the tokens from signIn throughout.
QCoro::Task<std::optional<QString>> noRefresh(AuthTokenSnapshot)
{
    co_return std::nullopt;
}
QCoro::Task<bool> noCommit(AuthTokenSnapshot, AuthTokenSnapshot)
{
    co_return false;
}
QCoro::Task<> nothing(AuthTokenSnapshot)
{
    co_return;
}
QCoro::Task<> nothingToClear()
{
    co_return;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plug-in while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the server, so the folder is removed only after the server using it has been
    // destroyed.
    QTemporaryDir data;
    standin::StandinConfig config;
    config.dataDir = data.path();
    config.reset = true;
    config.testMode = true;
    config.passwordIterations = 1000;
    standin::StandinServer server(config);
    if (server.listen(0) == 0) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const std::optional<AuthTokenSnapshot> tokens = signIn(server, QStringLiteral("13800000001"));
    if (!tokens)
        return 1;

    CallbackAuthTokenStore::Callbacks callbacks;
    callbacks.sessionIdentity = [] { return qint64(1); };
    callbacks.read = [tokens] { return tokens; };
    callbacks.prepareRefresh = noRefresh;
    callbacks.commitRefresh = noCommit;
    callbacks.save = nothing;
    callbacks.clear = nothingToClear;
    AppClientOptions options;
    // Asked of the server after listen, since no fixed port is chosen here.
    options.baseUrl = server.apiBaseUrl();
    NetworkClient client(HttpClientFactory::buildAppClient(
                             QStringLiteral("bench-device"),
                             std::make_shared<CallbackAuthTokenStore>(callbacks), options),
                         nullptr);

    qint64 totalBytes = 0;
    // The photos are made and encoded before the clock starts, so `took` covers only picking and
    // uploading. Seeds 1 to 9 keep the nine files distinct.
    for (int i = 0; i < kImages; ++i) {
        g_files.append({QString(), QStringLiteral("IMG_%1.jpg").arg(i), noisyPhoto(i + 1),
                        QStringLiteral("image/jpeg")});
        totalBytes += g_files.last().bytes->size();
    }

    ComposerImageQueue queue(std::make_shared<NetworkImageUploadRepository>(client), pickNine);
    int mostInFlight = 0;
    QHash<int, int> repaints;
    // Samples the queue at each imagesChanged, so the peak is the highest count seen at those
    // signals, not a continuous reading.
    QObject::connect(&queue, &ComposerImageQueue::imagesChanged, &queue,
                     [&] { mostInFlight = std::max(mostInFlight, queue.inFlight()); });
    // Counted per image id; the first signal of an id creates its entry at zero before adding one.
    QObject::connect(&queue, &ComposerImageQueue::imageProgressChanged, &queue,
                     [&](int id, double) { repaints[id] += 1; });

    const double start = nowMs();
    bool picked = false;
    // The pointers are passed as parameters, not captured: parameters are kept in the coroutine's
    // frame, while the closure is gone once this statement ends.
    auto picking = [](ComposerImageQueue *q, bool *done) -> QCoro::Task<> {
        co_await q->pickImages();
        *done = true;
    }(&queue, &picked);
    // `picked` is needed as well as hasPending, or a queue still waiting for its files could pass
    // for a finished one. The result is false if 120 seconds pass first.
    const bool finished =
        runUntil([&] { return picked && !queue.hasPending(); }, std::chrono::seconds(120));
    const double took = nowMs() - start;

    int mostRepaints = 0;
    for (int count : std::as_const(repaints))
        mostRepaints = std::max(mostRepaints, count);
    std::printf("post image queue: %d images, %.1f MB in all\n", kImages,
                double(totalBytes) / (1024.0 * 1024.0));
    // Both limits are inclusive, so the figures are judged here, not by report().
    report("most uploads in flight", mostInFlight, 0, "");
    std::printf("  at most %d: %s\n", kMaxInFlight, mostInFlight <= kMaxInFlight ? "ok" : "OVER");
    report("most progress repaints of one image", mostRepaints, 0, "");
    std::printf("  at most %d: %s\n", kMaxRepaints, mostRepaints <= kMaxRepaints ? "ok" : "OVER");
    report("all nine uploaded", took, 0);
    // The time taken is printed but does not decide the exit code. Checking the count keeps a
    // short queue from passing just because everything in it was uploaded.
    const bool ok = finished && queue.allUploaded() && queue.count() == kImages &&
                    mostInFlight <= kMaxInFlight && mostRepaints <= kMaxRepaints;
    std::printf("every image uploaded: %s\n", queue.allUploaded() ? "yes" : "NO");
    return ok ? 0 : 1;
}
