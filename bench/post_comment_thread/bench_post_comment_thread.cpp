// The thread of the large post: 1 000 roots with 4 replies each. Appending a
// page of 20 roots with its sort (target < 2 ms) and the deep-link merge
// (target < 1 ms), as the bare rules and through the thread, whose client
// answers at once; and the heap the 5 000 comments take (malloc statistics).
#include "app/api/post/feed_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/models/bookmark_group/bookmark_relation.h"
#include "app/session/session_store.h"
#include "app/viewmodels/post_detail/post_comment_order.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

using namespace orvat;

namespace {

constexpr int kRoots = 1000;
constexpr int kRepliesPerRoot = 4;
constexpr int kPage = 20;
// Replies get ids above every root's.
constexpr qint64 kReplyIds = 1000000;

Json authorJson(qint64 id)
{
    return {{"id", id},
            {"display_name", "评论用户" + std::to_string(id)},
            {"avatar_url", "http://127.0.0.1:28631/media/avatars/u" + std::to_string(id)}};
}

// Seconds after a fixed start; roots a minute apart, replies a second apart.
std::string timeAt(qint64 seconds)
{
    const QDateTime at = QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC).addSecs(seconds);
    return at.toString(Qt::ISODate).toStdString();
}

Json replyJson(qint64 rootId, int n)
{
    const qint64 id = kReplyIds + rootId * kRepliesPerRoot + n;
    return {{"id", id},
            {"author", authorJson(id % 97)},
            {"content", "同意楼上，补充一点：傍晚的光线确实更柔和。"},
            {"like_count", n},
            {"reply_count", 0},
            {"viewer", {{"is_liked", false}}},
            {"created_at", timeAt(rootId * 60 + n + 1)},
            {"presentation_state", "published"},
            {"parent_id", rootId},
            {"replies", Json::array()}};
}

CommentItem root(qint64 id, int replies = kRepliesPerRoot)
{
    Json list = Json::array();
    for (int n = 0; n < replies; ++n)
        list.push_back(replyJson(id, n));
    return CommentItem::fromJson(
        {{"id", id},
         {"author", authorJson(id % 89)},
         {"content", "周末去湖边拍日落，随手记录一下当时的心情和路线，欢迎大家补充。"},
         {"like_count", id % 50},
         {"reply_count", kRepliesPerRoot},
         {"viewer", {{"is_liked", id % 3 == 0}}},
         {"created_at", timeAt(id * 60)},
         {"presentation_state", "published"},
         {"replies", list},
         {"replies_next_cursor", nullptr},
         {"replies_has_more", false}});
}

// Roots `first` down to `first - count + 1`, the newest first as the service pages them.
QList<CommentItem> roots(qint64 first, int count)
{
    QList<CommentItem> list;
    for (qint64 id = first; id > first - count; --id)
        list.append(root(id));
    return list;
}

template <typename T> QCoro::Task<T> answered(T value)
{
    co_return value;
}

template <typename T> QCoro::Task<T> refused()
{
    throw ApiException(ApiExceptionType::unknown, QStringLiteral("不在测量范围"));
    co_return T();
}

// Answers the first page with `firstPage` roots and every further page with
// the next 20 older ones; the context of a reply of the middle root.
class ReadyComments final : public FeedRepository
{
public:
    int firstPage = kRoots - kPage;
    qint64 contextRoot = kRoots / 2;
    // Decoded once: the pages are slices of it.
    const QList<CommentItem> all = roots(kRoots, kRoots);

    QCoro::Task<CursorPage<FeedPost>> fetchDiscovery(std::optional<QString>, StoredCopies) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchFollowing(std::optional<QString>, StoredCopies) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(std::optional<QString>,
                                                   std::optional<QString>) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString>) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<FeedPost> fetchPost(qint64) override { return refused<FeedPost>(); }
    QCoro::Task<> recordPostView(qint64) override { return refused<void>(); }
    QCoro::Task<CursorPage<CommentItem>> fetchComments(qint64, std::optional<QString> cursor,
                                                       std::optional<qint64>) override
    {
        // The cursor is the id of the next root to list.
        const qint64 next = cursor ? cursor->toLongLong() : kRoots;
        const int count = cursor ? kPage : firstPage;
        const qint64 after = next - count;
        return answered(CursorPage<CommentItem>{all.mid(kRoots - next, count),
                                                QString::number(after), true,
                                                kRoots * (1 + kRepliesPerRoot)});
    }
    QCoro::Task<CommentContext> fetchCommentContext(qint64, qint64) override
    {
        CommentItem fresh = root(contextRoot, 2);
        CommentItem target = CommentItem::fromJson(replyJson(contextRoot, 3));
        return answered(CommentContext{true, fresh, target});
    }
    QCoro::Task<CommentItem> createComment(qint64, QString, QString, std::optional<qint64>) override
    {
        return refused<CommentItem>();
    }
    QCoro::Task<CommentItem> setCommentLiked(CommentItem, bool) override
    {
        return refused<CommentItem>();
    }
    QCoro::Task<FeedPost> setPostLiked(FeedPost, bool) override { return refused<FeedPost>(); }
    QCoro::Task<FeedPost> setPostBookmarked(FeedPost, bool) override { return refused<FeedPost>(); }
    QCoro::Task<QList<ContentTopic>> fetchContentTopics() override
    {
        return refused<QList<ContentTopic>>();
    }
    QCoro::Task<FeedPost> createPost(NewPost) override { return refused<FeedPost>(); }
};

