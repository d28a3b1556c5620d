// The account's own settings as the stand-in keeps them: profile edits,
// profile options, the public number, privacy, the block list, contact
// discovery and account cancellation.
#include "app/api/client/http_client_factory.h"
#include "app/api/mine/network_mine_account_repository.h"
#include "account/account_settings_endpoints.h"
#include "account/china_regions.h"
#include "tests/standin/standin_social_fixture.h"
#include "account/account_settings_seed.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

#include <QSet>
#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kNewcomerPhone = QStringLiteral("13800000002");
// The cancellation test needs this account because the password it sends is checked against a
// stored one; the first account has none.
const QString kPasswordPhone = QString::fromLatin1(standin::kPasswordDemoPhone);

// The helpers fill a request in the order method, path, body, idempotency key, expected version,
// extra headers, and hand it to call() with the phone of the acting account. They return the raw
// answer, so a test can check refusals as well as successes.
class StandinAccountSettings : public StandinSocial
{
protected:
    // The version is optional so that a test can leave it out; such an edit is refused with 40904,
    // just like one with a wrong version.
    HttpResult patchProfile(const QString &phone, const json &body, std::optional<qint64> version)
    {
        return call(phone, {"PATCH", QStringLiteral("/api/v1/me/profile"), body, {}, version, {}});
    }
    // Asks the server each time. Read it before an edit, because a successful edit raises the
    // number by one and the old value then conflicts.
    qint64 profileVersion(const QString &phone)
    {
        return get(phone, QStringLiteral("/api/v1/me")).data()["profile"]["version"].get<qint64>();
    }
    HttpResult put(const QString &phone, const QString &path, const json &body)
    {
        return call(phone, {"PUT", path, body, {}, {}, {}});
    }
    HttpResult post(const QString &phone, const QString &path, const json &body)
    {
        return call(phone, {"POST", path, body, {}, {}, {}});
    }
    // The caller chooses the key: the same one again is a repeat of the first request, a new one
    // is a new request, and nullopt sends none.
    HttpResult unblock(const QString &phone, qint64 userId, std::optional<QString> key)
    {
        return call(phone, {"DELETE",
                            QStringLiteral("/api/v1/users/%1/block").arg(userId),
                            std::nullopt,
                            key,
                            {},
                            {}});
    }
    // Takes a fresh key on each call, so two calls are two separate requests and not a repeat of
    // one. Blocking also ends a friendship between the two accounts.
    HttpResult block(const QString &phone, qint64 userId)
    {
        return call(phone, {"PUT",
                            QStringLiteral("/api/v1/users/%1/block").arg(userId),
                            json::object(),
                            newKey(),
                            {},
                            {}});
    }
    // Keeps the order in which the server lists the accounts, which the paging test relies on. It
    // reads a single page, so a list longer than 50 would come back cut.
    std::vector<std::string> blockedIds(const QString &phone)
    {
        std::vector<std::string> ids;
        // Held by name: a range over a member of a temporary would dangle.
        const json data = get(phone, QStringLiteral("/api/v1/me/blocked_users?limit=50")).data();
        // Ids travel as JSON strings, so they are compared with std::to_string of the numeric id.
        for (const json &item : data["items"])
            ids.push_back(item["blocked_user_id"].get<std::string>());
        return ids;
    }
    // The app's own client, signed in as `phone`.
    NetworkMineAccountRepository accountClient(const QString &phone)
    {
        // The session is kept in the fixture so that it outlives this function. A second call
        // replaces it, so a test should work with one client at a time.
        fake = std::make_unique<FakeSession>(
            AuthTokenSnapshot{token(phone), QStringLiteral("unused"), QStringLiteral("entry_home"),
                              QString::number(idOf(phone))});
        AppClientOptions options;
        // The client runs on the fixture's clock, so both sides of a test agree on the time.
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        return NetworkMineAccountRepository(std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake->store(), options),
            nullptr));
    }

    // Returns the raw answer instead of a signed-in session, because the cancellation test has to
    // see the refusal code too. Each call carries a new request id, so a second sign-in is not
    // taken for a repeat of the first.
    HttpResult passwordSignIn()
    {
        return http->json(
            "POST", "/api/v1/auth/sessions",
            {{"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
             {"login_type", "password"},
             {"phone_country_code", "+86"},
             {"phone", kPasswordPhone.toStdString()},
             {"password", "abc12345"}});
    }

    // Empty until accountClient() is called.
    std::unique_ptr<FakeSession> fake;
};

