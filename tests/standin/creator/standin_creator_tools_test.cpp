// The creator tools against the stand-in: the client's repositories as the
// creator pages use them, every write under the document's quoted version,
// and the control's decisions on applications and interest changes.

#include "app/api/client/http_client_factory.h"
#include "app/api/creator/creator_settings_repository.h"
#include "app/api/mine/network_mine_account_repository.h"
#include "app/api/mine/network_mine_repository.h"
#include "content/content_seed.h"
#include "tests/standin/standin_fixture.h"
#include "world/database.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Drives the creator side of the client's repositories against the fixture's HTTP server and
// checks the typed result, or the ApiException, that comes back. `clientOf` signs an account in
// and gives it a session and repositories of its own, so one test can act as two accounts. Posts
// and some media are put straight into the world behind the server, while `control` plays the
// reviewer who decides between two client calls. Versions come from a fetch or an earlier answer
// and are reused on purpose to provoke conflicts; `uuid` makes the keys, and a key is kept in a
// variable where a retry must repeat it.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Encodes a real 8 x 8 image in memory. The media entries built from it share the same bytes, so
// what tells them apart in the tests is their owner and purpose, not their content.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0x1E, 0x5E, 0x44));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class StandinCreatorTools : public StandinFixture
{
protected:
    // Members are destroyed in reverse order, so the repositories go before the client they share,
    // and the client before `tokens`, whose store it was built with. Keep `tokens` first.
    struct Client
    {
        FakeSession tokens;
        std::shared_ptr<NetworkClient> client;
        std::unique_ptr<NetworkMineAccountRepository> account;
        std::unique_ptr<NetworkMineRepository> mine;
        std::unique_ptr<NetworkCreatorSettingsRepository> settings;
        SignedIn session;
    };

    // The tokens are stored before the client is built, so its first request already goes out
    // signed in. The result lives on the heap, which keeps `tokens` at one address when ownership
    // moves to the test.
    std::unique_ptr<Client> clientOf(const QString &phone)
    {
        auto c = std::make_unique<Client>();
        c->session = signIn(phone);
        c->tokens.signIn(AuthTokenSnapshot{c->session.accessToken, c->session.refreshToken,
                                           QStringLiteral("entry_home"), c->session.userId});
        // The client runs on the fixture's clock and talks to the fixture's server, so both sides
        // agree on the time.
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        c->client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("orvat-1-cc"), c->tokens.store(),
                                              options),
            nullptr);
        c->account = std::make_unique<NetworkMineAccountRepository>(c->client);
        c->mine = std::make_unique<NetworkMineRepository>(c->client);
        c->settings = std::make_unique<NetworkCreatorSettingsRepository>(c->client);
        return c;
    }

    // The demo account's posts are personal ones: a few become its works.
    QList<qint64> creatorPostsOf(const SignedIn &session)
    {
        // The inner SELECT picks the user's three published posts with the lowest ids, whatever
        // their type. A second call therefore picks the same posts again and changes nothing, as
        // long as none was added or withdrawn in between.
        world()
            .db()
            .prepare("UPDATE content_posts SET post_type = 'creator' WHERE id IN (SELECT id FROM "
                     "content_posts WHERE author_user_id = ?1 AND status = 'published' "
                     "ORDER BY id LIMIT 3)")
            .bindAll(session.userId.toLongLong())
            .run();
        // Read back through the store rather than from the UPDATE, so the result holds what the
        // server itself regards as creator posts, in the order `authored` gives. Fewer than three
        // are possible, so callers that index the list check its size first.
        QList<qint64> ids;
        const auto page = world().content.posts.authored(session.userId.toLongLong(),
                                                         QStringLiteral("creator"), {}, 10);
        for (const auto &post : page.items) {
            if (post.isPublished())
                ids.append(post.id);
        }
        return ids;
    }

    // Sent without an access token; the decisions name the account by the phone number in the body
    // instead.
    HttpResult control(const QString &path, const json &body)
    {
        return http->json("PUT", path, body);
    }
};

