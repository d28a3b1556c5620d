// The creator tools' requests as the service receives them: versioned writes
// under a quoted "If-Match", bodies in the service's key order, keys left out
// when not given.
#include "app/api/client/http_client_factory.h"
#include "app/api/creator/creator_settings_repository.h"
#include "app/api/mine/network_mine_account_repository.h"
#include "app/api/mine/network_mine_repository.h"
#include "app/core/errors/api_exception.h"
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

const QString kSettingsPath = QStringLiteral("/api/v1/me/creator-homepage-settings");
const QString kHomepagePath = QStringLiteral("/api/v1/me/creator-homepage");

// Runs three repositories over one client that talks to a fake server on a virtual clock. Members
// are initialised in declaration order and build() reads clock, server and session, so those stay
// above client, and client above the repositories that take it.
class CreatorToolRepositoriesTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(build(), nullptr);
    NetworkMineAccountRepository account{client};
    NetworkMineRepository mine{client};
    NetworkCreatorSettingsRepository settings{client};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // Expects exactly one recorded request for this method and path. The check is not fatal, so an
    // empty list yields a default RecordedRequest instead of a call to first(), and the test goes
    // on to report the mismatches.
    RecordedRequest only(const QByteArray &method, const QString &path)
    {
        const auto sent = server.requestsTo(method, path);
        EXPECT_EQ(sent.size(), 1);
        return sent.isEmpty() ? RecordedRequest{} : sent.first();
    }
};

TEST_F(CreatorToolRepositoriesTest, HomepageSettingsPatchLeavesOutWhatIsNotGiven)
{
    server.on("PATCH", kSettingsPath, FakeReply::envelope({{"version", 8}}));
    struct Case
    {
        const char *name;
        CreatorHomepageSettingsUpdate update;
        const char *body;
    };
    // The updates list version, cover asset, crop ratio, featured posts, social links and entry
    // community. An absent cover or community drops its key, whereas empty posts are sent as []
    // and empty links as three nulls. In the second case " xhs " ends up as "xhs", while the blank
    // and the null string both become null.
    const Case cases[] = {
        {"without cover and community",
         {7, std::nullopt, QStringLiteral("39:19"), {3, 1}, {}, std::nullopt},
         R"({"cover_crop_ratio":"39:19","featured_post_ids":[3,1],)"
         R"("social_links":{"xiaohongshu":null,"weibo":null,"bilibili":null}})"},
        {"with both",
         {7,
          QStringLiteral("asset-1"),
          QStringLiteral("1:1"),
          {},
          CreatorSocialLinks::of(QStringLiteral(" xhs "), QStringLiteral("  "), QString()),
          12},
         R"({"cover_asset_id":"asset-1","cover_crop_ratio":"1:1","featured_post_ids":[],)"
         R"("social_links":{"xiaohongshu":"xhs","weibo":null,"bilibili":null},)"
         R"("entry_community_id":12})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of earlier cases, so the count taken before the call is
        // the index of the request this case sends: 0 for the first, 1 for the second.
        const int before = int(server.requests().size());
        const CreatorHomepageSettings saved =
            runTask(account.updateCreatorHomepageSettings(c.update));
        EXPECT_EQ(saved.version, 8);
        const RecordedRequest sent = server.requests().at(before);
        // Compared as bytes because the key order is part of the expectation; comparing parsed
        // JSON objects would let a reordered body pass.
        EXPECT_EQ(sent.body, QByteArray(c.body));
        EXPECT_EQ(sent.header("if-match"), QByteArray("\"7\""));
    }
}

TEST_F(CreatorToolRepositoriesTest, HomepagePatchTrimsTheIntroUnderTheQuotedVersion)
{
    server.on("PATCH", kHomepagePath,
              FakeReply::envelope({{"intro", "新简介"}, {"version", 8}, {"creator_id", 3}}));
    const CreatorHomepage saved =
        runTask(account.updateCreatorHomepage(7, {5, 2}, QStringLiteral("  新简介 \n")));
    EXPECT_EQ(saved.intro, QStringLiteral("新简介"));
    const RecordedRequest sent = only("PATCH", kHomepagePath);
    EXPECT_EQ(sent.body, QByteArray(R"({"intro":"新简介","featured_post_ids":[5,2]})"));
    EXPECT_EQ(sent.header("if-match"), QByteArray("\"7\""));
}

TEST_F(CreatorToolRepositoriesTest, AVersionConflictReachesTheCallerWithItsCode)
{
    // The arguments are data, service code, message and HTTP status. Code and status differ, 40904
    // against 409, so the checks below can tell a mix-up of the two.
    server.on("PATCH", kHomepagePath,
              FakeReply::envelope(nullptr, 40904, QStringLiteral("版本冲突"), 409));
    try {
        runTask(account.updateCreatorHomepage(1, {}, QString()));
        // Without a throw the checks in the catch block would be skipped, so a save that succeeds
        // has to fail the test here.
        ADD_FAILURE() << "saved";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code(), 40904);
        EXPECT_EQ(error.statusCode(), 409);
    }
}

