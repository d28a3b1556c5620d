// GET /me as the mine tab reads it: counted from the world, the creator
// record for a creator, the application status the control sets, and the
// test control that makes the next reads fail.
#include "app/api/client/http_client_factory.h"
#include "app/api/mine/network_mine_repository.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kMe = QStringLiteral("/api/v1/me");
// Control calls carry no access token and name the account by its phone number in the body.
const QString kApplicationControl = QStringLiteral("/control/me/creator-application");
const QString kFaultControl = QStringLiteral("/control/me/read-faults");

// Each test opens a session over plain HTTP; readProfile then reads through the app's repository,
// while the fault tests look at the bare status of GET /me.
class StandinMineProfile : public StandinFixture
{
protected:
    void SetUp() override
    {
        // The flag has to be set before the base set-up starts the service. A later change takes
        // effect only through restart(), as the last test does.
        testMode = true;
        StandinFixture::SetUp();
    }

    // The profile as the app decodes it, through the app's own client.
    MineProfile readProfile(const SignedIn &session)
    {
        // Each read gets a new fake session holding the given tokens. It is kept in a member so
        // that it outlives the client using its store; the client of the previous read is already
        // gone when the old one is replaced.
        fake = std::make_unique<FakeSession>(
            AuthTokenSnapshot{session.accessToken, session.refreshToken,
                              QStringLiteral("entry_home"), session.userId});
        AppClientOptions options;
        // The client gets the fixture's clock, so it does not judge time by the real clock while
        // the service runs on the test one.
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        NetworkMineRepository repository(std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake->store(), options),
            nullptr));
        return runTask(repository.fetchDisplayProfile());
    }

    // The returned session was opened before onboarding and stays in use afterwards, so completing
    // the profile must not end it.
    SignedIn onboardedNewcomer()
    {
        const SignedIn session = signIn(kNewcomerPhone);
        const HttpResult done = http->json(
            "PUT", "/api/v1/me/onboarding",
            {{"nickname", "新朋友"}, {"interest_ids", {"101", "202", "303"}}}, session.accessToken);
        // GoogleTest's ASSERT macros return without a value and so cannot be used in a function
        // that returns one; a failure here is recorded and the test goes on.
        EXPECT_EQ(done.status, 200) << done.body.toStdString();
        return session;
    }

    std::unique_ptr<FakeSession> fake;
};

TEST_F(StandinMineProfile, TheCreatorSeesTheCreatorRecordAndCountsFromTheWorld)
{
    const SignedIn session = signIn(kCompletePhone);
    const MineProfile before = readProfile(session);
    // Expected values are taken from the service's own world, so the checks below hold whatever
    // numbers the creator was seeded with.
    const auto creator = world().content.creators.byUserId(session.userId.toLongLong());
    ASSERT_TRUE(creator.has_value());

    EXPECT_EQ(before.idText(), session.userId);
    EXPECT_FALSE(before.sorvId.isEmpty());
    // The identifier was checked for content above; without that, a bare prefix with nothing after
    // it would also pass.
    EXPECT_EQ(before.personalQrCode, QStringLiteral("sorvane://user/") + before.sorvId);
    EXPECT_EQ(before.role, QStringLiteral("creator"));
    EXPECT_TRUE(before.verified);
    EXPECT_EQ(before.creatorStatus, QStringLiteral("active"));
    EXPECT_EQ(before.creatorLevel, QStringLiteral("lv3"));
    EXPECT_EQ(before.creatorDisplayName, creator->displayName);
    EXPECT_EQ(before.creatorIntro, creator->intro);
    EXPECT_EQ(before.creatorPostCount, creator->postCount);
    EXPECT_EQ(before.creatorFollowerCount, creator->followerCount);
    EXPECT_EQ(before.creatorLikeCount, creator->likeCount);
    // The general statistics and the creator record must report the same follower number, since a
    // creator's profile carries both.
    EXPECT_EQ(before.stat.followersCount, creator->followerCount);
    EXPECT_GT(before.stat.joinedCommunities, 0);
    EXPECT_GT(before.stat.postsCount, 0);
    EXPECT_GT(before.stat.joinedGroups, 0);
    EXPECT_FALSE(before.capabilities.canApplyCreator) << "already a creator";
    EXPECT_EQ(before.creatorApplication.status, QStringLiteral("none"));
    EXPECT_EQ(before.interests.size(), 3);

    // A follow made anywhere shows in the next read.
    qint64 unfollowed = 0;
    // Following someone already followed would not raise the count, so the search skips those as
    // well as the creator's own record. isFollowing takes the other's creator id but the
    // follower's user id, which are different kinds of id.
    for (const auto &other : world().content.creators.all()) {
        if (other.userId != creator->userId &&
            !world().content.creators.isFollowing(other.id, creator->userId)) {
            unfollowed = other.id;
            break;
        }
    }
    // Zero stands for no candidate found; the test stops here instead of sending a follow for
    // creator 0.
    ASSERT_GT(unfollowed, 0);
    const HttpResult followed =
        http->json("PUT", QStringLiteral("/api/v1/me/followed-creators/%1").arg(unfollowed),
                   json::object(), session.accessToken);
    ASSERT_EQ(followed.status, 200) << followed.body.toStdString();
    // The second read builds a new client, so the rise by exactly one has to come from the service
    // and not from anything the first client kept.
    EXPECT_EQ(readProfile(session).stat.followingCreators, before.stat.followingCreators + 1);
}

