#include "app/api/client/http_client_factory.h"
#include "app/api/companion/companion_status.h"
#include "app/api/media/image_upload_repository.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/models/user/ov_user.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("image-bytes", 11);

// The client's mapping of GET /me onto its user model: the root with the
// profile's fields and the creator flag copied up.
OVUser currentUserFrom(const json &data)
{
    // A copy, because fields are overwritten and removed below while `data` is still read. A
    // missing "profile" makes at() throw; a missing field inside it becomes null, or 0 for the
    // version.
    json root = data;
    const json &profile = data.at("profile");
    root["nickname"] = profile.value("nickname", json());
    root["avatar_url"] = profile.value("avatar_url", json());
    root["avatar_asset_id"] = profile.value("avatar_asset_id", json());
    root["profile_version"] = profile.value("version", json(0));
    // May be null for an account without a creator record, so is_object() has to be asked first:
    // value() throws on a json that is not an object.
    const json creator = data.value("creator", json());
    // Replaces the creator object in the root by a plain flag, true for the status "active" and
    // false for another status or no record.
    root["creator"] = creator.is_object() && creator.value("status", "") == "active";
    // Leaves the flag above as the root's statement on being a creator, without an id or status
    // beside it. Erasing a key that is absent does nothing.
    root.erase("creator_id");
    root.erase("creator_status");
    return OVUser::fromJson(root);
}

class StandinProfile : public StandinFixture
{
protected:
    // Kept in the fixture because the client that appClient() returns is built over this session's
    // store. Another call replaces it and destroys the session of the client made before, so a
    // test should use one such client at a time.
    std::unique_ptr<FakeSession> fake;

    NetworkClient appClient(const SignedIn &session)
    {
        fake = std::make_unique<FakeSession>(
            AuthTokenSnapshot{session.accessToken, session.refreshToken,
                              QStringLiteral("entry_home"), session.userId});
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        // As the app's client asks: with the second comment presentation.
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<CommentPresentationInterceptor>()}};
        return NetworkClient(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake->store(), options),
            nullptr);
    }

    HttpResult onboard(const SignedIn &session, json body)
    {
        return http->json("PUT", "/api/v1/me/onboarding", body, session.accessToken);
    }
};

TEST_F(StandinProfile, MeAnswersTheOwnProfileInBothShapesTheClientReads)
{
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult me = http->get("/api/v1/me", session.accessToken);
    ASSERT_EQ(me.status, 200);
    const json &data = me.data();
    for (const char *section :
         {"profile", "statistics", "creator", "creator_application", "capabilities"})
        EXPECT_TRUE(data[section].is_object()) << section;
    EXPECT_EQ(data["creator_application"]["status"], "none");
    EXPECT_EQ(data["profile"]["nickname"], "星河旅人");
    EXPECT_EQ(data["interests"].size(), 3u);
    EXPECT_EQ(data["personal_qr_code"], "sorvane://user/" + data["sorv_handle"].get<std::string>());

    const OVUser user = currentUserFrom(data);
    EXPECT_EQ(user.id(), session.userId);
    EXPECT_EQ(user.nickname(), QStringLiteral("星河旅人"));
    EXPECT_TRUE(user.creator());
    EXPECT_TRUE(user.canCreateChatGroup());
    EXPECT_FALSE(user.capabilities().canApplyCreator()) << "a creator already";
    // The same user as the sign-in result carried, but for the creator
    // record and what follows from it and the bound outside sign-ins, which
    // only the profile reads.
    const OVUser signedIn = OVUser::fromJson(session.data["user"]);
    // The three fields that may differ are set to what the sign-in result has, with `creator`
    // forced to false, and the rest of the user is then compared as a whole. A field that GET /me
    // fills differently from the sign-in therefore fails here without a line of its own.
    EXPECT_EQ(user.copyWith({.creator = false,
                             .authProviders = signedIn.authProviders(),
                             .capabilities = signedIn.capabilities()}),
              signedIn);
}