// Every "If-Match" that is not the current version between double quotes is
// the same conflict, whatever its form: the editor reloads and nothing changes.
TEST_F(StandinAccountSettings, AProfileEditNamingNoCurrentQuotedVersionIsAConflict)
{
    const qint64 version = profileVersion(kStarPhone);
    const QByteArray current = QByteArray::number(version);
    // With a current version of 7, the rows send no header, 7, "6", W/"7" and *. The one accepted
    // form would be "7" with its quotes.
    const struct
    {
        const char *what;
        std::optional<QByteArray> ifMatch;
    } forms[] = {
        {"missing", std::nullopt},
        {"unquoted current", current},
        {"quoted stale", '"' + QByteArray::number(version - 1) + '"'},
        {"weak current", "W/\"" + current + '"'},
        {"any", "*"},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.what);
        // The header is written by hand and the version slot stays empty, so the text reaches the
        // server exactly as the table gives it.
        StandinHttp::Headers headers;
        if (f.ifMatch)
            headers.append({"If-Match", *f.ifMatch});
        const HttpResult refused = call(kStarPhone, {"PATCH",
                                                     QStringLiteral("/api/v1/me/profile"),
                                                     json{{"nickname", "改名"}},
                                                     {},
                                                     std::nullopt,
                                                     headers});
        // The HTTP status is 409 and the code in the body is 40904; the code tells a stale version
        // apart from a conflict over a taken value, which is 40901.
        EXPECT_EQ(refused.status, 409) << refused.body.toStdString();
        EXPECT_EQ(refused.code(), 40904);
    }
    // The unchanged number shows that none of the refused edits was saved. The same nickname then
    // passes with the right version, so the header alone was the reason for the refusals.
    EXPECT_EQ(profileVersion(kStarPhone), version);
    EXPECT_EQ(patchProfile(kStarPhone, {{"nickname", "改名"}}, version).status, 200);
}

