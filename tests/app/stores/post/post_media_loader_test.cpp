// The media loader against a loopback service, its batch timer on a virtual
// clock: what goes out when, who shares what, what the cache keeps, and how
// failures reach the rows that wait.
#include "app/api/client/http_client_factory.h"
#include "app/api/post/network_post_media_repository.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_media_loader.h"
#include "app/stores/post/post_media_loader_provider.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QQueue>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kPath = QStringLiteral("/api/v1/post-media");

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Turns post_ids=1,2 into the list 1, 2. The value is fully decoded because the commas may arrive
// percent-encoded, and a missing parameter gives an empty list.
QList<qint64> idsOf(const RecordedRequest &request)
{
    QList<qint64> ids;
    const QString joined = request.query.queryItemValue(q("post_ids"), QUrl::FullyDecoded);
    for (const QString &id : joined.split(u',', Qt::SkipEmptyParts))
        ids.append(id.toLongLong());
    return ids;
}

// Both ends are included, so range(21, 22) holds two ids.
QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

// A small set the loader accepts: image_total agrees with the one image listed. The failure cases
// start from it and spoil one thing.
Json setOf(qint64 postId)
{
    const std::string asset = "asset-" + std::to_string(postId);
    // The outer braces after images make it an array with one object in it, which lets a test push
    // a second image.
    return {{"post_id", postId},
            {"state", "available"},
            {"image_total", 1},
            {"complete", true},
            {"images", {{{"asset_id", asset}, {"thumbnail_url", "https://img/" + asset}}}}};
}

// Gives one set for each id, in the order asked, so a batch answered with its own ids is complete.
FakeReply answerTo(const QList<qint64> &ids)
{
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back(setOf(id));
    return FakeReply::envelope({{"items", items}});
}

using Probe = TaskProbe<PostMediaSet>;

// Hands the exception out for several checks. When the request did not fail, it records that and
// returns an exception of type unknown, so the caller's checks fail too.
ApiException failureOf(const Probe &probe)
{
    try {
        probe.value();
    } catch (const ApiException &e) {
        return e;
    }
    ADD_FAILURE() << "the request did not fail";
    return ApiException(ApiExceptionType::unknown, QString());
}

// An empty text means that no FormatException was the cause, which differs from each cause the
// tests expect.
QString causeOf(const ApiException &e)
{
    const auto cause = e.causeAs<FormatException>();
    return cause ? cause->message() : QString();
}

// The ASSERT ends only this helper when the request is still waiting; the calling test goes on.
void expectCancelled(const Probe &probe)
{
    ASSERT_TRUE(probe.done());
    const ApiException e = failureOf(probe);
    EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(e.message(), q("图片请求已取消"));
}

