/*
 * Gives tests a window in which post media grids load from loopback servers, and the levers to
 * steer what they load. setMedia, setUnavailable and servedImages fill one table keyed by post id,
 * and the GET handler builds its reply from that table when it answers, so later edits show in
 * later replies. A set failure wins over a hold, and a hold wins over the table. A test usually
 * fills the table, makes a grid, then calls flushBatch to move the clock and let the request
 * through.
 */
#include "post_media_grid_world.h"

#include "app/api/client/http_client.h"
#include "app/api/client/network_client.h"
#include "app/api/post/network_post_media_repository.h"
#include "app/api/post/post_media_repository.h"
#include "app/components/common/image/image_clock_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/post/post_image_album_saver.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/session/session_store.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/media/test_images.h"
#include "tests/support/wait_until.h"

#include <QTest>

namespace orvat::test {

namespace {

const QString kMediaPath = QStringLiteral("/api/v1/post-media");

// The strings and options are taken by value, so the coroutine frame owns them and does not depend
// on the caller's copies.
QCoro::Task<bool> recordSave(PostMediaGridWorld *world, QList<RecordedSave> *saves, bool answer,
                             QString name, QString url, SaveAttachmentOptions options)
{
    Q_UNUSED(world);
    // Asked before options is moved into the record below. An empty canWrite counts as permission,
    // and a save that is not permitted is still recorded.
    const bool allowed = !options.canWrite || options.canWrite();
    saves->append({name, url, std::move(options)});
    co_return answer && allowed;
}

} // namespace

void PostMediaGridWorld::SetUp()
{
    applyAppTheme();
    NetworkImageLoaderOptions options;
    // The directory lies in the fixture's own QTemporaryDir, so an image cached by one test cannot
    // satisfy another.
    options.cacheDirectory = cacheDir.filePath(QStringLiteral("images"));
    options.tls = images.clientTls();
    imageLoader = std::make_shared<NetworkImageLoader>(options);
    HttpClientOptions http;
    http.baseUrl = rest.baseUrl();
    auto repository = std::make_shared<NetworkPostMediaRepository>(
        std::make_shared<NetworkClient>(HttpClient::create(http, sharedClock), nullptr));
    // m_failure and m_hold are read for each request, so a test can switch them between two
    // requests without registering the handler again.
    rest.on("GET", kMediaPath, [this](const RecordedRequest &request) {
        if (m_failure)
            return FakeReply::envelope(nullptr, m_failure->second, QStringLiteral("不可用"),
                                       m_failure->first);
        if (m_hold)
            return FakeReply::held();
        return FakeReply::envelope(answerFor(request));
    });
    // The session identity is watched, not fixed, so setIdentity can change it while grids are on
    // the page. The save override reads saveAnswer at each save, so that too can change midway.
    window = std::make_unique<ProviderScope>(std::vector<Override>{
        networkImageLoaderProvider.overrideWithValue(imageLoader),
        imageClockProvider.overrideWithValue(sharedClock),
        clockProvider.overrideWithValue(sharedClock),
        sessionIdentityProvider.overrideWith(
            [](Ref &ref) { return ref.watch(gridIdentityProvider); }),
        postMediaRepositoryProvider.overrideWithValue(
            std::shared_ptr<PostMediaRepository>(repository)),
        postImageSaveProvider.overrideWithValue(
            PostImageSave([this](QString name, QString url, SaveAttachmentOptions o) {
                return recordSave(this, &saves, saveAnswer, std::move(name), std::move(url),
                                  std::move(o));
            })),
    });
    page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    // The #page selector keeps the white background on the page itself; without it the rule would
    // spread to the child widgets.
    page->setStyleSheet(QStringLiteral("#page { background: #FFFFFF; }"));
    window->setChild(page);
    layer = new OverlayLayer(page);
    setOverlayClock(layer, &clock);
    window->resize(390, 720);
    window->show();
    // A fatal failure here leaves SetUp at once, and the test body is then not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    settle();
}

void PostMediaGridWorld::TearDown()
{
    // Timers due within 1.2 s fire now, while the window, the layer and the servers still exist.
    advance(std::chrono::milliseconds(1200));
    // Objects waiting on deleteLater are deleted here, before the window they may belong to is
    // taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (layer)
        setOverlayClock(layer, nullptr);
    window.reset();
    settle();
}

QString PostMediaGridWorld::servePng(const QString &path, QSize size, QColor color)
{
    images.serve(path, cacheableImageResponse(pngBytes(size, color)));
    return images.url(path);
}

// Replaces the post's whole entry, which also drops what setPreview changed. All three addresses
// of an image start out the same.
void PostMediaGridWorld::setMedia(qint64 postId, const QList<ServedImage> &served,
                                  std::optional<int> total, bool complete)
{
    Json list = Json::array();
    for (const ServedImage &image : served) {
        list.push_back({{"asset_id", image.assetId.toStdString()},
                        {"thumbnail_url", image.url.toStdString()},
                        {"preview_url", image.url.toStdString()},
                        {"download_url", image.url.toStdString()}});
    }
    Json item = {{"post_id", postId}, {"state", "available"}, {"complete", complete},
                 {"images", list}};
    // An unset total is sent as an explicit null rather than left out. The total is independent of
    // the list, so three images with a total of 5 is a valid answer to set up.
    item["image_total"] = total ? Json(*total) : Json(nullptr);
    m_items.insert(postId, item);
}

// Needs an earlier setMedia for this post with more than `index` images. The thumbnail keeps its
// address, so a test can tell the two loads apart.
void PostMediaGridWorld::setPreview(qint64 postId, int index, const QString &url)
{
    Json &item = m_items[postId];
    item["images"][size_t(index)]["preview_url"] = url.toStdString();
    item["images"][size_t(index)]["download_url"] = url.toStdString();
}

void PostMediaGridWorld::setUnavailable(qint64 postId)
{
    m_items.insert(postId, Json{{"post_id", postId}, {"state", "unavailable"}});
}

// Post 7, image 2 gets asset id "702" and path "/p7/2.png". Asset ids stay distinct between posts
// for up to 100 images each.
QList<ServedImage> PostMediaGridWorld::servedImages(qint64 postId, int count, QSize size)
{
    QList<ServedImage> served;
    for (int i = 1; i <= count; ++i) {
        // Hues step by 40 degrees and come round after nine images: image 10 has the hue of image
        // 1.
        const QColor color = QColor::fromHsv((i * 40) % 360, 140, 200);
        served.append({QString::number(postId * 100 + i),
                       servePng(QStringLiteral("/p%1/%2.png").arg(postId).arg(i), size, color)});
    }
    setMedia(postId, served, count, true);
    return served;
}

bool PostMediaGridWorld::answerHeldMedia()
{
    const QList<RecordedRequest> sent = rest.requestsTo("GET", kMediaPath);
    // The oldest held request comes right after the answered ones: with 5 sent and 2 held, it is
    // at index 3. This relies on requests being answered in order and on no other path being held.
    const int answered = int(sent.size()) - rest.heldCount();
    if (rest.heldCount() == 0 || answered < 0)
        return false;
    return rest.release("GET", kMediaPath, FakeReply::envelope(answerFor(sent.at(answered))));
}

// Touches only requests that arrive from now on. One already held is still answered from the table
// by answerHeldMedia.
void PostMediaGridWorld::failMedia(int status, qint64 code)
{
    m_failure = std::pair(status, code);
}

// Items follow the order of the ids asked for. With only post 5 in the table, "5,9" gives the
// entry of 5, then 9 as unavailable.
Json PostMediaGridWorld::answerFor(const RecordedRequest &request) const
{
    Json items = Json::array();
    for (const QString &id :
         request.query.queryItemValue(QStringLiteral("post_ids")).split(QLatin1Char(','))) {
        const qint64 postId = id.toLongLong();
        items.push_back(m_items.value(postId, Json{{"post_id", postId}, {"state", "unavailable"}}));
    }
    return {{"items", items}};
}

// One entry per request with its ids still joined, so two posts batched together show as the
// single entry "1,2".
QStringList PostMediaGridWorld::mediaRequests() const
{
    QStringList ids;
    for (const RecordedRequest &r : rest.requestsTo("GET", kMediaPath))
        ids.append(r.query.queryItemValue(QStringLiteral("post_ids")));
    return ids;
}

PostMediaGrid *PostMediaGridWorld::grid(const PostMediaGridInput &input, QRect geometry,
                                        bool placed)
{
    auto *shown = new PostMediaGrid(page);
    shown->bind(input);
    if (placed)
        shown->setPlacedInView(true);
    shown->setGeometry(geometry);
    shown->show();
    settle();
    return shown;
}

void PostMediaGridWorld::flushBatch()
{
    // Counted before the clock moves, so a request sent during the advance itself is seen as new.
    const int before = int(rest.requestsTo("GET", kMediaPath).size());
    advance(std::chrono::milliseconds(16));
    waitUntil([&] { return int(rest.requestsTo("GET", kMediaPath).size()) > before; });
    settle();
}

void PostMediaGridWorld::setIdentity(qint64 generation)
{
    // Only the generation changes and the id stays "42", so whatever reacts does so to the
    // generation alone.
    window->container()
        .read(gridIdentityProvider.notifier())
        .setState(SessionIdentity{generation, QStringLiteral("42")});
    settle();
}

void PostMediaGridWorld::click(const QWidget *widget, QPoint local)
{
    // Sent to the window rather than the widget, so Qt picks the receiver by position: anything
    // covering the widget gets the click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window.get(), local));
    settle();
}

} // namespace orvat::test