TEST_F(StandinAccountSettings, AProfileEditIsCheckedAgainstItsVersionAndItsRules)
{
    const qint64 version = profileVersion(kStarPhone);
    // The bio has spaces around it that saving removes. The three region codes belong together,
    // city within province and district within city, so changing one of them alone can break the
    // set.
    const json valid = {{"nickname", "星河旅人🧑‍🚀"},
                        {"bio", "  喜欢走路  "},
                        {"gender", "female"},
                        {"birthday", "1995-02-28"},
                        {"occupation_code", "design"},
                        {"region_province_code", "110000"},
                        {"region_city_code", "110100"},
                        {"region_district_code", "110101"}};
    // `change` is laid over the valid body, so a row breaks one rule while the other fields stay
    // good.
    struct Case
    {
        const char *what;
        json change;
    };
    // The date 1995-02-30 has the right shape but does not exist in the calendar. The occupation
    // "unnamed" is refused like an unknown one. The district 440104 is a code that does not lie in
    // the city 110100, and a null province leaves the city without its parent.
    const Case refused[] = {
        {"blank nickname", {{"nickname", "   "}}},
        {"21 characters", {{"nickname", std::string(21, 'a')}}},
        {"long bio", {{"bio", std::string(241, 'b')}}},
        {"gender", {{"gender", "other"}}},
        {"tomorrow", {{"birthday", "2999-01-01"}}},
        {"no date", {{"birthday", "1995-02-30"}}},
        {"occupation", {{"occupation_code", "astronaut"}}},
        {"blank occupation", {{"occupation_code", "unnamed"}}},
        {"district of another city", {{"region_district_code", "440104"}}},
        {"city without province", {{"region_province_code", nullptr}}},
        {"an avatar of nobody", {{"avatar_asset_id", "nope"}, {"avatar_url", "http://x/y"}}},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        // Starts from a fresh copy for each row; otherwise the faults of earlier rows would add up
        // and hide the one being tested.
        json body = valid;
        body.update(c.change);
        // An avatar id that matches no asset is a missing thing, 404, while the other rows are bad
        // values, 400.
        const int status = c.change.contains("avatar_asset_id") ? 404 : 400;
        EXPECT_EQ(patchProfile(kStarPhone, body, version).status, status);
    }
    // These bodies are valid, so the version alone refuses them. A version that is ahead of the
    // current one conflicts just as a stale one does.
    EXPECT_EQ(patchProfile(kStarPhone, valid, version + 1).code(), 40904);
    EXPECT_EQ(patchProfile(kStarPhone, valid, std::nullopt).code(), 40904);
    EXPECT_EQ(profileVersion(kStarPhone), version); // nothing was saved

    const HttpResult saved = patchProfile(kStarPhone, valid, version);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const json profile = get(kStarPhone, QStringLiteral("/api/v1/me")).data()["profile"];
    // One save adds one, however many fields it changes.
    EXPECT_EQ(profile["version"], version + 1);
    EXPECT_EQ(profile["nickname"], "星河旅人🧑‍🚀"); // one character for the emoji
    EXPECT_EQ(profile["bio"], "喜欢走路");
    EXPECT_EQ(profile["occupation_name"], "设计/创意");
    // Only codes were sent; the names come from the server's catalogue. For this municipality the
    // province and the city carry the same name.
    EXPECT_EQ(profile["region"]["province_name"], "北京市");
    EXPECT_EQ(profile["region"]["city_name"], "北京市");
    EXPECT_EQ(profile["region"]["district_name"], "东城区");
    // The answer to the edit holds the same profile as a later read, so a caller can show it
    // without asking again.
    EXPECT_EQ(saved.data()["profile"], profile);

    // A city without districts, and a gender taken back.
    json dongguan = valid;
    dongguan.update(
        {{"gender", nullptr}, {"region_province_code", "440000"}, {"region_city_code", "441900"}});
    // The district is left out, not sent as null. The one saved before, 110101, must not linger
    // under the new city, which is why the read below expects an empty code.
    dongguan.erase("region_district_code");
    // The first save moved the account to version + 1, so this edit has to name that number.
    ASSERT_EQ(patchProfile(kStarPhone, dongguan, version + 1).status, 200);
    const json after = get(kStarPhone, QStringLiteral("/api/v1/me")).data()["profile"];
    EXPECT_EQ(after["gender"], nullptr);
    EXPECT_EQ(after["region"]["city_name"], "东莞市");
    EXPECT_EQ(after["region"]["district_code"], "");
}

TEST_F(StandinAccountSettings, ProfileOptionsServeTheCatalogueAndOccupations)
{
    NetworkMineAccountRepository client = accountClient(kStarPhone);
    const ChinaRegionCatalog catalog = runTask(client.fetchChinaRegions());
    // Stops the test here if the list is too short, since the next lines index into it.
    ASSERT_GE(catalog.provinces.size(), 4);
    EXPECT_EQ(catalog.provinces[0].name, QStringLiteral("北京市"));
    EXPECT_EQ(catalog.provinces[0].children[0].name, QStringLiteral("北京市")); // a municipality
    bool cityWithoutDistricts = false;
    for (const ChinaRegionNode &province : catalog.provinces)
        for (const ChinaRegionNode &city : province.children)
            cityWithoutDistricts = cityWithoutDistricts || city.children.isEmpty();
    EXPECT_TRUE(cityWithoutDistricts);

    const json occupations =
        get(kStarPhone, QStringLiteral("/api/v1/profile-options/occupations")).data();
    // The raw answer holds one occupation with an empty name. The client's list is one shorter
    // than the raw one, so the expected size subtracts it.
    int blank = 0;
    for (const json &occupation : occupations)
        blank += occupation["name"] == "" ? 1 : 0;
    EXPECT_EQ(blank, 1);
    EXPECT_EQ(runTask(client.fetchOccupationOptions()).size(), qsizetype(occupations.size()) - 1);
}

