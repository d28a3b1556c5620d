/*
 * These tests cover how a membership projection is read, cached and shown. The first fixture
 * drives MembershipProjectionTask directly with scripted answers and checks sharing, expiry,
 * overtaken reads and failures. The second runs the providers in a container signed in as user 42,
 * where other users' projections are fetched again on a timer and the own one goes through the
 * shared task. Both use a virtual clock, so a lifetime ends only when a test advances it. Answers
 * have to be scripted before the read that consumes them, since an unscripted call fails.
 */
#include "app/api/appearance/membership_public_projection_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/appearance/membership_projection_providers.h"
#include "scripted_appearance.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The lifetime travels inside the value, and the task fixture hands it back to the task through
// its last callback. An empty frame is a valid projection, not a missing one.
MembershipPublicProjection projection(std::optional<QString> frame,
                                      std::chrono::milliseconds lifetime)
{
    MembershipPublicProjection p;
    p.frameId = std::move(frame);
    p.badgeVisible = true;
    p.lifetime = lifetime;
    return p;
}

// A task over a scripted read, always current unless told otherwise.
class RefreshTaskTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Scripted<MembershipPublicProjection> reads;
    // The task asks for this through a callback, so a test can end the session halfway by setting
    // it to false.
    bool current = true;
    int notified = 0;
    // The callbacks capture the fixture and reach current and reads through it, so the task must
    // not be read after the fixture is gone. The last callback tells the task how long a value
    // stays fresh.
    std::shared_ptr<MembershipProjectionTask> task = std::make_shared<MembershipProjectionTask>(
        clock, [this] { return current; }, [this] { return reads.next(); },
        [](const MembershipPublicProjection &p) -> std::optional<std::chrono::nanoseconds> {
            return p.lifetime;
        });

    void SetUp() override
    {
        task->addListener([this] { ++notified; });
    }
};

TEST_F(RefreshTaskTest, ConcurrentReadersShareOneReadAndAFreshValueIsServedFromCache)
{
    // The answer is held back so that the second reader arrives while the first read is still
    // under way. Both then finish from one call, and the listener hears of one change.
    auto held = reads.hold();
    TaskProbe<MembershipPublicProjection> first(task->read());
    TaskProbe<MembershipPublicProjection> second(task->read());
    EXPECT_EQ(reads.calls, 1);
    held->setValue(projection(QStringLiteral("member_frame_01"), 20s));
    ASSERT_TRUE(waitUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(second.value().frameId, QStringLiteral("member_frame_01"));
    EXPECT_EQ(notified, 1);

    EXPECT_EQ(runTask(task->read()).frameId, QStringLiteral("member_frame_01"));
    EXPECT_EQ(reads.calls, 1);
    // Freshness ends exactly at the lifetime: at 20 s the value is already stale and the remaining
    // time is zero, not negative.
    clock->advance(20s);
    EXPECT_FALSE(task->fresh());
    EXPECT_EQ(*task->remainingLifetime(), 0ns);
    // An answer without a frame replaces the old value and notifies like any other, which makes
    // two calls and two notifications.
    reads.push(projection(std::nullopt, 20s));
    EXPECT_FALSE(runTask(task->read()).frameId);
    EXPECT_EQ(reads.calls, 2);
    EXPECT_EQ(notified, 2);
}

TEST_F(RefreshTaskTest, AReadOvertakenByAnEventIsDiscardedAndRepeated)
{
    // The held source is first in the queue and the pushed answer second. The forced read arrives
    // while the first is unanswered, so member_frame_01 is dropped when it comes and the read is
    // repeated. Both readers get member_frame_03, and the single notification shows that the
    // dropped value was never published.
    auto stale = reads.hold();
    TaskProbe<MembershipPublicProjection> reader(task->read());
    TaskProbe<MembershipPublicProjection> afterEvent(task->read(true, true));
    reads.push(projection(QStringLiteral("member_frame_03"), 10min));
    stale->setValue(projection(QStringLiteral("member_frame_01"), 10min));
    ASSERT_TRUE(waitUntil([&] { return reader.done() && afterEvent.done(); }));
    EXPECT_EQ(reads.calls, 2);
    EXPECT_EQ(reader.value().frameId, QStringLiteral("member_frame_03"));
    EXPECT_EQ(task->value()->frameId, QStringLiteral("member_frame_03"));
    EXPECT_EQ(notified, 1);
}

TEST_F(RefreshTaskTest, InvalidationAndSessionLossFailReads)
{
    auto held = reads.hold();
    TaskProbe<MembershipPublicProjection> reader(task->read());
    // Invalidating does not stop the read under way, but its late answer no longer counts: the
    // waiting reader gets a MembershipStateError and nothing is stored.
    task->invalidate();
    held->setValue(projection(QStringLiteral("member_frame_01"), 10min));
    ASSERT_TRUE(waitUntil([&] { return reader.done(); }));
    EXPECT_THROW(reader.value(), MembershipStateError);
    EXPECT_FALSE(task->value());

    // An error from the read itself reaches the caller with its own type and is also kept in
    // error().
    reads.fail(std::runtime_error("offline"));
    EXPECT_THROW(runTask(task->read()), std::runtime_error);
    EXPECT_FALSE(task->valid());
    EXPECT_TRUE(task->error());

    // Without a current session the read fails before the source is asked. The count stays at two:
    // the held read and the offline one.
    current = false;
    EXPECT_THROW(runTask(task->read()), MembershipStateError);
    EXPECT_EQ(reads.calls, 2);
}

// The providers in a container signed in as user 42.
class ProjectionProviderTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // The provider override reads this member when the repository is first needed, not when the
    // container is built. A test that swaps the repository must therefore also build a new
    // container, as the timer test does.
    std::shared_ptr<ScriptedProjectionRepository> repository =
        std::make_shared<ScriptedProjectionRepository>();
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            membershipPublicProjectionRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<MembershipPublicProjectionRepository>(repository);
            }),
        });
    }

    // Returns null while there is no value. Ask again after each wait instead of keeping the
    // pointer, because the value behind it is replaced by later reads.
    const MembershipPublicProjection *valueOf(qint64 userId)
    {
        return container->read(membershipPublicProjectionProvider(userId)).valueOrNull();
    }
};

