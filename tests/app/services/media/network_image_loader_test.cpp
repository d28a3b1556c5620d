/*
 * Drives a NetworkImageLoader against a loopback HTTPS server and judges it by what the callbacks
 * record, which paths the server was asked for, and the loader's counters and cache lookups.
 * Loaders made in one test use the same cache directory, so a later one can find what an earlier
 * one stored. A load ends only while the event loop runs and its handle is held, so tests keep the
 * handle and wait or drain events before checking. Responses are either served at once or held
 * back, which lets a test act while a download is under way.
 */
#include "app/constants/optimized_image_assets.h"
#include "app/services/media/network_image_loader.h"
#include "loopback_https_server.h"
#include "test_images.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::LoopbackHttpsServer;
using test::waitUntil;

// Records what a load ended with.
struct Outcome
{
    bool done = false;
    ImageLoadResult result;

    // The returned callback keeps a pointer to this object, so an Outcome must stay in place and
    // outlive the load it records.
    NetworkImageLoader::Callback callback()
    {
        return [this](const ImageLoadResult &r) {
            done = true;
            result = r;
        };
    }
};

class NetworkImageLoaderTest : public ::testing::Test
{
protected:
    // Takes the memory limit as a parameter so that the eviction test can shrink it; the other
    // limits are the same for each test.
    std::unique_ptr<NetworkImageLoader> makeLoader(qint64 memoryBytes = 8 * 1024 * 1024)
    {
        NetworkImageLoaderOptions options;
        options.cacheDirectory = cacheDir.filePath(QStringLiteral("images"));
        options.memoryCacheBytes = memoryBytes;
        // The 100 KiB body of /huge.png goes past this 64 KiB limit, while the PNGs the tests
        // serve must stay under it.
        options.maxDownloadBytes = 64 * 1024;
        options.tls = server.clientTls();
        return std::make_unique<NetworkImageLoader>(options);
    }

    // Without a bound the image keeps its own size: the 40x40 picture in the memory cache test
    // comes back as 40x40.
    ImageRequest request(const QString &path, QSize bound = {},
                         DecodeFit fit = DecodeFit::Within) const
    {
        return {server.url(path), bound, fit};
    }

    // Loads to the end and returns the outcome.
    ImageLoadResult loadNow(NetworkImageLoader &loader, const ImageRequest &r)
    {
        Outcome outcome;
        // Held until the wait is over, because dropping the last handle cancels the load. It is
        // declared after the outcome and so destroyed first, which ends the load before the
        // callback's target goes away.
        const ImageLoadHandle handle = loader.load(r, outcome.callback());
        EXPECT_TRUE(waitUntil([&] { return outcome.done; }));
        return outcome.result;
    }

    QTemporaryDir cacheDir;
    LoopbackHttpsServer server;
};

TEST_F(NetworkImageLoaderTest, DecodesARemoteImageToTheRequestedBound)
{
    server.serve("/a.png", test::cacheableImageResponse(test::pngBytes({400, 200})));
    const auto loader = makeLoader();

    // Within takes the smaller scale: min(100/400, 100/200) is 0.25, so 400x200 becomes 100x50.
    // Cover takes the larger one, 0.5, which gives 200x100 and fills the bound on both sides.
    const ImageLoadResult within = loadNow(*loader, request("/a.png", {100, 100}));
    ASSERT_TRUE(within.ok()) << within.error.toStdString();
    EXPECT_EQ(within.image.size(), QSize(100, 50));

    const ImageLoadResult cover = loadNow(*loader, request("/a.png", {100, 100}, DecodeFit::Cover));
    ASSERT_TRUE(cover.ok());
    EXPECT_EQ(cover.image.size(), QSize(200, 100));
    EXPECT_EQ(loader->pendingCount(), 0);
}

