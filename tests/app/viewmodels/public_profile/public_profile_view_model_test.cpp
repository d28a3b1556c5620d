// Another user's profile state: show-all with and without more pages, the
// load-more failure reaching the caller, a refresh that never shows a
// loading state, and the page's own rules (time label, card texts, error
// texts, the creator hand-over).
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/viewmodels/public_profile/public_profile_rules.h"
#include "app/viewmodels/public_profile/public_profile_view_model.h"
#include "scripted_public_profile_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/unanswered_calls_end.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;

namespace {

// Keeps order and repeats, so one comparison checks both the order of the posts and whether a post
// is shown twice.
QList<qint64> idsOf(const QList<FeedPost> &posts)
{
    QList<qint64> ids;
    for (const FeedPost &post : posts)
        ids.append(post.id);
    return ids;
}

// The status stays 404 whatever the code, so cases built from this differ only in code and
// message.
ApiException business(qint64 code, const QString &message)
{
    ApiException::Details details;
    details.code = code;
    details.statusCode = 404;
    return ApiException(ApiExceptionType::business, message, details);
}

class PublicProfileViewModelTest : public ::testing::Test
{
protected:
    // Members are built top to bottom and destroyed in reverse. The container's override captures
    // this pointer and reads the repository, so the repository has to be declared first and
    // outlive the container.
    std::shared_ptr<ScriptedPublicProfileRepository> repository =
        std::make_shared<ScriptedPublicProfileRepository>();
    // Declared between the repository and the container, so it is destroyed after the container is
    // gone but while the repository still exists. Several tests leave a call open on purpose and
    // depend on this.
    test::UnansweredCallsEnd<ScriptedPublicProfileRepository> unanswered{repository};
    // The signed-in account is "7" while every test opens profile 42, so the state under test
    // belongs to somebody else.
    ProviderContainer container{std::vector<Override>{
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
            AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                              QStringLiteral("entry_home"), QStringLiteral("7")})),
        publicUserProfileRepositoryProvider.overrideWith([this](Ref &) {
            return std::static_pointer_cast<PublicUserProfileRepository>(repository);
        }),
    }};
    // Every value the holder publishes, in order.
    QList<AsyncValue<PublicUserProfileViewState>> seen;
    // Listening starts the first profile read while the fixture is still being constructed, so
    // each test body begins with call 0 already waiting. It must stay below the list it appends
    // to, because Fire::Immediately runs the callback during this initialisation.
    ProviderSubscription watching = container.listen(
        publicUserProfileViewModelProvider(42),
        [this](const AsyncValue<PublicUserProfileViewState> &next) { seen.append(next); },
        Fire::Immediately);

    // Reads the notifier of the same provider argument, 42, that the subscription watches. Another
    // id would give a different holder.
    PublicUserProfileViewModel &model()
    {
        return container.read(publicUserProfileViewModelProvider(42).notifier());
    }
    // Reads the provider anew on each call, so consecutive expectations see the state of that
    // moment. With no value held, while loading or after an error, it throws, which fails the test
    // with a message instead of dereferencing null.
    const PublicUserProfileViewState &value()
    {
        const AsyncValue<PublicUserProfileViewState> &held =
            container.read(publicUserProfileViewModelProvider(42));
        if (!held.valueOrNull())
            throw std::logic_error("no value");
        return *held.valueOrNull();
    }
    // Answers call 0, the read started by the subscription. Use it once per test; the profile read
    // of a first refresh is call 1.
    void loaded(CursorPage<FeedPost> recent)
    {
        repository->answerProfile(0, publicProfile(42, "none", std::move(recent)));
    }
};

TEST_F(PublicProfileViewModelTest, TheFirstStateIsTheProfilesOwnPage)
{
    // The read was made on listening, before any answer was given.
    ASSERT_EQ(repository->profileReads, QList<qint64>{42});
    loaded(postPage({3, 2}, true, QStringLiteral("c1")));
    EXPECT_EQ(idsOf(value().posts), (QList<qint64>{3, 2}));
    EXPECT_EQ(value().nextCursor, QStringLiteral("c1"));
    EXPECT_TRUE(value().hasMore);
    EXPECT_FALSE(value().showAllPosts);
    EXPECT_FALSE(value().loadingMore);
}

TEST_F(PublicProfileViewModelTest, ShowAllLoadsTheNextPageOnlyWhenThereIsOne)
{
    // postPage defaults to no further pages and no cursor, which is the case where showing all
    // needs no request.
    loaded(postPage({3, 2}));
    runTask(model().showAll());
    EXPECT_TRUE(value().showAllPosts);
    EXPECT_TRUE(repository->postCursors.isEmpty()) << "no more pages: only the heading changes";
}

