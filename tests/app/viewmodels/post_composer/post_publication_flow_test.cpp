// The composer's preparation and publication against a loopback service:
// preparation keys, stale results, the policy check before publishing, and
// the pending publication that is confirmed instead of sent twice.
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_detail_providers.h"
#include "app/viewmodels/post_composer/post_publication_flow.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The publish and status routes name pub-1 because the prepare handler numbers its answers from
// one. They therefore match only the first preparation that a fixture's handler answers; a publish
// after a second one would go to pub-2 and not be counted under kPublish.
const QString kPolicy = QStringLiteral("/api/v2/me/post-watermark");
const QString kPrepare = QStringLiteral("/api/v2/post-publications/prepare");
const QString kPublish = QStringLiteral("/api/v2/post-publications/pub-1/publish");
const QString kStatus = QStringLiteral("/api/v2/post-publications/pub-1");
const QString kPosts = QStringLiteral("/api/v1/posts");

// Decodes at run time, so the case tables below can keep Chinese text as plain char pointers and
// still compare it with QString values.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// What the service answers; the handlers read it until the server holds.
struct Service
{
    // The prepared images are tied to the token they were made under. Changing this after a
    // preparation therefore plays a policy edited on another device.
    QString policyToken = QStringLiteral("tok-1");
    bool policyAvailable = true;
    QString prepareState = QStringLiteral("ready");
    // How many leading source images get no URL. With two sources and a value of 1 the handler's
    // loop starts at index 1 and answers one URL, which no longer matches the image count.
    int missingUrls = 0;
    // Raised before the id is built, so the first answer is pub-1 and not pub-0.
    int prepared = 0;
};

// Plays the page that owns the flow. The const getters return the public fields as they are at the
// moment of the call, so a test changes a field and the flow sees it on its next read.
struct Host : PostPublicationHost
{
    PostComposerInput input;
    ComposerImagesState images;
    ComposerPageGate gate;
    bool same = true;
    bool failComplete = false;
    QList<qint64> completed;

    PostComposerInput composerInput() const override { return input; }
    ComposerImagesState composerImages() const override { return images; }
    ComposerPageGate pageGate() const override { return gate; }
    bool sameSession() const override { return same; }
    // Not a coroutine itself: the id is recorded as soon as it is called, even if the returned
    // task then fails. A test can thus tell a failed retirement from one that was never tried.
    QCoro::Task<> completeDraft(qint64 postId) override
    {
        completed.append(postId);
        return finishDraft(failComplete);
    }
    // Static with a by-value flag, so the coroutine frame holds no pointer to the host. The
    // co_return makes this a coroutine, which means the exception is kept in the task and reaches
    // whoever awaits it instead of leaving the call directly.
    static QCoro::Task<> finishDraft(bool fail)
    {
        if (fail)
            throw std::runtime_error("disk full");
        co_return;
    }

    // The two lists pair up by index, one local id and one asset id for each image. Nothing is
    // signalled here; a test that wants the automatic preparation must call imagesChanged()
    // afterwards.
    void setImages(QList<qint64> ids, QStringList assets)
    {
        images.localIds = std::move(ids);
        images.assetIds = std::move(assets);
    }
};

// The content is fixed and does not echo what was sent, so tests on the text must look at the
// recorded request, not at the answered post.
Json postJson(qint64 id)
{
    return {{"id", id}, {"content", "hello"}, {"post_type", "personal"}};
}