TEST_F(StandinMineProfile, AMemberSeesTheApplicationStatusTheControlSets)
{
    const SignedIn session = onboardedNewcomer();
    const MineProfile member = readProfile(session);
    // Its hall card is a creator still under review.
    EXPECT_FALSE(member.verified);
    EXPECT_EQ(member.creatorStatus, QStringLiteral("pending"));
    EXPECT_EQ(member.creatorApplication.status, QStringLiteral("none"));
    EXPECT_TRUE(member.capabilities.canApplyCreator);
    EXPECT_EQ(member.stat.postsCount, 0);

    struct Case
    {
        const char *status;
        bool canApply;
    };
    // A member may apply when there is no application or the last one was rejected; an application
    // that is open or approved blocks a new one. Ending on none returns the account to where it
    // began.
    const Case cases[] = {{"pending", false},
                          {"resubmitted", false},
                          {"rejected", true},
                          {"approved", false},
                          {"none", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const HttpResult set =
            http->json("PUT", kApplicationControl,
                       {{"phone", kNewcomerPhone.toStdString()}, {"status", c.status}});
        ASSERT_EQ(set.status, 200) << set.body.toStdString();
        // The same session is read after each change, so a new status must show without signing in
        // again.
        const MineProfile profile = readProfile(session);
        EXPECT_EQ(profile.creatorApplication.status, QString::fromLatin1(c.status));
        EXPECT_EQ(profile.capabilities.canApplyCreator, c.canApply);
        // A reason and the interests of the application are required only for a rejection, the
        // state in which the member may apply again.
        if (QLatin1String(c.status) == QLatin1String("rejected")) {
            EXPECT_TRUE(profile.creatorApplication.reviewReasonNote.has_value());
            EXPECT_EQ(profile.creatorApplication.mainInterests.size(), 3);
        }
    }

    // The bodies carry an unlisted status, a different phone number and no phone at all. Only the
    // lack of success is checked, so the exact refusal is left open.
    for (const json &body :
         {json{{"phone", kNewcomerPhone.toStdString()}, {"status", "maybe"}},
          json{{"phone", "13999999999"}, {"status", "pending"}}, json{{"status", "pending"}}}) {
        SCOPED_TRACE(body.dump());
        EXPECT_NE(http->json("PUT", kApplicationControl, body).status, 200);
    }
}

TEST_F(StandinMineProfile, TheNextReadsOfMeCanBeMadeToFail)
{
    const SignedIn session = signIn(kCompletePhone);
    // Each read uses up one fault: with a count of 2, the first two reads answer 503 and the third
    // answers 200.
    ASSERT_EQ(http->json("PUT", kFaultControl, {{"count", 2}, {"status", 503}}).status, 200);
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 503);
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 503);
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 200);

    ASSERT_EQ(http->json("PUT", kFaultControl, {{"count", 1}, {"status", 502}}).status, 200);
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 502);
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 200);

    // A new setting replaces the old one and does not add to it. Were they added, 3 and then 0
    // would still leave three failing reads.
    ASSERT_EQ(http->json("PUT", kFaultControl, {{"count", 3}, {"status", 503}}).status, 200);
    ASSERT_EQ(http->json("PUT", kFaultControl, {{"count", 0}, {"status", 503}}).status, 200);
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 200) << "a count of 0 ends it";

    // Each body breaks one rule: a status other than the 502 and 503 accepted above, a negative
    // count, a count that is too large, a missing count, and a count sent as text.
    for (const json &body :
         {json{{"count", 1}, {"status", 500}}, json{{"count", -1}, {"status", 503}},
          json{{"count", 101}, {"status", 503}}, json{{"status", 503}},
          json{{"count", "2"}, {"status", 503}}}) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(http->json("PUT", kFaultControl, body).status, 400);
    }
    // A refused setting must leave no fault behind, so the next read succeeds.
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 200);
}

TEST_F(StandinMineProfile, FailingReadsAreForTestsOnly)
{
    // The set-up has already started the service in test mode, so it has to be restarted before
    // the cleared flag counts.
    testMode = false;
    restart();
    EXPECT_NE(http->json("PUT", kFaultControl, {{"count", 1}, {"status", 503}}).status, 200);
    const SignedIn session = signIn(kCompletePhone);
    // An ordinary read still works, which shows that the refused control had no effect.
    EXPECT_EQ(http->get(kMe, session.accessToken).status, 200);
}

} // namespace
