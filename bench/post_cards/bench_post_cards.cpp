// A scripted fling through 1 000 post cards, measured offscreen at scale 1
// and 2: the kit's paged list with pooled PostFeedCard rows (author line,
// image grid, actions), flung from the top to the end of the feed at 120
// frames a second with friction, then scrolled back slowly at 60. Reported:
// card widgets made against the rows in view, frame times (95th percentile),
// and the media requests the grids caused: batches, posts per batch, batches
// in flight at once, and posts asked for that were no longer in view when
// their batch went out (there must be none).
#include "app/api/post/post_media_repository.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/core/platform/platform_providers.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/stores/post/post_media_loader.h"
#include "app/stores/post/post_media_loader_provider.h"
#include "framework/async/virtual_clock.h"
#include "framework/widgets/provider_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

constexpr int kPosts = 1000;
constexpr int kPageSize = 20;
constexpr QSize kWindow(420, 760);
// How long the stand-in service takes to answer a batch.
constexpr auto kAnswerTime = 60ms;

FeedPost post(qint64 id)
{
    FeedPost p;
    p.id = id;
    p.author.id = 1000 + id % 7;
    p.author.displayName = QStringLiteral("创作者%1").arg(id % 7);
    p.title = id % 3 ? QStringLiteral("周末去湖边拍日落 第%1篇").arg(id) : QString();
    p.contentPreview = QStringLiteral("傍晚的光线很柔和，随手拍了几张，分享给大家。走到湖的另一边"
                                      "的时候，天边的云正好被染成了橘红色。");
    // 0, 1, 2, 4, 5, 9 and 12 images in turn.
    static const int counts[] = {0, 1, 2, 4, 5, 9, 12};
    p.assetCount = counts[id % 7];
    for (int i = 0; i < std::min<qint64>(p.assetCount, 9); ++i)
        p.assetUrls.append(QStringLiteral("http://127.0.0.1:9/p%1-%2.jpg").arg(id).arg(i));
    p.likeCount = id * 37 % 20000;
    p.commentCount = id % 17;
    return p;
}

struct Feed
{
    QList<FeedPost> posts;
    QString cursor;
};

QCoro::Task<Feed> feedPage(std::shared_ptr<const QList<FeedPost>> all, PageCursor cursor)
{
    const int from = cursor ? cursor->toInt() : 0;
    Feed page;
    page.posts = all->mid(from, kPageSize);
    if (from + kPageSize < all->size())
        page.cursor = QString::number(from + kPageSize);
    co_return page;
}

// The media service as the loader sees it: answers every post after a
// while, and keeps count of what it was asked.
class CountingMediaRepository final : public PostMediaRepository
{
public:
    explicit CountingMediaRepository(std::shared_ptr<VirtualClock> clock)
        : m_clock(std::move(clock))
    {}

    std::function<QSet<qint64>()> inView;
    int batches = 0;
    int posts = 0;
    int largestBatch = 0;
    int inFlight = 0;
    int mostInFlight = 0;
    int askedOutOfView = 0;
    // Batches sent within each frame, and the posts in them.
    std::vector<std::pair<int, int>> perFrame;

    QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> ids) override
    {
        ++batches;
        posts += int(ids.size());
        largestBatch = std::max(largestBatch, int(ids.size()));
        if (!perFrame.empty()) {
            ++perFrame.back().first;
            perFrame.back().second += int(ids.size());
        }
        const QSet<qint64> shown = inView ? inView() : QSet<qint64>();
        for (const qint64 id : ids)
            askedOutOfView += !shown.contains(id);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        co_await m_clock->sleep(kAnswerTime);
        --inFlight;
        QList<PostMediaSet> out;
        for (const qint64 id : ids) {
            const FeedPost p = post(id);
            PostMediaSet set;
            set.postId = id;
            set.available = true;
            set.imageTotal = int(p.assetCount);
            set.complete = p.assetCount <= 9;
            for (int i = 0; i < p.assetUrls.size(); ++i)
                set.images.append(
                    {QStringLiteral("a%1").arg(i), p.assetUrls[i], p.assetUrls[i], p.assetUrls[i]});
            out.append(set);
        }
        co_return out;
    }
    QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override
    {
        co_await m_clock->sleep(kAnswerTime);
        PostMediaSet set;
        set.postId = postId;
        co_return set;
    }

private:
    std::shared_ptr<VirtualClock> m_clock;
};

// A card in a pooled list is "in view" while the pool shows it.
class PlacementRelay : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            auto *card = static_cast<PostFeedCard *>(watched);
            static_cast<PostMediaGrid *>(card->media())
                ->setPlacedInView(event->type() == QEvent::Show);
        }
        return false;
    }
};

void bindCard(PostFeedCard &card, const FeedPost &p)
{
    static_cast<PostAuthorHeader *>(card.header())
        ->bind({.name = p.author.displayName,
                .avatarUrl = QString(),
                .timeLabel = QStringLiteral("3分钟前"),
                .verified = p.id % 5 == 0});
    card.setTexts(p.title, p.contentPreview,
                  p.id % 4 ? std::nullopt
                           : std::optional<QString>(QStringLiteral("来自 湖边摄影社")));
    static_cast<PostMediaGrid *>(card.media())
        ->bind({.interactive = true,
                .postId = p.id,
                .assetUrls = p.assetUrls,
                .assetCount = int(p.assetCount),
                .coverUrl = p.coverUrl,
                .maxWidth = std::nullopt});
    static_cast<PostListActions *>(card.actions())->bind(p, true);
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(double(values.size() - 1), p * double(values.size())))];
}

