/*
 * Checks the paged list of moderation cases over first load, cursor paging, tab switches,
 * failures, a session change and destruction during a load. The fixture's state asks for its first
 * page on construction, so request 0 is outstanding when a test body begins. Later requests are
 * appended to the same `taskPages` list and answered by index, which lets a test deliver an old
 * page after a newer request and see whether it is dropped.
 */
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/community_report_tasks/community_report_tasks_state.h"
#include "report_task_world.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;

namespace {

QList<qint64> idsOf(const QList<ModerationCase> &cases)
{
    QList<qint64> ids;
    for (const ModerationCase &c : cases)
        ids.append(c.id);
    return ids;
}

// The type is the same for each status, so a difference in how 403 and 500 are treated can come
// only from the status code in the details.
ApiException apiError(int status, const QString &message)
{
    ApiException::Details details;
    details.statusCode = status;
    return ApiException(ApiExceptionType::business, message, details);
}

class CommunityReportTasksStateTest : public ::testing::Test
{
protected:
    ReportTaskWorld world;
    std::unique_ptr<CommunityReportTasksState> state =
        std::make_unique<CommunityReportTasksState>(*world.container, 12);
    ScriptedModerationRepository &repository = *world.repository;
};

TEST_F(CommunityReportTasksStateTest, PagesOnWithTheCursorAndKeepsOneEntryPerCase)
{
    ASSERT_EQ(repository.taskPages.size(), 1) << "the first page loads at once";
    EXPECT_EQ(repository.taskPages[0].communityId, 12);
    EXPECT_EQ(repository.taskPages[0].status, "pending");
    EXPECT_EQ(repository.taskPages[0].cursor, std::nullopt);
    EXPECT_TRUE(state->loading());
    // Page 0 is still unanswered, so this has to return without sending anything.
    runTask(state->loadMore());
    EXPECT_EQ(repository.taskPages.size(), 1) << "more waits for the running load";

    // The cursor arrives with spaces around it and is expected back trimmed, as "c1", in the next
    // request.
    repository.answerPage(0, casePage({1, 2, 3}, true, QStringLiteral(" c1 ")));
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(idsOf(state->cases()), (QList<qint64>{1, 2, 3}));

    TaskProbe<void> more(state->loadMore());
    ASSERT_EQ(repository.taskPages.size(), 2);
    EXPECT_EQ(repository.taskPages[1].cursor, QStringLiteral("c1"));
    EXPECT_EQ(idsOf(state->cases()), (QList<qint64>{1, 2, 3})) << "more keeps what is shown";
    // Case 2 comes a second time: 1, 2, 3 followed by 2, 4 must give 1, 2, 3, 4, with the new
    // title at index 1 and only 4 appended.
    CursorPage<ModerationCase> second = casePage({2, 4}, false);
    second.items[0].title = QStringLiteral("新标题");
    repository.answerPage(1, second);
    ASSERT_TRUE(more.done());
    EXPECT_EQ(idsOf(state->cases()), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(state->cases()[1].title, "新标题") << "the later copy takes the earlier's place";
    EXPECT_FALSE(state->hasMore());

    runTask(state->loadMore());
    EXPECT_EQ(repository.taskPages.size(), 2) << "nothing more to load";
}

TEST_F(CommunityReportTasksStateTest, ATabSwitchDuringALoadNeverMixesItsCases)
{
    // The switch sends its own request without waiting for page 0, so two are now open and can be
    // answered in either order.
    state->selectTab(1);
    ASSERT_EQ(repository.taskPages.size(), 2);
    EXPECT_EQ(repository.taskPages[1].status, "platform_pending");
    repository.answerPage(0, casePage({1, 2}));
    EXPECT_TRUE(state->cases().isEmpty()) << "the pending page came too late";
    EXPECT_TRUE(state->loading());
    repository.answerPage(1, casePage({7}));
    EXPECT_EQ(idsOf(state->cases()), (QList<qint64>{7}));
    EXPECT_FALSE(state->loading());

    // This is the third request, after "pending" and "platform_pending"; choosing the same tab
    // again must leave the count there.
    state->selectTab(2);
    EXPECT_TRUE(state->cases().isEmpty()) << "a new tab starts empty";
    EXPECT_EQ(repository.taskPages.last().status, "completed");
    state->selectTab(2);
    EXPECT_EQ(repository.taskPages.size(), 3) << "the same tab again loads nothing";
}

TEST_F(CommunityReportTasksStateTest, ARefusalEmptiesTheListAndOtherFailuresKeepIt)
{
    repository.answerPage(0, casePage({1, 2}, true, QStringLiteral("c1")));
    struct Case
    {
        const char *what;
        std::exception_ptr error;
        bool cleared;
        const char *text;
    };
    // 403 and 404 empty the list; 500 and a plain exception leave it as it was. API failures show
    // their own message, the plain one a fixed text.
    const Case cases[] = {
        {"403", std::make_exception_ptr(apiError(403, QStringLiteral("无权处理该社区举报"))), true,
         "无权处理该社区举报"},
        {"404", std::make_exception_ptr(apiError(404, QStringLiteral("社区不存在"))), true,
         "社区不存在"},
        {"another API failure", std::make_exception_ptr(apiError(500, QStringLiteral("服务繁忙"))),
         false, "服务繁忙"},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), false,
         "待办加载失败，请重试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row fills the list again first, because the row before may have emptied it. The
        // refill says there is more and gives a cursor, so that `loadMore` has something to ask
        // for.
        TaskProbe<void> reload(state->reload());
        repository.answerPage(repository.taskPages.size() - 1,
                              casePage({1, 2}, true, QStringLiteral("c1")));
        TaskProbe<void> more(state->loadMore());
        repository.failPage(repository.taskPages.size() - 1, c.error);
        ASSERT_TRUE(more.done());
        EXPECT_EQ(state->error(), QString::fromUtf8(c.text));
        EXPECT_EQ(state->cases().isEmpty(), c.cleared);
        EXPECT_FALSE(state->loading());
    }
}

TEST_F(CommunityReportTasksStateTest, AnotherSessionDropsTheReplyAndIsReported)
{
    int changes = 0;
    // Connected before the switch, so that a signal sent during it is counted.
    QObject::connect(state.get(), &CommunityReportTasksState::changed, [&] { ++changes; });
    EXPECT_FALSE(state->sessionChanged());
    // Page 0 is still open, so its answer below arrives under another account and must not fill
    // the list.
    world.switchAccount();
    EXPECT_TRUE(state->sessionChanged());
    EXPECT_GT(changes, 0) << "the page learns of it at once";
    repository.answerPage(0, casePage({1}));
    EXPECT_TRUE(state->cases().isEmpty());
}

TEST_F(CommunityReportTasksStateTest, AReplyAfterThePageWentIsDropped)
{
    // Destroys the state while its first request is open. The reply then finds nobody to update,
    // and getting past it without a crash is the whole check.
    state.reset();
    repository.answerPage(0, casePage({1})); // must not touch the gone state
    SUCCEED();
}

} // namespace