// Runs a real flow against the fake server, with a signed-in session and a virtual clock. Policy
// and prepare routes are answered by default; the publish, status and post routes are left to each
// test, since their answers are what most tests vary.
struct FlowFixture
{
    FlowFixture()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                         AuthTokenSnapshot{QStringLiteral("t"), QStringLiteral("r"),
                                           QStringLiteral("entry_home"), QStringLiteral("42")}))})
    {
        // The spaces around the text are deliberate: the text post test expects them to be gone
        // from the request body.
        host.input.content = QStringLiteral("  今天的照片  ");
        host.input.topicIds = {3};
        // The handlers hold their own shared reference, so the answers stay valid for as long as
        // the server keeps the handlers, and a test's later change to the service shows in the
        // next answer.
        const std::shared_ptr<Service> world = service;
        // The scopes leave out creator posts, so a personal post with images is one that gets the
        // watermark notice by default.
        server.on("GET", kPolicy, [world](const RecordedRequest &) {
            return FakeReply::envelope({{"eligible", true},
                                        {"available", world->policyAvailable},
                                        {"enabled", true},
                                        {"scopes", {"personal", "community"}},
                                        {"watermark_text", "阿澈"},
                                        {"token", toStdString(world->policyToken)},
                                        {"version", 3}});
        });
        // Answers one URL for each source image, less the missing ones. Sources a and b with
        // nothing missing give p0 and p1 under the id pub-1. A body without source_ids counts as
        // an empty list and gets no URLs.
        server.on("POST", kPrepare, [world](const RecordedRequest &request) {
            const Json sources = request.jsonBody().value("source_ids", Json::array());
            Json urls = Json::array();
            for (std::size_t i = world->missingUrls; i < sources.size(); ++i)
                urls.push_back("https://img/p" + std::to_string(i));
            ++world->prepared;
            return FakeReply::envelope({{"id", "pub-" + std::to_string(world->prepared)},
                                        {"state", toStdString(world->prepareState)},
                                        {"image_urls", urls}});
        });
        flow = std::make_unique<PostPublicationFlow>(container, host);
        // These connections have no receiver object and write into members of the fixture, so they
        // last until the flow itself is destroyed.
        QObject::connect(flow.get(), &PostPublicationFlow::toast,
                         [this](const QString &text) { toasts.append(text); });
        QObject::connect(flow.get(), &PostPublicationFlow::published,
                         [this](qint64 id) { published.append(id); });
    }
    // The order matters. The server stops answering first, so no handler runs during teardown.
    // Then the flow goes while the toast and published lists still exist: they are declared after
    // it and would otherwise be destroyed before it, although its signals append to them.
    ~FlowFixture()
    {
        server.holdEverything();
        flow.reset();
    }

    // Two uploaded images, prepared once.
    void prepareTwo()
    {
        host.setImages({1, 2}, {QStringLiteral("a"), QStringLiteral("b")});
        flow->imagesChanged();
        // A failed ASSERT returns only from this helper, not from the test that called it, so the
        // checks after a failed preparation still run and may fail as a consequence.
        ASSERT_TRUE(waitUntil([&] { return flow->hasPreparedImages(); }));
    }
    // Waits for the whole publish. Tests that hold the answer start the task through a TaskProbe
    // instead, because they must act while it is still open.
    void publish() { runTask(flow->publish()); }
    QList<RecordedRequest> prepares() const { return server.requestsTo("POST", kPrepare); }

    // Declaration order is construction order. The container's overrides read the messenger, the
    // clock and the server's address, so those members must come before it, and the flow must come
    // after the container and the host it is built from.
    TestEngine engine;
    // The server and the container share this one clock, so advancing it lets a request time out
    // without real waiting.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<Service> service = std::make_shared<Service>();
    ProviderContainer container;
    Host host;
    std::unique_ptr<PostPublicationFlow> flow;
    QStringList toasts;
    QList<qint64> published;
};

} // namespace