TEST_F(PublicProfileViewModelTest, ShowAllWithMorePagesAppendsWithoutDeduplicating)
{
    loaded(postPage({3, 2}, true, QStringLiteral("c1")));
    // The probe holds the started task without waiting for it, so the state halfway through the
    // load can be checked before the page is answered.
    TaskProbe<void> all(model().showAll());
    EXPECT_TRUE(value().showAllPosts);
    EXPECT_TRUE(value().loadingMore);
    ASSERT_EQ(repository->postCursors.size(), 1);
    EXPECT_EQ(repository->postCursors[0], QStringLiteral("c1"));
    // The first page request is still unanswered, so this call can only finish because it returns
    // early without asking for a page itself.
    runTask(model().loadMore());
    EXPECT_EQ(repository->postCursors.size(), 1) << "one page at a time";

    // Post 2 is on both pages: 3, 2 followed by 2, 1 gives 3, 2, 2, 1. The new cursor c2 replaces
    // c1 for the next request.
    repository->answerPosts(0, postPage({2, 1}, true, QStringLiteral("c2")));
    ASSERT_TRUE(all.done());
    EXPECT_EQ(idsOf(value().posts), (QList<qint64>{3, 2, 2, 1})) << "a repeated post shows twice";
    EXPECT_EQ(value().nextCursor, QStringLiteral("c2"));
    EXPECT_FALSE(value().loadingMore);
}

TEST_F(PublicProfileViewModelTest, AFailedLoadMoreClearsTheFlagAndReachesTheCaller)
{
    loaded(postPage({3}, true, QStringLiteral("c1")));
    TaskProbe<void> more(model().loadMore());
    repository->failPosts(0, std::make_exception_ptr(business(50000, QStringLiteral("服务繁忙"))));
    ASSERT_TRUE(more.done());
    // The task ends with the repository's error, which is rethrown when its value is read. The
    // state itself keeps its posts and hasMore, so the page stays usable.
    EXPECT_THROW(more.value(), ApiException);
    EXPECT_FALSE(value().loadingMore);
    EXPECT_TRUE(value().hasMore);
    EXPECT_EQ(idsOf(value().posts), QList<qint64>{3});

    // Goes out as page call 1 and is never answered here. That it is sent at all shows that the
    // loading flag was cleared by the failure.
    TaskProbe<void> again(model().loadMore());
    EXPECT_EQ(repository->postCursors.size(), 2) << "the button works again";
}

TEST_F(PublicProfileViewModelTest, ARefreshSwapsTheStateWithoutALoadingStep)
{
    loaded(postPage({3}, true, QStringLiteral("c1")));
    // Marks where the first load's states end, so a loading state published by that load is not
    // counted against the refresh.
    const qsizetype before = seen.size();
    TaskProbe<void> refresh(model().refresh());
    ASSERT_EQ(repository->profileReads.size(), 2);
    // Both the relationship and the posts differ from the first answer, so old data left in place
    // would show in either check.
    PublicUserProfile changed = publicProfile(42, "friend", postPage({9}));
    repository->answerProfile(1, changed);
    ASSERT_TRUE(refresh.done());
    for (qsizetype i = before; i < seen.size(); ++i) {
        EXPECT_FALSE(seen[i].isLoading()) << "no loading state in between";
    }
    EXPECT_TRUE(value().profile.relationship.isFriend());
    EXPECT_EQ(idsOf(value().posts), QList<qint64>{9});

    // The third profile read, call 2. Unlike a failed load of more posts, a failed refresh puts
    // the holder itself into the error state.
    TaskProbe<void> failing(model().refresh());
    repository->failProfile(2, std::make_exception_ptr(std::runtime_error("offline")));
    ASSERT_TRUE(failing.done());
    EXPECT_TRUE(container.read(publicUserProfileViewModelProvider(42)).hasError())
        << "a failed refresh shows the error";
}

TEST_F(PublicProfileViewModelTest, APageArrivingAfterARefreshIsDropped)
{
    loaded(postPage({3}, true, QStringLiteral("c1")));
    // The page request for cursor c1 is still open when the refresh starts, so its answer belongs
    // to a list that is about to be replaced.
    TaskProbe<void> more(model().loadMore());
    TaskProbe<void> refresh(model().refresh());
    // The refresh is answered first, then the older page. Appending that page would give 8, 2 and
    // lose the cursor d1, since the late page carries none.
    repository->answerProfile(1, publicProfile(42, "none", postPage({8}, true, QStringLiteral("d1"))));
    repository->answerPosts(0, postPage({2}));
    EXPECT_EQ(idsOf(value().posts), QList<qint64>{8});
    EXPECT_EQ(value().nextCursor, QStringLiteral("d1"));
}

