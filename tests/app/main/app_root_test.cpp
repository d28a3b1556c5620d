#include "app/components/diagnostics/environment_badge.h"
#include "app/components/diagnostics/environment_badge_host.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_root.h"
#include "app/main/root_page.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/event_drain.h"
#include "tests/support/test_engine.h"

#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(AppRoot, WrapsTheFirstPageInTheBadgeHostOverTheEnginesPlugIns)
{
    test::TestEngine engine;
    std::unique_ptr<QWidget> root(createAppRoot(engine.host()));
    auto *scope = qobject_cast<ProviderScope *>(root.get());
    ASSERT_NE(scope, nullptr);
    ProviderContainer &container = scope->container();
    EXPECT_EQ(container.read(engineMessengerProvider), engine.messenger());
    EXPECT_FALSE(container.read(preferencesProvider).isOpen()) << "start-up does not wait for it";

    test::drainUntilIdle();
    EXPECT_TRUE(container.read(preferencesProvider).isOpen());
    EXPECT_EQ(engine.preferences().methodsCalled(), QStringList{"getAll"}) << "opened once";

    auto *host = root->findChild<EnvironmentBadgeHost *>();
    ASSERT_NE(host, nullptr);
    auto *page = qobject_cast<RootPage *>(host->child());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(host->rootNavigator(), page);
    EXPECT_NE(OverlayLayer::of(page), nullptr) << "the dialog has somewhere to go";

    root->resize(390, 640);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    container.read(environmentBadgeProvider.notifier()).enable();
    test::drainUntilIdle();
    EXPECT_TRUE(host->badge()->isVisible());
    host->openDiagnostics();
    test::drainUntilIdle();
    EXPECT_TRUE(host->isDialogOpen());
    EXPECT_EQ(OverlayLayer::of(page)->entries().size(), 1);
}

} // namespace
} // namespace orvat