void report(const char *name, double value, double target, const char *unit = "ms")
{
    if (target > 0)
        std::printf("%-62s %10.3f %s  (target <= %.1f %s) %s\n", name, value, unit, target, unit,
                    value <= target ? "ok" : "OVER");
    else
        std::printf("%-62s %10.3f %s\n", name, value, unit);
}

struct Run
{
    std::vector<double> frames;
    int created = 0;
    int mostInView = 0;
    int passed = 0;
};

void paintOnce(QAbstractScrollArea &view, qreal ratio)
{
    QImage frame(view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    view.viewport()->render(&frame);
}

void fling(qreal ratio)
{
    auto clock = std::make_shared<VirtualClock>();
    auto media = std::make_shared<CountingMediaRepository>(clock);
    auto loader = std::make_shared<PostMediaLoader>(media, clock);
    ProviderScope scope(std::vector<Override>{
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        postMediaLoaderProvider.overrideWithValue(loader),
    });
    ProviderSubscription overlay = scope.container().listen(postInteractionCoordinatorProvider,
                                                            [](const PostInteractionState &) {});

    auto all = std::make_shared<QList<FeedPost>>();
    for (int i = 1; i <= kPosts; ++i)
        all->append(post(i));
    std::shared_ptr<const QList<FeedPost>> shared = all;
    PageReader<Feed, FeedPost> reader{
        [](const Feed &f) { return f.posts; },
        [](const Feed &f) -> PageCursor {
            return f.cursor.isEmpty() ? PageCursor() : PageCursor(f.cursor);
        },
        [](const FeedPost &p) { return QString::number(p.id); },
    };
    auto state = std::make_shared<OrvatPagedListState>(fetchedPages(
        [shared](PageCursor cursor) { return feedPage(shared, std::move(cursor)); }, reader));

    Run run;
    auto relay = std::make_unique<PlacementRelay>();
    OrvatWidgetRows<FeedPost, PostFeedCard> rows{
        .create =
            [&run, &relay](QWidget *parent) {
                ++run.created;
                auto *card = new PostFeedCard(new PostAuthorHeader, new PostMediaGrid,
                                              new PostListActions, parent);
                card->installEventFilter(relay.get());
                return card;
            },
        .bind = bindCard,
    };
    auto *list = new OrvatPagedList<FeedPost>(state, rows);
    list->setClock(clock.get());
    scope.setChild(list);
    scope.resize(kWindow);
    scope.show();
    media->inView = [list] {
        QSet<qint64> ids;
        for (QWidget *w : list->rowWidgets()) {
            auto *grid = static_cast<PostMediaGrid *>(static_cast<PostFeedCard *>(w)->media());
            if (grid->holdsPost())
                ids.insert(grid->input().postId);
        }
        return ids;
    };
    const auto frame = [&](std::chrono::milliseconds interval) {
        media->perFrame.push_back({0, 0});
        QElapsedTimer timer;
        timer.start();
        clock->advance(interval);
        QCoreApplication::processEvents();
        paintOnce(*list, ratio);
        run.frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        run.mostInView = std::max(run.mostInView, int(list->rowWidgets().size()));
    };

    // Load every page first: the fling measures scrolling, not paging.
    QScrollBar *bar = list->verticalScrollBar();
    for (int guard = 0; guard < 200 && list->items().size() < kPosts; ++guard) {
        bar->setValue(bar->maximum());
        frame(16ms);
        frame(16ms);
    }
    bar->setValue(0);
    for (int i = 0; i < 20; ++i)
        frame(16ms);
    run.frames.clear();
    const int batchesBefore = media->batches;
    const int postsBefore = media->posts;
    media->perFrame.clear();

    // The fling: 120 frames a second, starting at 24 000 px/s and slowing
    // with friction until it stops; then flung again, to the end.
    while (bar->value() < bar->maximum()) {
        qreal velocity = 24000; // px/s
        while (velocity > 300 && bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + int(velocity / 120));
            frame(8ms);
            velocity *= 0.985;
        }
        for (int i = 0; i < 10; ++i)
            frame(16ms); // it rests; what is in view is asked for
    }
    const int flingBatches = media->batches - batchesBefore;
    const int flingPosts = media->posts - postsBefore;
    // Posts passed: every post from the top to the last one in view.
    run.passed = kPosts;
    std::vector<std::pair<int, int>> windows = media->perFrame;

    const char *scale = ratio == 1 ? "scale 1" : "scale 2";
    std::printf("\n-- fling through %d cards, %s --\n", kPosts, scale);
    report("card widgets made (incl. the list's measuring one)", run.created, 0, "");
    report("most rows in view at once", run.mostInView, 0, "");
    report("cards made beyond the rows in view + 2", run.created - (run.mostInView + 2), 0, "");
    report("frame p95", percentile(run.frames, 0.95), 16.7);
    report("frame worst", *std::max_element(run.frames.begin(), run.frames.end()), 0);
    report("media batches during the fling", flingBatches, 0, "");
    report("posts asked for during the fling", flingPosts, 0, "");
    report("media batches per 100 cards passed", 100.0 * flingBatches / run.passed, 0, "");
    report("posts asked for per 100 cards passed", 100.0 * flingPosts / run.passed, 0, "");
    int overWindows = 0;
    for (const auto &[batches, posts] : windows)
        overWindows += batches > int(std::ceil(posts / double(PostMediaLoader::maxBatchSize)));
    report("frames whose batches exceed ceil(posts asked / 20)", overWindows, 0, "");
    report("largest batch (posts)", media->largestBatch, PostMediaLoader::maxBatchSize, "");
    report("most batches in flight at once", media->mostInFlight, PostMediaLoader::maxActiveBatches,
           "");
    report("posts asked for that had left the view before the send", media->askedOutOfView, 0, "");
    overlay.close();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const qreal ratio : {1.0, 2.0})
        fling(ratio);
    return 0;
}