class PostMediaLoaderTest : public ::testing::Test
{
protected:
    // One clock serves the server, the HTTP client and the loader, so a single advance moves time
    // for all of them. It comes first because the members below take it while they are being
    // initialised.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access", "refresh")};
    // This initialiser calls options(), which reads the clock and the server's address, and it
    // also uses the session. All three must stay declared above it.
    std::shared_ptr<PostMediaRepository> repository =
        std::make_shared<NetworkPostMediaRepository>(std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(q("d"), session.store(), options()), nullptr));
    std::shared_ptr<PostMediaLoader> loader = std::make_shared<PostMediaLoader>(repository, clock);
    // While set, the service keeps each batch until releaseOldest().
    bool holding = false;
    // The ids of the unanswered batches, oldest first.
    QQueue<QList<qint64>> held;

    PostMediaLoaderTest()
    {
        // The flag is read when a request arrives. Clearing it later lets new requests through but
        // leaves the held ones waiting.
        server.on("GET", kPath, [this](const RecordedRequest &request) {
            if (!holding)
                return answerTo(idsOf(request));
            held.enqueue(idsOf(request));
            return FakeReply::held();
        });
    }

    AppClientOptions options() const
    {
        AppClientOptions o;
        o.clock = clock;
        o.baseUrl = server.baseUrl();
        return o;
    }

    // Each call adds a holder of the post, which only a matching release() takes away. The probe
    // watches the result without waiting for it.
    Probe acquire(qint64 postId) { return Probe(loader->acquire(postId).result()); }
    // The clock stands still during the loop, so all the ids fall into the same frame.
    QList<Probe> acquireAll(const QList<qint64> &ids)
    {
        QList<Probe> probes;
        for (qint64 id : ids)
            probes.append(acquire(id));
        return probes;
    }
    // One frame passes: a batch timer set before it fires.
    void frame() { advanceClock(*clock, PostMediaLoader::batchDelay); }
    int sent() const { return server.count("GET", kPath); }
    // Counts from 0 in the order the service got the requests; the index must be below sent().
    QList<qint64> batch(int index) const { return idsOf(server.requestsTo("GET", kPath)[index]); }
    // Advancing the virtual clock only fires the timer. The request still has to travel over
    // loopback, so tests wait for its arrival here before they look at it.
    bool waitForBatches(int count)
    {
        return waitUntil([this, count] { return sent() >= count; });
    }
    // A failed request counts as done too, so this also serves for batches that are meant to fail.
    static bool waitForAll(const QList<Probe> &probes)
    {
        return waitUntil([&probes] {
            return std::all_of(probes.begin(), probes.end(), [](const Probe &p) { return p.done(); });
        });
    }
    // Answers the oldest held batch with exactly the ids it asked for. The check for an empty
    // queue comes first, so dequeue() has something to take, and false tells the caller that
    // nothing was left.
    bool releaseOldest()
    {
        return !held.isEmpty() && server.release("GET", kPath, answerTo(held.dequeue()));
    }
};

TEST_F(PostMediaLoaderTest, TwentyTwoRowsOfOneFrameGoOutAsTwentyThenTwo)
{
    holding = true;
    const QList<Probe> probes = acquireAll(range(1, 22));
    // The batch goes out at 16 ms. Stopping at 15 shows that nothing leaves early, and the one
    // millisecond below completes the frame.
    advanceClock(*clock, 15ms);
    drainEvents();
    EXPECT_EQ(sent(), 0) << "nothing leaves before the frame ends";

    advanceClock(*clock, 1ms);
    ASSERT_TRUE(waitForBatches(1));
    // A batch takes 20 ids at most, so of 22 two stay queued and leave with the next frame.
    frame();
    ASSERT_TRUE(waitForBatches(2)) << "the second batch starts while the first runs";
    EXPECT_EQ(batch(0), range(1, 20));
    EXPECT_EQ(batch(1), range(21, 22));

    ASSERT_TRUE(releaseOldest());
    ASSERT_TRUE(releaseOldest());
    ASSERT_TRUE(waitForAll(probes));
    // Posts start at 1 and the probes at 0, so probe 20 belongs to post 21, the first of the
    // second batch.
    for (qsizetype i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i].value().postId, i + 1);
    // One more frame shows that no timer is left which would send an empty or repeated batch.
    frame();
    drainEvents();
    EXPECT_EQ(sent(), 2);
}

TEST_F(PostMediaLoaderTest, NoMoreThanTwoBatchesAreInFlight)
{
    holding = true;
    // Sixty rows make three batches: 1 to 20, 21 to 40 and 41 to 60. The third has to wait for a
    // free place.
    const QList<Probe> probes = acquireAll(range(1, 60));
    frame();
    ASSERT_TRUE(waitForBatches(1));
    frame();
    ASSERT_TRUE(waitForBatches(2));
    // This is more than six frames of 16 ms, so the third batch is held back by the limit and not
    // by its timer.
    advanceClock(*clock, 100ms);
    drainEvents();
    EXPECT_EQ(sent(), 2);

    ASSERT_TRUE(releaseOldest());
    ASSERT_TRUE(waitForAll(probes.mid(0, 20)));
    frame();
    ASSERT_TRUE(waitForBatches(3)) << "a finished batch makes room for the next";
    EXPECT_EQ(batch(2), range(41, 60));
    // Two batches are still held, 21 to 40 and 41 to 60; the loop answers both and ends on the
    // empty queue.
    while (releaseOldest()) {
    }
    ASSERT_TRUE(waitForAll(probes));
}