TEST_F(NetworkImageLoaderTest, SharesOneDownloadAmongLoadsOfTheSameUrl)
{
    // Holding the answer keeps the download open while all three loads join it.
    server.hold("/slow.png");
    const auto loader = makeLoader();
    Outcome first, second, otherSize;
    const auto h1 = loader->load(request("/slow.png", {64, 64}), first.callback());
    const auto h2 = loader->load(request("/slow.png", {64, 64}), second.callback());
    const auto h3 = loader->load(request("/slow.png", {32, 32}), otherSize.callback());
    ASSERT_TRUE(server.waitForHeld(1));
    // One request has arrived by now; draining gives a wrongly started second one the chance to
    // show up before the count.
    test::drainEvents();
    EXPECT_EQ(server.requestedPaths().size(), 1);

    server.held(0)->write(test::cacheableImageResponse(test::pngBytes({128, 128})));
    server.held(0)->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return first.done && second.done && otherSize.done; }));
    EXPECT_EQ(first.result.image.size(), QSize(64, 64));
    EXPECT_EQ(second.result.image.size(), QSize(64, 64));
    // The 32x32 load differs in size only, so it shares the download and gets its own decoding of
    // the same bytes.
    EXPECT_EQ(otherSize.result.image.size(), QSize(32, 32));
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(NetworkImageLoaderTest, ServesTheMemoryCacheOnALaterTurnWithoutTheNetwork)
{
    server.serve("/a.png", test::cacheableImageResponse(test::pngBytes({40, 40})));
    const auto loader = makeLoader();
    ASSERT_TRUE(loadNow(*loader, request("/a.png")).ok());
    EXPECT_FALSE(loader->cached(request("/a.png")).isNull());
    // The bound is part of the memory key, so a lookup for 20x20 misses although the full picture
    // is in memory.
    EXPECT_TRUE(loader->cached(request("/a.png", {20, 20})).isNull()); // another variant

    Outcome again;
    const auto handle = loader->load(request("/a.png"), again.callback());
    EXPECT_FALSE(again.done); // never inside load()
    test::drainEvents();
    EXPECT_TRUE(again.done);
    EXPECT_EQ(again.result.image.size(), QSize(40, 40));
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(NetworkImageLoaderTest, KeepsTheMemoryCacheWithinItsBound)
{
    // Each decoded 128x128 image holds 64 KiB; the cache holds 150 KiB.
    for (const char *path : {"/1.png", "/2.png", "/3.png"})
        server.serve(path, test::cacheableImageResponse(test::pngBytes({128, 128})));
    // Two images take 128 KiB and fit; the third would make 192 KiB, so the first one loaded has
    // to go.
    const auto loader = makeLoader(150 * 1024);
    for (const char *path : {"/1.png", "/2.png", "/3.png"})
        ASSERT_TRUE(loadNow(*loader, request(path)).ok());

    EXPECT_LE(loader->memoryCacheBytes(), loader->memoryCacheLimit());
    EXPECT_TRUE(loader->cached(request("/1.png")).isNull());
    EXPECT_FALSE(loader->cached(request("/3.png")).isNull());
}

TEST_F(NetworkImageLoaderTest, ALaterLoaderReadsTheDiskCacheInsteadOfTheNetwork)
{
    server.serve("/a.png", test::cacheableImageResponse(test::pngBytes({40, 40})));
    // The temporary loader is destroyed at the end of this statement, along with its memory cache,
    // so only the files on disk can answer the next load.
    ASSERT_TRUE(loadNow(*makeLoader(), request("/a.png")).ok());
    ASSERT_EQ(server.requestedPaths().size(), 1);

    // Asking for another size shows that what is on disk can be decoded to a bound the first load
    // never used.
    const ImageLoadResult again = loadNow(*makeLoader(), request("/a.png", {20, 20}));
    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(again.image.size(), QSize(20, 20));
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(NetworkImageLoaderTest, FailuresAreReportedAndNeverCached)
{
    server.serve("/missing.png", LoopbackHttpsServer::response(404, "not found"));
    server.serve("/page.png", LoopbackHttpsServer::response(200, "<html>oops</html>"));
    server.serve("/huge.png", LoopbackHttpsServer::response(200, QByteArray(100 * 1024, 'x')));
    const auto loader = makeLoader();

    // Three ways to fail: an error status, a 200 answer whose body is no image, and a body over
    // the download limit. Each must give a message as well as a failed result.
    for (const char *path : {"/missing.png", "/page.png", "/huge.png"}) {
        const ImageLoadResult result = loadNow(*loader, request(path));
        EXPECT_FALSE(result.ok()) << path;
        EXPECT_FALSE(result.error.isEmpty()) << path;
    }
    const qsizetype requests = server.requestedPaths().size();
    EXPECT_FALSE(loadNow(*loader, request("/missing.png")).ok());
    EXPECT_EQ(server.requestedPaths().size(), requests + 1); // asked again, not remembered

    // Sources with another scheme or with no scheme fail before any request, so the server's count
    // stays where the retry of /missing.png left it.
    for (const QString &source : {QStringLiteral("ftp://127.0.0.1/a.png"),
                                  QStringLiteral("file:///etc/hosts"), QStringLiteral("a.png")}) {
        EXPECT_FALSE(loadNow(*loader, {source, {}, DecodeFit::Within}).ok())
            << source.toStdString();
    }
    EXPECT_EQ(server.requestedPaths().size(), requests + 1);
}

TEST_F(NetworkImageLoaderTest, DroppingTheLastHandleStopsTheDownloadAndTheCallback)
{
    server.hold("/slow.png");
    const auto loader = makeLoader();
    Outcome outcome;
    auto handle = loader->load(request("/slow.png"), outcome.callback());
    ASSERT_TRUE(server.waitForHeld(1));
    // The socket may be deleted once the connection closes. QPointer then turns null, which the
    // wait below accepts as closed.
    QPointer<QSslSocket> socket = server.held(0);

    handle.release();
    // The count drops inside release() itself, before the event loop runs again.
    EXPECT_EQ(loader->pendingCount(), 0);
    ASSERT_TRUE(
        waitUntil([&] { return !socket || socket->state() != QAbstractSocket::ConnectedState; }));
    // Gives a callback that was already queued the chance to run, so that the check below means
    // something.
    test::drainEvents();
    EXPECT_FALSE(outcome.done);
}

TEST_F(NetworkImageLoaderTest, KeepsLoadingWhileAnotherHandleWaits)
{
    server.hold("/slow.png");
    const auto loader = makeLoader();
    Outcome dropped, kept;
    auto first = loader->load(request("/slow.png"), dropped.callback());
    const auto second = loader->load(request("/slow.png"), kept.callback());
    ASSERT_TRUE(server.waitForHeld(1));
    // Released while the server still holds the request, so the download has to go on for the
    // second handle alone.
    first.release();

    server.held(0)->write(test::cacheableImageResponse(test::pngBytes({8, 8})));
    server.held(0)->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return kept.done; }));
    EXPECT_TRUE(kept.result.ok());
    EXPECT_FALSE(dropped.done);
}