TEST(PublicProfileRules, TheTimeLabelCountsUpThenShowsTheDate)
{
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0, 0), Qt::UTC);
    struct Case
    {
        qint64 secondsAgo;
        const char *label;
    };
    // Units are rounded down: 59 * 60 + 59 = 3599 seconds is still 59 minutes. A time in the
    // future, here one hour ahead, reads the same as one under a minute old.
    const Case cases[] = {
        {59, "刚刚"},          {60, "1分钟前"},       {59 * 60 + 59, "59分钟前"},
        {23 * 3600, "23小时前"}, {6 * 86400, "6天前"}, {-3600, "刚刚"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(publicProfileTimeLabel(now.addSecs(-c.secondsAgo), now),
                  QString::fromUtf8(c.label))
            << c.secondsAgo;
    // Six days still gives a count of days, while seven days gives the date. The time is built in
    // local time so that the expected day, 8 March, does not depend on the time zone of the
    // machine.
    const QDateTime local(QDate(2026, 3, 8), QTime(12, 0, 0), Qt::LocalTime);
    EXPECT_EQ(publicProfileTimeLabel(local, local.addDays(7)), QStringLiteral("3月8日"));
    EXPECT_EQ(publicProfileTimeLabel(std::nullopt, now), QString());
}

TEST(PublicProfileRules, TheCardsFirstLineFallsBackToShortenedContent)
{
    FeedPost post;
    // A title of spaces alone counts as missing.
    post.title = QStringLiteral("   ");
    // Forty characters of content are cut to 32 and an ellipsis is added: three full repeats make
    // 30, then two more characters.
    post.content = QStringLiteral("一二三四五六七八九十").repeated(4);
    EXPECT_EQ(publicProfilePostTitle(post),
              QStringLiteral("一二三四五六七八九十").repeated(3) + QStringLiteral("一二…"));
    // With neither title nor content, the first line comes from the trimmed preview, which also
    // serves as the summary.
    post.content.clear();
    post.contentPreview = QStringLiteral("  预览  ");
    EXPECT_EQ(publicProfilePostTitle(post), QStringLiteral("预览"));
    EXPECT_EQ(publicProfilePostSummary(post), QStringLiteral("预览"));
    post.title = QStringLiteral(" 湖边 ");
    EXPECT_EQ(publicProfilePostTitle(post), QStringLiteral("湖边"));
    // The summary falls back the other way, from an empty preview to the trimmed content.
    post.contentPreview.clear();
    post.content = QStringLiteral(" 正文 ");
    EXPECT_EQ(publicProfilePostSummary(post), QStringLiteral("正文"));
}

TEST(PublicProfileRules, TheErrorTextFollowsTheFailure)
{
    struct Case
    {
        const char *what;
        std::exception_ptr error;
        const char *text;
    };
    // Code and message have to match together. The first message under 50000, or an unlisted
    // message under 40401, falls to the general text, as does an exception that is not an
    // ApiException.
    const Case cases[] = {
        {"unknown id", std::make_exception_ptr(business(40401, QStringLiteral("资源不存在"))),
         "网络正在加载请稍后"},
        {"blocked", std::make_exception_ptr(business(40401, QStringLiteral("当前为黑名单用户"))),
         "当前为黑名单用户"},
        {"another 40401", std::make_exception_ptr(business(40401, QStringLiteral("用户不存在"))),
         "用户资料加载失败"},
        {"another code", std::make_exception_ptr(business(50000, QStringLiteral("资源不存在"))),
         "用户资料加载失败"},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), "用户资料加载失败"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(publicProfileErrorText(c.error), QString::fromUtf8(c.text)) << c.what;
}

TEST(PublicProfileRules, ACreatorHandsOverWithTheChatUserOnlyFromAChat)
{
    // The creator id goes into the path. The viewed user's id, 42, is added as a query parameter
    // only when the last argument is true.
    EXPECT_EQ(publicProfileCreatorLocation(7, 42, true),
              QStringLiteral("/creators/7?chat_user_id=42"));
    EXPECT_EQ(publicProfileCreatorLocation(7, 42, false), QStringLiteral("/creators/7"));
}

} // namespace
