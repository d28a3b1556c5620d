/*
 * Feeds InterestCatalogRepository scripted catalogue replies and checks what survives decoding.
 * Bad entries inside the list are dropped or converted, while a failed request or data that is not
 * a list ends the whole fetch with an exception. The fixture builds its own client over a loopback
 * server with a virtual clock.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/interests/interest_catalog_repository.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/v1/interest-categories");

class InterestCatalogRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    // build() reads clock, server and session while the fixture is being constructed, so
    // repository has to stay the last of these members.
    InterestCatalogRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

} // namespace

TEST_F(InterestCatalogRepositoryTest, ReadsTheCatalogueLenientlyAndDropsEmptyCategories)
{
    // Of the five entries in "life", those with an empty name, no id or no object form are
    // dropped, leaving 7 and 9. "empty" and "broken" end up without interests and vanish, so four
    // categories become two.
    server.on("GET", kPath,
              FakeReply::envelope(json::array({
                  {{"code", "life"},
                   {"name", "生活"},
                   {"interests",
                    {{{"id", 7}, {"name", "美食"}},
                     {{"id", "8"}, {"name", ""}},
                     "not an object",
                     {{"name", "没有编号"}},
                     {{"id", "9"}, {"name", "旅行"}}}}},
                  {{"code", "empty"}, {"name", "空"}, {"interests", json::array()}},
                  {{"code", "broken"}, {"name", "坏"}, {"interests", "none"}},
                  {{"code", nullptr}, {"name", 12}, {"interests", {{{"id", 3.5}, {"name", "x"}}}}},
              })));
    const QList<InterestCategory> categories = runTask(repository.fetchCategories());
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].code, QStringLiteral("life"));
    EXPECT_EQ(categories[0].interests,
              (QList<InterestOption>{{QStringLiteral("7"), QStringLiteral("美食")},
                                     {QStringLiteral("9"), QStringLiteral("旅行")}}));
    // A null code becomes an empty string and numbers become their text, so this odd category is
    // kept because it still has a usable interest.
    EXPECT_EQ(categories[1].code, QString());
    EXPECT_EQ(categories[1].name, QStringLiteral("12"));
    EXPECT_EQ(categories[1].interests.value(0).id, QStringLiteral("3.5"));
}

TEST_F(InterestCatalogRepositoryTest, AFailedRequestIsTheServiceError)
{
    server.on("GET", kPath, FakeReply::json({{"code", 40001}, {"message", "目录暂不可用"}}, 400));
    const auto error = failureOf<ApiException>(repository.fetchCategories());
    EXPECT_EQ(error.message(), QStringLiteral("目录暂不可用"));
    server.on("GET", kPath, FakeReply::envelope(json{{"not", "a list"}}));
    EXPECT_THROW(runTask(repository.fetchCategories()), std::exception);
}
