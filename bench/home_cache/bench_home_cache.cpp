// The home content cache with a content of 200 new creators' posts (and the
// categories, banners, operations and featured creators a category shows):
// a write (JSON built, handed to the preferences plug-in, the file replaced on
// its worker) and a read (the entry parsed, checked and decoded), each timed
// from the call to its completion over many runs, on the real preferences
// plug-in in a temporary folder; and the write's share on the UI thread (until
// the call hands the text to the plug-in and returns), since the file itself is
// written on the plug-in's worker behind the page. Reported: the first run of
// each, then the median and 95th percentile of the runs after it.
#include "app/api/home/home_content_cache_store.h"
#include "bench_figures.h"
#include "engine/engine_host.h"
#include "framework/async/clock.h"
#include "plugins/preferences_plugin.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace orvat;
using namespace orvat::bench;

namespace {

constexpr int kPosts = 200;
constexpr int kRuns = 60;
// The home page waits for the read before its first paint; the write's own
// work on the UI thread must fit in a frame too.
constexpr double kReadBudgetMs = 16.0;
constexpr double kWriteUiBudgetMs = 16.0;

HomeContent content()
{
    HomeContent home;
    home.categories.append(HomeCategory::recommend());
    for (int i = 0; i < 8; ++i)
        home.categories.append(
            {QStringLiteral("category_%1").arg(i), QStringLiteral("分类%1").arg(i)});
    for (int i = 0; i < 4; ++i)
        home.banners.append({i + 1, QStringLiteral("本周推荐创作者：周末探店 %1").arg(i),
                             QStringLiteral("http://127.0.0.1:28631/media/images/banner-%1").arg(i),
                             QStringLiteral("creator"), QStringLiteral("3001"), 3001,
                             std::nullopt});
    home.categoryOperations = home.banners.mid(0, 3);
    for (int i = 0; i < 8; ++i)
        home.featuredCreators.append(
            {3001 + i, QStringLiteral("创作者%1").arg(i), QStringLiteral("美食 · 探店 · 周末"),
             QStringLiteral("每周末一家店，吃喝玩乐都在这里。"),
             QStringLiteral("http://127.0.0.1:28631/media/images/avatar-%1").arg(i), 12345 + i,
             true, i % 2 == 0});
    for (int i = 0; i < kPosts; ++i) {
        HomePost post;
        post.id = 10'000 + i;
        post.creatorId = 3001 + i % 8;
        post.creatorName = QStringLiteral("创作者%1").arg(i % 8);
        post.joinedLabel = QStringLiteral("%1小时前").arg(i % 24);
        post.title = QStringLiteral("周末城市漫步路线 · 第%1站").arg(i);
        post.content = QStringLiteral("从老城区出发，沿着河边一路走到新开的书店，中途在巷子里"
                                      "的小馆子吃了一碗面，推荐给周末想出门的朋友。");
        post.avatarUrl = QStringLiteral("http://127.0.0.1:28631/media/images/avatar-%1").arg(i % 8);
        post.coverUrl = QStringLiteral("http://127.0.0.1:28631/media/images/cover-%1").arg(i);
        post.isFollowing = i % 3 == 0;
        post.authorId = 20'000 + i % 8;
        post.publishedAt = QStringLiteral("2026-03-10T11:58:30.000Z");
        post.likeCount = i * 7;
        post.commentCount = i % 13;
        post.isLiked = i % 4 == 0;
        home.newCreatorPosts.append(post);
    }
    return home;
}

template <typename Run> std::vector<double> timed(Run run, double *first)
{
    std::vector<double> runs;
    for (int i = 0; i <= kRuns; ++i) {
        const double start = nowMs();
        run();
        const double took = nowMs() - start;
        if (i == 0)
            *first = took;
        else
            runs.push_back(took);
    }
    return runs;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    EngineHost engine;
    PreferencesPlugin preferencesPlugin(engine.messenger(), folder.path(), engine.log());
    Preferences preferences(engine.messenger());
    auto clock = std::make_shared<SystemClock>();
    auto store = std::make_shared<SharedPreferencesHomeContentCacheStore>(preferences, clock);
    const HomeContent home = content();
    const QString account = QStringLiteral("42");

    double firstWrite = 0;
    std::vector<double> uiShares;
    const std::vector<double> writes = timed(
        [&] {
            const double start = nowMs();
            auto writing = store->write(account, home);
            uiShares.push_back(nowMs() - start);
            QCoro::waitFor(writing);
        },
        &firstWrite);
    uiShares.erase(uiShares.begin());
    double firstRead = 0;
    bool same = true;
    const std::vector<double> reads = timed(
        [&] {
            auto reading = store->read(account);
            same &= QCoro::waitFor(reading) == home;
        },
        &firstRead);

    const qsizetype bytes =
        preferences.getString(SharedPreferencesHomeContentCacheStore::entryKey(account))
            .value_or(QString())
            .toUtf8()
            .size();
    std::printf("home cache entry of %d posts: %.1f KiB of JSON\n", kPosts, bytes / 1024.0);
    report("write, first run (opens the preferences)", firstWrite, 0);
    report("write, median", median(writes), 0);
    report("write, p95", percentile(writes, 0.95), 0);
    report("write, UI thread share, median", median(uiShares), 0);
    report("write, UI thread share, p95", percentile(uiShares, 0.95), kWriteUiBudgetMs);
    report("read, first run", firstRead, 0);
    report("read, median", median(reads), 0);
    report("read, p95", percentile(reads, 0.95), kReadBudgetMs);
    if (!same)
        std::printf("a read did not give back what was written\n");
    const bool ok = same && percentile(uiShares, 0.95) < kWriteUiBudgetMs &&
                    percentile(reads, 0.95) < kReadBudgetMs;
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 1;
}
