#include "app/api/client/http_client_factory.h"
#include "app/api/mine/network_mine_repository.h"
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
    const Case cases[] = {
        {FakeReply::envelope(nullptr, 40001, QStringLiteral("会话不存在")),
         ApiExceptionType::business, QStringLiteral("会话不存在")},
        {FakeReply::json({{"data", nullptr}}), ApiExceptionType::invalidResponse,
         QStringLiteral("服务器返回数据格式异常")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        server.enqueue("DELETE", kPath, c.reply);
        const ApiException e = failureOf<ApiException>(repository.logout());
        EXPECT_EQ(e.type(), c.type);
        EXPECT_EQ(e.message(), c.message);
    }
}

} // namespace
