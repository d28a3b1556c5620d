// The composer's image queue against the stand-in's post source uploads,
// with the control that fails the next uploads.

#include "app/api/client/http_client_factory.h"
#include "app/api/media/image_upload_repository.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

QByteArray jpeg(QColor colour)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Ignores the number it is passed and gives the same two files each time, with the picture bytes
// held in memory.
QCoro::Task<QList<PostPickedFile>> pickTwo(int)
{
    co_return QList<PostPickedFile>{
        {QString(), QStringLiteral("a.jpg"), jpeg(Qt::red), QStringLiteral("image/jpeg")},
        {QString(), QStringLiteral("b.jpg"), jpeg(Qt::blue), QStringLiteral("image/jpeg")}};
}

class StandinPostImageUploads : public StandinFixture
{
protected:
    // The client is built on the store of the given session, so the caller must keep that object
    // alive as long as the client. The tokens are put in before the client is built.
    std::shared_ptr<NetworkClient> clientOf(const SignedIn &session, FakeSession &tokens)
    {
        tokens.signIn(AuthTokenSnapshot{session.accessToken, session.refreshToken,
                                        QStringLiteral("entry_home"), session.userId});
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        return std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("orvat-1-ff"), tokens.store(),
                                              options),
            nullptr);
    }

    HttpResult failNext(const json &body)
    {
        return http->json("PUT", QStringLiteral("/control/post-image-upload-failures"), body);
    }
};

TEST_F(StandinPostImageUploads, AFailedUploadShowsTheServersTextAndRetriesToAnOwnAsset)
{
    const SignedIn session = signIn(kCompletePhone);
    FakeSession tokens;
    const auto client = clientOf(session, tokens);
    // The repository is given the client itself and not the shared pointer, so the client is
    // declared first and outlives the queue.
    ComposerImageQueue queue(std::make_shared<NetworkImageUploadRepository>(*client), pickTwo);

    // Armed before the pick, because picking starts the uploads. The one failure falls on a.jpg,
    // the first in the queue.
    ASSERT_EQ(failNext({{"count", 1}}).status, 200);
    runTask(queue.pickImages());
    // The end of the pick is not the end of the uploads, so the test waits until none is pending.
    ASSERT_TRUE(waitUntil([&] { return !queue.hasPending(); }));
    ASSERT_EQ(queue.count(), 2);
    // A copy, so the id and the error stay as they were at this moment while the queue changes on
    // the retry.
    const ComposerImage first = queue.images().at(0);
    EXPECT_EQ(first.state, ComposerImageState::failed);
    // A 500 reaches the tile as the REST client's own text for server faults.
    EXPECT_EQ(first.error, QStringLiteral("服务器暂时不可用，请稍后重试"));
    EXPECT_EQ(queue.images().at(1).state, ComposerImageState::uploaded)
        << "only the next upload fails";

    // The armed failure is used up, so this upload goes through. Only the failed picture is sent
    // again.
    queue.retryImageUpload(first.id);
    ASSERT_TRUE(waitUntil([&] { return queue.allUploaded(); }));
    EXPECT_EQ(queue.inFlight(), 0);
    const QStringList ids = queue.requireAssetIds();
    ASSERT_EQ(ids.size(), 2);
    // Each id must name an asset the server really stored, with the purpose meant for post
    // pictures.
    for (const QString &id : ids) {
        const auto asset = world().media.find(id);
        ASSERT_TRUE(asset) << id.toStdString();
        EXPECT_EQ(asset->purpose, QStringLiteral("post_source_image_v2"));
    }
}

TEST_F(StandinPostImageUploads, TheControlTakesOnlyACountAndNoWebPage)
{
    for (const json &body :
         {json{{"count", -1}}, json{{"count", 101}}, json{{"count", "1"}}, json::object()}) {
        EXPECT_EQ(failNext(body).status, 400) << body.dump();
    }
    // The body would be accepted without the Origin header, so the 403 is due to that header
    // alone.
    const HttpResult fromPage = http->send(
        "PUT", QStringLiteral("/control/post-image-upload-failures"), QByteArray("{\"count\":1}"),
        {{"Content-Type", "application/json"}, {"Origin", "http://evil.example"}});
    EXPECT_EQ(fromPage.status, 403);
    const HttpResult armed = failNext({{"count", 3}});
    EXPECT_EQ(armed.json["data"]["count"], 3);
}

} // namespace
