/*
 * Covers how a follow change travels from the coordinator to listeners, and how a listener applies
 * it to the card it shows. publish() accepts a change only for the current session, numbers it and
 * makes it the new state, which listeners hear before the call returns. applyCreatorFollowEvent()
 * then checks session and creator again and works out the new flag and count. The coordinator
 * tests run in a container whose account can be switched, while the event tests call the function
 * directly.
 */
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

AuthTokenSnapshot account(const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QStringLiteral("entry_home"), QString::fromLatin1(user)};
}

// Looks everything up in the container on each call, so a test gets the coordinator and identity
// that are current at that moment. An identity saved before signIn() stays as it was and can play
// the outdated session.
struct FollowWorld
{
    FollowWorld()
        : container({initialAuthTokensProvider.overrideWithValue(account("42"))})
    {}

    CreatorFollowCoordinator &coordinator()
    {
        return container.read(creatorFollowCoordinatorProvider.notifier());
    }
    CreatorFollowCoordinatorState state()
    {
        return container.read(creatorFollowCoordinatorProvider);
    }
    SessionIdentity identity() { return container.read(sessionIdentityProvider); }
    // Replaces the session directly, with no signed-out state in between.
    void signIn(const char *user)
    {
        container.read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("entry_home"),
                        QString::fromLatin1(user), SessionStore::Persist::No);
    }

    ProviderContainer container;
};

TEST(CreatorFollowCoordinator, PublishesAChangeOfTheCurrentSessionToListenersAtOnce)
{
    FollowWorld w;
    QList<CreatorFollowCoordinatorState> heard;
    auto listening = w.container.listen(
        creatorFollowCoordinatorProvider,
        [&](const CreatorFollowCoordinatorState &state) { heard.append(state); });
    const SessionIdentity me = w.identity();
    EXPECT_EQ(w.state(), (CreatorFollowCoordinatorState{me, 0, std::nullopt}));

    ASSERT_TRUE(w.coordinator().publish(5, me, true, 11));
    // Heard synchronously, inside publish.
    ASSERT_EQ(heard.size(), 1);
    // The first accepted change gets number 1; the starting state has number 0 and no event.
    EXPECT_EQ(heard[0].event, (CreatorFollowEvent{5, true, 11, me, 1}));

    // The same change again is a second notification.
    ASSERT_TRUE(w.coordinator().publish(5, me, true, 11));
    ASSERT_EQ(heard.size(), 2);
    // Creator, flag and count are the same as before, so the number 2 is what makes this state
    // differ from the first.
    EXPECT_EQ(heard[1],
              (CreatorFollowCoordinatorState{me, 2, CreatorFollowEvent{5, true, 11, me, 2}}));
    ASSERT_TRUE(w.coordinator().publish(6, me, false));
    // An omitted count stays nullopt, leaving the listener to derive one. Numbering is shared by
    // all creators, so creator 6 continues with 3.
    EXPECT_EQ(w.state().event, (CreatorFollowEvent{6, false, std::nullopt, me, 3}));
}

