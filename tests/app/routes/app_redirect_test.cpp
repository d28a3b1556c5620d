/*
 * Checks the redirect rules without a router: a location, a session state and the completed guide
 * version go in, and a decision to stay, redirect or check the companion comes out. The fixture
 * owns the pending share link and the pending companion location and passes pointers to both on
 * every call. A decision may store a location there or be steered by one stored earlier, so calls
 * within a test build on each other and their order matters. Tests that want independent cases
 * clear both stores between calls.
 */
#include "app/routes/app_redirect.h"
#include "app/stores/companion/pending_companion_destination.h"
#include "app/stores/share/pending_share_link.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/route_location.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using Decision = AppRedirectDecision;

// The three states the rules tell apart: no tokens, tokens with the profile still to complete, and
// tokens with nothing left to do.
enum class Session { signedOut, completeProfile, entryHome };

SessionState sessionOf(Session kind)
{
    SessionState state;
    // Set for the signed-out state too. The tests look up kept locations under generation 1, so
    // this number and theirs must agree.
    state.generation = 1;
    if (kind == Session::signedOut)
        return state;
    state.accessToken = QStringLiteral("a1");
    state.refreshToken = QStringLiteral("r1");
    // The spaces are deliberate: the tests below look the identity up as "42", which works only if
    // the id is trimmed on the way.
    state.userId = QStringLiteral(" 42 ");
    state.nextStep = kind == Session::completeProfile ? QStringLiteral("complete_profile")
                                                      : QStringLiteral("entry_home");
    return state;
}

// What the router hands the redirect: the matched location and, for the few
// parameter routes the rules read, their path parameters.
RouteState stateOf(const QString &location)
{
    // Dereferenced without a check, so each location given to this helper must parse.
    const auto parsed = RouteLocation::parse(location);
    RouteState state;
    state.uri = parsed->uri();
    state.path = parsed->path();
    const QStringList segments = parsed->segments();
    // An escaped slash does not split a segment: "/s/tok%2Fen" still counts as two and matches
    // here.
    if (segments.size() == 2 && segments[0] == "s")
        state.pathParameters.insert("share_token", segments[1]);
    if (segments.size() == 2 && segments[0] == "posts")
        state.pathParameters.insert("post_id", segments[1]);
    if (segments.size() == 3 && segments[0] == "users")
        state.pathParameters.insert("user_id", segments[1]);
    // At least two, not exactly two, so that "/chat-groups/-1/settings" passes its id on just as
    // the group's own page does.
    if (segments.size() >= 2 && segments[0] == "chat-groups")
        state.pathParameters.insert("chat_group_id", segments[1]);
    return state;
}

class AppRedirectTest : public ::testing::Test
{
protected:
    AppRedirectWorld world(Session session, int introVersion = 1)
    {
        // Holds the addresses of the fixture's members, so the result must not outlive the test.
        return AppRedirectWorld{sessionOf(session), introVersion, &share, &companion};
    }

    // Not a plain query: the call may leave a share token or a companion location behind for the
    // next one.
    Decision decide(const QString &location, Session session, int introVersion = 1)
    {
        return decideAppRedirect(stateOf(location), world(session, introVersion));
    }

    VirtualClock clock;
    PendingShareLink share;
    // An empty shared_ptr combined with a raw pointer gives a handle that owns nothing, so the
    // clock member is never deleted through it. The clock has to be declared before this member,
    // because members are destroyed in reverse order.
    PendingCompanionDestination companion{std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)};
};

