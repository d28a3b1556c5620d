// Figures of the community page, measured offscreen with the stand-in's REST
// service in this process and the client's own providers, wiring and
// plug-ins (the desktop keychain kept in memory):
//
// A community of 1 000 posts (made here, in the stand-in's world) is opened
// as 13800000001; every page is loaded through "加载更多", then the one list
// is scrolled top to bottom and back in steps, each step painted at scale 1
// and then 2. Figures: the 95th percentile and the worst frame (scroll,
// place the pooled rows, paint), and the most post cards alive against the
// post rows in view.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/post/post_feed_card.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/pages/community/community_detail_page.h"
#include "app/pages/community/community_list.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/viewmodels/community/community_page_state.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "engine/binary_messenger.h"
#include "engine/engine_host.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registry.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "memory_keychain.h"
#include "page_bench_world.h"
#include "runner/generated_plugin_registrant.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"
#include "world/database.h"
#include "world/world.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QString kSelfPhone = QStringLiteral("13800000001");
// The page's place in the design-size window.
const QSize kPageSize(420, 760);
constexpr int kPosts = 1000;

// One start of the app signed in as `tokens`.
class Client : public BenchClient
{
public:
    Client(standin::StandinServer &server, const AuthTokenSnapshot &tokens)
        : BenchClient(server, tokens, kPageSize)
    {}

    CommunityDetailPage *openPage(qint64 communityId)
    {
        auto *page = new CommunityDetailPage(container(), communityId);
        show(page);
        return page;
    }
};

// Searches the whole object tree below root, so hidden cards and those in pooled rows count as
// alive too.
int cardsAlive(QWidget &root)
{
    return int(root.findChildren<PostFeedCard *>().size());
}

