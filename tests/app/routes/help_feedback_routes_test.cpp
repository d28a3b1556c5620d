#include "app/core/platform/platform_providers.h"
#include "app/pages/mine/help_feedback_page.h"
#include "app/routes/route_pages.h"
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
        RoutePages::Factory factory;
    };
    const Case cases[] = {
        {"/mine/help", RoutePages::mineHelp},
        {"/group-chat/feedback", RoutePages::groupChatFeedback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        RouteState state;
        state.path = QString::fromLatin1(c.location);
        std::unique_ptr<QWidget> page(c.factory(context, state));
        auto *help = qobject_cast<HelpFeedbackPage *>(page.get());
        ASSERT_TRUE(help);
        EXPECT_EQ(help->feedbackType(), FeedbackType::featureSuggestion);
        EXPECT_EQ(help->submissionText(), QString());
        page.reset();
        drainEvents();
    }
}

} // namespace