// The key belongs to the input and not to the attempt: a retry after a failure repeats it, so the
// service can recognise the same preparation, while a third image makes it a different one.
TEST(PostPublicationFlow, TheSameInputKeepsItsPrepareKeyAndAnotherImageDrawsANewOne)
{
    FlowFixture f;
    // Queued for one request only; the retry below is answered by the fixture's handler.
    f.server.enqueue("POST", kPrepare, FakeReply::envelope(nullptr, 50000, q("服务繁忙"), 500));
    f.host.setImages({1, 2}, {QStringLiteral("a"), QStringLiteral("b")});
    f.flow->imagesChanged();
    // Both conditions are needed. The request is already recorded while its answer is still on the
    // way, and the flow may not be preparing yet right after imagesChanged().
    ASSERT_TRUE(waitUntil([&] { return !f.flow->preparing() && f.prepares().size() == 1; }));
    EXPECT_EQ(f.flow->notice(), q("服务繁忙"));
    EXPECT_TRUE(f.flow->canRetryPreparation());
    EXPECT_FALSE(f.flow->actionEnabled());

    EXPECT_TRUE(runTask(f.flow->prepareImages()));
    ASSERT_EQ(f.prepares().size(), 2);
    const auto keyOf = [](const RecordedRequest &r) { return r.header("idempotency-key"); };
    EXPECT_EQ(keyOf(f.prepares()[1]), keyOf(f.prepares()[0]));
    // Compares the whole body, so an extra field in the request fails the test as well.
    EXPECT_EQ(
        f.prepares()[1].jsonBody(),
        Json({{"post_type", "personal"}, {"policy_token", "tok-1"}, {"source_ids", {"a", "b"}}}));
    EXPECT_EQ(f.flow->preparedImageUrls().size(), 2);
    EXPECT_EQ(f.flow->notice(), q("图片水印：已开启 · 右下角昵称"));

    EXPECT_TRUE(runTask(f.flow->prepareImages())) << "a current preparation is kept";
    EXPECT_EQ(f.prepares().size(), 2);

    f.host.setImages({1, 2, 3}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    f.flow->imagesChanged();
    ASSERT_TRUE(waitUntil([&] { return f.flow->hasPreparedImages(); }));
    ASSERT_EQ(f.prepares().size(), 3);
    EXPECT_NE(keyOf(f.prepares()[2]), keyOf(f.prepares()[1]));
}

// The first request is held open so that the images can change while it is in flight.
TEST(PostPublicationFlow, AResultForImagesThatMovedMeanwhileIsDroppedAndPreparedAgain)
{
    FlowFixture f;
    f.server.enqueue("POST", kPrepare, FakeReply::held());
    f.host.setImages({1, 2}, {QStringLiteral("a"), QStringLiteral("b")});
    f.flow->imagesChanged();
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 1; }));
    EXPECT_EQ(f.flow->actionLabel(), q("处理中"));

    // The same two images in another order. Since the URLs are matched to images by position, a
    // mere swap must already make the running result stale.
    f.host.setImages({2, 1}, {QStringLiteral("b"), QStringLiteral("a")});
    f.flow->imagesChanged();
    // This answer is ready and has two URLs for two images, so its shape gives no reason to refuse
    // it. Only the changed input does.
    f.server.release(FakeReply::envelope(
        {{"id", "stale"}, {"state", "ready"}, {"image_urls", {"https://x/1", "https://x/2"}}}));
    ASSERT_TRUE(waitUntil([&] { return f.flow->hasPreparedImages(); }));

    ASSERT_EQ(f.prepares().size(), 2) << "the requests that came meanwhile run once after";
    EXPECT_EQ(f.prepares()[1].jsonBody()["source_ids"], Json({"b", "a"}));
    EXPECT_NE(f.flow->preparedImageUrls().first(), QStringLiteral("https://x/1"));
    EXPECT_EQ(f.flow->actionLabel(), q("发布"));
    EXPECT_TRUE(f.flow->actionEnabled());
}

// Two answers that arrive without an error and still cannot be used: one with all its URLs but
// still processing, and one marked ready with a single URL for two images.
TEST(PostPublicationFlow, AnAnswerThatIsNotReadyLeavesNoPreview)
{
    struct Case
    {
        const char *state;
        int missingUrls;
    };
    for (const Case &c : {Case{"processing", 0}, Case{"ready", 1}}) {
        SCOPED_TRACE(c.state);
        FlowFixture f;
        f.service->prepareState = QString::fromUtf8(c.state);
        f.service->missingUrls = c.missingUrls;
        EXPECT_FALSE(runTask(f.flow->prepareImages())) << "no images yet";
        f.host.setImages({1, 2}, {QStringLiteral("a"), QStringLiteral("b")});
        EXPECT_FALSE(runTask(f.flow->prepareImages()));
        EXPECT_FALSE(f.flow->hasPreparedImages());
        EXPECT_EQ(f.flow->notice(), q("图片处理结果尚未就绪"));
        EXPECT_FALSE(f.flow->actionEnabled());
    }
}