TEST_F(AppRedirectTest, TheMatrix)
{
    const Decision stay = Decision::stay();
    const Decision check = Decision::checkCompanion();
    auto to = [](const char *location) { return Decision::to(QString::fromUtf8(location)); };
    struct Case
    {
        Session session;
        int intro;
        const char *location;
        Decision expected;
    };
    // Some rows guard a boundary. "/companionship" stays, so the companion rule must match a whole
    // segment and not a prefix. The 23-digit group id does not fit in 64 bits and leads home like
    // "12x", while "-1" is a valid number and stays. Signed out, "/posts/x" goes to the login, so
    // the session rules come before the id check.
    const Case cases[] = {
        // Signed out, guide never completed: the guide, the legal pages, nothing else.
        {Session::signedOut, 0, "/intro", stay},
        {Session::signedOut, 0, "/login", to("/intro")},
        {Session::signedOut, 0, "/register", to("/intro")},
        {Session::signedOut, 0, "/home", to("/intro")},
        {Session::signedOut, 0, "/s/abc", to("/intro")},
        {Session::signedOut, 0, "/companion/bookings", to("/intro")},
        {Session::signedOut, 0, "/legal/user-policy", stay},
        {Session::signedOut, 0, "/legal/privacy-agreement", stay},
        // Signed out, guide completed: the sign-in pages and share links.
        {Session::signedOut, 1, "/intro", to("/login")},
        {Session::signedOut, 1, "/login", stay},
        {Session::signedOut, 1, "/register", stay},
        {Session::signedOut, 1, "/find-password", stay},
        {Session::signedOut, 1, "/provider-phone-binding", stay},
        {Session::signedOut, 1, "/password-setup", stay},
        {Session::signedOut, 1, "/reset-password", to("/login")},
        {Session::signedOut, 1, "/s/abc", stay},
        {Session::signedOut, 1, "/home", to("/login")},
        {Session::signedOut, 1, "/onboarding/profile", to("/login")},
        {Session::signedOut, 1, "/posts/x", to("/login")},
        {Session::signedOut, 1, "/legal/privacy-agreement", stay},
        // A profile to complete: onboarding only.
        {Session::completeProfile, 1, "/home", to("/onboarding/profile")},
        {Session::completeProfile, 1, "/login", to("/onboarding/profile")},
        {Session::completeProfile, 1, "/onboarding/profile", stay},
        {Session::completeProfile, 1, "/onboarding/interests", stay},
        {Session::completeProfile, 1, "/s/abc", to("/onboarding/profile")},
        {Session::completeProfile, 1, "/companion", to("/onboarding/profile")},
        {Session::completeProfile, 0, "/legal/user-policy", stay},
        // Signed in: the app, whatever the guide.
        {Session::entryHome, 0, "/intro", to("/home")},
        {Session::entryHome, 1, "/login", to("/home")},
        {Session::entryHome, 1, "/onboarding/interests", to("/home")},
        {Session::entryHome, 1, "/home", stay},
        {Session::entryHome, 1, "/mine/settings", stay},
        {Session::entryHome, 1, "/s/abc", stay},
        {Session::entryHome, 1, "/companion", check},
        {Session::entryHome, 1, "/companion/bookings/b1", check},
        {Session::entryHome, 1, "/companionship", stay},
        {Session::entryHome, 1, "/legal/user-policy", stay},
        // A malformed numeric id leads home instead of failing the page.
        {Session::entryHome, 1, "/posts/12", stay},
        {Session::entryHome, 1, "/posts/12x", to("/home")},
        {Session::entryHome, 1, "/users/%20/profile", to("/home")},
        {Session::entryHome, 1, "/chat-groups/99999999999999999999999", to("/home")},
        {Session::entryHome, 1, "/chat-groups/-1/settings", stay},
    };
    for (const Case &c : cases) {
        // Rows such as a signed-out "/s/abc" leave a link behind. Without clearing it, a later
        // signed-in "/login" would lead to that link instead of "/home". clear() takes the token
        // to drop, so it is read first.
        if (const auto token = share.token())
            share.clear(*token);
        companion.clear();
        const Decision decision = decide(QString::fromUtf8(c.location), c.session, c.intro);
        EXPECT_EQ(decision.kind, c.expected.kind) << c.location << " session " << int(c.session);
        EXPECT_EQ(decision.location, c.expected.location) << c.location;
    }
}

