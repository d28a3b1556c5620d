// Figures of another user's profile page, measured offscreen with the
// stand-in's REST service in this process and the client's own providers,
// wiring and plug-ins (the desktop keychain kept in memory):
//
// 13800000002 gets 1 000 posts (made here, in the stand-in's world); their
// profile is opened as 13800000001, "查看全部" and then "加载更多" show every
// post, then the one list is scrolled top to bottom and back in steps, each
// step painted at scale 1 and then 2. Figures: the 95th percentile and the
// worst frame (scroll, place the pooled rows, paint), and the most post
// cards alive against the post rows in view.
#include "app/components/post/post_feed_card.h"
#include "app/pages/public_profile/public_profile_list.h"
#include "app/pages/public_profile/public_profile_row_widget.h"
#include "app/pages/public_profile/public_user_profile_page.h"
#include "app/viewmodels/public_profile/public_profile_rules.h"
#include "app/viewmodels/public_profile/public_profile_view_model.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "framework/async/spawn.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"
#include "world/database.h"
#include "world/world.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QString kSelfPhone = QStringLiteral("13800000001");
// An account of the bench's own: the demo accounts are creators, whose
// profiles hand over to the creator page.
const QString kAuthorPhone = QStringLiteral("13800000019");
const QSize kPageSize(420, 760);
constexpr int kPosts = 1000;

int cardsAlive(QWidget &root)
{
    return int(root.findChildren<PostFeedCard *>().size());
}

// The author, with kPosts posts, pictures taken from the demo's own posts.
// Returns the author's id.
qint64 seedAuthor(standin::World &world)
{
    using namespace standin;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const UserRecord created = world.users.create(kAuthorPhone, {}, now);
    world.users.completeOnboarding(
        created.id, {QStringLiteral("远方的作者"),
                     {},
                     {},
                     {QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("303")}});
    const auto author = world.users.byPhone(kAuthorPhone);
    if (!author)
        return 0;
    QList<PostAsset> pictures;
    for (qint64 id = 1; id <= 60 && pictures.size() < 24; ++id) {
        if (const auto post = world.content.posts.find(id))
            pictures.append(post->assets);
    }
    Database::Transaction transaction(world.db());
    for (int i = 0; i < kPosts; ++i) {
        PostRecord post;
        post.authorUserId = author->id;
        post.title = i % 5 == 0 ? QString() : QStringLiteral("第 %1 条动态").arg(kPosts - i);
        post.content = QStringLiteral("周末的第 %1 次出门，配图 %2 张，路上的风很好。")
                           .arg(kPosts - i)
                           .arg(i % 4);
        post.publishedAt = now - qint64(i + 1) * 53 * 60 * 1000;
        for (int k = 0; k < i % 4 && !pictures.isEmpty(); ++k)
            post.assets.append(pictures[(i + k * 5) % pictures.size()]);
        world.content.posts.add(post);
    }
    transaction.commit();
    return author->id;
}

const PublicUserProfileViewState *stateOf(BenchClient &client, qint64 userId)
{
    const AsyncValue<PublicUserProfileViewState> &value =
        client.container().read(publicUserProfileViewModelProvider(userId));
    return value.valueOrNull();
}

void scrollBench(standin::StandinServer &server)
{
    const qint64 userId = seedAuthor(server.world());
    const auto tokens = signIn(server, kSelfPhone);
    if (!userId || !tokens) {
        std::fprintf(stderr, "the author or the sign-in failed\n");
        return;
    }
    BenchClient client(server, *tokens, kPageSize);
    auto *page = new PublicUserProfilePage(client.container(), userId, false);
    client.show(page);
    if (!runUntil([&] { return page->list() != nullptr; })) {
        const AsyncValue<PublicUserProfileViewState> &value =
            client.container().read(publicUserProfileViewModelProvider(userId));
        std::fprintf(stderr, "the profile did not load: %s\n",
                     value.hasError() ? publicProfileErrorText(value.error()).toUtf8().constData()
                     : value.valueOrNull() ? "shown as a creator"
                                           : "still loading");
        return;
    }
    QElapsedTimer loading;
    loading.start();
    page->showAll();
    while (true) {
        const PublicUserProfileViewState *state = stateOf(client, userId);
        if (!state || !state->hasMore)
            break;
        const qsizetype before = state->posts.size();
        page->loadMore();
        if (!runUntil([&] {
                const PublicUserProfileViewState *now = stateOf(client, userId);
                return now && !now->loadingMore && now->posts.size() != before;
            })) {
            std::fprintf(stderr, "a page did not load\n");
            break;
        }
    }
    const PublicUserProfileViewState *loaded = stateOf(client, userId);
    std::printf("profile of %d posts: %lld shown, loaded in %.0f ms\n", kPosts,
                loaded ? qint64(loaded->posts.size()) : 0LL, double(loading.elapsed()));
    runUntil([] { return false; }, 200ms);

    PublicProfileList *list = page->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostCards = 0;
        int rowsAtMost = 0;
        const auto counted = [&] {
            int inView = 0;
            for (PublicProfileRowWidget *row : list->shownRows())
                if (row->postCard() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            mostCards = std::max(mostCards, cardsAlive(*page));
            rowsAtMost = std::max(rowsAtMost, inView);
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        std::printf("%-62s %d cards alive at most, %d post rows in view at most "
                    "(target: alive <= rows in view + 2) %s\n",
                    one ? "card widgets, scale 1" : "card widgets, scale 2", mostCards, rowsAtMost,
                    mostCards <= rowsAtMost + 2 ? "ok" : "OVER");
        std::printf("%-62s %zu frames\n", "", frames.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        scrollBench(server);
        return 0;
    });
}
