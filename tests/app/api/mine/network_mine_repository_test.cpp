/*
 * Checks logout and the reading of the signed-in user's profile. The logout tests and the last
 * test go through a loopback server and look at requests and failures, while the decoding tests
 * hand JSON straight to the static decodeV2Profile. One large profile serves both the full
 * decoding test and the fetch test. Together they separate the lenient fields, which fall back to
 * a default, from the records that must be complete or fail the decode, a failure that the fetch
 * reports as an ApiException.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/mine/network_mine_repository.h"
#include "app/core/errors/format_exception.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/v1/me/sessions/current");

class NetworkMineRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    // Built last, because build() needs the clock, the server and the session to exist already.
    NetworkMineRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

TEST_F(NetworkMineRepositoryTest, LogoutDeletesTheCurrentSession)
{
    server.on("DELETE", kPath, FakeReply::envelope(json{{"revoked", true}}));
    runTask(repository.logout());
    ASSERT_EQ(server.count("DELETE", kPath), 1);
    // Logout has to be sent with the access token still attached, as the path names the session
    // only as "current".
    EXPECT_EQ(server.requestsTo("DELETE", kPath).first().header("authorization"),
              QByteArray("Bearer access-1"));
}

TEST_F(NetworkMineRepositoryTest, LogoutFailsWithTheServiceError)
{
    struct Case
    {
        FakeReply reply;
        ApiExceptionType type;
        QString message;
    };
    // The first reply sets an error code in the envelope without giving an HTTP status, so the
    // code must be enough to fail the call. The second has data but no code, which is no valid
    // envelope and yields a fixed message instead of one from the service.
    const Case cases[] = {
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("会话不存在")),
         ApiExceptionType::business, QStringLiteral("会话不存在")},
        {FakeReply::json({{"data", nullptr}}), ApiExceptionType::invalidResponse,
         QStringLiteral("服务器返回数据格式异常")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The reply is queued right before its own logout, so each pass meets the case it names.
        server.enqueue("DELETE", kPath, c.reply);
        const ApiException e = failureOf<ApiException>(repository.logout());
        EXPECT_EQ(e.type(), c.type);
        EXPECT_EQ(e.message(), c.message);
    }
}

} // namespace

namespace {

// A profile with every section filled in. Its values mix JSON kinds: the id is the text "42", the
// profile version the number 7, the creator version the text "2", and one capability is the text
// "TRUE". Each call parses a new value, so a test may alter its copy freely.
json creatorProfile()
{
    return json::parse(R"({
        "id": "42", "sorv_handle": "sv_4242", "sorv_id": "10042",
        "personal_qr_code": "sorvane://user/sv_4242", "phone_masked": "138****0001",
        "status": "normal", "auth_providers": ["phone", "weixin"],
        "profile": {"nickname": "星河旅人", "avatar_url": "https://cdn.example/a.png",
                    "bio": "爱爬山", "gender": "female", "birthday": "1995-04-01",
                    "occupation_code": "it", "occupation_name": "互联网",
                    "region": {"province_code": "44", "province_name": "广东省",
                               "city_code": "4401", "city_name": "广州市",
                               "district_code": "440106", "district_name": "天河区"},
                    "version": 7},
        "statistics": {"following_count": 3, "followers_count": 268, "likes_received_count": 90,
                       "post_count": 12, "comment_count": 5, "joined_community_count": 2,
                       "joined_chat_group_count": 4, "favorites_count": 6},
        "creator": {"id": "7", "status": "active", "level": "lv3", "display_name": "星河",
                    "intro": "山野记录", "version": "2", "post_count": 12,
                    "follower_count": 268, "like_count": 900},
        "creator_application": {"status": "approved", "id": "app-1", "version": 3,
                                "portfolio_asset_ids": ["asset-1"],
                                "main_interests": [{"id": "101", "name": "徒步", "code": "hike",
                                                    "category": "outdoor",
                                                    "category_name": "户外"}]},
        "capabilities": {"can_enter_business": true, "can_apply_creator": "TRUE",
                         "can_create_chat_group": false, "restricted_capabilities": ["chat"]},
        "interests": [{"id": "101", "name": "徒步", "code": "ignored"}, {"name": "甜品"}, 5]
    })");
}

TEST(MineProfileDecoding, ReadsTheWholeNestedProfile)
{
    const MineProfile p = NetworkMineRepository::decodeV2Profile(creatorProfile());
    EXPECT_EQ(p.id, 42);
    // Both sorv_handle and sorv_id are present, and the handle wins over "10042".
    EXPECT_EQ(p.sorvId, QStringLiteral("sv_4242"));
    EXPECT_EQ(p.phone, QStringLiteral("138****0001"));
    EXPECT_EQ(p.nickname, QStringLiteral("星河旅人"));
    EXPECT_EQ(p.profileVersion, 7);
    ASSERT_TRUE(p.region.has_value());
    // The three region names are joined from the largest to the smallest with single spaces.
    EXPECT_EQ(p.region->displayName(), QStringLiteral("广东省 广州市 天河区"));
    EXPECT_EQ(p.authProviders, QStringList({"phone", "weixin"}));
    EXPECT_EQ(p.role, QStringLiteral("creator"));
    EXPECT_TRUE(p.verified);
    EXPECT_EQ(p.creatorLevel, QStringLiteral("lv3"));
    EXPECT_EQ(p.creatorVersion, 2);
    // The creator section has its own like count, 900, which must not be mixed up with the 90 in
    // the statistics.
    EXPECT_EQ(p.creatorLikeCount, 900);
    // The values follow the member order of MineStats, so swapping two members of the same type
    // would still compile and fail only here.
    EXPECT_EQ(p.stat, (MineStats{3, 268, 90, 12, 5, 2, 4, 6}));
    EXPECT_TRUE(p.capabilities.canEnterBusiness);
    // The reply holds the text "TRUE", not a boolean, and it still counts as true.
    EXPECT_TRUE(p.capabilities.canApplyCreator);
    EXPECT_FALSE(p.capabilities.canCreateChatGroup);
    EXPECT_EQ(p.capabilities.restrictedCapabilities, QStringList({"chat"}));
    // The profile's interests keep only id and name; objects only.
    ASSERT_EQ(p.interests.size(), 2);
    // The reply gives this interest a code, "ignored", which must come out empty.
    EXPECT_EQ(p.interests[0], (MineInterest{"101", "徒步", "", "", ""}));
    // An entry without an id is kept with an empty one, and the bare number 5 is skipped, so three
    // entries become two.
    EXPECT_EQ(p.interests[1], (MineInterest{"", "甜品", "", "", ""}));
    EXPECT_EQ(p.creatorApplication.status, QStringLiteral("approved"));
    EXPECT_EQ(p.creatorApplication.version, 3);
    ASSERT_EQ(p.creatorApplication.mainInterests.size(), 1);
    // Interests inside the creator application do keep code, category and category name, unlike
    // the profile's own list above.
    EXPECT_EQ(p.creatorApplication.mainInterests[0],
              (MineInterest{"101", "徒步", "hike", "outdoor", "户外"}));

    // Carries the decoded profile on into the app's user type, where the numeric id 42 becomes the
    // text "42".
    const OVUser user = ovUserFromMineProfile(p);
    EXPECT_EQ(user.id(), QStringLiteral("42"));
    EXPECT_TRUE(user.creator());
    EXPECT_EQ(user.profileVersion(), 7);
    EXPECT_EQ(user.phoneMasked(), QStringLiteral("138****0001"));
    EXPECT_FALSE(user.capabilities().canCreateChatGroup());
}

TEST(MineProfileDecoding, FieldRules)
{
    struct Case
    {
        const char *name;
        json change; // merged into a minimal profile
        // Holds the expectations of its case, so a rule and the input that triggers it stand side
        // by side in the table.
        std::function<void(const MineProfile &)> check;
    };
    const Case cases[] = {
        {"sorv_handle beats sorv_id",
         {{"sorv_handle", "sv_1"}, {"sorv_id", "100"}},
         [](const MineProfile &p) { EXPECT_EQ(p.sorvId, QStringLiteral("sv_1")); }},
        {"sorv_id alone",
         {{"sorv_id", "100"}},
         [](const MineProfile &p) { EXPECT_EQ(p.sorvId, QStringLiteral("100")); }},
        {"neither number", json::object(),
         [](const MineProfile &p) {
             // This case changes nothing, so the profile has just an id, and these lines pin down
             // the default of each field they name.
             EXPECT_EQ(p.sorvId, QString());
             EXPECT_EQ(p.personalQrCode, QString());
             EXPECT_EQ(p.nickname, QStringLiteral("Sorv 用户"));
             EXPECT_EQ(p.status, QStringLiteral("normal"));
             EXPECT_EQ(p.creatorApplication, MineCreatorApplication());
             EXPECT_FALSE(p.region.has_value());
         }},
        {"version as text",
         {{"profile", {{"version", "12"}}}},
         [](const MineProfile &p) { EXPECT_EQ(p.profileVersion, 12); }},
        {"fractional version",
         {{"profile", {{"version", 12.5}}}},
         [](const MineProfile &p) { EXPECT_EQ(p.profileVersion, 0); }},
        {"version of another type",
         {{"profile", {{"version", true}}}},
         [](const MineProfile &p) { EXPECT_EQ(p.profileVersion, 0); }},
        {"empty creator",
         {{"creator", json::object()}},
         [](const MineProfile &p) {
             // An empty creator object counts as no creator at all.
             EXPECT_EQ(p.role, QStringLiteral("user"));
             EXPECT_FALSE(p.verified);
         }},
        {"creator not active",
         {{"creator", {{"id", "7"}, {"status", "suspended"}}}},
         [](const MineProfile &p) {
             EXPECT_EQ(p.role, QStringLiteral("creator"));
             EXPECT_FALSE(p.verified);
             // The role stays "creator" for a suspended creator, but the app's user must not count
             // as one. Code that asks whether someone is an active creator cannot rely on the
             // role.
             EXPECT_FALSE(ovUserFromMineProfile(p).creator());
         }},
        {"active creator",
         {{"creator", {{"id", "7"}, {"status", "active"}}}},
         [](const MineProfile &p) {
             EXPECT_EQ(p.role, QStringLiteral("creator"));
             EXPECT_TRUE(p.verified);
         }},
        {"municipality",
         {{"profile",
           {{"region",
             {{"province_code", "11"},
              {"province_name", "北京市"},
              {"city_code", "1101"},
              {"city_name", "北京市"},
              {"district_code", "110105"},
              {"district_name", "朝阳区"}}}}}},
         [](const MineProfile &p) {
             // Leaves only this lambda on failure, which is enough to keep the next line from
             // reading an empty optional.
             ASSERT_TRUE(p.region.has_value());
             // Province and city bear the same name, 北京市, so it is shown once and not twice.
             EXPECT_EQ(p.region->displayName(), QStringLiteral("北京市 朝阳区"));
         }},
        {"sections of the wrong type",
         {{"profile", "x"}, {"statistics", 3}, {"creator", "y"}},
         [](const MineProfile &p) {
             // A text or number where an object belongs reads like a missing section: the decode
             // goes on with defaults instead of failing.
             EXPECT_EQ(p.role, QStringLiteral("user"));
             EXPECT_EQ(p.stat, MineStats());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew on each pass because merge_patch changes it in place, and one case must not
        // leak into the next.
        json data = {{"id", 42}};
        // Merges nested objects key by key. A null in a change would remove the key instead of
        // setting it to null, so this table cannot express a null field.
        data.merge_patch(c.change);
        c.check(NetworkMineRepository::decodeV2Profile(data));
    }
}

TEST(MineProfileDecoding, IncompleteRecordsFailTheDecode)
{
    const json region = {{"province_code", "11"}, {"province_name", "北京市"},
                         {"city_code", "1101"},   {"city_name", "北京市"},
                         {"district_code", "1"},  {"district_name", "朝阳区"}};
    // Takes three of the six region fields, a code and two names, and breaks each in two ways.
    for (const char *key : {"province_code", "city_name", "district_name"}) {
        SCOPED_TRACE(key);
        // Works on a copy, so that only the one key is absent in each pass.
        json missing = region;
        missing.erase(key);
        EXPECT_THROW(
            NetworkMineRepository::decodeV2Profile({{"id", 1}, {"profile", {{"region", missing}}}}),
            JsonTypeError);
        json numeric = region;
        // A number is refused as well, although the id beside it may be a number: region fields
        // have to be text.
        numeric[key] = 11;
        EXPECT_THROW(
            NetworkMineRepository::decodeV2Profile({{"id", 1}, {"profile", {{"region", numeric}}}}),
            JsonTypeError);
    }
    // Each entry lacks one of id and name. Either gap fails the whole decode, while the profile's
    // own interests accept an entry without an id.
    for (const json &interest : {json{{"name", "徒步"}}, json{{"id", "101"}}}) {
        SCOPED_TRACE(interest.dump());
        EXPECT_THROW(NetworkMineRepository::decodeV2Profile(
                         {{"id", 1},
                          {"creator_application", {{"main_interests", json::array({interest})}}}}),
                     JsonTypeError);
    }
}

TEST_F(NetworkMineRepositoryTest, TheProfileIsReadFromMe)
{
    const QString path = QStringLiteral("/api/v1/me");
    server.on("GET", path, FakeReply::envelope(creatorProfile()));
    const MineProfile profile = runTask(repository.fetchDisplayProfile());
    EXPECT_EQ(profile.id, 42);
    EXPECT_EQ(profile.nickname, QStringLiteral("星河旅人"));
    ASSERT_EQ(server.count("GET", path), 1);

    // A reply the model cannot take is a malformed answer, not a crash.
    json broken = creatorProfile();
    // Takes away one required region field and leaves everything else readable, so the failure can
    // come only from the region.
    broken["profile"]["region"].erase("city_code");
    server.on("GET", path, FakeReply::envelope(broken));
    // The decoder itself throws a JsonTypeError for this. Callers of the repository must see an
    // ApiException instead, so they have one kind of failure to handle.
    const ApiException e = failureOf<ApiException>(repository.fetchDisplayProfile());
    EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
}

} // namespace
