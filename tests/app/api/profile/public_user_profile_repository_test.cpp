/*
 * Reads a user's public profile and pages of posts through a repository resolved from a provider
 * container, with the messenger, base URL, clock and initial tokens overridden. The requests
 * therefore pass through the provided client to a scripted server, which records them for the
 * checks. Every world owns its own server and container, so recorded requests never carry over
 * from one world to the next.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/profile/public_user_profile_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QUrlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kProfile = QStringLiteral("/api/v1/users/42/profile");

// The container comes last because its overrides use the engine, the server and the clock, which
// must be constructed before it. Being last, it is also destroyed first, while they still exist.
struct ProfileWorld
{
    // The signed-in user is 7 and the profile read is that of user 42, so the token "t-7" in a
    // request can only come from the session override.
    ProfileWorld()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                         AuthTokenSnapshot{QStringLiteral("t-7"), QStringLiteral("r-7"),
                                           QStringLiteral("entry_home"), QStringLiteral("7")}))})
    {}

    std::shared_ptr<PublicUserProfileRepository> repository()
    {
        return container.read(publicUserProfileRepositoryProvider);
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
};

// can_start is the number 1, not a boolean, and the profile must still decode. The im_user_id sits
// inside target and surfaces as directChat.imUserId.
json profileData()
{
    return {{"id", 42},
            {"nickname", "阿青"},
            {"relationship", {{"state", "friend"}}},
            {"direct_chat", {{"can_start", 1}, {"target", {{"im_user_id", "im42"}}}}},
            {"recent_posts", {{"items", json::array()}}}};
}

TEST(PublicUserProfileRepository, ReadsTheProfileWithTheSessionsTokenAndNoQuery)
{
    ProfileWorld w;
    w.server.on("GET", kProfile, FakeReply::envelope(profileData()));
    const PublicUserProfile profile = runTask(w.repository()->fetchProfile(42));
    EXPECT_EQ(profile.nickname, QStringLiteral("阿青"));
    EXPECT_TRUE(profile.relationship.isFriend());
    EXPECT_EQ(profile.directChat.imUserId, QStringLiteral("im42"));
    const auto sent = w.server.requestsTo("GET", kProfile);
    ASSERT_EQ(sent.size(), 1);
    // In Qt a null string equals an empty one, so this passes for either form of no query.
    EXPECT_EQ(sent[0].rawQuery, QString());
    EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t-7"));
}

// A body that cannot be decoded and a refusal by the service both surface as ApiException, told
// apart by type; the refusal also keeps the service's code and message.
TEST(PublicUserProfileRepository, FailuresArriveAsTheClientsApiException)
{
    ProfileWorld w;
    json broken = profileData();
    broken["direct_chat"] = "yes";
    // Queued replies are used in order: the broken profile answers the first fetch and the 40401
    // envelope the second, so the two fetches cannot be swapped.
    w.server.enqueue("GET", kProfile, FakeReply::envelope(broken));
    w.server.enqueue("GET", kProfile, FakeReply::envelope(nullptr, 40401, "资源不存在"));

    const auto decoding = failureOf<ApiException>(w.repository()->fetchProfile(42));
    EXPECT_EQ(decoding.type(), ApiExceptionType::invalidResponse);
    const auto missing = failureOf<ApiException>(w.repository()->fetchProfile(42));
    EXPECT_EQ(missing.type(), ApiExceptionType::business);
    EXPECT_EQ(missing.code(), 40401);
    EXPECT_EQ(missing.message(), QStringLiteral("资源不存在"));
}

TEST(PublicUserProfileRepository, PostsAskForTwentyAndTheCursorOnlyWhenThereIsOne)
{
    const QString posts = QStringLiteral("/api/v1/users/42/posts");
    struct Case
    {
        const char *what;
        std::optional<QString> cursor;
        QString query;
    };
    // An empty cursor is treated like no cursor: both must send limit=20 alone, without a bare
    // cursor parameter.
    const Case cases[] = {
        {"none", std::nullopt, QStringLiteral("limit=20")},
        {"empty", QString(), QStringLiteral("limit=20")},
        {"given", QStringLiteral("c-2"), QStringLiteral("limit=20&cursor=c-2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per case keeps the request count at one.
        ProfileWorld w;
        // The second item repeats id 7 and has no title, yet it must decode and stay in the page.
        w.server.on("GET", posts,
                    FakeReply::envelope({{"items", {{{"id", 7}, {"title", "湖边"}}, {{"id", 7}}}},
                                         {"next_cursor", "c-3"},
                                         {"has_more", true}}));
        const CursorPage<FeedPost> page = runTask(w.repository()->fetchPosts(42, c.cursor));
        ASSERT_EQ(page.items.size(), 2) << "a repeated post is kept";
        EXPECT_EQ(page.items[0].title, QStringLiteral("湖边"));
        EXPECT_EQ(page.nextCursor, QStringLiteral("c-3"));
        EXPECT_TRUE(page.hasMore);
        const auto sent = w.server.requestsTo("GET", posts);
        ASSERT_EQ(sent.size(), 1);
        // The order of query items carries no meaning.
        auto sentItems = QUrlQuery(sent[0].rawQuery).queryItems();
        // Both lists are sorted the same way, so "limit=20&cursor=c-2" matches in either order
        // while an extra or missing item still fails.
        auto expectedItems = QUrlQuery(c.query).queryItems();
        std::sort(sentItems.begin(), sentItems.end());
        std::sort(expectedItems.begin(), expectedItems.end());
        EXPECT_EQ(sentItems, expectedItems);
    }
}

} // namespace
