/*
 * Builds the page for both help locations through the route table and checks that each gives the
 * same kind of page with its default feedback type and an empty text.
 */
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/mine/help_feedback_page.h"
#include "app/routes/app_route_table.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

// Both routes of the help page build the page itself, without prepared text.
TEST(HelpFeedbackRoutes, BothLocationsBuildTheHelpPage)
{
    TestEngine engine;
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger())});
    const RoutePageContext context{&container};
    struct Case
    {
        const char *location;
        RoutePageFactory factory;
    };
    // The factories are looked up by the route constants, while the literal locations go into the
    // state and the failure trace; a row is right only if the two belong together.
    const Case cases[] = {
        {"/mine/help", appRoutePageFactory(AppRoutes::mineHelp)},
        {"/group-chat/feedback", appRoutePageFactory(AppRoutes::groupChatFeedback)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        RouteState state;
        state.path = QString::fromLatin1(c.location);
        std::unique_ptr<QWidget> page(c.factory(context, state));
        auto *help = qobject_cast<HelpFeedbackPage *>(page.get());
        ASSERT_TRUE(help);
        // Neither location, not even the group chat one, may preselect another type or fill in
        // text.
        EXPECT_EQ(help->feedbackType(), FeedbackType::featureSuggestion);
        EXPECT_EQ(help->submissionText(), QString());
        page.reset();
        drainEvents();
    }
}

} // namespace
