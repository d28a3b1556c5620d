/*
 * Takes the content-owner and image-upload repositories out of a ProviderContainer instead of
 * building them by hand. The network client provider is overridden, so both repositories talk to
 * the loopback server with the fake session's token. The test sends one request through each
 * repository, then changes a counter the override watches and checks that the container hands out
 * different repositories.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/media/image_upload_repository.h"
#include "app/api/post/content_owner_repository.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The repositories as the app reaches them: through their providers, over the
// one REST client, against the loopback server.
class RepositoryProvidersTest : public ::testing::Test
{
protected:
    // Declared before the server because members are built in declaration order and the server
    // takes this clock.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("t", "r")};
    StateProvider<int> clientGeneration{0};

    std::shared_ptr<NetworkClient> makeClient()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
            nullptr);
    }
};

} // namespace

TEST_F(RepositoryProvidersTest, BuildTheRepositoriesOnTheAppClient)
{
    ProviderContainer container({networkClientProvider.overrideWith([this](Ref &ref) {
        // Watching the counter ties the client to it: going from 0 to 1 runs this override again,
        // and the repositories built on the old client are replaced too.
        ref.watch(clientGeneration);
        return makeClient();
    })});
    server.on("DELETE", "/api/v2/me/content/comment/9", FakeReply::envelope(nullptr));
    server.on("POST", "/api/v1/media/images",
              FakeReply::envelope({{"url", "https://cdn.example.com/a.png"}}));

    const auto owner = container.read(contentOwnerRepositoryProvider);
    runTask(owner->deleteContent(QStringLiteral("comment"), QStringLiteral("9")));
    const auto uploads = container.read(imageUploadRepositoryProvider);
    const UploadedImage image = runTask(uploads->uploadImage(
        "PNG", QStringLiteral("a.png"), QStringLiteral("image/png"), QStringLiteral("avatar")));
    EXPECT_EQ(image.requireUrl(), QStringLiteral("https://cdn.example.com/a.png"));
    EXPECT_EQ(server.count("DELETE", "/api/v2/me/content/comment/9"), 1);
    // The delete was sent before the upload, so first() is the delete, and its bearer value is the
    // first of the two session tokens.
    EXPECT_EQ(server.requests().first().header("authorization"), QByteArray("Bearer t"));

    // A new client (say, a new API base) brings new repositories with it.
    container.read(clientGeneration.notifier()).setState(1);
    EXPECT_NE(container.read(contentOwnerRepositoryProvider), owner);
    EXPECT_NE(container.read(imageUploadRepositoryProvider), uploads);
}
