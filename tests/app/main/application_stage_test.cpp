/*
 * Exercises the stage between consent and the running application: it loads stored state step by
 * step and builds the application's own container from the result. Most tests call load(), which
 * runs the loader to its end, records its step names and returns the finished scope. The last one
 * goes through the gate widget instead, because failure text and retry live there. Preferences are
 * kept in the test world, so a second load in one test sees what the first one stored.
 */
#include "app/api/client/network_client_provider.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_root.h"
#include "app/main/application_stage.h"
#include "app/main/device_id.h"
#include "app/main/orvat_app.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "app/stores/intro/intro_guide_store.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/services/legal/legal_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString consentsPath = QStringLiteral("/api/v2/me/legal-consents");

// Moves the clock, letting the work it wakes run.
void settleFor(VirtualClock &clock, std::chrono::milliseconds by)
{
    // The first drain lets work already queued set its timers, so that the advance can reach them;
    // the second runs what those timers woke.
    drainEvents();
    advanceClock(clock, by);
    drainEvents();
}

// The start-up container as the root makes it, with the consent given, over
// in-memory plug-ins and a loopback REST server.
class ApplicationStageTest : public ::testing::Test
{
protected:
    ApplicationStageTest()
    {
        world.load();
        world.accept();
        server.on("POST", consentsPath, FakeReply::envelope({{"accepted", true}}));
        // The messenger, clock and legal runtime come from the world, so a test can seed or
        // inspect the very objects the loader uses.
        startup = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(world.engine.messenger()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(world.clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            legalRuntimeProvider.overrideWithValue(world.runtime()),
        });
    }

    // One run of the stage's loader; the application it yields is not shown.
    std::unique_ptr<ProviderScope> load()
    {
        ApplicationStartup application = ApplicationStartup::from(*startup);
        // The trace must be set before the startup is moved into the loader on the next line.
        application.trace = [this](const QString &step) { steps << step; };
        QWidget *loaded = runTask(loadApplication(std::move(application)));
        auto *scope = qobject_cast<ProviderScope *>(loaded);
        EXPECT_NE(scope, nullptr);
        EXPECT_NE(scope->findChild<OrvatApp *>(), nullptr);
        // The caller takes ownership. The application's container is reached through this scope,
        // so the scope has to be kept for as long as anything is read from it.
        return std::unique_ptr<ProviderScope>(scope);
    }

    void seedSignedInSession()
    {
        // Saved with the same messenger and server address that the startup container is given.
        SecureSessionPersistence persistence(SecureStore(world.engine.messenger()),
                                             QStringLiteral("prod"), server.baseUrl());
        runTask(persistence.save(tokens));
        // An installation that ran before: its device id is there.
        world.engine.preferences().seed(DeviceId::key(), QStringLiteral("orvat-1-ff"));
    }

    LegalTestWorld world;
    FakeRestServer server;
    std::unique_ptr<ProviderContainer> startup;
    // Grows with each load() and is not cleared, so a test that loads twice would see the steps of
    // both runs.
    QStringList steps;
    AuthTokenSnapshot tokens{QStringLiteral("a1"), QStringLiteral("r1"),
                             QStringLiteral("entry_home"), QStringLiteral("42")};
};

TEST_F(ApplicationStageTest, LoadsStepByStepAndStartsTheApplicationFromWhatItFound)
{
    seedSignedInSession();
    world.engine.preferences().seed(QStringLiteral("sorvane_intro_guide_version"), 1);
    auto scope = load();
    // The order matters: the device step precedes the legal step, whose consent upload carries the
    // device id in its header.
    EXPECT_EQ(steps, (QStringList{"preferences", "installation", "session", "user", "intro",
                                  "device", "legal", "application"}));

    ProviderContainer &app = scope->container();
    EXPECT_EQ(app.read(initialAuthTokensProvider), tokens);
    EXPECT_TRUE(app.read(sessionStoreProvider).isAuthenticated());
    EXPECT_EQ(app.read(sessionIdentityProvider).userId, "42");
    EXPECT_EQ(app.read(initialIntroGuideVersionProvider), 1);
    EXPECT_EQ(app.read(deviceIdProvider), "orvat-1-ff");
    EXPECT_EQ(app.read(ovUserManagerProvider)->currentUserId(), "42");
    // Compares pointers: the application must reuse the startup container's manager, since a
    // second one could hold a different current user.
    EXPECT_EQ(app.read(ovUserManagerProvider), startup->read(ovUserManagerProvider))
        << "one current-user manager per process";
    EXPECT_EQ(app.read(legalRuntimeProvider), world.runtime());

    // The restored account's consent went out under this installation's id.
    ASSERT_EQ(server.count("POST", consentsPath), 1);
    EXPECT_EQ(server.requestsTo("POST", consentsPath).first().header("x-device-id"),
              QByteArray("orvat-1-ff"));
}

