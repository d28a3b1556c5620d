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
    NetworkMineAccountRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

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

    runTask(repository.blockUser(QStringLiteral(" 42 "), QStringLiteral("key-1")));

    ASSERT_EQ(server.count("PUT", path), 1);
    const RecordedRequest sent = server.requestsTo("PUT", path).first();
    EXPECT_EQ(sent.jsonBody(), json::object());
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-1"));
}

TEST_F(NetworkMineAccountRepositoryTest, AnIdThatIsNoPlainPositiveNumberSendsNothing)
{
    for (const QString &id :
         {QStringLiteral(""), QStringLiteral("0"), QStringLiteral("-3"),
          QStringLiteral("7/../../me"), QStringLiteral("7?x=1"), QStringLiteral("abc")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW((void)repository.blockUser(id, QStringLiteral("k")), ArgumentError);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetworkMineAccountRepositoryTest, AFailedBlockCarriesTheServiceMessage)
{
    server.on("PUT", QStringLiteral("/api/v1/users/5/block"),
              FakeReply::envelope(nullptr, 40401, QStringLiteral("用户不存在"), 404));
    try {
        runTask(repository.blockUser(QStringLiteral("5"), QStringLiteral("k")));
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

    MineProfileUpdate plain;
    plain.nickname = QStringLiteral("  新名字 ");
    plain.bio = QStringLiteral(" 你好 ");
    plain.expectedVersion = 3;
    const MineProfile saved = runTask(repository.updateProfileVersioned(plain));
    EXPECT_EQ(saved.nickname, QStringLiteral("新名字"));
    EXPECT_EQ(saved.profileVersion, 4);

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
    EXPECT_EQ(sent[0].body, QByteArray(R"({"nickname":"新名字","bio":"你好","gender":null})"));
    EXPECT_EQ(sent[1].header("if-match"), QByteArray("\"12\""));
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
    EXPECT_EQ(e.code(), 40904);
    EXPECT_EQ(e.message(), QStringLiteral("资料已在其他设备修改"));
}

} // namespace