// Publishing reads the policy again and compares its token with the one the images were prepared
// under. Here tok-1 meets tok-2, so the user must see the new preview before anything goes out.
TEST(PostPublicationFlow, APolicyChangedElsewhereRefusesThePublishAndPreparesAgain)
{
    FlowFixture f;
    f.prepareTwo();
    f.service->policyToken = QStringLiteral("tok-2");
    f.publish();

    EXPECT_EQ(f.toasts, QStringList{q("水印设置或可用状态已更新，请确认图片预览后发布")});
    EXPECT_EQ(f.server.count("POST", kPublish), 0);
    EXPECT_FALSE(f.flow->hasPendingPublication());
    // The count shows that the second request was sent, and the prepared state shows that its
    // answer was accepted. Either one alone could be met too early.
    ASSERT_TRUE(waitUntil([&] { return f.prepares().size() == 2 && f.flow->hasPreparedImages(); }));
    EXPECT_EQ(f.prepares()[1].jsonBody()["policy_token"], "tok-2");
}

// After a timeout the post may or may not exist. The next publish asks for the publication's state
// first: published opens the post without another request, ready sends the same request again, and
// processing leaves everything pending.
TEST(PostPublicationFlow, ATimedOutPublishIsConfirmedByItsStateNeverSentAnew)
{
    struct Case
    {
        const char *what;
        Json status;
        int publishes; // publish requests in all
        bool opened;
    };
    for (const Case &c : {
             // The post id comes as a string here, while the signal is expected to carry the
             // number 77.
             Case{"published", {{"post_id", "77"}}, 1, true},
             Case{"ready", Json::object(), 2, true},
             Case{"processing", Json::object(), 1, false},
         }) {
        SCOPED_TRACE(c.what);
        FlowFixture f;
        f.prepareTwo();
        f.server.enqueue("POST", kPublish, FakeReply::held());
        TaskProbe<void> first(f.flow->publish());
        ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 1; }));
        EXPECT_EQ(f.flow->actionLabel(), q("发布中"));
        // Enough virtual time for the held request to run into its timeout, which ends the first
        // publish without an answer.
        advanceClock(*f.clock, 31s);
        ASSERT_TRUE(waitUntil([&] { return first.done(); }));

        ASSERT_TRUE(f.flow->hasPendingPublication());
        EXPECT_EQ(f.flow->actionLabel(), q("确认发布结果"));
        EXPECT_TRUE(f.flow->actionEnabled());
        EXPECT_TRUE(f.flow->locksEditing());
        EXPECT_EQ(f.flow->notice(), q("上次发布结果待确认，请点击“确认发布结果”，避免重复发布。"));

        // The shared part of the status answer; update() adds the post id in the published case
        // and changes nothing for the empty objects.
        Json status = {{"id", "pub-1"}, {"state", c.what}, {"image_urls", Json::array()}};
        status.update(c.status);
        f.server.on("GET", kStatus, FakeReply::envelope(status));
        // Installed for all three cases, so a needless second publish would succeed and show up in
        // the request count instead of failing for lack of a route.
        f.server.on("POST", kPublish, FakeReply::envelope(postJson(77)));
        f.server.on("GET", QStringLiteral("/api/v2/posts/77"), FakeReply::envelope(postJson(77)));
        // The timed-out attempt may have left toasts of its own, and the check below compares the
        // complete list.
        f.toasts.clear();
        f.publish();

        const QList<RecordedRequest> sent = f.server.requestsTo("POST", kPublish);
        ASSERT_EQ(sent.size(), c.publishes);
        // Tells something only in the ready case, where first and last are different requests. The
        // resend must match byte for byte and reuse the publication's id as its key.
        EXPECT_EQ(sent.last().body, sent.first().body);
        EXPECT_EQ(sent.last().header("idempotency-key"), QByteArray("pub-1"));
        if (c.opened) {
            ASSERT_TRUE(waitUntil([&] { return !f.published.isEmpty(); }));
            EXPECT_EQ(f.published, QList<qint64>{77});
            EXPECT_EQ(f.host.completed, QList<qint64>{77});
            EXPECT_FALSE(f.flow->hasPendingPublication());
        } else {
            EXPECT_EQ(f.toasts, QStringList{q("发布结果仍待确认，请稍后重试")});
            EXPECT_TRUE(f.flow->hasPendingPublication());
        }
    }
}