// The newcomer's whole onboarding: an avatar uploaded through the client's
// upload repository, then nickname and interests; the next sign-in goes home.
TEST_F(StandinProfile, OnboardingCompletesTheProfile)
{
    const SignedIn session = signIn(kNewcomerPhone);
    NetworkClient client = appClient(session);
    NetworkImageUploadRepository uploads(client);
    const UploadedImage avatar = runTask(uploads.uploadImage(
        kPng, QStringLiteral("avatar.png"), QStringLiteral("image/png"), QStringLiteral("avatar")));
    const QString url = avatar.requireUrl();
    const QString assetId = avatar.requireAssetId();
    EXPECT_TRUE(url.startsWith(server->origin() + "/media/images/"));
    // The upload answers an absolute URL, while send() takes a path, so the origin is cut off. No
    // token goes with the request: images are served without a sign-in.
    const HttpResult served = http->send("GET", url.mid(server->origin().size()));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, kPng);
    EXPECT_EQ(served.header("Content-Type"), QByteArray("image/png"));

    // The spaces around the nickname are there on purpose: it must come back trimmed. Interest ids
    // are sent as strings, since numbers are refused.
    const HttpResult done = onboard(session, {{"nickname", "  新朋友 "},
                                              {"interest_ids", {"101", "202", "303"}},
                                              {"avatar_asset_id", assetId.toStdString()},
                                              {"avatar_url", url.toStdString()}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    const OVUser user = currentUserFrom(done.data());
    EXPECT_EQ(user.nickname(), QStringLiteral("新朋友"));
    EXPECT_EQ(user.avatarAssetId(), assetId);
    // The first saved profile has version 1; before onboarding a newcomer's version is 0.
    EXPECT_EQ(user.profileVersion(), 1);
    EXPECT_EQ(done.data()["interests"][1]["name"], "甜品");

    clock->advance(std::chrono::seconds(61));
    EXPECT_EQ(signIn(kNewcomerPhone).data["next_step"], "entry_home");
}

// Each row breaks one rule, and the newcomer's profile must still be at version 0 at the end, so
// no refused body was stored in part.
TEST_F(StandinProfile, OnboardingIsValidated)
{
    const SignedIn newcomer = signIn(kNewcomerPhone);
    const SignedIn other = signIn(kCompletePhone);
    // Uploaded with the other account's token, which gives the newcomer an asset that exists but
    // is not theirs. The multipart body is written by hand: the boundary B from the Content-Type
    // header stands behind two dashes before each part and has two more after it at the end.
    const HttpResult upload = [&] {
        const QByteArray body = "--B\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\n"
                                "avatar\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; "
                                "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n" +
                                kPng + "\r\n--B--\r\n";
        return http->send("POST", "/api/v1/media/images", body,
                          {{"Content-Type", "multipart/form-data; boundary=B"},
                           {"Authorization", "Bearer " + other.accessToken.toLatin1()}});
    }();
    ASSERT_EQ(upload.status, 200);
    const json othersAvatar = upload.data();

    struct Case
    {
        const char *what;
        json body;
        int status;
        long long code;
        // Null where the row checks the status and code but not the wording.
        const char *message;
    };
    // The three ids that onboarding accepts in the test above, so the rows using them fail for
    // their nickname or avatar. The row with a repeated id also has three entries, but two
    // different ones do not satisfy the minimum of three.
    const json interests = {"101", "202", "303"};
    const Case cases[] = {
        {"two interests",
         {{"nickname", "a"}, {"interest_ids", {"101", "202"}}},
         400,
         40001,
         "请至少选择 3 个兴趣标签"},
        {"repeated interest",
         {{"nickname", "a"}, {"interest_ids", {"101", "101", "202"}}},
         400,
         40001,
         nullptr},
        {"unknown interest",
         {{"nickname", "a"}, {"interest_ids", {"101", "202", "999"}}},
         400,
         40001,
         "兴趣标签不存在"},
        {"numeric interest ids",
         {{"nickname", "a"}, {"interest_ids", {101, 202, 303}}},
         400,
         40001,
         nullptr},
        {"blank nickname",
         {{"nickname", "   "}, {"interest_ids", interests}},
         400,
         40001,
         "昵称需为 1-20 个字符"},
        {"long nickname",
         {{"nickname", std::string(21, 'x')}, {"interest_ids", interests}},
         400,
         40001,
         nullptr},
        {"control character",
         {{"nickname", "a\u0007b"}, {"interest_ids", interests}},
         400,
         40001,
         nullptr},
        {"someone else's avatar",
         {{"nickname", "a"},
          {"interest_ids", interests},
          {"avatar_asset_id", othersAvatar["asset_id"]},
          {"avatar_url", othersAvatar["url"]}},
         404,
         40401,
         "头像资产不存在或不属于当前用户"},
        {"avatar id without url",
         {{"nickname", "a"}, {"interest_ids", interests}, {"avatar_asset_id", "0123"}},
         400,
         40001,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = onboard(newcomer, c.body);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.code(), c.code);
        if (c.message) {
            EXPECT_EQ(result.message(), c.message);
        }
    }
    EXPECT_EQ(http->get("/api/v1/me", newcomer.accessToken).data()["profile"]["version"], 0);
}

TEST_F(StandinProfile, AnEmojiNicknameCountsAsAReaderSeesIt)
{
    const SignedIn newcomer = signIn(kNewcomerPhone);
    // 20 joined families: 20 characters to a reader, 100 UTF-16 code units.
    std::string families;
    // One family is three emoji held together by two joiners, so five code points that are shown
    // as one character. Twenty of them are exactly at the nickname's limit of 20, though a count
    // of code points would give 100.
    for (int i = 0; i < 20; ++i)
        families += "👨‍👩‍👧";
    const HttpResult done =
        onboard(newcomer, {{"nickname", families}, {"interest_ids", {"101", "202", "303"}}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    // Stored whole: nothing is cut off or normalised on the way.
    EXPECT_EQ(done.data()["profile"]["nickname"], families);
}

TEST_F(StandinProfile, PostSourceImagesAnswerASourceId)
{
    const SignedIn session = signIn(kCompletePhone);
    NetworkClient client = appClient(session);
    NetworkImageUploadRepository uploads(client);
    const UploadedImage image =
        runTask(uploads.uploadImage(kPng, QStringLiteral("p.png"), QStringLiteral("image/png"),
                                    NetworkImageUploadRepository::postSourcePurpose()));
    EXPECT_FALSE(image.requireAssetId().isEmpty());
    EXPECT_EQ(http->send("GET", image.requireUrl().mid(server->origin().size())).body, kPng);
    // An id that belongs to no upload.
    EXPECT_EQ(http->get("/media/images/" + QString(32, 'f')).status, 404);
    // With its slashes encoded the name stays a single path segment and is not shortened on the
    // way. A name with parent steps in it is answered like an unknown image.
    EXPECT_EQ(http->get("/media/images/..%2F..%2Fstandin.sqlite").status, 404);
}

TEST_F(StandinProfile, OwnContentDeletionAnswersWellFormedRefusals)
{
    const SignedIn session = signIn(kCompletePhone);
    // The codes tell the cases apart: 40401 for a post that does not exist, 40301 for one that
    // belongs to someone else, 40001 for a malformed path and 40101 without a token.
    EXPECT_EQ(http->del("/api/v2/me/content/post/999999", session.accessToken).code(), 40401);
    EXPECT_EQ(http->del("/api/v2/me/content/post/5", session.accessToken).code(), 40301)
        << "another account's post";
    EXPECT_EQ(http->del("/api/v2/me/content/story/5", session.accessToken).code(), 40001);
    // The id is refused for its leading zero instead of being read as 5.
    EXPECT_EQ(http->del("/api/v2/me/content/comment/05", session.accessToken).code(), 40001);
    EXPECT_EQ(http->del("/api/v2/me/content/post/5").code(), 40101);
}

// Asked without a token, since the catalogue has to be readable before sign-in.
TEST_F(StandinProfile, InterestCatalogueIsPublicAndComplete)
{
    const HttpResult result = http->get("/api/v1/interest-categories");
    ASSERT_EQ(result.status, 200);
    const json &categories = result.data();
    ASSERT_TRUE(categories.is_array());
    ASSERT_GE(categories.size(), 3u);
    for (const json &category : categories) {
        EXPECT_TRUE(category["code"].is_string());
        EXPECT_TRUE(category["name"].is_string());
        ASSERT_TRUE(category["interests"].is_array());
        EXPECT_FALSE(category["interests"].empty());
        for (const json &interest : category["interests"]) {
            // Onboarding takes interest ids as strings and refuses numbers, so the catalogue has
            // to hand them out in that form.
            EXPECT_TRUE(interest["id"].is_string());
            EXPECT_FALSE(interest["name"].get<std::string>().empty());
        }
    }
}

TEST_F(StandinProfile, CompanionStatusDecodesWithTheClientsModel)
{
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult result = http->get("/api/v1/companion/status", session.accessToken);
    ASSERT_EQ(result.status, 200);
    // Decoding with the client's own type also checks the names and types of the fields it reads.
    const CompanionStatus status = CompanionStatus::fromJson(result.data());
    EXPECT_TRUE(status.enabled);
    EXPECT_TRUE(status.historyEnabled);
    EXPECT_TRUE(status.salesEnabled);
    EXPECT_EQ(status.providerStatus, "none");
    EXPECT_EQ(http->get("/api/v1/companion/status").code(), 40101);
}

} // namespace