TEST(CreatorFollowCoordinator, RefusesAChangeWithoutACreatorOrFromAnotherSession)
{
    FollowWorld w;
    int heard = 0;
    auto listening = w.container.listen(creatorFollowCoordinatorProvider,
                                        [&](const CreatorFollowCoordinatorState &) { ++heard; });
    const SessionIdentity me = w.identity();
    // One accepted change comes first, so that a refusal has an event and a number it could
    // wrongly overwrite.
    ASSERT_TRUE(w.coordinator().publish(5, me, true));
    const CreatorFollowCoordinatorState before = w.state();

    struct Case
    {
        qint64 creatorId;
        SessionIdentity identity;
        const char *label;
    };
    // Generation and user id must both match: the third and fourth cases each change just one of
    // them.
    const Case cases[] = {
        {0, me, "creator 0"},
        {-5, me, "negative creator"},
        {5, SessionIdentity{me.generation, QStringLiteral("7")}, "another user"},
        {5, SessionIdentity{me.generation + 1, me.userId}, "another generation"},
        {5, SessionIdentity{}, "signed out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The flag and count differ from the accepted change, so a refused event that slipped into
        // the state would be noticed.
        EXPECT_FALSE(w.coordinator().publish(c.creatorId, c.identity, false, 3));
        EXPECT_EQ(w.state(), before);
    }
    // The single notification is from the change published before the loop; refusals stay silent.
    EXPECT_EQ(heard, 1);
}

TEST(CreatorFollowCoordinator, StartsOverForEachAccountAndDropsTheLastOnesChanges)
{
    FollowWorld w;
    // Keeps the coordinator watched across the account switch, unlike the next test, where nothing
    // listens.
    auto listening = w.container.listen(creatorFollowCoordinatorProvider, [](const auto &) {});
    const SessionIdentity first = w.identity();
    ASSERT_TRUE(w.coordinator().publish(5, first, true));
    // Brings the number to 2, so the return to 0 after the switch can be told from a state that
    // was merely kept.
    ASSERT_TRUE(w.coordinator().publish(5, first, false));

    w.signIn("7");
    const SessionIdentity second = w.identity();
    ASSERT_NE(second, first);
    EXPECT_EQ(w.state(), (CreatorFollowCoordinatorState{second, 0, std::nullopt}));
    // A confirmation of the first account that arrives late.
    EXPECT_FALSE(w.coordinator().publish(5, first, true));
    EXPECT_EQ(w.state().sequence, 0);
    ASSERT_TRUE(w.coordinator().publish(5, second, true));
    EXPECT_EQ(w.state().sequence, 1);
}

TEST(CreatorFollowCoordinator, AnUnwatchedCoordinatorAcceptsTheNewAccountsFirstChange)
{
    FollowWorld w;
    ASSERT_TRUE(w.coordinator().publish(5, w.identity(), true));
    w.signIn("7");
    // Nothing listens or reads the state between sign-in and this call, so publish() itself must
    // already meet the new account's identity. The number 1 below shows that the count did not
    // continue from the first account.
    ASSERT_TRUE(w.coordinator().publish(5, w.identity(), true));
    EXPECT_EQ(w.state().sequence, 1);
}

TEST(CreatorFollowEvent, AppliesOnlyToTheListenersSessionAndCreator)
{
    const SessionIdentity me{3, QStringLiteral("42")};
    // isFollowing is not set here; the refused cases expect it to remain false.
    CreatorSummary shown;
    shown.id = 5;
    shown.followerCount = 10;
    shown.displayName = QStringLiteral("阿澈");

    struct Case
    {
        CreatorFollowEvent event;
        qint64 count;
        bool following;
        const char *label;
    };
    // An event for another creator, user or generation changes nothing, even though it carries a
    // count of 99. A given count is taken as it is, including 0, and without one the count moves
    // only if the flag changes: 10 becomes 11 on a follow, but an unfollow of a card not followed
    // stays at 10.
    const Case cases[] = {
        {{6, true, 99, me, 1}, 10, false, "another creator"},
        {{5, true, 99, SessionIdentity{3, QStringLiteral("7")}, 1}, 10, false, "another account"},
        {{5, true, 99, SessionIdentity{4, QStringLiteral("42")}, 1}, 10, false, "another session"},
        {{5, true, 99, me, 1}, 99, true, "the count given wins"},
        {{5, true, 0, me, 1}, 0, true, "even a count of 0"},
        {{5, true, std::nullopt, me, 1}, 11, true, "follow derives +1"},
        {{5, false, std::nullopt, me, 1}, 10, false, "flag already shown keeps the count"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const CreatorSummary after = applyCreatorFollowEvent(shown, c.event, me);
        EXPECT_EQ(after.followerCount, c.count);
        EXPECT_EQ(after.isFollowing, c.following);
        EXPECT_EQ(after.displayName, shown.displayName);
    }
}

TEST(CreatorFollowEvent, ADerivedCountStaysWithinItsRange)
{
    const SessionIdentity me{3, QStringLiteral("42")};
    struct Case
    {
        qint64 count;
        bool wasFollowing;
        bool nowFollowing;
        qint64 expected;
    };
    // Derived counts are held between 0 and 2147483648. Unfollowing at 0 or -4 gives 0, and
    // following at 2147483647 reaches the upper bound, where further follows stay. A count of
    // 5000000000 is brought down to that bound, while 7 with an unchanged flag remains 7. The
    // bound is one more than a signed 32-bit integer can hold, so these values need qint64.
    const Case cases[] = {
        {0, true, false, 0},
        {-4, true, false, 0},
        {1, true, false, 0},
        {7, true, true, 7},
        {2147483647, false, true, 2147483648},
        {2147483648, false, true, 2147483648},
        {5000000000, false, true, 2147483648},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.nowFollowing ? " follow" : " unfollow"));
        CreatorSummary shown;
        shown.id = 5;
        shown.followerCount = c.count;
        shown.isFollowing = c.wasFollowing;
        // The event and the listener share one identity and creator, and no count is given, so the
        // result depends on the derivation alone.
        const CreatorSummary after = applyCreatorFollowEvent(
            shown, CreatorFollowEvent{5, c.nowFollowing, std::nullopt, me, 1}, me);
        EXPECT_EQ(after.followerCount, c.expected);
        EXPECT_EQ(after.isFollowing, c.nowFollowing);
    }
}

} // namespace