TEST_F(CreatorToolRepositoriesTest, SettingsPutWritesOnlyTheEditableFields)
{
    const QString path = QStringLiteral("/api/v1/me/creator-settings");
    server.on("PUT", path, FakeReply::envelope({{"creator_interest_version", 2}, {"version", 5}}));
    CreatorSettings current;
    current.version = 4;
    current.directMessagePolicy = QStringLiteral("mutual");
    current.autoReplyEnabled = true;
    // This field has a value yet is absent from the expected body, so a writer that serialised the
    // whole object would fail the byte comparison.
    current.defaultPublishVisibility = QStringLiteral("private");

    const CreatorSettings saved = runTask(settings.updateSettings(current));
    EXPECT_EQ(saved.version, 5);
    const RecordedRequest sent = only("PUT", path);
    EXPECT_EQ(sent.body,
              QByteArray(R"({"watermark_enabled":false,"watermark_position":"bottom_right",)"
                         R"("watermark_content":"user_nickname","direct_message_policy":"mutual",)"
                         R"("auto_reply_enabled":true,"auto_reply_content":null})"));
    EXPECT_EQ(sent.header("if-match"), QByteArray("\"4\""));
}

TEST_F(CreatorToolRepositoriesTest, AMalformedInterestVersionFailsTheLoad)
{
    const QString path = QStringLiteral("/api/v1/me/creator-settings");
    // The envelope reports success, yet a negative version makes the load throw instead of handing
    // out settings with an unusable interest version.
    server.on("GET", path, FakeReply::envelope({{"creator_interest_version", -1}}));
    EXPECT_THROW(runTask(settings.fetchSettings()), ApiException);
}

TEST_F(CreatorToolRepositoriesTest, InterestChangeCarriesTheInterestVersionAndKey)
{
    const QString path = QStringLiteral("/api/v1/me/creator-interest-change-requests");
    server.on("POST", path,
              FakeReply::envelope({{"id", "c1"},
                                   {"status", "pending"},
                                   {"interests", {{{"id", "9"}, {"name", "美食"}}}}}));
    // The call takes the base interests, their version, the idempotency key and then the new
    // interests. The body puts the new ones first, and the differing ids 1 and 9 would show up a
    // swap. Version 3 and the key travel as headers, not in the body.
    const CreatorInterestChange change = runTask(settings.submitInterestChange(
        {QStringLiteral("1")}, 3, QStringLiteral("key-1"), {QStringLiteral("9")}));
    EXPECT_EQ(change.status, QStringLiteral("pending"));
    const RecordedRequest sent = only("POST", path);
    EXPECT_EQ(sent.body, QByteArray(R"({"interest_ids":["9"],"base_interest_ids":["1"]})"));
    EXPECT_EQ(sent.header("if-match"), QByteArray("\"3\""));
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-1"));
}

TEST_F(CreatorToolRepositoriesTest, ApplicationCallsSendTheFormAndReadTheRecord)
{
    const QString latest = QStringLiteral("/api/v1/me/creator-applications/latest");
    server.enqueue("GET", latest, FakeReply::envelope(nullptr));
    server.enqueue("GET", latest,
                   FakeReply::envelope({{"status", "rejected"},
                                        {"intro", "拍照十年了"},
                                        {"review_reason_note", "作品不足"},
                                        {"main_interests", {{{"id", "3"}, {"name", "摄影"}}}}}));
    // Null data counts as having no application and yields the status "none", not an error or an
    // empty status.
    EXPECT_EQ(runTask(account.fetchLatestCreatorApplication()).status, QStringLiteral("none"));
    const MineCreatorApplication rejected = runTask(account.fetchLatestCreatorApplication());
    EXPECT_EQ(rejected.status, QStringLiteral("rejected"));
    EXPECT_EQ(rejected.reviewReasonNote, QStringLiteral("作品不足"));

    const QString create = QStringLiteral("/api/v1/me/creator-applications");
    server.on("POST", create, FakeReply::envelope({{"status", "pending"}, {"id", "a1"}}));
    const MineCreatorApplication filed = runTask(mine.createCreatorApplication(
        QStringLiteral("key-7"), {QStringLiteral("3")}, QStringLiteral("  十个字以上的创作简介 "),
        {QStringLiteral("p1"), QStringLiteral("p2")}));
    EXPECT_EQ(filed.status, QStringLiteral("pending"));
    const RecordedRequest sent = only("POST", create);
    EXPECT_EQ(sent.body, QByteArray(R"({"interest_ids":["3"],"intro":"十个字以上的创作简介",)"
                                    R"("portfolio_asset_ids":["p1","p2"]})"));
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-7"));
}

TEST_F(CreatorToolRepositoriesTest, PortfolioUploadNeedsAnAssetId)
{
    const QString path = QStringLiteral("/api/v1/media/images");
    // The first reply pads its id with spaces, which the result must not keep; the second is a
    // success that names a url but no asset_id.
    server.enqueue("POST", path, FakeReply::envelope({{"asset_id", " a-1 "}}));
    server.enqueue("POST", path, FakeReply::envelope({{"url", "http://x/y.png"}}));
    // The image type is trimmed and lower-cased before it is sent, as the Content-Type line inside
    // the request body shows.
    EXPECT_EQ(runTask(account.prepareImageAsset("png", QStringLiteral("a.png"),
                                                QStringLiteral(" Image/PNG "))),
              QStringLiteral("a-1"));
    const RecordedRequest sent = server.requestsTo("POST", path).first();
    EXPECT_TRUE(sent.body.contains("creator_portfolio"));
    EXPECT_TRUE(sent.body.contains("Content-Type: image/png"));
    // The upload itself went through, so the caller gets a FormatException about the reply's
    // content. The url is not accepted in place of the id.
    try {
        runTask(
            account.prepareImageAsset("png", QStringLiteral("a.png"), QStringLiteral("image/png")));
        ADD_FAILURE() << "uploaded";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("图片上传响应缺少资产标识"));
    }
}

} // namespace