// An error keeps the publication pending as long as the service might still have taken it. Editing
// and sending anew at that point could create a second post.
TEST(PostPublicationFlow, OnlyADefiniteRejectionEndsThePendingPublication)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        bool pending;
        QString toast;
    };
    for (const Case &c : {
             // The first two rows share status 400 with the last one and differ only in their
             // code, so the HTTP status alone cannot decide whether the rejection is final.
             Case{"400 40902", FakeReply::envelope(nullptr, 40902, q("稍后再试"), 400), true,
                  q("稍后再试")},
             Case{"400 40903", FakeReply::envelope(nullptr, 40903, q("处理中"), 400), true,
                  q("处理中")},
             Case{"408", FakeReply::envelope(nullptr, 40800, q("超时"), 408), true, q("超时")},
             Case{"503", FakeReply::envelope(nullptr, 50300, q("服务繁忙"), 503), true,
                  q("服务繁忙")},
             Case{"400 other", FakeReply::envelope(nullptr, 40001, q("内容不合规"), 400), false,
                  q("内容不合规")},
         }) {
        SCOPED_TRACE(c.what);
        FlowFixture f;
        f.prepareTwo();
        f.server.enqueue("POST", kPublish, c.reply);
        f.publish();
        EXPECT_EQ(f.flow->hasPendingPublication(), c.pending);
        ASSERT_FALSE(f.toasts.isEmpty());
        // Pending cases only need some message; the toast column is compared exactly only for the
        // definite rejection.
        EXPECT_FALSE(f.toasts.last().isEmpty());
        if (!c.pending) {
            EXPECT_EQ(f.toasts.last(), c.toast);
            EXPECT_EQ(f.flow->actionLabel(), q("发布"));
        }
    }
}

// Code 40905 carries the id of the entry that already exists. The flow treats this refusal as an
// outcome: it emits published with 123 and leaves nothing pending.
TEST(PostPublicationFlow, ASecondEntryIntoAnActivityOpensTheExistingPost)
{
    FlowFixture f;
    f.host.input.activityId = 9;
    f.prepareTwo();
    f.server.enqueue(
        "POST", kPublish,
        FakeReply::envelope({{"current_entry_post_id", "123"}}, 40905, q("已参与该活动"), 409));
    f.publish();
    ASSERT_TRUE(waitUntil([&] { return !f.published.isEmpty(); }));
    EXPECT_EQ(f.published, QList<qint64>{123});
    EXPECT_EQ(f.toasts, QStringList{q("你已参与该活动，正在打开已有动态")});
    EXPECT_FALSE(f.flow->hasPendingPublication());
    EXPECT_EQ(f.server.requestsTo("POST", kPublish).first().jsonBody()["activity_id"], 9);
}

// Without images the post goes straight to the posts route, with no publication to ask about.
// Sending the same body under the same key is what makes the second attempt a confirmation.
TEST(PostPublicationFlow, ATextPostKeepsItsKeyThroughALostAnswerAndNeverPrepares)
{
    FlowFixture f;
    f.server.enqueue("POST", kPosts, FakeReply::held());
    TaskProbe<void> first(f.flow->publish());
    ASSERT_TRUE(waitUntil([&] { return f.server.heldCount() == 1; }));
    advanceClock(*f.clock, 31s);
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    ASSERT_TRUE(f.flow->hasPendingPublication());
    EXPECT_EQ(f.flow->actionLabel(), q("确认发布结果"));
    EXPECT_TRUE(f.flow->locksEditing());

    // Changes the host's text behind the lock. The retry must still send the stored body, because
    // the key stands for the first text.
    f.host.input.content = QStringLiteral("edited meanwhile");
    f.server.on("POST", kPosts, FakeReply::envelope(postJson(88)));
    f.publish();
    ASSERT_TRUE(waitUntil([&] { return !f.published.isEmpty(); }));

    const QList<RecordedRequest> sent = f.server.requestsTo("POST", kPosts);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(sent[0].jsonBody()["content"], "今天的照片");
    EXPECT_EQ(f.published, QList<qint64>{88});
    // The watermark policy concerns images only, so a text post does not even read it.
    EXPECT_EQ(f.server.count("GET", kPolicy), 0);
    EXPECT_EQ(f.prepares().size(), 0);
    EXPECT_FALSE(f.flow->hasPendingPublication());

    // A later attempt is a new user action with a new key.
    f.publish();
    const QList<RecordedRequest> again = f.server.requestsTo("POST", kPosts);
    ASSERT_EQ(again.size(), 3);
    EXPECT_NE(again[2].header("idempotency-key"), sent[0].header("idempotency-key"));
}