// Release means different things before and after sending. Before it, the last holder's request is
// cancelled and taken out of the batch; after it, the request runs on and only the caching is
// dropped.
TEST_F(PostMediaLoaderTest, TheLastHolderLeavingBeforeTheBatchCancelsItsRequestOnly)
{
    holding = true;
    const Probe leaving = acquire(1);
    const Probe staying = acquire(2);
    loader->release(1);
    expectCancelled(leaving);

    frame();
    ASSERT_TRUE(waitForBatches(1));
    EXPECT_EQ(batch(0), QList<qint64>{2}) << "a cancelled request is not sent";

    // Leaving after the request went out cancels nothing; the answer is
    // delivered but not kept for a post nobody holds.
    loader->release(2);
    ASSERT_TRUE(releaseOldest());
    ASSERT_TRUE(waitUntil([&] { return staying.done(); }));
    EXPECT_EQ(staying.value().postId, 2);

    holding = false;
    const Probe again = acquire(2);
    EXPECT_FALSE(again.done()) << "not answered from the cache";
    frame();
    ASSERT_TRUE(waitUntil([&] { return again.done(); }));
    // One request was the held batch and one the repeat, so the delivered answer was not reused.
    EXPECT_EQ(sent(), 2);
}

TEST_F(PostMediaLoaderTest, TwoHoldersOfAPostShareOneRequestAndOneSet)
{
    const SharedTask<PostMediaSet> first = loader->acquire(5);
    const SharedTask<PostMediaSet> second = loader->acquire(5);
    EXPECT_TRUE(first == second);
    const Probe a(first.result());
    const Probe b(second.result());

    // Two acquires made two holders, so one release leaves one. The shared request must stay alive
    // for it.
    loader->release(5);
    EXPECT_FALSE(a.done()) << "one holder is left";
    frame();
    ASSERT_TRUE(waitForAll({a, b}));
    EXPECT_EQ(sent(), 1);
    EXPECT_EQ(batch(0), QList<qint64>{5});
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(a.value().images.first().assetId, q("asset-5"));

    // The clock has not moved since the answer, so a probe that is done at once can only have come
    // from the cache.
    const Probe third = acquire(5);
    EXPECT_TRUE(third.done()) << "the held post's answer is cached";
    EXPECT_EQ(third.value(), a.value());
}

TEST_F(PostMediaLoaderTest, ACachedAnswerServesForAMinuteFromItsFetch)
{
    const Probe first = acquire(8);
    frame();
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));

    advanceClock(*clock, 59s);
    const Probe at59 = acquire(8);
    EXPECT_TRUE(at59.done());
    EXPECT_EQ(at59.value(), first.value());
    EXPECT_EQ(sent(), 1);

    // The hit at 59 s moved the entry to the end but kept its fetch time.
    advanceClock(*clock, 2s);
    // Only 2 s have passed since the last hit, but 61 since the fetch. An age counted from the hit
    // would still answer from the cache here.
    const Probe at61 = acquire(8);
    EXPECT_FALSE(at61.done());
    frame();
    ASSERT_TRUE(waitUntil([&] { return at61.done(); }));
    EXPECT_EQ(sent(), 2);
}

TEST_F(PostMediaLoaderTest, TheCacheKeepsTheNewest128HeldPosts)
{
    QList<Probe> probes;
    // The chunks start at 1, 21, 41 and so on up to 121, and the last is cut to 121 to 129. That
    // makes seven batches, six of 20 posts and one of 9.
    for (qint64 first = 1; first <= 129; first += 20) {
        const QList<Probe> chunk = acquireAll(range(first, std::min<qint64>(first + 19, 129)));
        probes.append(chunk);
        frame();
        // Waiting for each chunk puts the posts into the cache in rising order, which makes post 1
        // the oldest. None is released, so all of them count as held.
        ASSERT_TRUE(waitForAll(chunk));
    }
    const int batches = sent();
    EXPECT_EQ(batches, 7);

    const Probe second = acquire(2);
    const Probe newest = acquire(129);
    EXPECT_TRUE(second.done() && newest.done()) << "still cached";
    const Probe oldest = acquire(1);
    EXPECT_FALSE(oldest.done()) << "the oldest entry went when the 129th came";
    frame();
    ASSERT_TRUE(waitUntil([&] { return oldest.done(); }));
    // Seven requests have numbers 0 to 6, so the index 7 is the one sent for post 1.
    EXPECT_EQ(batch(batches), QList<qint64>{1});
}