TEST_F(StandinAccountSettings, TheFullSizeCatalogueHasEveryProvinceCityAndDistrict)
{
    // The argument asks for the full-size catalogue directly, without going through the endpoint.
    const auto &provinces = standin::chinaRegions(true);
    qsizetype cities = 0;
    qsizetype districts = 0;
    for (const auto &province : provinces) {
        cities += province.children.size();
        for (const auto &city : province.children)
            districts += city.children.size();
    }
    // The number of provinces is exact, while cities and districts have lower bounds, so those two
    // can change a little without breaking the test.
    EXPECT_EQ(provinces.size(), 34);
    EXPECT_GE(cities, 300);
    EXPECT_GE(districts, 2900);
    // Every code names one place.
    QSet<QString> codes;
    // Counts each place as it is visited, while the set keeps a repeated code once. Codes A, B, B
    // would give 3 nodes and 2 codes, and the comparison would fail. All three levels share one
    // set, so a city may not reuse a district's code either.
    qsizetype nodes = 0;
    for (const auto &province : provinces) {
        codes.insert(province.code);
        ++nodes;
        for (const auto &city : province.children) {
            codes.insert(city.code);
            ++nodes;
            for (const auto &district : city.children) {
                codes.insert(district.code);
                ++nodes;
            }
        }
    }
    EXPECT_EQ(codes.size(), nodes);
}

