/*
 * Checks how the report task list and detail routes turn ids into paths and paths back into ids.
 * The path builders are compared with literal strings. For the pages, a RouteState is filled by
 * hand in place of a matched location, the factory for the pattern builds the page from it, and
 * the ids are read back from the list page's state and from the calls that the scripted repository
 * recorded. One container and one repository serve all rows, so the newest recorded call is the
 * one that counts.
 */
#include "app/api/community/community_moderation_repository.h"
#include "app/constants/routes/app_route_patterns.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/community_report_tasks/community_report_task_detail_page.h"
#include "app/pages/community_report_tasks/community_report_tasks_page.h"
#include "app/routes/app_route_table.h"
#include "app/session/session_store.h"
#include "app/viewmodels/community_report_tasks/community_report_task_state.h"
#include "app/viewmodels/community_report_tasks/community_report_tasks_state.h"
#include "tests/app/components/moderation/scripted_moderation_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/unanswered_calls_end.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(CommunityReportTaskRoutes, PathsCarryTheDecimalIds)
{
    EXPECT_EQ(AppRoutes::communityReportTasksPath(12), "/communities/12/report-tasks");
    EXPECT_EQ(AppRoutes::communityReportTaskDetailPath(12, 9201),
              "/communities/12/report-tasks/9201");
}

// Both ids come from the path as decimal numbers; anything else asks for 0,
// which the service refuses, so the page shows its failure.
TEST(CommunityReportTaskRoutes, ThePagesReadTheirIdsFromThePath)
{
    auto repository = std::make_shared<ScriptedModerationRepository>();
    // Declared before the container, so it is destroyed after it: locals go in reverse order, and
    // the container has been torn down by the time this destructor runs.
    const UnansweredCallsEnd<ScriptedModerationRepository> unanswered{repository};
    ProviderContainer container(
        {communityModerationRepositoryProvider.overrideWithValue(
             std::static_pointer_cast<CommunityModerationRepository>(repository)),
         initialAuthTokensProvider.overrideWithValue(
             AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                               QStringLiteral("entry_home"), QStringLiteral("1")})});
    const RoutePageContext context{&container};
    struct Case
    {
        const char *community;
        const char *caseId;
        qint64 communityId;
        qint64 expectedCase;
    };
    // A parser that stopped at the first bad character would read "12x" as 12, and one that took a
    // base prefix would read "0x10" as 16; both must give 0. In the last row a good community id,
    // 7, stays 7 beside a bad case id, so the two are parsed independently.
    const Case cases[] = {{"1", "9201", 1, 9201}, {"abc", "12x", 0, 0}, {"7", "0x10", 7, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.community);
        RouteState list;
        list.pathParameters.insert(QStringLiteral("community_id"),
                                   QString::fromLatin1(c.community));
        std::unique_ptr<QWidget> listPage(
            appRoutePageFactory(AppRoutePatterns::communityReportTasks)(context, list));
        auto *tasks = qobject_cast<CommunityReportTasksPage *>(listPage.get());
        ASSERT_TRUE(tasks);
        EXPECT_EQ(tasks->state().communityId(), c.communityId);
        // Nothing runs the event loop between the factory and this line, so the page must have
        // asked for its first tasks by the time it is returned.
        EXPECT_EQ(repository->taskPages.last().communityId, c.communityId);

        // The copy keeps community_id, so the detail page sees both parameters as it would on the
        // nested path.
        RouteState detail = list;
        detail.pathParameters.insert(QStringLiteral("case_id"), QString::fromLatin1(c.caseId));
        std::unique_ptr<QWidget> detailPage(
            appRoutePageFactory(AppRoutePatterns::communityReportTaskDetail)(context, detail));
        auto *task = qobject_cast<CommunityReportTaskDetailPage *>(detailPage.get());
        ASSERT_TRUE(task);
        EXPECT_EQ(repository->taskReads.last(), std::make_pair(c.communityId, c.expectedCase));
        // The pages go first, so events they leave behind are handled with them gone and before
        // the next row adds its calls.
        listPage.reset();
        detailPage.reset();
        drainEvents();
    }
}

} // namespace