TEST_F(PostMediaLoaderTest, AMissingEndpointTurnsOnCompatibilityUntilInvalidate)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        int status;
        bool compatibility;
    };
    const std::vector<Case> cases = {
        {"404", FakeReply::envelope(nullptr, 40400, q("接口不存在"), 404), 404, true},
        {"405", FakeReply::raw(405), 405, true},
        {"500", FakeReply::envelope(nullptr, 50000, q("服务异常"), 500), 500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new loader starts with compatibility mode off and an empty cache. The server stays the
        // same and its requests add up, which is why the count is compared with before.
        loader = std::make_shared<PostMediaLoader>(repository, clock);
        // The queued reply serves one request; after it the fixture's handler answers again, so
        // the retry below succeeds.
        server.enqueue("GET", kPath, c.reply);
        const QList<Probe> failed = acquireAll({1, 2});
        frame();
        ASSERT_TRUE(waitForAll(failed));
        for (const Probe &probe : failed)
            EXPECT_EQ(failureOf(probe).statusCode(), c.status);
        EXPECT_EQ(loader->compatibilityMode(), c.compatibility);

        const int before = sent();
        // After the 500 this acquire waits like any other and leaves in one batch with the retry
        // of post 1. That is why one more request is expected in every case and the batch need
        // only contain 1.
        const Probe later = acquire(3);
        if (c.compatibility) {
            ASSERT_TRUE(later.done()) << "fails at once";
            const ApiException e = failureOf(later);
            EXPECT_EQ(e.type(), ApiExceptionType::business);
            EXPECT_EQ(e.message(), q("兼容显示"));
            // The status is 404 even after the 405 reply: this failure is made by the loader
            // itself, without a request.
            EXPECT_EQ(e.statusCode(), 404);
            // Nobody holds post 99. Invalidating a post turns the mode off for the whole loader,
            // whichever id is given.
            loader->invalidate(99);
            EXPECT_FALSE(loader->compatibilityMode());
        }
        // Nothing of a failed batch was cached: the next acquire asks again.
        const Probe retried = acquire(1);
        frame();
        ASSERT_TRUE(waitUntil([&] { return retried.done(); }));
        EXPECT_EQ(retried.value().postId, 1);
        EXPECT_EQ(sent(), before + 1);
        EXPECT_TRUE(batch(sent() - 1).contains(1));
    }
}

TEST_F(PostMediaLoaderTest, AnAnswerItCannotUseFailsTheWholeBatch)
{
    Json duplicate = setOf(2);
    // The image is listed twice and the total raised to 2, so the count is right and only the
    // repeated asset id can be the reason for the failure.
    duplicate["images"].push_back(duplicate["images"][0]);
    duplicate["image_total"] = 2;
    Json overCount = setOf(2);
    // The one image stays in the list, so a total of 0 is less than what is there.
    overCount["image_total"] = 0;
    struct Case
    {
        const char *what;
        Json items;
        QString cause;
    };
    for (const Case &c : {
             Case{"a post missing", {setOf(1)}, q("缺少图片结果")},
             Case{"an unknown state", {setOf(1), {{"post_id", 2}, {"state", "x"}}}, q("未知图片状态")},
             Case{"a repeated asset", {setOf(1), duplicate}, q("图片身份无效")},
             Case{"a wrong count", {setOf(1), overCount}, q("图片数量无效")},
         }) {
        SCOPED_TRACE(c.what);
        loader = std::make_shared<PostMediaLoader>(repository, clock);
        server.enqueue("GET", kPath, FakeReply::envelope({{"items", c.items}}));
        const QList<Probe> probes = acquireAll({1, 2});
        frame();
        ASSERT_TRUE(waitForAll(probes));
        // Post 1 has a sound set in each case, yet its request fails as well: one bad item spoils
        // the batch for all its rows.
        for (const Probe &probe : probes) {
            const ApiException e = failureOf(probe);
            EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(causeOf(e), c.cause);
        }
        // The endpoint did answer, so a bad body must not be taken for a missing one.
        EXPECT_FALSE(loader->compatibilityMode());
    }
}