TEST_F(StandinAccountSettings, ThePublicNumberChangesOncePerCooldownAndSearchFindsTheNewOne)
{
    // The first account changed its number ten days ago.
    const json star = get(kStarPhone, QStringLiteral("/api/v1/me/sorv-id")).data();
    // Ten of the 180 days have passed, so 170 remain and the change is refused.
    EXPECT_EQ(star["can_change"], false);
    EXPECT_EQ(star["cooldown_days"], 180);
    EXPECT_TRUE(star["next_change_at"].is_string());
    const std::string starNumber = star["sorv_id"].get<std::string>();
    // The new number is well formed and the current one is named correctly, so the 403 comes from
    // the cooldown alone.
    EXPECT_EQ(put(kStarPhone, QStringLiteral("/api/v1/me/sorv-id"),
                  {{"sorv_id", "star_new1"}, {"expected_current_id", starNumber}})
                  .status,
              403);

    const json mine = get(kNewcomerPhone, QStringLiteral("/api/v1/me/sorv-id")).data();
    // The rest of the test needs an account that may still change its number, so it stops here
    // otherwise.
    ASSERT_EQ(mine["can_change"], true);
    const std::string current = mine["sorv_id"].get<std::string>();
    const QString path = QStringLiteral("/api/v1/me/sorv-id");
    struct Case
    {
        json body;
        long long code;
    };
    // The first number starts with a digit and the second has five characters, both bad values.
    // The third is well formed but names a current number that is not the account's own, which is
    // a conflict like a stale version.
    const Case refused[] = {
        {{{"sorv_id", "1abcdef"}, {"expected_current_id", current}}, 40001},
        {{{"sorv_id", "abc12"}, {"expected_current_id", current}}, 40001},
        {{{"sorv_id", "newcomer_1"}, {"expected_current_id", "someone_else"}}, 40904},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(put(kNewcomerPhone, path, c.body).code(), c.code);
    }
    // A number another account holds is taken, whatever its case.
    world()
        .db()
        .prepare("UPDATE users SET sorv_handle = 'Taken_One' WHERE phone = ?1")
        .bindAll(kMaplePhone)
        .run();
    // The stored number is "Taken_One" and the request asks for "taken_one". The code is 40901,
    // not 40904, because the caller's own number was named correctly.
    EXPECT_EQ(
        put(kNewcomerPhone, path, {{"sorv_id", "taken_one"}, {"expected_current_id", current}})
            .code(),
        40901);

    // Read after the refusals. They neither changed the account nor started its cooldown, or the
    // change below would fail.
    const qint64 version = profileVersion(kNewcomerPhone);
    const HttpResult changed =
        put(kNewcomerPhone, path, {{"sorv_id", "Newcomer_01"}, {"expected_current_id", current}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    EXPECT_EQ(changed.data()["sorv_id"], "Newcomer_01");
    EXPECT_EQ(changed.data()["can_change"], false);
    // The number is part of the profile, so changing it also raises the profile version. An edit
    // still holding the old version would then get 40904.
    EXPECT_EQ(changed.data()["profile_version"], version + 1);
    EXPECT_EQ(get(kNewcomerPhone, QStringLiteral("/api/v1/me")).data()["sorv_handle"],
              "Newcomer_01");

    // The search ignores case and answers with the spelling that was stored.
    const json found =
        get(kStarPhone, QStringLiteral("/api/v1/friend_candidates?keyword=newcomer_01")).data();
    ASSERT_EQ(found["items"].size(), 1u);
    EXPECT_EQ(found["items"][0]["sorv_handle"], "Newcomer_01");
}

TEST_F(StandinAccountSettings, PostVisibilityIsKeptPerAccountAndDecidesWhoSeesPosts)
{
    const QString path = QStringLiteral("/api/v1/me/privacy-settings");
    // Public is the value of an account that has not chosen one.
    EXPECT_EQ(get(kStarPhone, path).data(), (json{{"post_visibility", "public"}}));
    EXPECT_EQ(put(kStarPhone, path, {{"post_visibility", "everyone"}}).code(), 40001);

    const qint64 star = idOf(kStarPhone);
    const qint64 maple = idOf(kMaplePhone); // a friend
    const qint64 qing = idOf(kQingPhone);   // not one
    struct Case
    {
        const char *visibility;
        bool friendSees;
        bool strangerSees;
    };
    // The rows run on the same account, each replacing the setting of the one before.
    for (const Case &c : {Case{"public", true, true}, Case{"friends", true, false},
                          Case{"private", false, false}}) {
        SCOPED_TRACE(c.visibility);
        ASSERT_EQ(put(kStarPhone, path, {{"post_visibility", c.visibility}}).data(),
                  (json{{"post_visibility", c.visibility}}));
        // The owner of the posts comes first and the viewer second; swapping them would test the
        // setting of the wrong account.
        EXPECT_EQ(standin::mayViewPostsOf(world(), star, maple), c.friendSees);
        EXPECT_EQ(standin::mayViewPostsOf(world(), star, qing), c.strangerSees);
        // Holds in each row, including "private": the setting does not apply to the owner.
        EXPECT_TRUE(standin::mayViewPostsOf(world(), star, star));
    }
    // The first account ends the loop on "private", so this would show a setting that had leaked
    // to other accounts.
    EXPECT_EQ(get(kMaplePhone, path).data()["post_visibility"], "public");
}

TEST_F(StandinAccountSettings, AProfileReadFollowsBlocksEitherWayAndThePostVisibility)
{
    const qint64 star = idOf(kStarPhone);
    const qint64 qing = idOf(kQingPhone);
    const QString qingsView = QStringLiteral("/api/v1/users/%1/profile").arg(star);
    const QString qingsPosts = QStringLiteral("/api/v1/users/%1/posts").arg(star);

    ASSERT_EQ(put(kStarPhone, QStringLiteral("/api/v1/me/privacy-settings"),
                  {{"post_visibility", "private"}})
                  .status,
              200);
    // A private setting empties the posts but leaves the profile readable, so the status stays
    // 200. A block, further down, hides the whole profile.
    const HttpResult hidden = get(kQingPhone, qingsView);
    ASSERT_EQ(hidden.status, 200);
    EXPECT_TRUE(hidden.data()["recent_posts"]["items"].empty());
    EXPECT_TRUE(get(kQingPhone, qingsPosts).data()["items"].empty());

    // One side blocks, and the loop then reads in both directions: the blocked account looking at
    // the blocker, and the blocker looking at the blocked account. Both get the same answer.
    ASSERT_EQ(block(kStarPhone, qing).status, 200);
    for (const auto &[viewer, path] :
         {std::pair{kQingPhone, qingsView},
          std::pair{kStarPhone, QStringLiteral("/api/v1/users/%1/profile").arg(qing)}}) {
        const HttpResult blocked = get(viewer, path);
        EXPECT_EQ(blocked.status, 404);
        EXPECT_EQ(blocked.code(), 40401);
        EXPECT_EQ(blocked.message(), "当前为黑名单用户");
    }
    // Read while the posts are private and a block is in place, so neither rule may catch an
    // account looking at itself.
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/users/%1/profile").arg(star)).status, 200)
        << "one's own profile is never hidden";
}

TEST_F(StandinAccountSettings, TheBlockListPagesNewestFirstAndUnblockingKeepsFriendshipsEnded)
{
    // Three seeded, then a friend blocked now.
    const qint64 maple = idOf(kMaplePhone);
    ASSERT_EQ(block(kStarPhone, maple).status, 200);
    const std::vector<std::string> all = blockedIds(kStarPhone);
    ASSERT_EQ(all.size(), 4u);
    // The block made a moment ago comes first, so the last entry is the oldest of the seeded ones.
    EXPECT_EQ(all.front(), std::to_string(maple));

    NetworkMineAccountRepository client = accountClient(kStarPhone);
    // Four entries in pages of three give 3 and then 1. The cursor of the first page is what leads
    // to the second, so the test stops if it is missing.
    const MineBlockedUsersPage first = runTask(client.fetchBlockedUsers(std::nullopt, 3));
    ASSERT_EQ(first.items.size(), 3);
    EXPECT_TRUE(first.hasMore);
    ASSERT_TRUE(first.nextCursor);
    const MineBlockedUsersPage second = runTask(client.fetchBlockedUsers(first.nextCursor, 3));
    ASSERT_EQ(second.items.size(), 1);
    EXPECT_FALSE(second.hasMore);
    // The last entry of the single long page is also the last one reached by paging, so the cursor
    // neither skips nor repeats an entry here.
    EXPECT_EQ(second.items[0].userId.toStdString(), all.back());
    EXPECT_EQ(second.items[0].nickname, QStringLiteral("广告推销号"));

    // Unblocking: a repeat answers the first result, a new key finds nothing.
    const QString key = newKey();
    const HttpResult lifted = unblock(kStarPhone, maple, key);
    ASSERT_EQ(lifted.status, 200) << lifted.body.toStdString();
    EXPECT_EQ(unblock(kStarPhone, maple, key).data(), lifted.data());
    // The block is already gone, so a new request has nothing to lift. Only the key makes the
    // repeat above succeed.
    EXPECT_EQ(unblock(kStarPhone, maple, newKey()).status, 404);
    // The missing key is reported even though no block is left to lift, so the key is checked
    // before the block is looked up.
    EXPECT_EQ(unblock(kStarPhone, maple, std::nullopt).code(), 40001);
    EXPECT_EQ(blockedIds(kStarPhone).size(), 3u);
    // The two were friends before the block. Lifting it does not bring the friendship back.
    EXPECT_FALSE(world().friendships.areFriends(idOf(kStarPhone), maple));

    // Through the app's client, with an id as the list gives it.
    runTask(client.unblockUser(QString::fromStdString(all.back()), newKey().toLower()));
    // `all` was read before the first unblocking, but its last entry is a seeded block that still
    // stood. Four entries less two lifted blocks leaves two.
    EXPECT_EQ(blockedIds(kStarPhone).size(), 2u);
}

TEST_F(StandinAccountSettings, TheFirstAccountHasWeixinBound)
{
    const json me = get(kStarPhone, QStringLiteral("/api/v1/me")).data();
    EXPECT_EQ(me["auth_providers"], json::array({"weixin"}));
    // An account with no provider gets an empty array, not null or an absent field.
    EXPECT_EQ(get(kMaplePhone, QStringLiteral("/api/v1/me")).data()["auth_providers"],
              json::array());
}

TEST_F(StandinAccountSettings, ContactDiscoveryNeedsTheCurrentNoticeToBeAcknowledged)
{
    const QString path = QStringLiteral("/api/v1/me/contact-discovery-settings");
    // An account starts discoverable with the notice not yet acknowledged; the two flags are
    // separate.
    EXPECT_EQ(get(kStarPhone, path).data(), (json{{"discoverable", true},
                                                  {"notice_acknowledged", false},
                                                  {"required_notice_version", 1}}));
    const QString acknowledgements = path + QStringLiteral("/acknowledgements");
    // Version 2 is not the required version 1, so acknowledging it is a conflict, even though the
    // number is higher.
    EXPECT_EQ(
        post(kStarPhone, acknowledgements, {{"discoverable", true}, {"notice_version", 2}}).code(),
        40901);
    // The string "true" is not accepted for a boolean.
    EXPECT_EQ(post(kStarPhone, acknowledgements, {{"discoverable", "true"}, {"notice_version", 1}})
                  .code(),
              40001);
    // One request records both the acknowledgement and the choice, so an account can acknowledge
    // the notice and opt out at once.
    EXPECT_EQ(
        post(kStarPhone, acknowledgements, {{"discoverable", false}, {"notice_version", 1}}).data(),
        (json{{"discoverable", false},
              {"notice_acknowledged", true},
              {"required_notice_version", 1}}));
    // A fresh read shows that the choice was stored, and the second account shows that it belongs
    // to one account.
    EXPECT_EQ(get(kStarPhone, path).data()["discoverable"], false);
    EXPECT_EQ(get(kMaplePhone, path).data()["notice_acknowledged"], false);
}

TEST_F(StandinAccountSettings, ACancelledAccountLosesEverySessionUntilTheControlRestoresIt)
{
    const QString path = QStringLiteral("/api/v1/me/account-cancellations");
    const json request = {{"verification_method", "password"},
                          {"password", "abc12345"},
                          {"reason_code", "user_initiated"},
                          {"reason_note", "不再使用"}};
    // Differs from the right request in the last digit of the password alone, so the refusal is
    // about the password.
    json wrong = request;
    wrong["password"] = "abc12346";
    EXPECT_EQ(post(kPasswordPhone, path, wrong).code(), 40003);
    // An account without a password cannot confirm it.
    EXPECT_EQ(post(kStarPhone, path, request).code(), 40003);

    // Has to happen before the cancellation, because signing in is refused afterwards. Its token
    // then shows that the cancellation reaches sessions other than the one that asked for it.
    const SignedIn other = signIn(kPasswordPhone); // a second device
    ASSERT_EQ(post(kPasswordPhone, path, request).status, 200);
    EXPECT_NE(http->get(QStringLiteral("/api/v1/me"), other.accessToken).status, 200);
    // The password is right, yet the sign-in is refused with a code of its own, so it can be told
    // apart from a wrong password, 40003.
    EXPECT_EQ(passwordSignIn().code(), 40302);

    // The control names the account by phone and takes no access token; after the cancellation the
    // account has no working one to offer.
    const HttpResult restored = http->json("PUT", QStringLiteral("/control/accounts/restore"),
                                           json{{"phone", kPasswordPhone.toStdString()}});
    ASSERT_EQ(restored.status, 200) << restored.body.toStdString();
    // The old password works again, so restoring the account kept its credentials.
    EXPECT_EQ(passwordSignIn().status, 200);
}

} // namespace
