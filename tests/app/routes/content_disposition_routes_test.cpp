/*
 * Checks that the content disposition route hands the page the case id found in its path. Each row
 * fills a RouteState by hand, lets the route's factory build the page, and compares the id both on
 * the page and in the last read that the scripted repository recorded.
 */
#include "app/api/community/community_moderation_repository.h"
#include "app/constants/routes/app_route_patterns.h"
#include "app/pages/moderation/content_disposition_page.h"
#include "app/routes/app_route_table.h"
#include "app/session/session_store.h"
#include "tests/app/components/moderation/scripted_moderation_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/unanswered_calls_end.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// The case id comes from the path as a decimal number; anything else asks
// for case 0, which the service refuses, so the page shows its failure.
TEST(ContentDispositionRoutes, TheCaseIdIsReadFromThePath)
{
    auto repository = std::make_shared<ScriptedModerationRepository>();
    // Placed ahead of the container so that it is destroyed later, once the container is gone.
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
        const char *segment;
        qint64 caseId;
    };
    // "12x" starts with a valid number but must still give 0, not 12: the whole segment has to be
    // decimal.
    const Case cases[] = {{"9101", 9101}, {"abc", 0}, {"12x", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segment);
        RouteState state;
        state.path = QStringLiteral("/mine/content-dispositions/") + QString::fromLatin1(c.segment);
        state.pathParameters.insert(QStringLiteral("case_id"), QString::fromLatin1(c.segment));
        std::unique_ptr<QWidget> page(
            appRoutePageFactory(AppRoutePatterns::contentDisposition)(context, state));
        auto *disposition = qobject_cast<ContentDispositionPage *>(page.get());
        ASSERT_TRUE(disposition);
        EXPECT_EQ(disposition->caseId(), c.caseId);
        // The read has to be recorded by the time the factory returns, as no events are run in
        // between. Taking the last entry leaves out reads from earlier rows.
        EXPECT_EQ(repository->reads.last(), c.caseId);
        // The page is destroyed before the events are drained, so nothing it queued can reach into
        // the next row.
        page.reset();
        drainEvents();
    }
}

} // namespace
