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

} // namespace