TEST_F(StandinCreatorTools, TheHomepageIntroReachesThePublicHomepage)
{
    auto creator = clientOf(kCompletePhone);
    // Fetched first because the update must quote the current version.
    const CreatorHomepage homepage = runTask(creator->account->fetchCreatorHomepage());
    const QList<qint64> posts = creatorPostsOf(creator->session);
    ASSERT_GE(posts.size(), 2) << "the demo creator has works to feature";

    // The ids go in reversed to show that the order sent is kept, and the intro has spaces around
    // it to show that it is trimmed.
    const CreatorHomepage saved = runTask(creator->account->updateCreatorHomepage(
        homepage.version, {posts[1], posts[0]}, QStringLiteral("  每周更新城市漫步路线  ")));
    EXPECT_EQ(saved.version, homepage.version + 1);
    EXPECT_EQ(saved.intro, QStringLiteral("每周更新城市漫步路线"));
    EXPECT_EQ(creatorFeaturedPostIds(saved.featuredWorks), (QList<qint64>{posts[1], posts[0]}));

    // The public route takes the creator's id, which is not the user id of the session, so it is
    // looked up in the world.
    const qint64 creatorId =
        world().content.creators.byUserId(creator->session.userId.toLongLong())->id;
    const HttpResult detail = http->get(QStringLiteral("/api/v1/creators/%1").arg(creatorId),
                                        creator->session.accessToken);
    EXPECT_EQ(detail.data()["intro"], "每周更新城市漫步路线");
    EXPECT_EQ(detail.data()["pinned_works"][0]["post_id"], posts[1]);

    // The old version lost: the business code the pages turn into a reload offer.
    const ApiException stale = failureOf<ApiException>(
        creator->account->updateCreatorHomepage(homepage.version, {}, QStringLiteral("x")));
    EXPECT_EQ(stale.code(), 40904);
    EXPECT_EQ(stale.statusCode(), 409);
}

TEST_F(StandinCreatorTools, HomepageSettingsTakeAnOwnCoverAndCheckEveryField)
{
    auto creator = clientOf(kCompletePhone);
    auto other = clientOf(kNewcomerPhone);
    const CreatorHomepageSettings current =
        runTask(creator->account->fetchCreatorHomepageSettings());
    // Three images for one cover field: this one has the right owner and purpose, the next has the
    // wrong purpose, and the third belongs to another account.
    const QString cover =
        world().media.add(creator->session.userId.toLongLong(), QStringLiteral("creator_cover"),
                          QStringLiteral("image/png"), png(), clock->epochMillis());
    const QString portfolio =
        world().media.add(creator->session.userId.toLongLong(), QStringLiteral("creator_portfolio"),
                          QStringLiteral("image/png"), png(), 0);
    const QString theirs =
        world().media.add(other->session.userId.toLongLong(), QStringLiteral("creator_cover"),
                          QStringLiteral("image/png"), png(), 0);

    // A complete update that the server accepts, as the save after the loop shows. Each refused
    // case changes one field of a copy, so the error can be traced to that field.
    CreatorHomepageSettingsUpdate valid;
    valid.version = current.version;
    valid.coverAssetId = cover;
    valid.coverCropRatio = QStringLiteral("1:1");
    valid.featuredPostIds = creatorPostsOf(creator->session).mid(0, 1);
    // The empty middle link comes back as no value at all, and the spaces around "@bili" are gone
    // after saving.
    valid.socialLinks = CreatorSocialLinks::of(QStringLiteral("xhs.example/me"), QString(),
                                               QStringLiteral(" @bili "));
    // The demo creator's own community (私密社群) is offered as the entry.
    ASSERT_EQ(current.availableCommunities.size(), 1);
    EXPECT_EQ(current.availableCommunities.first().id, standin::kDemoOwnedCommunityId);
    // Taken from the list the server offered, as an id outside it is refused below. `first()`
    // needs a list that is not empty, which the ASSERT above ensures.
    valid.entryCommunityId = current.availableCommunities.first().id;

    struct Case
    {
        const char *what;
        std::function<void(CreatorHomepageSettingsUpdate &)> change;
        qint64 code;
    };
    // A stale version is a conflict, 40904, while a bad field is 40001. The lambdas that use
    // `theirs` or `portfolio` capture by reference, which holds because they run while this test's
    // locals are alive.
    const Case refused[] = {
        {"a stale version", [](auto &u) { u.version += 5; }, 40904},
        {"another account's cover", [&](auto &u) { u.coverAssetId = theirs; }, 40001},
        {"a portfolio image as cover", [&](auto &u) { u.coverAssetId = portfolio; }, 40001},
        {"an unknown ratio", [](auto &u) { u.coverCropRatio = QStringLiteral("2:1"); }, 40001},
        {"four works",
         [](auto &u) {
             u.featuredPostIds = {1, 2, 3, 4};
         },
         40001},
        {"someone else's post", [](auto &u) { u.featuredPostIds = {999999}; }, 40001},
        {"a community not offered", [](auto &u) { u.entryCommunityId = 999999; }, 40001},
    };
    // These run before the valid save and must leave the version alone. If one were accepted, the
    // version would move on and `valid` itself would be stale.
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        CreatorHomepageSettingsUpdate update = valid;
        c.change(update);
        EXPECT_EQ(
            failureOf<ApiException>(creator->account->updateCreatorHomepageSettings(update)).code(),
            c.code);
    }

    // Exactly one step above the fetched version: none of the refused updates counted.
    const CreatorHomepageSettings saved =
        runTask(creator->account->updateCreatorHomepageSettings(valid));
    EXPECT_EQ(saved.version, current.version + 1);
    EXPECT_EQ(saved.coverCropRatio, QStringLiteral("1:1"));
    EXPECT_TRUE(saved.coverUrl.contains(cover));
    EXPECT_EQ(saved.socialLinks.bilibili, QStringLiteral("@bili"));
    EXPECT_EQ(saved.socialLinks.weibo, std::nullopt);
    EXPECT_EQ(saved.entryCommunityId, valid.entryCommunityId);

    // The featured works are one list: the homepage document moved on too.
    const CreatorHomepage homepage = runTask(creator->account->fetchCreatorHomepage());
    // The update went to the settings document, but the read goes through the homepage, so this
    // fails if the two keep separate lists.
    EXPECT_EQ(creatorFeaturedPostIds(homepage.featuredWorks), valid.featuredPostIds);
    EXPECT_EQ(failureOf<ApiException>(other->account->fetchCreatorHomepageSettings()).code(), 40401)
        << "not a creator";
}