TEST_F(AppRedirectTest, LinksOpenedTooEarlyAreKeptAndOfferedOnceIn)
{
    // The decision itself is ignored here; what counts is that the token was kept, in decoded
    // form.
    decide("/s/tok%2Fen", Session::signedOut);
    EXPECT_EQ(share.token(), "tok/en");
    // Kept with its query, so the user later lands on the same view.
    decide("/companion/bookings?scope=provider", Session::completeProfile);
    EXPECT_EQ(companion.peek(SessionIdentity{1, QStringLiteral("42")}),
              "/companion/bookings?scope=provider");

    // The share link goes first, as one segment.
    EXPECT_EQ(decide("/login", Session::entryHome), Decision::to("/s/tok%2Fen"));
    // Offering the link does not use it up. The kept "tok/en" is escaped again on the way out,
    // since a plain slash would make two segments that no longer fit the share route.
    EXPECT_EQ(decide("/onboarding/profile", Session::entryHome), Decision::to("/s/tok%2Fen"))
        << "kept until the share page used it";
    EXPECT_EQ(firstAppLocation(world(Session::entryHome)), "/s/tok%2Fen");

    // Plays the part of the share page having used the link; only then does the companion location
    // get its turn.
    share.clear("tok/en");
    EXPECT_EQ(decide("/login", Session::entryHome),
              Decision::to("/companion/bookings?scope=provider"));
    EXPECT_EQ(firstAppLocation(world(Session::entryHome)), "/companion/bookings?scope=provider");

    // Nothing may be kept here, or the link would be offered again at the next chance.
    decide("/s/other", Session::entryHome);
    EXPECT_EQ(share.token(), std::nullopt) << "a signed-in user opens it right away";
}

TEST_F(AppRedirectTest, ACompanionLocationBelongsToTheSessionItWasKeptIn)
{
    // Same user, but generation 2 instead of the 1 that sessionOf() sets.
    const SessionIdentity later{2, QStringLiteral("42")};
    decide("/companion/bookings", Session::signedOut);
    EXPECT_EQ(companion.peek(later), "/companion/bookings")
        << "kept signed out: for whoever signs in";

    // Replaces the entry kept while signed out: the text is the same, but it now belongs to
    // session 1.
    decide("/companion/bookings", Session::completeProfile);
    EXPECT_EQ(companion.peek(SessionIdentity{1, QStringLiteral("42")}), "/companion/bookings");
    EXPECT_EQ(companion.peek(later), std::nullopt)
        << "the same user in a later session is another identity";
}

TEST_F(AppRedirectTest, FirstLocationFollowsTheSession)
{
    EXPECT_EQ(firstAppLocation(world(Session::signedOut, 0)), "/intro");
    EXPECT_EQ(firstAppLocation(world(Session::signedOut, 1)), "/login");
    EXPECT_EQ(firstAppLocation(world(Session::completeProfile)), "/onboarding/profile");
    EXPECT_EQ(firstAppLocation(world(Session::entryHome)), "/home");
    // A kept link does not pull the user out of an unfinished profile.
    share.set("t");
    EXPECT_EQ(firstAppLocation(world(Session::completeProfile)), "/onboarding/profile")
        << "onboarding comes first";
}

TEST_F(AppRedirectTest, EveryRedirectSettlesWellWithinTheRoutersLimit)
{
    // The stricter bound of two hops below is the one the rules are held to; this one shows how
    // much room is left.
    constexpr int routerLimit = 5;
    const QStringList locations{"/intro",
                                "/login",
                                "/register",
                                "/home",
                                "/mine/about",
                                "/s/x",
                                "/onboarding/profile",
                                "/onboarding/interests",
                                "/legal/user-policy",
                                "/posts/bad",
                                "/unknown"};
    for (Session session : {Session::signedOut, Session::completeProfile, Session::entryHome}) {
        for (int intro : {0, 1}) {
            for (const QString &start : locations) {
                // "/s/x" is the only share link among the starts, so clearing "x" is enough to
                // make each start independent of the one before.
                share.clear(QStringLiteral("x"));
                companion.clear();
                QStringList visited{start};
                Decision decision = decide(start, session, intro);
                // Feeds each target back in, as a router would, until the answer is no longer a
                // redirect. Signed out with guide version 0, "/home" leads to "/intro", which
                // stays: two entries visited, one hop.
                while (decision.kind == Decision::Kind::Redirect) {
                    // Besides reporting a loop, this ends the test; otherwise a cycle would keep
                    // the while running forever.
                    ASSERT_FALSE(visited.contains(decision.location))
                        << "loop: " << visited.join(" -> ").toStdString();
                    visited << decision.location;
                    decision = decide(decision.location, session, intro);
                }
                EXPECT_LE(visited.size() - 1, 2) << visited.join(" -> ").toStdString();
                EXPECT_LT(visited.size() - 1, routerLimit);
            }
        }
    }
}

} // namespace