// A page that asks for nothing.
class QuietUi final : public PostDetailUi
{
public:
    void toast(const QString &, PostDetailToast) override {}
    QCoro::Task<bool> confirmDelete(QString, QString) override { co_return false; }
    QCoro::Task<bool> openReport(QString, qint64, QString) override { co_return false; }
    void push(const QString &) override {}
    void leave() override {}
    void sharePost(qint64) override {}
    QCoro::Task<> showBookmarkMoveSheet(BookmarkRelation, bool) override { co_return; }
    bool isCurrentRoute() const override { return true; }
    void afterFrame(std::function<void()>) override {}
    void focusComposer() override {}
    void clearComposer(bool) override {}
    void showCommentHeader() override {}
    void scrollToComment(qint64) override {}
};

struct World
{
    std::shared_ptr<ReadyComments> comments = std::make_shared<ReadyComments>();
    ProviderContainer container{std::vector<Override>{
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        feedRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<FeedRepository>(comments)),
    }};
    QuietUi ui;
};

// The client answers at once, so the work ends before the call returns.
void finish(QCoro::Task<> work)
{
    Q_UNUSED(work);
}

using Clock = std::chrono::steady_clock;

void appendPageOfRootsRules(benchmark::State &state)
{
    const QList<CommentItem> listed = sortRootComments(roots(kRoots, kRoots - kPage));
    const QList<CommentItem> page = roots(kPage, kPage);
    for (auto _ : state) {
        QList<CommentItem> next = insertRootComments(listed, page);
        benchmark::DoNotOptimize(next);
    }
    state.counters["comments"] = (listed.size() + page.size()) * (1 + kRepliesPerRoot);
}
BENCHMARK(appendPageOfRootsRules)->Unit(benchmark::kMicrosecond);

void appendPageOfRootsThroughTheThread(benchmark::State &state)
{
    World world;
    PostCommentThread thread(world.container, 7, std::nullopt, world.ui);
    for (auto _ : state) {
        finish(thread.loadComments(true));
        if (thread.comments().size() != kRoots - kPage) {
            state.SkipWithError("the first page did not load");
            return;
        }
        const auto start = Clock::now();
        finish(thread.loadMoreComments());
        const auto took = std::chrono::duration<double>(Clock::now() - start);
        state.SetIterationTime(took.count());
        if (thread.comments().size() != kRoots) {
            state.SkipWithError("the page was not appended");
            return;
        }
    }
    state.counters["comments"] = kRoots * (1 + kRepliesPerRoot);
}
BENCHMARK(appendPageOfRootsThroughTheThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the thread does with a context: the target among the root's replies,
// the root merged into the loaded list, the list sorted.
void deepLinkMergeRules(benchmark::State &state)
{
    const QList<CommentItem> listed = sortRootComments(roots(kRoots, kRoots));
    const CommentItem fresh = root(kRoots / 2, 2);
    const CommentItem target = CommentItem::fromJson(replyJson(kRoots / 2, 3));
    for (auto _ : state) {
        QList<CommentItem> replies = fresh.replies;
        replies.append(target);
        const CommentItem merged = fresh.copyWith({.replies = sortReplies(replies)});
        QList<CommentItem> next = listed;
        QList<CommentItem> placed{merged};
        for (qsizetype at = 0; at < next.size(); ++at) {
            if (next.at(at).id == merged.id) {
                placed[0] = mergeRootComment(next.takeAt(at), merged);
                break;
            }
        }
        next = insertRootComments(next, placed);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(deepLinkMergeRules)->Unit(benchmark::kMicrosecond);

// The first page of all 1 000 roots with and without the deep link: the
// difference is the context's merge.
void firstPageThroughTheThread(benchmark::State &state)
{
    const bool deepLink = state.range(0) != 0;
    World world;
    world.comments->firstPage = kRoots;
    for (auto _ : state) {
        state.PauseTiming();
        auto thread = std::make_unique<PostCommentThread>(
            world.container, 7, deepLink ? std::optional<qint64>(kReplyIds + 1) : std::nullopt,
            world.ui);
        state.ResumeTiming();
        finish(thread->loadComments(false));
        state.PauseTiming();
        if (deepLink && thread->highlightedId() != kReplyIds + kRoots / 2 * kRepliesPerRoot + 3)
            state.SkipWithError("the deep link was not merged");
        thread.reset();
        state.ResumeTiming();
    }
    state.SetLabel(deepLink ? "with the deep link" : "plain");
}
BENCHMARK(firstPageThroughTheThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Heap in use by the loaded thread of 5 000 comments, measured once.
void memoryOf5000Comments(benchmark::State &state)
{
    // Before the client decodes them; the thread shares its copies.
    const size_t before = mallinfo2().uordblks;
    World world;
    world.comments->firstPage = kRoots;
    auto thread = std::make_unique<PostCommentThread>(world.container, 7, std::nullopt, world.ui);
    finish(thread->loadComments(false));
    const size_t after = mallinfo2().uordblks;
    for (auto _ : state)
        benchmark::DoNotOptimize(thread->comments().size());
    state.counters["comments"] = thread->comments().size() * (1 + kRepliesPerRoot);
    state.counters["heap_bytes"] = double(after - before);
    state.counters["bytes_per_comment"] =
        double(after - before) / double(thread->comments().size() * (1 + kRepliesPerRoot));
}
BENCHMARK(memoryOf5000Comments)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