// A 400 with an ordinary code is a definite no: nothing was created, so the lock is lifted and the
// text can be changed.
TEST(PostPublicationFlow, ATextPostRefusedForSureCanBeSentAgainEdited)
{
    FlowFixture f;
    f.server.enqueue("POST", kPosts, FakeReply::envelope(nullptr, 40001, q("内容不合规"), 400));
    f.publish();
    EXPECT_FALSE(f.flow->hasPendingPublication());
    EXPECT_EQ(f.toasts, QStringList{q("内容不合规")});
    EXPECT_FALSE(f.flow->locksEditing());
}

// The community and activity are set on the input as if the composer had been opened from there.
// The creator type overrides both, and the post takes the general route.
TEST(PostPublicationFlow, ACreatorsWorkGoesOutWithoutTheRoutesCommunityOrActivity)
{
    FlowFixture f;
    f.host.input.postType = QStringLiteral("creator");
    f.host.input.communityId = 5;
    f.host.input.activityId = 9;
    EXPECT_EQ(f.flow->scope(), QStringLiteral("creator"));
    f.server.on("POST", kPosts, FakeReply::envelope(postJson(90)));
    f.publish();
    ASSERT_TRUE(waitUntil([&] { return !f.published.isEmpty(); }));
    const Json body = f.server.requestsTo("POST", kPosts).first().jsonBody();
    EXPECT_EQ(body["post_type"], "creator");
    EXPECT_FALSE(body.contains("activity_id"));
    EXPECT_EQ(f.server.count("POST", QStringLiteral("/api/v1/communities/5/posts")), 0);
}

// Once the service has accepted the post, a local failure must not look like a failed publish, or
// the user would send it again. The post is opened and the toast warns about the leftover draft.
TEST(PostPublicationFlow, AFailedDraftRetirementStillOpensThePostWithAWarning)
{
    FlowFixture f;
    f.host.failComplete = true;
    f.server.on("POST", kPosts, FakeReply::envelope(postJson(91)));
    f.server.on("GET", QStringLiteral("/api/v2/posts/91"), FakeReply::envelope(postJson(91)));
    // The subscription keeps the detail in use, so that a refresh after publishing leads to a new
    // request.
    ProviderSubscription detail =
        f.container.listen(postDetailProvider(91), [](const AsyncValue<FeedPost> &) {});
    // Waits for the read caused by listening, so the second one counted below can only come after
    // it.
    ASSERT_TRUE(
        waitUntil([&] { return f.server.count("GET", QStringLiteral("/api/v2/posts/91")) == 1; }));
    f.publish();
    ASSERT_TRUE(waitUntil([&] { return !f.published.isEmpty(); }));
    EXPECT_EQ(f.published, QList<qint64>{91});
    EXPECT_EQ(f.toasts, QStringList{q("发布成功，但本机旧草稿未能清除，请勿重复发布")});
    EXPECT_TRUE(waitUntil([&] {
        return f.server.count("GET", QStringLiteral("/api/v2/posts/91")) == 2;
    })) << "the post's detail is read again";
}

