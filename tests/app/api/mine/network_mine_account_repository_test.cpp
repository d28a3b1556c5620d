/*
 * Drives the account repository against a loopback server and checks both directions: the path,
 * headers and body of each call, and how replies turn into values or exceptions. A test registers
 * a reply for a method and path, runs the repository's task to its end, then reads back the
 * recorded requests. The fixture gives each test its own clock, server, session and repository, so
 * recorded requests do not carry over between tests.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/mine/network_mine_account_repository.h"
#include "app/utils/argument_error.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class NetworkMineAccountRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    // Must stay the last member: its initializer calls build(), which reads the clock, the
    // server's address and the session's store, and all three have to exist by then.
    NetworkMineAccountRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

    // Runs while the fixture is still being constructed, so it may use only members declared above
    // the repository.
    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

TEST_F(NetworkMineAccountRepositoryTest, BlockingPutsAnEmptyObjectWithTheIdempotencyKey)
{
    const QString path = QStringLiteral("/api/v1/users/42/block");
    server.on("PUT", path, FakeReply::envelope(json{{"blocked", true}}));

    // The id is given with spaces around it, yet the request must land on /users/42/block:
    // surrounding blanks are trimmed before the id is checked and put in the path.
    runTask(repository.blockUser(QStringLiteral(" 42 "), QStringLiteral("key-1")));

    ASSERT_EQ(server.count("PUT", path), 1);
    const RecordedRequest sent = server.requestsTo("PUT", path).first();
    // A block has nothing to say beyond its path, but the PUT still carries {} and not an empty
    // body. Compare the DELETE for unblocking, which has no body at all.
    EXPECT_EQ(sent.jsonBody(), json::object());
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-1"));
}

TEST_F(NetworkMineAccountRepositoryTest, AnIdThatIsNoPlainPositiveNumberSendsNothing)
{
    // Ids come from the service's lists and end up in a signed-in PUT or
    // DELETE path: "../me/sessions/current" must not reach another resource.
    for (const QString &id :
         {QStringLiteral(""), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("+5"),
          QStringLiteral("1e3"), QStringLiteral("../x"), QStringLiteral("../me/sessions/current"),
          QStringLiteral("7/../../me"), QStringLiteral("7?x=1"), QStringLiteral("abc"),
          QStringLiteral("１２"), QStringLiteral("99999999999999999999")}) {
        // Names the id in a failure message, since all the ids share the same two expectations.
        SCOPED_TRACE(id.toStdString());
        // The refusal is an ArgumentError, not an ApiException, because the id is rejected on the
        // client. The list includes full-width digits, which a Unicode-aware digit test would
        // accept, and a twenty-digit number that is too large for 64 bits.
        EXPECT_THROW(runTask(repository.blockUser(id, QStringLiteral("k"))), ArgumentError);
        EXPECT_THROW(runTask(repository.unblockUser(id, QStringLiteral("k"))), ArgumentError);
    }
    // Twelve ids through two calls make 24 attempts, and none may leave a request behind. Checking
    // the exception alone would miss a request that went out before the throw.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetworkMineAccountRepositoryTest, UnblockingDeletesWithTheKeyAndNoBody)
{
    const QString path = QStringLiteral("/api/v1/users/12/block");
    server.on("DELETE", path, FakeReply::envelope(json{{"blocked", false}}));

    // Leading zeros are dropped, so "0012" is sent as /users/12/block. The id in the path is the
    // number written back as text, not the caller's string.
    runTask(repository.unblockUser(QStringLiteral("0012"), QStringLiteral("key-2")));

    ASSERT_EQ(server.count("DELETE", path), 1);
    const RecordedRequest sent = server.requestsTo("DELETE", path).first();
    // Looks at the raw bytes, because an empty JSON object would also count as a body here.
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-2"));
}

TEST_F(NetworkMineAccountRepositoryTest, TheBlockListPagesByCursorAndKeepsOnlyUsableIds)
{
    const QString path = QStringLiteral("/api/v1/me/blocked_users");
    server.on("GET", path,
              FakeReply::envelope(json{
                  {"items",
                   json::array({json{{"blocked_user_id", "12"}, {"nickname", "甲"}, {"version", 2}},
                                json{{"blocked_user_id", 13}, {"avatar_url", "https://a/b.png"}},
                                json{{"nickname", "没有标识"}},
                                json{{"blocked_user_id", ""}},
                                json{{"blocked_user_id", "../x"}},
                                json{{"blocked_user_id", "-1"}},
                                json{{"blocked_user_id", "1e3"}},
                                "not an object"})},
                  {"next_cursor", "c2"},
                  {"has_more", "TRUE"}}));

    // Of the eight entries in the reply only the first two survive. A missing id, an empty one,
    // three that are no plain positive number and an entry that is no object are each skipped
    // without failing the page.
    const MineBlockedUsersPage first = runTask(repository.fetchBlockedUsers(std::nullopt, 20));
    runTask(repository.fetchBlockedUsers(QStringLiteral(""), 5));
    runTask(repository.fetchBlockedUsers(QStringLiteral("c2"), 20));

    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items[0].userId, QStringLiteral("12"));
    EXPECT_EQ(first.items[0].nickname, QStringLiteral("甲"));
    EXPECT_EQ(first.items[0].version, 2);
    EXPECT_EQ(first.items[1].userId, QStringLiteral("13")); // a number reads as its text
    // The second entry has no nickname, so the placeholder name stands in for it.
    EXPECT_EQ(first.items[1].nickname, QStringLiteral("Sorv 用户"));
    EXPECT_EQ(first.items[1].avatarUrl, QStringLiteral("https://a/b.png"));
    EXPECT_EQ(first.nextCursor, QStringLiteral("c2"));
    // The reply says "TRUE" as text, and that still reads as true.
    EXPECT_TRUE(first.hasMore);

    const QList<RecordedRequest> sent = server.requestsTo("GET", path);
    // Three fetches, three requests, in the order of the calls: no cursor, an empty cursor, then
    // the cursor c2 that the first page returned.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_FALSE(sent[0].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(sent[1].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
    EXPECT_FALSE(sent[1].query.hasQueryItem(QStringLiteral("cursor"))); // empty is none
    EXPECT_EQ(sent[2].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c2"));
}

TEST_F(NetworkMineAccountRepositoryTest, PasswordAndCancellationGoAsTypedWithTheirFixedFields)
{
    server.on("PUT", QStringLiteral("/api/v1/me/password"), FakeReply::envelope(json::object()));
    server.on("POST", QStringLiteral("/api/v1/me/account-cancellations"),
              FakeReply::envelope(json::object()));

    // Passwords keep their blanks at both ends. Trimming one would send a different password from
    // the one the user typed.
    runTask(repository.changePassword(QStringLiteral(" old pass1 "), QStringLiteral("abc12345 ")));
    // The reason is only blanks here, so no reason_note may appear in the body, while the password
    // " pw " keeps its spaces.
    runTask(repository.cancelAccount(QStringLiteral(" pw "), QStringLiteral("  ")));
    runTask(repository.cancelAccount(QStringLiteral("pw"), QStringLiteral(" 不再使用 ")));

    // Both sides are parsed JSON, so key order does not matter, but an additional or missing field
    // fails the comparison.
    EXPECT_EQ(server.requestsTo("PUT", QStringLiteral("/api/v1/me/password")).first().jsonBody(),
              (json{{"verification_method", "password"},
                    {"old_password", " old pass1 "},
                    {"new_password", "abc12345 "}}));
    const QList<RecordedRequest> cancellations =
        server.requestsTo("POST", QStringLiteral("/api/v1/me/account-cancellations"));
    ASSERT_EQ(cancellations.size(), 2);
    EXPECT_EQ(cancellations[0].jsonBody(), (json{{"verification_method", "password"},
                                                 {"password", " pw "},
                                                 {"reason_code", "user_initiated"}}));
    // Unlike the password, the note is free text and is trimmed: " 不再使用 " arrives without its
    // blanks.
    EXPECT_EQ(cancellations[1].jsonBody()["reason_note"], "不再使用");
}

TEST_F(NetworkMineAccountRepositoryTest, AWrongPasswordCarriesTheServiceMessage)
{
    server.on("PUT", QStringLiteral("/api/v1/me/password"),
              FakeReply::envelope(nullptr, 40003, QStringLiteral("当前密码不正确"), 400));
    // The envelope's own message must come through unchanged, so that the caller can show the
    // service's reason for the failure.
    const ApiException e = failureOf<ApiException>(
        repository.changePassword(QStringLiteral("wrong"), QStringLiteral("abc12345")));
    EXPECT_EQ(e.message(), QStringLiteral("当前密码不正确"));
}

TEST_F(NetworkMineAccountRepositoryTest, OccupationsKeepTheServiceOrderWithoutBlankEntries)
{
    server.on("GET", QStringLiteral("/api/v1/profile-options/occupations"),
              FakeReply::envelope(json::array({json{{"code", "it"}, {"name", "互联网"}, {"sort_order", "20"}},
                                               json{{"code", "blank"}, {"name", ""}},
                                               json{{"name", "无编码"}},
                                               json{{"code", "edu"}, {"name", "教育"}, {"sort_order", 1.5}}})));
    const QList<MineOccupationOption> options = runTask(repository.fetchOccupationOptions());
    // The entry with an empty name and the one without a code are dropped, which leaves two of
    // four.
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0], (MineOccupationOption{QStringLiteral("it"), QStringLiteral("互联网"), 20}));
    // The order 20, then 0 shows that the list is not sorted by sort_order. The text "20" reads as
    // 20, while the fractional 1.5 falls back to 0 instead of being cut to 1.
    EXPECT_EQ(options[1], (MineOccupationOption{QStringLiteral("edu"), QStringLiteral("教育"), 0}));
}

TEST_F(NetworkMineAccountRepositoryTest, TheRegionCatalogueKeepsLevelsWithoutChildren)
{
    server.on("GET", QStringLiteral("/api/v1/profile-options/china-regions"),
              FakeReply::envelope(json{
                  {"version", "v1"},
                  {"scope", "china_mainland"},
                  {"provinces",
                   json::array({json{{"code", "110000"},
                                     {"name", "北京市"},
                                     {"children", json::array({json{{"code", "110100"},
                                                                    {"name", "北京市"},
                                                                    {"children", json::array({json{{"code", "110101"}, {"name", "东城区"}}})}}})}},
                                json{{"code", "441900"}, {"name", "东莞市"}}})}}));
    const ChinaRegionCatalog catalog = runTask(repository.fetchChinaRegions());
    ASSERT_EQ(catalog.provinces.size(), 2);
    EXPECT_EQ(catalog.provinces[0].children[0].children[0].name, QStringLiteral("东城区"));
    // The second province comes without a children key and reads as an empty list, so a region may
    // end at any level shown here.
    EXPECT_TRUE(catalog.provinces[1].children.isEmpty());
    // The search returns a position in the list it is given, counted from 0, and -1 when no entry
    // has the code.
    EXPECT_EQ(indexOfRegion(catalog.provinces, QStringLiteral("441900")), 1);
    EXPECT_EQ(indexOfRegion(catalog.provinces, QStringLiteral("999999")), -1);

    // A node without its code is no catalogue.
    server.on("GET", QStringLiteral("/api/v1/profile-options/china-regions"),
              FakeReply::envelope(json{{"version", "v1"},
                                       {"scope", "x"},
                                       {"provinces", json::array({json{{"name", "无编码"}}})}}));
    // The second registration for the same route takes over from the first, so this fetch sees the
    // broken reply. One bad node fails the whole catalogue, whereas the occupation list merely
    // skips its bad entries.
    EXPECT_THROW(runTask(repository.fetchChinaRegions()), ApiException);
}

TEST_F(NetworkMineAccountRepositoryTest, AFailedBlockCarriesTheServiceMessage)
{
    server.on("PUT", QStringLiteral("/api/v1/users/5/block"),
              FakeReply::envelope(nullptr, 40401, QStringLiteral("用户不存在"), 404));
    try {
        runTask(repository.blockUser(QStringLiteral("5"), QStringLiteral("k")));
        // Reached only when the block succeeds. Without this line the catch body would simply not
        // run and the test would pass.
        ADD_FAILURE() << "the block should have failed";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("用户不存在"));
    }
}

TEST_F(NetworkMineAccountRepositoryTest, AProfileSaveNamesItsVersionAndSendsTheKeysInOrder)
{
    const QString path = QStringLiteral("/api/v1/me/profile");
    server.on("PATCH", path,
              FakeReply::envelope(
                  json{{"id", "42"}, {"profile", {{"nickname", "新名字"}, {"version", 4}}}}));

    // Only the nickname, the bio and the version are set, which gives the smallest body: the other
    // optional fields must be left out, except gender.
    MineProfileUpdate plain;
    plain.nickname = QStringLiteral("  新名字 ");
    plain.bio = QStringLiteral(" 你好 ");
    plain.expectedVersion = 3;
    const MineProfile saved = runTask(repository.updateProfileVersioned(plain));
    // Both values come from the nested profile object of the reply. The version moves from the 3
    // that was sent to the 4 the service answers, which is the one to name in a next save.
    EXPECT_EQ(saved.nickname, QStringLiteral("新名字"));
    EXPECT_EQ(saved.profileVersion, 4);

    // Starts as a copy, so nickname and bio keep their untrimmed input and are cleaned again on
    // this second save.
    MineProfileUpdate full = plain;
    full.gender = QStringLiteral("male");
    full.avatarAssetId = QStringLiteral("asset-9");
    full.avatarUrl = QStringLiteral(" https://cdn.example/a.png ");
    full.birthday = QStringLiteral("1990-01-02");
    full.occupationCode = QStringLiteral("it");
    full.provinceCode = QStringLiteral("44");
    full.cityCode = QStringLiteral("4401");
    full.districtCode = QStringLiteral("440106");
    full.expectedVersion = 12;
    runTask(repository.updateProfileVersioned(full));

    const QList<RecordedRequest> sent = server.requestsTo("PATCH", path);
    ASSERT_EQ(sent.size(), 2);
    // The version in double quotes; gender always there, null without one.
    EXPECT_EQ(sent[0].header("if-match"), QByteArray("\"3\""));
    // Compares raw bytes on purpose of order: json objects sort their keys, so a parsed comparison
    // could not tell one order from another.
    EXPECT_EQ(sent[0].body, QByteArray(R"({"nickname":"新名字","bio":"你好","gender":null})"));
    EXPECT_EQ(sent[1].header("if-match"), QByteArray("\"12\""));
    // The adjacent literals join into one line of JSON. The avatar address was given with blanks
    // around it and is sent without them.
    EXPECT_EQ(sent[1].body,
              QByteArray(R"({"nickname":"新名字","bio":"你好","gender":"male",)"
                         R"("avatar_asset_id":"asset-9","avatar_url":"https://cdn.example/a.png",)"
                         R"("birthday":"1990-01-02","occupation_code":"it",)"
                         R"("region_province_code":"44","region_city_code":"4401",)"
                         R"("region_district_code":"440106"})"));
}

TEST_F(NetworkMineAccountRepositoryTest, AVersionConflictReachesTheCaller)
{
    server.on("PATCH", QStringLiteral("/api/v1/me/profile"),
              FakeReply::envelope(nullptr, 40904, QStringLiteral("资料已在其他设备修改"), 409));
    MineProfileUpdate update;
    update.nickname = QStringLiteral("名字");
    update.expectedVersion = 1;
    const ApiException e = failureOf<ApiException>(repository.updateProfileVersioned(update));
    // This is the code inside the envelope, 40904, not the HTTP status 409. A caller can tell a
    // version conflict from other failures by it.
    EXPECT_EQ(e.code(), 40904);
    EXPECT_EQ(e.message(), QStringLiteral("资料已在其他设备修改"));
}

} // namespace
