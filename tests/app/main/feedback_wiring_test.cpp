/*
 * Checks two joins of the feedback feature: the consent proof sent with diagnostics, and the
 * opener that shows the feedback page over a window. The fixture loads and accepts the legal
 * release, then builds a container from the app's wiring with that same legal runtime in it. The
 * first test compares the proof from the provider with one asked of the runtime directly. The
 * second builds a small window with a real router and opens the page through the provider.
 */
#include "app/api/feedback/feedback_purpose_proof.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/diagnostics/diagnostics_report_text.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/pages/mine/help_feedback_page.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The app's providers joined as the module root joins them.
class FeedbackWiringTest : public ::testing::Test
{
protected:
    // The legal release is loaded before it is accepted, and both it and the preferences are ready
    // before the container receives them as plain values.
    void SetUp() override
    {
        runTask(legal->load());
        runTask(legal->accept());
        runTask(preferences.open());
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            preferencesProvider.overrideWithValue(preferences),
            legalRuntimeProvider.overrideWithValue(legal),
        };
        for (Override &part : appWiring())
            overrides.push_back(std::move(part));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Preferences preferences{engine.messenger()};
    // Built from the engine and the clock, so it has to be declared after them. The container
    // comes last and is therefore destroyed first.
    std::shared_ptr<LegalRuntime> legal = LegalRuntime::create(
        Preferences(engine.messenger()), clock, readApplicationAsset, engine.logger());
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(FeedbackWiringTest, FeedbackWithDiagnosticsCarriesTheLegalRuntimesPurposeProof)
{
    const QString key = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
    const OrderedJson consent =
        container->read(purposeProofSourceProvider)(QStringLiteral("diagnostic_feedback"), key);
    // The caller's key comes back as the event id, which ties the proof to one feedback request.
    EXPECT_EQ(consent["event_id"], key.toStdString());
    EXPECT_EQ(consent["purpose"], "diagnostic_feedback");
    EXPECT_EQ(consent["accepted"], true);
    // Comparing the whole object also covers the fields not named above.
    EXPECT_EQ(consent, legal->purposeProof(QStringLiteral("diagnostic_feedback"), true, key));
}

TEST_F(FeedbackWiringTest, TheOpenerShowsTheRealPageOverTheWindow)
{
    // A single route is enough: the opener needs a page to stand on, and its content does not
    // matter.
    RouterConfig config;
    config.initialLocation = QStringLiteral("/login");
    config.routes = {Route{.path = QStringLiteral("/login"), .builder = [](const RouteState &) {
                               return new QLabel(QStringLiteral("登录"));
                           }}};
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Without margins the app area fills the whole 390 by 760 window.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProviderScope(*container);
    layout->addWidget(scope);
    auto *router = new Router(std::move(config), scope);
    auto *view = new RouterView(router);
    // Puts the overlay on the fixture's clock, which moves only when a test advances it.
    setOverlayClock(view->overlay(), clock.get());
    scope->setChild(view);
    window.resize(390, 760);
    window.show();
    drainEvents();

    const HelpFeedbackOpener open = container->read(helpFeedbackOpenerProvider);
    // The text has two lines and a case number, so a changed line break or a cut would show in the
    // comparison below.
    open(view, HelpFeedbackRequest{QStringLiteral("内容处置异议\n处置编号：7"),
                                   FeedbackType::serviceSuggestion});
    // The page may appear some turns later. It is looked up afresh on each try and must be
    // visible, not merely created.
    ASSERT_TRUE(waitUntil([&] {
        auto *page = window.findChild<HelpFeedbackPage *>();
        return page && page->isVisible();
    }));
    auto *page = window.findChild<HelpFeedbackPage *>();
    EXPECT_EQ(page->feedbackType(), FeedbackType::serviceSuggestion);
    // Found by type and object name together, to get the prepared report and not another text of
    // the same kind.
    auto *prepared =
        page->findChild<DiagnosticsReportText *>(QStringLiteral("help-feedback-prepared"));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->report(), QStringLiteral("内容处置异议\n处置编号：7"));
    // Hides the window and lets pending events run while its widgets still exist; they are
    // destroyed when the test returns.
    window.hide();
    drainEvents();
}

} // namespace
