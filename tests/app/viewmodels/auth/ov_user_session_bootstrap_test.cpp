/*
 * Checks how a restored session gets its current user at start-up. The bootstrap provider asks
 * /api/v1/me when no user is cached, and its result is true when the loaded user was taken. It is
 * false when nothing was needed, when the load failed or when the answer came too late for the
 * session. The tests set `initial` and the reply first, then listen to the provider and wait for
 * its future.
 */
#include "app/session/session_store.h"
#include "app/viewmodels/auth/ov_user_session_bootstrap.h"
#include "auth_world.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kMe = QStringLiteral("/api/v1/me");

class OVUserSessionBootstrapTest : public ::testing::Test
{
protected:
    AuthWorld world;

    // As the root widget does: watched once, for the whole run.
    bool bootstrap()
    {
        // The subscription stays in a local so that the provider is being listened to until its
        // result is in. It ends when the helper returns, and a second call still sends no new
        // request.
        auto watch = world.container().listen(ovUserSessionBootstrapProvider,
                                              [](const AsyncValue<bool> &) {});
        return runTask(world.container().read(ovUserSessionBootstrapProvider.future()).result());
    }
    std::optional<QString> currentUserId()
    {
        const auto user = world.users()->currentUser();
        return user ? std::optional(user->id()) : std::nullopt;
    }
};

} // namespace

TEST_F(OVUserSessionBootstrapTest, ARestoredSessionWithoutCachedUserLoadsItOnce)
{
    world.initial = AuthWorld::tokens("a1", "r1", "42", "complete_profile");
    world.server.on("GET", kMe, FakeReply::envelope(AuthWorld::meJson("42")));
    EXPECT_TRUE(bootstrap());
    ASSERT_EQ(world.server.count("GET", kMe), 1);
    EXPECT_EQ(world.server.requests().last().header("authorization"), QByteArray("Bearer a1"));
    EXPECT_EQ(currentUserId(), QStringLiteral("42"));
    EXPECT_EQ(world.users()->currentUser()->nickname(), QStringLiteral("阿青"));
    EXPECT_EQ(world.session().generation, 1) << "the same account keeps its generation";
    // The answer of /api/v1/me has no next step. The restored value differs from the default
    // entry_home, so finding it here shows that loading the user did not overwrite it.
    EXPECT_EQ(world.session().nextStep, QStringLiteral("complete_profile"));
    EXPECT_EQ(world.stored()->at("user_id"), "42");

    // Once per run.
    EXPECT_TRUE(bootstrap());
    EXPECT_EQ(world.server.count("GET", kMe), 1);
}

TEST_F(OVUserSessionBootstrapTest, ACachedUserNeedsNoRequest)
{
    world.initial = AuthWorld::tokens("a1", "r1", "42");
    world.container();
    runTask(
        world.users()->cacheLoginUser(OVUser::fromJson(json{{"id", "42"}, {"status", "normal"}})));
    // False is no failure here: the user for 42 is already cached, so there is nothing to load.
    EXPECT_FALSE(bootstrap());
    EXPECT_TRUE(world.server.requests().isEmpty());
}

TEST_F(OVUserSessionBootstrapTest, NothingHappensSignedOutOrWhenTheLoadFails)
{
    EXPECT_FALSE(bootstrap());
    EXPECT_TRUE(world.server.requests().isEmpty());

    AuthWorld failing;
    failing.initial = AuthWorld::tokens("a1", "r1", "42");
    failing.server.on("GET", kMe, FakeReply::envelope(nullptr, 50001, QStringLiteral("忙"), 503));
    auto watch =
        failing.container().listen(ovUserSessionBootstrapProvider, [](const AsyncValue<bool> &) {});
    EXPECT_FALSE(
        runTask(failing.container().read(ovUserSessionBootstrapProvider.future()).result()));
    // A failed load does not sign the user out. The restored session keeps its generation of 1 and
    // just has no current user.
    EXPECT_EQ(failing.session().generation, 1);
    EXPECT_FALSE(failing.users()->currentUser());
}

TEST_F(OVUserSessionBootstrapTest, AnIdNotKnownBeforeJoinsTheSessionAsANewIdentity)
{
    world.initial = AuthWorld::tokens("a1", "r1", "", "");
    world.server.on("GET", kMe, FakeReply::envelope(AuthWorld::meJson("42")));
    const SessionIdentity before = world.container().read(sessionIdentityProvider);
    EXPECT_TRUE(bootstrap());
    const SessionState after = world.session();
    EXPECT_EQ(after.userId, QStringLiteral("42"));
    // The answer brings the id but no next step, so entry_home is filled in when the user joins
    // the session.
    EXPECT_EQ(after.nextStep, QStringLiteral("entry_home"));
    // Joining an id raises the generation by one, unlike the first test, where the session already
    // had id 42 and stayed at 1.
    EXPECT_EQ(after.generation, before.generation + 1);
    EXPECT_EQ(world.stored()->at("user_id"), "42");
    EXPECT_EQ(world.stored()->at("next_step"), "entry_home");
}

TEST_F(OVUserSessionBootstrapTest, AResultThatNoLongerFitsTheSessionIsDropped)
{
    // `meanwhile` changes the session while the request is held, and `loadedUser` is the id in the
    // answer released afterwards.
    struct Case
    {
        const char *name;
        std::function<void(AuthWorld &)> meanwhile;
        const char *loadedUser;
    };
    const std::vector<Case> cases = {
        {"signed out", [](AuthWorld &w) { w.store().clear(); }, "42"},
        {"signed in anew",
         [](AuthWorld &w) {
             // The same user 42 signs in with new tokens, so the late answer fits by id and must
             // still be dropped. Comparing user ids alone would not be enough.
             runTask(w.store().acceptSession(AuthWorld::tokens("a2", "r2", "42")));
         },
         "42"},
        {"sign-out under way", [](AuthWorld &w) { TaskProbe<void>(w.store().beginTermination()); },
         "42"},
        {"another account answered", [](AuthWorld &) {}, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AuthWorld w;
        w.initial = AuthWorld::tokens("a1", "r1", "42");
        w.server.on("GET", kMe, FakeReply::held());
        auto watch =
            w.container().listen(ovUserSessionBootstrapProvider, [](const AsyncValue<bool> &) {});
        TaskProbe<bool> done(w.container().read(ovUserSessionBootstrapProvider.future()).result());
        // The request must be out before `meanwhile` runs, or the bootstrap would start from the
        // changed session and test something else.
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
        c.meanwhile(w);
        // Taken after `meanwhile`, so it already contains that change. What is checked is that the
        // late answer adds nothing to it.
        const SessionState before = w.session();
        // The comma operator drains the events first and then reads the entry, so that writes
        // started by `meanwhile` belong to the baseline.
        const auto storedBefore = (drainEvents(), w.stored());
        w.server.release(FakeReply::envelope(AuthWorld::meJson(c.loadedUser)));
        ASSERT_TRUE(waitUntil([&] { return done.done(); }));
        EXPECT_FALSE(done.value());
        EXPECT_EQ(w.session(), before);
        // Gives a write caused by the answer the chance to land before the entries are compared.
        drainEvents();
        EXPECT_EQ(w.stored(), storedBefore) << "no session written";
        // Holds with no current user or with a different one. In the last case user 7 must not
        // become current in the session of 42.
        EXPECT_FALSE(w.users()->currentUser() && w.users()->currentUser()->id() == c.loadedUser);
    }
}