TEST_F(PostMediaLoaderTest, InvalidateCancelsWhatIsInFlightAndItsLateAnswerIsNotKept)
{
    holding = true;
    const Probe first = acquire(7);
    frame();
    ASSERT_TRUE(waitForBatches(1));
    loader->invalidate(7);
    expectCancelled(first);

    // This answers the first batch after its request was cancelled. Had the loader kept the
    // answer, the acquire below would be done at once.
    ASSERT_TRUE(releaseOldest());
    const Probe second = acquire(7);
    EXPECT_FALSE(second.done()) << "the cancelled request's answer went nowhere";
    frame();
    ASSERT_TRUE(waitForBatches(2)) << "the invalidated post is asked for again";
    ASSERT_TRUE(releaseOldest());
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    EXPECT_EQ(second.value().postId, 7);
}

TEST_F(PostMediaLoaderTest, DisposeFailsWhatWaitsAndEveryLaterAcquire)
{
    holding = true;
    const Probe flying = acquire(1);
    frame();
    ASSERT_TRUE(waitForBatches(1));
    // The clock is not advanced after this acquire, so post 2 is still queued when the loader is
    // disposed while post 1 is already on its way.
    const Probe queued = acquire(2);

    loader->dispose();
    expectCancelled(flying);
    expectCancelled(queued);
    const Probe later = acquire(3);
    expectCancelled(later);

    // The late answer to post 1 and the frame that would have sent post 2 both come after the
    // disposal, and neither may start a request.
    ASSERT_TRUE(releaseOldest());
    frame();
    drainEvents();
    EXPECT_EQ(sent(), 1) << "the queued request never went out";
}

TEST(PostMediaLoaderProvider, EachSessionIdentityGetsItsOwnLoader)
{
    auto clock = std::make_shared<VirtualClock>();
    FakeRestServer server(clock);
    FakeSession session(tokensOf("access", "refresh"));
    AppClientOptions options;
    options.clock = clock;
    options.baseUrl = server.baseUrl();
    auto repository =
        std::make_shared<NetworkPostMediaRepository>(std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(q("d"), session.store(), options), nullptr));
    // The casts give each value the interface type that its provider holds.
    ProviderContainer container({
        postMediaRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<PostMediaRepository>(repository)),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{q("a1"), q("r1"), q("entry_home"), q("1")}),
    });
    ProviderSubscription held =
        container.listen(postMediaLoaderProvider, [](const std::shared_ptr<PostMediaLoader> &) {});

    const std::shared_ptr<PostMediaLoader> first = container.read(postMediaLoaderProvider);
    EXPECT_EQ(first, container.read(postMediaLoaderProvider));
    EXPECT_EQ(first->repository(), repository);
    // Leaves a request queued for the first account. The clock stands still, so its batch has not
    // gone out when the account changes.
    const Probe waiting(first->acquire(4).result());

    // A new user id gives a new session identity, and the provider then disposes the old loader
    // and builds another.
    container.read(sessionStoreProvider.notifier())
        .setSession(q("a2"), q("r2"), q("entry_home"), q("2"), SessionStore::Persist::No);
    const std::shared_ptr<PostMediaLoader> second = container.read(postMediaLoaderProvider);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_FALSE(second->isDisposed());
    expectCancelled(waiting);
    // One second is far more than the 16 ms of a frame, so a timer still alive in the old loader
    // would have fired by now.
    advanceClock(*clock, 1s);
    drainEvents();
    EXPECT_EQ(server.count("GET", kPath), 0) << "the old account's request never went out";
}

} // namespace