TEST_F(ApplicationStageTest, AFreshProfileStartsSignedOutWithANewDeviceIdKeptForNextTime)
{
    auto first = load();
    ProviderContainer &app = first->container();
    EXPECT_EQ(app.read(initialAuthTokensProvider), std::nullopt);
    EXPECT_FALSE(app.read(sessionStoreProvider).isAuthenticated());
    EXPECT_EQ(app.read(initialIntroGuideVersionProvider), 0) << "the guide shows";
    EXPECT_EQ(app.read(ovUserManagerProvider)->currentUserId(), std::nullopt);
    const QString id = app.read(deviceIdProvider);
    EXPECT_TRUE(id.startsWith("orvat-"));
    EXPECT_TRUE(server.requests().isEmpty()) << "signed out: no consent to upload";
    // The first application is destroyed before the next load, while the preferences stay in the
    // world.
    first.reset();

    auto second = load();
    EXPECT_EQ(second->container().read(deviceIdProvider), id);
}

TEST_F(ApplicationStageTest, TheCompanionInstallationIsObservedOnceAndKeptAcrossStarts)
{
    const QString idKey = QStringLiteral("companion_installation_id");
    const QString timeKey = QStringLiteral("companion_first_observed_at");
    load().reset();
    const auto id = world.engine.preferences().value(idKey);
    ASSERT_TRUE(id.has_value());
    // An exact comparison is possible because the time comes from the virtual clock.
    EXPECT_EQ(world.engine.preferences().value(timeKey),
              QVariant(world.clock->nowUtc().toString(Qt::ISODateWithMs)));

    load().reset();
    EXPECT_EQ(world.engine.preferences().value(idKey), id) << "a later start keeps it";
}

TEST_F(ApplicationStageTest, AnInstallationThatCannotBeStoredDoesNotStopTheStart)
{
    // This relies on the installation id being the first write of the load. The failure is used up
    // there, so the device id is stored normally afterwards; an earlier write would take the
    // failure instead.
    world.engine.preferences().failNextWrite(); // the installation id
    auto scope = load();
    EXPECT_FALSE(world.engine.preferences().contains(QStringLiteral("companion_installation_id")));
    EXPECT_TRUE(steps.contains(QStringLiteral("application")));
    EXPECT_TRUE(world.engine.preferences().contains(DeviceId::key()))
        << "the steps after it still ran";
}

TEST_F(ApplicationStageTest, AFailedStepFailsTheStageWithItsTextAndARetryLoadsAgain)
{
    // Unlike the installation id, the device id is required: when it cannot be stored the whole
    // stage fails.
    world.engine.preferences().failAllWrites(); // the device id cannot be stored
    auto *gate = qobject_cast<SessionStartupGate *>(createApplicationStage(*startup));
    std::unique_ptr<QWidget> window(gate);
    window->resize(390, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settleFor(*world.clock, 1500ms);
    ASSERT_TRUE(gate->hasFailed());
    bool shown = false;
    for (auto *label : gate->findChildren<QLabel *>())
        shown |= label->isVisible() && label->text() == "暂时无法确认登录或协议状态，请联网后重试";
    EXPECT_TRUE(shown);

    // Writes must work again before the click, otherwise the retry would meet the same failure.
    world.engine.preferences().acceptWrites();
    gate->findChild<QPushButton *>(QStringLiteral("retry"))->click();
    // No time needs to pass; a zero advance still drains the events that carry the reload to its
    // end.
    settleFor(*world.clock, 0ms);
    ASSERT_NE(gate->loadedTree(), nullptr);
    EXPECT_NE(gate->findChild<OrvatApp *>(), nullptr);
}

} // namespace