TEST_F(ProjectionProviderTest,
       AnotherUsersProjectionIsReReadWhenItsWindowEndsAtTheLatestEveryMinute)
{
    struct Case
    {
        std::chrono::milliseconds lifetime;
        std::chrono::milliseconds rereadAfter;
    };
    // The wait is the shorter of the lifetime and one minute: 10 min gives 60 s, and 20 s stays 20
    // s.
    for (const Case c : {Case{10min, 60s}, Case{20s, 20s}}) {
        // SetUp() runs a second time by hand so that each case starts with an empty cache and its
        // own call log. The answers are pushed afterwards, onto the new repository.
        repository = std::make_shared<ScriptedProjectionRepository>();
        SetUp();
        repository->fetches.push(projection(QStringLiteral("member_frame_02"), c.lifetime));
        repository->fetches.push(projection(QStringLiteral("member_frame_04"), c.lifetime));
        auto watched = container->listen(membershipPublicProjectionProvider(7), [](auto &&...) {});
        ASSERT_TRUE(waitUntil([&] { return valueOf(7) != nullptr; }));
        EXPECT_EQ(valueOf(7)->frameId, QStringLiteral("member_frame_02"));
        // One millisecond before the limit there is still a single fetch; the next millisecond
        // triggers the second. Together the two steps pin the exact moment.
        advanceClock(*clock, c.rereadAfter - 1ms);
        EXPECT_EQ(repository->asked.size(), 1) << c.lifetime.count();
        advanceClock(*clock, 1ms);
        ASSERT_TRUE(waitUntil([&] {
            return valueOf(7) && valueOf(7)->frameId == QStringLiteral("member_frame_04");
        })) << c.lifetime.count();
        EXPECT_EQ(repository->asked, (QList<qint64>{7, 7}));
    }
}

TEST_F(ProjectionProviderTest, FailuresSignedOutAndBadIdsAreEmptyWithoutARead)
{
    // A failed fetch shows up as the empty projection and not as an error, so a view has nothing
    // to handle.
    repository->fetches.fail(std::runtime_error("offline"));
    auto watched = container->listen(membershipPublicProjectionProvider(7), [](auto &&...) {});
    ASSERT_TRUE(waitUntil([&] { return valueOf(7) != nullptr; }));
    EXPECT_EQ(*valueOf(7), MembershipPublicProjection::empty());

    // Id 0 is answered without asking the repository: the log below holds only the 7 from before.
    auto zero = container->listen(membershipPublicProjectionProvider(0), [](auto &&...) {});
    ASSERT_TRUE(waitUntil([&] { return valueOf(0) != nullptr; }));
    EXPECT_EQ(*valueOf(0), MembershipPublicProjection::empty());
    EXPECT_EQ(repository->asked, QList<qint64>{7});
}

TEST_F(ProjectionProviderTest, TheOwnProjectionGoesThroughTheOwnTaskAndFollowsAForcedRead)
{
    repository->fetches.push(projection(QStringLiteral("member_frame_02"), 10min));
    // Two listeners on the own id lead to one fetch, as the log with a single 42 shows.
    auto watched = container->listen(membershipPublicProjectionProvider(42), [](auto &&...) {});
    auto second = container->listen(membershipPublicProjectionProvider(42), [](auto &&...) {});
    ASSERT_TRUE(waitUntil([&] { return valueOf(42) != nullptr; }));
    EXPECT_EQ(valueOf(42)->frameId, QStringLiteral("member_frame_02"));
    const auto task = container->read(ownMembershipProjectionTaskProvider);
    ASSERT_TRUE(task);
    EXPECT_EQ(repository->asked, QList<qint64>{42});

    // A save elsewhere forces a read; the entry shows its answer.
    repository->fetches.push(projection(QStringLiteral("member_frame_03"), 10min));
    // The cached value still has its full 10 min, yet this read goes to the repository. The
    // provider is not asked again; it follows the change in the task.
    runTask(task->read(true, true));
    ASSERT_TRUE(waitUntil(
        [&] { return valueOf(42) && valueOf(42)->frameId == QStringLiteral("member_frame_03"); }));
    EXPECT_EQ(repository->asked.size(), 2);

    EXPECT_EQ(resolvedMembershipProjection(container->read(membershipPublicProjectionProvider(42)),
                                           task, true)
                  .frameId,
              QStringLiteral("member_frame_03"));
    // Once the lifetime is over the task's value may not stand in for a provider that is still
    // loading, so the result is empty and not the old frame.
    clock->advance(10min);
    EXPECT_EQ(
        resolvedMembershipProjection(AsyncValue<MembershipPublicProjection>::loading(), task, true),
        MembershipPublicProjection::empty());
}

} // namespace