TEST_F(StandinCreatorTools, CreatorSettingsAndAnInterestChangeUnderReview)
{
    auto creator = clientOf(kCompletePhone);
    // Not const, because the fetched object is edited and sent back whole, together with the
    // version it was read at.
    CreatorSettings settings = runTask(creator->settings->fetchSettings());
    settings.directMessagePolicy = QStringLiteral("mutual");
    settings.autoReplyEnabled = true;
    settings.autoReplyContent = QStringLiteral("稍后回复");
    const CreatorSettings saved = runTask(creator->settings->updateSettings(settings));
    EXPECT_EQ(saved.version, settings.version + 1);
    EXPECT_EQ(saved.directMessagePolicy, QStringLiteral("mutual"));
    EXPECT_EQ(saved.autoReplyContent, QStringLiteral("稍后回复"));
    // `settings` still carries the version from before the save, so sending the same object a
    // second time is refused as stale.
    EXPECT_EQ(failureOf<ApiException>(creator->settings->updateSettings(settings)).code(), 40904);

    // A change request names the interests it starts from as well as the new ones, so the current
    // ids are collected first.
    QStringList base;
    for (const CreatorInterest &interest : saved.mainInterests)
        base.append(interest.id);
    // Kept in a variable because the retry below must send the same key; a new key would count as
    // a second request.
    const QString key = uuid();
    const CreatorInterestChange change = runTask(creator->settings->submitInterestChange(
        base, saved.creatorInterestVersion, key, {QStringLiteral("502")}));
    EXPECT_EQ(change.status, QStringLiteral("pending"));
    EXPECT_EQ(change.interests.first().name, QStringLiteral("摄影"));
    // A retry whose first answer was lost gets that answer, nothing more.
    EXPECT_EQ(runTask(creator->settings->submitInterestChange(base, saved.creatorInterestVersion,
                                                              key, {QStringLiteral("502")})),
              change);
    // A new key and another interest make this a separate request, which is refused while the
    // first is pending, even though it quotes the same base and version.
    EXPECT_EQ(failureOf<ApiException>(
                  creator->settings->submitInterestChange(base, saved.creatorInterestVersion,
                                                          uuid(), {QStringLiteral("503")}))
                  .code(),
              40901)
        << "one change at a time";
    EXPECT_EQ(runTask(creator->settings->fetchSettings()).pendingInterestChange->status,
              QStringLiteral("pending"));

    EXPECT_EQ(control(QStringLiteral("/control/creator-interest-changes/decision"),
                      {{"phone", kCompletePhone.toStdString()},
                       {"decision", "reject"},
                       {"note", "标签与作品不符"}})
                  .status,
              200);
    // A rejected change stays in the settings with its note, so the creator can read why.
    const CreatorSettings rejected = runTask(creator->settings->fetchSettings());
    EXPECT_EQ(rejected.pendingInterestChange->status, QStringLiteral("rejected"));
    EXPECT_EQ(rejected.pendingInterestChange->reviewReasonNote, QStringLiteral("标签与作品不符"));

    // After the rejection a new change can be filed. `base` is still right, since a rejection
    // leaves the main interests as they were; the version is taken from the latest fetch.
    runTask(
        creator->settings->submitInterestChange(base, rejected.creatorInterestVersion, uuid(),
                                                {QStringLiteral("502"), QStringLiteral("503")}));
    control(QStringLiteral("/control/creator-interest-changes/decision"),
            {{"phone", kCompletePhone.toStdString()}, {"decision", "approve"}});
    const CreatorSettings approved = runTask(creator->settings->fetchSettings());
    // Approval clears the entry, unlike a rejection: the interests themselves now show the result,
    // and their version is one higher.
    EXPECT_EQ(approved.pendingInterestChange, std::nullopt);
    EXPECT_EQ(approved.creatorInterestVersion, rejected.creatorInterestVersion + 1);
    EXPECT_EQ(approved.mainInterests, (QList<CreatorInterest>{{"502", "摄影"}, {"503", "阅读"}}));
}