// Local checks come before any traffic: each case must end with one toast, an empty request log
// and the flow no longer publishing.
TEST(PostPublicationFlow, PublishingChecksTheTextAndTheImagesFirst)
{
    struct Case
    {
        const char *what;
        QString content;
        bool uploading;
        bool failed;
        QString toast;
    };
    for (const Case &c : {
             Case{"blank", QStringLiteral("  \n "), false, false, q("写点内容再发布吧")},
             Case{"too long", QString(5001, u'字'), false, false, q("动态不能超过 5000 字")},
             Case{"uploading", QStringLiteral("x"), true, false, q("图片正在上传，请稍候")},
             Case{"failed", QStringLiteral("x"), false, true, q("有图片上传失败，请重试或删除")},
         }) {
        SCOPED_TRACE(c.what);
        FlowFixture f;
        f.host.input.content = c.content;
        // An image without an asset id is present in every case, so the blank row also shows that
        // an image does not make up for missing text.
        f.host.setImages({1}, {QString()});
        f.host.images.uploading = c.uploading;
        f.host.images.failed = c.failed;
        f.publish();
        EXPECT_EQ(f.toasts, QStringList{c.toast});
        EXPECT_TRUE(f.server.requests().isEmpty());
        EXPECT_FALSE(f.flow->publishing());
    }
    // The other side of the limit, on a new fixture without images: 5001 characters were refused
    // above, 5000 go out.
    FlowFixture f;
    f.host.input.content = QString(5000, u'字');
    f.server.on("POST", kPosts, FakeReply::envelope(postJson(1)));
    f.publish();
    EXPECT_EQ(f.server.count("POST", kPosts), 1) << "5000 UTF-16 units are allowed";
}

// Most label checks set two facts at once to fix the ranking: publishing, pending, uploading,
// preparing, failed, then the plain label.
TEST(PostPublicationFlow, TheActionLabelAndTheNoticeTakeTheFirstMatch)
{
    EXPECT_EQ(postPublishActionLabel({.pending = true, .publishing = true}), q("发布中"));
    EXPECT_EQ(postPublishActionLabel({.pending = true, .uploading = true}), q("确认发布结果"));
    EXPECT_EQ(postPublishActionLabel({.uploading = true, .preparing = true}), q("上传中"));
    EXPECT_EQ(postPublishActionLabel({.preparing = true, .failed = true}), q("处理中"));
    EXPECT_EQ(postPublishActionLabel({.failed = true}), q("图片失败"));
    EXPECT_EQ(postPublishActionLabel({}), q("发布"));

    // Covers personal posts only; the two copies below each switch off one flag, so a row's text
    // can be traced to that flag.
    PostWatermarkPolicy policy;
    policy.eligible = true;
    policy.enabled = true;
    policy.scopes = {QStringLiteral("personal")};
    PostWatermarkPolicy notEligible = policy;
    notEligible.eligible = false;
    PostWatermarkPolicy off = policy;
    off.enabled = false;
    struct Case
    {
        WatermarkNoticeFacts facts;
        const char *text;
    };
    const QString personal = QStringLiteral("personal");
    // Rows with two competing facts fix the order. The creator row with an ineligible policy
    // reports the missing scope, so scope is judged before eligibility; the personal row with the
    // same policy gets the eligibility text.
    for (const Case &c : {
             Case{{.sessionChanged = true, .pending = true}, "账号已切换，请重新进入发布页"},
             Case{{.pending = true, .prepareError = q("坏了")},
                  "上次发布结果待确认，请点击“确认发布结果”，避免重复发布。"},
             Case{{.prepareError = q("坏了"), .preparing = true}, "坏了"},
             Case{{.preparing = true, .policy = policy}, "正在生成发布图片预览…"},
             Case{{.scope = personal}, "正在读取图片水印设置…"},
             Case{{.policy = policy, .scope = personal}, "图片水印：已开启 · 右下角昵称"},
             Case{{.policy = notEligible, .scope = personal}, "创作者身份已失效，请关闭水印后重试"},
             Case{{.policy = policy, .scope = QStringLiteral("community")},
                  "本次不添加水印 · 未包含社区帖子"},
             Case{{.policy = notEligible, .scope = QStringLiteral("creator")},
                  "本次不添加水印 · 未包含创作者动态"},
             Case{{.policy = off, .scope = personal}, "图片水印：未开启"},
         }) {
        EXPECT_EQ(postWatermarkNoticeText(c.facts), q(c.text));
    }
}