// A community of another account with kPosts posts, pictures taken from the
// demo's own posts. Returns its id.
qint64 seedLargeCommunity(standin::World &world)
{
    using namespace standin;
    // Without this account the function returns 0, which scrollBench takes as a failed setup.
    const auto owner = world.users.byPhone(QStringLiteral("13800000002"));
    if (!owner)
        return 0;
    QList<PostAsset> pictures;
    // Ids without a post are skipped. A post's pictures are appended together, so the list can end
    // with a few more than 24.
    for (qint64 id = 1; id <= 60 && pictures.size() < 24; ++id) {
        if (const auto post = world.content.posts.find(id))
            pictures.append(post->assets);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The community and its posts are written inside one transaction, committed after the last
    // post.
    Database::Transaction transaction(world.db());
    CommunityRecord community;
    community.ownerUserId = owner->id;
    community.name = QStringLiteral("千帖社区");
    community.description = QStringLiteral("一千条动态，用来量滚动。");
    // 90 days back, well before the oldest post, which is about 26 days old. The LL matters: the
    // product is 7,776,000,000 ms, more than a 32-bit int holds.
    community.createdAt = now - 90LL * 24 * 3600 * 1000;
    const qint64 id = world.content.communities.add(community);
    for (int i = 0; i < kPosts; ++i) {
        PostRecord post;
        post.authorUserId = owner->id;
        post.communityId = id;
        // Numbers fall as posts get older: i = 0 is the newest and is called 1000, i = 999 the
        // oldest and is called 1.
        post.title = QStringLiteral("第 %1 条讨论").arg(kPosts - i);
        post.content =
            QStringLiteral("社区里的第 %1 条动态，配图 %2 张。").arg(kPosts - i).arg(i % 4);
        post.likeCount = i % 53;
        // Posts lie 37 minutes apart. The cast keeps the product in 64 bits, since for the last
        // post it reaches 2,220,000,000, past the 32-bit limit.
        post.publishedAt = now - qint64(i + 1) * 37 * 60 * 1000;
        // Gives a post 0 to 3 pictures, as its text says. With 24 in the pool, i = 7 takes
        // pictures 7, 12 and 17; the modulo wraps later posts round to the start. An empty pool
        // leaves the posts without pictures and avoids a modulo by zero.
        for (int k = 0; k < i % 4 && !pictures.isEmpty(); ++k)
            post.assets.append(pictures[(i + k * 5) % pictures.size()]);
        world.content.posts.add(post);
    }
    transaction.commit();
    return id;
}

// Seeds the community, loads all its pages, then scrolls at both scales. A failed setup step
// prints to stderr and returns before any figure is printed.
void scrollBench(standin::StandinServer &server)
{
    // Seeded before the client exists, so the page finds the community complete on its first
    // request.
    const qint64 communityId = seedLargeCommunity(server.world());
    const auto tokens = signIn(server, kSelfPhone);
    if (!communityId || !tokens) {
        std::fprintf(stderr, "the community or the sign-in failed\n");
        return;
    }
    Client client(server, *tokens);
    CommunityDetailPage *page = client.openPage(communityId);
    CommunityPageState &state = page->state();
    // Both conditions are needed: the community's own data and the first page of posts must be in
    // before more can be asked for.
    if (!runUntil([&] { return state.community() && !state.postsLoading(); })) {
        std::fprintf(stderr, "the community did not load\n");
        return;
    }
    // Started once the first page is in, so the printed time covers only the further pages.
    QElapsedTimer loading;
    loading.start();
    while (state.hasMore()) {
        // The loading flag is also down before a load begins, so the wait looks for a changed post
        // count as well. A load that adds nothing fails the wait and ends the loop, and the scroll
        // then runs over the posts loaded so far.
        const qsizetype before = state.posts().size();
        spawn(state.loadMore(), QStringLiteral("bench.load_more"));
        if (!runUntil([&] { return !state.loadingMore() && state.posts().size() != before; })) {
            std::fprintf(stderr, "a page did not load\n");
            break;
        }
    }
    std::printf("community of %d posts: %lld loaded in %.0f ms\n", kPosts,
                qint64(state.posts().size()), double(loading.elapsed()));
    // The condition never holds, so this simply turns the event loop for 200 ms and lets work left
    // over from loading finish before frames are timed.
    runUntil([] { return false; }, 200ms);

    OrvatPagedListView *list = page->list()->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        // A start below any real difference, so the first count replaces it. These figures are
        // declared inside the loop and begin afresh for each scale.
        int worstExcess = -1000;
        int mostCards = 0;
        int rowsAtMost = 0;
        // Passed to the scroll run to take the counts. A row counts only if it holds a post card,
        // is visible and touches the viewport, since a row widget may exist without being on
        // screen. The geometry test takes row positions to be in the viewport's coordinates.
        const auto counted = [&] {
            int inView = 0;
            for (CommunityRowWidget *row : page->list()->rowWidgets())
                if (row->postCard() && row->isVisible() &&
                    row->geometry().intersects(viewport.rect()))
                    ++inView;
            const int cards = cardsAlive(*page);
            mostCards = std::max(mostCards, cards);
            rowsAtMost = std::max(rowsAtMost, inView);
            // The two maxima may come from different frames, so the excess is also tracked within
            // one frame. With 9 cards for 5 rows in one frame and 8 for 8 in another, the maxima
            // are 9 and 8, which meets the target, while the worst excess is 4.
            worstExcess = std::max(worstExcess, cards - inView);
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        // An exact comparison works here because the ratio is one of the two literals in the loop,
        // both exact in binary.
        const bool one = ratio == 1;
        std::printf("%-62s %d cards alive at most, %d post rows in view at most "
                    "(target: alive <= rows in view + 2) %s; alive minus in view, worst frame %d\n",
                    one ? "card widgets, scale 1" : "card widgets, scale 2", mostCards, rowsAtMost,
                    mostCards <= rowsAtMost + 2 ? "ok" : "OVER", worstExcess);
        std::printf("%-62s %zu frames\n", "", frames.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The benchmark runs inside the callback because it needs the server that the bench world
    // hands over.
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        scrollBench(server);
        return 0;
    });
}
