/*
 * Checks that the intro guide remembers its completed version across starts. The version is read
 * from the preferences before the container exists and is handed to the store through overrides;
 * complete() then changes the state at once and writes the preference afterwards. Writes are
 * counted at the test engine, which tells a skipped write from a failed one.
 */
#include "app/core/platform/platform_providers.h"
#include "app/stores/intro/intro_guide_store.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Seeded and inspected directly by the tests, so it has to match the key the persistence uses.
const QString kKey = QStringLiteral("sorvane_intro_guide_version");

class IntroGuideStoreTest : public ::testing::Test
{
protected:
    TestEngine engine;
    // Built from the engine's messenger, so the engine must stay declared above it.
    Preferences preferences{engine.messenger()};
    std::unique_ptr<ProviderContainer> container;

    // What the start-up sequence does: open the preferences, read the version.
    IntroGuideStore &start()
    {
        // Opening comes first because the overrides on the next line are made from these
        // preferences.
        runTask(preferences.open());
        std::vector<Override> overrides = introGuideStartupOverrides(preferences);
        overrides.push_back(engineMessengerProvider.overrideWithValue(engine.messenger()));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        return container->read(introGuideStoreProvider.notifier());
    }
    int completed() { return container->read(introGuideStoreProvider).completedVersion; }
    int writes() { return engine.preferences().callsOf(QStringLiteral("set")).size(); }
};

} // namespace

TEST_F(IntroGuideStoreTest, ANewInstallationHasNotCompletedTheGuide)
{
    IntroGuideStore &store = start();
    EXPECT_EQ(completed(), 0);

    int changes = 0;
    // Registering the listener does not count as a change: the test expects exactly 1 after
    // completion.
    auto sub =
        container->listen(introGuideStoreProvider, [&](const IntroGuideState &) { ++changes; });
    runTask(store.complete());
    EXPECT_EQ(completed(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(engine.preferences().value(kKey), QVariant(qint64(1)));

    const int before = writes();
    runTask(store.complete());
    EXPECT_EQ(writes(), before) << "a second completion writes nothing";
}

TEST_F(IntroGuideStoreTest, CompletionShowsAtOnceAndSurvivesAFailedWrite)
{
    IntroGuideStore &store = start();
    // Has to be armed before complete() is called, since that call leads to the write.
    engine.preferences().failNextWrite();
    auto completing = store.complete();
    EXPECT_EQ(completed(), 1) << "the router sees it before the write";
    // Finishes without throwing, so the caller does not learn of the failed write.
    runTask(std::move(completing));
    EXPECT_EQ(completed(), 1);
    EXPECT_FALSE(engine.preferences().contains(kKey)) << "shown again at the next start";
}

TEST_F(IntroGuideStoreTest, TheStoredVersionIsReadAtStartUp)
{
    struct Case
    {
        QVariant stored;
        int version;
    };
    // A number comes back as stored, even 2, but the text "1" is not converted and reads as 0, as
    // if the guide had not been completed.
    const Case cases[] = {{QVariant(1), 1}, {QVariant(2), 2}, {QVariant(QStringLiteral("1")), 0}};
    for (const Case &c : cases) {
        TestEngine fresh;
        fresh.preferences().seed(kKey, c.stored);
        Preferences opened(fresh.messenger());
        runTask(opened.open());
        EXPECT_EQ(SharedPreferencesIntroGuidePersistence(opened).readCompletedVersion(), c.version);
    }

    // Without the start-up overrides the guide counts as done and nothing is kept.
    ProviderContainer plain({engineMessengerProvider.overrideWithValue(engine.messenger())});
    // start() is not used here, so the store falls back to version 1. The container shares the
    // fixture's engine, which is why writes() can show that complete() stored nothing.
    EXPECT_EQ(plain.read(introGuideStoreProvider).completedVersion, 1);
    runTask(plain.read(introGuideStoreProvider.notifier()).complete());
    EXPECT_EQ(writes(), 0);
}