TEST_F(StandinCreatorTools, AnApplicationIsFiledOnceAndApprovalMakesACreator)
{
    const QString phone = QStringLiteral("13800000004");
    // An account with no application yet, which the status "none" confirms, so the filing rules
    // start from an empty state.
    auto applicant = clientOf(phone);
    EXPECT_EQ(runTask(applicant->account->fetchLatestCreatorApplication()).status,
              QStringLiteral("none"));
    // Uploaded through the client, as the application page would do it; the avatar after it is put
    // straight into the world.
    const QString image = runTask(applicant->account->prepareImageAsset(
        png(), QStringLiteral("work.png"), QStringLiteral("image/png")));
    // Owned by the applicant but stored for another purpose, so only the purpose can be the ground
    // for refusing it as a portfolio image.
    const QString avatar =
        world().media.add(applicant->session.userId.toLongLong(), QStringLiteral("avatar"),
                          QStringLiteral("image/png"), png(), 0);
    const QString intro = QStringLiteral("记录城市里的咖啡馆和展览");

    struct Case
    {
        const char *what;
        QStringList interests;
        QString intro;
        QStringList portfolio;
    };
    // The fourth row has 12 characters as sent, but 9 once the two spaces before and the one after
    // are trimmed, so it is refused only if the length is counted after trimming. The valid
    // `intro` has 12 without any spaces.
    const Case refused[] = {
        {"no interest", {}, intro, {}},
        {"four interests", {"101", "102", "103", "104"}, intro, {}},
        {"an unknown interest", {"999"}, intro, {}},
        {"nine characters", {"201"}, QStringLiteral("  一二三四五六七八九 "), {}},
        {"an avatar as portfolio", {"201"}, intro, {avatar}},
    };
    // Each attempt gets a new key, so none is answered as a retry of another. None may leave a
    // pending application behind either, or the valid one below would be refused.
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf<ApiException>(applicant->mine->createCreatorApplication(
                                              uuid(), c.interests, c.intro, c.portfolio))
                      .statusCode(),
                  400);
    }

    // Shared by the filing and its retry, which must return the same application id.
    const QString key = uuid();
    const MineCreatorApplication filed = runTask(applicant->mine->createCreatorApplication(
        key, {QStringLiteral("201"), QStringLiteral("501")}, intro, {image}));
    EXPECT_EQ(filed.status, QStringLiteral("pending"));
    EXPECT_EQ(runTask(applicant->mine->createCreatorApplication(
                          key, {QStringLiteral("201"), QStringLiteral("501")}, intro, {image}))
                  .id,
              filed.id)
        << "a retry with the same key files nothing new";
    // Valid in itself, so the pending application is the reason for the refusal. The code is the
    // same 40901 as for a second interest change.
    EXPECT_EQ(failureOf<ApiException>(applicant->mine->createCreatorApplication(
                                          uuid(), {QStringLiteral("201")}, intro, {}))
                  .code(),
              40901)
        << "one pending application at a time";

    control(QStringLiteral("/control/creator-applications/decision"),
            {{"phone", phone.toStdString()}, {"decision", "reject"}, {"note", "作品不足"}});
    // The rejected application is still the latest one and keeps what was filed: the reviewer's
    // note is added, and both interests, 201 and 501, are there.
    const MineCreatorApplication rejected =
        runTask(applicant->account->fetchLatestCreatorApplication());
    EXPECT_EQ(rejected.status, QStringLiteral("rejected"));
    EXPECT_EQ(rejected.reviewReasonNote, QStringLiteral("作品不足"));
    ASSERT_EQ(rejected.mainInterests.size(), 2);

    // A rejection frees the place for a new application. This one has no portfolio and is
    // accepted, so the empty portfolios in the refused rows were not what failed there.
    runTask(applicant->mine->createCreatorApplication(uuid(), {QStringLiteral("201")}, intro, {}));
    control(QStringLiteral("/control/creator-applications/decision"),
            {{"phone", phone.toStdString()}, {"decision", "approve"}});
    // Approval shows in three places: the creator's status, a creator id that now exists, and the
    // application itself.
    const MineProfile profile = runTask(applicant->mine->fetchDisplayProfile(StoredCopies::Skip));
    EXPECT_EQ(profile.creatorStatus, QStringLiteral("active"));
    EXPECT_TRUE(profile.creatorId.has_value());
    EXPECT_EQ(profile.creatorApplication.status, QStringLiteral("approved"));
    // The homepage starts out with the intro from the application, although nothing was saved to
    // it.
    EXPECT_EQ(runTask(applicant->account->fetchCreatorHomepage()).intro, intro);
}

} // namespace