TEST_F(NetworkImageLoaderTest, ACallbackMayDropTheOtherWaitersOfItsLoad)
{
    server.serve("/a.png", test::cacheableImageResponse(test::pngBytes({8, 8})));
    const auto loader = makeLoader();
    bool secondCalled = false;
    // Declared before the first load because its callback captures this handle by reference. The
    // handle is filled in time, since load() never calls back before it returns.
    ImageLoadHandle second;
    const auto first = loader->load(request("/a.png"), [&](const ImageLoadResult &) {
        second.release(); // as a widget deleting a sibling would
    });
    second = loader->load(request("/a.png"), [&](const ImageLoadResult &) { secondCalled = true; });
    // Waits for the count instead of a callback, as the second callback must not run and so cannot
    // signal the end.
    ASSERT_TRUE(waitUntil([&] { return loader->pendingCount() == 0; }));
    EXPECT_FALSE(secondCalled);
}

TEST_F(NetworkImageLoaderTest, LoadsPackagedAssetsFromTheResources)
{
    const auto loader = makeLoader();
    // A resource path goes through the same load() and is scaled to the bound too, but the server
    // must see no request.
    const ImageLoadResult logo = loadNow(
        *loader,
        {OptimizedImageAssets::resourcePath(QStringLiteral("assets/images/brand/sorvane_logo.png")),
         {80, 80},
         DecodeFit::Within});
    ASSERT_TRUE(logo.ok()) << logo.error.toStdString();
    EXPECT_EQ(logo.image.size(), QSize(80, 80));
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

} // namespace
} // namespace orvat
